/*
 * Reads and writes workspace profiles as a plain sequence of lines. When reading, Lee checks and
 * loads the whole file, TLector cuts it into numbered values, and Lee_Lineas takes them in a fixed
 * order, with the version deciding which sections exist. When writing, Guarda drops vanished
 * entries, builds the full text in TEscritorPerfil and then writes it in one block. No line says
 * which field it holds, so the reader and the writer must keep exactly the same order.
 */
#include "app/perfil.h"

#include <charconv>
#include <string>
#include <string_view>

#include "core/filenames.h"
#include "geodesy/coord_texto.h"
#include "geodesy/zona_utm.h"
#include "services/fichero.h"
#include "services/idioma.h"

namespace {

constexpr const char* kValorVacio = "VOID";

DString Texto_Error_Perfil(int entrada, const char* path) {
  return FormatLanguageText(LanguageText("ZarerADE", entrada).Text(), path);
}

bool Empieza_Por(const DString& texto, const char* prefijo) {
  return std::string_view(texto.Text()).starts_with(prefijo);
}

// A whole decimal number from 0 up.
bool Entero_Perfil(std::string_view texto, int& out) {
  // Parsing must reach the end of the text, so "12a" is refused, and so are an empty text and a
  // number too large for an int. "-5" parses but fails the sign test. `out` is written on success
  // alone.
  const char* fin = texto.data() + texto.size();
  int n = -1;
  const auto r = std::from_chars(texto.data(), fin, n);
  if (r.ec != std::errc() || r.ptr != fin || n < 0) return false;
  out = n;
  return true;
}

}  // namespace

bool Es_Fichero_Perfil(const char* path) { return HasExtension(path, "CJT") || HasExtension(path, "PRF"); }

// The values of the file's non-blank lines, each with its line number. A value
// is the whole line less the blanks around it; "VOID" is the empty value.
class TPerfil::TLector {
 public:
  TLector(const std::string& contenido, const char* path) : path_(path) {
    int numero = 1;
    size_t inicio = 0;
    // The `<=` lets a last line without a line end through: its `fin` is the content size, and the
    // next `inicio` lies one past it, which ends the loop.
    while (inicio <= contenido.size()) {
      size_t fin = contenido.find_first_of("\r\n", inicio);
      if (fin == std::string::npos) fin = contenido.size();
      std::string_view linea(contenido.data() + inicio, fin - inicio);
      const size_t a = linea.find_first_not_of(" \t");
      // A blank line is not stored but still counts in `numero`, so error messages give the line
      // number a text editor would show.
      if (a != std::string_view::npos) {
        linea = linea.substr(a, linea.find_last_not_of(" \t") + 1 - a);
        lineas_.push_back({numero, linea == kValorVacio ? std::string() : std::string(linea)});
      }
      // "\r\n" ends one line.
      if (fin + 1 < contenido.size() && contenido[fin] == '\r' && contenido[fin + 1] == '\n') ++fin;
      ++numero;
      inicio = fin + 1;
    }
  }

  bool Queda() const { return siguiente_ < lineas_.size(); }
  int Restantes() const { return static_cast<int>(lineas_.size() - siguiente_); }

  // The next value; false with the error text when the file ended before it or
  // it holds a NUL byte (a path cannot).
  bool Valor(DString& out, const char* que, DString& error) {
    if (!Queda()) {
      error = "The workspace profile ";
      error += path_;
      error += " is incomplete: it ends where ";
      error += que;
      error += " was expected.";
      return false;
    }
    const auto& l = lineas_[siguiente_++];
    // Assign below takes a C string and would stop at the first NUL, silently shortening a path,
    // so such a line is refused instead.
    if (l.texto.find('\0') != std::string::npos) return Mal(l, "a text", error);
    out.Assign(l.texto.c_str());
    return true;
  }

  // The next value as a whole number from 0 up to `maximo`.
  bool Numero(int& out, int maximo, const char* que, DString& error) {
    DString texto;
    if (!Valor(texto, que, error)) return false;
    // Valor has already moved past the line, so the one just read is at `siguiente_ - 1`. It is
    // needed here for its line number in the messages.
    const auto& l = lineas_[siguiente_ - 1];
    int n = 0;
    if (!Entero_Perfil(l.texto, n)) return Mal(l, que, error);
    if (n > maximo) {
      error = "The workspace profile ";
      error += path_;
      error += " is incomplete: line ";
      error.AppendInt(l.numero);
      error += " announces ";
      error.AppendInt(n);
      error += " entries, but fewer lines follow.";
      return false;
    }
    out = n;
    return true;
  }

  // A count and that many values; empty values are kept unless `sin_vacios`.
  bool Lista(std::vector<DString>& lista, const char* que_numero, const char* que, bool sin_vacios,
             DString& error) {
    int n = 0;
    // Restantes is evaluated before the count is taken, so it includes the count's own line, hence
    // the minus one. With four lines left, the count may be 3 at most. An exaggerated count is
    // thus refused before any entry is read.
    if (!Numero(n, Restantes() - 1, que_numero, error)) return false;
    for (int i = 0; i < n; ++i) {
      DString v;
      if (!Valor(v, que, error)) return false;
      if (!sin_vacios || !v.IsEmpty()) lista.push_back(v);
    }
    return true;
  }

 private:
  struct TLinea {
    int numero;
    std::string texto;
  };
  // Returns false in every case, so that a caller can report and fail in one statement. The quoted
  // value is cut at its first NUL and then at 60 bytes.
  bool Mal(const TLinea& l, const char* que, DString& error) const {
    error = "The workspace profile ";
    error += path_;
    error += ", line ";
    error.AppendInt(l.numero);
    error += ": \"";
    error.Append(l.texto.substr(0, l.texto.find('\0')).substr(0, 60).c_str());
    error += "\" is not ";
    error += que;
    error += ".";
    return false;
  }

  // Borrowed, not copied: the path must outlive the reader.
  const char* path_;
  std::vector<TLinea> lineas_;
  size_t siguiente_ = 0;
};

// `fichero` is left alone, so a profile emptied after a failed read still names the file it was
// tried on.
void TPerfil::Vacia() {
  mapas.clear();
  extension.Invalida();
  extension_leida = 0;
  extension_valida = 0;
  tracks.clear();
  balizas.clear();
  relieves.clear();
  rutas.clear();
  texto1.Clear();
  texto2.Clear();
  texto3.Clear();
  texto4.Clear();
  nombres_extra.clear();
}

bool TPerfil::Lee(const char* path, DString& error) {
  Vacia();
  fichero.Assign(path);
  if (!Es_Fichero_Perfil(path)) {
    error = "Unknown file format: ";
    error += path;
    return false;
  }
  TFicheroQJX f;
  std::string contenido;
  if (!f.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kLegacyText)) {
    error = Texto_Error_Perfil(50, path);
    return false;
  }
  // Tested before ReadAll, so an oversized file is refused without being loaded into memory.
  if (f.Size() > kTamanyoMaximo) {
    error = "The file ";
    error += path;
    error += " is too large to be a workspace profile.";
    return false;
  }
  if (!f.ReadAll(contenido)) {
    error = Texto_Error_Perfil(50, path);
    return false;
  }
  TLector lector(contenido, path);
  const TLectura r = Lee_Lineas(lector, error);
  // A version refused keeps what was read before it; a broken file keeps nothing.
  if (r == TLectura::kRoto) Vacia();
  return r == TLectura::kBien;
}

// Consumes the values in file order, and each version test adds a section. Version 5, for example,
// has the corners, the routes, the maps, texts 1 and 2, one waypoint path and text 3, and stops
// there. The tests must stay in this order, because a section taken too early would swallow the
// lines of the next one.
TPerfil::TLectura TPerfil::Lee_Lineas(TLector& l, DString& error) {
  DString mapa;
  if (!l.Valor(mapa, "the first map", error)) return TLectura::kRoto;
  if (!mapa.IsEmpty()) mapas.push_back({mapa});
  if (!l.Lista(tracks, "the number of track files", "a track file path", false, error) ||
      !l.Lista(relieves, "the number of elevation files", "an elevation file path", false, error))
    return TLectura::kRoto;
  if (!l.Queda()) return TLectura::kBien;  // the oldest form
  DString texto_version;
  if (!l.Valor(texto_version, "the format version", error)) return TLectura::kRoto;
  // An empty version ends the reading as a success: what was read so far stands and any later
  // lines are ignored.
  if (texto_version.IsEmpty()) return TLectura::kBien;
  int version = 0;
  if (!Entero_Perfil(texto_version.Text(), version)) {
    error = "The workspace profile ";
    error += fichero;
    error += ": \"";
    error += texto_version;
    error += "\" is not a format version.";
    return TLectura::kRoto;
  }
  // Refused before the corners are read, since the layout after the version line is known just for
  // the versions below this limit.
  if (version >= kVersionNoSoportada) {
    error = Texto_Error_Perfil(49, fichero.Text());
    return TLectura::kVersion;
  }
  TPuntoUTM esquinas[2];
  bool aceptadas = true;
  for (TPuntoUTM& u : esquinas) {
    DString x, y, zona, motivo;
    if (!l.Valor(x, "a corner's easting", error) || !l.Valor(y, "a corner's northing", error) ||
        !l.Valor(zona, "a corner's UTM zone", error))
      return TLectura::kRoto;
    // The call stands before `&& aceptadas` so that the second corner is parsed even when the
    // first was refused. A refused corner, such as three "VOID" lines, is not an error: the view
    // stays unset and the remaining lists are still read.
    aceptadas = Lee_UTM_Texto(u, x, y, zona, motivo) && aceptadas;
  }
  if (aceptadas && esquinas[0].zona == esquinas[1].zona) {
    extension.p1.Desde_UTM(esquinas[0]);
    extension.p2.Desde_UTM(esquinas[1]);
    extension.valida = 1;
  } else if (aceptadas) {
    // Corners in different zones, in degrees: the view's corners as they
    // were. The west corner comes first: a north-east corner west of it is a
    // view across 180 degrees, whose east edge lies past 180.
    TPuntoCoord so, ne;
    so.Desde_UTM(esquinas[0]);
    ne.Desde_UTM(esquinas[1]);
    // For example, a west corner at 170 and an east corner at -170 become 170 and 190, a view 20
    // degrees wide rather than one running backwards.
    if (ne.lon < so.lon) ne.lon += 360.0;
    extension.Desde_Coords(so, ne);
  }
  if (aceptadas) {
    extension_leida = 1;
    extension_valida = 1;
  }
  if (version > 1 && !l.Lista(rutas, "the number of route files", "a route file path", false, error))
    return TLectura::kRoto;
  if (version > 2) {
    std::vector<DString> ficheros;
    // Read into a separate list because these maps are added after the one from the first line,
    // which may already be in `mapas`. Empty paths are dropped.
    if (!l.Lista(ficheros, "the number of maps", "a map path", true, error)) return TLectura::kRoto;
    for (const DString& f : ficheros) mapas.push_back({f});
  }
  if (version > 3) {
    if (!l.Valor(texto1, "text 1", error) || !l.Valor(texto2, "text 2", error)) return TLectura::kRoto;
    // Versions 4 to 6 hold a single waypoint path at this place; from version 7 on, a counted list
    // takes its place.
    if (version <= 6) {
      DString baliza;
      if (!l.Valor(baliza, "a waypoint file path", error)) return TLectura::kRoto;
      if (!baliza.IsEmpty()) balizas.push_back(baliza);
    }
  }
  if (version > 6 &&
      !l.Lista(balizas, "the number of waypoint files", "a waypoint file path", true, error))
    return TLectura::kRoto;
  if (version > 4 && !l.Valor(texto3, "text 3", error)) return TLectura::kRoto;
  if (version > 5 && !l.Lista(nombres_extra, "the number of extra names", "a name", true, error)) return TLectura::kRoto;
  if (version > 7 && !l.Valor(texto4, "text 4", error)) return TLectura::kRoto;
  return TLectura::kBien;
}

void TPerfil::Quita_Inexistentes() {
  // The entries that remain keep their relative order.
  std::erase_if(mapas, [](const TFitxPerfil& m) {
    return !FileExists(m.fichero.Text()) && !Empieza_Por(m.fichero, "http://") && !Empieza_Por(m.fichero, "ecwp://");
  });
  for (std::vector<DString>* lista : {&tracks, &balizas, &relieves, &rutas})
    std::erase_if(*lista, [](const DString& f) { return !FileExists(f.Text()); });
}

namespace {

// The lines of the file, each value on its own line.
class TEscritorPerfil {
 public:
  // False when the value cannot stay on one line.
  bool Valor(const DString& v) {
    const std::string_view s(v.Text());
    // A line break inside a value would become two lines on reading and shift every later field.
    if (s.find_first_of("\r\n") != std::string_view::npos) {
      malo_ = v;
      return false;
    }
    // An empty value keeps its line, or every line after it would shift.
    texto_ += s.empty() ? kValorVacio : s;
    texto_ += "\r\n";
    return true;
  }
  bool Numero(size_t n) {
    DString v;
    v.AppendInt(static_cast<unsigned long>(n));
    return Valor(v);
  }
  bool Lista(const std::vector<DString>& lista) {
    bool ok = Numero(lista.size());
    // After the first failure nothing more is added, so `malo_` keeps the value that caused it for
    // the error message.
    for (const DString& v : lista) ok = ok && Valor(v);
    return ok;
  }
  const std::string& Texto() const { return texto_; }
  const DString& Malo() const { return malo_; }

 private:
  std::string texto_;
  DString malo_;
};

// The three lines of a corner: easting, northing, zone ("VOID" when the corner
// has no UTM form).
bool Escribe_Esquina(TEscritorPerfil& e, TPuntoProy p, bool valida) {
  TPuntoUTM u;
  // These stay empty when the corner is not valid or cannot be converted, and then come out as
  // three "VOID" lines, so the corner still takes the three lines the reader expects. `p` is a
  // copy, so the shift in longitude does not reach the caller.
  DString x, y, zona;
  // The east corner of a view across 180 degrees lies past 180.
  if (p.tipo == kProyLatLon && p.p.x > 180.0) p.p.x -= 360.0;
  if (valida && p.A_UTM(u, -1) != 0) {
    Texto_UTM_X(u, x);
    Texto_UTM_Y(u, y);
    u.Texto_Zona(zona);
  }
  return e.Valor(x) && e.Valor(y) && e.Valor(zona);
}

}  // namespace

bool TPerfil::Guarda(const char* path, DString& error) {
  if (!Es_Fichero_Perfil(path)) {
    error = "Unknown file format: ";
    error += path;
    return false;
  }
  // This changes the profile itself, not a copy, so the vanished entries are gone from the object
  // even if the save fails later.
  Quita_Inexistentes();
  // The corners are put in order on a copy, which leaves the `extension` member as it was.
  TRectProy caja = extension;
  if (caja.valida) caja.Ordena();
  std::vector<DString> ficheros_mapa;
  for (const TFitxPerfil& m : mapas) ficheros_mapa.push_back(m.fichero);
  TEscritorPerfil e;
  DString version;
  version.AppendInt(kVersion);
  // Must match the order in Lee_Lineas for `kVersion`. The leading empty value fills the line of
  // the oldest form's single map, since all maps go in the counted list. The chain stops at the
  // first value that cannot be written.
  const bool ok = e.Valor(DString()) && e.Lista(tracks) && e.Lista(relieves) && e.Valor(version) &&
                  Escribe_Esquina(e, caja.p1, caja.valida != 0) && Escribe_Esquina(e, caja.p2, caja.valida != 0) &&
                  e.Lista(rutas) && e.Lista(ficheros_mapa) && e.Valor(texto1) && e.Valor(texto2) &&
                  e.Lista(balizas) && e.Valor(texto3) && e.Lista(nombres_extra) && e.Valor(texto4);
  // The whole text is ready before the file is opened, so a bad value is reported without touching
  // the disk.
  if (!ok) {
    error = "The workspace cannot be saved: a name holds a line break (";
    error += e.Malo();
    error += ").";
    return false;
  }
  TFicheroQJX f;
  if (!f.Abre(path, TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave | TFicheroQJX::kLegacyText)) {
    error = Texto_Error_Perfil(51, path);
    return false;
  }
  const bool escrito = f.WriteBlock(e.Texto().data(), static_cast<int64_t>(e.Texto().size()));
  // Must come before Close, so that closing does not put a partly written file in place of the old
  // one.
  if (!escrito) f.AbandonSave();
  // Close stands first in the test so that it runs even when the write failed. A failure in Close
  // counts as a failed save too.
  if (!f.Close() || !escrito) {
    error = Texto_Error_Perfil(51, path);
    return false;
  }
  return true;
}
