#include "devices/descarga_util.h"

#include "core/error_pr.h"
#include "services/idioma.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

TVolGPS& Primer_Track(VectorI<TVolGPS>& tracks) {
  if (tracks.Count() == 0 || tracks.Get(0) == nullptr) tracks.Insert(new TVolGPS(nullptr), 0);
  return *tracks.At(0);
}

void Anyade_Punto_Descargado(TVolGPS& track, TPuntVol* punto) {
  if (!track.Anyade_Punto(punto, false))
    LanzaError(TErrorPr::kFailed, "The track is in use: the downloaded point could not be added");
}

void Lanza_Cancelado() { LanzaError(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 8).Text()); }
