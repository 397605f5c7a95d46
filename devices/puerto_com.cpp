#include "devices/puerto_com.h"

void TPuertoCom::Cierra_Puerto() {
  Close();
  aux_entrada.reset();
  lector_aux.Vacia();
  aux_salida.reset();
  estado_enlace.reset();
}
