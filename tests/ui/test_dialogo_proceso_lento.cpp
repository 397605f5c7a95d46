// The progress dialog of slow tasks on the headless screen, on a test clock: the
// display's idle hook moves the clock whenever the dialog's loop would wait, so
// the 500 ms timer and the 20 s abandon run without sleeping.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>

#include "graphics/dib.h"
#include "graphics/gui_look.h"
#include "graphics/screen_snapshot.h"
#include "live/proceso_lento.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "platform/display_headless.h"
#include "platform/thread.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/golden.h"
#include "tests/common/wait.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/idioma_prueba.h"
#include "ui/dialogo_proceso_lento.h"

namespace {

using platform::Dialog;

// A task that reports `pasos` of a range of 10, moves the clock past the grace
// of 300 ms (its work so far), then runs until the gate opens; it stops early on
// Cancel only when it listens.
struct Tarea {
  int pasos = 5;
  uint32_t trabajo_ms = 5000;
  bool escucha_cancelar = false;
  platform::Event puerta{false, false};
  std::atomic<uint64_t> despierta_en{0};  // test-clock time the work ends at
  std::atomic<bool> esperando{false};     // the work is done, the worker waits for the gate
  std::atomic<TMonitorProc*> monitor{nullptr};  // ended once the run is over
};

bool Ejecuta(void* datos, DString&, TMonitorProc* monitor) {
  auto* t = static_cast<Tarea*>(datos);
  t->monitor = monitor;
  monitor->Start(10);
  monitor->SetText("Reading points");
  for (int i = 0; i < t->pasos; ++i) monitor->Advance();
  t->despierta_en = platform::MonotonicMillis() + t->trabajo_ms;
  platform::SleepMillis(t->trabajo_ms);
  t->esperando = true;
  bool completa = true;
  while (completa && !t->puerta.Wait(5))
    if (t->escucha_cancelar && monitor->IsCancelled()) completa = false;
  return completa;
}

class DialogoProgreso : public ::testing::Test {
 protected:
  virtual int Dpi() const { return 96; }
  void SetUp() override {
    InstallGuiLook();
    windows_ = std::make_unique<platform::WindowSystem>(
        platform::ScreenModel{240 * Dpi() / 96, 320 * Dpi() / 96, Dpi()}, display_);
    anterior_ = platform::SetDialogDriver([this](Dialog& d) {
      ++abiertos_;
      dialogo_ = &d;
    });
    display_.SetIdleHook([this] { Ocioso(); });
  }
  void TearDown() override {
    platform::SetDialogDriver(anterior_);
    Termina_Procesos_Lentos();
  }

  // The dialog's loop has nothing to do: look at the dialog, then let time pass.
  void Ocioso() {
    if (dialogo_ != nullptr && alOcio_) alOcio_(*dialogo_);
    reloj_.Advance(100);
  }
  bool Visible(int id) { return windows_->IsVisible(dialogo_->Item(id)); }

  uitest::IdiomaCargado idioma_;
  platform::ManualClock reloj_;
  platform::ScopedClock instalado_{reloj_};
  platform::HeadlessDisplay display_;
  std::unique_ptr<platform::WindowSystem> windows_;
  dlgtest::ProgresoInstalado progreso_{true};
  platform::DialogDriver anterior_;
  int abiertos_ = 0;
  Dialog* dialogo_ = nullptr;
  std::function<void(Dialog&)> alOcio_;
};

TEST_F(DialogoProgreso, AShortTaskShowsNoDialog) {
  Tarea corta;
  corta.trabajo_ms = 50;
  corta.puerta.Set();
  DString error;
  EXPECT_TRUE(Ejecuta_Proceso_Lento(Ejecuta, &corta, error, "m", "t", true));
  EXPECT_EQ(abiertos_, 0);
}

// The same at both screen resolutions.
class DialogoProgresoDpi : public DialogoProgreso, public ::testing::WithParamInterface<int> {
 protected:
  int Dpi() const override { return GetParam(); }
};

// A short message on one line; a file name longer than the box is wide,
// without a blank, wrapped whole with the bar and Cancel beneath it.
TEST_P(DialogoProgresoDpi, GoldenBarOfALongTaskAndTheDialogClosesWhenItEnds) {
  struct Caso {
    std::string mensaje;
    const char* golden;
  };
  const Caso casos[] = {
      {"Loading track.trk", "ui/progress_"},
      {"Loading Travesia_Pirenaica_GR11_etapa_03_de_Candanchu_a_Sallent_de_Gallego_grabada_con_el_GPS.gpx",
       "ui/progress_long_"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    Tarea larga;
    const DString titulo = LanguageText("ZarerADE", 1);
    bool mirado = false;
    platform::WinHandle marco = 0;
    alOcio_ = [&](Dialog& d) {
      if (mirado || !Visible(kProgresoBarra)) return;
      mirado = true;
      marco = d.Frame();
      EXPECT_EQ(d.Id(), kDialogoProgreso);
      EXPECT_EQ(d.Caption(), titulo.Text());
      EXPECT_EQ(d.ItemText(kProgresoMensaje), c.mensaje);
      EXPECT_EQ(d.ItemText(kProgresoTexto), "Reading points");
      EXPECT_TRUE(Visible(platform::kIdCancel));
      auto* barra = d.Control<platform::ProgressBar>(kProgresoBarra);
      ASSERT_NE(barra, nullptr);
      EXPECT_EQ(barra->High(), 10000);
      EXPECT_EQ(barra->Pos(), 5000);
      TDibIG picture;
      ASSERT_TRUE(ScreenToBitmap(windows_->ScreenSurface(), picture));
      EXPECT_TRUE(golden::MatchesGolden(picture, c.golden + std::to_string(Dpi()) + "dpi"));
      larga.puerta.Set();
    };
    DString error;
    EXPECT_TRUE(Ejecuta_Proceso_Lento(Ejecuta, &larga, error, c.mensaje.c_str(), titulo.Text(), true));
    EXPECT_TRUE(mirado);
    EXPECT_FALSE(windows_->IsWindow(marco)) << "the dialog closed when the task ended";
    alOcio_ = nullptr;
    dialogo_ = nullptr;
  }
  EXPECT_EQ(abiertos_, 2);
}

INSTANTIATE_TEST_SUITE_P(Dpi, DialogoProgresoDpi, ::testing::Values(96, 192));

TEST_F(DialogoProgreso, ACancelledTaskThatStopsMovingIsAbandonedTwentySecondsAfterItsLastMove) {
  Tarea colgada;
  uint64_t ultimo_movimiento = 0, cancelado_en = 0;
  alOcio_ = [&](Dialog& d) {
    if (!Visible(kProgresoBarra)) return;
    if (ultimo_movimiento == 0) ultimo_movimiento = platform::MonotonicMillis();
    // Cancel 5 s after the last move: the count still runs from the move.
    if (cancelado_en == 0 && platform::MonotonicMillis() >= ultimo_movimiento + 5000) {
      cancelado_en = platform::MonotonicMillis();
      d.Press(platform::kIdCancel);
      EXPECT_FALSE(windows_->IsEnabled(d.Item(platform::kIdCancel)));
    }
  };
  DString error;
  EXPECT_FALSE(Ejecuta_Proceso_Lento(Ejecuta, &colgada, error, "m", "t", true));
  const uint64_t fin = platform::MonotonicMillis();
  EXPECT_STREQ(error.Text(), "The thread does not respond");
  ASSERT_NE(cancelado_en, 0u);
  // Given up at the first 500 ms tick more than 20 s after the last move.
  EXPECT_EQ(fin - ultimo_movimiento, 20500u);
  EXPECT_FALSE(Hay_Proceso_Lento());
  // The worker runs on unobserved and later ends on the record it still holds.
  EXPECT_EQ(Procesos_Lentos_Abandonados(), 1);
  colgada.puerta.Set();
  EXPECT_TRUE(testenv::WaitUntil([] { return Procesos_Lentos_Abandonados() == 0; }));
}

TEST_F(DialogoProgreso, ATaskThatHearsCancelEndsWithTheCancelledText) {
  Tarea atenta;
  atenta.escucha_cancelar = true;
  bool cancelada = false;
  alOcio_ = [&](Dialog& d) {
    // The test clock waits for the worker wherever the worker must act (wake
    // from its work, hear Cancel): a worker scheduled late must not be abandoned
    // by test time that passed in a few real milliseconds. Cancel is pressed
    // once the worker waits in real time.
    if (cancelada) {
      EXPECT_TRUE(testenv::WaitUntil([&] { return atenta.monitor.load()->IsFinished(); }));
      return;
    }
    const uint64_t despierta = atenta.despierta_en;
    if (despierta != 0 && platform::MonotonicMillis() >= despierta) {
      EXPECT_TRUE(testenv::WaitUntil([&] { return atenta.esperando.load(); }));
    }
    if (atenta.esperando && Visible(kProgresoBarra) && windows_->IsEnabled(d.Item(platform::kIdCancel))) {
      d.Press(platform::kIdCancel);
      cancelada = true;
    }
  };
  DString error;
  EXPECT_FALSE(Ejecuta_Proceso_Lento(Ejecuta, &atenta, error, "m", "t", true));
  EXPECT_STREQ(error.Text(), LanguageText("ZarerADE", 81).Text());
  EXPECT_EQ(Procesos_Lentos_Abandonados(), 0);
}

// A task in phases starts a range for each, and starting a range clears a
// Cancel it has not heard yet: the dialog offers Cancel again rather than
// leaving it pressed for nothing.
struct Fases {
  std::atomic<int> fase{0};
  std::atomic<bool> oyo_cancelar{false};
  std::atomic<TMonitorProc*> monitor{nullptr};  // ended once the run is over
};

bool DosFases(void* datos, DString&, TMonitorProc* monitor) {
  auto* f = static_cast<Fases*>(datos);
  f->monitor = monitor;
  monitor->Start(10);
  monitor->Advance();
  platform::SleepMillis(1000);  // its work so far, past the grace before the dialog
  f->fase = 1;
  if (!testenv::WaitUntil([&] { return monitor->IsCancelled(); })) return true;
  monitor->Start(10);  // the next phase
  monitor->Advance();
  f->fase = 2;
  f->oyo_cancelar = testenv::WaitUntil([&] { return monitor->IsCancelled(); });
  return false;
}

TEST_F(DialogoProgreso, CancelIsOfferedAgainWhenANewRangeClearedTheFirstOne) {
  Fases fases;
  int pulsado = 0;
  alOcio_ = [&](Dialog& d) {
    if (!Visible(kProgresoBarra)) return;
    // The test clock waits for the worker wherever it must act (start its next
    // phase, hear the second Cancel): test time that passes in a few real
    // milliseconds must not get a worker scheduled late abandoned.
    if (pulsado == 1) {
      EXPECT_TRUE(testenv::WaitUntil([&] { return fases.fase.load() == 2; }));
    }
    if (pulsado == 2) {
      EXPECT_TRUE(testenv::WaitUntil([&] { return fases.monitor.load()->IsFinished(); }));
    }
    if (pulsado < 2 && windows_->IsEnabled(d.Item(platform::kIdCancel))) {
      d.Press(platform::kIdCancel);
      ++pulsado;
    }
  };
  DString error;
  EXPECT_FALSE(Ejecuta_Proceso_Lento(DosFases, &fases, error, "m", "t", true));
  EXPECT_EQ(pulsado, 2);
  EXPECT_TRUE(fases.oyo_cancelar);
  EXPECT_STREQ(error.Text(), LanguageText("ZarerADE", 81).Text());
}

// A task may advance past the range it announced: the bar stays full.
TEST_F(DialogoProgreso, ABarPastItsRangeStaysFull) {
  TMonitorProc monitor;
  monitor.Start(1);
  monitor.Advance(30000000);
  int posicion = -1;
  alOcio_ = [&](Dialog& d) {
    if (posicion >= 0 || !Visible(kProgresoBarra)) return;
    posicion = d.Control<platform::ProgressBar>(kProgresoBarra)->Pos();
    monitor.SetFinished(true);
  };
  bool abandonar = true;
  ASSERT_TRUE(Dialogo_Proceso_Lento(&monitor, "m", "t", abandonar));
  EXPECT_FALSE(abandonar);
  EXPECT_EQ(posicion, 10000);
}

// Dialog 180 over a private settings store.
class ConectarCada : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGuiLook();
    windows_ = std::make_unique<platform::WindowSystem>(platform::ScreenModel{}, display_);
    Config().GPRS_Sending_Timing.Set(30);
  }
  void TearDown() override { platform::SetDialogDriver(nullptr); }
  dlgtest::ProgresoInstalado progreso_{true};
  platform::HeadlessDisplay display_;
  std::unique_ptr<platform::WindowSystem> windows_;
};

TEST_F(ConectarCada, OnlyAValueAboveThreeIsStored) {
  struct Caso {
    const char* texto;
    bool cierra;
    int guardado;
  };
  // A number beyond the int range counts as the nearest int, never as what is
  // left of it after cutting (4294967300 is not 4).
  const Caso casos[] = {{"3", false, 30},         {"abc", false, 30},           {"4", true, 4},
                        {"120", true, 120},       {"4294967300", true, INT_MAX}, {"-4294967292", false, 30}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    Config().GPRS_Sending_Timing.Set(30);
    bool sigue_abierto = false;
    platform::SetDialogDriver([&](Dialog& d) {
      EXPECT_EQ(d.ItemText(kConectarEtiqueta), "Connect every...");
      EXPECT_EQ(d.ItemText(kConectarSegundos), "30");
      d.SetItemText(kConectarSegundos, c.texto);
      d.Press(platform::kIdOk);
      sigue_abierto = !d.Ended();
      if (sigue_abierto) d.Press(platform::kIdCancel);
    });
    EXPECT_EQ(Dialogo_Conectar_Cada(), c.cierra ? 1 : 2);
    EXPECT_EQ(sigue_abierto, !c.cierra);
    EXPECT_EQ(Config().GPRS_Sending_Timing.Value(), c.guardado);
  }
}

}  // namespace
