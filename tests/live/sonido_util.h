#pragma once
// The sound tests' outputs: a capture of what the sound thread writes, and SDL's
// real output path with its disk driver writing into a pipe that the test reads,
// one segment for each time the device was opened and closed.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_out.h"

namespace sonidotest {

// One opening of an output: its format, the samples written, and the program
// clock's milliseconds when it was opened and closed (0 while open).
struct Segmento {
  platform::AudioFormat formato;
  std::vector<int16_t> muestras;
  uint64_t abierto_ms = 0;
  uint64_t cerrado_ms = 0;
};

// Records every opening; a test may hold the writer inside its first write of
// each segment (Retiene) to find the thread in the middle of a sound.
class SalidaCaptura : public platform::AudioOut {
 public:
  struct Estado {
    std::mutex m;
    std::condition_variable cambio;
    std::vector<Segmento> segmentos;
    int cerrados = 0;
    bool retener = false;
    bool retenido = false;  // a writer waits inside Write
  };
  explicit SalidaCaptura(Estado& estado) : e_(estado) {}
  bool Open(const platform::AudioFormat& formato, std::string& error) override;
  bool Write(const int16_t* muestras, size_t frames) override;
  size_t Pending() override { return 0; }
  void Discard() override {}
  void Close() override;

 private:
  Estado& e_;
  bool abierta_ = false;
};

// Copies of the state, taken under its lock.
std::vector<Segmento> Segmentos(SalidaCaptura::Estado& e);
int Cerrados(SalidaCaptura::Estado& e);
void Retiene(SalidaCaptura::Estado& e, bool retener);

// SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE a named pipe in the scratch
// folder, read by a thread of the test.
class DiscoSdl {
 public:
  DiscoSdl();
  ~DiscoSdl();
  // Segments fully written (the device was closed and the pipe's reader saw
  // its end before the next opening: two openings in quick succession may
  // come as one), all that arrived so far, and its size.
  std::vector<std::vector<int16_t>> Completos();
  std::vector<int16_t> Todo();
  size_t Bytes();

 private:
  void Lee();
  std::string tubo_;
  std::mutex m_;
  std::vector<std::vector<int16_t>> completos_;
  std::string todo_;
  bool fin_ = false;
  std::thread lector_;
};

// 16-bit little-endian PCM bytes as samples.
std::vector<int16_t> Pcm(const std::string& bytes);
// sox's reading of a sound file as 16-bit signed samples.
std::vector<int16_t> LecturaSox(const std::string& fichero);
// oggdec's decode of an Ogg Vorbis file as 16-bit signed samples.
std::vector<int16_t> DecodificacionOggdec(const std::string& fichero);
// Whether `segmento` is the `partes` in order with only silence added (before,
// between, after, or inside a part where the device ran dry): what a device
// that plays silence while it waits for samples gives.
bool SoloConSilencio(const std::vector<int16_t>& segmento, const std::vector<std::vector<int16_t>>& partes);
// Makes a tone with sox: `efecto` a sox synth ("sine 440"), seconds, rate,
// channels, in the file's own format by its extension; an ".ogg" goes through
// oggenc from a WAV.
std::string Tono(const std::string& nombre, double segundos, int rate, int canales, const char* efecto = "sine 440");

}  // namespace sonidotest
