#pragma once
// The transfer dialog (template 108) as a controller: what it shows, how it reacts
// to the messages of its TThreadComm and to its buttons, and when it closes. A
// window presents it through TVistaTransferencia; the controller keeps every line's
// text itself, so it runs, and is tested, without one.
//
// Threads: everything here runs on the UI thread, except the worker that the
// dialog starts and that talks back only through messages.
#include <cstdint>
#include <memory>

#include "core/dstring.h"
#include "devices/orden_gps.h"
#include "platform/gui_types.h"

class TEventoGPS;
class TThreadComm;

// Controls of the dialog that the code uses.
enum ControlTransferencia : int {
  kIdAceptar = 1,
  kIdCancelar = 2,
  kIdProgreso = 1001,
  kIdEstado = 1002,     // connection state, identification
  kIdPuerto = 1003,     // port setting and rate
  kIdActividad = 1004,  // packet counter, texts of the thread and protocols
  kIdTiempo = 1005,     // remaining time
  kIdTitulo = 1006,     // the order's caption
  kIdSatelites = 1094,  // opens the satellites view
};

// How a window presents the dialog. Every call has a default that shows nothing, so a
// window overrides only what it has.
class TVistaTransferencia {
 public:
  virtual ~TVistaTransferencia() = default;
  virtual void Texto(int /*control*/, const char* /*texto*/) {}
  virtual void Rango_Progreso(int /*maximo*/) {}
  virtual void Posicion_Progreso(int /*posicion*/) {}
  virtual void Muestra(int /*control*/, bool /*visible*/) {}
  virtual void Habilita(int /*control*/, bool /*habilitado*/) {}
  // A message box; the stop icon for a failure. Default: the program log.
  virtual void Mensaje(const char* texto, const char* titulo, bool fallo);
  // The satellites view: opened by its button; the view reports its end with
  // TDialogoTransferencia::Satelites_Cerrado. It gets the receiver's sentences while
  // open, and is asked to end (result 2) when the dialog closes.
  virtual void Abre_Satelites() {}
  virtual void Satelites(const char* /*sentencias*/) {}
  virtual void Cierra_Satelites() {}
  // The dialog ends with this result.
  virtual void Termina(int /*resultado*/) {}
};

class TDialogoTransferencia {
 public:
  // Without a view the dialog shows nothing; `vista` is not owned.
  TDialogoTransferencia(OrdenGPS orden, void* datos, int indice_config, TVistaTransferencia* vista = nullptr);
  ~TDialogoTransferencia();
  TDialogoTransferencia(const TDialogoTransferencia&) = delete;
  TDialogoTransferencia& operator=(const TDialogoTransferencia&) = delete;

  // The view of the window that presents the dialog (null: none); before Inicia.
  void Pon_Vista(TVistaTransferencia* vista);
  // Runs the order with this thread instead of one on the saved configuration (a
  // configuration not saved yet, a protocol of the caller's); before Inicia.
  void Pon_Hilo(std::unique_ptr<TThreadComm> hilo);
  // The dialog's start: fills the lines and starts the thread, which posts to `evento`
  // (the dialog's own sink).
  void Inicia(std::shared_ptr<TEventoGPS> evento);
  // A message of the thread or the protocols; false for a code that is not theirs.
  bool Procesa(const platform::Message& mensaje);
  // Buttons 1 and 2 (cancel, or close once the thread has ended) and 1094.
  void Boton(int id);
  // The satellites view has ended.
  void Satelites_Cerrado();

  bool Terminado() const { return resultado_ >= 0; }
  int Resultado() const { return resultado_; }
  // Whether the thread has ended (never started counts as ended).
  bool Hilo_Terminado() const;
  TThreadComm* Hilo() const { return hilo_.get(); }

  const DString& Linea(int control) const;
  int Rango() const { return rango_; }
  int Posicion() const { return posicion_; }
  int Estimacion() const { return estimacion_; }  // seconds; -1 none
  bool Cancelar_Habilitado() const { return cancelar_habilitado_; }
  bool Boton_Satelites_Visible() const { return satelites_visible_; }
  bool Satelites_Abiertos() const { return satelites_abiertos_; }
  OrdenGPS Orden() const { return orden_; }

  // The window that owns the dialog (kept for the window that presents it).
  platform::WinHandle propietario = 0;

 private:
  void Pon_Linea(int control, const DString& texto);
  void Rango_Progreso(int n);
  void Paso_Progreso(uintptr_t flags, int p);
  void Refresca(bool estimar);
  void Cierra(int resultado);

  OrdenGPS orden_;
  void* datos_;
  int indice_config_;
  TVistaTransferencia* vista_;
  std::unique_ptr<TThreadComm> hilo_;
  DString lineas_[6];  // controls 1001 to 1006
  int rango_ = -1;
  int posicion_ = 0;
  uint64_t tick_inicio_ = 0;
  uint64_t tick_ultimo_ = 0;
  int estimacion_ = -1;
  int diferido_ = -1;  // a close result waiting for the satellites view to end
  int resultado_ = -1;
  bool cancelar_habilitado_ = true;
  bool satelites_visible_ = false;
  bool satelites_abiertos_ = false;
};

// Runs a transfer dialog modally: the window system installs the presentation of
// template 108; without one the dialog runs headless on a queue of its own, and ends
// as a user would end it once its thread has ended and nothing is left to show.
class TAnfitrionTransferencia {
 public:
  virtual ~TAnfitrionTransferencia() = default;
  // Runs the dialog until it ends; its result.
  virtual int Ejecuta(TDialogoTransferencia& dialogo) = 0;
};
TAnfitrionTransferencia& Anfitrion_Transferencia();
// Installs a host (not owned); null restores the headless one.
void Instala_Anfitrion_Transferencia(TAnfitrionTransferencia* anfitrion);

// Runs order `orden` behind the transfer dialog; true exactly when the dialog ended
// with 1 (the order succeeded). With `hilo` the order runs on that thread.
bool Dialogo_Transferencia(platform::WinHandle propietario, OrdenGPS orden, void* datos, int indice_config,
                           std::unique_ptr<TThreadComm> hilo = nullptr);
