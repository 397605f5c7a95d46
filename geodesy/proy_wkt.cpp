#include "geodesy/proy_wkt.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion.h"
#include "geodesy/puntos.h"

namespace {

// One node of the text: KEY[value, value, KEY[...], ...]; values keep their
// text (quotes removed).
struct Nodo {
  std::string clave;
  std::vector<std::string> valores;
  std::vector<std::unique_ptr<Nodo>> hijos;

  const Nodo* Hijo(const char* clave_buscada) const {
    for (const auto& h : hijos)
      if (Igual(h->clave, clave_buscada)) return h.get();
    return nullptr;
  }
  std::string Nombre() const { return valores.empty() ? std::string() : valores[0]; }
  // The number of a value (NaN when missing or not a number).
  double Numero(size_t i) const {
    if (i >= valores.size()) return NAN;
    char* fin = nullptr;
    const double v = std::strtod(valores[i].c_str(), &fin);
    return fin != valores[i].c_str() && *fin == '\0' ? v : NAN;
  }
  static bool Igual(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return i == a.size() && b[i] == '\0';
  }
};

constexpr int kProfundidadMaxima = 16;

class Lector {
 public:
  explicit Lector(const std::string& texto) : t_(texto) {}

  std::unique_ptr<Nodo> Lee() {
    auto n = Nodo_(0);
    Blancos();
    return n && p_ == t_.size() ? std::move(n) : nullptr;
  }

 private:
  void Blancos() {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
  }
  std::string Palabra() {
    const size_t inicio = p_;
    while (p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '_' || t_[p_] == '.' ||
                              t_[p_] == '-' || t_[p_] == '+'))
      ++p_;
    return t_.substr(inicio, p_ - inicio);
  }
  std::unique_ptr<Nodo> Nodo_(int profundidad) {
    if (profundidad > kProfundidadMaxima) return nullptr;
    Blancos();
    auto n = std::make_unique<Nodo>();
    n->clave = Palabra();
    Blancos();
    if (n->clave.empty() || p_ >= t_.size() || (t_[p_] != '[' && t_[p_] != '(')) return nullptr;
    const char cierre = t_[p_] == '[' ? ']' : ')';
    ++p_;
    for (;;) {
      Blancos();
      if (p_ >= t_.size()) return nullptr;
      if (t_[p_] == '"') {
        const size_t fin = t_.find('"', p_ + 1);
        if (fin == std::string::npos) return nullptr;
        n->valores.push_back(t_.substr(p_ + 1, fin - p_ - 1));
        p_ = fin + 1;
      } else {
        const size_t antes = p_;
        const std::string palabra = Palabra();
        Blancos();
        if (p_ < t_.size() && (t_[p_] == '[' || t_[p_] == '(')) {
          p_ = antes;
          auto hijo = Nodo_(profundidad + 1);
          if (!hijo) return nullptr;
          n->hijos.push_back(std::move(hijo));
        } else if (!palabra.empty()) {
          n->valores.push_back(palabra);
        } else {
          return nullptr;
        }
      }
      Blancos();
      if (p_ < t_.size() && t_[p_] == ',') {
        ++p_;
        continue;
      }
      if (p_ < t_.size() && t_[p_] == cierre) {
        ++p_;
        return n;
      }
      return nullptr;
    }
  }

  const std::string& t_;
  size_t p_ = 0;
};

bool Cerca(double a, double b, double tolerancia) { return std::fabs(a - b) <= tolerancia; }

// The angular frame of a GEOGCS node: its datum, its unit and its prime
// meridian.
struct Geografico {
  int datum = -1;
  double grados_unidad = 1;  // degrees in one angular unit (a grad is 0.9)
  double meridiano = 0;      // prime meridian east of Greenwich, degrees
};

// The datum of a GEOGCS node: its own name ("GCS_WGS_1984", "ETRS89"), else its
// DATUM's ("D_WGS_1984", "European_Terrestrial_Reference_System_1989").
bool Lee_Geografico(const Nodo& geogcs, Geografico& g, DString& error) {
  const Nodo* unidad = geogcs.Hijo("UNIT");
  g.grados_unidad = unidad != nullptr ? unidad->Numero(1) * 180.0 / M_PI : 1.0;
  if (!(g.grados_unidad > 0 && g.grados_unidad <= 180)) {
    error = "The geographic coordinates of the projection file are not in a unit of angle: ";
    error += unidad->Nombre().c_str();
    return false;
  }
  // Writers give the prime meridian in degrees whatever the unit (Paris is
  // 2.33722917, not its 2.5969213 grads).
  const Nodo* meridiano = geogcs.Hijo("PRIMEM");
  g.meridiano = meridiano != nullptr ? meridiano->Numero(1) : 0.0;
  if (!std::isfinite(g.meridiano) || std::fabs(g.meridiano) > 180) {
    error = "The prime meridian of the projection file is not a longitude: ";
    error += meridiano->Nombre().c_str();
    return false;
  }
  int d = FindDatumByGcsName(DString(geogcs.Nombre().c_str()));
  const Nodo* nodo_datum = geogcs.Hijo("DATUM");
  if (d < 0 && nodo_datum != nullptr) d = FindDatumByGcsName(DString(nodo_datum->Nombre().c_str()));
  if (d < 0) {
    error = "The datum of the projection file is not one the program knows: ";
    error += (nodo_datum != nullptr ? nodo_datum->Nombre() : geogcs.Nombre()).c_str();
    return false;
  }
  g.datum = d;
  return true;
}

// A parameter under any of its names (OGC's and ESRI's differ in case only,
// but some projections name their origin "center"); NaN when none is given.
double Parametro(const Nodo& projcs, std::initializer_list<const char*> nombres) {
  for (const char* nombre : nombres)
    for (const auto& h : projcs.hijos)
      if (Nodo::Igual(h->clave, "PARAMETER") && Nodo::Igual(h->Nombre(), nombre)) return h->Numero(1);
  return NAN;
}

double O_Cero(double v) { return std::isnan(v) ? 0.0 : v; }

// The parameters of a PROJCS, in degrees east of Greenwich and metres.
struct ParametrosWKT {
  double lat0 = 0, lon0 = 0, k = 1, fe = 0, fn = 0;
  double sp1 = NAN, sp2 = NAN;  // standard parallels, NaN when not given
};

ParametrosWKT Lee_Parametros_WKT(const Nodo& projcs, const Geografico& g) {
  ParametrosWKT p;
  const double grados = g.grados_unidad;
  p.lat0 = O_Cero(Parametro(projcs, {"latitude_of_origin", "latitude_of_center"})) * grados;
  p.lon0 = O_Cero(Parametro(projcs, {"central_meridian", "longitude_of_center", "longitude_of_origin"})) * grados +
           g.meridiano;
  if (p.lon0 > 180) p.lon0 -= 360;
  if (p.lon0 < -180) p.lon0 += 360;
  const double k = Parametro(projcs, {"scale_factor"});
  p.k = std::isnan(k) ? 1.0 : k;
  p.fe = O_Cero(Parametro(projcs, {"false_easting"}));
  p.fn = O_Cero(Parametro(projcs, {"false_northing"}));
  p.sp1 = Parametro(projcs, {"standard_parallel_1"}) * grados;
  p.sp2 = Parametro(projcs, {"standard_parallel_2"}) * grados;
  return p;
}

// The UTM zone of a transverse Mercator; 0 when its parameters are not a
// zone's. `sur` tells the false northing of the southern hemisphere.
int Zona_UTM(const ParametrosWKT& p, bool& sur) {
  if (!Cerca(p.k, 0.9996, 1e-12) || !Cerca(p.fe, 500000.0, 1e-6) || !Cerca(p.lat0, 0.0, 1e-12)) return 0;
  if (!Cerca(p.fn, 0.0, 1e-6) && !Cerca(p.fn, 10000000.0, 1e-6)) return 0;
  const double z = (p.lon0 + 183.0) / 6.0;
  if (!Cerca(z, std::round(z), 1e-9) || z < 0.5 || z > 60.5) return 0;
  sur = p.fn > 1.0;
  return static_cast<int>(std::round(z));
}

// A projection of the program's own of type `tipo` with its parameters in the
// order its text form writes them; false when it refuses them.
bool Con_Parametros(TProyeccion& h, int tipo, std::initializer_list<double> valores) {
  if (!h.Crea_Por_Tipo(tipo)) return false;
  Vector<DString> campos;
  campos.Insert(new DString(h.Proyeccion()->Nombre_Corto()));
  for (double v : valores) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.17g", v);
    campos.Insert(new DString(texto));
  }
  return h.Proyeccion()->Lee_Parametros(campos) && h.Recalcula();
}

// The projection a PROJCS's method and parameters give among the general
// kinds of the program; false for a method it does not have.
bool Proyeccion_General(const std::string& metodo, const ParametrosWKT& p, TProyeccion& h) {
  auto es = [&metodo](const char* nombre) { return Nodo::Igual(metodo, nombre); };
  if (es("Transverse_Mercator") || es("Gauss_Kruger"))
    return Con_Parametros(h, kProyTransversalMercator, {p.lon0, p.lat0, p.fn, p.fe, p.k});
  // ESRI names both Lambert forms "Lambert_Conformal_Conic": one parallel
  // (which is the origin's) with a scale factor, or two.
  const bool lambert = es("Lambert_Conformal_Conic");
  if (es("Lambert_Conformal_Conic_2SP") || (lambert && !std::isnan(p.sp2)))
    return Con_Parametros(h, kProyLambert2SP, {p.sp1, p.sp2, p.lat0, p.lon0, p.fe, p.fn});
  if (es("Lambert_Conformal_Conic_1SP") || lambert)
    return Con_Parametros(h, kProyLambert1SP, {p.lat0, p.lon0, p.fe, p.fn, p.k});
  if (es("Albers_Conic_Equal_Area") || es("Albers"))
    return Con_Parametros(h, kProyAlbers, {p.sp1, p.sp2, p.lat0, p.lon0, p.fe, p.fn});
  return false;
}

// The program's national grid on the same datum that computes as the general
// projection does (within a centimetre over a few degrees about its origin),
// or null: a file on a grid is shown on that grid, with its references.
const TProyeccionVirtual* Malla_Nacional(const TProyeccion& general, int datum, double lon0, double lat0) {
  const TListaProyecciones& lista = ListaProyecciones();
  for (int i = 0; i < lista.Count(); ++i) {
    const TProyeccionVirtual& malla = lista.At(i);
    if (malla.Datum() != datum || malla.Tipo() >= TListaProyecciones::kPrimerTipoUsuario) continue;
    bool igual = true;
    for (double dx : {-2.0, 0.0, 2.0})
      for (double dy : {-2.0, 0.0, 2.0}) {
        TPuntoGrados g(lon0 + dx, lat0 + dy);
        vector3D a, b;
        igual = igual && general.Proyeccion()->Grados_a_Proy(g, a, datum) && malla.Grados_a_Proy(g, b, datum) &&
                std::hypot(a.x - b.x, a.y - b.y) < 0.01;
      }
    if (igual) return &malla;
  }
  return nullptr;
}

}  // namespace

bool Lee_Proyeccion_WKT(const DString& wkt, TProyeccion& h, int& datum, DString& error) {
  const std::string texto = wkt.Text();
  std::unique_ptr<Nodo> raiz = Lector(texto).Lee();
  if (!raiz) {
    error = "The projection file is not well-known text";
    return false;
  }
  Geografico g;
  if (Nodo::Igual(raiz->clave, "GEOGCS")) {
    if (!Lee_Geografico(*raiz, g, error)) return false;
    // Degrees from Greenwich are the form a vector map reads without projection.
    if (!Cerca(g.grados_unidad, 1.0, 1e-12) || g.meridiano != 0) {
      error = "The geographic coordinates of the projection file are not degrees from Greenwich: ";
      error += raiz->Nombre().c_str();
      return false;
    }
    h.Borra();
    datum = g.datum;
    return true;
  }
  const Nodo* geogcs = raiz->Hijo("GEOGCS");
  if (!Nodo::Igual(raiz->clave, "PROJCS") || geogcs == nullptr) {
    error = "The projection file holds no coordinate system the program knows: ";
    error += raiz->clave.c_str();
    return false;
  }
  if (!Lee_Geografico(*geogcs, g, error)) return false;
  const Nodo* unidad = raiz->Hijo("UNIT");
  const Nodo* metodo = raiz->Hijo("PROJECTION");
  const ParametrosWKT p = Lee_Parametros_WKT(*raiz, g);
  TProyeccion leida;
  bool sur = false;
  const bool metros = unidad == nullptr || Cerca(unidad->Numero(1), 1.0, 1e-12);
  const bool tm = metodo != nullptr && Nodo::Igual(metodo->Nombre(), "Transverse_Mercator");
  if (metros && tm && Zona_UTM(p, sur) != 0) {
    DString forma = "0,UTM,";
    forma.AppendInt(Zona_UTM(p, sur));
    forma += sur ? ",S," : ",N,";
    if (!leida.Lee_Texto(forma, error)) return false;
  } else if (!metros || metodo == nullptr || !Proyeccion_General(metodo->Nombre(), p, leida)) {
    error = "The projection of the projection file is not one the program knows: ";
    error += raiz->Nombre().c_str();
    return false;
  } else if (const TProyeccionVirtual* malla = Malla_Nacional(leida, g.datum, p.lon0, p.lat0)) {
    leida.Crea_Por_Tipo(malla->Tipo());
  }
  h = leida;
  datum = g.datum;
  return true;
}
