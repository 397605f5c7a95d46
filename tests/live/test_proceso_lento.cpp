// The slow-task runner without a window system: the progress dialog is a test
// double that records its calls and, where a case needs it, plays the user.
#include <gtest/gtest.h>

#include <atomic>

#include "live/proceso_lento.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "services/idioma.h"
#include "tests/common/wait.h"

namespace {

// A task that sleeps `ms` on the current clock, optionally reporting a range.
struct Dormir {
  uint32_t ms = 0;
  bool resultado = true;
};

bool TareaDormir(void* datos, DString&, TMonitorProc* monitor) {
  auto* d = static_cast<Dormir*>(datos);
  monitor->Start(static_cast<int>(d->ms / 100 + 1));
  for (uint32_t t = 0; t < d->ms; t += 100) {
    platform::SleepMillis(100);
    monitor->Advance();
  }
  return d->resultado;
}

// A task that runs until the test opens its gate, then ends as `resultado` says.
struct Puerta {
  platform::Event abierta{false, false};
  std::atomic<bool> empezada{false};
  uint32_t avanza_reloj_ms = 0;  // moved on the test clock before waiting
  bool resultado = false;
  bool escucha_cancelar = false;
  bool terminada = false;  // written as the task ends
};

bool TareaPuerta(void* datos, DString&, TMonitorProc* monitor) {
  auto* p = static_cast<Puerta*>(datos);
  monitor->Start(10);
  if (p->avanza_reloj_ms != 0) platform::SleepMillis(p->avanza_reloj_ms);
  p->empezada = true;
  while (!p->abierta.Wait(5))
    if (p->escucha_cancelar && monitor->IsCancelled()) return false;
  p->terminada = true;
  return p->resultado;
}

// The dialog double: how it was called and what the "user" does.
struct DialogoDoble {
  int llamadas = 0;
  DString mensaje, titulo;
  bool puede_mostrarse = true;
  bool cancela = false;         // presses Cancel when it opens
  bool abandona = false;        // gives up at once
  bool termino_visto = false;   // saw the monitor's ended flag
  bool ocupado_visto = false;   // Hay_Proceso_Lento while the dialog was open
  Puerta* abre_al_abrir = nullptr;  // the task runs on until the dialog is there
};
DialogoDoble* g_doble = nullptr;

bool Dialogo(TMonitorProc* monitor, const char* mensaje, const char* titulo, bool& abandonar) {
  DialogoDoble& d = *g_doble;
  ++d.llamadas;
  d.mensaje = mensaje;
  d.titulo = titulo;
  d.ocupado_visto = Hay_Proceso_Lento();
  if (d.abre_al_abrir != nullptr) d.abre_al_abrir->abierta.Set();
  if (!d.puede_mostrarse) return false;
  if (d.cancela) monitor->Cancel();
  if (d.abandona) {
    abandonar = true;
    return true;
  }
  EXPECT_TRUE(testenv::WaitUntil([&] { return monitor->IsFinished(); }));
  d.termino_visto = monitor->IsFinished();
  return true;
}

class ProcesoLento : public ::testing::Test {
 protected:
  void SetUp() override {
    DString e;
    ASSERT_TRUE(Idioma().Configure(0, e)) << e.Text();
    g_doble = &doble_;
    anterior_ = Instala_Dialogo_Proceso_Lento(Dialogo);
  }
  void TearDown() override {
    Instala_Dialogo_Proceso_Lento(anterior_);
    g_doble = nullptr;
  }
  platform::ManualClock reloj_;
  platform::ScopedClock instalado_{reloj_};
  DialogoDoble doble_;
  DialogoProcesoLento anterior_ = nullptr;
};

TEST_F(ProcesoLento, AShortTaskEndsWithoutADialogAndALongOneShowsIt) {
  DString error;
  Dormir corta{50, true};
  EXPECT_TRUE(Ejecuta_Proceso_Lento(TareaDormir, &corta, error, "m", "t", true));
  EXPECT_EQ(doble_.llamadas, 0) << "a 50 ms task ends before the dialog would open";

  // The task moves the test clock past the 300 ms grace before it can end.
  Puerta larga;
  larga.avanza_reloj_ms = 5000;
  larga.resultado = true;
  doble_.abre_al_abrir = &larga;
  EXPECT_TRUE(Ejecuta_Proceso_Lento(TareaPuerta, &larga, error, "Loading x", "Tarvolin", true));
  EXPECT_EQ(doble_.llamadas, 1);
  EXPECT_STREQ(doble_.mensaje.Text(), "Loading x");
  EXPECT_STREQ(doble_.titulo.Text(), "Tarvolin");
  EXPECT_TRUE(doble_.termino_visto);
  EXPECT_TRUE(doble_.ocupado_visto);
  EXPECT_FALSE(Hay_Proceso_Lento());
}

TEST_F(ProcesoLento, AnInlineRunUsesNoSlotAndNoDialog) {
  DString error;
  struct Mira {
    bool ocupado = true;
  } mira;
  auto tarea = [](void* d, DString& e, TMonitorProc*) {
    static_cast<Mira*>(d)->ocupado = Hay_Proceso_Lento();
    e = "own text";
    return false;
  };
  EXPECT_FALSE(Ejecuta_Proceso_Lento(tarea, &mira, error, "m", "t", false));
  EXPECT_FALSE(mira.ocupado);
  EXPECT_STREQ(error.Text(), "own text");
  EXPECT_EQ(doble_.llamadas, 0);
}

TEST_F(ProcesoLento, ErrorTextsOfThrowingFailingAndCancelledTasks) {
  struct Caso {
    const char* nombre;
    TFuncionProcesoLento tarea;
    bool cancela;
    std::string error;
  };
  const std::string cancelado = LanguageText("ZarerADE", 81).Text();
  ASSERT_FALSE(cancelado.empty());
  const Caso casos[] = {
      {"C string", [](void*, DString&, TMonitorProc*) -> bool { throw "abc"; }, false,
       "Exception TTareaProcesosLentos::Execute abc"},
      {"DString", [](void*, DString&, TMonitorProc*) -> bool { throw DString("def"); }, false,
       "Exception TTareaProcesosLentos::Execute def"},
      {"other", [](void*, DString&, TMonitorProc*) -> bool { throw 7; }, false,
       "Undefined error in TTareaProcesosLentos::Execute"},
      {"silent after cancel", [](void*, DString&, TMonitorProc*) { return false; }, true, cancelado},
      {"own text after cancel",
       [](void*, DString& e, TMonitorProc*) {
         e = "disk full";
         return false;
       },
       true, "disk full"},
      {"silent without cancel", [](void*, DString&, TMonitorProc*) { return false; }, false, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The shared slot always shows the dialog, so the double can press Cancel.
    doble_.cancela = c.cancela;
    DString error("stale");
    EXPECT_FALSE(Ejecuta_Proceso_Lento(c.tarea, nullptr, error, "m", "t", true, false));
    EXPECT_EQ(error.Text(), c.error);
  }
}

// A second run started from inside the first one's dialog, as a command would
// be while the dialog's loop runs.
struct Segunda {
  Puerta* primera = nullptr;
  DString error;
  bool resultado = true;
};
Segunda* g_segunda = nullptr;

bool DialogoQueLanzaOtro(TMonitorProc*, const char*, const char*, bool&) {
  Segunda& s = *g_segunda;
  s.resultado = Ejecuta_Proceso_Lento(TareaPuerta, s.primera, s.error, "m", "t", true, false);
  s.primera->abierta.Set();
  return true;
}

TEST_F(ProcesoLento, TheSharedSlotTakesOneRunAtATime) {
  Puerta primera;
  primera.resultado = true;
  Segunda segunda;
  segunda.primera = &primera;
  g_segunda = &segunda;
  Instala_Dialogo_Proceso_Lento(DialogoQueLanzaOtro);
  DString error;
  EXPECT_TRUE(Ejecuta_Proceso_Lento(TareaPuerta, &primera, error, "m", "t", true, false));
  EXPECT_FALSE(segunda.resultado);
  EXPECT_STREQ(segunda.error.Text(), "Cannot start a new process because there is an other one on.");
  EXPECT_FALSE(Hay_Proceso_Lento());
  g_segunda = nullptr;
}

TEST_F(ProcesoLento, AnAbandonedWorkerEndsLaterOnItsOwnRecord) {
  // The task's data is shared with the run: the caller lets go of it at once.
  auto colgada = std::make_shared<Puerta>();
  colgada->avanza_reloj_ms = 1000;
  Puerta* puerta = colgada.get();
  doble_.cancela = true;
  doble_.abandona = true;
  DString error;
  EXPECT_FALSE(Ejecuta_Proceso_Lento(TareaPuerta, std::move(colgada), error, "m", "t", true));
  EXPECT_STREQ(error.Text(), "The thread does not respond");
  EXPECT_FALSE(Hay_Proceso_Lento()) << "the run is over although its worker still runs";
  EXPECT_EQ(Procesos_Lentos_Abandonados(), 1);
  // The worker now ends: it writes into its data, its result and the monitor,
  // all held by the record it shares, long after the runner and the caller let
  // go (ASan sees any write into freed memory).
  puerta->abierta.Set();
  EXPECT_TRUE(testenv::WaitUntil([] { return Procesos_Lentos_Abandonados() == 0; }));
  Termina_Procesos_Lentos();
}

TEST_F(ProcesoLento, WorkersLeftAtExitAreJoined) {
  Puerta colgada;
  colgada.avanza_reloj_ms = 1000;
  colgada.escucha_cancelar = false;
  doble_.abandona = true;
  DString error;
  EXPECT_FALSE(Ejecuta_Proceso_Lento(TareaPuerta, &colgada, error, "m", "t", true));
  std::thread abridor([&] {
    testenv::WaitUntil([&] { return colgada.empezada.load(); });
    colgada.abierta.Set();
  });
  Termina_Procesos_Lentos();
  EXPECT_EQ(Procesos_Lentos_Abandonados(), 0);
  abridor.join();
}

TEST_F(ProcesoLento, WithoutADialogTheRunnerWaitsForTheTask) {
  doble_.puede_mostrarse = false;
  Puerta larga;
  larga.avanza_reloj_ms = 2000;
  larga.resultado = true;
  doble_.abre_al_abrir = &larga;
  DString error;
  EXPECT_TRUE(Ejecuta_Proceso_Lento(TareaPuerta, &larga, error, "m", "t", true));
  EXPECT_EQ(doble_.llamadas, 1);
}

}  // namespace
