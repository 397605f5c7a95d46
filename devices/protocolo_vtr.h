#pragma once
// The live-tracking service as a GPS source: TProtocolo_VTR reads the
// positions of the user's friends, TProtocolo_VTR_Broadcast those of the
// members of a broadcast channel. Connecting logs in (a session id); each
// real-time read polls the service and hands back one record per report
// (respuesta_vtr.h has the answer grammar).
//
// Transport. Every address is built by TUrlServicio on the setting
// GPRS_Web_Host: a bare host is reached over https with the peer and host name
// verified, and never over plain http; a host the user wrote "http://..." stays
// plain. Every query value is percent-encoded. A request has the connect and
// idle time-outs of the settings (30 s, 60 s) and gives up within a second of
// the reading's cancel flag being set.
//
// Secrets. The session id, the login and the e-mail never reach the program
// log, the exchange log, the error report sent to the server or an error text:
// they are replaced by "(sid)", "(login)" and "(email)". The exchange log
// "regInterMLP.log" (mode 0600) is written only while GPRS_Exchange_Log is on.
//
// Threads. The object is the protocol list's one instance of its class; one GPS
// source at a time reads through it, on its real-time thread. Fija_Canal may be
// called from the UI thread while it reads: the channel is guarded. The friends
// requests are made while no source reads through the object (the contact list
// logs in and out on the same session).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/protocolo.h"
#include "devices/respuesta_vtr.h"

class HttpConnection;

class TProtocolo_VTR : public TProtocolo {
 public:
  TProtocolo_VTR();
  ~TProtocolo_VTR() override;

  // Logs in unless a session of less than 60 s exists; "Tarvolin VTR" as
  // identification. 0 with `error` (code 1) when the login fails.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;
  // The poll: waits out the poll interval in 1 s steps, asks for the status on
  // the first poll and every 10th of the process, then for the positions since
  // the last server time, until a record comes. 1 with the batch filled; 0 with
  // `error` of code 1 (the real-time thread retries).
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
  // Track download is not offered: nothing.
  void Descarga_Tracks(TEventoGPS*, VectorI<TVolGPS>&, TPuertoCom&, const TCancelacion&) override {}
  void Lista_Tracks(TPuertoCom&, TVectorTracksDisp&) override {}
  // Always throws TErrorPr code 0.
  int Envia_Punto(TPuertoCom& puerto, const TDatosGPSActual& fix) override;
  int Baudios_Forzados(const TPuertoCom*, int) const override { return ficha_.baudios_forzados; }
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }

  // The login value sent to login.php: GPRS_User_Name (broadcast: "BROADCAST").
  virtual DString Parametros_Login() const;

  // The broadcast channel: "X611=" + name, or none for an empty name. A name
  // longer than 64 bytes or with control characters is refused (false, the
  // channel unchanged).
  bool Fija_Canal(const char* nombre);
  DString Canal() const;

  // Authorities the https peer is checked against ("" = the system's), and the
  // connect and idle time-outs in ms.
  void Pon_Autoridades(const char* pem);
  void Pon_Tiempos(int conexion_ms, int espera_ms);

  // The steps of a poll, public for the tests. Each false leaves its reason in
  // `error`. Hace_Login sets the session id.
  bool Hace_Login(DString& error);
  bool Pide_Estado(LoteDatosGPSActual& lote, DString& error, bool registros_nombre);
  bool Pide_Posiciones(LoteDatosGPSActual& lote, DString& error);
  bool Logueado() const { return !sid_.empty(); }
  uint32_t Intervalo() const { return intervalo_; }
  uint32_t Hora_Servidor() const { return hora_servidor_; }

  // ---- Friends requests (GPRS_Friends_Host; empty: GPRS_Web_Host) ----
  // Logs the user in to the friends service with GPRS_Account_Login, the user
  // name (Nom_Usuario, in hexadecimal) and GPRS_Sending_Email; the identifier
  // the service gives is stored in GPRS_User_Name. False with `error` else.
  bool Login_Amigos(DString& error, uint32_t& identificador);
  // Asks the service to add or remove a contact by e-mail. True only when it
  // answers with the contact's identifier; the text then says that the
  // service's follow-up is not implemented.
  bool Anyade_Amigo(const char* email, DString& error);
  bool Borra_Amigo(const char* email, DString& error);
  // The value 907 of every mobile the status lists (a login of its own, which
  // ends with it).
  bool Lista_Contactos(std::vector<DString>& lista, DString& error);

  // Polls of the process (all instances); every 10th asks for the status.
  static std::atomic<int> contador_sondeos;
  // Minimum seconds between polls, kept in step with GPRS_Sending_Timing.
  static constexpr int kEsperaSondeoMs = 1000;

 protected:
  TProtocolo_VTR(const char* nombre, const char* codigo);

 private:
  // One request of the service with the session id first: up to three
  // attempts; after ERROR 420 a new login, and the request again in the new
  // session. `url_enviada` gets the last address asked.
  bool Envia_Peticion(const std::string& path, const std::vector<std::pair<std::string, std::string>>& params,
                      std::vector<std::string>& items, DString& error, std::string* url_enviada);
  // A GET into `answer`; false with the library's reason.
  // A GET into `answer` (through `con`, else the service's connection);
  // false with the library's reason.
  bool Pide(const std::string& url, std::string& answer, DString& error, HttpConnection* con = nullptr);
  bool Pide_Amigos(const std::string& url, std::string& answer, DString& error);
  bool Amigos_Contacto(const char* path, const char* email, DString& error);
  std::string Url_Amigos(const std::string& path, const std::vector<std::pair<std::string, std::string>>& params) const;
  std::string Url(const std::string& path, const std::vector<std::pair<std::string, std::string>>& params) const;
  void Informa_Error(const std::string& url, const DString& error, size_t longitud);
  void Anota_Intercambio(const char* nombre, const std::string& url, const std::string& answer);
  void Anota_Error(int codigo, const std::string& tx, const std::string& rx, const DString& descr);
  // `texto` with the session id, the login and the e-mail replaced.
  // `extra`: further texts to hide (a contact's e-mail, an identifier).
  std::string Sin_Secretos(const std::string& texto, const std::vector<std::string>& extra = {}) const;
  void Aplica_Lectura(const TLecturaVTR& l);

  std::unique_ptr<HttpConnection> http_;
  std::string sid_;
  mutable std::mutex cerrojo_;  // channel, authorities, time-outs
  std::string canal_;
  std::string autoridades_;
  int conexion_ms_ = 30000;
  int espera_ms_ = 60000;
  const TCancelacion* cancel_ = nullptr;  // the reading's cancel flag while it runs
  uint32_t hora_servidor_ = 0;
  int64_t ultimo_sondeo_ms_ = -1;  // monotonic; -1 unset
  uint32_t intervalo_ = 30;
  int intervalo_minimo_ = 30;
  int usuario_ = 0;
  int64_t hora_login_ms_ = -1;  // monotonic; -1 never
};

// The exchange log's file (it is opened on first use).
DString Ruta_Registro_Intercambio();

class TProtocolo_VTR_Broadcast : public TProtocolo_VTR {
 public:
  TProtocolo_VTR_Broadcast();
  // The poll, then reports older than 90 minutes leave the batch; those that
  // carry a value or a message for a mobile still in the batch go to its end.
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
  DString Parametros_Login() const override { return DString("BROADCAST"); }
  // Reports older than this leave a broadcast batch (s).
  static constexpr int kAntiguedadMaxima = 5400;
};
