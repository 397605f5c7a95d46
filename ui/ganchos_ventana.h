#pragma once
// TGanchosVentana: the hooks of the lower layers that the program's window
// system answers (docs/hooks.md, rows "window step"): the map view's window,
// the drawing contexts of windows, the colour and dialog calls, the device
// transfer dialog and the choice of a device's track. Made by the window
// step once the window system exists, they are installed while it lives and
// removed (the headless ones back) when it goes.
//
// Threads: the UI thread only.
#include "graphics/map_view_window.h"
#include "platform/window_system.h"
#include "ui/colores_ventana.h"
#include "ui/lienzos_ventana.h"
#include "ui/transferencia_ventana.h"

class TGanchosVentana {
 public:
  explicit TGanchosVentana(platform::WindowSystem& ventanas);
  ~TGanchosVentana();
  TGanchosVentana(const TGanchosVentana&) = delete;
  TGanchosVentana& operator=(const TGanchosVentana&) = delete;

 private:
  TWindowSystemMapHost mapa_;
  TLienzosVentana lienzos_;
  TColoresVentana colores_;
  TAnfitrionTransferenciaVentana transferencia_;
  TEleccionTrackVentana eleccion_track_;
};
