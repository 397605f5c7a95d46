#include "devices/mlr_paquetes.h"

#include <cstring>

#include "core/error_pr.h"
#include "devices/texto_dispositivo.h"
#include "elements/baliza.h"
#include "services/idioma.h"
#include "tracks/punt_vol.h"

namespace {

constexpr uint8_t kCabecera = 0x8B;
constexpr int kTamCabecera = 6;
// Seconds from 1970-01-01 to the receivers' epoch, 1980-01-06.
constexpr double kEpocaMLR = 315964800.0;
// Units of the record's coordinates: 180 / 2^31 degrees.
constexpr double kGradosPorUnidad = 180.0 / 2147483648.0;

bool Es_Tipo(uint8_t c) { return c == 'T' || c == 'W' || c == 'R'; }

uint32_t Be32(const uint8_t* b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// Signed 24-bit tenths of a metre.
float Altitud24(const uint8_t* b) {
  int32_t v = (int32_t{b[0]} << 16) | (int32_t{b[1]} << 8) | int32_t{b[2]};
  if (v & 0x800000) v -= 0x1000000;
  return static_cast<float>(v) / 10.0f;
}

double Grados(const uint8_t* b) { return static_cast<int32_t>(Be32(b)) * kGradosPorUnidad; }

// The bytes as hexadecimal, for an error's detail.
DString Hex(const uint8_t* b, int n) {
  DString t;
  for (int i = 0; i < n; ++i) {
    DString h;
    h.Format(i ? " %02X" : "%02X", b[i]);
    t += h;
  }
  return t;
}

[[noreturn]] void Cancelado() {
  LanzaError(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 8).Text());
}

// The mark of a start ("DEBUT") or end ("FIN") packet: its first two letters are
// the header's bytes 4 and 5, the rest follows the header.
void Lee_Marca_MLR(TFuenteMLR& fuente, const uint8_t* cabecera, const char* marca) {
  const char dos[3] = {static_cast<char>(cabecera[4]), static_cast<char>(cabecera[5]), 0};
  if (std::strlen(dos) != 2) Paquete_MLR_Danyado("MLR-6");
  if (dos[1] != marca[1]) Paquete_MLR_Danyado("MLR-7");
  const int resto = static_cast<int>(std::strlen(marca)) - 2;
  uint8_t letras[8] = {};
  if (fuente.Lee(letras, resto) < resto) Paquete_MLR_Danyado("MLR-8");
  if (std::memcmp(letras, marca + 2, static_cast<size_t>(resto)) != 0) Paquete_MLR_Danyado("MLR-9");
}

}  // namespace

void Paquete_MLR_Danyado(const char* codigo, const char* detalle) {
  DString d(codigo);
  if (detalle != nullptr && *detalle != 0) {
    d += ": ";
    d += detalle;
  }
  LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 152).Text(), d.Text());
}

DString TPaqueteMLR::Descripcion() const {
  DString t;
  t.Format("npaq=%d TX=%c tipoMsg=%d numdatos=%d", numero, tipo ? tipo : '?', sub_tipo, datos.Count());
  return t;
}

void Lee_Paquete_MLR(TFuenteMLR& fuente, bool primero, TPaqueteMLR& p) {
  uint8_t h[kTamCabecera];
  for (;;) {
    const int n = fuente.Lee(h, kTamCabecera);
    if (n == kTamCabecera && h[0] != kCabecera) {
      if (!primero) Paquete_MLR_Danyado("MLR-1", Hex(h, n).Text());
      // Bytes before the header: it is found again within the six read.
      const void* marca = std::memchr(h + 1, kCabecera, kTamCabecera - 1);
      if (marca != nullptr) {
        const int k = static_cast<int>(static_cast<const uint8_t*>(marca) - h);
        uint8_t mas[kTamCabecera];
        if (fuente.Lee(mas, k) < k) Paquete_MLR_Danyado("MLR-2", Hex(h, n).Text());
        std::memmove(h, h + k, static_cast<size_t>(kTamCabecera - k));
        std::memcpy(h + kTamCabecera - k, mas, static_cast<size_t>(k));
      }
    }
    // A short read or a foreign header is waited past: the device may still be
    // switching to its transfer mode.
    if (n == kTamCabecera && h[0] == kCabecera && Es_Tipo(h[2])) break;
    if (fuente.Cancelado()) Cancelado();
  }
  p.numero = h[1];
  p.tipo = static_cast<char>(h[2]);
  p.sub_tipo = h[3];
  if (p.sub_tipo != 1 && p.sub_tipo != 2) Paquete_MLR_Danyado("MLR-4", p.Descripcion().Text());
  if (h[4] == 'D' && h[5] == 'E') {
    Lee_Marca_MLR(fuente, h, "DEBUT");
    p.papel = TPaqueteMLR::kInicio;
    return;
  }
  if (h[4] == 'F') {
    Lee_Marca_MLR(fuente, h, "FIN");
    p.papel = TPaqueteMLR::kFin;
    return;
  }
  if (p.tipo == 'R') return;
  if (h[4] != 0) Paquete_MLR_Danyado("MLR-5", p.Descripcion().Text());
  p.datos.RemoveAll();
  const int registros = h[5];
  const int tam = p.Tam_Registro();
  // At most 255 records of 22 bytes and the 4 trailing bytes.
  uint8_t cuerpo[255 * TDatoMLR::kTamBaliza + 4];
  const int total = registros * tam + 4;
  if (fuente.Lee(cuerpo, total) < total) Paquete_MLR_Danyado("MLR-10", p.Descripcion().Text());
  for (int i = 0; i < registros; ++i) {
    auto* d = new TDatoMLR();
    std::memcpy(d->bytes, cuerpo + i * tam, static_cast<size_t>(tam));
    d->longitud = tam;
    p.datos.Insert(d);
  }
  p.papel = TPaqueteMLR::kDatos;
}

void Espera_Inicio_MLR(TFuenteMLR& fuente, char tipo, TPaqueteMLR& p) {
  bool primero = true;
  do {
    if (fuente.Cancelado()) Cancelado();
    Lee_Paquete_MLR(fuente, primero, p);
    primero = false;
  } while (p.papel != TPaqueteMLR::kInicio || p.tipo != tipo);
  // What follows the start mark is not interpreted.
  uint8_t resto[12];
  fuente.Lee(resto, tipo == 'R' ? 12 : 4);
}

void Lee_Punto_MLR(const TDatoMLR& d, TPuntVol& punto, bool barometrica) {
  const uint8_t* b = d.bytes;
  punto.Pon_Segundos(kEpocaMLR + Be32(b + 2));
  punto.posicion.lat = Grados(b + 6);
  punto.posicion.lon = Grados(b + 10);
  const float alt = Altitud24(b + 14);
  punto.posicion.altitud = alt;
  if (barometrica) punto.Pon_Altitud_Baro(alt);
  else punto.Pon_Altitud_GPS(alt);
  punto.Pon_Validez_IGC((b[17] & 0x0F) == 0 ? 'A' : 'V');
  punto.estado = static_cast<uint8_t>(b[17] >> 4);
  punto.Cambia_Datum(0, -1);
}

void Lee_Baliza_MLR(const TDatoMLR& d, TBaliza& baliza) {
  const uint8_t* b = d.bytes;
  char crudo[6];
  int n = 0;
  for (; n < 6 && b[n] != 0; ++n) crudo[n] = b[n] == 0x19 ? ' ' : static_cast<char>(b[n]);
  DString nombre = Texto_Recibido(crudo, n);
  nombre.Trim();
  baliza.nombre = nombre;
  baliza.posicion.lat = Grados(b + 10);
  baliza.posicion.lon = Grados(b + 14);
  baliza.posicion.altitud = Altitud24(b + 18);
  baliza.posicion.Cambia_Datum(0, -1);
}

DString Checksum_PMLR(const char* texto) {
  unsigned suma = 0;
  for (const char* c = texto; *c; ++c) suma += static_cast<unsigned char>(*c);
  DString t;
  t.Format("%04X", suma);
  return t;
}

DString Sentencia_PMLR(const char* texto) {
  DString s(texto);
  s += Checksum_PMLR(texto);
  s += "\r\n";
  return s;
}
