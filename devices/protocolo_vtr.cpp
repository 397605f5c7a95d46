/*
 * Logs in to a tracking service over HTTP, polls it and fills a batch with position records.
 * ConectaP obtains the session id; Pregunta_Datos_Actual then calls Pide_Estado, when due, and
 * Pide_Posiciones until something comes. Both go through Envia_Peticion, which adds the session id
 * and retries, and Pide, which does the transfer; Lee_Respuesta reads the items into the batch.
 * Aplica_Lectura keeps the server time and interval for the next request, so one poll depends on
 * the last. The mutex guards only channel, authorities and time-outs; the session, the times and
 * cancel_ rely on a single reader.
 */
#include "devices/protocolo_vtr.h"

#include <algorithm>
#include <cstring>

#include "core/temps.h"
#include "devices/datos_gps_actual.h"
#include "platform/clock.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/http.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "services/url.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Name given to the batch's first record before a poll. A lone record that still bears it means
// that nothing came, and the poll loop goes round again.
constexpr const char* kPlaceholder = "XXXXXXXXXXXXXXXXXXXX";
// Also a marker: Pide_Posiciones compares the error with this text to tell a stopped reading from
// a failed one.
constexpr const char* kStop = "Error orden STOP";
// A session younger than this is kept by a new connect (ms).
constexpr int64_t kSesionViva = 60000;
// Every how many polls of the process the status is asked for.
constexpr int kCadaEstado = 10;
// The largest answer taken.
constexpr long long kMaxRespuesta = 4 * 1024 * 1024;
// In bytes, counted on the bare name before "X611=" is put in front.
constexpr int kMaxCanal = 64;

// Monotonic, so a change of the wall clock neither stretches nor cuts the poll interval or the
// session's age.
int64_t Ahora_Mono() { return static_cast<int64_t>(platform::MonotonicMillis()); }

// Two digits per byte, high half first: the bytes C3 A9 give "C3A9". The unsigned char keeps the
// table index from going negative for bytes above 0x7F.
std::string Hex(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : s) {
    h += kHex[c >> 4];
    h += kHex[c & 15];
  }
  return h;
}

// The search resumes after the inserted mark, so a mark that contains the secret is not replaced
// again: "sid" becomes "(sid)" once. An empty `de` would match everywhere and never end, and
// secrets can be empty, as the session id is before a login.
void Reemplaza(std::string& s, const std::string& de, const char* por) {
  if (de.empty()) return;
  for (size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + std::strlen(por))) s.replace(p, de.size(), por);
}

// The exchange log, opened on first use.
TRegistra& Registro_Intercambio() {
  static TRegistra log("regInterMLP.log");
  return log;
}

}  // namespace

std::atomic<int> TProtocolo_VTR::contador_sondeos{0};

DString Ruta_Registro_Intercambio() { return Registro_Intercambio().Path(); }

TProtocolo_VTR::TProtocolo_VTR(const char* nombre, const char* codigo) : TProtocolo(nombre, codigo) {
  // Read in real time only; no serial port, not offered on the ports page.
  ficha_.capacidades = uint16_t(1u << kAdmiteTiempoReal);
  ficha_.balizas_con_tracks = 1;
  ficha_.baudios_forzados = -1;
  ficha_.fuente_continua = 0;
  ficha_.se_ofrece = 0;
  ficha_.envio_punto = 0;
}

TProtocolo_VTR::TProtocolo_VTR() : TProtocolo_VTR("Tarvo-Friends", "Friends") {}
TProtocolo_VTR_Broadcast::TProtocolo_VTR_Broadcast() : TProtocolo_VTR("Tarvo-Broadcast", "Brod") {}
TProtocolo_VTR::~TProtocolo_VTR() = default;

int TProtocolo_VTR::Envia_Punto(TPuertoCom&, const TDatosGPSActual&) {
  LanzaError(TErrorPr::kNotOffered, " TProtocolo_VTR::Envia_Punto no debug!");
}

DString TProtocolo_VTR::Parametros_Login() const { return Config().GPRS_User_Name.Get(); }

// A null name counts as empty and clears the channel; "Norte" is stored as "X611=Norte". Whether
// canal_ is empty later decides which scripts the polls ask.
bool TProtocolo_VTR::Fija_Canal(const char* nombre) {
  const std::string n = nombre != nullptr ? nombre : "";
  if (n.size() > kMaxCanal) return false;
  // Unsigned, so that bytes above 0x7F, as in UTF-8 names, pass; as negative chars they would fall
  // below 0x20 and be refused.
  for (unsigned char c : n)
    if (c < 0x20 || c == 0x7F) return false;
  std::lock_guard<std::mutex> l(cerrojo_);
  canal_ = n.empty() ? std::string() : "X611=" + n;
  return true;
}

DString TProtocolo_VTR::Canal() const {
  std::lock_guard<std::mutex> l(cerrojo_);
  return DString(canal_.c_str());
}

// Takes effect at the next request, since Pide sets the authorities and time-outs anew each time.
void TProtocolo_VTR::Pon_Autoridades(const char* pem) {
  std::lock_guard<std::mutex> l(cerrojo_);
  autoridades_ = pem != nullptr ? pem : "";
}

void TProtocolo_VTR::Pon_Tiempos(int conexion_ms, int espera_ms) {
  std::lock_guard<std::mutex> l(cerrojo_);
  conexion_ms_ = conexion_ms;
  espera_ms_ = espera_ms;
}

std::string TProtocolo_VTR::Sin_Secretos(const std::string& texto, const std::vector<std::string>& extra) const {
  std::string r = texto;
  // A login answer holds a session id before it is ours (or one refused).
  for (size_t p = r.find("SESSION_ID="); p != std::string::npos; p = r.find("SESSION_ID=", p + 1)) {
    // 11 is the length of "SESSION_ID=". The value runs to the next '&' or line end, or to the end
    // of the text: "SESSION_ID=ab12&X=1" becomes "SESSION_ID=(sid)&X=1".
    const size_t v = p + 11;
    size_t fin = r.find_first_of("&\r\n", v);
    if (fin == std::string::npos) fin = r.size();
    r.replace(v, fin - v, "(sid)");
  }
  const std::string login = Parametros_Login().Text();
  const std::string email = Config().GPRS_Sending_Email.Get().Text();
  // The e-mail goes before the login: if the login is a piece of the e-mail, replacing it first
  // would break the e-mail up and leave the rest readable.
  for (const auto& [secreto, marca] : {std::pair<std::string, const char*>{sid_, "(sid)"},
                                       std::pair<std::string, const char*>{email, "(email)"},
                                       std::pair<std::string, const char*>{login, "(login)"}}) {
    // The escaped form is searched too, because in an address the secret stands percent-encoded
    // and the plain search would miss it.
    Reemplaza(r, Escapa_Url(secreto.c_str()).Text(), marca);
    Reemplaza(r, secreto, marca);
  }
  for (const std::string& secreto : extra) {
    Reemplaza(r, Escapa_Url(secreto.c_str()).Text(), "(hidden)");
    Reemplaza(r, secreto, "(hidden)");
  }
  return r;
}

std::string TProtocolo_VTR::Url(const std::string& path, const Params& params) const {
  TUrlServicio url(Config().GPRS_Web_Host.Get().Text(), path.c_str());
  for (const auto& [k, v] : params) url.Param(k.c_str(), v.c_str());
  return url.Text().Text();
}

// Without `con` the object's own connection is used, created at the first request and kept for
// later ones.
bool TProtocolo_VTR::Pide(const std::string& url, std::string& answer, DString& error, HttpConnection* con) {
  if (con == nullptr) {
    if (http_ == nullptr) http_ = std::make_unique<HttpConnection>();
    con = http_.get();
  }
  {
    // The lock covers only the settings and is released before the transfer, so Fija_Canal on
    // another thread does not wait for the network.
    std::lock_guard<std::mutex> l(cerrojo_);
    con->SetCaBundle(autoridades_.c_str());
    con->SetTimeouts(conexion_ms_, espera_ms_);
  }
  con->SetMemoryLimit(kMaxRespuesta);
  // Null outside a reading, and then the hook lets the transfer run on. A new hook is set for each
  // request, so a flag from an earlier reading is not consulted.
  const TCancelacion* cancel = cancel_;
  // The reading's stop flag ends a transfer within a second.
  con->SetProgressHook([cancel](long long, long long) { return cancel == nullptr || cancel->load() == 0; });
  DString out, e;
  int longitud = 0;
  const bool ok = con->GetToMemory(url.c_str(), out, e, nullptr, &longitud);
  // The length is used rather than the terminator, so zero bytes inside the answer survive. The
  // max keeps a negative length from becoming a huge size_t.
  answer.assign(out.Text(), static_cast<size_t>(std::max(0, longitud)));
  if (!ok) error = Sin_Secretos(e.Text()).c_str();
  return ok;
}

void TProtocolo_VTR::Anota_Intercambio(const char* nombre, const std::string& url, const std::string& answer) {
  if (!Config().GPRS_Exchange_Log.Value()) return;
  TTempsLocal ahora;
  ahora.SetNow();
  DString fecha;
  ahora.DateTimeIsoText(fecha);
  const std::string entrada =
      std::string(nombre) + ": tx=" + Sin_Secretos(url) + "\r\nrx=" + Sin_Secretos(answer) + "\r\n" + fecha.Text();
  Registro_Intercambio().Write(entrada.c_str(), false);
}

void TProtocolo_VTR::Anota_Error(int codigo, const std::string& tx, const std::string& rx, const DString& descr) {
  const std::string linea = "MLPErr:errcode=" + std::to_string(codigo) + " tx=" + Sin_Secretos(tx) +
                            "  rx=" + Sin_Secretos(rx) + "  descr=" + Sin_Secretos(descr.Text());
  ProgramLog().Write(linea.c_str(), true);
}

// The old session survives a failed transfer, but is dropped once an answer has come. The new id
// waits in a local until the whole answer is read, so an ERROR item after SESSION_ID leaves no
// session.
bool TProtocolo_VTR::Hace_Login(DString& error) {
  const std::string url = Url("login.php", {{"login", Parametros_Login().Text()},
                                           {"version", std::to_string(TMapa::kVersionPrograma)}});
  std::string answer;
  DString e;
  if (!Pide(url, answer, e)) {
    Anota_Error(1003, url, answer, e);
    // The language's words, and the library's reason (a refused certificate
    // says which check failed).
    error = LanguageText("Mapas", 35);
    error += error.IsEmpty() ? "" : " (";
    error += e;
    // The bracket is closed only if it was opened: with no language text, `error` is just the
    // library's reason.
    if (error.Compare(e) != 0) error += ")";
    return false;
  }
  sid_.clear();
  // Zero makes the next poll ask for the status first.
  hora_servidor_ = 0;
  std::string sid;
  for (const std::string& item : Divide_Items(answer, false)) {
    std::string k, v;
    if (!Clave_Valor(item, k, v)) {
      error = LanguageText("Comunicaciones", 108);
      return false;
    }
    if (k == "ERROR") {
      Anota_Error(1001, url, answer, DString());
      error = Texto_Error_VTR(v);
      return false;
    }
    if (k == "SESSION_ID") sid = v;
  }
  if (sid.empty()) {
    error = LanguageText("Comunicaciones", 109);
    return false;
  }
  sid_ = sid;
  return true;
}

// The address is rebuilt on each attempt because a new login changes sid_. `params` stays as the
// caller built it, so a repeated positions request keeps its "fecha" although Hace_Login has reset
// hora_servidor_.
bool TProtocolo_VTR::Envia_Peticion(const std::string& path, const Params& params, std::vector<std::string>& items,
                                    DString& error, std::string* url_enviada) {
  for (int intento = 1; intento <= 3; ++intento) {
    Params p = {{"sid", sid_}};
    p.insert(p.end(), params.begin(), params.end());
    const std::string url = Url(path, p);
    if (url_enviada != nullptr) *url_enviada = url;
    std::string answer;
    DString e;
    bool ok = Pide(url, answer, e);
    // An empty answer counts as a failed transfer and is tried again.
    if (ok && answer.empty()) {
      ok = false;
      e = LanguageText("Comunicaciones", 120);
    }
    if (!ok) {
      // Tested before the retry, so a stopped reading neither asks again nor logs an error.
      if (cancel_ != nullptr && cancel_->load() != 0) {
        error = kStop;
        return false;
      }
      if (intento < 3) continue;
      Anota_Error(1004, url, answer, e);
      error = LanguageText("Comunicaciones", 110) + " " + e;
      return false;
    }
    items = Divide_Items(answer, true);
    std::string k, v;
    // Clearing k keeps a key left from an unreadable first item from being taken for ERROR or
    // STATUS.
    if (items.empty() || !Clave_Valor(items[0], k, v)) k.clear();
    if (k == "ERROR") {
      // Error 420 on the third attempt is reported like other errors, since no attempt is left to
      // use a new session.
      if (v == "420" && intento < 3) {
        // The session ended: a new one, and the same request again in it.
        sid_.clear();
        if (!Hace_Login(error)) return false;
        continue;
      }
      error = Texto_Error_VTR(v);
      return false;
    }
    if (k == "STATUS") {
      if (v == "OK") {
        Anota_Intercambio(path == "gete.php" || path == "getbroad.php" ? "gete" : "getstatee", url, answer);
        return true;
      }
      error = Sin_Secretos(items[0]).c_str();
      return false;
    }
    if (intento < 3) {
      Anota_Intercambio(path == "gete.php" || path == "getbroad.php" ? "gete" : "getstatee", url, answer);
      return true;
    }
    error = Sin_Secretos(items.empty() ? std::string() : items[0]).c_str();
    return false;
  }
  return false;
}

void TProtocolo_VTR::Aplica_Lectura(const TLecturaVTR& l) {
  if (l.hay_f) hora_servidor_ = l.hora_servidor;
  // The server can lengthen the interval but not go below the setting: with a minimum of 30, an
  // answer of 10 gives 30 and one of 120 gives 120.
  if (l.hay_g) intervalo_ = std::max<uint32_t>(l.intervalo, static_cast<uint32_t>(intervalo_minimo_));
  if (l.hay_u) usuario_ = l.usuario;
}

bool TProtocolo_VTR::Pide_Estado(LoteDatosGPSActual& lote, DString& error, bool registros_nombre) {
  const std::string canal = Canal().Text();
  std::vector<std::string> items;
  if (!Envia_Peticion(canal.empty() ? "getstatee.php" : "getstatebroad.php", {{"channel", canal}}, items, error,
                      nullptr))
    return false;
  TLecturaVTR l;
  const bool ok = Lee_Respuesta(items, lote, code.Text(), registros_nombre, l, error);
  Aplica_Lectura(l);
  return ok;
}

bool TProtocolo_VTR::Pide_Posiciones(LoteDatosGPSActual& lote, DString& error) {
  // Read once, so the script and the channel parameter agree even if Fija_Canal runs meanwhile.
  const std::string canal = Canal().Text();
  std::vector<std::string> items;
  std::string url;
  const bool ok = Envia_Peticion(canal.empty() ? "gete.php" : "getbroad.php",
                                 {{"fecha", std::to_string(hora_servidor_)}, {"channel", canal}}, items, error, &url);
  size_t longitud = 0;
  for (const std::string& i : items) longitud += i.size();
  TLecturaVTR l;
  const bool leido = ok && Lee_Respuesta(items, lote, code.Text(), false, l, error);
  // Applied even when reading the answer failed, so values flagged as present before the failure
  // still count.
  Aplica_Lectura(l);
  // A stop by the user is not a fault of the service and sends no report.
  if (!leido && error.Compare(kStop) != 0) Informa_Error(url, error, longitud);
  return leido;
}

// The secrets are masked before the hexadecimal step; afterwards Sin_Secretos could no longer find
// them in the text.
void TProtocolo_VTR::Informa_Error(const std::string& url, const DString& error, size_t longitud) {
  // The failed address and the reason go without the session id or the user's
  // names, and the report carries no session of its own: it is for the
  // service's operators, and may be logged there.
  const std::string informe = Url("regerror.php", {{"urlerr", Hex(Sin_Secretos(url))},
                                                   {"err", Hex(Sin_Secretos(error.Text()))},
                                                   {"rxlen", std::to_string(longitud)}});
  std::string answer;
  DString e;
  // The result is not needed: the log line is written either way, and the caller's error stays as
  // it was because the report has its own.
  Pide(informe, answer, e);
  const std::string linea = "VTR error report: " + Sin_Secretos(informe) + " " + Sin_Secretos(error.Text());
  ProgramLog().Write(linea.c_str(), true);
}

int TProtocolo_VTR::ConectaP(TEventoGPS*, TPuertoCom&, DString& identificacion, const TCancelacion& cancel, void*,
                             int, DString&, DString&, DString&, int, TErrorPr& error) {
  // Reset even when the session is kept, so the first poll after a connect asks for the status.
  hora_servidor_ = 0;
  // At least one second, as a setting of 0 or less would let the polls follow without a wait.
  intervalo_minimo_ = std::max(1, Config().GPRS_Sending_Timing.Value());
  intervalo_ = static_cast<uint32_t>(intervalo_minimo_);
  // This path leaves ultimo_sondeo_ms_ alone, so a quick reconnect still waits out the running
  // interval. A login 59999 ms old is kept, one 60000 ms old is not.
  if (!sid_.empty() && hora_login_ms_ >= 0 && Ahora_Mono() - hora_login_ms_ < kSesionViva) return 1;
  ultimo_sondeo_ms_ = -1;
  cancel_ = &cancel;
  DString e;
  const bool ok = Hace_Login(e);
  cancel_ = nullptr;
  if (!ok) {
    error = TErrorPr(TErrorPr::kFailed, e.Text());
    return 0;
  }
  Pausa_Cancelable(1000, cancel);
  identificacion = "Tarvolin VTR";
  hora_login_ms_ = Ahora_Mono();
  return 1;
}

int TProtocolo_VTR::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom&, const TCancelacion& cancel, int flag,
                                          TErrorPr& error) {
  auto falla = [&error](const DString& texto) {
    error = TErrorPr(TErrorPr::kFailed, texto.Text());
    return 0;
  };
  try {
    lote.Actual().protocol_code = code;
    // A non-zero flag asks nothing of the server: the current record is marked valid and returned.
    if (flag != 0) {
      lote.Actual().fix_valid = 1;
      return 1;
    }
    if (sid_.empty()) return falla("Error: not logged in to the server");
    lote.Deja_Primero();
    lote.Actual().mobile_name = kPlaceholder;
    // Clears cancel_ on every way out, exceptions included, because the flag belongs to the caller
    // and must not be used after this call.
    struct Restaura {
      const TCancelacion*& c;
      ~Restaura() { c = nullptr; }
    } restaura{cancel_};
    cancel_ = &cancel;
    TConfig& c = Config();
    do {
      // The poll interval is kept after every poll, whatever the server time
      // says: a server that answers without a time is not polled in a loop.
      while (ultimo_sondeo_ms_ >= 0 && Ahora_Mono() - ultimo_sondeo_ms_ < static_cast<int64_t>(intervalo_) * 1000)
        if (!Pausa_Cancelable(kEsperaSondeoMs, cancel)) return falla(kStop);
      // The test below uses this call's own number, as another instance may raise the shared
      // counter in between.
      const int n = ++contador_sondeos;
      DString e;
      if (hora_servidor_ == 0 || n % kCadaEstado == 0) {
        if (!Pide_Estado(lote, e, false)) return falla(e);
        // Start of the positions asked for: the last time stored, but at most an hour back and not
        // after the server's time. With the server at 100000, a stored 90000 gives 96400, 99000
        // stays, and 120000 is cut to 100000.
        int64_t inicio = std::max<int64_t>(c.GPRS_Last_Time.Value(), static_cast<int64_t>(hora_servidor_) - 3600);
        // A server time of 0 or 1 sets no upper bound, so the stored time is used.
        if (hora_servidor_ > 1) inicio = std::min<int64_t>(inicio, hora_servidor_);
        hora_servidor_ = static_cast<uint32_t>(std::max<int64_t>(0, inicio));
      }
      if (!Pide_Posiciones(lote, e)) return falla(e);
      c.GPRS_Last_Time.Set(static_cast<int>(hora_servidor_));
      ultimo_sondeo_ms_ = Ahora_Mono();
    } while (lote.Count() == 1 && lote.At(0).mobile_name.Compare(kPlaceholder) == 0 && cancel.load() == 0);
    if (cancel.load() != 0) return falla(kStop);
    if (lote.Count() == 0) return falla(LanguageText("Comunicaciones", 149));
    ultimo_sondeo_ms_ = Ahora_Mono();
    return 1;
  } catch (...) {
    return falla("Exception in TProtocolo_VTR::Pregunta_Datos_Actual");
  }
}

int TProtocolo_VTR_Broadcast::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto,
                                                    const TCancelacion& cancel, int flag, TErrorPr& error) {
  const int r = TProtocolo_VTR::Pregunta_Datos_Actual(lote, puerto, cancel, flag, error);
  if (flag != 0 || r == 0) return r;
  try {
    // In seconds, like ToSeconds: at 100000 the limit is 94600.
    const double limite = static_cast<double>(platform::CurrentClock().UtcMillis()) / 1000.0 - kAntiguedadMaxima;
    std::vector<TDatosGPSActual> viejos;
    // Backwards, so that Borra does not shift records still to be visited. The count test leaves
    // at least one record in the batch, however old.
    for (int i = lote.Count() - 1; i >= 0 && lote.Count() > 1; --i) {
      // A record without a time is treated as old.
      if (!lote.At(i).time.IsUnset() && lote.At(i).time.ToSeconds() >= limite) continue;
      viejos.push_back(lote.At(i));
      lote.Borra(i);
    }
    // A value or a message for a mobile still on the map is kept, at the end.
    for (auto it = viejos.rbegin(); it != viejos.rend(); ++it) {
      if (it->field_text.IsEmpty() && it->status_text.IsEmpty()) continue;
      bool presente = false;
      for (int i = 0; i < lote.Count() && !presente; ++i) presente = lote.At(i).mobile_name.Compare(it->mobile_name) == 0;
      if (presente) lote.Anyade(new TDatosGPSActual(*it));
    }
    if (cancel.load() != 0) return 0;
    return 1;
  } catch (...) {
    error = TErrorPr(TErrorPr::kFailed, "Exception in TProtocolo_VTR_Broadcast::Pregunta_Datos_Actual");
    return 0;
  }
}
