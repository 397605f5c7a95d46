#pragma once
// TThreadComm: the worker thread of one transfer order. It connects the device
// through the protocol of a port configuration, runs the protocol operation of the
// order, disconnects, and reports to the transfer dialog only by posting messages
// through its event sink (devices/evento_gps.h); the protocols post their progress
// through the same sink and poll the cancel flag.
//
// Threads: the UI thread builds the object, starts it, sets the cancel flag and
// reads nothing else of it until IsBusy() is 0. The destructor cancels and waits
// for the thread, so the object may be deleted at any time from the UI thread.
#include <memory>

#include "core/dstring.h"
#include "core/error_pr.h"
#include "core/thread.h"
#include "devices/orden_gps.h"
#include "devices/protocolo.h"
#include "devices/puerto_com.h"
#include "services/config_puertos.h"

class TEventoGPS;

class TThreadComm : public TThreadQJX {
 public:
  // An order on saved port configuration `indice_config` (its protocol from the
  // protocol list), or on a configuration and protocol given directly (a null
  // protocol: the one the configuration names). `datos` is not owned and must
  // outlive the thread.
  TThreadComm(OrdenGPS orden, void* datos, int indice_config, std::shared_ptr<TEventoGPS> evento);
  TThreadComm(OrdenGPS orden, void* datos, const TConfigPuerto& config, TProtocolo* protocolo,
              std::shared_ptr<TEventoGPS> evento);
  ~TThreadComm() override;

  void Run() override;

  // The sink the thread posts to, when it was not known at construction (the
  // dialog's, bound when the dialog opens); before Start.
  void Pon_Evento(std::shared_ptr<TEventoGPS> evento) { evento_ = std::move(evento); }

  // The user's cancel request: the thread and the protocols see it at their next poll.
  void Cancela() { cancel_.store(1); }
  // Cancels and waits until the thread has ended (at once when it never started).
  void Termina();
  const TCancelacion& Cancelacion() const { return cancel_; }

  OrdenGPS Orden() const { return orden_; }
  int Indice_Config() const { return indice_config_; }
  // The configuration and protocol the order runs with (read them on the UI thread
  // before Start or after the thread has ended).
  const TConfigPuerto& Config_Puerto() const { return config_; }
  TProtocolo* Protocolo() const { return protocolo_; }
  TPuertoCom& Puerto() { return puerto_; }

  // Switches the device off after the order (nothing in the program asks it yet).
  uint8_t apagar = 0;

  // How often the wait for a track choice looks at the answer and the cancel flag.
  static constexpr int kPausaEleccionMs = 100;
  // How long the connection test waits for a receiver to connect and send a position.
  static constexpr int kPlazoPruebaMs = 6000;

 private:
  // The connection step: 1 connected, else the dialog has been told and 0.
  int Conecta();
  // Disconnects the protocol and closes the port, whatever either throws.
  void Cierra_Enlace();
  // Opens the port and connects the protocol; false with the reason in `texto`.
  bool Conecta_Puerto(DString& texto);
  // Order 26: connects and reads what the receiver sends, all within a few
  // seconds, and ends the order with what it found, or why not, in words.
  void Prueba_Conexion();
  // What the test found once connected: a success, or false with the reason.
  bool Escucha_Prueba(DString& resultado);
  // Runs the order: `resultado` gets the text to show after it; a failure throws.
  void Ejecuta_Orden(DString& resultado);
  void Descarga_Tracks();
  void Descarga_Balizas_Y_Tracks();
  void Prueba_Tiempo_Real(DString& resultado);
  void Espera_Posicion();
  // The device's choice among its stored tracks: -1 when it offers no list, else
  // the key the user chose; throws the cancel error when the user refuses.
  int Elige_Track();
  void Autodetecta();
  // Listens on one device of the scan (`config` names it) at each rate in turn;
  // true when it talks a protocol the scan knows (`r` then says which).
  bool Escucha_Puerto(const TConfigPuerto& config, int numero, int espera, ResultadoAutodetect& r);
  void Anuncia_Puerto(const DString& nombre, int baudios);
  // Stamps the link's texts on a track (the protocol's name and code, the device's
  // identification, serial number and other text).
  void Sella(TVolGPS& track) const;
  template <class T>
  T& Datos() const;

  OrdenGPS orden_;
  void* datos_;
  int indice_config_ = -1;
  TConfigPuerto config_;
  TProtocolo* protocolo_ = nullptr;
  std::shared_ptr<TEventoGPS> evento_;
  TPuertoCom puerto_;
  TCancelacion cancel_{0};
  // The four texts of the connection: identification, serial number, other, extra.
  DString identificacion_, numero_serie_, otro_, extra_;
};
