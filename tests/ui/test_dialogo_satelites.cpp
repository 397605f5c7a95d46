// The satellites dialog: a transfer thread's sentences reach it as a copy the
// message owns (the sender's text is gone before the dialog reads it, which
// AddressSanitizer would catch), it refreshes from the fleet every 800 ms only
// when opened without a handle variable, and the variable is cleared after.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/datos_tarvolin.h"
#include "core/dstring.h"
#include "devices/evento_gps.h"
#include "devices/vista_satelites.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "tests/common/dialog_script.h"
#include "tests/ui/dialogos_util.h"
#include "ui/dialogo_satelites.h"

namespace {

class ModeloSatelites : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

// Three GSV sentences of a real capture (GPSmap-76S.log): 11 satellites.
constexpr const char* kGSV =
    "$GPGSV,3,1,11,01,78,221,47,03,09,042,00,04,05,242,00,06,04,149,00*70\r\n"
    "$GPGSV,3,2,11,13,37,235,48,20,41,333,46,22,65,081,46,24,02,205,00*7B\r\n"
    "$GPGSV,3,3,11,25,20,108,00,27,08,281,00,28,17,339,39,,,,*4C\r\n";

// A worker posts the sentences from a text of its own that it frees at once.
void Envia_Desde_Hilo(platform::WindowSystem& ws, platform::WinHandle destino) {
  std::thread hilo([&ws, destino] {
    auto texto = std::make_unique<std::string>(kGSV);
    ws.Post(destino, MSG_COMM_ERROR_GPS, 3, 0,
            std::make_unique<platform::PayloadOf<DString>>(DString(texto->c_str())));
    texto.reset();
  });
  hilo.join();
  ws.RunUntilIdle();
}

class DialogoSatelites : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::CargaEntorno(); }
  void TearDown() override { dlgtest::Restaura_Botones(); }
  platform::ManualClock reloj_{1717236000000};
  platform::ScopedClock instalado_{reloj_};
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
  ModeloSatelites modelo_;
};

TEST_F(DialogoSatelites, AThreadsSentencesArriveAsAnOwnedCopyAndNoTimerRuns) {
  std::atomic<platform::WinHandle> ventana{0};
  guitest::DialogScript guion;
  guion.Act(131, [&](platform::Dialog& d) {
    EXPECT_EQ(ventana.load(), d.Handle());
    Envia_Desde_Hilo(d.Windows(), ventana.load());
    const TVistaSatelites& v = VistaSatelites();
    ASSERT_EQ(v.Num_Satelites(), 11);
    EXPECT_EQ(v.Satelite(0).prn, 1);
    EXPECT_EQ(v.Satelite(0).elevation, 78);
    EXPECT_EQ(v.Satelite(0).azimuth, 221);
    EXPECT_EQ(v.hay_fix, 1);
    // No timer: 800 ms later the view still holds the thread's satellites.
    reloj_.Advance(1600);
    d.Windows().RunUntilIdle();
    EXPECT_EQ(VistaSatelites().Num_Satelites(), 11);
    d.Press(platform::kIdOk);
  });
  EXPECT_EQ(Dialogo_Satelites(&modelo_, &ventana), platform::kIdOk);
  EXPECT_EQ(ventana.load(), 0u);  // the thread must stop posting
}

TEST_F(DialogoSatelites, WithoutAHandleVariableItRereadsTheFleetEvery800Ms) {
  guitest::DialogScript guion;
  guion.Act(131, [&](platform::Dialog& d) {
    Envia_Desde_Hilo(d.Windows(), d.Handle());
    ASSERT_EQ(VistaSatelites().Num_Satelites(), 11);
    reloj_.Advance(kPeriodoSatelites);
    d.Windows().RunUntilIdle();
    EXPECT_EQ(VistaSatelites().Num_Satelites(), 0);  // the fleet has no fix
    d.Press(platform::kIdCancel);
  });
  EXPECT_EQ(Dialogo_Satelites(&modelo_, nullptr), platform::kIdCancel);
}

}  // namespace
