/*
 * Draws altitude profiles of a route or a track into a back buffer and copies that buffer to the
 * screen. Paint first lets Actualiza pick the element to follow and report changes, then calls
 * Redibuja if the content or the size changed and the throttle allows it. Redibuja has
 * Fija_Ventana choose the visible part before the graph is drawn, and measures its own time for
 * the throttle. Dibuja_Encima runs after the copy, so the route's marker and glide path can move
 * without a new drawing of the graph.
 */
#include "ui/frame_graficas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/command_ids.h"
#include "app/datos_tarvolin.h"
#include "core/units.h"
#include "elements/baliza.h"
#include "geodesy/puntos.h"
#include "elements/ruta.h"
#include "elements/vector_comandas.h"
#include "graphics/canvas.h"
#include "live/movil_moving_map.h"
#include "platform/clock.h"
#include "tracks/vol_gps.h"

namespace {

uint64_t Tick() { return platform::CurrentClock().MonotonicMillis(); }

}  // namespace

// With a total of 40000 and zoom 4 the window is 10000 long. Around 3000 it would be -2000 to 8000
// and is moved to 0 to 10000; around 38000 it would be 33000 to 43000 and is moved to 30000 to
// 40000. It fits inside the route as long as the zoom is at least 1.
TVentanaZoom Ventana_Zoom(double total, double centro, double zoom) {
  TVentanaZoom v;
  const double medio = total * 0.5 / zoom;
  v.inicio = centro - medio;
  v.fin = centro + medio;
  if (v.inicio < 0) {
    v.fin -= v.inicio;
    v.inicio = 0;
    v.izquierda = true;
  }
  if (v.fin > total) {
    // Moves by whole metres, so `fin` may stay past the total by a fraction of one.
    const double exceso = std::floor(v.fin - total);
    v.inicio -= exceso;
    v.fin -= exceso;
    v.derecha = true;
  }
  return v;
}

// ---- The base: back buffer, throttle, zoom ----

void TFrameGraficasInferior::GetContextMenu(int, int, TVectorComandas& lista) {
  lista.Anyade_Comando(kCmdCargaRelieveMovil, false, nullptr);
}

bool TFrameGraficasInferior::Previous() {
  // The steps are 1, 2, 4, 8 and 16; from 16 on it refuses.
  if (zoom_ >= 10) return false;
  zoom_ *= 2;
  Redibuja();
  return true;
}

bool TFrameGraficasInferior::Next() {
  if (zoom_ <= 1.3) return false;
  zoom_ /= 2;
  if (zoom_ < 1.5) zoom_ = 1.0;
  Redibuja();
  return true;
}

void TFrameGraficasInferior::Nueva_Grafica(TTrackRutaBase* elemento) {
  grafica_.reset();
  if (elemento != nullptr) grafica_ = std::make_unique<TGraficaTrack>(elemento, nullptr, true);
}

void TFrameGraficasInferior::Paint(IDC& dc, const RectI& rect, int) {
  pantalla_ = rect;
  local_ = RectI(0, 0, rect.Width(), rect.Height());
  // Kept for Redibuja, which is also called from the zoom steps, where no painting context is at
  // hand.
  factor_ = dc.SizeFactor();
  // The element is followed before anything is drawn: a panel shown for the
  // first time has no element yet.
  bool cambio = Actualiza() || pendiente_;
  if (elemento_ == nullptr || grafica_ == nullptr) {
    dc.SetPen(fondo_, 1, kPenSolid);
    dc.SetBrush(fondo_);
    dc.Rectangle(rect);
    return;
  }
  // At most one drawing in five times its own duration; a change held back
  // is drawn at the first paint after.
  pendiente_ = false;
  // The wait counts from the end of the last drawing: one that took 40 ms holds changes back for
  // 200 ms.
  if (ultimo_dibujo_ != 0 && cambio && Tick() < ultimo_dibujo_ + kFactorEspera * duracion_) {
    cambio = false;
    pendiente_ = true;
  }
  // A missing buffer or one of another size is drawn again even while the throttle holds a change
  // back.
  if (!buffer_.IsValid() || buffer_.Rect().Height() != local_.Height() || buffer_.Rect().Width() != local_.Width() ||
      cambio)
    Redibuja();
  dc.BlitBackBuffer(buffer_, pantalla_);
  Dibuja_Encima(dc);
}

void TFrameGraficasInferior::Redibuja() {
  if (grafica_ == nullptr || local_.Width() <= 0 || local_.Height() <= 0) return;
  const uint64_t inicio = Tick();
  if (!buffer_.CreateGdi(local_.Width(), local_.Height())) return;
  buffer_.SetRect(local_);
  IDCgraficas& g = grafica_->dc;
  g.SetSizeFactor(std::max(1, factor_));
  // From here to PopDC the graph's context draws into the back buffer.
  g.PushDC(buffer_.GetDC());
  g.SetPen(fondo_, 1, kPenSolid);
  g.SetBrush(fondo_);
  g.SetBkColor(fondo_);
  g.Rectangle(local_);
  g.CreateFont("Arial", 11, 400);
  g.ancho = local_.Width();
  g.alto = local_.Height();
  // Must come before Dibuja, or the graph would be drawn with the window of the previous zoom or
  // position.
  Fija_Ventana();
  grafica_->Dibuja();
  g.PopDC();
  buffer_.SetState(1);
  const uint64_t fin = Tick();
  duracion_ = fin - inicio;
  ultimo_dibujo_ = fin;
  ++dibujos_;
}

// ---- The route ahead ----

std::shared_ptr<TDatosMovilMovingMap> TFrameGraficasInferior_Ruta::Movil() {
  return modelo_ != nullptr ? modelo_->Flota.Retorna_Movil_Actual() : nullptr;
}

void TFrameGraficasInferior_Ruta::Refresh() {
  if (const auto movil = Movil()) movil->proa_activa = 1;
  Actualiza();
}

bool TFrameGraficasInferior_Ruta::Actualiza() {
  const auto movil = Movil();
  TRuta* ruta = nullptr;
  // A mobile's `ruta_proa` goes before its `ruta`. The first route of the collection serves only
  // when there is no mobile; a mobile without a route leaves the panel empty.
  if (movil)
    ruta = movil->ruta_proa ? movil->ruta_proa.get() : movil->ruta;
  else if (modelo_ != nullptr && modelo_->Coleccion_Rutas.Num_Rutas() > 0)
    ruta = modelo_->Coleccion_Rutas.Ruta(0);
  if (ruta == nullptr) {
    elemento_ = nullptr;
    distancia_total_ = 0;
    grafica_.reset();
    return false;
  }
  bool cambio = false;
  // The same route with another number of points counts as new, because the total distance and the
  // graph were made from the old points.
  if (ruta != elemento_ || ruta->Num_Puntos() != puntos_) {
    elemento_ = ruta;
    distancia_total_ = ruta->Distancia_Total();
    Nueva_Grafica(ruta);
    puntos_ = ruta->Num_Puntos();
    cambio = true;
  }
  // Negative means no position, and Dibuja_Encima then draws nothing.
  distancia_actual_ = -1.0;
  if (movil) distancia_actual_ = movil->ruta_proa ? movil->distancia_proa : movil->distancia_ruta;
  return cambio;
}

void TFrameGraficasInferior_Ruta::Fija_Ventana() {
  if (grafica_ == nullptr || elemento_ == nullptr) return;
  grafica_->tramo[0] = grafica_->tramo[1] = -1;
  // Shows the whole route. Both edges count as touched, so Dibuja_Encima does not ask for the
  // window to be moved.
  if (zoom_ <= 1.5) {
    izquierda_ = derecha_ = true;
    return;
  }
  const auto movil = Movil();
  double centro = kCentroSinMovil;
  if (movil) centro = distancia_actual_ = movil->distancia_ruta;
  const TVentanaZoom v = Ventana_Zoom(distancia_total_, centro, zoom_);
  izquierda_ = v.izquierda;
  derecha_ = v.derecha;
  // The graph shows the window: its x axis and altitude range span the points
  // at and around both ends.
  int a = elemento_->Indice_Punto_Distancia(v.inicio);
  // Steps back when the point found lies past the window's start, so that the left edge is
  // covered: with points at 5000 and 12000 and a start of 7000, the one at 12000 gives way to the
  // one at 5000.
  if (a > 0 && elemento_->Distancia_Hasta(a) > v.inicio) --a;
  const int b = elemento_->Indice_Punto_Distancia(v.fin);
  grafica_->tramo[0] = std::max(0, a);
  // A negative index for the far end stands for the last point.
  grafica_->tramo[1] = b >= 0 ? b : elemento_->Num_Puntos() - 1;
}

void TFrameGraficasInferior_Ruta::Dibuja_Encima(IDC& dc) {
  const auto movil = Movil();
  if (distancia_actual_ < 0 || grafica_ == nullptr || !movil) return;
  const TGraficaTrack& g = *grafica_;
  const int arriba = pantalla_.top;
  // The graph's pixels count from the panel's corner, while `dc` draws in the coordinates of
  // `pantalla_`, hence the offset here and in `y_de`.
  auto x_de = [&](double distancia) { return pantalla_.left + g.X_a_Pixel(distancia - g.eje_x.minimo); };
  // Altitudes in metres, drawn on the axis of the unit the values show in.
  const int unidad = CurrentUnit(kMagAltitude);
  auto y_de = [&](double metros) {
    return arriba + g.Y_a_Pixel(ConvertUnits(metros, kMagAltitude, DefaultUnit(kMagAltitude), unidad));
  };
  const int x = x_de(distancia_actual_);
  dc.SetPen(TColorIG::Red, 1, kPenSolid);
  dc.Line(x, arriba, x, pantalla_.bottom);
  TPuntoCoord posicion;
  movil->Retorna_Ultima_Posicion(posicion);
  const double altitud = posicion.altitud;
  const int y = y_de(altitud);
  dc.Line(x - 5, y, x + 5, y);
  double planeo = 0, d1 = 0, d2 = 0;
  if (movil->Lee_Datos_Track(planeo, d1, d2) && planeo > 0) {
    // Altitude lost per metre flown. From 1000 m with `planeo` 10, the path is at 800 m after 2000
    // m and at 500 m after 5000 m. It is green up to `d1` and red from there to `d2`.
    const double k = 1.0 / planeo;
    const PointI p1(x_de(distancia_actual_ + d1), y_de(altitud - k * d1));
    const PointI p2(x_de(distancia_actual_ + d2), y_de(altitud - k * d2));
    dc.SetPen(TColorIG::Green, 1, kPenSolid);
    dc.Line(PointI(x, y), p1);
    dc.SetPen(TColorIG::Red, 1, kPenSolid);
    dc.Line(p1, p2);
  }
  if (movil->destino != nullptr) {
    const int xt = x_de(distancia_actual_ + movil->distancia_siguiente);
    const int yt = y_de(movil->destino->posicion.altitud);
    dc.SetPen(TColorIG::Black, 1, kPenSolid);
    dc.Line(xt, yt, xt, arriba + 2);
    dc.CreateFont("Arial", 11, 400);
    dc.SetBkMode(kBkTransparent);
    dc.TextOut(xt, arriba + 2, movil->destino->nombre.Text());
  }
  // The marker near an edge the window can still move past: draw the window
  // around it again (shown at the next paint).
  const int w = pantalla_.Width(), en = x - pantalla_.left;
  // In a panel 400 pixels wide, near means below 100 or above 300. The edge flags stop this from
  // redrawing at each paint once the window has reached that end of the route.
  if ((en < w / 4 && !izquierda_) || (en > w - w / 4 && !derecha_)) Redibuja();
}

// ---- The recording track ----

bool TFrameGraficasInferior_Track::Actualiza() {
  TVolGPS* track = nullptr;
  if (modelo_ != nullptr) {
    if (const auto movil = modelo_->Flota.Retorna_Movil_Actual()) track = movil->vuelo;
    // Without a flight of the current mobile, the first open track is shown.
    if (track == nullptr) {
      const std::vector<TVolGPS*> tracks = modelo_->Tracks_Abiertos();
      if (!tracks.empty()) track = tracks.front();
    }
  }
  const int64_t ahora = platform::CurrentClock().UtcMillis();
  if (track != nullptr && track == elemento_) {
    // Needs both a new point count and more than the wait since the last update. Points that come
    // sooner are not lost: the stored count stays old, so a later call still sees the difference.
    if (track->Num_Puntos() == ultimos_puntos_ || ahora - ultima_actualizacion_ <= kEsperaPuntosMs) return false;
    ultimos_puntos_ = track->Num_Puntos();
    ultima_actualizacion_ = ahora;
    return true;
  }
  // Another track is taken up at once, without the wait.
  elemento_ = track;
  if (track == nullptr) {
    grafica_.reset();
    return false;
  }
  distancia_total_ = track->Distancia_Total();
  Nueva_Grafica(track);
  ultimos_puntos_ = track->Num_Puntos();
  ultima_actualizacion_ = ahora;
  return true;
}
