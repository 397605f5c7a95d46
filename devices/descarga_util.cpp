#include "devices/descarga_util.h"

#include "core/error_pr.h"
#include "devices/evento_gps.h"
#include "devices/puerto_com.h"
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

bool Envia_Sentencias(TEventoGPS* evento, TPuertoCom& puerto, int n, int pausa_ms, const TCancelacion& cancel,
                      const std::function<void(int i, DString& texto)>& genera) {
  Envia_Rango(evento, n);
  for (int i = 0; i < n; ++i) {
    DString texto;
    genera(i, texto);
    puerto.Write(texto.Text(), texto.Length());
    const bool sigue = Pausa_Cancelable(pausa_ms, cancel);
    Envia_Paso(evento, i + 1);
    if (!sigue) return false;
  }
  return true;
}

bool Envia_Puntos_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto, int pausa_ms,
                         const TCancelacion& cancel, const std::function<void(const TPuntVol&, DString&)>& genera) {
  for (int t = 0; t < tracks.Count(); ++t) {
    TVolGPS* track = tracks.Get(t);
    if (track == nullptr) continue;
    const auto punto = [&](int i, DString& texto) { genera(*track->puntos.At(i), texto); };
    if (!Envia_Sentencias(evento, puerto, track->Num_Puntos(), pausa_ms, cancel, punto)) return false;
  }
  return true;
}
