#pragma once
// The start and the end of the program, in one place and in their order:
//   environment (settings, then the log with its start line), single instance,
//   splash, language, datums, projections with the other start-up loads, the
//   lower layers' hooks, viewer and model, window shell, first-run language
//   choice, plug-ins, map scan, deferred start, message loop;
// and at the end the threads stopped and joined, then what the start made
// released in the reverse order. docs/hooks.md lists every hook a lower layer
// offers, with the step that installs it.
//
// The steps that belong to the application window (splash, viewer and model,
// window shell, language chooser, map scan, deferred start, message loop) are
// the members of TPasosVentana; an empty member is a step not built yet and is
// skipped. Without a message loop the start prints what it set up and ends.
//
// Threads: the UI thread, except the single-instance listener, which only
// hands what it receives to TEntregaInstancia.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/instancia_unica.h"
#include "core/dstring.h"
#include "platform/single_instance.h"

class TThreadPitidos;
class TAvisosRutaVoz;

enum class TPasoArranque {
  kEntorno,
  kInstanciaUnica,
  kSplash,
  kIdioma,
  kDatums,
  kCargasArranque,
  kGanchos,
  kVisorYModelo,
  kVentanas,
  kEleccionIdioma,
  kPlugIns,
  kBusquedaMapas,
  kInicioDiferido,
  kBucle,
  kFin,
};
const char* Nombre_Paso(TPasoArranque paso);

class TPrograma;

// The window's steps. Each gets the program; a false answer from one that can
// fail ends the start (it has shown why), with exit code 1.
struct TPasosVentana {
  std::function<void(TPrograma&)> splash;
  std::function<bool(TPrograma&)> visor_y_modelo;
  // The window shell: the main window with its bars, the map and panels
  // windows; it also installs the hooks that need a window (docs/hooks.md).
  std::function<bool(TPrograma&)> ventanas;
  // Runs only on the first run (Primera_Vez()).
  std::function<void(TPrograma&)> eleccion_idioma;
  std::function<void(TPrograma&)> busqueda_mapas;
  // The deferred start, queued; after it, what later starts hand over
  // (Entrega_Instancia()) and other programs' requests reach the main window.
  std::function<void(TPrograma&)> inicio_diferido;
  // The message loop; its answer is the program's exit code.
  std::function<int(TPrograma&)> bucle;
  // The window's part of the end, first of all, once the window step has run:
  // the GPS sources stopped (their real-time threads joined) and the window
  // shell destroyed.
  std::function<void(TPrograma&)> fin;
};

class TPrograma {
 public:
  explicit TPrograma(TPasosVentana pasos = {});
  ~TPrograma();
  TPrograma(const TPrograma&) = delete;
  TPrograma& operator=(const TPrograma&) = delete;

  // The start, in order, then the loop; the program's exit code (0 as well
  // when the arguments went to the running program).
  int Arranca_Programa(const std::vector<std::string>& argumentos);
  // The end: the window's end step, then the threads stopped and joined
  // (listener, slow tasks, sound, sender, tile readers), then the hooks that point at objects made here removed and
  // those objects released, last made first. Safe to call twice.
  void Termina_Programa();

  // Called as each step begins (tests record the order).
  std::function<void(TPasoArranque)> observador;

  const std::vector<std::string>& Argumentos() const { return argumentos_; }
  // The language was never chosen (the setting was negative).
  bool Primera_Vez() const { return primera_vez_; }
  TEntregaInstancia& Entrega_Instancia() { return entrega_; }
  TThreadPitidos* Pitidos() const { return pitidos_.get(); }

 private:
  void Paso(TPasoArranque paso);
  bool Instancia_Unica();
  bool Cargas_Arranque(DString& error);
  void Instala_Ganchos();
  void Carga_PlugIns();

  TPasosVentana pasos_;
  std::vector<std::string> argumentos_;
  bool primera_vez_ = false;
  bool terminado_ = false;
  bool ventanas_ = false;  // the window step ran: its end runs too
  bool ganchos_ = false;  // this start installed the hooks: its end removes them
  TEntregaInstancia entrega_;
  platform::SingleInstance instancia_;
  std::unique_ptr<TThreadPitidos> pitidos_;
  std::unique_ptr<TAvisosRutaVoz> avisos_ruta_;
};
