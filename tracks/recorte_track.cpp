#include "tracks/recorte_track.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "elements/pantalla.h"

namespace {

constexpr int kTrozo = 1000;          // points transformed at a time
constexpr int kMargen = 10;           // pixels beyond the view that still count as inside
constexpr int kDistanciaMinima = 10;  // pixels between kept vertices
constexpr int kPuntosFinales = 20;    // never thinned at the track's end

// The integer bounds of a set of screen points.
struct TLimites {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Vacio() const { return x0 > x1; }
  void Extiende(int x, int y) {
    if (Vacio()) {
      x0 = x1 = x;
      y0 = y1 = y;
      return;
    }
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
};

// The work of one call: the state carried from point to point.
class TRecorte {
 public:
  TRecorte(const TEntradaRecorte& e, TSalidaRecorte& s) : e_(e), s_(s) {
    for (int t = 0; t < e.num_trozos; ++t) total_ += std::max(e.trozos[t].cuenta, 0);
  }

  void Ejecuta() {
    for (int t = 0; t < e_.num_trozos; ++t) Trozo(e_.trozos[t]);
  }

 private:
  void Trozo(const TTrozoRecorte& tr);
  // Whether the entries of block `b` of the stretch (with the previous point)
  // can neither be inside nor cross the view.
  bool Bloque_Fuera(const TTrozoRecorte& tr, int b) const;
  void Punto(int indice, int indice_previo);
  void Fin_Trozo();
  void Anyade(const PointI& p, int indice) {
    s_.vertices.push_back(p);
    s_.indices.push_back(indice);
    ++nrun_;
  }
  void Cierra_Tirada() {
    if (nrun_ > 0) s_.tiradas.push_back({static_cast<int>(s_.vertices.size()) - nrun_, nrun_});
    nrun_ = 0;
  }

  const TEntradaRecorte& e_;
  TSalidaRecorte& s_;
  int total_ = 0;  // entries of all stretches
  int g_ = 0;      // position of the current entry among them
  int nrun_ = 0;
  PointI prev_{TPantalla::kNoPoint, TPantalla::kNoPoint};
  int prev_indice_ = -1;
  bool prev_dentro_ = false, hay_prev_ = false;
};

bool TRecorte::Bloque_Fuera(const TTrozoRecorte& tr, int b) const {
  const TCajaBloque& c = tr.cajas[b];
  TLimites l;
  if (c.x0 <= c.x1) {
    // The box's corners bound its entries' pixels (the transform is affine, or
    // projective with the whole box in front of the viewer); a pixel of slack
    // covers the rounding of the corners against the points.
    double dx0 = 1e300, dy0 = 1e300, dx1 = -1e300, dy1 = -1e300;
    const double xs[2] = {c.x0, c.x1}, ys[2] = {c.y0, c.y1};
    const auto& m = e_.transforma.m;
    for (double x : xs)
      for (double y : ys) {
        double sx = m[0][0] * x + m[0][1] * y + m[0][2];
        double sy = m[1][0] * x + m[1][1] * y + m[1][2];
        if (e_.transforma.proyectiva) {
          const double w = m[2][0] * x + m[2][1] * y + m[2][2];
          if (!(w > 0)) return false;
          sx *= 1 / w, sy *= 1 / w;
        }
        dx0 = std::min(dx0, sx), dx1 = std::max(dx1, sx);
        dy0 = std::min(dy0, sy), dy1 = std::max(dy1, sy);
      }
    l.Extiende(TruncToInt(dx0 - 1), TruncToInt(dy0 - 1));
    l.Extiende(TruncToInt(dx1 + 1), TruncToInt(dy1 + 1));
  }
  if (hay_prev_) l.Extiende(prev_.x, prev_.y);
  if (l.Vacio()) return true;
  const int w = e_.ancho, h = e_.alto;
  const bool ninguno_dentro = l.x1 <= -kMargen || l.x0 >= w + kMargen || l.y1 <= -kMargen || l.y0 >= h + kMargen;
  const bool cruza = (l.x0 < 0 && l.x1 > w + kMargen) || (l.y0 < 0 && l.y1 > h + kMargen);
  return ninguno_dentro && !cruza;
}

void TRecorte::Trozo(const TTrozoRecorte& tr) {
  int revisado = -1;
  for (int j = 0; j < tr.cuenta;) {
    const int c1 = std::min(g_ - g_ % kTrozo + kTrozo - 1, total_ - 1);  // the chunk's last entry
    if (tr.cajas != nullptr && !prev_dentro_) {
      const int b = (tr.origen + j) / kEntradasBloque;
      if (b != revisado) {
        revisado = b;
        if (Bloque_Fuera(tr, b)) {
          // Nothing of it shows: only its last entry (up to the chunk's end) is
          // needed, as the previous point of what follows.
          const int fin = std::min({tr.cuenta - 1, (b + 1) * kEntradasBloque - tr.origen - 1, j + c1 - g_});
          const int k = tr.Indice(fin);
          hay_prev_ = e_.transforma.A_Pantalla(e_.plano[k], prev_);
          ++s_.transformados;
          ++s_.bloques_omitidos;
          prev_indice_ = k;
          g_ += fin - j + 1;
          j = fin + 1;
          revisado = -1;  // what is left of the block (past a chunk's end) may go too
          if (g_ - 1 == c1) Fin_Trozo();
          continue;
        }
      }
    }
    Punto(tr.Indice(j), prev_indice_);
    ++j;
    if (g_++ == c1) Fin_Trozo();
  }
}

void TRecorte::Punto(int k, int k_previo) {
  const int c0 = g_ - g_ % kTrozo;
  const int c1 = std::min(c0 + kTrozo - 1, total_ - 1);
  PointI s;
  ++s_.transformados;
  if (!e_.transforma.A_Pantalla(e_.plano[k], s)) {
    // A point without a screen position is left out: the line stops before it
    // and starts again after it (no leg runs to the marker far off screen).
    Cierra_Tirada();
    prev_dentro_ = hay_prev_ = false;
    return;
  }
  const int w = e_.ancho, h = e_.alto;
  bool dentro = s.x > -kMargen && s.x < w + kMargen && s.y > -kMargen && s.y < h + kMargen;
  // A leg that crosses the whole view between two outside points is drawn.
  if (!dentro && hay_prev_ && !prev_dentro_)
    dentro = (s.x < 0 && prev_.x > w + kMargen) || (s.x > w + kMargen && prev_.x < 0) ||
             (s.y < 0 && prev_.y > h + kMargen) || (s.y > h + kMargen && prev_.y < 0);
  if (dentro) {
    // The line enters from the outside point before.
    if (!prev_dentro_ && hay_prev_ && g_ != c0) Anyade(prev_, k_previo);
    const PointI* ultimo = nrun_ > 0 ? &s_.vertices.back() : nullptr;
    const bool cerca = prev_dentro_ && ultimo != nullptr &&
                       std::abs(s.x - ultimo->x) + std::abs(s.y - ultimo->y) < kDistanciaMinima;
    if (cerca && k < e_.num_puntos - kPuntosFinales && g_ != c1)
      ++s_.omitidos;
    else
      Anyade(s, k);
  } else if (prev_dentro_) {
    Anyade(s, k);
    Cierra_Tirada();
  }
  prev_ = s;
  prev_indice_ = k;
  prev_dentro_ = dentro;
  hay_prev_ = true;
}

void TRecorte::Fin_Trozo() {
  Cierra_Tirada();
  // The next chunk goes on from the last point of this one.
  if (prev_dentro_ && g_ < total_) Anyade(prev_, prev_indice_);
}

}  // namespace

bool TTransformaPlano::A_Pantalla(const vector2D& p, PointI& s) const {
  if (std::isnan(p.x)) {
    s = {TPantalla::kNoPoint, TPantalla::kNoPoint};
    return false;
  }
  // The order of the terms is the map view's, so both give the same pixel.
  double x = m[0][0] * p.x + m[0][1] * p.y + m[0][2];
  double y = m[1][0] * p.x + m[1][1] * p.y + m[1][2];
  if (proyectiva) {
    const double w = m[2][0] * p.x + m[2][1] * p.y + m[2][2];
    if (!(w > 0)) {
      s = {TPantalla::kNoPoint, TPantalla::kNoPoint};
      return false;
    }
    const double inversa = 1 / w;
    x *= inversa, y *= inversa;
  }
  s = {TruncToInt(x), TruncToInt(y)};
  return true;
}

double TTransformaPlano::Escala() const { return std::sqrt(std::abs(m[0][0] * m[1][1] - m[0][1] * m[1][0])); }

void TCajaBloque::Extiende(const vector2D& p) {
  if (std::isnan(p.x)) return;
  if (x0 > x1) {
    x0 = x1 = p.x;
    y0 = y1 = p.y;
    return;
  }
  x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
  y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
}

void TSalidaRecorte::Vacia() {
  vertices.clear();
  indices.clear();
  tiradas.clear();
  transformados = omitidos = bloques_omitidos = 0;
}

void Recorta_Track(const TEntradaRecorte& e, TSalidaRecorte& s) {
  s.Vacia();
  TRecorte(e, s).Ejecuta();
}
