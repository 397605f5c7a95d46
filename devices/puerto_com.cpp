#include "devices/puerto_com.h"

#include "platform/clock.h"
#include "services/config.h"

void TPuertoCom::Cierra_Puerto() {
  Close();
  aux_entrada.reset();
  lector_aux.Vacia();
  aux_salida.reset();
  estado_enlace.reset();
}

int TPuertoCom::Reabre_Puerto(int baudios, int intervalo_ms) {
  if (numero_puerto == PUERTO_USB) return 1;
  const int numero = PortNumber();
  const DString ruta = DevicePath();
  Close();
  lector_nmea.Vacia();
  if (baudios == 4800) platform::SleepMillis(300);
  try {
    const bool abierto = numero == PUERTO_RUTA ? Open_Device(ruta.Text(), baudios, false) : Open(numero, baudios, false);
    if (!abierto) return 0;
    SetReadInterval(static_cast<unsigned>(intervalo_ms > 0 ? intervalo_ms : Config().Comm_Timeout_Chars2.Value()));
  } catch (const TXErrorRScom&) {
    Close();
    return 0;
  }
  return 1;
}
