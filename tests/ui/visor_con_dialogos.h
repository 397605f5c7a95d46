#pragma once
// The handheld viewer of a 240 x 320 screen, headless, with this layer's
// dialogs and the command states they consult, and a folder of the test's own
// (emptied at its start): the set-up of the tests that reach the viewer's
// commands through their dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/estado_comandos.h"
#include "app/estado_comandos_modelo.h"
#include "app/visor_pocket.h"
#include "app/visor_pocket_estado.h"
#include "core/dstring.h"
#include "devices/lista_protocolos.h"
#include "graphics/gui_look.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/common/ajustes_guardados.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "ui/dialogos_pocket.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/visor_plugin_rasters.h"

namespace uitest {

class VisorConDialogos : public ::testing::Test {
 protected:
  static platform::ScreenModel Pantalla() { return {240, 320, 96}; }

  VisorConDialogos() : windows_(Pantalla(), display_), visor_(Pantalla()) {
    InstallGuiLook();
    dlgtest::CargaEntorno();
    visor_.vista.SetFixedRect(RectI(0, 0, 240, 320));
    visor_.vista.SetViewRect();
    visor_.dialogos = &dialogos_;
    carpeta_ = testenv::ScratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::remove_all(carpeta_);
    std::filesystem::create_directories(carpeta_);
  }
  ~VisorConDialogos() override { dlgtest::Restaura_Botones(); }

  // The program's plug-ins with the readers they bring, and the vector maps
  // that hang from raster maps, as the start installs them.
  static void Carga_PlugIns() {
    DString error;
    ListaPlugIns().Carga_PlugIns(error);
    Instala_Lectores_PlugIn();
    Instala_Mapas_Vectoriales();
  }

  // The dialogs store settings (the projection dialog's OK the default projection).
  testenv::AjustesGuardados ajustes_;
  // No progress box: the dialogs a test scripts are the same at any load.
  dlgtest::ProgresoInstalado progreso_{false};
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_;
  TVisor_TarvolinPocket visor_;
  TEstadoComandosPocket estado_visor_{visor_};
  TEstadoComandosModelo estado_datos_{visor_, ListaProtocolos()};
  TEstadoComandos estados_{estado_visor_, estado_datos_, Config()};
  TDialogosPocketVentana dialogos_{visor_, estados_};
  std::string carpeta_;
};

}  // namespace uitest
