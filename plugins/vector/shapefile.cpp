// The program's own vector plug-in: shapefiles (geometry from .shp and .shx,
// read through shapelib) as vector maps. The attribute table (.dbf), its layer
// property file (.prt) and the projection file (.prj) beside the shapefile are
// the program's own to read; this plug-in gives the shapes only.
//
// Every shape record becomes polylines whose element id is the record's
// number (from 0), so the program binds record n of the table to each: points
// (and each point of a multipoint) as point features, arcs as lines (one
// polyline of one or more pieces), polygons as areas: one polyline per outer
// ring, holding that ring and then its holes (the program fills the first
// ring of an area and clears the others). Part sizes follow a polyline's last
// point. Null shapes give nothing.
//
// Outer rings turn clockwise and holes the other way; a hole belongs to the
// smallest outer ring around its first vertex. A file whose rings all turn
// one way has outer rings only.
// Z values are delivered as the points' z; measures are not read, and a file
// that holds any is reported as read in part (it could not be written back).
//
// The filter text "inpoint=<x>,<y>;" keeps only the polygons that contain the
// point (in the file's coordinates), holes excluded.
//
// A file is checked before shapelib reads it: the index must hold no more
// records than its own size and the main file's size allow, and every record
// must lie inside the main file; shapelib checks the counts inside a record.
//
// The map never stays open for editing: a save writes the whole file anew.
// Polylines come in record order, those of one record (the rings of a
// multipolygon, the points of a multipoint) one after another under the same
// element id; a polyline without points is a null shape. The rings of an
// area are written outer ring clockwise, holes anticlockwise, whatever way
// the program drew them. The main file and its index are written beside the
// target under temporary names; when the map is closed they are handed to
// the program, which puts them in place with the table (or, for a program
// that does not take them, renamed over the target), so a save that fails
// leaves the file as it was. Temporaries an interrupted save left are
// removed when the file is next read. The kind of shapes is the one the
// target's main file states when it exists (Z kept; the index may state
// another), else that of the first polyline.
#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "vector/plugin_abi.h"

using namespace plugin_abi;

namespace {

constexpr int kCabecera = 100;     // bytes of the header of .shp and .shx
constexpr int kEntradaIndice = 8;  // bytes of one .shx entry
constexpr int kCabeceraRegistro = 8;

void Texto(TTextoPlugIn* t, const std::string& texto) {
  if (t != nullptr && t->Pon != nullptr) t->Pon(t, texto.c_str());
}

// shapelib reports through a hook without context: the last text of this thread.
thread_local std::string t_error_shapelib;

void ErrorShapelib(const char* mensaje) { t_error_shapelib = mensaje != nullptr ? mensaje : ""; }

// A record being gathered for writing.
struct Registro {
  int32_t id = -1;
  int32_t forma = 0;
  std::vector<double> x, y, z;
  std::vector<int> inicios;  // the first vertex of each part
};

// The state of one open shapefile.
struct Mapa {
  SHPHandle shp = nullptr;
  std::string fichero;
  // Writing: the temporary main file (its index beside it), the kind of
  // shapes (0 until known) and the record not yet written.
  bool escribiendo = false;
  std::string temporal;
  int tipo = SHPT_NULL;
  Registro pendiente;
  ~Mapa() {
    if (shp != nullptr) SHPClose(shp);
    if (escribiendo) {
      std::remove(temporal.c_str());
      std::remove(Con_Extension(temporal, "shx").c_str());
    }
  }
  static std::string Con_Extension(const std::string& f, const char* ext) { return f.substr(0, f.size() - 3) + ext; }
};

Mapa* De(TMapaVectorPlugIn* mapa) { return mapa != nullptr ? static_cast<Mapa*>(mapa->propio) : nullptr; }

// The index file beside `fichero` (".shx" in the case of the main file's
// extension, else the other case), or empty.
std::string Indice(const std::string& fichero) {
  const size_t punto = fichero.find_last_of('.');
  if (punto == std::string::npos || fichero.size() - punto != 4) return std::string();
  const bool mayusculas = fichero[punto + 1] == 'S';
  const std::string base = fichero.substr(0, punto + 1);
  for (const char* ext : mayusculas ? std::vector<const char*>{"SHX", "shx"} : std::vector<const char*>{"shx", "SHX"}) {
    std::FILE* f = std::fopen((base + ext).c_str(), "rb");
    if (f == nullptr) continue;
    std::fclose(f);
    return base + ext;
  }
  return std::string();
}

// The size of a file and its first 100 bytes; false when it cannot be read
// that far.
bool Cabecera(const std::string& fichero, long long& tamano, unsigned char (&cabecera)[kCabecera]) {
  std::FILE* f = std::fopen(fichero.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = std::fread(cabecera, 1, kCabecera, f) == kCabecera && std::fseek(f, 0, SEEK_END) == 0;
  tamano = ok ? std::ftell(f) : -1;
  std::fclose(f);
  return ok && tamano >= kCabecera;
}

long long Grande32(const unsigned char* p) {
  return (static_cast<long long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

std::string Nombre(const std::string& fichero) {
  const size_t barra = fichero.find_last_of('/');
  return barra == std::string::npos ? fichero : fichero.substr(barra + 1);
}

// The headers of the main file and the index, before shapelib allocates by
// them: the index's stated length must be within its size, and its records
// must fit in the main file.
bool Comprueba_Cabeceras(const std::string& fichero, std::string& error) {
  unsigned char cabecera[kCabecera];
  long long tamano_shp = 0, tamano_shx = 0;
  if (!Cabecera(fichero, tamano_shp, cabecera) || Grande32(cabecera) != 9994) {
    error = "Not a shapefile: " + Nombre(fichero);
    return false;
  }
  const std::string indice = Indice(fichero);
  if (indice.empty()) {
    error = "The shapefile's index (.shx) is missing: " + Nombre(fichero);
    return false;
  }
  if (!Cabecera(indice, tamano_shx, cabecera) || Grande32(cabecera) != 9994) {
    error = "The shapefile's index is not a shapefile index: " + Nombre(indice);
    return false;
  }
  // Writers leave bytes after the stated end (shapelib reads as far as
  // stated): only a statement beyond the file is refused.
  const long long declarado = Grande32(cabecera + 24) * 2;
  const long long registros = (declarado - kCabecera) / kEntradaIndice;
  if (declarado > tamano_shx || declarado < kCabecera) {
    error = "The shapefile's index states " + std::to_string(declarado) + " bytes but holds " +
            std::to_string(tamano_shx) + ": " + Nombre(indice);
    return false;
  }
  if (registros * kCabeceraRegistro > tamano_shp - kCabecera) {
    error = "The shapefile's index lists " + std::to_string(registros) +
            " records, more than the file holds: " + Nombre(fichero);
    return false;
  }
  return true;
}

// Every record of the index inside the main file.
bool Comprueba_Registros(const SHPHandle shp, const std::string& fichero, std::string& error) {
  for (int i = 0; i < shp->nRecords; ++i) {
    const unsigned long long fin =
        static_cast<unsigned long long>(shp->panRecOffset[i]) + shp->panRecSize[i] + kCabeceraRegistro;
    if (shp->panRecOffset[i] < kCabecera || fin > shp->nFileSize) {
      error = "Shape " + std::to_string(i) + " lies beyond the end of the file: " + Nombre(fichero);
      return false;
    }
  }
  return true;
}

// ---- The filter ----

struct Filtro {
  bool en_punto = false;
  double x = 0, y = 0;
};

// "inpoint=<x>,<y>;" (other keys are not this plug-in's and are passed over).
bool Lee_Filtro(const char* texto, Filtro& filtro, std::string& error) {
  if (texto == nullptr) return true;
  const char* clave = std::strstr(texto, "inpoint=");
  if (clave == nullptr) return true;
  const char* p = clave + std::strlen("inpoint=");
  char* fin = nullptr;
  errno = 0;
  filtro.x = std::strtod(p, &fin);
  bool ok = fin != p && *fin == ',';
  if (ok) {
    p = fin + 1;
    filtro.y = std::strtod(p, &fin);
    ok = fin != p && (*fin == ';' || *fin == '\0') && errno == 0 && std::isfinite(filtro.x) && std::isfinite(filtro.y);
  }
  if (!ok) {
    error = std::string("Bad filter text: ") + texto;
    return false;
  }
  filtro.en_punto = true;
  return true;
}

// One ring or piece of a shape: vertices [inicio, fin).
struct Anillo {
  int inicio = 0, fin = 0;
};

Anillo Parte(const SHPObject& s, int k) {
  return {s.panPartStart[k], k + 1 < s.nParts ? s.panPartStart[k + 1] : s.nVertices};
}

// Crossing count of a ring (the even-odd rule).
bool Dentro_Anillo(const SHPObject& s, const Anillo& a, double x, double y) {
  bool dentro = false;
  for (int i = a.inicio, j = a.fin - 1; i < a.fin; j = i++) {
    const double xi = s.padfX[i], yi = s.padfY[i], xj = s.padfX[j], yj = s.padfY[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) dentro = !dentro;
  }
  return dentro;
}

// Twice the signed area (positive: anticlockwise).
double Area(const SHPObject& s, const Anillo& a) {
  double suma = 0;
  for (int i = a.inicio, j = a.fin - 1; i < a.fin; j = i++) suma += s.padfX[j] * s.padfY[i] - s.padfX[i] * s.padfY[j];
  return suma;
}

// An outer ring and its holes.
using Poligono = std::vector<Anillo>;

std::vector<Poligono> Poligonos(const SHPObject& s) {
  const size_t n = static_cast<size_t>(s.nParts);
  std::vector<Anillo> anillos;
  std::vector<double> areas;
  bool hay_horario = false, hay_antihorario = false;
  for (int k = 0; k < s.nParts; ++k) {
    anillos.push_back(Parte(s, k));
    areas.push_back(Area(s, anillos.back()));
    (areas.back() < 0 ? hay_horario : hay_antihorario) = true;
  }
  std::vector<bool> exterior(n);
  for (size_t k = 0; k < n; ++k) exterior[k] = !(hay_horario && hay_antihorario) || areas[k] < 0;
  // The smallest outer ring around a ring's first vertex; -1 when none.
  auto dueno = [&](size_t k) {
    const double x = s.padfX[anillos[k].inicio], y = s.padfY[anillos[k].inicio];
    int d = -1;
    for (size_t e = 0; e < n; ++e)
      if (exterior[e] && Dentro_Anillo(s, anillos[e], x, y) &&
          (d < 0 || std::fabs(areas[e]) < std::fabs(areas[static_cast<size_t>(d)])))
        d = static_cast<int>(e);
    return d;
  };
  std::vector<int> de(n, -1);
  for (size_t k = 0; k < n; ++k)
    if (!exterior[k]) de[k] = dueno(k);
  // A hole that no outer ring holds is an outer ring of its own.
  for (size_t k = 0; k < n; ++k)
    if (!exterior[k] && de[k] < 0) exterior[k] = true;
  std::vector<Poligono> poligonos;
  std::vector<size_t> indice(n, 0);
  for (size_t k = 0; k < n; ++k) {
    if (!exterior[k]) continue;
    indice[k] = poligonos.size();
    poligonos.push_back({anillos[k]});
  }
  for (size_t k = 0; k < n; ++k)
    if (!exterior[k]) poligonos[indice[static_cast<size_t>(de[k])]].push_back(anillos[k]);
  return poligonos;
}

// Inside the outer ring and in none of the holes.
bool Contiene(const SHPObject& s, const Poligono& p, double x, double y) {
  if (!Dentro_Anillo(s, p[0], x, y)) return false;
  for (size_t k = 1; k < p.size(); ++k)
    if (Dentro_Anillo(s, p[k], x, y)) return false;
  return true;
}

// ---- Reading ----

int32_t Forma(int tipo) {
  switch (tipo) {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
    case SHPT_MULTIPOINT:
    case SHPT_MULTIPOINTZ:
    case SHPT_MULTIPOINTM:
      return 3;
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
      return 1;
    default:
      return 0;
  }
}

bool Es_Multipunto(int tipo) { return tipo == SHPT_MULTIPOINT || tipo == SHPT_MULTIPOINTZ || tipo == SHPT_MULTIPOINTM; }

TPuntoPlugIn Punto(const SHPObject& s, int i) {
  TPuntoPlugIn p{};
  p.size = sizeof p;
  p.x = s.padfX[i];
  p.y = s.padfY[i];
  p.z = s.padfZ != nullptr ? s.padfZ[i] : 0.0;
  p.valor = -1.0;
  return p;
}

// Announces one polyline of record `id` made of the pieces (vertex ranges of
// the shape) and delivers their points and sizes; answers the next
// polyline's index.
int32_t Entrega(TLectorVectorPlugIn* lector, int32_t indice, int id, const SHPObject& s,
                const std::vector<Anillo>& piezas) {
  std::vector<int32_t> tamanyos;
  int32_t total = 0;
  for (const Anillo& a : piezas) {
    tamanyos.push_back(a.fin - a.inicio);
    total += tamanyos.back();
  }
  TElementoVectorPlugIn r{};
  r.size = sizeof r;
  r.id = id;
  r.color = r.color2 = -1;
  r.forma = Forma(s.nSHPType);
  r.num_puntos = total;
  r.ancho_pixels = r.ancho_linea = r.ancho_metros = -1.0f;
  r.estilo_pluma = r.estilo_relleno = -1;
  r.elevacion = r.ultimo_valor = -9999.0f;
  lector->Polilinea(lector, &r);
  int32_t entregados = 0;
  for (const Anillo& a : piezas)
    for (int i = a.inicio; i < a.fin; ++i) {
      const TPuntoPlugIn p = Punto(s, i);
      lector->Punto(lector, indice, &p, ++entregados == total);
    }
  // Given for one piece too: a line that passes its first point again is
  // still one piece.
  const size_t alcance = offsetof(TLectorVectorPlugIn, Partes) + sizeof lector->Partes;
  if (static_cast<size_t>(lector->size) >= alcance && lector->Partes != nullptr)
    lector->Partes(lector, indice, static_cast<int32_t>(tamanyos.size()), tamanyos.data());
  return indice + 1;
}

struct Objeto {
  SHPObject* s = nullptr;
  ~Objeto() {
    if (s != nullptr) SHPDestroyObject(s);
  }
};

// The parts of a line or polygon must cover its points from the first, in
// order; a record that breaks this is refused.
bool Partes_Validas(const SHPObject& s) {
  if (Forma(s.nSHPType) == 3) return true;
  if (s.nVertices > 0 && (s.nParts < 1 || s.panPartStart[0] != 0)) return false;
  for (int k = 0; k < s.nParts; ++k) {
    const int inicio = s.panPartStart[k];
    const int fin = k + 1 < s.nParts ? s.panPartStart[k + 1] : s.nVertices;
    if (inicio < 0 || fin > s.nVertices || fin <= inicio) return false;
  }
  return true;
}

// Whether a shape carries measures (shapelib gives "no data" as below -1e38).
bool Con_Medidas(const SHPObject& s) {
  if (!s.bMeasureIsUsed || s.padfM == nullptr) return false;
  for (int i = 0; i < s.nVertices; ++i)
    if (s.padfM[i] > -1e38) return true;
  return false;
}

int32_t Lee(Mapa& m, TLectorVectorPlugIn* lector, TTextoPlugIn* error, TMonitorProcessPlugIn* progreso,
            int32_t& incompleto) {
  std::string texto;
  Filtro filtro;
  if (!Lee_Filtro(lector->filtro, filtro, texto)) {
    Texto(error, texto);
    return 0;
  }
  const bool con_progreso = progreso != nullptr && progreso->tabla != nullptr;
  if (con_progreso) progreso->tabla->Start(progreso, m.shp->nRecords, 0);
  int32_t indice = 0;
  for (int id = 0; id < m.shp->nRecords; ++id) {
    if (con_progreso) {
      progreso->tabla->Advance(progreso, 1, 0);
      if (progreso->tabla->Cancelled(progreso) != 0) {
        Texto(error, "STOP");
        return 0;
      }
    }
    t_error_shapelib.clear();
    Objeto o;
    o.s = SHPReadObject(m.shp, id);
    if (o.s == nullptr) {
      Texto(error, "Shape " + std::to_string(id) +
                       " cannot be read: " + (t_error_shapelib.empty() ? std::string("bad record") : t_error_shapelib) +
                       ": " + Nombre(m.fichero));
      return 0;
    }
    const SHPObject& s = *o.s;
    if (s.nSHPType == SHPT_MULTIPATCH) {
      Texto(error, "Multipatch shapes are not read: " + Nombre(m.fichero));
      return 0;
    }
    if (!Partes_Validas(s)) {
      Texto(error, "Shape " + std::to_string(id) + " has parts outside its points: " + Nombre(m.fichero));
      return 0;
    }
    if (Con_Medidas(s)) incompleto = 1;
    if (s.nSHPType == SHPT_NULL || s.nVertices < 1) continue;
    if (Forma(s.nSHPType) == 1) {
      for (const Poligono& p : Poligonos(s))
        if (!filtro.en_punto || Contiene(s, p, filtro.x, filtro.y)) indice = Entrega(lector, indice, id, s, p);
    } else if (filtro.en_punto) {
      continue;
    } else if (Forma(s.nSHPType) == 3) {
      const int puntos = Es_Multipunto(s.nSHPType) ? s.nVertices : 1;
      for (int i = 0; i < puntos; ++i) indice = Entrega(lector, indice, id, s, {Anillo{i, i + 1}});
    } else {
      std::vector<Anillo> piezas;
      for (int k = 0; k < s.nParts; ++k) piezas.push_back(Parte(s, k));
      indice = Entrega(lector, indice, id, s, piezas);
    }
  }
  return 1;
}

// ---- Writing ----

bool Tiene_Z(int tipo) { return tipo == SHPT_POINTZ || tipo == SHPT_ARCZ || tipo == SHPT_POLYGONZ || tipo == SHPT_MULTIPOINTZ; }

// The kinds of shapes shapelib writes.
bool Escribible(int tipo) {
  switch (tipo) {
    case SHPT_POINT: case SHPT_ARC: case SHPT_POLYGON: case SHPT_MULTIPOINT:
    case SHPT_POINTZ: case SHPT_ARCZ: case SHPT_POLYGONZ: case SHPT_MULTIPOINTZ:
    case SHPT_POINTM: case SHPT_ARCM: case SHPT_POLYGONM: case SHPT_MULTIPOINTM:
      return true;
    default:
      return false;
  }
}

// The kind of shapes the existing target's main file states (shapelib would
// take its index's, which may say another); SHPT_NULL when there is none or
// it is none shapelib writes.
int Tipo_Existente(const std::string& fichero) {
  unsigned char cabecera[kCabecera];
  long long tamano = 0;
  if (!Cabecera(fichero, tamano, cabecera) || Grande32(cabecera) != 9994) return SHPT_NULL;
  const int tipo = cabecera[32] | (cabecera[33] << 8) | (cabecera[34] << 16) | (cabecera[35] << 24);
  return Escribible(tipo) ? tipo : SHPT_NULL;
}

int Tipo_De_Forma(int32_t forma) {
  switch (forma) {
    case 1: return SHPT_POLYGON;
    case 3: return SHPT_POINT;
    default: return SHPT_ARC;
  }
}

SAHooks Ganchos();

bool Crea(Mapa& m, int32_t forma, std::string& error) {
  if (m.tipo == SHPT_NULL) m.tipo = Tipo_De_Forma(forma);
  SAHooks ganchos = Ganchos();
  errno = 0;
  m.shp = SHPCreateLL(m.temporal.c_str(), m.tipo, &ganchos);
  if (m.shp != nullptr) return true;
  // shapelib's text names the temporary, which the user never saw.
  error = "Cannot save " + Nombre(m.fichero) + ": " + std::strerror(errno != 0 ? errno : EIO);
  return false;
}

// Writes the gathered record, if any.
bool Escribe_Pendiente(Mapa& m, std::string& error) {
  Registro& r = m.pendiente;
  if (r.id < 0) return true;
  if (m.shp == nullptr && !Crea(m, r.forma, error)) return false;
  const int n = static_cast<int>(r.x.size());
  SHPObject* o = nullptr;
  if (n == 0) {
    o = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
  } else if ((m.tipo == SHPT_POINT || m.tipo == SHPT_POINTZ) && n > 1) {
    error = "A record of a point shapefile holds one point: " + Nombre(m.fichero);
    return false;
  } else {
    const bool partes = m.tipo != SHPT_POINT && m.tipo != SHPT_POINTZ && m.tipo != SHPT_MULTIPOINT &&
                        m.tipo != SHPT_MULTIPOINTZ;
    o = SHPCreateObject(m.tipo, -1, partes ? static_cast<int>(r.inicios.size()) : 0,
                        partes ? r.inicios.data() : nullptr, nullptr, n, r.x.data(), r.y.data(),
                        Tiene_Z(m.tipo) ? r.z.data() : nullptr, nullptr);
  }
  const bool ok = o != nullptr && SHPWriteObject(m.shp, -1, o) >= 0;
  if (o != nullptr) SHPDestroyObject(o);
  r = Registro();
  if (!ok) error = "Cannot write a shape into " + Nombre(m.fichero) +
                   (t_error_shapelib.empty() ? std::string() : ": " + t_error_shapelib);
  return ok;
}

// Turns the ring [primero, end) of the record the given way round.
void Orienta(Registro& r, size_t primero, bool horario) {
  double suma = 0;
  for (size_t i = primero, j = r.x.size() - 1; i < r.x.size(); j = i++) suma += r.x[j] * r.y[i] - r.x[i] * r.y[j];
  if (suma == 0 || (suma < 0) == horario) return;
  std::reverse(r.x.begin() + static_cast<std::ptrdiff_t>(primero), r.x.end());
  std::reverse(r.y.begin() + static_cast<std::ptrdiff_t>(primero), r.y.end());
  std::reverse(r.z.begin() + static_cast<std::ptrdiff_t>(primero), r.z.end());
}

// Adds a polyline to the record of its id (a new record when the id is
// another or none); rings of areas are closed, the polyline's first ring
// (its outer one) clockwise and the others (its holes) anticlockwise.
bool Anyade(Mapa& m, TElementoVectorPlugIn& e, int32_t num, const TPuntoPlugIn* puntos, std::string& error) {
  const size_t alcance = offsetof(TElementoVectorPlugIn, partes) + sizeof e.partes;
  std::vector<int32_t> tamanyos;
  if (static_cast<size_t>(e.size) >= alcance && e.num_partes > 0 && e.partes != nullptr)
    tamanyos.assign(e.partes, e.partes + e.num_partes);
  if (tamanyos.empty() && num > 0) tamanyos.push_back(num);
  long long suma = 0;
  for (int32_t t : tamanyos) suma += t;
  if (num < 0 || suma != num || (num > 0 && puntos == nullptr)) {
    error = "Bad polyline: its parts do not add up to its points";
    return false;
  }
  if (e.id < 0 || e.id != m.pendiente.id) {
    if (!Escribe_Pendiente(m, error)) return false;
    m.pendiente.id = e.id < 0 ? INT32_MAX : e.id;
    m.pendiente.forma = e.forma;
  }
  Registro& r = m.pendiente;
  int32_t k = 0;
  bool exterior = true;
  for (int32_t t : tamanyos) {
    if (t < 1) {
      error = "Bad polyline: an empty part";
      return false;
    }
    r.inicios.push_back(static_cast<int>(r.x.size()));
    for (int32_t i = 0; i < t; ++i, ++k) {
      // Read by value: the packed record's doubles may lie unaligned.
      const double x = puntos[k].x, y = puntos[k].y, z = puntos[k].z;
      r.x.push_back(x);
      r.y.push_back(y);
      r.z.push_back(z);
    }
    const size_t primero = static_cast<size_t>(r.inicios.back());
    if (e.forma != 1) continue;
    if (r.x[primero] != r.x.back() || r.y[primero] != r.y.back()) {
      r.x.push_back(r.x[primero]);
      r.y.push_back(r.y[primero]);
      r.z.push_back(r.z[primero]);
    }
    Orienta(r, primero, exterior);
    exterior = false;
  }
  return true;
}

// The last record written and both files closed, then handed to the
// program to put in place (its call sets the error text), or renamed over
// the target when it does not take them.
bool Termina(Mapa& m, TMapaVectorPlugIn& mapa, TTextoPlugIn* respuesta, std::string& error) {
  if (!Escribe_Pendiente(m, error)) return false;
  if (m.shp == nullptr && !Crea(m, 0, error)) return false;
  SHPClose(m.shp);
  m.shp = nullptr;
  std::string indice = Indice(m.fichero);
  if (indice.empty()) indice = Mapa::Con_Extension(m.fichero, m.fichero[m.fichero.size() - 3] == 'S' ? "SHX" : "shx");
  const size_t alcance = offsetof(TMapaVectorPlugIn, programa) + sizeof mapa.programa;
  if (static_cast<size_t>(mapa.size) >= alcance && mapa.Pon_En_Su_Sitio != nullptr) {
    const std::string indice_temporal = Mapa::Con_Extension(m.temporal, "shx");
    const char* temporales[] = {m.temporal.c_str(), indice_temporal.c_str()};
    const char* destinos[] = {m.fichero.c_str(), indice.c_str()};
    // From the call on the files are the program's.
    m.escribiendo = false;
    return mapa.Pon_En_Su_Sitio(&mapa, 2, temporales, destinos, respuesta) != 0;
  }
  if (std::rename(m.temporal.c_str(), m.fichero.c_str()) != 0 ||
      std::rename(Mapa::Con_Extension(m.temporal, "shx").c_str(), indice.c_str()) != 0) {
    error = std::string("Cannot put the saved shapefile in place: ") + std::strerror(errno) + ": " + Nombre(m.fichero);
    return false;
  }
  m.escribiendo = false;
  return true;
}

// ---- Opening ----

SAHooks Ganchos() {
  SAHooks ganchos;
  SASetupDefaultHooks(&ganchos);
  ganchos.Error = &ErrorShapelib;
  t_error_shapelib.clear();
  return ganchos;
}

// The temporaries a save writes beside `fichero` (the main file; its index beside it).
std::string Temporal(const std::string& fichero) {
  const size_t barra = fichero.find_last_of('/');
  const std::string carpeta = barra == std::string::npos ? std::string() : fichero.substr(0, barra + 1);
  return carpeta + ".~" + Nombre(fichero).substr(0, Nombre(fichero).size() - 4) + ".shp";
}

// A map to write: its temporary files beside the target, the kind of shapes
// the target's when it exists.
bool Prepara_Escritura(Mapa& m, std::string& error) {
  const size_t punto = m.fichero.find_last_of('.');
  const size_t barra = m.fichero.find_last_of('/');
  if (punto == std::string::npos || m.fichero.size() - punto != 4 || (barra != std::string::npos && punto < barra)) {
    error = "A shapefile's name ends in .shp: " + Nombre(m.fichero);
    return false;
  }
  m.temporal = Temporal(m.fichero);
  m.tipo = Tipo_Existente(m.fichero);
  m.escribiendo = true;
  return true;
}

// A map to read, checked before shapelib reads it; what a save interrupted
// while writing left beside it goes (a save that reached the point of
// replacing the files has been completed by the program before).
bool Abre_Lectura(Mapa& m, std::string& error) {
  if (m.fichero.size() > 4 && m.fichero[m.fichero.size() - 4] == '.') {
    std::remove(Temporal(m.fichero).c_str());
    std::remove(Mapa::Con_Extension(Temporal(m.fichero), "shx").c_str());
  }
  if (!Comprueba_Cabeceras(m.fichero, error)) return false;
  SAHooks ganchos = Ganchos();
  m.shp = SHPOpenLL(m.fichero.c_str(), "rb", &ganchos);
  if (m.shp == nullptr) {
    error = "Cannot open the shapefile " + Nombre(m.fichero) +
            (t_error_shapelib.empty() ? std::string() : ": " + t_error_shapelib);
    return false;
  }
  return Comprueba_Registros(m.shp, m.fichero, error);
}

}  // namespace

extern "C" {

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Version(void) { return TARVO_PLUGIN_VERSION; }

TARVO_PLUGIN_EXPORT const char* TarvoPlugIn_VersionStr(void) { return "Shapefile maps 1.0"; }

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Init(int32_t* valor) {
  if (valor) *valor = 0;
  return 1;
}

TARVO_PLUGIN_EXPORT const char* TarvoPlugIn_GetTipoArchivos(void) { return "6|Shapefile|shp"; }

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Open_Vector_Map(const char* fichero, TMapaVectorPlugIn* mapa,
                                                        TTextoPlugIn* error) {
  if (fichero == nullptr || mapa == nullptr || mapa->size < static_cast<int32_t>(sizeof(TMapaVectorPlugIn))) {
    Texto(error, "Bad call");
    return 0;
  }
  try {
    auto m = std::make_unique<Mapa>();
    m->fichero = fichero;
    std::string texto;
    const bool escribe = mapa->crear != 0 || mapa->escritura != 0;
    if (!(escribe ? Prepara_Escritura(*m, texto) : Abre_Lectura(*m, texto))) {
      Texto(error, texto);
      return 0;
    }
    mapa->sigue_abierto = 0;
    mapa->propio = m.release();
    return 1;
  } catch (...) {
    Texto(error, "Out of memory");
    return 0;
  }
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Read_Vector_Map3(TMapaVectorPlugIn* mapa, TLectorVectorPlugIn* lector,
                                                         TTextoPlugIn* error, TMonitorProcessPlugIn* progreso) {
  Mapa* m = De(mapa);
  const size_t alcance = offsetof(TLectorVectorPlugIn, filtro) + sizeof lector->filtro;
  if (m == nullptr || lector == nullptr || static_cast<size_t>(lector->size) < alcance ||
      lector->Polilinea == nullptr || lector->Punto == nullptr) {
    Texto(error, "Bad call");
    return 0;
  }
  try {
    int32_t incompleto = 0;
    const int32_t leido = Lee(*m, lector, error, progreso, incompleto);
    const size_t hasta = offsetof(TMapaVectorPlugIn, incompleto) + sizeof mapa->incompleto;
    if (static_cast<size_t>(mapa->size) >= hasta) mapa->incompleto = incompleto;
    return leido;
  } catch (...) {
    Texto(error, "Out of memory");
    return 0;
  }
}

// Shapefiles have no layers: taken and passed over.
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Add_Layer(TMapaVectorPlugIn* mapa, TElementoVectorPlugIn*, TTextoPlugIn* error) {
  const Mapa* m = De(mapa);
  if (m == nullptr || !m->escribiendo) {
    Texto(error, "The shapefile is not open for writing");
    return 0;
  }
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Add_Poliline_Vector_Map(TMapaVectorPlugIn* mapa, TElementoVectorPlugIn* linea,
                                                                int32_t num, const TPuntoPlugIn* puntos,
                                                                TTextoPlugIn* error) {
  Mapa* m = De(mapa);
  if (m == nullptr || !m->escribiendo || linea == nullptr ||
      static_cast<size_t>(linea->size) < offsetof(TElementoVectorPlugIn, forma) + sizeof linea->forma) {
    Texto(error, "The shapefile is not open for writing");
    return 0;
  }
  try {
    std::string texto;
    if (!Anyade(*m, *linea, num, puntos, texto)) {
      Texto(error, texto);
      return 0;
    }
    return 1;
  } catch (...) {
    Texto(error, "Out of memory");
    return 0;
  }
}

// A map being written is finished (its files renamed over the target); a
// failure leaves the target as it was.
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Close_Vector_Map(TMapaVectorPlugIn* mapa, TTextoPlugIn* error) {
  Mapa* m = De(mapa);
  int32_t ok = 1;
  const size_t alcance = offsetof(TMapaVectorPlugIn, abandonar) + sizeof mapa->abandonar;
  const bool abandonar = mapa != nullptr && static_cast<size_t>(mapa->size) >= alcance && mapa->abandonar != 0;
  if (m != nullptr && m->escribiendo && !abandonar) {
    try {
      std::string texto;
      if (!Termina(*m, *mapa, error, texto)) {
        if (!texto.empty()) Texto(error, texto);
        ok = 0;
      }
    } catch (...) {
      Texto(error, "Out of memory");
      ok = 0;
    }
  }
  delete m;
  if (mapa != nullptr) mapa->propio = nullptr;
  return ok;
}

}  // extern "C"
