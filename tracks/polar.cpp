/*
 * Reads a glider's polar from a text file and keeps one current polar for the whole program. Carga
 * takes the first line that is neither blank nor a comment, checks its numbers, sorts its three
 * points and fits a parabola, and only then replaces the object. Choosing by name goes through
 * Ficheros and Busca_Fichero to a path, loads that into a new object and swaps it in on success. A
 * pointer from Polar_Actual therefore lasts only until the next successful Elige_Polar or a
 * Libera_Polar_Actual.
 */
#include "tracks/polar.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <tuple>
#include <utility>
#include <cmath>
#include <memory>
#include <set>

#include "platform/folders.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/file_finder.h"

namespace {

// Larger than any polar file with its comments; a bigger file is not one.
constexpr int64_t kTamanyoMaximo = 1 << 20;
constexpr double kKmh = 1 / 3.6;

std::unique_ptr<TPolar>& Actual() {
  static std::unique_ptr<TPolar> polar;
  return polar;
}

std::string Recorta(const std::string& s) {
  const size_t i = s.find_first_not_of(" \t\r");
  return i == std::string::npos ? std::string() : s.substr(i, s.find_last_not_of(" \t\r") - i + 1);
}

// The comma-separated numbers of a line; false with the error when one is not a number.
bool Numeros(const std::string& linea, std::vector<double>& out, DString& error) {
  size_t inicio = 0;
  for (;;) {
    const size_t coma = linea.find(',', inicio);
    const std::string campo = Recorta(linea.substr(inicio, coma == std::string::npos ? coma : coma - inicio));
    double v = 0;
    const auto r = std::from_chars(campo.data(), campo.data() + campo.size(), v);
    // from_chars stops at the first character it cannot use, so the end pointer must reach the end
    // of the field: "12x" is refused, and so is the empty field in "1,,2". It does read "inf" and
    // "nan", which the finite check turns away.
    if (campo.empty() || r.ec != std::errc() || r.ptr != campo.data() + campo.size() || !std::isfinite(v)) {
      error.Format("\"%.40s\" is not a number", campo.c_str());
      return false;
    }
    out.push_back(v);
    if (coma == std::string::npos) return true;
    inicio = coma + 1;
  }
}

}  // namespace

bool TPolar::Carga(const char* fichero, DString& error) {
  TFicheroQJX f;
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kText)) {
    error = "the file cannot be opened";
    return false;
  }
  if (f.Size() > kTamanyoMaximo) {
    error = "the file is too large for a polar file";
    return false;
  }
  DString linea;
  int n = 0;
  while (!f.Eof()) {
    f.ReadRawLine(linea);
    ++n;
    // A "//" starts a note at the end of a line in some files.
    std::string texto = linea.Text();
    texto = Recorta(texto.substr(0, texto.find("//")));
    if (texto.empty() || texto[0] == '*') continue;
    std::vector<double> v;
    DString motivo;
    if (!Numeros(texto, v, motivo)) {
      error.Format("line %d: %s", n, motivo.Text());
      return false;
    }
    if (v.size() < 8 || v.size() > 9) {
      error.Format("line %d: a polar line holds the mass, the ballast, three speed and sink pairs and the wing area, "
                   "not %d values", n, static_cast<int>(v.size()));
      return false;
    }
    TPolar p;
    p.masa_ = v[0];
    p.lastre_ = v[1];
    p.superficie_ = v.size() > 8 ? v[8] : 0;
    // The three points in any order (some files give them unsorted).
    std::pair<double, double> puntos[3];
    for (int i = 0; i < 3; ++i) puntos[i] = {v[2 + 2 * i] * kKmh, v[3 + 2 * i]};
    // Pairs sort by speed first, so each sink rate moves along with its speed. The strict
    // comparisons below then catch equal speeds, which would divide by zero in the fit.
    std::sort(std::begin(puntos), std::end(puntos));
    for (int i = 0; i < 3; ++i) std::tie(p.velocidad_[i], p.descenso_[i]) = puntos[i];
    const double* x = p.velocidad_;
    const double* y = p.descenso_;
    if (p.masa_ <= 0 || p.lastre_ < 0 || p.superficie_ < 0)
      error.Format("line %d: the mass must be above 0, the ballast and the wing area not below 0", n);
    else if (!(x[0] > 0 && x[0] < x[1] && x[1] < x[2]))
      error.Format("line %d: the three speeds must be above 0 and differ", n);
    else if (!(y[0] < 0 && y[1] < 0 && y[2] < 0))
      error.Format("line %d: the sink rates must be negative", n);
    // `error` doubles as the outcome of the checks above, so it has to come in empty.
    if (!error.IsEmpty()) return false;
    // The parabola through the three points, by divided differences.
    const double d1 = (y[1] - y[0]) / (x[1] - x[0]), d2 = (y[2] - y[1]) / (x[2] - x[1]);
    // Speeds of 20, 30 and 40 m/s with sinks of -0.6, -0.8 and -1.4 give d1 = -0.02, d2 = -0.06,
    // a_ = -0.04 / 20 = -0.002, b_ = 0.08 and c_ = -1.4; at 30 m/s Descenso then returns -0.8
    // again.
    p.a_ = (d2 - d1) / (x[2] - x[0]);
    p.b_ = d1 - p.a_ * (x[0] + x[1]);
    p.c_ = y[0] - (p.a_ * x[0] + p.b_) * x[0];
    if (!(p.a_ < 0)) {
      error.Format("line %d: the three points make no polar (the sink must grow faster as the speed grows)", n);
      return false;
    }
    *this = p;
    return true;
  }
  error = f.HasError() ? DString("the file cannot be read") : DString("the file holds no polar line");
  return false;
}

std::vector<TPolar::TFichero> TPolar::Ficheros() {
  std::vector<std::string> carpetas{platform::UserFolder()};
  for (const std::string& c : platform::DataFolders()) carpetas.push_back(c);
  std::vector<TFichero> out;
  std::set<std::string> vistos;
  for (const std::string& carpeta : carpetas) {
    FileFinder ficheros((carpeta + "/polars/*.pol").c_str());
    while (ficheros.Next()) {
      if (ficheros.IsFolder()) continue;
      DString clave = ficheros.FileName();
      clave.ToLower();
      // insert reports false for a lower-cased name already seen, which is how the user folder's
      // file wins over a data folder's.
      if (vistos.insert(clave.Text()).second) out.push_back({ficheros.FileName(), ficheros.Path().Text()});
    }
  }
  return out;
}

std::string TPolar::Busca_Fichero(const DString& nombre) {
  for (const TFichero& f : Ficheros())
    if (f.nombre.EqualsNoCase(nombre)) return f.ruta;
  return {};
}

bool TPolar::Elige_Polar(const DString& nombre, DString& error) {
  const std::string ruta = Busca_Fichero(nombre);
  if (ruta.empty()) {
    error = "no polar file of that name";
    return false;
  }
  auto polar = std::make_unique<TPolar>();
  if (!polar->Carga(ruta.c_str(), error)) return false;
  Actual() = std::move(polar);
  return true;
}

TPolar* TPolar::Polar_Actual(bool crea) {
  // A failed load leaves nothing behind, so each later call with `crea` tries the file again; its
  // error text is dropped.
  if (!Actual() && crea) {
    DString error;
    Elige_Polar(Config().Default_Polar.Get(), error);
  }
  return Actual().get();
}

void TPolar::Libera_Polar_Actual() { Actual().reset(); }
