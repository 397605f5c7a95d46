// Sounds: the delay from a sound queued on the sound thread to its first
// sample out of SDL's real output path (the disk driver writing into a pipe
// that this program reads, at the pace of playback), median and 99th
// percentile over 40 sounds (and the first alone, which also starts SDL's audio),
// beside the delay to the samples' hand-over to SDL (the rest is SDL's device
// thread, which takes a buffer of 23 ms at a time); and decoding a 60 s stereo Ogg Vorbis file
// (sox's pink noise and tone, encoded by oggenc) with our reader against oggdec
// decoding the same file to raw PCM, run as a process as a user would. Both
// decodes are compared before they are timed. Needs sox, oggenc and oggdec.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_report.h"
#include "live/lector_sonido.h"
#include "live/thread_pitidos.h"
#include "platform/spawn.h"

namespace {

using Reloj = std::chrono::steady_clock;

const std::string kCarpeta = [] {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/tarvolin_bench_sonido_" + std::to_string(::getpid());
}();

bool Hay(const char* orden) { return std::system((std::string("command -v ") + orden + " >/dev/null 2>&1").c_str()) == 0; }
bool Herramientas() { return Hay("sox") && Hay("oggenc") && Hay("oggdec"); }

// A sound made by sox: `formato` its output options, `efectos` the synth.
std::string Hace(const std::string& nombre, const std::string& formato, const std::string& efectos, bool ogg) {
  std::system(("mkdir -p '" + kCarpeta + "'").c_str());
  const std::string wav = kCarpeta + "/" + nombre + ".wav";
  std::system(("sox -V1 -R -n " + formato + " '" + wav + "' " + efectos).c_str());
  if (!ogg) return wav;
  const std::string r = kCarpeta + "/" + nombre + ".ogg";
  std::system(("oggenc -Q -q 5 -o '" + r + "' '" + wav + "'").c_str());
  return r;
}

// The disk driver's pipe: for each opening of the device, when its first
// sound (a sample that is not silence) came out, and when it was closed.
class Tubo {
 public:
  Tubo() : ruta_(kCarpeta + "/disco.pcm") {
    std::system(("mkdir -p '" + kCarpeta + "'").c_str());
    mkfifo(ruta_.c_str(), 0600);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", ruta_.c_str(), 1);
    hilo_ = std::thread([this] { Lee(); });
  }
  ~Tubo() {
    fin_ = true;
    const int fd = open(ruta_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    hilo_.join();
  }
  int Cerrados() { return cerrados_.load(); }
  Reloj::time_point PrimerSonido() {
    std::lock_guard<std::mutex> l(m_);
    return primer_sonido_;
  }

 private:
  void Lee() {
    while (!fin_) {
      const int fd = open(ruta_.c_str(), O_RDONLY);
      if (fd < 0) return;
      bool oido = false;
      int16_t b[4096];
      ssize_t n;
      while ((n = read(fd, b, sizeof b)) > 0) {
        if (oido) continue;
        if (std::any_of(b, b + n / 2, [](int16_t m) { return m != 0; })) {
          std::lock_guard<std::mutex> l(m_);
          primer_sonido_ = Reloj::now();
          oido = true;
        }
      }
      close(fd);
      cerrados_.fetch_add(1);
    }
  }
  std::string ruta_;
  std::atomic<bool> fin_{false};
  std::atomic<int> cerrados_{0};
  std::mutex m_;
  Reloj::time_point primer_sonido_;
  std::thread hilo_;
};

// SDL's output, noting when the first samples of each opening were handed to it.
class SalidaCronometrada : public platform::AudioOut {
 public:
  bool Open(const platform::AudioFormat& f, std::string& error) override {
    primera_ = true;
    return sdl_->Open(f, error);
  }
  bool Write(const int16_t* m, size_t frames) override {
    if (primera_) {
      std::lock_guard<std::mutex> l(m_);
      entregado_ = Reloj::now();
    }
    primera_ = false;
    return sdl_->Write(m, frames);
  }
  size_t Pending() override { return sdl_->Pending(); }
  void Discard() override { sdl_->Discard(); }
  void Close() override { sdl_->Close(); }
  Reloj::time_point Entregado() {
    std::lock_guard<std::mutex> l(m_);
    return entregado_;
  }

 private:
  std::unique_ptr<platform::AudioOut> sdl_ = platform::MakeSdlAudioOut();
  bool primera_ = true;
  std::mutex m_;
  Reloj::time_point entregado_;
};

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SonidoHastaPrimeraMuestra(benchmark::State& s) {
  if (!Herramientas()) {
    s.SkipWithError("sox or vorbis-tools not installed");
    return;
  }
  const std::string pitido = Hace("pitido", "-r 44100 -c 2 -b 16", "synth 0.05 sine 880 vol 0.5", false);
  Tubo tubo;
  auto salida = std::make_unique<SalidaCronometrada>();
  SalidaCronometrada* cronometro = salida.get();
  TThreadPitidos p(std::move(salida));
  std::vector<double> retardos_ms, entregas_ms;
  for (auto _ : s) {
    const int antes = tubo.Cerrados();
    const Reloj::time_point t0 = Reloj::now();
    p.Anyade_Sonido(pitido.c_str(), false);
    while (tubo.Cerrados() == antes) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double ms = std::chrono::duration<double, std::milli>(tubo.PrimerSonido() - t0).count();
    retardos_ms.push_back(ms);
    entregas_ms.push_back(std::chrono::duration<double, std::milli>(cronometro->Entregado() - t0).count());
    s.SetIterationTime(ms / 1000.0);
  }
  std::vector<double> r = retardos_ms;
  std::sort(r.begin(), r.end());
  if (!r.empty()) {
    // The first sound also starts the sound device's library.
    s.counters["first_ms"] = retardos_ms.front();
    s.counters["median_ms"] = r[r.size() / 2];
    s.counters["to_device_median_ms"] = Mediana(entregas_ms);
    s.counters["to_device_max_ms"] = *std::max_element(entregas_ms.begin(), entregas_ms.end());
    s.counters["p99_ms"] = r[std::min(r.size() - 1, r.size() * 99 / 100)];
  }
}
BENCHMARK(BM_SonidoHastaPrimeraMuestra)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

const std::string& FicheroOgg() {
  static const std::string r = Hace("largo", "-r 44100 -c 2 -b 16", "synth 60 pinknoise sine 440 vol 0.4", true);
  return r;
}

// Our decode of the whole file; the number of samples, -1 on failure.
long Decodifica(const std::string& ruta, std::vector<int16_t>* todo) {
  auto lector = Nuevo_Lector_Ogg();
  DString error;
  if (!lector->Abre(ruta.c_str(), error)) return -1;
  static int16_t bloque[8192];
  long total = 0, n;
  while ((n = lector->Lee(bloque, 8192, error)) > 0) {
    const long m = n * lector->Formato().channels;
    if (todo != nullptr) todo->insert(todo->end(), bloque, bloque + m);
    total += m;
  }
  return n == 0 ? total : -1;
}

bool IgualAOggdec() {
  std::vector<int16_t> nuestro;
  if (Decodifica(FicheroOgg(), &nuestro) <= 0) return false;
  const std::string raw = kCarpeta + "/largo.raw";
  std::system(("oggdec -Q -R -o '" + raw + "' '" + FicheroOgg() + "'").c_str());
  FILE* f = std::fopen(raw.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<int16_t> suyo(nuestro.size() + 1);
  const size_t leidas = std::fread(suyo.data(), 2, suyo.size(), f);
  std::fclose(f);
  suyo.resize(leidas);
  return suyo == nuestro;
}

void BM_DecodificaOgg(benchmark::State& s) {
  if (!Herramientas()) {
    s.SkipWithError("sox or vorbis-tools not installed");
    return;
  }
  if (!IgualAOggdec()) {
    s.SkipWithError("our decode differs from oggdec's");
    return;
  }
  for (auto _ : s)
    if (Decodifica(FicheroOgg(), nullptr) <= 0) s.SkipWithError("decoding failed");
}
BENCHMARK(BM_DecodificaOgg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Oggdec(benchmark::State& s) {
  if (!Herramientas()) {
    s.SkipWithError("sox or vorbis-tools not installed");
    return;
  }
  const std::vector<std::string> orden = {"oggdec", "-Q", "-R", "-o", "/dev/null", FicheroOgg()};
  for (auto _ : s) {
    int codigo = 0, err = 0;
    platform::ProcessUsage uso;
    if (!platform::SpawnQuietMeasured(orden, &codigo, &err, &uso) || codigo != 0) s.SkipWithError("oggdec failed");
  }
}
BENCHMARK(BM_Oggdec)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int r = bench::RunWithRatios(argc, argv, {{"BM_DecodificaOgg/real_time", "BM_Oggdec/real_time"}});
  std::system(("rm -rf '" + kCarpeta + "'").c_str());
  return r;
}
