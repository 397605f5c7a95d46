#pragma once
// TThreadTiempoReal: the worker thread of one GPS source (0, 1 or 2). It opens
// the source's port, connects its protocol, then reads batches of fixes in a
// loop: every fix with a position goes to the fleet, the batch's last fix becomes
// the source's current fix, the main window hears of changes through message
// 5202, and the own GPS plays its status sounds. Reads that fail are retried
// for as long as the source runs (a polled source pausing between them): a
// receiver silent in a tunnel or on a loose cable is shown without data and
// followed again at its first whole fix. Only a failure that retrying cannot
// mend (a device that answers it cannot serve, a port error) ends the thread,
// with a 5202 of type 1 and its reason.
// A serial source whose device the user has not chosen (a place among the
// devices a wildcard finds, as a new user's settings and old ones hold it) has
// its receiver searched for among the devices present, from that place on, at
// the start and again on the reconnect interval (at once when a device comes)
// while none answers; the first device where a receiver answers is kept by its
// path from then on, and the main window hears of it to keep it in the settings.
// A device that goes from under its open port (its line hangs up, or its path
// comes to name another device) does not end the source: the fix loses its
// position, the port is closed and opened again as at the start, at once and
// then every "Tout_Reabrir_Puerto" ms until it connects or the source stops (a
// device kept by its path is opened as soon as its path appears); a device
// absent at the start is waited for the same way. A device kept by its path is
// the only one ever opened for the source.
//
// The user is told in words, once, through the notice sink: when the source
// waits for its device (absent at the start, or gone), when a search finds no
// receiver, when a device opened sends nothing for as long as a receiver that
// falls silent is waited for, and when the receiver that sent falls silent;
// the notice names the device by its path and says what to do, the log keeps
// the reason. A source waiting for its device
// is shown as one whose data stopped (kEstadoSinDatos) until the device opens.
//
// Messages. 5202 carries a TEstadoFuente payload: the source index and a text,
// a copy the receiver owns, so a queued message never points into a thread that
// has gone. A change notice (type 4) is not doubled while one waits; the end
// notice (type 1) and the receiver a search found (type 2, its path) are always
// posted, whatever waits.
//
// Threads. The UI thread builds, starts and stops the object (Inicia, Para) and
// reads the current fix through Actual (a copy under the thread's lock). Para
// asks the thread to stop (the flag every protocol polls during its reads, whose
// waits are bounded) and waits for its end up to kEsperaParada; a thread that
// has not ended by then is logged, and the object must not be deleted until
// Terminado (the destructor waits for it).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/dstring.h"
#include "core/error_pr.h"
#include "core/thread.h"
#include "devices/datos_gps_actual.h"
#include "devices/protocolo.h"
#include "devices/puerto_com.h"
#include "services/config_puertos.h"

class TControlFlota;
class TEventoGPS;

// What message 5202 carries.
struct TEstadoFuente {
  int32_t fuente = 0;
  DString texto;  // why the source ended (type 1); empty for a change notice
};
// wparam of 5202: the source ended (the text says why).
inline constexpr uintptr_t kFuenteTerminada = 1;
// wparam of 5202: a search found the source's receiver (the text is its path).
inline constexpr uintptr_t kFuenteReceptorHallado = 2;

class TThreadTiempoReal : public TThreadQJX {
 public:
  // Failures in a row of a streaming source, and of a polled one, that are beeped at.
  static constexpr int kFallosContinua = 20;
  static constexpr int kFallosSondeo = 200;
  // Pause of a polled source after a failed read, and after a thrown error (ms).
  static constexpr uint32_t kPausaFallo = 2000;
  static constexpr uint32_t kPausaExcepcion = 1000;
  // The least a failed read of a streaming source takes (ms): one that fails at
  // once is not repeated at once, as retries no longer end.
  static constexpr uint32_t kLecturaMinima = 200;
  // How often a device kept by its path is looked for while it is absent (ms).
  static constexpr uint32_t kMiradaDispositivo = 250;
  // How long Para waits for the thread's end (ms).
  static constexpr uint32_t kEsperaParada = 10000;
  // The code of source `fuente`'s notices (its device absent or silent, its
  // end): their cause is over when the source is read again.
  static constexpr int Codigo_Aviso(int fuente) { return 5200 + fuente; }

  // Source `fuente` on the port configuration of the same index and its protocol.
  TThreadTiempoReal(int fuente, TControlFlota* flota);
  // Source `fuente` on a configuration and protocol given (not owned; it must
  // outlive the thread).
  TThreadTiempoReal(int fuente, TControlFlota* flota, const TConfigPuerto& config, TProtocolo* protocolo);
  // Para, then waits for the thread without a bound (see Threads).
  ~TThreadTiempoReal() override;

  // Starts the thread, posting through `evento`.
  void Inicia(std::shared_ptr<TEventoGPS> evento);
  // Asks the thread to stop and waits up to kEsperaParada; true when it ended.
  bool Para();
  // Sets the stop flag only (what Para does first).
  void Pide_Parada() { parada_.store(1); }
  bool Terminado() const { return terminado_.load(); }
  int Fuente() const { return fuente_; }
  // The source's current fix.
  TDatosGPSActual Actual() const;

  void Run() override;
  void OnFinish() override;

 private:
  // What a read with the retry policy came to.
  enum class Lectura { kDatos, kFin, kPerdido };
  // One read with the retry policy: data in the batch, the source's end (notified),
  // or the device gone from under the port.
  Lectura Lee();
  // Whether the user has not chosen the source's device, so that it is searched for.
  bool Receptor_Sin_Elegir() const;
  // Opens the port and connects the protocol (searching for the receiver when
  // none was chosen); false with `error` filled.
  bool Conecta(TErrorPr& error);
  // The device a search connected to is kept by its path; the window hears of it.
  void Receptor_Hallado();
  // After the device went: closes the port and connects again (Conecta_Esperando).
  bool Reconecta();
  // Connects at once and then on the reconnect interval until it connects, the
  // fix meanwhile saying it is connecting: a device absent (not plugged in yet,
  // or gone) is waited for. False when the source was stopped meanwhile, or (end
  // notified) when the port is one the protocol cannot use.
  bool Conecta_Esperando();
  // The reconnect interval ("Tout_Reabrir_Puerto"), cut short when the device
  // kept by its path appears; false when the source was stopped meanwhile.
  bool Espera_Reconexion();
  // The batch read: fixes to the fleet, current fix, notices, status sounds.
  void Ciclo();
  // For each mobile of the batch, whether each fix is its latest.
  void Marca_Ultimos(std::vector<bool>& ultimos) const;
  // The fix becomes the source's and the fleet's current fix.
  void Pon_Actual(const TDatosGPSActual& fix);
  // Change notice (coalesced).
  void Notifica_Cambio();
  // End notice with its reason (always posted).
  void Notifica_Fin(const DString& texto);
  // A failure that is retried: notifies from the third in a row, beeping up to `limite`.
  void Fallo_Reintentable(int& fallos, int limite);
  void Sin_Datos(int64_t inicio_ms, int& fallos);
  // After a failed read begun at `inicio_ms`: `pausa` ms, and at least what the
  // read lacked of kLecturaMinima; the stop ends it.
  void Pausa_Tras_Fallo(uint32_t pausa, int64_t inicio_ms);
  // Tells the user language entry `entrada` of "Comunicaciones" about the
  // device; logs it with `detalle`.
  void Avisa(int entrada, const DString& dispositivo, const DString& detalle);
  // The devices a search that failed with `error` tried, or, none being
  // present, the paths it looks among.
  static DString Buscados(const TErrorPr& error);
  // The source's link state (kEstadoSinDatos, kEstadoConectando) for the
  // interface while no device is read.
  void Pon_Estado_Enlace(int32_t estado);
  void Cierra();
  void Sonidos(int enlace_previo, bool posicion_previa);

  const int fuente_;
  TControlFlota* const flota_;
  TConfigPuerto config_;
  TProtocolo* protocolo_ = nullptr;
  TPuertoCom puerto_;
  std::shared_ptr<TEventoGPS> evento_;
  LoteDatosGPSActual lote_;
  DString texto_error_;
  bool avisar_silencio_ = false;  // the receiver sent since its last silence was told
  bool avisado_ = false;          // a notice told of a device absent or silent since the last read

  mutable std::mutex cerrojo_actual_;
  TDatosGPSActual actual_;

  TCancelacion parada_{0};
  std::atomic<bool> terminado_{false};
  std::mutex cerrojo_fin_;
  std::condition_variable fin_;
};
