#include "live/proceso_lento.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "services/file_finder.h"
#include "services/idioma.h"

struct TEstadoProcesoLento {
  TFuncionProcesoLento tarea = nullptr;
  std::shared_ptr<void> datos;
  TMonitorProc monitor;
  // The result and the error text are written by the worker before `hecho`
  // turns true, and read by the UI only after it has seen it.
  std::atomic<bool> hecho{false};
  bool resultado = false;
  DString error;
  platform::Event fin{false, false};
};

namespace {

constexpr uint32_t kEsperaSinDialogoMs = 300;
// How long one wait on the worker lasts before the clock is read again, so that
// a test clock moved by another thread is seen.
constexpr uint32_t kPasoEsperaMs = 10;

std::atomic<DialogoProcesoLento> g_dialogo{nullptr};
// Runs in private slots, counted rather than flagged: a run started while
// another one's dialog is open must not end the busy state of both.
std::atomic<int> g_ocupados{0};
TSlotProcesoLento g_slot_compartido;

// Abandoned workers, kept until their thread has ended.
std::mutex g_abandonados_mutex;
std::vector<std::unique_ptr<TTareaProcesosLentos>> g_abandonados;

void Recoge_Abandonados(bool esperar) {
  std::vector<std::unique_ptr<TTareaProcesosLentos>> acabados;
  {
    std::lock_guard<std::mutex> lock(g_abandonados_mutex);
    auto fin = std::stable_partition(g_abandonados.begin(), g_abandonados.end(),
                                     [&](const auto& w) { return !esperar && w->IsBusy() != 0; });
    for (auto it = fin; it != g_abandonados.end(); ++it) acabados.push_back(std::move(*it));
    g_abandonados.erase(fin, g_abandonados.end());
  }
  // Destroying a worker joins its thread (outside the lock: it may take long).
  acabados.clear();
}

void Abandona(TSlotProcesoLento& slot) {
  std::lock_guard<std::mutex> lock(g_abandonados_mutex);
  g_abandonados.push_back(std::move(slot.worker));
}

}  // namespace

TTareaProcesosLentos::TTareaProcesosLentos(TFuncionProcesoLento tarea, std::shared_ptr<void> datos)
    : TThreadQJX("TTareaProcesosLentos"), estado_(std::make_shared<TEstadoProcesoLento>()) {
  estado_->tarea = tarea;
  estado_->datos = std::move(datos);
}

TTareaProcesosLentos::~TTareaProcesosLentos() {
  // The base joins the thread; it must be done before the record goes.
  if (handle.joinable()) handle.join();
}

int TTareaProcesosLentos::Execute() {
  // The thread keeps its own share: the UI may drop the worker object's only after
  // this thread ended, but the record must outlive every write here.
  const std::shared_ptr<TEstadoProcesoLento> e = estado_;
  bool resultado = false;
  try {
    resultado = e->tarea(e->datos.get(), e->error, &e->monitor);
  } catch (const DString& texto) {
    e->error = "Exception TTareaProcesosLentos::Execute ";
    e->error.Append(texto);
    resultado = false;
  } catch (const char* texto) {
    e->error = "Exception TTareaProcesosLentos::Execute ";
    e->error.Append(texto != nullptr ? texto : "");
    resultado = false;
  } catch (...) {
    e->error = "Undefined error in TTareaProcesosLentos::Execute";
    resultado = false;
  }
  e->resultado = resultado;
  e->hecho.store(true, std::memory_order_release);
  e->monitor.SetFinished(true);
  e->fin.Set();
  return 1;
}

TMonitorProc& TTareaProcesosLentos::Monitor() { return estado_->monitor; }

bool TTareaProcesosLentos::Hecho() const { return estado_->hecho.load(std::memory_order_acquire); }

bool TTareaProcesosLentos::Espera_Hasta(uint64_t limite) {
  if (limite == kSinLimite) {
    while (!Hecho()) estado_->fin.Wait(platform::Event::kInfinite);
    return true;
  }
  while (!Hecho()) {
    const uint64_t ahora = platform::MonotonicMillis();
    if (ahora >= limite) return Hecho();
    estado_->fin.Wait(static_cast<uint32_t>(std::min<uint64_t>(limite - ahora, kPasoEsperaMs)));
  }
  return true;
}

bool TTareaProcesosLentos::Resultado() const { return estado_->resultado; }

const DString& TTareaProcesosLentos::Error() const { return estado_->error; }

DialogoProcesoLento Instala_Dialogo_Proceso_Lento(DialogoProcesoLento dialogo) { return g_dialogo.exchange(dialogo); }

bool Hay_Proceso_Lento() { return g_ocupados.load() > 0 || g_slot_compartido.worker != nullptr; }

void Libera_Proceso_Lento(TSlotProcesoLento& slot) { slot.worker.reset(); }

void Termina_Procesos_Lentos() {
  Libera_Proceso_Lento(g_slot_compartido);
  Recoge_Abandonados(true);
}

int Procesos_Lentos_Abandonados() {
  Recoge_Abandonados(false);
  std::lock_guard<std::mutex> lock(g_abandonados_mutex);
  return static_cast<int>(g_abandonados.size());
}

namespace {

// Runs the task on a worker of `slot` and waits for it as the dialog rules say.
// Returns the result; the slot keeps the worker unless it was abandoned.
bool Ejecuta_En_Slot(TSlotProcesoLento& slot, bool privado, TFuncionProcesoLento tarea, std::shared_ptr<void> datos,
                     DString& error, const char* mensaje, const char* titulo) {
  slot.worker = std::make_unique<TTareaProcesosLentos>(tarea, std::move(datos));
  TTareaProcesosLentos& w = *slot.worker;
  // Counted from before the start: a task may move a test clock at once.
  const uint64_t sin_dialogo_hasta = platform::MonotonicMillis() + kEsperaSinDialogoMs;
  if (w.Start() == 0) {
    // Without a thread the task runs here, as an inline run would.
    w.Execute();
  } else if (privado) {
    WaitCursor espera;
    w.Espera_Hasta(sin_dialogo_hasta);
  }
  if (!w.Hecho() || !privado) {
    bool abandonar = false;
    const DialogoProcesoLento dialogo = g_dialogo.load();
    const bool mostrado = dialogo != nullptr && dialogo(&w.Monitor(), mensaje, titulo, abandonar);
    if (mostrado && abandonar) {
      Abandona(slot);
      error = "The thread does not respond";
      return false;
    }
    // Also when the dialog's loop ended early (the program is quitting).
    WaitCursor espera;
    w.Espera_Hasta(TTareaProcesosLentos::kSinLimite);
  }
  error = w.Error();
  const bool resultado = w.Resultado();
  const bool cancelado = w.Monitor().IsCancelled();
  Libera_Proceso_Lento(slot);
  if (!resultado && error.IsEmpty() && cancelado) error = LanguageText("ZarerADE", 81);
  return resultado;
}

}  // namespace

bool Ejecuta_Proceso_Lento(TFuncionProcesoLento tarea, void* datos, DString& error, const char* mensaje,
                           const char* titulo, bool en_thread, bool slot_privado) {
  // Not owned: the caller keeps it alive.
  return Ejecuta_Proceso_Lento(tarea, std::shared_ptr<void>(std::shared_ptr<void>(), datos), error, mensaje, titulo,
                               en_thread, slot_privado);
}

bool Ejecuta_Proceso_Lento(TFuncionProcesoLento tarea, std::shared_ptr<void> datos, DString& error,
                           const char* mensaje, const char* titulo, bool en_thread, bool slot_privado) {
  Recoge_Abandonados(false);
  if (!en_thread) {
    TMonitorProc monitor;
    return tarea(datos.get(), error, &monitor);
  }
  if (!slot_privado) {
    if (g_slot_compartido.worker != nullptr) {
      error = "Cannot start a new process because there is an other one on.";
      return false;
    }
    return Ejecuta_En_Slot(g_slot_compartido, false, tarea, std::move(datos), error, mensaje, titulo);
  }
  g_ocupados.fetch_add(1);
  TSlotProcesoLento slot;
  const bool resultado = Ejecuta_En_Slot(slot, true, tarea, std::move(datos), error, mensaje, titulo);
  g_ocupados.fetch_sub(1);
  return resultado;
}
