#pragma once
// TVentanaPaneles: the panels window, the strip of the main window between the
// map and the command bars. It owns the panel frames, shows one of them (or
// none, after the last one was stepped past with allow-none), paints it through
// a back buffer, steps to the next frame that can show on a tap, opens the
// frame's menu on tap-and-hold and lets the frame take commands before the
// viewer. The main window's layout asks it for its height (AlturaPanel).
//
// Messages it posts to the main window: kMsgSiguientePanel on a plain tap,
// kMsgRecolocaPaneles when a frame's command changed the height it wants.
//
// Threading: the UI thread only.
#include <memory>
#include <vector>

#include "core/dstring.h"
#include "graphics/canvas.h"
#include "graphics/idc_var.h"
#include "platform/surface.h"
#include "platform/window_system.h"
#include "ui/frame_poliv.h"
#include "ui/servicios_paneles.h"

class TDatos_Tarvolin;

// The frames of the panels window in their order: the data-field row, the
// data-field grid, the route-ahead and recording-track profiles, the
// thermal-centring view.
std::vector<std::unique_ptr<TFramePoliv>> Crea_Frames_Paneles(TServiciosPaneles& servicios);

class TVentanaPaneles {
 public:
  static constexpr const char* kClase = "TARVOPDAPOLIV";
  static constexpr int kIdVentana = 100;
  // Posted to the main window: a plain tap (step to the next frame) / lay the
  // strip out again.
  static constexpr uint32_t kMsgSiguientePanel = 10103;
  static constexpr uint32_t kMsgRecolocaPaneles = 10104;
  static constexpr int kCmdConmutaPaneles = 223;
  static constexpr int kCmdEligeCampos = 230;
  static constexpr int kCmdMaximizaPanel = 241;

  // `servicios` (not owned) must outlive the window.
  TVentanaPaneles(platform::WindowSystem& ventanas, TServiciosPaneles& servicios);
  ~TVentanaPaneles();
  TVentanaPaneles(const TVentanaPaneles&) = delete;
  TVentanaPaneles& operator=(const TVentanaPaneles&) = delete;

  // Creates the window as a child of `principal` over the lower quarter of its
  // client area (the layout places it at once), takes the frames in their
  // order and attaches each to the data model (not owned); the first becomes
  // current. Shown when Windows/WinPolivalenteVisible is set. False when the
  // window could not be made.
  bool CreaVentanaPaneles(platform::WinHandle principal, TDatos_Tarvolin* modelo,
                          std::vector<std::unique_ptr<TFramePoliv>> frames);

  // Paints the current frame (nothing without one); `titulos` as TFramePoliv::Paint.
  void PintaPanel(int titulos);
  void RefrescaPanel();
  // The current frame's wanted height, 0 without one.
  int AlturaPanel();
  // Shows or hides the window and stores the state in WinPolivalenteVisible.
  void ConmutaPaneles();
  // The field chooser on TiempoReal/Campos_Status_MovingMap, then the current
  // frame attached again and painted.
  void EligeCamposPanel();
  // Moves the window to (0, top) with the main window's width down to `bottom`.
  void ColocaVentanaPaneles(int top, int bottom);
  // The current frame's page back / on, painted when it changed; its answer.
  bool PanelAnterior();
  bool PanelSiguiente();
  // Steps to the next frame that can show, wrapping to the first, or to none
  // when `permite_ninguno` and none after the current one can; without a
  // current frame the first becomes current.
  void SiguientePanel(bool permite_ninguno, bool repinta);

  platform::WinHandle Ventana() const { return ventana_; }
  bool Visible() const { return visible_; }
  TFramePoliv* Actual() const { return actual_; }
  // The index of the current frame, -1 without one.
  int Indice_Actual() const;
  int Num_Frames() const { return static_cast<int>(frames_.size()); }
  TFramePoliv* Frame(int i) const { return frames_.at(static_cast<size_t>(i)).get(); }
  // The last context menu built (null when none).
  const platform::MenuRef& Menu() const { return menu_; }

 private:
  static intptr_t Procedimiento(platform::WindowSystem& ventanas, platform::Message& m);
  intptr_t Mensaje(platform::Message& m);
  void Comando(int id, int codigo);
  void Toque(platform::Point punto);
  void Pinta_Ventana();
  // Draws the current frame into the picture; false when there is nothing to draw.
  bool Dibuja_Frame(int titulos);

  platform::WindowSystem& ventanas_;
  TServiciosPaneles& servicios_;
  TDatos_Tarvolin* modelo_ = nullptr;
  platform::WinHandle ventana_ = 0;
  platform::WinHandle principal_ = 0;
  TFramePoliv* actual_ = nullptr;
  std::vector<std::unique_ptr<TFramePoliv>> frames_;
  bool visible_ = true;
  platform::MenuRef menu_;

  // The frame is drawn into this picture of the client area, which paints copy
  // to the screen; a paint with titles 0 keeps what only titles 1 draws.
  platform::OwnedPixels565 imagen_;
  Canvas lienzo_;
  IDCdir dc_;
  bool imagen_nueva_ = false;  // painted since the screen last took it
  const TFramePoliv* pintado_ = nullptr;  // the frame the picture shows
};
