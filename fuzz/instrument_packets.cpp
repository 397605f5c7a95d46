// Device bytes of the flight instruments: the MLR packet reader on every head of
// the input (first packet or not, every record decoded as a track point and a
// waypoint), and the Aircotec flight lines and waypoint packets. Refusals are
// errors thrown; nothing may read outside the bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/error_pr.h"
#include "devices/aircotec_lineas.h"
#include "devices/mlr_paquetes.h"
#include "elements/baliza.h"
#include "fuzz/fuzz_util.h"
#include "tracks/punt_vol.h"

namespace {

using fuzz::Refusable;

// The input as the transfer's byte source; its end is the user's cancel.
class Bytes : public TFuenteMLR {
 public:
  Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  int Lee(uint8_t* destino, int n) override {
    const size_t k = std::min(static_cast<size_t>(n), n_ - i_);
    std::memcpy(destino, d_ + i_, k);
    i_ += k;
    return static_cast<int>(k);
  }
  bool Cancelado() const override { return i_ >= n_; }

 private:
  const uint8_t* d_;
  size_t n_, i_ = 0;
};

void Mlr(const uint8_t* data, size_t size) {
  for (bool primero : {true, false}) {
    Bytes fuente(data, size);
    TPaqueteMLR p;
    for (int paquetes = 0; paquetes < 64 && !fuente.Cancelado(); ++paquetes) {
      bool refused = true;
      Refusable([&] {
        Lee_Paquete_MLR(fuente, primero && paquetes == 0, p);
        refused = false;
      });
      if (refused) break;
      for (int i = 0; i < p.datos.Count(); ++i) {
        TPuntVol punto;
        Lee_Punto_MLR(*p.datos.At(i), punto, i % 2 == 0);
        TBaliza baliza;
        Lee_Baliza_MLR(*p.datos.At(i), baliza);
      }
    }
  }
  Bytes inicio(data, size);
  TPaqueteMLR p;
  Refusable([&] { Espera_Inicio_MLR(inicio, 'T', p); });
}

void Aircotec(const uint8_t* data, size_t size) {
  const std::string linea(reinterpret_cast<const char*>(data), size);
  TCabeceraTNCOM tncom;
  Refusable([&] { Lee_Cabecera_TNCOM(linea, tncom); });
  TPuntVol punto;
  Refusable([&] { Lee_Posicion_TNCOM(linea, punto); });
  int h, m, s, direccion;
  float viento;
  Refusable([&] { Lee_Hora_Viento_TNCOM(linea, h, m, s, viento, direccion); });
  for (bool larga : {false, true}) {
    TCabeceraPWC pwc;
    Refusable([&] { Lee_Cabecera_PWC(linea, larga, pwc); });
  }
  double segundos = -1;
  Refusable([&] { Lee_Posicion_PWC(linea, 1e9, segundos, punto); });
  TBaliza baliza;
  Refusable([&] { Lee_Paquete_WP(data, static_cast<int>(size), baliza); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  Mlr(data, size);
  Aircotec(data, size);
  return 0;
}
