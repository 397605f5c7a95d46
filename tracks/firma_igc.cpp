#include "tracks/firma_igc.h"

#include <cstring>

// Generated once for this program; the same in writer and checker.
const char kEtiquetaFirmaIGC[] = "GAKJERDZP";
const char kEtiquetaFirmaIGCAntigua[] = "GQGPEABDB";
const char kFirmaPendienteIGC[] = "G___";

namespace {

constexpr char kSal[] = "351183942813178246";
constexpr int kLongEtiqueta = 9;

void Hexadecimal(const uint8_t (&d)[16], char (&out)[33]) {
  static const char kDigitos[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kDigitos[d[i] >> 4];
    out[2 * i + 1] = kDigitos[d[i] & 15];
  }
  out[32] = 0;
}

void Termina(Md5Context& md5, char (&hex)[33]) {
  Md5Update(&md5, kSal, sizeof(kSal) - 1);
  uint8_t d[16];
  Md5Final(d, &md5);
  Hexadecimal(d, hex);
}

}  // namespace

TContextoFirmaIGC* Inicia_Firma_IGC() {
  auto* c = new TContextoFirmaIGC;
  Md5Init(&c->md5);
  return c;
}

void Anyade_Firma_IGC(void* contexto, const void* datos, int64_t n) {
  auto* c = static_cast<TContextoFirmaIGC*>(contexto);
  const auto* p = static_cast<const unsigned char*>(datos);
  // Md5Update counts in unsigned long; feed very large blocks in pieces.
  while (n > 0) {
    const int64_t k = n > (1 << 30) ? (1 << 30) : n;
    Md5Update(&c->md5, p, static_cast<unsigned long>(k));
    p += k;
    n -= k;
  }
}

void Calcula_Registro_G(TContextoFirmaIGC* contexto, DString& out) {
  char hex[33];
  Termina(contexto->md5, hex);
  delete contexto;
  out = kEtiquetaFirmaIGC;
  out += hex;
}

bool Es_Firma_Propia(const char* registro) {
  return std::strncmp(registro, kEtiquetaFirmaIGC, kLongEtiqueta) == 0 ||
         std::strncmp(registro, kEtiquetaFirmaIGCAntigua, kLongEtiqueta) == 0;
}

bool Verifica_Registro_G(const void* datos, int64_t n, const char* registro) {
  if (std::strncmp(registro, kEtiquetaFirmaIGC, kLongEtiqueta) != 0) return false;
  DString esperado;
  for (const char* p = registro + kLongEtiqueta; *p; ++p)
    if (!std::strchr("G\r\n\t ", *p)) esperado += *p;
  TContextoFirmaIGC* c = Inicia_Firma_IGC();
  Anyade_Firma_IGC(c, datos, n);
  char hex[33];
  Termina(c->md5, hex);
  delete c;
  return std::strcmp(esperado.Text(), hex) == 0;
}
