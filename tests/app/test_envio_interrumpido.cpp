// A waypoint upload from the handheld viewer (command 1005) to the receiver
// that is also GPS source 0, through the real source thread and transfer
// thread on a pseudo-terminal: the receiver stops answering midway, the user
// is told the upload failed, and source 0 runs again afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/visor_pocket.h"
#include "devices/dialogo_transferencia.h"
#include "elements/balizas.h"
#include "devices/datos_gps_actual.h"
#include "live/control_flota.h"
#include "live/movil_moving_map.h"
#include "platform/clock.h"
#include "platform/ui_queue.h"
#include "services/config.h"
#include "tests/app/guion_usuario.h"
#include "tests/app/puerto_principal.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/devices/garmin_fixture.h"
#include "tests/devices/transferencia.h"

namespace {

// The transfer dialog presented as the window's host presents it, its message
// boxes noted: the headless host's loop with a view that records them. What
// `durante` answers when the transfer starts is noted too.
class AnfitrionConCajas : public TAnfitrionTransferencia, public TVistaTransferencia {
 public:
  struct Caja {
    std::string texto;
    bool fallo;
  };
  AnfitrionConCajas() : sin_ventana_(Anfitrion_Transferencia()) { Instala_Anfitrion_Transferencia(this); }
  ~AnfitrionConCajas() override { Instala_Anfitrion_Transferencia(nullptr); }
  int Ejecuta(TDialogoTransferencia& dialogo) override {
    if (durante) notados.push_back(durante());
    dialogo.Pon_Vista(this);
    return sin_ventana_.Ejecuta(dialogo);
  }
  void Mensaje(const char* texto, const char*, bool fallo) override { cajas.push_back({texto, fallo}); }
  std::vector<Caja> cajas;
  std::function<bool()> durante;
  std::vector<bool> notados;

 private:
  TAnfitrionTransferencia& sin_ventana_;
};

// The viewer tests' settings, on the system clock: the source and the
// transfer wait on the serial line in real time.
class EnvioInterrumpido : public visortest::PruebaVisor {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    timeout_garmin_ = Config().Comm_Timeout_Garmin.Value();
    // Each unanswered waypoint is tried 5 times: a short wait keeps the test short.
    Config().Comm_Timeout_Garmin.Set(300);
  }
  void TearDown() override {
    Config().Comm_Timeout_Garmin.Set(timeout_garmin_);
    PruebaVisor::TearDown();
  }
  platform::ScopedClock sistema_{platform::SystemClock()};
  int timeout_garmin_ = 500;
};

// The mobile of source 0, or null.
TControlFlota::Movil Movil_Fuente_0(TControlFlota& flota) {
  for (const TControlFlota::Movil& m : flota.Moviles())
    if (m->Instantanea().fuente == 0) return m;
  return nullptr;
}

// A receiver that is polled for its position (no PVT stream), takes two of the
// five waypoints sent and then hears nothing until a host connects anew.
TEST_F(EnvioInterrumpido, AnUploadThatStopsMidwayIsReportedAndSourceZeroRunsAgain) {
  devtest::ReceptorGarmin receptor(
      R"({"product": 130, "version": 300, "description": "eTrex", "caps": "L001 A010 A100 D108",
          "position": {"lat": 41.5, "lon": 2.25}, "date": [2024, 6, 1, 10, 0, 0], "quiet_after_waypoints": 2})");
  if (!receptor.Listo()) MISSING_REFERENCE() << "python3 for the scripted receiver";
  apptest::PuertoPrincipal puerto(receptor.Ruta(), "Garmin");
  AnfitrionConCajas anfitrion;
  apptest::GuionUsuario guion;
  platform::ScreenModel pantalla;
  pantalla.dpi = 96;
  pantalla.width = 240;
  pantalla.height = 320;
  TVisor_TarvolinPocket visor(pantalla);
  visor.Pon_Ficheros(&guion);
  auto cola = std::make_shared<platform::UiQueue>();
  cola->OpenWindow(1);
  visor.Asigna_Ventana(cola, 1);
  TBalizas* set = visor.Retorna_Balizas_Actual();
  for (int i = 0; i < 5; ++i) {
    auto* b = new TBaliza(set);
    b->nombre = ("W" + std::to_string(i + 1)).c_str();
    b->posicion = visortest::Utm(490000 + 2000 * i, visortest::kNorte);
    set->Anyade_Baliza(b, -1, false);
  }

  // The moving map on: source 0's fixes reach its mobile. The mobile turns
  // active when its source starts, before a fix: a fix is seen by its position.
  visor.Ejecuta_Comando(201, 0, "");
  const auto activo = [&] {
    const TControlFlota::Movil m = Movil_Fuente_0(visor.Flota);
    return m != nullptr && m->Instantanea().activo;
  };
  const auto con_fix = [&] {
    const TControlFlota::Movil m = Movil_Fuente_0(visor.Flota);
    if (m == nullptr) return false;
    const TDatosMovilMovingMap::TInstantanea i = m->Instantanea();
    return i.activo && i.fix.fix_valid != 0 && std::fabs(i.fix.position.lat - 41.5) < 1e-6;
  };
  ASSERT_TRUE(testenv::WaitUntil(con_fix));

  // Meanwhile source 0 is stopped and its mobile inactive. Its last fix is
  // blanked there, so only a fix taken after the upload brings it back.
  anfitrion.durante = [&] {
    const bool parado = !visor.Flota.Fuente_Activa(0) && !activo();
    if (const TControlFlota::Movil m = Movil_Fuente_0(visor.Flota)) m->Pon_Actual(TDatosGPSActual());
    return parado;
  };
  ASSERT_TRUE(visor.Ejecuta_Comando(1005, 0, ""));
  EXPECT_EQ(anfitrion.notados, std::vector<bool>{true});
  // Two waypoints were taken; the third went unanswered and ended the upload.
  EXPECT_EQ(receptor.Almacen("W ").size(), 2u);
  ASSERT_EQ(anfitrion.cajas.size(), 1u);
  EXPECT_TRUE(anfitrion.cajas[0].fallo);
  EXPECT_EQ(anfitrion.cajas[0].texto, devtest::Com(1));
  EXPECT_TRUE(guion.vistos.empty()) << guion.vistos[0].texto;

  // The source runs again and its new fixes reach the mobile.
  EXPECT_TRUE(visor.Flota.Fuente_Activa(0));
  EXPECT_TRUE(testenv::WaitUntil(con_fix));

  visor.Flota.Vacia_Flota();
  cola->CloseWindow(1);
}

}  // namespace
