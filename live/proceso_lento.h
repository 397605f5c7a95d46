#pragma once
// The slow-task runner: long operations started from the user interface (map
// folder scans, element loads and saves, workspace restores, downloads) run
// through Ejecuta_Proceso_Lento, either at once on the calling thread or on a
// worker thread while the calling (UI) thread shows the progress dialog. The task
// reports progress and learns of cancellation through its TMonitorProc.
//
// Lifetimes: the worker, its monitor, its result and its error text live in one
// shared record held by the worker thread until that thread has ended. A run
// whose task ignores Cancel for more than 20 s is abandoned: the caller gets its
// answer and the worker goes on alone, still holding that record, so it never
// writes into freed memory. Abandoned workers are collected once they end, and
// Termina_Procesos_Lentos joins the ones left at exit. What the task's own user
// data points to is the caller's business: an abandoned task may still use it.
//
// Threads: the runner's calls belong to the UI thread; the task runs on the worker
// (or inline) and talks to the UI only through the monitor.
#include <cstdint>
#include <memory>

#include "core/dstring.h"
#include "core/thread.h"
#include "services/monitor.h"

// A task: the caller's data, the error text to write on failure, the monitor to
// report to (never null). True on success. It may throw a DString or a C string
// as its error.
using TFuncionProcesoLento = bool (*)(void* datos, DString& error, TMonitorProc* monitor);

// What a worker and the UI thread share; kept alive by both until each is done with it.
struct TEstadoProcesoLento;

// The worker thread of one run (thread name "TTareaProcesosLentos").
class TTareaProcesosLentos : public TThreadQJX {
 public:
  TTareaProcesosLentos(TFuncionProcesoLento tarea, std::shared_ptr<void> datos);
  ~TTareaProcesosLentos() override;

  // Runs the task once; a thrown DString or C string becomes the error text
  // "Exception TTareaProcesosLentos::Execute <text>", anything else
  // "Undefined error in TTareaProcesosLentos::Execute", each with result false.
  // Then marks the run done and the monitor ended (which closes the dialog).
  int Execute();
  void Run() override { Execute(); }

  TMonitorProc& Monitor();
  // Set once the task has returned or thrown.
  bool Hecho() const;
  // Waits for the task to end until the current clock's monotonic count reaches
  // `limite_ms` (kSinLimite: without limit); true when it has ended.
  static constexpr uint64_t kSinLimite = UINT64_MAX;
  bool Espera_Hasta(uint64_t limite_ms);
  // Read only after Hecho() turned true.
  bool Resultado() const;
  const DString& Error() const;

 private:
  std::shared_ptr<TEstadoProcesoLento> estado_;
};

// One place where a run lives: its worker (null while free).
struct TSlotProcesoLento {
  std::unique_ptr<TTareaProcesosLentos> worker;
};

// Runs `tarea`. Inline (`en_thread` false): on the calling thread, no dialog, no
// slot. On a worker: in a new private slot (`slot_privado`, what every caller
// asks) or in the one shared slot. A private run that ends within 300 ms of the
// current clock shows no dialog; otherwise the progress dialog (message
// `mensaje`, title `titulo`) runs until the task ends or is abandoned.
// `error` receives the task's error text; a task that failed silently after
// Cancel gets the cancelled-operation text, an abandoned one "The thread does not
// respond", a refused shared slot "Cannot start a new process because there is an
// other one on.". Returns the task's result (false when abandoned or refused).
// `datos` must outlive the worker, which an abandoned run does not wait for: a
// caller whose data lives on its stack passes it shared instead (below).
bool Ejecuta_Proceso_Lento(TFuncionProcesoLento tarea, void* datos, DString& error, const char* mensaje,
                           const char* titulo, bool en_thread, bool slot_privado = true);
// The same with the data kept alive by the run's record until the worker ends.
bool Ejecuta_Proceso_Lento(TFuncionProcesoLento tarea, std::shared_ptr<void> datos, DString& error,
                           const char* mensaje, const char* titulo, bool en_thread, bool slot_privado = true);

// True while a run is on a worker.
bool Hay_Proceso_Lento();

// Destroys the slot's worker, when there is one, after it has ended.
void Libera_Proceso_Lento(TSlotProcesoLento& slot);

// At exit: frees the shared slot and waits for every abandoned worker to end.
void Termina_Procesos_Lentos();
// Abandoned workers still running (tests).
int Procesos_Lentos_Abandonados();

// The progress dialog of a run on a worker, installed by the dialogs layer: shows
// the monitor until it has ended, or until the user cancelled and nothing moved
// for more than 20 s (`abandonar` true). False when it cannot be shown; the
// runner then waits for the task behind the wait cursor. Without one installed,
// no dialog can be shown.
using DialogoProcesoLento = bool (*)(TMonitorProc* monitor, const char* mensaje, const char* titulo,
                                     bool& abandonar);
// Installs the dialog (null: none); gives the one it replaces.
DialogoProcesoLento Instala_Dialogo_Proceso_Lento(DialogoProcesoLento dialogo);
