#pragma once
// What the instrument protocols' transfers share: the track a download fills, the
// point appended under the track's lock, the user's cancel and the pauses that
// honour it, the uploads of one sentence at a time.
#include <functional>

#include "core/containers.h"
#include "core/dstring.h"
#include "devices/protocolo.h"

class TPuntVol;
class TPuertoCom;
class TEventoGPS;

// The first track of the collection, made when the collection has none.
TVolGPS& Primer_Track(VectorI<TVolGPS>& tracks);
// Appends a downloaded point (taken over) under the track's element lock; a point
// that cannot join fails the download (TErrorPr code 1) rather than leaving a gap.
void Anyade_Punto_Descargado(TVolGPS& track, TPuntVol* punto);
// The user's cancel: TErrorPr code 0 with "Comunicaciones" 8.
[[noreturn]] void Lanza_Cancelado();
// Sends `n` sentences, the i-th (from 0) as `genera` writes it, `pausa_ms` apart:
// devices store one sentence at a time. The progress range is `n`, each sentence a
// step. False when the user cancelled (the caller says how that ends).
bool Envia_Sentencias(TEventoGPS* evento, TPuertoCom& puerto, int n, int pausa_ms, const TCancelacion& cancel,
                      const std::function<void(int i, DString& texto)>& genera);
// Envia_Sentencias over every point of every track, one progress range a track.
bool Envia_Puntos_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto, int pausa_ms,
                         const TCancelacion& cancel, const std::function<void(const TPuntVol&, DString&)>& genera);
