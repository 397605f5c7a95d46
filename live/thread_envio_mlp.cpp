#include "live/thread_envio_mlp.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/report.h"
#include "live/mlp_tramas.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/http.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "services/tcp.h"
#include "services/url.h"

namespace {

// Where the frames go: GPRS_Sending_Host as "host", "host:port", "[v6]:port",
// with "tls://" in front for TLS; the port setting when the address names none;
// the host of GPRS_Web_Host when it is empty.
struct DestinoMLP {
  DString host;
  int port = 0;
  bool tls = false;
};

DestinoMLP Destino_MLP() {
  TConfig& c = Config();
  DString a = c.GPRS_Sending_Host.Get();
  a.Trim();
  DestinoMLP d;
  d.port = std::clamp(c.GPRS_Sending_Port.Value(), 1, 65535);
  if (a.Compare("tls://", 6) == 0) {
    d.tls = true;
    a.DropFirst(6);
  }
  if (a.IsEmpty()) {
    a = c.GPRS_Web_Host.Get();
    for (const char* scheme : {"https://", "http://"})
      if (a.Compare(scheme, static_cast<int>(std::strlen(scheme))) == 0) a.DropFirst(static_cast<int>(std::strlen(scheme)));
    a.TruncateAt('/');
    const int dos_puntos = a.ReverseFind(':');
    if (dos_puntos >= 0 && a.FindChar(']') < dos_puntos) a = a.Substring(0, dos_puntos);
  }
  const int cierre = a.FindChar(']');
  const int dos_puntos = a.ReverseFind(':');
  // One ':' (or one after "[...]") ends the host and gives the port.
  if (dos_puntos >= 0 && (cierre >= 0 ? dos_puntos == cierre + 1 : a.FindChar(':') == dos_puntos)) {
    const int port = a.SubstringLen(dos_puntos + 1, a.Length()).ToInt();
    if (port >= 1 && port <= 65535) d.port = port;
    a = a.Substring(0, dos_puntos);
  }
  if (a.CharAt(0) == '[' && a.CharAt(a.Length() - 1) == ']') a = a.Substring(1, a.Length() - 1);
  d.host = a;
  return d;
}

// The text import's answer is good only when it begins "OK" (blanks and line
// breaks before it aside): a 2xx page of another kind is no acknowledgement.
bool Respuesta_Ok(const DString& answer) {
  const char* p = answer.Text();
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return (p[0] == 'O' || p[0] == 'o') && (p[1] == 'K' || p[1] == 'k');
}

bool Sin_Altitud(const TMLP_data& r) { return r.tipo != 2; }

// The status word and the words (an entry of "Comunicaciones") of each kind of
// failure; any other is "Err", said in general words.
struct PalabrasFallo {
  NetFailure kind;
  const char* estado;
  int entrada;
};
constexpr PalabrasFallo kPalabrasFallo[] = {
    {NetFailure::kHostNotFound, "No host", 159}, {NetFailure::kRefused, "Refused", 160},
    {NetFailure::kCertificate, "Cert", 161},     {NetFailure::kTls, "No TLS", 162},
    {NetFailure::kTimeout, "Timeout", 163},      {NetFailure::kClosed, "Closed", 164},
    {NetFailure::kAnswer, "No ack", 165},        {NetFailure::kDowngrade, "No https", 172},
    {NetFailure::kUnavailable, "Busy", 183},     {NetFailure::kForeignAnswer, "Not svc", 184},
};
constexpr PalabrasFallo kOtroFallo = {NetFailure::kOther, "Err", 167};
constexpr int kLoginRechazado = 166;
constexpr int kLoginRechazadoPorque = 185;  // the service's own reason given
constexpr int kSinLista = 170;  // the channel list did not come
constexpr int kFinApagado = 168;   // a fatal error: sending is off
constexpr int kFinRetenidos = 169;  // a failed send: the positions wait

const PalabrasFallo& Palabras(NetFailure kind) {
  for (const PalabrasFallo& p : kPalabrasFallo)
    if (p.kind == kind) return p;
  return kOtroFallo;
}

}  // namespace

bool Reintentable(NetFailure kind) {
  return kind == NetFailure::kHostNotFound || kind == NetFailure::kRefused || kind == NetFailure::kTimeout ||
         kind == NetFailure::kClosed || kind == NetFailure::kUnavailable || kind == NetFailure::kForeignAnswer;
}

namespace {

// The error text with the reason after it, unless the text holds it already.
DString Con_Detalle(const DString& texto, const DString& detalle) {
  if (detalle.IsEmpty() || texto.FindText(detalle.Text()) >= 0) return texto;
  return texto + " (" + detalle + ")";
}

}  // namespace

TThreadEnvioPuntosMLP::TThreadEnvioPuntosMLP() : TThreadQJX("TThreadEnvioPuntosMLP") {}

TThreadEnvioPuntosMLP::~TThreadEnvioPuntosMLP() { Para(); }

void TThreadEnvioPuntosMLP::Para() {
  stop_ = true;
  despertar_.Set();
  if (handle.joinable() && handle.get_id() != std::this_thread::get_id()) handle.join();
}

void TThreadEnvioPuntosMLP::Pon_Autoridades(const char* pem) {
  std::lock_guard<std::mutex> l(cerrojo_);
  autoridades_ = pem;
}

void TThreadEnvioPuntosMLP::Pon_Tiempos(int conexion_ms, int espera_ms) {
  std::lock_guard<std::mutex> l(cerrojo_);
  conexion_ms_ = conexion_ms;
  espera_ms_ = espera_ms;
}

void TThreadEnvioPuntosMLP::Pon_Estado(const char* estado) {
  const DString e(estado);
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    estado_ = e;
  }
  Estado_Cambiado(e);
}

DString TThreadEnvioPuntosMLP::Mensaje_Error() {
  std::lock_guard<std::mutex> l(cerrojo_);
  return mensaje_error_;
}

DString TThreadEnvioPuntosMLP::Aviso() {
  std::lock_guard<std::mutex> l(cerrojo_);
  return aviso_;
}

void TThreadEnvioPuntosMLP::Fallo(NetFailure kind, const DString& servidor, const DString& detalle) {
  fallo_ = kind;
  servidor_fallo_ = servidor;
  detalle_fallo_ = detalle;
}

DString Palabras_Servidor_Seguimiento(NetFailure kind, const DString& servidor, bool posiciones) {
  int entrada = Palabras(kind).entrada;
  // The words of an answer that did not take the positions say so: a list asked for did not come.
  if (!posiciones && (entrada == 164 || entrada == 165 || entrada == kOtroFallo.entrada)) entrada = kSinLista;
  return FormatLanguageText(LanguageText("Comunicaciones", entrada).Text(), servidor.Text());
}

DString TThreadEnvioPuntosMLP::Palabras_Fallo(int fin) const {
  DString texto;
  if (!login_rechazado_) {
    texto = Palabras_Servidor_Seguimiento(fallo_, servidor_fallo_, true);
  } else {
    texto = FormatLanguageText(
        LanguageText("Comunicaciones", motivo_rechazo_.IsEmpty() ? kLoginRechazado : kLoginRechazadoPorque).Text(),
        servidor_fallo_.Text());
    if (!motivo_rechazo_.IsEmpty()) texto = FormatLanguageText(texto.Text(), motivo_rechazo_.Text());
  }
  texto += " ";
  texto += LanguageText("Comunicaciones", fin);
  return texto;
}

int TThreadEnvioPuntosMLP::Retenidos() {
  std::lock_guard<std::mutex> l(cerrojo_);
  return static_cast<int>(anillo_.size());
}

bool TThreadEnvioPuntosMLP::Puede_Enviar() {
  if (disabled_) return false;
  if (!started_) return true;
  // While a send waits for its acknowledgement, what comes meanwhile is still
  // handed over every sending time (it waits in the ring instead of being thinned
  // out at the next batch).
  if (!waiting_ && !busy_) return false;
  const int64_t last = std::max(last_send_ms_.load(), last_handed_ms_.load());
  const double timing = std::max(1, Config().GPRS_Sending_Timing.Value());
  const double passed = last == INT64_MIN ? timing : static_cast<double>(platform::NowUtcMillis() - last) / 1000.0;
  seconds_to_next_ = timing - passed;
  return seconds_to_next_ <= 0.0;
}

DString TThreadEnvioPuntosMLP::Estado() {
  DString s;
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    s = estado_;
  }
  // After a failure the word stands alone: the seconds to the retry say nothing
  // the user can act on.
  if (waiting_ && started_ && !ended_ && error_count_ == 0) {
    s += " ";
    s.AppendInt(static_cast<int>(std::max(0.0, seconds_to_next_.load())));
  }
  return s;
}

void TThreadEnvioPuntosMLP::Envia(const TMLP_data* registros, int n) {
  int paso = 1;
  try {
    if (disabled_ || registros == nullptr || n <= 0) return;
    int perdidos = 0;
    {
      std::lock_guard<std::mutex> l(cerrojo_);
      // A batch larger than the ring keeps its newest records.
      if (n > kCapacidad) {
        perdidos += n - kCapacidad;
        registros += n - kCapacidad;
        n = kCapacidad;
      }
      const int sobran = static_cast<int>(anillo_.size()) + n - kCapacidad;
      if (sobran > 0) {
        anillo_.erase(anillo_.begin(), anillo_.begin() + sobran);
        perdidos += sobran;
      }
      anillo_.insert(anillo_.end(), registros, registros + n);
    }
    if (perdidos > 0) {
      DString m("MLP sending: the ring is full, oldest positions dropped: ");
      m.AppendInt(perdidos);
      ProgramLog().Write(m, true);
    }
    last_handed_ms_ = platform::NowUtcMillis();
    paso = 7;
    if (!started_.exchange(true)) {
      waiting_ = true;
      if (Start() == 0) {
        started_ = false;
        waiting_ = false;
        Error_Fatal("Start error", DString());
        return;
      }
    }
    paso = 9;
    despertar_.Set();
  } catch (...) {
    DString m("Undef err in TThreadEnvioPuntosMLP::Envia, tr=");
    m.AppendInt(paso);
    ProgramLog().Write(m, true);
  }
}

void TThreadEnvioPuntosMLP::Run() {
  Pon_Estado("Thr");
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    mensaje_error_.Clear();
  }
  error_count_ = 0;
  ended_ = false;
  started_ = true;
  int paso = 10;
  try {
    for (;;) {
      paso = 10;
      waiting_ = true;
      despertar_.Wait(SyncEvent::kInfinite);
      busy_ = true;
      waiting_ = false;
      if (!stop_) {
        if (login_id_ == 0) {
          Pon_Estado("Log..");
          DString error;
          // A server that cannot be reached is tried again at the next sending
          // time, the positions kept; a refused login has switched sending off.
          if (!Login(error) && !disabled_ && !stop_) Anota_Fallo("Login error: ", error);
        }
        paso = 20;
        if (login_id_ != 0 && !stop_) {
          DString estado("Snd:");
          estado.AppendInt(Retenidos());
          Pon_Estado(estado.Text());
          DString error;
          const bool ok = Envia_Retenidos(error);
          // A send a stop cut short is no failure: the records stay, nothing is reported.
          if (!ok && stop_) break;
          paso = ok ? 251 : 255;
          if (ok) {
            // The count first: whoever hears the status reads the count it reports.
            error_count_ = 0;
            // The server answers: the notice of its failure is over.
            if (avisado_ != NetFailure::kNone) ReportCauseGone(kCodigoAviso);
            avisado_ = NetFailure::kNone;
            Pon_Estado("Ok");
            last_send_ms_ = platform::NowUtcMillis();
          } else {
            Anota_Fallo("Tcp error: ", error);
          }
        }
      }
      busy_ = false;
      if (stop_) break;
    }
  } catch (...) {
    Pon_Estado("Undef.Err");
    DString m("Undef. Error in TThreadEnvioPuntosMLP::Run tr=");
    m.AppendInt(paso);
    ProgramLog().Write(m, true);
  }
  busy_ = false;
  waiting_ = false;
  ended_ = true;
}

void TThreadEnvioPuntosMLP::Anota_Fallo(const char* prefijo, const DString& error) {
  // The count first: whoever hears the status reads the count it reports.
  ++error_count_;
  Pon_Estado(Palabras(fallo_).estado);
  last_send_ms_ = platform::NowUtcMillis();
  ProgramLog().Write(DString(prefijo) + Sin_Secretos(Con_Detalle(error, detalle_fallo_)), true);
  // Told once, until a send goes or it fails otherwise.
  if (fallo_ != avisado_) {
    avisado_ = fallo_;
    ReportProgress(kCodigoAviso, Palabras_Fallo(kFinRetenidos), kReportNotice);
  }
}

DString TThreadEnvioPuntosMLP::Identificador() {
  TstringConfig& id = Config().GPRS_Sending_Id;
  DString v = id.Get();
  if (v.IsEmpty() || v.Compare("0000") == 0) {
    // 128 random bits as hex, made once and kept in the credentials store.
    std::random_device rd;
    v.Clear();
    for (int i = 0; i < 4; ++i) {
      char parte[9];
      std::snprintf(parte, sizeof parte, "%08x", static_cast<unsigned>(rd()));
      v += parte;
    }
    id.Set(v);
  }
  std::lock_guard<std::mutex> l(cerrojo_);
  identificador_ = v;
  return v;
}

DString TThreadEnvioPuntosMLP::Sin_Secretos(const DString& texto) {
  DString id;
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    id = identificador_;
  }
  DString r(texto);
  if (!id.IsEmpty()) r.Replace(id.Text(), "(device id)");
  return r;
}

bool TThreadEnvioPuntosMLP::Login(DString& error) {
  const DString id = Identificador();
  DString autoridades;
  int conexion_ms, espera_ms;
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    autoridades = autoridades_;
    conexion_ms = conexion_ms_;
    espera_ms = espera_ms_;
  }
  HttpConnection http;
  http.SetCaBundle(autoridades.Text());
  http.SetTimeouts(conexion_ms, espera_ms);
  http.SetMemoryLimit(64 * 1024);
  // A stop (the program ending) cancels the request within a second.
  http.SetProgressHook([this](long long, long long) { return !stop_.load(); });
  DString web = Config().GPRS_Web_Host.Get();
  web.Trim();
  // Only the position receiver named: the login goes to its host, over https.
  if (web.IsEmpty()) {
    const DestinoMLP d = Destino_MLP();
    web = d.host.FindChar(':') >= 0 ? DString("[") + d.host + "]" : d.host;
  }
  TUrlServicio url(web.Text(), "loginbroad.php");
  url.Param("id", id.Text());
  DString answer;
  if (!http.GetToMemory(url.Text().Text(), answer, error, nullptr)) {
    // A stop is no failure of the login.
    if (stop_) return false;
    Fallo(http.Failure().kind, web, http.Failure().detail);
    if (!Reintentable(fallo_)) Error_Fatal(Con_Detalle(error, detalle_fallo_), Palabras_Fallo(kFinApagado));
    return false;
  }
  // Only an answer of the service (one of its items in it) can refuse the login.
  bool good = false, id_distinto = false, del_servicio = false;
  DString motivo;
  uint32_t login = 0;
  DString resto(answer);
  resto.ReplaceChar('\r', '&');
  resto.ReplaceChar('\n', '&');
  error.Clear();
  int inicio = 0;
  const char* t = resto.Text();
  const int n = resto.Length();
  for (int i = 0; i <= n; ++i) {
    if (i < n && t[i] != '&') continue;
    DString item = resto.SubstringLen(inicio, i - inicio);
    inicio = i + 1;
    item.Trim();
    DString key, value;
    if (item.IsEmpty() || item.SplitKeyValue(key, value) == 0) continue;
    key.Trim();
    value.Trim();
    if (key.Compare("ERROR") == 0) {
      error = value;
      motivo = value;
      good = false;
      del_servicio = true;
    } else if (key.Compare("imei") == 0) {
      const long long v = std::strtoll(value.Text(), nullptr, 10);
      login = v > 0 && v <= 0xFFFFFFFFLL ? static_cast<uint32_t>(v) : 0;
      good = login != 0;
      if (!good) error = "Error parsing Tarvolin login.";
      del_servicio = true;
    } else if (key.Compare("id") == 0) {
      // Another device's identifier: the answer is not ours.
      if (value.Compare(id) != 0) id_distinto = true;
      del_servicio = true;
    }
  }
  if (!del_servicio) {
    // A page of another kind (a network's sign-in page answers every address
    // until the user signs in): tried again at the next sending time.
    error = "The login answer is not the tracking service's.";
    Fallo(NetFailure::kForeignAnswer, web);
    return false;
  }
  if (id_distinto) {
    good = false;
    error = "id not equal";
  }
  if (!good || login == 0) {
    if (error.IsEmpty()) error = "Error parsing Tarvolin login.";
    login_rechazado_ = true;
    if (!id_distinto) motivo_rechazo_ = Sin_Secretos(motivo);
    Fallo(NetFailure::kAnswer, web);
    Error_Fatal(error, Palabras_Fallo(kFinApagado));
    return false;
  }
  login_id_ = login;
  return true;
}

bool TThreadEnvioPuntosMLP::Envia_Retenidos(DString& error) {
  for (;;) {
    std::vector<TMLP_data> trozo;
    {
      std::lock_guard<std::mutex> l(cerrojo_);
      if (anillo_.empty()) return true;
      size_t n = std::min<size_t>(anillo_.size(), kPorTrama);
      // A record without altitude makes its frame a mixed one, whose records are larger.
      if (std::any_of(anillo_.begin(), anillo_.begin() + static_cast<long>(n), Sin_Altitud)) n = std::min<size_t>(n, kPorTramaMixta);
      trozo.assign(anillo_.begin(), anillo_.begin() + static_cast<long>(n));
    }
    const bool por_web = Config().GPRS_Envia_por_web.Value() == 1;
    const int n = static_cast<int>(trozo.size());
    if (!(por_web ? Envia_Texto(trozo.data(), n, error) : Envia_Trama(trozo.data(), n, error))) return false;
    std::lock_guard<std::mutex> l(cerrojo_);
    // Only the front records were sent; those a batch added meanwhile stay.
    anillo_.erase(anillo_.begin(), anillo_.begin() + std::min<long>(n, static_cast<long>(anillo_.size())));
    if (stop_) return true;
  }
}

bool TThreadEnvioPuntosMLP::Envia_Trama(const TMLP_data* r, int n, DString& error) {
  DString trama;
  int longitud = 0;
  try {
    const int tipo = std::any_of(r, r + n, Sin_Altitud) ? kTramaMLPMixta : kTramaMLPPosiciones;
    if (genera_trama_MLP(r, n, login_id_, trama, longitud, tipo, error) == 0) return false;
  } catch (...) {
    error = "Undef Error in genera_trama_MLP";
    Fallo(NetFailure::kOther, DString());
    return false;
  }
  const DestinoMLP d = Destino_MLP();
  DString servidor(d.tls ? "tls://" : "");
  servidor += d.host.FindChar(':') >= 0 ? DString("[") + d.host + "]" : d.host;
  servidor += ":";
  servidor.AppendInt(d.port);
  Fallo(NetFailure::kOther, servidor);
  if (d.host.IsEmpty()) {
    error = "No host to send the positions to (GPRS_Sending_Host).";
    return false;
  }
  TcpSocket s;
  s.host = d.host;
  s.port = d.port;
  s.tls = d.tls;
  int espera_ms;
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    s.ca_bundle = autoridades_;
    s.SetTimeouts(conexion_ms_, espera_ms_);
    espera_ms = espera_ms_;
  }
  s.SetPause(0);
  // A stop (the program ending) ends the wait on a silent receiver at once.
  s.SetCancel(&stop_);
  if (!s.Connect(error) || !s.Send(trama.Text(), longitud, error)) {
    Fallo(s.Failure().kind, servidor, s.Failure().detail);
    return false;
  }
  // The answer: bytes until they hold the frame they announce (the receiver
  // may keep the connection open), within the idle time-out.
  std::vector<uint8_t> answer;
  const uint64_t limite = platform::MonotonicMillis() + static_cast<uint64_t>(espera_ms);
  for (;;) {
    const int total = bytes_trama_MLP(answer.data(), static_cast<int>(answer.size()));
    if (total < 0 || (total > 0 && static_cast<int>(answer.size()) >= total)) break;
    if (answer.size() >= static_cast<size_t>(kMaximoTramaMLP) || platform::MonotonicMillis() > limite) break;
    DString piece;
    int size = kMaximoTramaMLP - static_cast<int>(answer.size());
    if (total > 0) size = std::min(size, total - static_cast<int>(answer.size()));
    if (!s.Recv(piece, size, error)) {
      Fallo(s.Failure().kind, servidor, s.Failure().detail);
      return false;
    }
    if (size == 0) break;
    answer.insert(answer.end(), piece.Text(), piece.Text() + size);
  }
  s.Close();
  if (answer.empty()) {
    error = "No answer from the position receiver.";
    Fallo(NetFailure::kClosed, servidor);
    return false;
  }
  // Whatever else fails below, the receiver answered, not as one.
  Fallo(NetFailure::kAnswer, servidor);
  uint32_t id = 0;
  int kind = 0;
  std::vector<TMLP_data> leidos;
  if (clasifica_respuesta_MLP(answer.data(), static_cast<int>(answer.size()), id, error, leidos, kind) == 0)
    return false;
  if (leidos.size() != 1 || leidos[0].tipo != kTramaMLPAcuse) {
    error = "The position receiver did not acknowledge the frame.";
    return false;
  }
  return true;
}

bool TThreadEnvioPuntosMLP::Envia_Texto(const TMLP_data* r, int n, DString& error) {
  DString texto;
  genera_texto_MLP(r, n, login_id_, texto, kTramaMLPPosiciones);
  DString host = Config().GPRS_Import_Host.Get();
  if (host.IsEmpty()) host = Config().GPRS_Web_Host.Get();
  Fallo(NetFailure::kOther, host);
  TUrlServicio url(host.Text(), "importtxt.php");
  url.Param("dtp", texto.Text() + 4);
  HttpConnection http;
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    http.SetCaBundle(autoridades_.Text());
    http.SetTimeouts(conexion_ms_, espera_ms_);
  }
  http.SetMemoryLimit(64 * 1024);
  http.SetProgressHook([this](long long, long long) { return !stop_.load(); });
  DString answer;
  if (!http.GetToMemory(url.Text().Text(), answer, error, nullptr)) {
    Fallo(http.Failure().kind, host, http.Failure().detail);
    return false;
  }
  if (!Respuesta_Ok(answer)) {
    error = "The import service did not acknowledge the positions.";
    Fallo(NetFailure::kAnswer, host);
    return false;
  }
  return true;
}

void TThreadEnvioPuntosMLP::Error_Fatal(const DString& texto, const DString& aviso) {
  Config().GPRS_Sending_Enabled.Set(false);
  const DString m = DString("MLP sending err: ") + Sin_Secretos(texto);
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    mensaje_error_ = m;
    aviso_ = aviso;
  }
  Pon_Estado("Log Err.");
  ProgramLog().Write(m, true);
  disabled_ = true;
  // Called on the sender's own thread (or before it ran): it ends by itself
  // once back in its loop, so nothing waits here.
  stop_ = true;
  despertar_.Set();
}

void Instala_Emisor_MLP() {
  TEmisorPosiciones::Instala_Fabrica([]() -> TEmisorPosiciones* { return new TThreadEnvioPuntosMLP; });
}
