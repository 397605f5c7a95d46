// The OziExplorer calibration file (read only).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "geodesy/datum.h"
#include "geodesy/proy_extranjeras.h"
#include "geodesy/proyeccion.h"
#include "raster/mapa.h"
#include "raster/rutas_mapa.h"
#include "services/fichero.h"
#include "services/idioma.h"

namespace {

constexpr int kProyGeografica = kProyLatLon;
// The format's calibration lines are Point01 to Point30.
constexpr int kLineasPunto = 30;
// The largest text block a thread keeps between files.
constexpr size_t kTextoRetenido = 1 << 20;

DString Texto(std::string_view v) {
  DString t;
  t.Assign(v.data(), static_cast<int>(v.size()));
  return t;
}

// Whether the line's first field, up to its first comma and trimmed of
// blanks, names the image size or a border point (the split that reads the
// line keeps a leading comma in the first field, which then names nothing).
bool Clave_De_Borde(std::string_view l) {
  size_t a = 0;
  size_t b = l.find(',');
  if (b == std::string_view::npos) return false;
  while (a < b && (l[a] == ' ' || l[a] == '\t')) ++a;
  while (b > a && (l[b - 1] == ' ' || l[b - 1] == '\t')) --b;
  const std::string_view clave = l.substr(a, b - a);
  return clave == "IWH" || clave == "MMPXY" || clave == "MMPLL";
}

double Numero(const DString& texto) { return StringToDouble(texto.Text()); }

// A field trimmed of blanks.
DString Campo(const Vector<DString>& campos, int i) {
  if (i >= campos.Count()) return DString();
  DString c = campos[i];
  c.TrimBlanks();
  return c;
}

bool Es_Rejilla(int tipo) { return tipo == 3 || (tipo >= 6 && tipo <= 11) || tipo == 14; }

// The datum of the file by its name; a numbered variant ("Pulkovo 1942 (2)")
// that the list does not hold falls back to the datum of the plain name.
int Datum_Ozi(const DString& nombre) {
  int indice = FindDatumByName(nombre);
  const int parentesis = nombre.ReverseFind('(');
  if (indice < 0 && parentesis > 1 && nombre.CharAt(nombre.Length() - 1) == ')') {
    DString base = nombre.Substring(0, parentesis);
    base.TrimBlanks();
    indice = FindDatumByName(base);
  }
  return indice;
}

}  // namespace

bool TMapa::Lee_Ozi(const char* fichero, DString& error) {
  TFicheroQJX f;
  // One block for the text of every file this thread reads: a scan reads
  // thousands, and a fresh block each was a tenth of the scan in the
  // allocator. A large file's block is not kept.
  thread_local std::string contenido;
  struct Suelta {
    ~Suelta() {
      if (contenido.capacity() > kTextoRetenido) std::string().swap(contenido);
    }
  } suelta;
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kLegacyText) || !f.ReadAll(contenido)) {
    fichero_imagen.Clear();
    error = f.HasError() ? f.ErrorText() : DString("Map file not found.");
    return false;
  }
  nombre_ = fichero;
  // The lines stay in the file's buffer, each ended in place by a NUL: a map
  // index scan reads thousands of these files, and copying every line and
  // splitting every line into fields was most of its time.
  std::vector<std::string_view> lineas;
  size_t inicio = 0;
  int lineas_punto = 0;
  char* texto = contenido.data();
  while (inicio < contenido.size()) {
    size_t fin = contenido.find('\n', inicio);
    if (fin == std::string::npos) fin = contenido.size();
    size_t a = inicio, b = fin;
    while (a < b && (texto[a] == '\r' || texto[a] == '\n')) ++a;
    while (b > a && (texto[b - 1] == '\r' || texto[b - 1] == '\n')) --b;
    texto[b] = '\0';
    const std::string_view l(texto + a, b - a);
    // Refused as soon as seen: a file of endless point lines would otherwise be
    // held and fitted whole before it failed.
    if (l.starts_with("Point") && ++lineas_punto > kLineasPunto) {
      error = ("Error: too many calibration points (more than " + std::to_string(kLineasPunto) + ").").c_str();
      return false;
    }
    lineas.push_back(l);
    inicio = fin + 1;
  }
  auto linea = [&lineas](size_t n) { return n <= lineas.size() ? Texto(lineas[n - 1]) : DString(); };
  if (linea(1).FindText("OziExplorer") < 0) {
    error = "This .MAP seems not to be an OziExplorer map file";
    return false;
  }
  // The image, relative to the map's folder as every path of a map file (it
  // is joined with that folder once, when it is opened): a path of another
  // system, one that is not there or one refused is looked for by its name
  // beside the map file.
  DString imagen = linea(3);
  imagen.TrimBlanks();
  // A bare file name is kept whatever the file system says of it: each way
  // below ends in the name itself, so it is not asked.
  DString resuelta, error_ruta;
  const DString solo_nombre = FileNameOf(imagen.Text());
  if (solo_nombre.Compare(imagen) != 0 &&
      (HasDriveLetter(imagen.Text()) || !Resuelve_Ruta_Imagen(fichero, imagen, resuelta, error_ruta) ||
       (IsAbsolutePath(imagen.Text()) && !FileExists(resuelta.Text()))))
    imagen = solo_nombre;
  fichero_imagen = imagen;

  Vector<DString> campos(20, 10);
  SplitFields(linea(5).Text(), ",", campos, -1, true);
  const DString nombre_datum = Campo(campos, 0);
  const int indice_datum = Datum_Ozi(nombre_datum);
  if (indice_datum < 0) {
    error = LanguageText("ZarerADE", 56);
    error.Append(nombre_datum);
    return false;
  }
  double f_escala = 1.0;
  if (lineas.size() >= 6 && lineas[5].starts_with("MSF,")) {
    f_escala = Numero(linea(6).Substring(4, linea(6).Length()));
    if (!(f_escala >= 0.01)) f_escala = 1.0;
  }

  DString linea_proyeccion, linea_setup;
  for (const std::string_view l : lineas) {
    if (l.starts_with("Map Projection,")) linea_proyeccion = Texto(l);
    if (l.starts_with("Projection Setup,")) linea_setup = Texto(l);
  }
  proyeccion.Borra();
  if (!Lee_Proyeccion_MAP(proyeccion, linea_proyeccion, linea_setup, error)) {
    if (error.IsEmpty()) {
      error = "Projection not supported: ";
      error.Append(linea_proyeccion);
    }
    return false;
  }
  datum = indice_datum;

  puntos.RemoveAll();
  for (const std::string_view l : lineas) {
    if (!l.starts_with("Point")) continue;
    SplitFields(l.data(), ",", campos, -1, true);
    if (campos.Count() < 16 || Campo(campos, 2).IsEmpty() || Campo(campos, 3).IsEmpty()) continue;
    auto p = std::make_unique<TPuntoUnion>();
    p->pixel = vector2D(Numero(Campo(campos, 2)) / f_escala, Numero(Campo(campos, 3)) / f_escala);
    if (!Campo(campos, 6).IsEmpty()) {
      double lat = Numero(Campo(campos, 6)) + Numero(Campo(campos, 7)) / 60;
      double lon = Numero(Campo(campos, 9)) + Numero(Campo(campos, 10)) / 60;
      if (Campo(campos, 8).CharAt(0) == 'S') lat = -lat;
      if (Campo(campos, 11).CharAt(0) == 'W') lon = -lon;
      p->dada = TPuntoProy();
      p->dada.p = vector2D(lon, lat);
    } else if (Es_Rejilla(proyeccion.Tipo())) {
      TPuntoProyZona rejilla;
      rejilla.x = Numero(Campo(campos, 14));
      rejilla.y = Numero(Campo(campos, 15));
      rejilla.zona = Campo(campos, 13);
      TPuntoCoord c;
      if (!proyeccion.Desde_Referencia_Rejilla(rejilla, c, datum)) continue;
      p->dada.Desde_Coord(c);
    } else {
      if (campos.Count() >= 18) continue;
      TPuntoUTM u;
      const DString hemisferio = Campo(campos, 16);
      u.Desde_Texto(Campo(campos, 14), Campo(campos, 15), Campo(campos, 13).ToInt(),
                    hemisferio.IsEmpty() ? 'N' : hemisferio.CharAt(0));
      if (u.Numero_Zona() <= 0 || std::fabs(u.x) < 0.5) continue;
      p->dada.Desde_UTM(u);
    }
    puntos.Insert(p.release());
  }
  if (puntos.Count() < 2) {
    error = "Error: Could not read 2 calibration points.";
    return false;
  }

  ancho = -1;
  alto = -1;
  poligono_bitmap.RemoveAll();
  std::vector<TPuntoCoord> borde_leido;
  for (const std::string_view l : lineas) {
    if (!Clave_De_Borde(l)) continue;
    SplitFields(l.data(), ",", campos);
    if (campos.Count() < 4) continue;
    const DString clave = Campo(campos, 0);
    const double a = Numero(Campo(campos, 2)), b = Numero(Campo(campos, 3));
    if (clave.Compare("IWH") == 0 || clave.Compare("MMPXY") == 0) {
      const int x = static_cast<int>(std::clamp(a / f_escala, -2e9, 2e9));
      const int y = static_cast<int>(std::clamp(b / f_escala, -2e9, 2e9));
      ancho = std::max(ancho, x);
      alto = std::max(alto, y);
      if (clave.Compare("MMPXY") == 0) poligono_bitmap.Insert(new vector2D(x, y));
    } else if (clave.Compare("MMPLL") == 0) {
      TPuntoCoord c;
      c.lon = a;
      c.lat = b;
      c.Cambia_Datum(datum, Datum_Actual_Indice());
      borde_leido.push_back(c);
    }
  }
  if (borde_leido.size() > 3) {
    borde.Vacia_Puntos();
    for (const TPuntoCoord& c : borde_leido) borde.Inserta_Punto(c);
    borde.tipo = 6;
    borde.Calcula_Caja();
  }
  if (ancho < 0) {
    for (int i = 0; i < puntos.Count(); ++i) {
      ancho = std::max(ancho, static_cast<int32_t>(std::clamp(puntos.At(i)->pixel.x, -2e9, 2e9)));
      alto = std::max(alto, static_cast<int32_t>(std::clamp(puntos.At(i)->pixel.y, -2e9, 2e9)));
    }
  }
  const int tipo = proyeccion.Tipo();
  tipo_transformacion = tipo == kProyGeografica || tipo == kProyMercator ? 1 : 0;
  if (!Calibra_Ozi(error)) return false;
  // A map drawn in a projection that is not truly geographic is refitted in UTM
  // when the geographic fit misses its check points by more than 5 %.
  if (error_calibracion * 100 > 5.0 && proyeccion.Tipo() == kProyGeografica) {
    proyeccion.Borra();
    proyeccion.Crea_Por_Tipo(kProyUTM);
    return Calibra_Ozi(error);
  }
  return true;
}

bool TMapa::Calibra_Ozi(DString& error) {
  if (!Calcula_Calibracion(error) || !Ajusta_Calibracion()) {
    if (error.IsEmpty()) error = "Error creating transformation matrix for this map";
    return false;
  }
  Calcula_Mundo();
  return Error_Calibracion(error);
}
