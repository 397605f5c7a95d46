// The coordinate polyline: points, style, box, lengths, drawing and datum
// changes (the nearest-point search is in polilinea_coords_cercano.cpp).
#include "elements/polilinea_coords.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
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
  // An undefined end adds no distance, so the segments on both sides of an undefined vertex count
  // as 0.
  if (!a.Definida() || !b.Definida()) return 0.0;
  double dlon = b.lon - a.lon;
  // Takes the short way across the 180 degree meridian: from 179.5 to -179.5 the difference -359
  // becomes 1.
  if (dlon > 180.0) dlon -= 360.0;
  else if (dlon < -180.0) dlon += 360.0;
  const double s1 = std::sin((b.lat - a.lat) * (kGradRad * 0.5));
  const double s2 = std::sin(dlon * (kGradRad * 0.5));
  double h = s1 * s1 + std::cos(a.lat * kGradRad) * std::cos(b.lat * kGradRad) * s2 * s2;
  // Rounding can lift h just above 1 for opposite points, and the square root of 1 - h would then
  // be NaN.
  h = std::min(1.0, h);
  return 2.0 * kRadio * std::atan2(std::sqrt(h), std::sqrt(1.0 - h));
}

std::atomic<uint64_t> g_sello_caja{0};

}  // namespace

uint64_t TPolilineaCoords::Ultimo_Sello_Caja() { return g_sello_caja.load(std::memory_order_relaxed); }

TCajaGrados& TPolilineaCoords::Caja_Cambia() {
  // fetch_add returns the old count, so adding 1 gives this box its own number; stamps start at 1,
  // and 0 means never changed.
  sello_caja_ = g_sello_caja.fetch_add(1, std::memory_order_relaxed) + 1;
  return caja_;
}

TPolilineaCoords::TPolilineaCoords(TElementoGPS* padre) : TElementoGPS(kTipoPolilinea, padre) {
  Pon_Flag(kFlagVisible);
}

TPolilineaCoords::~TPolilineaCoords() = default;

// Leaves the box and the stored length alone: whoever changes the points recomputes those. The
// hook runs last, once both caches are gone.
void TPolilineaCoords::Cambio_Puntos() {
  acumuladas_.reset();
  plano_.reset();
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
  Caja_Cambia().Invalida();
  longitud_ = 0.0;
  Cambio_Puntos();
}

void TPolilineaCoords::Invierte() {
  // Swaps the contents in place, so the box still holds; the cumulative distances depend on the
  // order and are dropped.
  for (int i = 0, j = puntos_.Count() - 1; i < j; ++i, --j) std::swap(*puntos_.At(i), *puntos_.At(j));
  Cambio_Puntos();
}

void TPolilineaCoords::Copia_Puntos(const TPolilineaCoords& otra) {
  // Emptying comes first, so the source must be a different object. A source without a style
  // leaves this line's own style in place.
  Vacia_Puntos();
  puntos_.ReserveBlock(otra.Num_Puntos(), true);
  for (int i = 0; i < otra.Num_Puntos(); ++i) *puntos_.AppendNew() = otra.Punto(i);
  tipo = otra.tipo;
  if (otra.estilo_) *Retorna_Atributos() = *otra.estilo_;
  Caja_Cambia() = otra.caja_;
  longitud_ = otra.longitud_;
}

TEstiloPolilinea* TPolilineaCoords::Retorna_Atributos() {
  if (!estilo_) estilo_ = std::make_unique<TEstiloPolilinea>();
  return estilo_.get();
}

void TPolilineaCoords::Calcula_Caja() {
  // One stamp covers the whole rebuild; the loop then extends caja_ directly instead of taking a
  // number per point.
  Caja_Cambia().Invalida();
  for (int i = 0; i < puntos_.Count(); ++i) {
    const TPuntoCoord& p = *puntos_.At(i);
    if (p.Definida()) caja_.Extiende(vector2D(p.lon, p.lat));
  }
}

double TPolilineaCoords::Calcula_Longitud() {
  // Forces a fresh sum even when distances are cached, unlike Distancia_Vertice, which reuses
  // them.
  acumuladas_.reset();
  Calcula_Distancias();
  longitud_ = puntos_.Count() > 0 ? acumuladas_[puntos_.Count() - 1] : 0.0;
  return longitud_;
}

// Entry i holds the metres from vertex 0 to i: segments of 3 and 4 m give 0, 3, 7. Without points
// the single entry stays unset, so readers check the count first.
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

void TPolilineaCoords::Dibuja_Linea(TPantalla& vista, int ancho_defecto) {
  if (!Es_Visible() || puntos_.Count() < 2) return;
  IDC& dc = vista.Contexto();
  const TEstiloPolilinea* e = estilo_.get();
  // The widest candidate wins: 8 m at 0.5 pixels per metre is 4, which beats a default of 2 and a
  // minimum of 3. The scale is that of the middle row, so a tilted view gets one width for the
  // whole line.
  int ancho = std::max(1, ancho_defecto);
  if (e != nullptr && e->ancho_metros > 0)
    ancho = std::max(ancho, static_cast<int>(e->ancho_metros * vista.Pixeles_Por_Metro()));
  if (e != nullptr && e->ancho_minimo > 0) ancho = std::max(ancho, e->ancho_minimo);
  const uint32_t color = e != nullptr && e->Color_Definido() ? e->color : 0;
  // Only codes 0 to 4 reach the pen; unset and higher codes draw solid.
  const int estilo = e != nullptr && e->estilo_linea >= 0 && e->estilo_linea <= 4 ? e->estilo_linea : kPenSolid;
  dc.SetPen(TColorIG(color), ancho, estilo);
  std::vector<PointI> tramo;
  tramo.reserve(puntos_.Count());
  // Draws the run gathered so far and empties it for the next; a run of one point draws nothing.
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
    // Neighbouring vertices on the same pixel are merged, so a line that shrinks to one pixel is
    // not drawn.
    if (tramo.empty() || !(tramo.back() == p)) tramo.push_back(p);
  }
  dibuja();
}

void TPolilineaCoords::Cambia_Datum(int datum_de, int datum_a) {
  for (int i = 0; i < puntos_.Count(); ++i) puntos_.At(i)->Cambia_Datum(datum_de, datum_a);
  Cambio_Puntos();
  // The coordinates moved, so the box is rebuilt; Longitud() keeps its value until
  // Calcula_Longitud runs.
  Calcula_Caja();
}

bool TPolilineaCoords::Anyade_Limites(TRectProy& caja, int) {
  if (puntos_.Count() == 0) return false;
  for (int i = 0; i < puntos_.Count(); ++i) caja.Extiende(*puntos_.At(i));
  return true;
}

bool TPolilineaCoords::Copia_En(int tipo_destino, TElementoGPS* destino) {
  // The kind code stands in for a type check: the cast below needs a destination that really is a
  // TPolilineaCoords.
  if (tipo_destino != kTipoPolilinea || destino == nullptr) return false;
  static_cast<TPolilineaCoords*>(destino)->Copia_Puntos(*this);
  return true;
}
