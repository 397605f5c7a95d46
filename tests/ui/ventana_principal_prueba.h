#pragma once
// The program's main window over the handheld viewer of a 480 x 640 screen, in
// a headless window system on the test clock, with the window's hooks and the
// model's file dialogs installed as the start's window step installs them: the
// set-up of the tests that drive the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/interfaz_programas.h"
#include "app/visor_pocket.h"
#include "core/dstring.h"
#include "geodesy/datum.h"
#include "services/config.h"
#include "platform/dialog.h"
#include "platform/popup_menu.h"
#include "tests/common/test_env.h"
#include "tests/platform/gui_fixture.h"
#include "ui/ficheros_elementos.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/ganchos_ventana.h"
#include "ui/mensajes.h"
#include "ui/pasos_ventana.h"
#include "ui/peticiones_ventana.h"
#include "ui/ventana_principal.h"
#include "vector/lista_plugins.h"
#include "vector/visor_plugin_rasters.h"

namespace uitest {

class VentanaPrincipalPrueba : public guitest::GuiTest {
 protected:
  explicit VentanaPrincipalPrueba(int dpi = 96) : GuiTest({480, 640, dpi}) {}

  void Crea_Ventana() {
    // Live tracks of the window's mobiles go to the scratch folder, as the
    // start-up's folder set-up would put them in the user's data folder.
    Config().Vuelos_moving_map.Set(testenv::ScratchDir().c_str());
    ganchos_ = std::make_unique<TGanchosVentana>(windows_);
    visor_ = std::make_unique<TVisor_TarvolinPocket>(platform::ScreenModel{480, 640, 96});
    Instala_Ficheros_Dialogos(*visor_);
    principal_ = std::make_unique<TVentanaPrincipal>(windows_, *visor_);
    ASSERT_TRUE(principal_->Crea());
  }
  // The window over the sample map (no workspace read, no miniature map), and
  // other programs' requests answered by `interfaz_` as the window answers its
  // request queue.
  void Crea_Ventana_Con_Peticiones() {
    Config().Cargar_Ultimos_Objetos.Set(false);
    Config().Ver_Mapa_Miniatura.Set(false);
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana());
    Settle();
    ASSERT_NO_FATAL_FAILURE(Abre_Mapa());
    interfaz_ = std::make_unique<TInterfazProgramas>(
        *visor_, Servicios_Peticiones_Ventana(*visor_, windows_, principal_->Ventana(), principal_->Mapa().Ventana()));
  }
  // The window, the viewer and the hooks gone, last made first, and the
  // message boxes' and the elements' hooks a test installed taken back.
  void Destruye_Ventana() {
    interfaz_.reset();
    principal_.reset();
    visor_.reset();
    ganchos_.reset();
    Instala_Manejador_Mensajes(nullptr, 0);
    Instala_Retencion_Elementos(nullptr);
  }
  // The datums, and the program's plug-ins as the map readers.
  void Prepara_Lectores() {
    DString errores;
    ASSERT_TRUE(ListaDatums().Lee_Datums(errores)) << errores.Text();
    ListaPlugIns().Carga_PlugIns(errores);
    Instala_Lectores_PlugIn();
  }
  // The sample map, read by the program's PNG plug-in.
  void Abre_Mapa() {
    ASSERT_NO_FATAL_FAILURE(Prepara_Lectores());
    DString errores;
    const std::string ejemplo = Mapa_Ejemplo();
    ASSERT_FALSE(ejemplo.empty());
    ASSERT_NE(visor_->Abre_Mapa(ejemplo.c_str(), 0, true, false), nullptr) << errores.Text();
    Settle();
  }

  // The texts of the box (a dialog) on the screen over the main window, empty
  // when none is.
  std::string Caja_Visible() {
    for (platform::WinHandle h : windows_.TopLevelWindows())
      if (h != principal_->Ventana() && windows_.IsVisible(h))
        for (platform::WinHandle c : windows_.Children(h))
          if (const platform::Dialog* d = platform::DialogOf(windows_, c)) return d->Describe();
    return std::string();
  }
  // Escape to the open popup menu, as a user leaving it; false when none is open.
  bool Cierra_Popup() {
    for (platform::WinHandle h : windows_.TopLevelWindows())
      if (windows_.ClassName(h) == platform::kPopupMenuClass) {
        windows_.InjectKey(platform::kKeyEscape, true);
        windows_.InjectKey(platform::kKeyEscape, false);
        return true;
      }
    return false;
  }
  // A tap-and-hold on the map at `en` (the map window's coordinates), the
  // test clock running until the menu opens at the release; `con_menu` then
  // acts on the open menu once (by default it is left with Escape).
  void Mantiene_En_Mapa(platform::Point en, const std::function<void()>& con_menu = nullptr) {
    bool abierto = false;
    display_.SetIdleHook([&] {
      const std::vector<platform::WinHandle> ventanas = windows_.TopLevelWindows();
      const bool hay = std::any_of(ventanas.begin(), ventanas.end(), [&](platform::WinHandle h) {
        return windows_.ClassName(h) == platform::kPopupMenuClass;
      });
      if (hay && !abierto) {
        abierto = true;
        if (con_menu) con_menu();
        else Cierra_Popup();
      } else if (!hay) {
        clock_.Advance(50);
      }
    });
    const platform::Point p = windows_.ClientToScreen(principal_->Mapa().Ventana(), en);
    windows_.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
    windows_.RunUntilIdle();
    windows_.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
    windows_.RunUntilIdle();
    display_.SetIdleHook(nullptr);
  }

  std::unique_ptr<TGanchosVentana> ganchos_;
  std::unique_ptr<TVisor_TarvolinPocket> visor_;
  std::unique_ptr<TVentanaPrincipal> principal_;
  std::unique_ptr<TInterfazProgramas> interfaz_;
};

}  // namespace uitest
