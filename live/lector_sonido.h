#pragma once
// Sound files decoded a piece at a time into 16-bit signed samples, interleaved
// by channel in the machine's byte order, ready for the sound output.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/dstring.h"
#include "platform/audio_out.h"

class TLectorSonido {
 public:
  virtual ~TLectorSonido() = default;

  // Opens the file and reads its format; false with the reason (nothing is
  // decoded then).
  virtual bool Abre(const char* ruta, DString& error) = 0;
  // The format of the frames the last Lee gave (before the first, of the
  // stream's start). A chained Ogg stream may change it between two reads,
  // never within one.
  virtual platform::AudioFormat Formato() const = 0;
  // Decodes whole frames, up to `muestras` samples, into `destino`: the frames
  // decoded, 0 at the end, -1 when the data is damaged (the reason in `error`).
  virtual long Lee(int16_t* destino, size_t muestras, DString& error) = 0;
};

// Our reader of RIFF/WAVE files: PCM of 8 bits (unsigned) or 16 bits (signed),
// one or two channels, also in the extensible form.
std::unique_ptr<TLectorSonido> Nuevo_Lector_Wav();
// Ogg Vorbis through the Vorbis decoder, one or two channels.
std::unique_ptr<TLectorSonido> Nuevo_Lector_Ogg();
