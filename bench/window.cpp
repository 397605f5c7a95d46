// The program's window started as a new user starts it (fresh settings, the
// sample map): the time from the process start to the first painted window
// (printed), then, timed: an arrow key (a zoom step) to the repainted and presented
// map window, against a repaint of the map window alone (the same drawing
// without the key and the command); the key's counters give each frame's median
// and worst. On the desktop's display when DISPLAY is set (run it under Xvfb),
// else on the headless display.
//   --track=N      a wandering track of N points (a GPX written here) opened at
//                  start instead of the sample map
//   --accelerated  the picture through the accelerated renderer, as the setting
//                  Pantalla_Acelerada gives it; run both ways, each is the other's reference
//
//   xvfb-run -a -s "-screen 0 800x700x24" build/bench/bench/bench_window [--track=1000000] [--accelerated]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench/gpx_sintetico.h"
#include "platform/display_headless.h"
#include "platform/display_sdl.h"
#include "platform/window_system.h"
#include "ui/arranque.h"
#include "ui/pasos_ventana.h"
#include "ui/ventana_mapa.h"

namespace {

platform::WindowSystem* g_ventanas = nullptr;
platform::SdlDisplay* g_sdl = nullptr;  // the desktop's display, when it is used

// Milliseconds since this process started (the kernel's start time, in its
// clock ticks: 10 ms steps).
double Ms_Desde_Inicio_Proceso() {
  std::ifstream stat("/proc/self/stat");
  std::string campo;
  std::getline(stat, campo, ')');  // past the program's name
  for (int i = 3; i <= 22; ++i) stat >> campo;
  double uptime = 0.0;
  std::ifstream("/proc/uptime") >> uptime;
  return (uptime - std::stod(campo) / static_cast<double>(::sysconf(_SC_CLK_TCK))) * 1000.0;
}

platform::WinHandle Ventana_Mapa() {
  return g_ventanas->ChildById(g_ventanas->MainWindow(), TVentanaMapa::kIdVentana);
}

// The map window's pixels on the screen, and how many colours they have.
std::vector<uint16_t> Pixeles_Mapa() {
  const platform::Rect r = g_ventanas->WindowRect(Ventana_Mapa());
  std::vector<uint16_t> p;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) p.push_back(g_ventanas->ScreenSurface().At(x, y));
  return p;
}

// Each frame's time, for the median and worst a user sees.
class Frames {
 public:
  void Start() { t0_ = std::chrono::steady_clock::now(); }
  void Stop() {
    ms_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0_).count());
  }
  void Report(benchmark::State& state) {
    if (ms_.empty()) return;
    std::sort(ms_.begin(), ms_.end());
    state.counters["median_ms"] = ms_[ms_.size() / 2];
    state.counters["worst_ms"] = ms_.back();
  }

 private:
  std::chrono::steady_clock::time_point t0_;
  std::vector<double> ms_;
};

void BM_TeclaHastaMapaRepintado(benchmark::State& state) {
  // The work is done: a key changes the map on the screen.
  const std::vector<uint16_t> antes = Pixeles_Mapa();
  g_ventanas->InjectKey(platform::kKeyUp, true);
  g_ventanas->InjectKey(platform::kKeyUp, false);
  g_ventanas->RunUntilIdle();
  if (Pixeles_Mapa() == antes) state.SkipWithError("the key did not repaint the map");
  bool entra = false;
  Frames frames;
  for (auto _ : state) {
    // In and out in turn, so the scale stays where the start put it.
    const uint32_t tecla = entra ? platform::kKeyUp : platform::kKeyDown;
    frames.Start();
    g_ventanas->InjectKey(tecla, true);
    g_ventanas->InjectKey(tecla, false);
    g_ventanas->RunUntilIdle();
    frames.Stop();
    entra = !entra;
  }
  frames.Report(state);
}
BENCHMARK(BM_TeclaHastaMapaRepintado)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SoloRepintado(benchmark::State& state) {
  const platform::WinHandle mapa = Ventana_Mapa();
  for (auto _ : state) {
    g_ventanas->Invalidate(mapa, nullptr, false);
    g_ventanas->RunUntilIdle();
  }
}
BENCHMARK(BM_SoloRepintado)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int puntos_track = 0;
  bool acelerada = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--track=", 8) == 0) puntos_track = std::atoi(argv[i] + 8);
    else if (std::strcmp(argv[i], "--accelerated") == 0) acelerada = true;
  }
  // A new user's settings and folders, in a temporary folder.
  char plantilla[] = "/tmp/bench_window_XXXXXX";
  const std::string raiz = ::mkdtemp(plantilla) != nullptr ? std::string(plantilla) + "/" : "";
  if (raiz.empty()) return 1;
  for (const char* c : {"home", "config", "run"}) std::filesystem::create_directories(raiz + c);
  std::filesystem::permissions(raiz + "run", std::filesystem::perms::owner_all);
  ::setenv("TARVOLIN_HOME", (raiz + "home").c_str(), 1);
  ::setenv("TARVOLIN_CONFIG_DIR", (raiz + "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (raiz + "run").c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // English already chosen: a first run would otherwise wait for the user at the
  // language chooser, and nothing would be painted to time.
  std::ofstream(raiz + "config/settings.txt") << "[General]\nnum_idioma=0\n";
  std::vector<std::string> argumentos;
  if (puntos_track > 0) {
    argumentos.push_back(raiz + "home/wandering.gpx");
    if (!bench::Escribe_GPX_Errante(argumentos[0], puntos_track)) return 1;
    std::printf("track: %d points\n", puntos_track);
  }
  const bool escritorio = platform::SdlDisplay::SessionHasDisplay();
  std::printf("display: %s\n", escritorio ? (acelerada ? "the desktop's (SDL), accelerated renderer asked for"
                                                     : "the desktop's (SDL), plain framebuffer")
                                          : "headless");
  TPasosVentana pasos = Pasos_Ventana_Programa(Pantalla_Programa(), [escritorio, acelerada]() -> std::unique_ptr<platform::Display> {
    if (escritorio) {
      // The path as the program's setting would choose it.
      auto sdl = std::make_unique<platform::SdlDisplay>(acelerada ? platform::PicturePath::kAccelerated
                                                                  : platform::PicturePath::kPlain);
      g_sdl = sdl.get();
      return sdl;
    }
    return std::make_unique<platform::HeadlessDisplay>();
  });
  pasos.bucle = [](TPrograma&) {
    g_ventanas = platform::WindowSystem::Current();
    // The deferred start (the sample map) and the first paint, presented.
    g_ventanas->RunUntilIdle();
    const double ms = Ms_Desde_Inicio_Proceso();
    const std::vector<uint16_t> mapa = Pixeles_Mapa();
    std::printf("process start to the first painted window: %.0f ms (map window: %zu colours)\n", ms,
                std::set<uint16_t>(mapa.begin(), mapa.end()).size());
    if (g_sdl != nullptr)
      std::printf("picture path in use: %s\n", g_sdl->PathInUse() == platform::PicturePath::kAccelerated
                                                     ? "accelerated renderer"
                                                     : "plain framebuffer");
    benchmark::RunSpecifiedBenchmarks();
    return 0;
  };
  TPrograma programa(std::move(pasos));
  const int codigo = programa.Arranca_Programa(argumentos);
  programa.Termina_Programa();
  benchmark::Shutdown();
  std::filesystem::remove_all(raiz);
  return codigo;
}
