#include "app/elemento_visor.h"

#include "app/datos_tarvolin.h"
#include "elements/valcampo.h"
#include "raster/indice_mapas.h"

TElementoVisor::TElementoVisor(TDatos_Tarvolin& modelo) : TElementoGPS(kTipoVisor, nullptr), modelo_(modelo) {}

bool TElementoVisor::Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool, bool) {
  valor.valor = 0;
  valor.texto.Clear();
  if (campo != kCampoMemoriaIndice) return false;
  const double bytes = modelo_.Indice_Mapas ? static_cast<double>(modelo_.Indice_Mapas->Memoria_Usada()) : 0.0;
  valor.texto.Format("%.1f kB", bytes * 0.001);
  return true;
}
