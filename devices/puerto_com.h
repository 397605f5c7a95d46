#pragma once
// TPuertoCom: the port of one device link and everything that belongs to that link,
// owned by the caller (the real-time reading thread of a GPS source for its whole
// life, the transfer thread for one order). Protocols are shared; the link's state
// is here. Opening and connecting it is the job of the port-opening code.
#include <functional>
#include <memory>

#include "core/dstring.h"
#include "devices/lector_nmea.h"
#include "services/config_puertos.h"
#include "services/rscom.h"

// What a protocol remembers about one link between its calls (what a binary
// device announced when it was identified).
class TEstadoEnlace {
 public:
  virtual ~TEstadoEnlace() = default;
};

class TPuertoCom : public TRscombase {
 public:
  // No port open, the configuration in its initial state, no auxiliary ports.
  TPuertoCom() = default;
  // Closes what is still open.
  ~TPuertoCom() override { Cierra_Puerto(); }

  // Closes the port (purge and close) and deletes both auxiliary ports.
  void Cierra_Puerto();
  // Opens the same port again at another rate (a protocol that switches speed, the
  // port scan); 300 ms pass first when the new rate is 4800, which slow receivers
  // need after a close. `intervalo_ms` > 0 sets the read interval, else the setting
  // "Comm_Timeout_Chars2". 1 when open again (the USB link: nothing to do), 0 when
  // the port would not open at that rate.
  int Reabre_Puerto(int baudios, int intervalo_ms);

  int baudios_config = 0;          // the configuration's rate when the port was opened
  int indice_detectado = 0;        // the candidate an auto-detection found (list index)
  DString identificacion;          // the device's answer to the identification
  int numero_puerto = PUERTO_NINGUNO;  // n >= 0: "COM" + (n + 1); or a PUERTO_ value
  TConfigPuerto config;            // copy taken when the port was opened
  // A second port read together with this one, and one that receives every text
  // read here unchanged; owned, or null.
  std::unique_ptr<TRscombase> aux_entrada;
  std::unique_ptr<TRscombase> aux_salida;
  // Sets the status of the caller's current fix while it connects (a source
  // silent at its port shows no data), before the protocol's notice of a new
  // state; empty when the caller keeps none.
  std::function<void(int)> estado;
  // The text protocols' reader of this link's byte stream (its pending input), and
  // of the auxiliary input port's.
  TLectorNMEA lector_nmea;
  TLectorNMEA lector_aux;
  // The state the link's protocol keeps (owned), or null.
  std::unique_ptr<TEstadoEnlace> estado_enlace;
};
