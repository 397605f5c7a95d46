#include "devices/garmin_enlace.h"

#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/rscom.h"

namespace {

constexpr int kPidComando = 10;
// The first read asks for the shortest frame (a packet without data): asking for
// more would take the head of the next frame with a short one, and lose it. The
// rest is read for exactly the missing count.
constexpr int kCabecera = 6;

// Every byte's decimal value followed by ",".
DString Bytes_Texto(const std::string& b) {
  DString t;
  for (unsigned char c : b) {
    t.AppendInt(static_cast<unsigned>(c));
    t += ",";
  }
  return t;
}

[[noreturn]] void Falla(const DString& mensaje, const std::string& bytes) {
  LanzaError(TErrorPr::kFailed, mensaje.Text(), Bytes_Texto(bytes).Text());
}

// A frame's fault: its language entry (Comunicaciones).
[[noreturn]] void Falla(int entrada, const std::string& bytes) { Falla(LanguageText("Comunicaciones", entrada), bytes); }

int Timeout_Garmin() { return Config().Comm_Timeout_Garmin.Value(); }

// The rest of the receive once the first read brought `b`: completion, undoubling,
// parsing. Further reads ask exactly for the missing count.
TPaqueteRx Completa_Trama(TRscombase& puerto, std::string b, int timeout_ms) {
  if (b.empty()) {
    TErrorPr e(TErrorPr::kFailed, LanguageText("Comunicaciones", 1).Text(), "No contesta");
    e.flag = 1;
    LanzaError(e);
  }
  if (b.size() <= 2) Falla(91, b);
  if (static_cast<uint8_t>(b[0]) != kGarminDLE)
    Falla(92, b);
  for (int faltan = Faltan_Bytes(b); faltan > 0; faltan = Faltan_Bytes(b)) {
    DString resto;
    const int n = puerto.Read(timeout_ms, resto, faltan, true);
    if (n <= 0) Falla(91, b);
    b.append(resto.Text(), static_cast<size_t>(n));
  }
  return Decodifica_Trama(b);
}

std::string Lee_Cabecera(TRscombase& puerto, int maximo, int timeout_ms) {
  DString cabeza;
  const int n = puerto.Read(timeout_ms, cabeza, maximo, true);
  return n > 0 ? std::string(cabeza.Text(), static_cast<size_t>(n)) : std::string();
}

}  // namespace

TPaqueteRx::TPaqueteRx(int pid, int longitud, uint8_t b0, uint8_t b1) : id(pid) {
  datos.assign(static_cast<size_t>(longitud > 0 ? longitud : 0), 0);
  if (longitud >= 1) datos[0] = b0;
  if (longitud >= 2) datos[1] = b1;
}

TPaqueteRx::TPaqueteRx(int pid, int longitud, const void* bytes) : id(pid) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (longitud > 0) datos.assign(p, p + longitud);
}

bool TPaqueteRx::operator==(const TPaqueteRx& o) const {
  return static_cast<uint16_t>(id) == static_cast<uint16_t>(o.id) && datos == o.datos;
}

TPaqueteRx Paquete_ACK(int pid) {
  return TPaqueteRx(kPidAck, 2, static_cast<uint8_t>(pid & 0xFF), static_cast<uint8_t>((pid >> 8) & 0xFF));
}

TPaqueteRx Paquete_NAK(int pid) {
  return TPaqueteRx(kPidNak, 2, static_cast<uint8_t>(pid & 0xFF), static_cast<uint8_t>((pid >> 8) & 0xFF));
}

TPaqueteRx Paquete_Comando(int comando) {
  return TPaqueteRx(kPidComando, 2, static_cast<uint8_t>(comando & 0xFF), static_cast<uint8_t>((comando >> 8) & 0xFF));
}

DString Descripcion_Paquete(const TPaqueteRx& p) {
  DString t = "Pid=";
  t.AppendInt(p.id);
  t += " datos.len=";
  t.AppendInt(p.Longitud());
  return t;
}

std::string Trama_Garmin(const TPaqueteRx& p) {
  const int n = p.Longitud();
  if (n > kMaxDatosGarmin)
    LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 144).Text(), Descripcion_Paquete(p).Text());
  std::string cuerpo;  // id, length, data, checksum
  cuerpo.reserve(static_cast<size_t>(n) + 3);
  cuerpo += static_cast<char>(p.id & 0xFF);
  cuerpo += static_cast<char>(n);
  cuerpo.append(reinterpret_cast<const char*>(p.datos.data()), static_cast<size_t>(n));
  unsigned suma = 0;
  for (unsigned char c : cuerpo) suma += c;
  cuerpo += static_cast<char>((256 - (suma & 0xFF)) & 0xFF);
  std::string t;
  t.reserve(cuerpo.size() * 2 + 3);
  t += static_cast<char>(kGarminDLE);
  for (char c : cuerpo) {
    t += c;
    if (static_cast<uint8_t>(c) == kGarminDLE) t += c;
  }
  t += static_cast<char>(kGarminDLE);
  t += static_cast<char>(kGarminETX);
  return t;
}

int Faltan_Bytes(const std::string& b) {
  const int len = static_cast<int>(b.size());
  int dobles = 0;
  for (int i = 1; i <= len - 2; ++i) {
    if (static_cast<uint8_t>(b[i]) != kGarminDLE) continue;
    const uint8_t sig = static_cast<uint8_t>(b[i + 1]);
    if (sig == kGarminETX) {
      if (i + 1 == len - 1) return 0;
      Falla(93, b);
    }
    if (sig != kGarminDLE) Falla(94, b);
    ++dobles;
    ++i;
  }
  // The length byte follows the id, which is itself doubled when it is a DLE.
  const int pos_longitud = len > 2 && static_cast<uint8_t>(b[1]) == kGarminDLE ? 3 : 2;
  if (pos_longitud >= len) return 1;
  const int n = static_cast<uint8_t>(b[pos_longitud]);
  const int esperados = n + dobles + 6;
  const int faltan = esperados - len;
  if (faltan < 0) {
    DString m = LanguageText("Comunicaciones", 95) + " ";
    m.AppendInt(faltan);
    m += ",";
    m.AppendInt(esperados);
    m += ",";
    m.AppendInt(dobles);
    m += ",";
    m.AppendInt(len);
    DString detalle = "L=";
    detalle.AppendInt(len);
    detalle += " ";
    detalle += Bytes_Texto(b);
    LanzaError(TErrorPr::kFailed, m.Text(), detalle.Text());
  }
  return faltan;
}

std::string Quita_DLE_Dobles(const std::string& b) {
  std::string t;
  t.reserve(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    t += b[i];
    if (i > 0 && i + 2 < b.size() && static_cast<uint8_t>(b[i]) == kGarminDLE &&
        static_cast<uint8_t>(b[i + 1]) == kGarminDLE)
      ++i;
  }
  return t;
}

TPaqueteRx Analiza_Trama(const std::string& t) {
  const int len = static_cast<int>(t.size());
  if (len < 6) Falla(84, t);
  if (static_cast<uint8_t>(t[0]) != kGarminDLE) Falla(85, t);
  const int n = static_cast<uint8_t>(t[2]);
  if (len != n + 6) {
    DString m = LanguageText("Comunicaciones", 86) + " ";
    m.AppendInt(len);
    m += " ";
    m.AppendInt(n + 6);
    Falla(m, t);
  }
  TPaqueteRx p(static_cast<uint8_t>(t[1]), n, t.data() + 3);
  if (static_cast<uint8_t>(t[4 + n]) != kGarminDLE) Falla(87, t);
  if (static_cast<uint8_t>(t[5 + n]) != kGarminETX) Falla(88, t);
  unsigned suma = 0;
  for (int i = 1; i <= 3 + n; ++i) suma += static_cast<uint8_t>(t[i]);
  if ((suma & 0xFF) != 0) Falla(89, t);
  return p;
}

TPaqueteRx Decodifica_Trama(const std::string& recibido) {
  TPaqueteRx p = Analiza_Trama(Quita_DLE_Dobles(recibido));
  if (p.id == kPidNak)
    LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 67).Text(), Descripcion_Paquete(p).Text());
  return p;
}

void Envia_Paquete(TRscombase& puerto, const TPaqueteRx& p, bool purga) {
  const std::string t = Trama_Garmin(p);
  if (purga) puerto.Purge(false);
  puerto.Write(t.data(), static_cast<int>(t.size()));
}

void Recibe_Paquete_O_Lanza(TRscombase& puerto, TPaqueteRx& p, int timeout_ms) {
  const int plazo = timeout_ms >= 1 ? timeout_ms : Timeout_Garmin();
  p = Completa_Trama(puerto, Lee_Cabecera(puerto, kCabecera, plazo), plazo);
}

bool Recibe_Paquete(TRscombase& puerto, TPaqueteRx& p, int timeout_ms, TErrorPr& error) {
  try {
    Recibe_Paquete_O_Lanza(puerto, p, timeout_ms);
    return true;
  } catch (const TErrorPr& e) {
    error = e;
    return false;
  }
}

void Envia_Recibe(TRscombase& puerto, const TPaqueteRx& p, TPaqueteRx& respuesta) {
  Envia_Paquete(puerto, p, true);
  Recibe_Paquete_O_Lanza(puerto, respuesta, Timeout_Garmin());
}

void Envia_Con_ACK(TRscombase& puerto, const TPaqueteRx& p, bool segunda) {
  const TPaqueteRx ack = Paquete_ACK(p.id);
  TPaqueteRx respuesta;
  Envia_Recibe(puerto, p, respuesta);
  if (respuesta == ack) return;
  if (segunda) {
    Recibe_Paquete_O_Lanza(puerto, respuesta, Timeout_Garmin());
    if (respuesta == ack) return;
  }
  LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 1).Text(), "no ACK to the command sent",
             Descripcion_Paquete(respuesta).Text());
}

void Transrec_Rapido(TRscombase& puerto, TPaqueteRx& respuesta, const TPaqueteRx& envio) {
  platform::SleepMillis(5);
  Envia_Paquete(puerto, envio, false);
  const int plazo = Timeout_Garmin();
  respuesta = Completa_Trama(puerto, Lee_Cabecera(puerto, kCabecera, plazo), plazo);
}

void Envia_ACK(TRscombase& puerto, int pid) { Envia_Paquete(puerto, Paquete_ACK(pid), true); }
void Envia_NAK(TRscombase& puerto, int pid) { Envia_Paquete(puerto, Paquete_NAK(pid), true); }
