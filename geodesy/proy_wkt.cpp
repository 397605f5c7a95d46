#include "geodesy/proy_wkt.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"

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

// The datum of a GEOGCS node: its own name ("GCS_WGS_1984"), else its DATUM's
// ("D_WGS_1984", "WGS_1984"). The unit must be the degree.
bool Datum_Geografico(const Nodo& geogcs, int& datum, DString& error) {
  const Nodo* unidad = geogcs.Hijo("UNIT");
  if (unidad != nullptr && !Cerca(unidad->Numero(1), M_PI / 180.0, 1e-12)) {
    error = "The geographic coordinates of the projection file are not in degrees: ";
    error += unidad->Nombre().c_str();
    return false;
  }
  int d = FindDatumByGcsName(DString(geogcs.Nombre().c_str()));
  const Nodo* nodo_datum = geogcs.Hijo("DATUM");
  if (d < 0 && nodo_datum != nullptr) {
    std::string nombre = nodo_datum->Nombre();
    if (nombre.compare(0, 2, "D_") == 0) nombre.erase(0, 2);
    d = FindDatumByGcsName(DString(nombre.c_str()));
  }
  if (d < 0) {
    error = "The datum of the projection file is not one the program knows: ";
    error += (nodo_datum != nullptr ? nodo_datum->Nombre() : geogcs.Nombre()).c_str();
    return false;
  }
  datum = d;
  return true;
}

double Parametro(const Nodo& projcs, const char* nombre) {
  for (const auto& h : projcs.hijos)
    if (Nodo::Igual(h->clave, "PARAMETER") && Nodo::Igual(h->Nombre(), nombre)) return h->Numero(1);
  return NAN;
}

// The UTM zone of a transverse Mercator in metres; 0 when its parameters are
// not a zone's. `sur` tells the false northing of the southern hemisphere.
int Zona_UTM(const Nodo& projcs, bool& sur) {
  const Nodo* proyeccion = projcs.Hijo("PROJECTION");
  const Nodo* unidad = projcs.Hijo("UNIT");
  if (proyeccion == nullptr || !Nodo::Igual(proyeccion->Nombre(), "Transverse_Mercator")) return 0;
  if (unidad == nullptr || !Cerca(unidad->Numero(1), 1.0, 1e-12)) return 0;
  const double k = Parametro(projcs, "scale_factor"), fe = Parametro(projcs, "false_easting");
  const double fn = Parametro(projcs, "false_northing"), lat0 = Parametro(projcs, "latitude_of_origin");
  const double lon0 = Parametro(projcs, "central_meridian");
  if (!Cerca(k, 0.9996, 1e-12) || !Cerca(fe, 500000.0, 1e-6) || !Cerca(lat0, 0.0, 1e-12)) return 0;
  if (!Cerca(fn, 0.0, 1e-6) && !Cerca(fn, 10000000.0, 1e-6)) return 0;
  const double z = (lon0 + 183.0) / 6.0;
  if (!Cerca(z, std::round(z), 1e-9) || z < 0.5 || z > 60.5) return 0;
  sur = fn > 1.0;
  return static_cast<int>(std::round(z));
}

}  // namespace

bool Lee_Proyeccion_WKT(const DString& wkt, TProyeccion& h, int& datum, DString& error) {
  const std::string texto = wkt.Text();
  std::unique_ptr<Nodo> raiz = Lector(texto).Lee();
  if (!raiz) {
    error = "The projection file is not well-known text";
    return false;
  }
  int d = -1;
  if (Nodo::Igual(raiz->clave, "GEOGCS")) {
    if (!Datum_Geografico(*raiz, d, error)) return false;
    h.Borra();
    datum = d;
    return true;
  }
  const Nodo* geogcs = raiz->Hijo("GEOGCS");
  if (!Nodo::Igual(raiz->clave, "PROJCS") || geogcs == nullptr) {
    error = "The projection file holds no coordinate system the program knows: ";
    error += raiz->clave.c_str();
    return false;
  }
  if (!Datum_Geografico(*geogcs, d, error)) return false;
  bool sur = false;
  const int zona = Zona_UTM(*raiz, sur);
  if (zona == 0) {
    error = "The projection of the projection file is not one the program knows: ";
    error += raiz->Nombre().c_str();
    return false;
  }
  DString forma = "0,UTM,";
  forma.AppendInt(zona);
  forma += sur ? ",S," : ",N,";
  TProyeccion utm;
  if (!utm.Lee_Texto(forma, error)) return false;
  h = utm;
  datum = d;
  return true;
}
