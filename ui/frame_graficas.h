#pragma once
// The profile panels of the strip under the map: TFrameGraficasInferior_Ruta
// shows the altitude profile of the route ahead with the aircraft's place on
// it, its glide path and its target; TFrameGraficasInferior_Track the profile
// of the track being recorded. The base draws the graph through a back buffer
// and redraws it at most once per five times its own drawing time (ticks of
// the program's clock), and zooms (Previous in, Next out).
//
// Threading: the UI thread only.
#include <cstdint>
#include <memory>

#include "core/color.h"
#include "core/rect.h"
#include "core/temps.h"
#include "graphics/back_buffer.h"
#include "ui/frame_poliv.h"
#include "ui/grafica_track.h"

class TDatosMovilMovingMap;
class TTrackRutaBase;

// The part of a route of `total` metres a zoom shows around `centro`: half
// the route over the zoom on each side, moved inside the route; `izquierda` /
// `derecha` tell that it touches the start / end.
struct TVentanaZoom {
  double inicio = 0, fin = 0;
  bool izquierda = false, derecha = false;
};
TVentanaZoom Ventana_Zoom(double total, double centro, double zoom);

class TFrameGraficasInferior : public TFramePoliv {
 public:
  // The graph is redrawn at most once in this many times its drawing time.
  static constexpr int kFactorEspera = 5;

  explicit TFrameGraficasInferior(TColorIG fondo) : fondo_(fondo) {}

  void Paint(IDC& dc, const RectI& rect, int titulos) override;
  void Attach(TDatos_Tarvolin* modelo) override { modelo_ = modelo; }
  int GetHeight() override { return 60; }
  bool Previous() override;
  bool Next() override;
  void GetContextMenu(int x, int y, TVectorComandas& lista) override;

  // Follows the element shown; true when the graph must be redrawn.
  virtual bool Actualiza() = 0;
  // Draws over the copied graph.
  virtual void Dibuja_Encima(IDC& /*dc*/) {}
  // Sets the part of the element the graph shows.
  virtual void Fija_Ventana() {}

  double Zoom() const { return zoom_; }
  TGraficaTrack* Grafica() const { return grafica_.get(); }
  TTrackRutaBase* Elemento() const { return elemento_; }
  // How many times the back buffer was drawn.
  int Dibujos() const { return dibujos_; }

 protected:
  // A new graph of the element in panel mode (none for null).
  void Nueva_Grafica(TTrackRutaBase* elemento);
  void Redibuja();

  TDatos_Tarvolin* modelo_ = nullptr;
  TColorIG fondo_;
  RectI pantalla_, local_;
  TTrackRutaBase* elemento_ = nullptr;
  std::unique_ptr<TGraficaTrack> grafica_;
  IDCBackBuffer buffer_;
  bool izquierda_ = false, derecha_ = false;  // the zoom window touches the start / end
  double distancia_total_ = 0;
  double zoom_ = 1.0;
  double distancia_actual_ = -1.0;
  uint64_t ultimo_dibujo_ = 0;  // monotonic ms; 0 before the first drawing
  uint64_t duracion_ = 0;
  int dibujos_ = 0;
  bool pendiente_ = false;  // a change the throttle held back
  int factor_ = 1;          // the painting context's resolution factor
};

class TFrameGraficasInferior_Ruta : public TFrameGraficasInferior {
 public:
  // Centre of the zoom window without a mobile, metres.
  static constexpr double kCentroSinMovil = 10000.0;

  TFrameGraficasInferior_Ruta() : TFrameGraficasInferior(TColorIG::White) {}
  void Refresh() override;
  bool Actualiza() override;
  void Dibuja_Encima(IDC& dc) override;
  void Fija_Ventana() override;

  double Distancia_Actual() const { return distancia_actual_; }
  bool Borde_Izquierdo() const { return izquierda_; }
  bool Borde_Derecho() const { return derecha_; }

 private:
  std::shared_ptr<TDatosMovilMovingMap> Movil();
  int puntos_ = 0;
};

class TFrameGraficasInferior_Track : public TFrameGraficasInferior {
 public:
  // A growing track is drawn again only after this many seconds.
  static constexpr int64_t kEsperaPuntosMs = 9000;

  TFrameGraficasInferior_Track() : TFrameGraficasInferior(TColorIG::Yellow) {}
  void Refresh() override {}
  bool Actualiza() override;

 private:
  int ultimos_puntos_ = -1;
  int64_t ultima_actualizacion_ = 0;  // UTC ms of the clock; 0 unset
};
