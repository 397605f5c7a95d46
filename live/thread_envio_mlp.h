#pragma once
// TThreadEnvioPuntosMLP: the live-position sender. The live own position hands
// it batches of records; its thread logs in to the live-tracking service once
// (HTTP), then sends what it holds as MLP frames over a TCP (or TLS) connection
// of their own, or as the MLP text over HTTP, and keeps a status word for the
// data fields and the fleet list.
//
// Settings (section "GPRS"): GPRS_Web_Host (login; "host" means https; empty:
// the position receiver's host over https),
// GPRS_Sending_Host ("host", "host:port" or "tls://host:port") with
// GPRS_Sending_Port (8082) for the frames, GPRS_Import_Host for the text
// (empty: GPRS_Web_Host), GPRS_Envia_por_web (1: text), GPRS_Sending_Timing
// (seconds between sends), GPRS_Sending_Id (the device identifier: made at
// random once and stored; like the login id it never reaches a log line).
//
// A send counts only when the receiver acknowledges it (the MLP acknowledgement
// frame, or an HTTP 2xx answer whose text begins "OK"); until then the records
// stay in the ring, and batches are still handed over while a send waits. At
// most 72 records go in one frame (63 in a mixed frame, which carries fixes
// without altitude as records of type 3), several frames oldest first. The ring holds 1000 records; past that the oldest are dropped and the
// drop is logged. A login the service refuses (an "ERROR" item, whose reason
// the user is told, an answer of the service without a login id, an "id" other
// than the one sent, an HTTP error other than a server error, a certificate
// that does not verify) is fatal: sending is switched off and the thread ends
// with its error message for the viewer. A login server that cannot be reached
// (not found, refused, silent, cut), that is not ready (a server error) or that
// answers with a page that is not the service's (a network's sign-in page) is
// tried again at each sending time, as a failed send is, the positions kept.
//
// Failures are said in words: the status word after a failed send names what
// failed ("No host", "Refused", "Cert", "No TLS", "Timeout", "Closed", "No ack",
// "Busy", "Not svc"),
// and the user is told once, through the notice sink, what happened and where
// to mend it (the options' Live tracking page), until a send succeeds; a fatal
// error's words are the viewer's (Aviso). The log keeps the error text with the
// system's or the TLS library's reason.
//
// Threads: Puede_Enviar and Envia run on the real-time thread, the body on its
// own, Estado and the flags are read by the interface; the ring, the status and
// the error message are guarded by one lock, the flags are atomic.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "core/dstring.h"
#include "core/thread.h"
#include "live/mlp_data.h"
#include "live/servicios_movil.h"
#include "services/net_failure.h"

class TThreadEnvioPuntosMLP : public TThreadQJX, public TEmisorPosiciones {
 public:
  static constexpr int kCapacidad = 1000;
  static constexpr int kPorTrama = 72;
  // In a mixed frame (records without altitude among them): 63 records of 16 bytes at most.
  static constexpr int kPorTramaMixta = 63;
  // The code of the notice of a failing server: over once a send goes.
  static constexpr int kCodigoAviso = 5300;

  TThreadEnvioPuntosMLP();
  // Stops the thread and waits for it.
  ~TThreadEnvioPuntosMLP() override;

  bool Puede_Enviar() override;
  void Envia(const TMLP_data* registros, int n) override;
  // The status word; while the thread waits, a blank and the whole seconds
  // to the next send after it.
  DString Estado() override;
  void Run() override;

  // Read by the viewer to notice a fatal error.
  bool Deshabilitado() const { return disabled_.load(); }
  bool Terminado() const { return ended_.load(); }
  DString Mensaje_Error();
  // The words for the user of a fatal error (empty when it has none).
  DString Aviso();
  int Errores() const { return error_count_.load(); }
  int Retenidos();

  // Authorities a TLS or https peer is checked against ("" = the system's),
  // and the connect and idle time-outs in ms (30 s and 60 s unless changed).
  void Pon_Autoridades(const char* pem);
  void Pon_Tiempos(int conexion_ms, int espera_ms);
  // Stops the thread and waits for it (the destructor does it too; a class
  // that observes the status words calls it first from its own).
  void Para();

 protected:
  // Every new status word, on the thread that set it (observers of the sender).
  virtual void Estado_Cambiado(const DString&) {}

 private:
  // True with the login id set. False with `error`: when no connection could
  // be made (retried at the next sending time), or after a fatal error.
  bool Login(DString& error);
  // A failed login or send: the status word, the log line (`prefijo` and the
  // error), and the user told once in words that the positions wait.
  void Anota_Fallo(const char* prefijo, const DString& error);
  // Sends the held records, in frames or texts of at most kPorTrama, oldest
  // first; each acknowledged one leaves the ring. False at the first failure.
  bool Envia_Retenidos(DString& error);
  bool Envia_Trama(const TMLP_data* r, int n, DString& error);
  bool Envia_Texto(const TMLP_data* r, int n, DString& error);
  // Switches sending off and ends the thread: `texto` for the log, `aviso` the
  // user's words (empty: the viewer shows the log's).
  void Error_Fatal(const DString& texto, const DString& aviso);
  // Records why the exchange with `servidor` (the address as the user gave it)
  // failed: the kind, and the system's words for the log.
  void Fallo(NetFailure kind, const DString& servidor, const DString& detalle = DString());
  // The user's words for the failure recorded, with `fin` (a language entry) after them.
  DString Palabras_Fallo(int fin) const;
  void Pon_Estado(const char* estado);
  // The device identifier, made and stored on first use.
  DString Identificador();
  // A text for the log or the viewer: the device identifier never in it.
  DString Sin_Secretos(const DString& texto);

  std::mutex cerrojo_;  // ring, status, error message, authorities
  std::deque<TMLP_data> anillo_;
  DString estado_{"Off"};
  DString mensaje_error_;
  DString aviso_;
  DString autoridades_;
  DString identificador_;
  int conexion_ms_ = 30000;
  int espera_ms_ = 60000;

  SyncEvent despertar_;
  std::atomic<int> error_count_{0};
  std::atomic<bool> disabled_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> last_send_ms_{INT64_MIN};
  std::atomic<int64_t> last_handed_ms_{INT64_MIN};
  std::atomic<double> seconds_to_next_{0.0};
  std::atomic<uint32_t> login_id_{0};

  // The last failure, on the sender's thread only: its kind (kAnswer also for a
  // refused login), the server, the reason; and the kind the user was last told.
  NetFailure fallo_ = NetFailure::kNone;
  bool login_rechazado_ = false;
  DString motivo_rechazo_;  // the service's own words for a refused login
  DString servidor_fallo_, detalle_fallo_;
  NetFailure avisado_ = NetFailure::kNone;
};

// The exchange is tried again: no connection could be made (yet), the server
// is not ready, or a page that is not the service's stood in for it (the
// server may come up, the network come back, the user sign in to it). The
// others (a certificate, a peer without TLS, a refusal) stay as they are.
bool Reintentable(NetFailure kind);
// The user's words for a failed exchange with the live-tracking server
// `servidor` (as the user gave it): what failed and where to mend it.
// `posiciones`: it carried positions (a login, a send); else it fetched the
// channel list.
DString Palabras_Servidor_Seguimiento(NetFailure kind, const DString& servidor, bool posiciones);

// Makes the process's sender a TThreadEnvioPuntosMLP (the application calls
// it at start-up).
void Instala_Emisor_MLP();
