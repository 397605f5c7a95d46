#include "devices/puerto_com.h"

void TPuertoCom::Cierra_Puerto() {
  Close();
  aux_entrada.reset();
  aux_salida.reset();
}
