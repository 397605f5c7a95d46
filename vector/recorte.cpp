// Clipping runs on integer coordinates: the points are scaled by a power of two
// that brings the largest coordinate near 2^50, so the scale is exact both ways
// and far inside the clipper's range. Both polygons are read with the even-odd
// rule (a self-crossing stroke cuts alternate pieces); a clip polygon that
// encloses no area changes nothing. The clipper hands back the integer points
// of the vertices it keeps unchanged, so a table of the input's integer points
// tells them from the crossings it made.
#include "vector/recorte.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using ClipperLib::IntPoint;

double Escala_Entera(const std::vector<TVistaAnillo>& a, const std::vector<TVistaAnillo>& b) {
  double m = 1.0;
  for (const std::vector<TVistaAnillo>* anillos : {&a, &b})
    for (const TVistaAnillo& anillo : *anillos)
      for (size_t i = 0; i < anillo.n; ++i) m = std::max({m, std::fabs(anillo.puntos[i].x), std::fabs(anillo.puntos[i].y)});
  return std::ldexp(1.0, 50 - std::ilogb(m) - 1);
}

// The input vertices by integer point (open addressing; the first vertex of a
// point is kept, as a ring's closing copy repeats its first).
class TIndiceEnteros {
 public:
  explicit TIndiceEnteros(size_t n) {
    size_t tamanyo = 16;
    while (tamanyo < 2 * n) tamanyo *= 2;
    mascara_ = tamanyo - 1;
    ranuras_.assign(tamanyo, -1);
    entradas_.reserve(n);
  }
  void Anyade(const IntPoint& p, const vector2D* punto) {
    size_t r = Hash(p) & mascara_;
    for (; ranuras_[r] >= 0; r = (r + 1) & mascara_)
      if (entradas_[static_cast<size_t>(ranuras_[r])].p == p) {
        entradas_.push_back({p, punto});  // numbered all the same, never found
        return;
      }
    ranuras_[r] = static_cast<int>(entradas_.size());
    entradas_.push_back({p, punto});
  }
  // The input vertex at p (its number and point); -1 when none.
  int Busca(const IntPoint& p, vector2D& punto) const {
    for (size_t r = Hash(p) & mascara_; ranuras_[r] >= 0; r = (r + 1) & mascara_) {
      const Entrada& e = entradas_[static_cast<size_t>(ranuras_[r])];
      if (e.p == p) {
        punto = *e.punto;
        return ranuras_[r];
      }
    }
    return -1;
  }

 private:
  struct Entrada {
    IntPoint p;
    const vector2D* punto;
  };
  static size_t Hash(const IntPoint& p) {
    uint64_t h = static_cast<uint64_t>(p.X) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(p.Y) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 31));
  }
  size_t mascara_ = 0;
  std::vector<int> ranuras_;
  std::vector<Entrada> entradas_;
};

ClipperLib::Paths A_Enteros(const std::vector<TVistaAnillo>& anillos, double escala, TIndiceEnteros& indice) {
  ClipperLib::Paths out;
  out.reserve(anillos.size());
  for (const TVistaAnillo& anillo : anillos) {
    ClipperLib::Path& path = out.emplace_back();
    path.reserve(anillo.n);
    for (size_t i = 0; i < anillo.n; ++i) {
      const vector2D& q = anillo.puntos[i];
      path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(q.x * escala)),
                        static_cast<ClipperLib::cInt>(std::llround(q.y * escala)));
      indice.Anyade(path.back(), &q);
    }
  }
  return out;
}

size_t Vertices(const std::vector<TVistaAnillo>& anillos) {
  size_t n = 0;
  for (const TVistaAnillo& a : anillos) n += a.n;
  return n;
}

}  // namespace

TAnillosRecorte Recorta_Anillos(const std::vector<TVistaAnillo>& sujeto, const std::vector<TVistaAnillo>& recorte,
                                int operacion) {
  const double escala = Escala_Entera(sujeto, recorte);
  TIndiceEnteros indice(Vertices(sujeto) + Vertices(recorte));
  const ClipperLib::Paths s = A_Enteros(sujeto, escala, indice);
  const ClipperLib::Paths c = A_Enteros(recorte, escala, indice);
  double area = 0.0;
  for (const auto& path : c) area += std::fabs(ClipperLib::Area(path));
  if (area <= 0.0) return {};
  ClipperLib::Clipper clipper;
  clipper.AddPaths(s, ClipperLib::ptSubject, true);
  clipper.AddPaths(c, ClipperLib::ptClip, true);
  const ClipperLib::ClipType tipo = operacion == 1   ? ClipperLib::ctDifference
                                    : operacion == 2 ? ClipperLib::ctIntersection
                                                     : ClipperLib::ctUnion;
  ClipperLib::Paths resultado;
  clipper.Execute(tipo, resultado, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  TAnillosRecorte out;
  out.reserve(resultado.size());
  for (const auto& path : resultado) {
    std::vector<TVerticeRecorte>& anillo = out.emplace_back();
    anillo.reserve(path.size());
    for (const IntPoint& p : path) {
      TVerticeRecorte v{-1, vector2D(static_cast<double>(p.X) / escala, static_cast<double>(p.Y) / escala)};
      v.origen = indice.Busca(p, v.punto);
      anillo.push_back(v);
    }
  }
  return out;
}

TContornos Recorta_Contornos(const TContornos& sujeto, const TContornos& recorte, int operacion) {
  auto Vistas = [](const TContornos& c) {
    std::vector<TVistaAnillo> v;
    for (const auto& contorno : c) v.push_back({contorno.data(), contorno.size()});
    return v;
  };
  TContornos out;
  for (const auto& anillo : Recorta_Anillos(Vistas(sujeto), Vistas(recorte), operacion)) {
    std::vector<vector2D>& contorno = out.emplace_back();
    contorno.reserve(anillo.size());
    for (const TVerticeRecorte& v : anillo) contorno.push_back(v.punto);
  }
  return out;
}
