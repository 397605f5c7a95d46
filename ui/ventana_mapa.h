#pragma once
// TVentanaMapa: the map window, the child of the main window that shows the
// handheld viewer's map view and takes the stylus on it. The stylus going down
// marks its point at once with a small black cross; a tap goes to the
// viewer's stylus; a tap-and-hold on nothing (or on a polyline, map or
// relief) opens the context menu only when the stylus is lifted without
// moving more than 3 x s pixels (moving further turns it into a drag); on
// another current element the hold opens it at once; a double tap within
// 4 x s pixels of the first tap opens it too, and so does the next tap after
// command 143. The menu's commands are element actions of the current
// element. While waypoints are created by tapping, a tap on the mode's banner
// (which names the file they go to) offers the open waypoint files instead. The viewer draws the whole view into the view's back buffer (a
// picture of the client area), whose dirty parts then go to the screen; while
// a slow view is dragged the last picture moves instead. The window runs the
// viewer's tick (timer 1) and a deferred redraw that waits until the last
// draw is old enough (message 4, timer 2, set for the moment it is; it also
// completes a zoom step's first picture, drawn with long tracks coarser), and passes
// the state messages 6102 and 6114 on to the main window.
//
// Threading: the UI thread only.
#include <cstdint>
#include <functional>

#include "elements/vector_comandas.h"
#include "graphics/canvas.h"
#include "platform/menu.h"
#include "platform/surface.h"
#include "platform/window_system.h"

class TEstadoComandos;
class TVisor_TarvolinPocket;

class TVentanaMapa {
 public:
  static constexpr const char* kClase = "ZIZODUVOREV";
  static constexpr int kIdVentana = 100;
  static constexpr uint32_t kMsgRedibujoDiferido = 4;
  static constexpr uint32_t kTimerTick = 1;
  static constexpr uint32_t kTimerRedibujo = 2;
  // Seconds a deferred redraw waits beyond twice the last draw's duration
  // (for draws under a second; a second beyond that for longer ones).
  static constexpr double kMargenRedibujo = 0.03;

  // The states of the menu's items come from `estados`.
  TVentanaMapa(platform::WindowSystem& ventanas, TVisor_TarvolinPocket& visor, const TEstadoComandos& estados);
  ~TVentanaMapa();
  TVentanaMapa(const TVentanaMapa&) = delete;
  TVentanaMapa& operator=(const TVentanaMapa&) = delete;

  // Creates the window over the main window's client area; false when it could not be made.
  bool Crea(platform::WinHandle principal);
  // Moves the window to (0, arriba) with the main window's width down to `abajo`.
  void Coloca(int arriba, int abajo);
  platform::WinHandle Ventana() const { return ventana_; }

  // Called after a context menu was built and before it is shown (tests
  // look at it there).
  std::function<void(const platform::MenuRef&)> menu_construido;
  // The viewer's tick (timer 1).
  std::function<void()> tick;

  // The deferred redraw: redraws when the last draw is older than twice its
  // duration plus a margin, else when it will be (timer 2, unless it already
  // runs). `ahora` in seconds.
  void Redibujo_Diferido(double ahora);
  // A deferred redraw is owed (timer 2 runs).
  bool Redibujo_Pendiente() const { return timer_redibujo_; }
  bool Menu_Pendiente() const { return menu_pendiente_; }
  // A command of the map's menu, on the current element (full screen goes to
  // the main window); false when no handler took the id.
  bool Comando_Menu(int id);

 private:
  static intptr_t Procedimiento(platform::WindowSystem& ventanas, platform::Message& m);
  intptr_t Mensaje(platform::Message& m);
  void Pinta();
  void Baja(platform::Point p);
  void Marca_Toque(platform::Point p);
  void Mueve(platform::Point p, bool pulsado);
  void Sube(platform::Point p);
  void Doble(platform::Point p);
  void Comando(platform::Message& m);
  // Builds the context menu of the last tap; false when it has no items.
  bool Construye_Menu();
  // Selects what lies under the last tap, then builds and shows its menu.
  void Muestra_Menu();
  void Abre_Menu(platform::Point p);
  void Ofrece_Fin_Modo(platform::Point p);
  // A tap on the banner of waypoint creation: the open waypoint files to
  // choose the one new waypoints go to.
  void Elige_Fichero_Balizas(platform::Point p);

  platform::WindowSystem& ventanas_;
  TVisor_TarvolinPocket& visor_;
  const TEstadoComandos& estados_;
  TVectorComandas lista_menu_;
  platform::MenuRef menu_;
  platform::WinHandle ventana_ = 0;
  platform::WinHandle principal_ = 0;
  // The window's part of the screen while it paints.
  Canvas pantalla_;
  platform::Point ultimo_toque_;
  bool menu_pendiente_ = false;
  bool movido_ = false;
  // The stylus went down on the banner of waypoint creation: the choice opens when it is lifted.
  bool en_banda_ = false;
  bool timer_redibujo_ = false;
};
