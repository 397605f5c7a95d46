#pragma once
// TBarrasComandos: the menu bar and the three command bars at the bottom of
// the main window, built from the shipped command lists: "MenuPPC.qvp" gives
// the drop-down menus of the menu bar (beside its fixed buttons: zoom, GPS
// sources, the extra bar, About, exit), "ButtonsPPC.qvp", "Buttons2PPC.qvp" and
// "Buttons3PPC.qvp" the buttons of bars 1 to 3, "KeysPPC.qvp" the keys and
// "MenuPPC2.qvp" the pages of the button panel.
// The bars are refilled on request (message 6050), their buttons and every
// registered popup menu follow the command states, and the layout stacks them
// from the bottom up.
//
// Threading: the UI thread only.
#include <array>
#include <memory>
#include <vector>

#include "core/dstring.h"
#include "elements/vector_comandas.h"
#include "platform/window_system.h"

class TEstadoComandos;

class TBarrasComandos {
 public:
  static constexpr int kIdMenuBar = 117;
  static constexpr int kIdBarra = 128;  // bars 1 to 3: 128, 129, 130
  static constexpr int kComandoSeparador = 10;
  static constexpr int kComandoCombo = 111;
  static constexpr int kIdCombo = 43690;
  // The fixed buttons of the menu bar.
  static constexpr int kSalir = 40002, kAcercaDe = 40003, kZoomSale = 40070, kZoomEntra = 40071;
  static constexpr int kFuente0 = 40077, kBarraExtra = 40109, kFuente1 = 40126;
  // The bar height and the advance of each further bar, unscaled.
  static constexpr int kAlto = 26;
  static constexpr int kAvance = 24;

  TBarrasComandos(platform::WindowSystem& ventanas, const TEstadoComandos& estados);

  // Makes the menu bar and the three command bars of `principal` and fills
  // them; false when the menu bar could not be made. Errors of the lists are
  // collected into `errores` (one text, a line each).
  bool Crea(platform::WinHandle principal, DString& errores);
  // Reads the lists again and refills every bar (message 6050).
  void Recarga(DString& errores);
  // Every button and registered popup menu from the command states.
  void Actualiza_Estados(bool extra, bool fuente0, bool fuente1, bool segundo_puerto);

  // The layout from the bottom of the client area up: the menu bar (hidden in
  // full screen), then bar 1 when `extra`, bar 2 when `extra`, bar 3 when
  // `tercera`, each shown only when it holds an item. The rows left above
  // the bars (the bottom of the area for the panels and the map).
  int Coloca(int ancho, int alto, bool pantalla_completa, bool extra, bool tercera);

  platform::WinHandle Menu_Bar() const { return menu_bar_; }
  platform::WinHandle Barra(int i) const { return barras_.at(static_cast<size_t>(i)); }
  // Items (buttons and combo boxes, not separators) of bar i.
  int Elementos(int i) const { return elementos_.at(static_cast<size_t>(i)); }
  const TVectorComandas& Teclas() const { return teclas_; }
  // The button panel's pages: one item a page, its submenu the page's buttons.
  const TVectorComandas& Panel() const { return panel_; }
  const TVectorComandas& Lista_Barra(int i) const { return *listas_.at(static_cast<size_t>(i)); }

 private:
  void Construye_Menu_Bar();
  void Llena_Barra(int i);
  void Carga(TVectorComandas& lista, DString& errores);

  platform::WindowSystem& ventanas_;
  const TEstadoComandos& estados_;
  platform::WinHandle principal_ = 0;
  platform::WinHandle menu_bar_ = 0;
  std::array<platform::WinHandle, 3> barras_{};
  std::array<int, 3> elementos_{};
  TVectorComandas menu_{"MenuPPC.qvp", true};
  TVectorComandas teclas_{"KeysPPC.qvp", true};
  TVectorComandas panel_{"MenuPPC2.qvp", true};
  std::array<std::unique_ptr<TVectorComandas>, 3> listas_;
};
