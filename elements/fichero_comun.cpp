#include "elements/fichero_comun.h"

#include <algorithm>

#include "core/temps.h"
#include "elements/elemento_gps.h"
#include "elements/gpx_kml.h"
#include "elements/item_xml.h"
#include "elements/lector_xml.h"
#include "geodesy/rect_proy.h"

namespace {

TElementosComunes& Instalado() {
  static TElementosComunes elementos;
  return elementos;
}

// GPX holds its waypoints first, then its routes, then its tracks.
int Orden_GPX(const TElementoGPS* e) {
  switch (e->Tipo()) {
    case kTipoBalizas: return 0;
    case kTipoRuta: return 1;
    default: return 2;
  }
}

}  // namespace

void Instala_Elementos_Comunes(TElementosComunes elementos) { Instalado() = std::move(elementos); }

std::vector<TElementoGPS*> Elementos_Comunes(const TFicheroComun& comun) {
  std::vector<TElementoGPS*> out;
  if (Instalado()) Instalado()(comun, out);
  return out;
}

bool Fichero_Comun_Completo(const TFicheroComun& comun) {
  return static_cast<int>(Elementos_Comunes(comun).size()) >= comun.Elementos();
}

bool Guarda_GPX_Comun(const TFicheroComun& comun, const TElementoGPS& guardado, DString& error) {
  std::vector<TElementoGPS*> elementos = Elementos_Comunes(comun);
  if (std::find(elementos.begin(), elementos.end(), &guardado) == elementos.end())
    elementos.push_back(const_cast<TElementoGPS*>(&guardado));
  std::stable_sort(elementos.begin(), elementos.end(),
                   [](const TElementoGPS* a, const TElementoGPS* b) { return Orden_GPX(a) < Orden_GPX(b); });
  TRectProy caja;
  for (TElementoGPS* e : elementos) e->Anyade_Limites(caja, 0);
  TLimitesGrados limites;
  const bool con_limites = caja.valida && caja.Limites_WGS84(limites);
  TItemXML root("gpx");
  TTempsUTC ahora;
  ahora.SetNow();
  Escribe_Metadata_GPX(root, ahora, con_limites ? &limites : nullptr);
  for (const TElementoGPS* e : elementos) {
    if (!e->Anyade_A_GPX(root)) {
      error = DString("Not written: a GPX file cannot hold ") + e->Nombre() + " (" + comun.Fichero() + ")";
      return false;
    }
  }
  TLectorXML escritor;
  return escritor.Guarda_Fichero(comun.Fichero(), root, error);
}
