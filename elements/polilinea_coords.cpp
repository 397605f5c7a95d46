// The coordinate polyline: points, style, box, lengths, the nearest-point search
// over a grid of its projected segments, drawing and datum changes.
#include "elements/polilinea_coords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/vectores.h"
#include "elements/pantalla.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "graphics/canvas.h"
#include "graphics/idc.h"

namespace {

constexpr double kRadio = 6371000.0;  // the sphere of distance method 1
constexpr double kGradRad = 0.017453292519943295;

// Distance method 1 in its haversine form: vertices a few centimetres apart
// keep their distance (the arc-cosine form rounds anything below 0.3 m to 0).
double Distancia_Esfera(const TPuntoCoord& a, const TPuntoCoord& b) {
  if (!a.Definida() || !b.Definida()) return 0.0;
  double dlon = b.lon - a.lon;
  if (dlon > 180.0) dlon -= 360.0;
  else if (dlon < -180.0) dlon += 360.0;
  const double s1 = std::sin((b.lat - a.lat) * (kGradRad * 0.5));
  const double s2 = std::sin(dlon * (kGradRad * 0.5));
  double h = s1 * s1 + std::cos(a.lat * kGradRad) * std::cos(b.lat * kGradRad) * s2 * s2;
  h = std::min(1.0, h);
  return 2.0 * kRadio * std::atan2(std::sqrt(h), std::sqrt(1.0 - h));
}

}  // namespace

// The points in one projection's plane and a uniform grid of cells, each listing
// the segments (or, for a single point, the vertex) that pass through it.
struct TPolilineaCoords::Rejilla {
  TProyeccion proyeccion;
  std::vector<vector2D> xy;
  std::vector<uint8_t> valido;  // the point projected
  double celda = 1.0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // extent of the projected points
  int64_t cx_min = 0, cx_max = -1, cy_min = 0, cy_max = -1;  // cells in use
  std::unordered_map<int64_t, std::vector<int>> celdas;

  static int64_t Clave(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); }
  int64_t Celda_X(double x) const { return static_cast<int64_t>(std::floor((x - x0) / celda)); }
  int64_t Celda_Y(double y) const { return static_cast<int64_t>(std::floor((y - y0) / celda)); }

  void Anyade(int64_t cx, int64_t cy, int segmento) {
    if (cx_min > cx_max) {
      cx_min = cx_max = cx;
      cy_min = cy_max = cy;
    }
    cx_min = std::min(cx_min, cx);
    cx_max = std::max(cx_max, cx);
    cy_min = std::min(cy_min, cy);
    cy_max = std::max(cy_max, cy);
    std::vector<int>& lista = celdas[Clave(cx, cy)];
    if (lista.empty() || lista.back() != segmento) lista.push_back(segmento);
  }

  // Builds the grid; the cell is about twice the mean segment and never finer
  // than 1/32 of the search radius, so a search looks at a few cells.
  void Construye(const VectorQ<TPuntoCoord>& puntos, const TProyeccion& p, double radio) {
    proyeccion = p;
    const int n = puntos.Count();
    xy.assign(n, vector2D());
    valido.assign(n, 0);
    bool primero = true;
    for (int i = 0; i < n; ++i) {
      valido[i] = proyeccion.Proyecta(*puntos.At(i), xy[i], -1) ? 1 : 0;
      if (!valido[i]) continue;
      if (primero || xy[i].x < x0) x0 = xy[i].x;
      if (primero || xy[i].x > x1) x1 = xy[i].x;
      if (primero || xy[i].y < y0) y0 = xy[i].y;
      if (primero || xy[i].y > y1) y1 = xy[i].y;
      primero = false;
    }
    double total = 0;
    int tramos = 0;
    for (int i = 0; i + 1 < n; ++i)
      if (valido[i] && valido[i + 1]) {
        total += vector2D::Distance(xy[i], xy[i + 1]);
        ++tramos;
      }
    celda = std::max({1.0, tramos > 0 ? 2.0 * total / tramos : 1.0, radio / 32.0});
    // Never more cells along a side than points, so the grid stays small.
    celda = std::max(celda, std::max(x1 - x0, y1 - y0) / std::max(1, n));
    celdas.clear();
    if (n == 1 && valido[0]) Anyade(Celda_X(xy[0].x), Celda_Y(xy[0].y), 0);
    for (int i = 0; i + 1 < n; ++i) {
      if (!valido[i] || !valido[i + 1]) continue;
      const vector2D a = xy[i], b = xy[i + 1];
      const int pasos = 1 + static_cast<int>(vector2D::Distance(a, b) / celda);
      for (int k = 0; k < pasos; ++k) {
        const vector2D p0 = a + (b - a) * (static_cast<double>(k) / pasos);
        const vector2D p1 = a + (b - a) * (static_cast<double>(k + 1) / pasos);
        for (int64_t cx = Celda_X(std::min(p0.x, p1.x)); cx <= Celda_X(std::max(p0.x, p1.x)); ++cx)
          for (int64_t cy = Celda_Y(std::min(p0.y, p1.y)); cy <= Celda_Y(std::max(p0.y, p1.y)); ++cy)
            Anyade(cx, cy, i);
      }
    }
  }
};

TPolilineaCoords::TPolilineaCoords(TElementoGPS* padre) : TElementoGPS(kTipoPolilinea, padre) {
  Pon_Flag(kFlagVisible);
}

TPolilineaCoords::~TPolilineaCoords() = default;

void TPolilineaCoords::Cambio_Puntos() {
  acumuladas_.reset();
  rejilla_.reset();
  Puntos_Cambiados();
}

void TPolilineaCoords::Inserta_Punto(const TPuntoCoord& p, int i) {
  // Appended points stay in one block that doubles when full, so appending
  // point after point is linear and allocates rarely.
  if (i < 0 || i >= puntos_.Count()) *puntos_.AppendNewGrowing() = p;
  else puntos_.Insert(new TPuntoCoord(p), i);
  Cambio_Puntos();
}

void TPolilineaCoords::Vacia_Puntos() {
  puntos_.Clear();
  caja_.Invalida();
  longitud_ = 0.0;
  Cambio_Puntos();
}

void TPolilineaCoords::Invierte() {
  for (int i = 0, j = puntos_.Count() - 1; i < j; ++i, --j) std::swap(*puntos_.At(i), *puntos_.At(j));
  Cambio_Puntos();
}

void TPolilineaCoords::Copia_Puntos(const TPolilineaCoords& otra) {
  Vacia_Puntos();
  puntos_.ReserveBlock(otra.Num_Puntos(), true);
  for (int i = 0; i < otra.Num_Puntos(); ++i) *puntos_.AppendNew() = otra.Punto(i);
  tipo = otra.tipo;
  if (otra.estilo_) *Retorna_Atributos() = *otra.estilo_;
  caja_ = otra.caja_;
  longitud_ = otra.longitud_;
}

TEstiloPolilinea* TPolilineaCoords::Retorna_Atributos() {
  if (!estilo_) estilo_ = std::make_unique<TEstiloPolilinea>();
  return estilo_.get();
}

void TPolilineaCoords::Calcula_Caja() {
  caja_.Invalida();
  for (int i = 0; i < puntos_.Count(); ++i) {
    const TPuntoCoord& p = *puntos_.At(i);
    if (p.Definida()) caja_.Extiende(vector2D(p.lon, p.lat));
  }
}

double TPolilineaCoords::Calcula_Longitud() {
  acumuladas_.reset();
  Calcula_Distancias();
  longitud_ = puntos_.Count() > 0 ? acumuladas_[puntos_.Count() - 1] : 0.0;
  return longitud_;
}

void TPolilineaCoords::Calcula_Distancias() {
  if (acumuladas_) return;
  const int n = puntos_.Count();
  acumuladas_.reset(new double[std::max(1, n)]);
  double suma = 0.0;
  for (int i = 0; i < n; ++i) {
    if (i > 0) suma += Distancia_Esfera(*puntos_.At(i - 1), *puntos_.At(i));
    acumuladas_[i] = suma;
  }
}

double TPolilineaCoords::Distancia_Vertice(int i) {
  if (puntos_.Count() == 0) return 0.0;
  Calcula_Distancias();
  return acumuladas_[std::clamp(i, 0, puntos_.Count() - 1)];
}

double TPolilineaCoords::Distancia_Entre_Vertices(int de, int a) { return Distancia_Vertice(a) - Distancia_Vertice(de); }

bool TPolilineaCoords::Busca_Punto_Cercano(const TPuntoCoord& posicion, int& vertice, int& segmento, double& valor,
                                           int, double tolerancia, TPuntoCoord* cercano, double* distancia,
                                           const TProyeccion* proyeccion, int flags) {
  if (proyeccion == nullptr || proyeccion->Vacia() || puntos_.Count() == 0) return false;
  if (tolerancia <= 0) tolerancia = 10.0;
  // A new projection, or a search radius so much larger that the grid's rings
  // would be too many, builds the grid anew.
  const bool misma = rejilla_ && rejilla_->proyeccion.Igual(*proyeccion) &&
                     rejilla_->proyeccion.unidad == proyeccion->unidad &&
                     rejilla_->proyeccion.offset.x == proyeccion->offset.x &&
                     rejilla_->proyeccion.offset.y == proyeccion->offset.y;
  if (!misma || rejilla_->celda < tolerancia / 128.0) {
    rejilla_ = std::make_unique<Rejilla>();
    rejilla_->Construye(puntos_, *proyeccion, tolerancia);
  }
  const Rejilla& r = *rejilla_;
  vector2D q;
  if (!r.proyeccion.Proyecta(posicion, q, -1)) return false;
  if (q.x < r.x0 - tolerancia || q.x > r.x1 + tolerancia || q.y < r.y0 - tolerancia || q.y > r.y1 + tolerancia)
    return false;
  const int64_t qx = r.Celda_X(q.x), qy = r.Celda_Y(q.y);
  const int64_t anillos = static_cast<int64_t>(tolerancia / r.celda) + 1;
  double mejor = tolerancia;
  int mejor_v = -1, mejor_s = -1;
  double mejor_t = 0.0;
  auto mira = [&](int s) {
    const int n = puntos_.Count();
    if ((flags & kBuscaVertices) != 0) {
      for (int v : {s, s + 1}) {
        if (v >= n || !r.valido[v]) continue;
        const double d = vector2D::Distance(q, r.xy[v]);
        if (d < mejor || (d == mejor && mejor_v < 0 && mejor_s < 0)) {
          mejor = d;
          mejor_v = v;
          mejor_s = -1;
        }
      }
    }
    if ((flags & kBuscaSegmentos) != 0 && s + 1 < n) {
      const vector2D a = r.xy[s], ab = r.xy[s + 1] - a;
      const double l2 = ab.x * ab.x + ab.y * ab.y;
      double t = l2 > 0 ? ((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double d = vector2D::Distance(q, a + ab * t);
      // A vertex found at the same distance keeps its place.
      if (d < mejor || (d == mejor && mejor_v < 0 && mejor_s < 0)) {
        mejor = d;
        mejor_s = s;
        mejor_v = -1;
        mejor_t = t;
      }
    }
  };
  auto celda = [&](int64_t cx, int64_t cy) {
    auto it = r.celdas.find(Rejilla::Clave(cx, cy));
    if (it != r.celdas.end())
      for (int s : it->second) mira(s);
  };
  // Rings of cells around the position's cell, each clipped to the grid's
  // extent, until the next ring cannot hold anything nearer.
  for (int64_t k = 0; k <= anillos; ++k) {
    const int64_t x0 = std::max(qx - k, r.cx_min), x1 = std::min(qx + k, r.cx_max);
    const int64_t y0 = std::max(qy - k, r.cy_min), y1 = std::min(qy + k, r.cy_max);
    if (x0 > x1 || y0 > y1) {
      if (qx + k > r.cx_max && qx - k < r.cx_min && qy + k > r.cy_max && qy - k < r.cy_min) break;
    } else {
      if (qy - k >= r.cy_min)
        for (int64_t cx = x0; cx <= x1; ++cx) celda(cx, qy - k);
      if (k > 0 && qy + k <= r.cy_max)
        for (int64_t cx = x0; cx <= x1; ++cx) celda(cx, qy + k);
      const int64_t fy0 = std::max(qy - k + 1, r.cy_min), fy1 = std::min(qy + k - 1, r.cy_max);
      if (qx - k >= r.cx_min)
        for (int64_t cy = fy0; cy <= fy1; ++cy) celda(qx - k, cy);
      if (k > 0 && qx + k <= r.cx_max)
        for (int64_t cy = fy0; cy <= fy1; ++cy) celda(qx + k, cy);
    }
    // Every cell of the next ring lies at least k cells away from the position.
    if ((mejor_v >= 0 || mejor_s >= 0) && mejor <= static_cast<double>(k) * r.celda) break;
  }
  if (mejor_v < 0 && mejor_s < 0) return false;
  vertice = mejor_v;
  segmento = mejor_s;
  valor = mejor;
  if ((flags & (kDaPunto | kDaPuntoYDistancia)) != 0 && cercano != nullptr) {
    if (mejor_v >= 0) {
      *cercano = *puntos_.At(mejor_v);
    } else {
      const TPuntoCoord& a = *puntos_.At(mejor_s);
      const TPuntoCoord& b = *puntos_.At(mejor_s + 1);
      *cercano = a;
      cercano->lon = a.lon + (b.lon - a.lon) * mejor_t;
      cercano->lat = a.lat + (b.lat - a.lat) * mejor_t;
      cercano->altitud = static_cast<float>(a.altitud + (b.altitud - a.altitud) * mejor_t);
    }
  }
  if ((flags & kDaPuntoYDistancia) != 0 && distancia != nullptr) {
    Calcula_Distancias();
    *distancia = mejor_v >= 0 ? acumuladas_[mejor_v]
                              : acumuladas_[mejor_s] + (acumuladas_[mejor_s + 1] - acumuladas_[mejor_s]) * mejor_t;
  }
  return true;
}

void TPolilineaCoords::Dibuja_Linea(TPantalla& vista, int ancho_defecto) {
  if (!Es_Visible() || puntos_.Count() < 2) return;
  IDC& dc = vista.Contexto();
  const TEstiloPolilinea* e = estilo_.get();
  int ancho = std::max(1, ancho_defecto);
  if (e != nullptr && e->ancho_metros > 0)
    ancho = std::max(ancho, static_cast<int>(e->ancho_metros * vista.Pixeles_Por_Metro()));
  if (e != nullptr && e->ancho_minimo > 0) ancho = std::max(ancho, e->ancho_minimo);
  const uint32_t color = e != nullptr && e->Color_Definido() ? e->color : 0;
  const int estilo = e != nullptr && e->estilo_linea >= 0 && e->estilo_linea <= 4 ? e->estilo_linea : kPenSolid;
  dc.SetPen(TColorIG(color), ancho, estilo);
  std::vector<PointI> tramo;
  tramo.reserve(puntos_.Count());
  auto dibuja = [&] {
    if (tramo.size() >= 2) dc.DrawPolyline(tramo.data(), static_cast<int>(tramo.size()));
    tramo.clear();
  };
  for (int i = 0; i < puntos_.Count(); ++i) {
    PointI p;
    if (!vista.A_Pantalla(*puntos_.At(i), p)) {
      dibuja();
      continue;
    }
    if (tramo.empty() || !(tramo.back() == p)) tramo.push_back(p);
  }
  dibuja();
}

void TPolilineaCoords::Cambia_Datum(int datum_de, int datum_a) {
  for (int i = 0; i < puntos_.Count(); ++i) puntos_.At(i)->Cambia_Datum(datum_de, datum_a);
  Cambio_Puntos();
  Calcula_Caja();
}

bool TPolilineaCoords::Anyade_Limites(TRectProy& caja, int) {
  if (puntos_.Count() == 0) return false;
  for (int i = 0; i < puntos_.Count(); ++i) caja.Extiende(*puntos_.At(i));
  return true;
}

bool TPolilineaCoords::Copia_En(int tipo_destino, TElementoGPS* destino) {
  if (tipo_destino != kTipoPolilinea || destino == nullptr) return false;
  static_cast<TPolilineaCoords*>(destino)->Copia_Puntos(*this);
  return true;
}
