#pragma once
// TVistaGeneral: the overview window, a small window over the map that shows
// the whole extent of the data in miniature with a black frame where the map
// view stands. Dragging the frame and letting go scrolls the map view there;
// the viewer hands in the frame again whenever the view moves. A caption bar
// with a close box on top; closing it turns the overview setting off.
//
// Threading: the UI thread only.
#include <cstdint>
#include <functional>

#include "app/visor_pocket.h"
#include "core/rect.h"
#include "graphics/canvas.h"
#include "platform/surface.h"
#include "platform/window_system.h"

class TZoomScrolls;
class TVisor_Tarvolin_Comun;

class TVistaGeneral : public TVentanaVistaGeneral {
 public:
  static constexpr const char* kClase = "ZIZODUVOREVATOTAL";
  // The overview's size (before the shell scale), its caption bar, and where it opens.
  static constexpr int kAncho = 100, kAlto = 70, kAltoTitulo = 24;
  static constexpr int kX = 100, kY = 100;

  // `vista`: the map view it shows and scrolls.
  TVistaGeneral(platform::WindowSystem& ventanas, TZoomScrolls& vista);
  ~TVistaGeneral() override;
  TVistaGeneral(const TVistaGeneral&) = delete;
  TVistaGeneral& operator=(const TVistaGeneral&) = delete;

  // Draws the data into the miniature (the canvas, `todo` its whole extent
  // in it); none: the miniature is white.
  std::function<void(Canvas& lienzo, const RectI& todo)> miniatura;
  // After the view was scrolled from here (the viewer redraws).
  std::function<void()> al_mover;
  // After the user closed it (the state refresh).
  std::function<void()> al_cerrar;

  // ---- TVentanaVistaGeneral ----
  void Muestra() override;
  void Oculta() override;
  bool Rectangulo_Cliente(RectI& cliente) override;
  // The whole extent and the view's part of it, in overview pixels; a view
  // larger than the whole both ways is neither drawn nor dragged.
  void Muestra_Area(const RectI& todo, const RectI& area) override;

  platform::WinHandle Ventana() const { return ventana_; }
  const RectI& Visible() const { return visible_; }
  bool Rectangulo_Valido() const { return valido_; }

 private:
  static intptr_t Procedimiento(platform::WindowSystem& ventanas, platform::Message& m);
  intptr_t Mensaje(platform::Message& m);
  void Pinta();
  // Centres the frame on (x, y) of the overview area.
  void Mueve_Rectangulo(platform::Point p);
  int Titulo() const;
  platform::Rect Caja_Cierre() const;

  platform::WindowSystem& ventanas_;
  TZoomScrolls& vista_;
  platform::WinHandle ventana_ = 0;
  RectI ventana_rect_{0, 0, kAncho, kAlto};
  RectI todo_;
  RectI visible_;
  bool valido_ = false;
  bool arrastrando_ = false;
  // The miniature as last drawn, and for which whole rectangle.
  platform::OwnedPixels565 imagen_;
  RectI imagen_todo_;
};

// The miniature of the viewer's data: its model drawn with a view of the
// main view's projection fitted to the data's box.
void Dibuja_Miniatura(TVisor_Tarvolin_Comun& visor, Canvas& lienzo, const RectI& todo);
