#pragma once
// What the instrument protocols' transfers share: the track a download fills, the
// point appended under the track's lock, the user's cancel and the pauses that
// honour it.
#include "core/containers.h"
#include "devices/protocolo.h"

class TPuntVol;

// The first track of the collection, made when the collection has none.
TVolGPS& Primer_Track(VectorI<TVolGPS>& tracks);
// Appends a downloaded point (taken over) under the track's element lock; a point
// that cannot join fails the download (TErrorPr code 1) rather than leaving a gap.
void Anyade_Punto_Descargado(TVolGPS& track, TPuntVol* punto);
// The user's cancel: TErrorPr code 0 with "Comunicaciones" 8.
[[noreturn]] void Lanza_Cancelado();
