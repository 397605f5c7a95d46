#include "app/recuperacion.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "core/filenames.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/elemento_gps.h"
#include "elements/fichero_comun.h"
#include "elements/ruta.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "services/fichero.h"
#include "services/http.h"
#include "services/registra.h"
#include "tracks/vol_gps.h"

namespace {

// The extension of the copy and the title of one never saved, by kind; null
// for a kind that has no copy.
const char* Extension(const TElementoGPS& e, const char*& titulo) {
  switch (e.Tipo()) {
    case kTipoBalizas: titulo = "Waypoints"; return "gpx";
    case kTipoRuta: titulo = "Route"; return "rte";
    case kTipoTrack: titulo = "Track"; return "trk";
    default: return nullptr;
  }
}

void Registra(const DString& linea) { LogGlobal(linea.Text()); }

// Whose edits these are: the user's file the element came from (its own, or
// the file of several elements it was read with) and its name there.
TCopiaRecuperacion Origen(const TElementoGPS& e) {
  TCopiaRecuperacion c;
  if (const TFicheroComun* comun = e.Comun_Propio()) {
    c.original = comun->Fichero();
    c.varios = true;
  } else if (!e.Tiene_Flag(kFlagSinFichero)) {
    c.original = e.Nombre();
  }
  if (e.Nombre() != c.original) c.nombre = e.Nombre();
  return c;
}

// A new element of the copy's kind, by its extension; null for another.
std::unique_ptr<TElementoGPS> Elemento_Para(const char* copia) {
  if (HasExtension(copia, "gpx")) return std::make_unique<TBalizas>(nullptr);
  if (HasExtension(copia, "rte")) return std::make_unique<TRuta>(nullptr);
  if (HasExtension(copia, "trk")) return std::make_unique<TVolGPS>(nullptr);
  return nullptr;
}

// The model's element of the copy's original file and name, null when none;
// `indice` gets its place in its collection.
TElementoGPS* Del_Original(TDatos_Tarvolin& modelo, const TCopiaRecuperacion& c, uint8_t tipo, int& indice) {
  const auto es = [&](TElementoGPS* e) {
    if (!c.varios) return e->Nombre() == c.original;
    const auto& comun = e->Fichero_Comun();
    return comun && comun->Fichero() == c.original && (c.nombre.IsEmpty() || e->Nombre() == c.nombre);
  };
  std::vector<TElementoGPS*> lista;
  switch (tipo) {
    case kTipoBalizas:
      for (int i = 0; i < modelo.Coleccion_Balizas.Num_Balizas(); ++i) lista.push_back(modelo.Coleccion_Balizas.Balizas(i));
      break;
    case kTipoRuta:
      for (int i = 0; i < modelo.Coleccion_Rutas.Num_Rutas(); ++i) lista.push_back(modelo.Coleccion_Rutas.Ruta(i));
      break;
    default:
      for (TVolGPS* track : modelo.Tracks_Abiertos()) lista.push_back(track);
      break;
  }
  for (indice = 0; indice < static_cast<int>(lista.size()); ++indice)
    if (es(lista[static_cast<size_t>(indice)])) return lista[static_cast<size_t>(indice)];
  return nullptr;
}

// Moves the model's element to that place of its collection: a file of
// several elements is written in the model's order.
void Lleva_A(TDatos_Tarvolin& modelo, TElementoGPS* e, int indice) {
  switch (e->Tipo()) {
    case kTipoBalizas:
      if (modelo.Coleccion_Balizas.Quita_Hijo(e)) modelo.Coleccion_Balizas.Anyade_Balizas(static_cast<TBalizas*>(e), indice);
      break;
    case kTipoRuta:
      if (modelo.Coleccion_Rutas.Quita_Hijo(e)) modelo.Coleccion_Rutas.Anyade_Ruta(static_cast<TRuta*>(e), indice);
      break;
    default: {
      std::lock_guard<std::recursive_mutex> tracks(modelo.Cerrojo_Tracks());
      if (modelo.Coleccion_Tracks.Quita_Hijo(e)) modelo.Coleccion_Tracks.Anyade_Track(static_cast<TVolGPS*>(e), indice);
      break;
    }
  }
}

// A track copy's point and the file's point it was written from: the same
// place and time as far as the copy's text keeps them (tenths of a second;
// the position to under half a metre even when written as UTM).
constexpr double kMismoLugarGrados = 5e-6;
constexpr int64_t kMismoMomentoMs = 500;

bool Mismo_Punto(const TPuntVol& copia, const TPuntVol& o) {
  if (copia.Tiene_Tiempo() != o.Tiene_Tiempo()) return false;
  if (copia.Tiene_Tiempo() && std::llabs(copia.Milisegundos() - o.Milisegundos()) > kMismoMomentoMs) return false;
  return std::fabs(copia.posicion.lat - o.posicion.lat) <= kMismoLugarGrados &&
         std::fabs(copia.posicion.lon - o.posicion.lon) <= kMismoLugarGrados;
}

// The cell of a 1e-5 degree grid a position falls in.
int64_t Celda(double lat, double lon) {
  return static_cast<int64_t>(std::floor(lat * 1e5)) * 40000000 + static_cast<int64_t>(std::floor(lon * 1e5));
}

// What the copy's point `b` takes back from the file's point `o`: its node as
// read, the digits of its time, of its altitude unless the edit changed it
// (the copy writes tenths of a metre), and of its place unless it was moved.
void Toma_Punto(TPuntVol& b, const TPuntVol& o, bool mismo_lugar) {
  b.Comparte_Leido_GPX(o);
  if (mismo_lugar) {
    b.posicion.lat = o.posicion.lat;
    b.posicion.lon = o.posicion.lon;
  }
  if (o.Tiene_Tiempo()) b.Pon_Segundos(o.Segundos());
  if (std::fabs(b.Altura() - o.Altura()) <= 0.051f) {
    b.Pon_Altitud_GPS(o.Altitud_GPS());
    b.Pon_Altitud_Baro(o.Altitud_Baro());
    b.posicion.altitud = o.posicion.altitud;
  }
}

// A track copy's points lose what the GPX held beyond the copy's text: the
// point's other fields (extensions, fix, DOPs, a 1.0 file's course and
// speed...) and the digits of its position, altitude and time. Each point of
// the copy takes them back from the file's point of its place and time (the
// first not taken, in the file's order); a point the edit moved, from the
// file's point of its time. A point the edit made has none to take.
void Conserva_Puntos_Track(const TVolGPS& de, TVolGPS& a) {
  // The file's points of each cell in order, and the first not taken yet: a
  // track that stays in one place takes them in order, each found at once.
  struct TCelda {
    std::vector<int> puntos;
    size_t primero = 0;
  };
  std::unordered_map<int64_t, TCelda> celdas;
  for (int k = 0; k < de.puntos.Count(); ++k)
    celdas[Celda(de.puntos[k].posicion.lat, de.puntos[k].posicion.lon)].puntos.push_back(k);
  std::vector<bool> tomado(static_cast<size_t>(de.puntos.Count()), false);
  std::vector<int> movidos;
  for (int i = 0; i < a.puntos.Count(); ++i) {
    TPuntVol& b = a.puntos[i];
    int elegido = -1;
    // The copy's rounding may put the point in a neighbouring cell.
    for (int dlat = -1; dlat <= 1; ++dlat)
      for (int dlon = -1; dlon <= 1; ++dlon) {
        const auto it = celdas.find(Celda(b.posicion.lat + dlat * 1e-5, b.posicion.lon + dlon * 1e-5));
        if (it == celdas.end()) continue;
        TCelda& c = it->second;
        while (c.primero < c.puntos.size() && tomado[static_cast<size_t>(c.puntos[c.primero])]) ++c.primero;
        for (size_t j = c.primero; j < c.puntos.size(); ++j) {
          const int k = c.puntos[j];
          if (elegido >= 0 && k > elegido) break;
          if (!tomado[static_cast<size_t>(k)] && Mismo_Punto(b, de.puntos[k])) {
            elegido = k;
            break;
          }
        }
      }
    if (elegido < 0) {
      if (b.Tiene_Tiempo()) movidos.push_back(i);
      continue;
    }
    tomado[static_cast<size_t>(elegido)] = true;
    Toma_Punto(b, de.puntos[elegido], true);
  }
  if (movidos.empty()) return;
  std::multimap<int64_t, int> por_tiempo;
  for (int k = 0; k < de.puntos.Count(); ++k)
    if (!tomado[static_cast<size_t>(k)] && de.puntos[k].Tiene_Tiempo()) por_tiempo.emplace(de.puntos[k].Milisegundos(), k);
  for (const int i : movidos) {
    TPuntVol& b = a.puntos[i];
    auto it = por_tiempo.lower_bound(b.Milisegundos() - kMismoMomentoMs);
    if (it == por_tiempo.end() || it->first > b.Milisegundos() + kMismoMomentoMs) continue;
    Toma_Punto(b, de.puntos[it->second], false);
    por_tiempo.erase(it);
  }
}

// What the user's file held of the element that the copy's format does not
// keep (a route copy's points lose their GPX fields, a track copy's points
// theirs and their digits): taken from the file's element, a route point's
// from the point of its name, a track point's from the point of its place and
// time, so that the save into the file writes them back and adds nothing. The
// document around the elements is the file's, not the copy's (which the
// program wrote): its header, its metadata, an empty track it held.
void Conserva_Leido_GPX(const TElementoGPS& anterior, TElementoGPS& e) {
  if (!e.Leido_GPX()) e.Pon_Leido_GPX(anterior.Leido_GPX());
  if (anterior.Documento_GPX()) e.Pon_Documento_GPX(anterior.Documento_GPX());
  if (e.Tipo() == kTipoTrack) {
    Conserva_Puntos_Track(static_cast<const TVolGPS&>(anterior), static_cast<TVolGPS&>(e));
    return;
  }
  if (e.Tipo() != kTipoRuta && e.Tipo() != kTipoBalizas) return;
  const auto& de = static_cast<const TBalizas&>(anterior);
  auto& a = static_cast<TBalizas&>(e);
  std::vector<bool> tomado(static_cast<size_t>(de.Num_Balizas()), false);
  for (int i = 0; i < a.Num_Balizas(); ++i) {
    TBaliza* b = a.Retorna_Baliza(i);
    if (b->Leido_GPX()) continue;
    for (int k = 0; k < de.Num_Balizas(); ++k) {
      const TBaliza* o = de.Retorna_Baliza(k);
      if (tomado[static_cast<size_t>(k)] || !o->Leido_GPX() || o->nombre != b->nombre) continue;
      b->Pon_Leido_GPX(o->Leido_GPX());
      tomado[static_cast<size_t>(k)] = true;
      break;
    }
  }
}

// Takes the element out of the model through the model's delete of its kind.
void Quita(TDatos_Tarvolin& modelo, TElementoGPS* e) {
  switch (e->Tipo()) {
    case kTipoBalizas: modelo.Cierra_Balizas(static_cast<TBalizas*>(e)); break;
    case kTipoRuta: modelo.Borra_Ruta(e); break;
    default: modelo.Borra_Track(e); break;
  }
}

}  // namespace

TRecuperacion::TRecuperacion(std::string carpeta) : carpeta_(std::move(carpeta)) {}

std::string TRecuperacion::Carpeta() { return platform::UserFolder() + "recovery/"; }

bool TRecuperacion::Guarda(TElementoGPS& elemento) {
  const TCopiaRecuperacion origen = Origen(elemento);
  const DString nombre = origen.original.IsEmpty() ? DString("(never saved)") : origen.original;
  const char* titulo = nullptr;
  const char* extension = Extension(elemento, titulo);
  DString error;
  if (extension == nullptr) {
    error = "no recovery copy for this kind of element";
  } else if (!DirectoryExists(carpeta_.c_str()) && !platform::CreateDirectoryNarrow(carpeta_.c_str())) {
    error = DString("the folder ") + carpeta_.c_str() + " could not be made";
  }
  if (!error.IsEmpty()) {
    Registra(DString("Unsaved edits not kept: ") + nombre + ": " + error);
    return false;
  }
  // A new name in the folder: the copies of earlier ends stay.
  DString base = SafeBaseName(FileTitleOf(origen.nombre.IsEmpty() ? origen.original.Text() : origen.nombre.Text()).Text());
  if (base.IsEmpty()) base = titulo;
  DString copia;
  for (int n = 1;; ++n) {
    copia = JoinPath(carpeta_.c_str(), base.Text());
    if (n > 1) copia += DString("-") + std::to_string(n).c_str();
    copia += DString(".") + extension;
    if (!FileExists(copia.Text())) break;
  }
  // The copy is not the element's file: it keeps its name and its unsaved mark.
  const DString propio = elemento.Nombre();
  const uint32_t marcas = elemento.Flags() & (kFlagModificado | kFlagSinFichero);
  const bool escrita = elemento.Guarda_Como(copia.Text(), error, nullptr);
  elemento.Pon_Nombre(propio.Text());
  elemento.Pon_Flag(marcas);
  if (!escrita) {
    Registra(DString("Unsaved edits not kept: ") + nombre + ": " + error);
    return false;
  }
  Registra(DString("Unsaved edits kept for recovery: ") + nombre + " in " + copia);
  escritas_.push_back(origen);
  escritas_.back().copia = copia;
  return true;
}

bool TRecuperacion::Cierra() {
  if (escritas_.empty()) return true;
  std::vector<TCopiaRecuperacion> todas = Pendientes();
  todas.insert(todas.end(), escritas_.begin(), escritas_.end());
  TFicheroQJX f;
  bool ok = f.Abre(Lista().c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave);
  f.SetSeparator(0);
  // One copy a line: its path, the user's file, the element's own name and
  // 1 when that file holds other elements too, apart by tabs.
  for (const TCopiaRecuperacion& c : todas) {
    if (!ok) break;
    f.WriteText(c.copia + "\t" + c.original + "\t" + c.nombre + "\t" + (c.varios ? "1" : "0") + "\n");
  }
  ok = ok && !f.HasError();
  const DString error = f.ErrorText();
  ok = f.Close() && ok;
  if (!ok) Registra(DString("The list of recovery copies was not written: ") + Lista().c_str() + ": " + error);
  escritas_.clear();
  return ok;
}

std::vector<TCopiaRecuperacion> TRecuperacion::Pendientes() const {
  std::vector<TCopiaRecuperacion> copias;
  if (!FileExists(Lista().c_str())) return copias;
  TFicheroQJX f;
  if (!f.Abre(Lista().c_str(), TFicheroQJX::kRead | TFicheroQJX::kText)) return copias;
  for (;;) {
    DString linea;
    f.ReadRawLine(linea);
    if (linea.IsEmpty() && f.Eof()) break;
    // Fields left out (a list of an earlier version) are empty.
    std::vector<std::string> campos(1);
    for (const char ch : std::string(linea.Text())) {
      if (ch == '\t') campos.emplace_back();
      else campos.back() += ch;
    }
    campos.resize(4);
    TCopiaRecuperacion c{DString(campos[0].c_str()), DString(campos[1].c_str()), DString(campos[2].c_str()),
                         campos[3] == "1"};
    if (!c.copia.IsEmpty() && FileExists(c.copia.Text())) copias.push_back(c);
  }
  f.Close();
  return copias;
}

void TRecuperacion::Olvida_Pendientes() const { platform::DeleteFileNarrow(Lista().c_str()); }

TElementoGPS* TRecuperacion::Recupera(const TCopiaRecuperacion& c, TDatos_Tarvolin& modelo, TAbridorFicheros& abridor) {
  std::unique_ptr<TElementoGPS> e = Elemento_Para(c.copia.Text());
  if (!e || !modelo.Ficheros().Abre(e.get(), c.copia.Text(), true)) return nullptr;
  TElementoGPS* anterior = nullptr;
  int indice = -1;
  if (!c.original.IsEmpty()) {
    anterior = Del_Original(modelo, c, e->Tipo(), indice);
    // The other elements of the file come with it: a save of this one into it
    // writes them back.
    if (anterior == nullptr && c.varios && FileExists(c.original.Text())) {
      abridor.Abre_Fichero(c.original.Text(), TAbridorFicheros::kModoAbrir);
      anterior = Del_Original(modelo, c, e->Tipo(), indice);
    }
  }
  e->Pon_Nombre((c.nombre.IsEmpty() ? c.original : c.nombre).Text());
  if (anterior != nullptr) {
    e->Pon_Fichero_Comun(anterior->Fichero_Comun());
    Conserva_Leido_GPX(*anterior, *e);
    Quita(modelo, anterior);
  } else if (!c.original.IsEmpty() && HasExtension(c.original.Text(), "gpx") && FileExists(c.original.Text())) {
    // The user's GPX file not open: read for what the copy does not hold (its
    // header and metadata, the points' fields), so that the save into it keeps them.
    std::unique_ptr<TElementoGPS> leido = Elemento_Para(c.copia.Text());
    DString no_dicho;
    if (modelo.Ficheros().Lee(leido.get(), c.original.Text(), true, no_dicho)) Conserva_Leido_GPX(*leido, *e);
  }
  // Unsaved still; the user's file may have changed since, so the save asks.
  e->Marca_Modificado();
  e->Pon_Flag(kFlagSinFichero);
  if (!modelo.Anyade_Elemento(e.get())) return nullptr;
  TElementoGPS* recuperado = e.release();
  if (anterior != nullptr) Lleva_A(modelo, recuperado, indice);
  LogGlobal((DString("Recovered: ") + c.copia + " as " + (c.original.IsEmpty() ? recuperado->Nombre() : c.original)).Text());
  return recuperado;
}
