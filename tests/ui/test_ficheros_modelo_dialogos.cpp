// The data model with the dialogs' load and save: a waypoint file the user
// closes while its save still runs on a worker that the progress dialog gave up
// on stays alive until that worker ends (run under AddressSanitizer: a write
// into freed memory fails the run).
#include <gtest/gtest.h>

#include <atomic>

#include "app/datos_tarvolin.h"
#include "app/retencion_elementos.h"
#include "live/proceso_lento.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/ui/idioma_prueba.h"
#include "ui/ficheros_elementos.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/mensajes.h"

namespace {

class Modelo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

std::atomic<bool> g_borrado{false};
platform::Event g_puerta{false, false};
std::atomic<bool> g_empezado{false};

// A waypoint file whose save waits for the test, then writes into itself.
class BalizasLentas : public TBalizas {
 public:
  ~BalizasLentas() override { g_borrado = true; }
  bool Guarda_Como(const char*, DString&, TMonitorProc* monitor) override {
    monitor->Start(10);
    // Past the runner's quiet wait on the test clock, so the dialog comes up.
    platform::SleepMillis(1000);
    g_empezado = true;
    g_puerta.Wait(platform::Event::kInfinite);
    Anyade_Baliza(new TBaliza(this));
    Pon_Nombre("written");
    return true;
  }
};

bool Dialogo_Que_Abandona(TMonitorProc*, const char*, const char*, bool& abandonar) {
  abandonar = true;
  return true;
}

int Sin_Mensajes(unsigned, const DString&, const DString&, unsigned) { return 1; }

TEST(FicherosModeloDialogos, ClosedWaypointFileOutlivesTheAbandonedSave) {
  platform::ManualClock reloj;
  platform::ScopedClock instalado{reloj};
  uitest::IdiomaCargado idioma;
  Instala_Manejador_Mensajes(Sin_Mensajes, 0);
  const DialogoProcesoLento anterior = Instala_Dialogo_Proceso_Lento(Dialogo_Que_Abandona);
  {
    Modelo modelo;
    Instala_Ficheros_Dialogos(modelo);
    auto* set = new BalizasLentas;
    ASSERT_TRUE(modelo.Anyade_Balizas(set));
    const std::string path = testenv::ScratchDir() + "model_slow.wpt";
    EXPECT_FALSE(Guarda_Elemento_Fichero(ManejadorMensajes(), path.c_str(), set));
    // The runner gave up once the worker's sleep moved the clock; the worker may not have run on yet.
    EXPECT_TRUE(testenv::WaitUntil([] { return g_empezado.load(); }));
    EXPECT_EQ(Procesos_Lentos_Abandonados(), 1);
    // The user closes the file while the worker still holds it.
    EXPECT_TRUE(modelo.Cierra_Balizas(set));
    EXPECT_EQ(modelo.Busca_Balizas(set), nullptr);
    EXPECT_FALSE(g_borrado);
    // Once the worker has ended and been collected, the file goes.
    g_puerta.Set();
    EXPECT_TRUE(testenv::WaitUntil([] { return Procesos_Lentos_Abandonados() == 0; }));
    EXPECT_TRUE(g_borrado);
  }
  Instala_Dialogo_Proceso_Lento(anterior);
  Instala_Manejador_Mensajes(nullptr, 0);
  Instala_Retencion_Elementos(nullptr);
}

}  // namespace
