// The current mobile's journey into the vector map of the open maps: its
// recorded copy of the live track as a line (commands 265 and 267), and a
// point feature at its position (266).
#include "app/visor_base.h"
#include "graphics/symbol_cache.h"
#include "live/movil_moving_map.h"
#include "raster/mapa.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"
#include "vector/cjto_polilineas.h"
#include "vector/polilinea.h"
#include "vector/zona_mapa.h"

TZonaMapa* TVisor_Tarvolin_Comun::Mapa_Vectorial_Delegado() {
  auto* mapa = dynamic_cast<TMapa*>(Coleccion_Mapas.Busca_Mapa_Delegado());
  return mapa != nullptr ? dynamic_cast<TZonaMapa*>(mapa->adjunto.get()) : nullptr;
}

bool TVisor_Tarvolin_Comun::Anyade_A_Vectorial(TZonaMapa& mapa, std::unique_ptr<TPolilineaVectorial> polilinea) {
  TPolilineaVectorial* p = polilinea.get();
  if (!mapa.Anyade_Soltado(p)) {
    Mensaje(LanguageText("ZarerADE", 306), LanguageText("ZarerADE", 1), kMensajeError);
    return false;
  }
  polilinea.release();  // the map's set holds it now
  mapa.Polilineas().Extiende_Caja(p->Caja());
  RedrawView(nullptr);
  Muestra_Puntos(p, 1, -1);
  return true;
}

void TVisor_Tarvolin_Comun::Track_A_Vectorial() {
  TZonaMapa* mapa = Mapa_Vectorial_Delegado();
  if (mapa == nullptr) {
    Mensaje(LanguageText("ZarerADE", 305), LanguageText("ZarerADE", 1), kMensajeError);
    return;
  }
  // The first press starts the mobile's copy of its track; the next hands it over.
  std::unique_ptr<TVolGPS> copia(Flota.Copia_Track_Movil());
  if (copia == nullptr) return;
  // Handed over, the copy is no longer the mobile's to write: no lock.
  auto polilinea = std::make_unique<TPolilineaVectorial>();
  mapa->Polilineas().Crea_de_Track(*copia, *polilinea, -1, -1);
  if (polilinea->Num_Puntos() < 2) {
    Mensaje(LanguageText("ZarerADE", 306), LanguageText("ZarerADE", 1), kMensajeError);
    return;
  }
  Anyade_A_Vectorial(*mapa, std::move(polilinea));
}

void TVisor_Tarvolin_Comun::Punto_Kilometrico(const DString& nombre) {
  TPuntoCoord posicion;
  if (const TControlFlota::Movil movil = Flota.Retorna_Movil_Actual()) movil->Retorna_Ultima_Posicion(posicion);
  TZonaMapa* mapa = Mapa_Vectorial_Delegado();
  if (!posicion.Valida() || mapa == nullptr) {
    Mensaje(LanguageText("ZarerADE", 305), LanguageText("ZarerADE", 1), kMensajeError);
    return;
  }
  auto polilinea = std::make_unique<TPolilineaVectorial>();
  polilinea->tipo = kPolPunto;
  polilinea->Retorna_Atributos()->simbolo = Simbolo_Por_Nombre("waypoint.bmp");
  if (!nombre.IsEmpty()) polilinea->Pon_Nombre(nombre.Text());
  polilinea->Inserta_Punto(posicion);
  polilinea->Calcula_Caja();
  Anyade_A_Vectorial(*mapa, std::move(polilinea));
}
