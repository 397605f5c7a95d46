// The program's window started as a new user starts it (fresh settings, the
// sample map): the time from the process start to the first painted window
// (printed), then, timed, each frame a user sees, from the input to the
// presented picture with the map readers done (every tile the frame asked for
// read and its repaint presented): an arrow key (a zoom step) and a drag of
// the map with the stylus (press, moves, release, through the window system's
// input as the display gives it), against a repaint of the map window alone
// (the same drawing without the input); the counters give each frame's median
// and worst. Each input comes back to back with the frame before, and at a
// human pace (keys 200 ms apart, a drag's moves 16 ms apart and its strokes
// 200 ms apart; only the frames are timed, the window's loop running in the
// pauses as the program's does: a zoom key's first picture may draw a long
// track from a coarser level, and its full picture, a deferred redraw that
// comes in the pause, is timed from the key apart); each on a quiet machine and with
// other work on the same cores (a process spinning at nice 0 on every core the
// benchmark may use, started for the run and stopped after it). With the large
// map, zoom keys into scales and places not seen before, each timed to the
// last change of the picture and, where its tiles were read, from the end of
// the last read to that change (the sharp picture). At the end, both loads'
// figures beside the aims, and whether each holds (a miss is reported, not
// failed). The start and the processor time at 10 fixes a second
// of the program itself: bench/window_figures.sh.
// On the desktop's display when DISPLAY is set (run it under Xvfb), else on
// the headless display.
//   --track=N      a wandering track of N points (a GPX) opened at start
//                  instead of the sample map
//   --map          a 10000 x 10000 JPEG map with its calibration, under the
//                  track, opened at start instead of the sample map
//   --accelerated  the picture through the accelerated renderer, as the setting
//                  Pantalla_Acelerada gives it; run both ways, each is the other's reference
//   --short        a few zoom keys back to back on the quiet machine only (the
//                  sanitizer build's run of the window's end)
// The track and the map are written once into the folder TARVOLIN_BENCH_DATA
// (the map is the raster plug-in benchmark's image) and reused afterwards.
// Every step has a bound: one that does not end in its time (a menu or a
// message box waiting for a user) ends the run with a line naming it.
//
//   xvfb-run -a -s "-screen 0 800x700x24" build/bench/bench/bench_window [--track=1000000] [--map] [--accelerated]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/carga_cpu.h"
#include "bench/gpx_sintetico.h"
#include "bench/mapa_sintetico.h"
#include "platform/display_headless.h"
#include "platform/display_sdl.h"
#include "platform/popup_menu.h"
#include "platform/window_system.h"
#include "raster/cache_celdas_general.h"
#include "ui/arranque.h"
#include "ui/pasos_ventana.h"
#include "ui/ventana_mapa.h"

namespace {

// Every wait of the benchmark has a bound: a step still running after its time
// (a menu or a message box the program opened waits for a user no one is) ends
// the run with a line naming the step, instead of hanging.
class Plazo {
 public:
  Plazo(const char* paso, int segundos) {
    static const bool vigilando = [] {
      std::thread([] {
        for (;;) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          const int64_t limite = limite_ms_.load();
          if (limite != 0 && Ahora_Ms() > limite) {
            std::fprintf(stderr, "bench_window: %s did not end in time (a menu or a message box waiting?)\n",
                         paso_.load());
            std::_Exit(3);
          }
        }
      }).detach();
      return true;
    }();
    (void)vigilando;
    paso_ = paso;
    limite_ms_ = Ahora_Ms() + 1000LL * segundos;
  }
  // The step around this one has its own bound again.
  ~Plazo() {
    paso_ = paso_antes_;
    limite_ms_ = limite_antes_;
  }
  Plazo(const Plazo&) = delete;
  Plazo& operator=(const Plazo&) = delete;

 private:
  static int64_t Ahora_Ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static inline std::atomic<int64_t> limite_ms_{0};
  static inline std::atomic<const char*> paso_{""};
  const int64_t limite_antes_ = limite_ms_.load();
  const char* const paso_antes_ = paso_.load();
};

// The command that shows everything open.
constexpr int kMostrarTodo = 106;

// A frame of the running program has this long before the run is given up.
constexpr int kSegundosFrame = 60;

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

// The calibration of the 10000 x 10000 map: the area of the wandering track,
// 1 to 2 E and 41.7 to 42.3 N, in UTM zone 31.
bool Escribe_Calibracion(const std::string& ruta) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << "Tarvolin MAP File\r\n<Header>\r\nVersion=2\r\nProjection=0,UTM,31,N,\r\nCoordinates=1\r\nDatum=WGS 84\r\n"
       "</Header>\r\n<Map>\r\nBitmap=plugin_map_10000.jpg\r\nBitsPerPixel=24\r\nBitmapWidth="
    << bench::kLadoMapa << "\r\nBitmapHeight=" << bench::kLadoMapa
    << "\r\nType=10\r\n</Map>\r\n<Calibration>\r\nP0=0.0,0.0,A,1.0,42.3\r\nP1=" << bench::kLadoMapa << ".0,"
    << bench::kLadoMapa << ".0,A,2.0,41.7\r\nP2=0.0," << bench::kLadoMapa << ".0,A,1.0,41.7\r\n</Calibration>\r\n";
  return static_cast<bool>(f);
}

// A fingerprint of a picture (FNV-1a of its pixels).
uint64_t Huella(const std::vector<uint16_t>& pixeles) {
  uint64_t h = 1469598103934665603ULL;
  for (const uint16_t p : pixeles) {
    h = (h ^ (p & 0xFF)) * 1099511628211ULL;
    h = (h ^ (p >> 8)) * 1099511628211ULL;
  }
  return h;
}

// A popup menu the stylus opened, or none.
bool Hay_Menu() {
  for (platform::WinHandle h : g_ventanas->TopLevelWindows())
    if (g_ventanas->ClassName(h) == platform::kPopupMenuClass) return true;
  return false;
}

// A frame whose picture has not settled after this long (the tiles it asks for
// read, drawn, and asked for again) is counted at that time as unsettled.
constexpr int kMsFrameMaximo = 10000;
int g_sin_asentar = 0;  // such frames of the current run

// The end of a frame: the program's queue handled and the picture presented
// with every tile it asked for read. The map readers' own wait (the one the
// tile tests use) says when no tile is queued or being read; a read that ended
// asked for a repaint, which the next pass handles and presents, and which may
// ask for more tiles. Done when a pass leaves the readers idle and nothing
// waiting (a clock's tick during a long read does not count).
void Hasta_Presentado() {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMsFrameMaximo);
  for (;;) {
    g_ventanas->RunUntilIdle();
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (queda.count() <= 0 || !CacheCeldasGeneral().Espera_Lecturas(static_cast<int>(queda.count()))) {
      ++g_sin_asentar;
      return;
    }
    if (g_ventanas->RunUntilIdle() == 0) return;
    if (CacheCeldasGeneral().Espera_Lecturas(0) && g_ventanas->RunUntilIdle() == 0) return;
  }
}

// Handles what comes until the map window has shown the same picture for half
// a second (a file opened in the background, then its tiles).
void Espera_Quieta(const char* paso) {
  const Plazo plazo(paso, 120);
  std::vector<uint16_t> antes;
  int quieta = 0;
  while (quieta < 10) {
    Hasta_Presentado();
    const std::vector<uint16_t> ahora = Pixeles_Mapa();
    quieta = ahora == antes ? quieta + 1 : 0;
    antes = ahora;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The arguments of a timed run: the load, and the pause between inputs.
enum Argumento { kOcupada, kPausaMs };
// A hand's pace: keys this far apart, and a drag's strokes; a drag's moves as a
// mouse gives them.
constexpr int kPausaHumanaMs = 200, kPausaMovimientoMs = 16;

// The median and worst of each kind of frame, on the quiet machine [0] and the
// busy one [1], beside their aims (below 0: none), for the report at the end.
struct Figuras {
  double mediana = -1.0, peor = -1.0;
  int sin_asentar = 0;
};
struct Objetivos {
  double mediana, peor;
};
// A frame a user waits for: median below 8 ms, worst below 16 ms.
constexpr Objetivos kObjetivosFrame{8.0, 16.0};
struct Fila {
  std::array<Figuras, 2> cargas;
  Objetivos objetivos = kObjetivosFrame;
};
std::map<std::string, Fila>& Tabla() {
  static std::map<std::string, Fila> tabla;
  return tabla;
}
int g_giradores = 0;        // spinning processes of the busy runs
double g_carga_ocupada = 0;  // the load average at the end of the last busy run

// The other work of a busy run while it lives.
class Ocupacion {
 public:
  explicit Ocupacion(const benchmark::State& state) : ocupada_(state.range(kOcupada) != 0) {
    if (ocupada_) g_giradores = carga_.Empieza();
    g_sin_asentar = 0;
  }
  ~Ocupacion() {
    if (ocupada_) g_carga_ocupada = bench::CargaCpu::Carga();
  }
  Ocupacion(const Ocupacion&) = delete;
  Ocupacion& operator=(const Ocupacion&) = delete;

 private:
  const bool ocupada_;
  bench::CargaCpu carga_;
};

// The wait between inputs of a run at a hand's pace (not timed), the
// window's loop running as the program's does between inputs: a deferred
// redraw the map window owes (the full picture after a zoom step's draft, or
// tiles that arrived) is drawn and presented in it. When the last such redraw
// was presented, if one was.
std::optional<std::chrono::steady_clock::time_point> Pausa(int ms) {
  if (ms <= 0) return std::nullopt;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  const TVentanaMapa* mapa = g_ventanas->Object<TVentanaMapa>(Ventana_Mapa());
  std::optional<std::chrono::steady_clock::time_point> redibujo;
  while (mapa != nullptr && mapa->Redibujo_Pendiente() && std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (g_ventanas->RunUntilIdle() > 0) redibujo = std::chrono::steady_clock::now();
  }
  std::this_thread::sleep_until(fin);
  return redibujo;
}

// Each frame's time, for the median and worst a user sees.
class Frames {
 public:
  void Start() { t0_ = std::chrono::steady_clock::now(); }
  // The last frame's start.
  std::chrono::steady_clock::time_point Started() const { return t0_; }
  // The frame's milliseconds.
  double Stop() {
    ms_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0_).count());
    return ms_.back();
  }
  void Add(double ms) { ms_.push_back(ms); }
  // The counters, and the table's line `clase` ("" leaves it out) with its aims.
  void Report(benchmark::State& state, const std::string& clase, const std::string& prefijo = "",
              Objetivos objetivos = kObjetivosFrame) {
    if (ms_.empty()) return;
    std::sort(ms_.begin(), ms_.end());
    state.counters[prefijo + "median_ms"] = ms_[ms_.size() / 2];
    // A lone worst frame (the machine's, not the drawing's) shows against the 99th percentile.
    state.counters[prefijo + "p99_ms"] = ms_[ms_.size() * 99 / 100];
    state.counters[prefijo + "worst_ms"] = ms_.back();
    state.counters[prefijo + "frames"] = static_cast<double>(ms_.size());
    state.counters["unsettled"] = g_sin_asentar;
    if (clase.empty()) return;
    Fila& fila = Tabla()[clase];
    fila.cargas[state.range(kOcupada) != 0 ? 1 : 0] = {ms_[ms_.size() / 2], ms_.back(), g_sin_asentar};
    fila.objetivos = objetivos;
  }

 private:
  std::chrono::steady_clock::time_point t0_;
  std::vector<double> ms_;
};

// "back to back", or the pace `que`.
std::string Ritmo(const benchmark::State& state, const char* que) {
  return state.range(kPausaMs) == 0 ? "back to back" : que;
}

void BM_TeclaHastaMapaPresentado(benchmark::State& state) {
  const Ocupacion ocupacion(state);
  const int pausa = static_cast<int>(state.range(kPausaMs));
  // The work is done: a key changes the map on the screen.
  const std::vector<uint16_t> antes = Pixeles_Mapa();
  {
    const Plazo plazo("the first zoom key", kSegundosFrame);
    g_ventanas->InjectKey(platform::kKeyUp, true);
    g_ventanas->InjectKey(platform::kKeyUp, false);
    Hasta_Presentado();
  }
  if (Pixeles_Mapa() == antes) state.SkipWithError("the key did not repaint the map");
  bool entra = false;
  Frames frames, completos;
  // At a hand's pace, the full picture after a key's draft comes in the pause
  // after its frame: timed from the key, a frame without one at its own end.
  double ultimo_ms = -1.0;
  auto Completo = [&](const std::optional<std::chrono::steady_clock::time_point>& redibujo) {
    if (ultimo_ms < 0) return;
    completos.Add(redibujo ? std::chrono::duration<double, std::milli>(*redibujo - frames.Started()).count()
                           : ultimo_ms);
  };
  for (auto _ : state) {
    // In and out in turn, so the scale stays where the start put it.
    const uint32_t tecla = entra ? platform::kKeyUp : platform::kKeyDown;
    Completo(Pausa(pausa));
    const Plazo plazo("a zoom key's frame", kSegundosFrame);
    frames.Start();
    g_ventanas->InjectKey(tecla, true);
    g_ventanas->InjectKey(tecla, false);
    Hasta_Presentado();
    ultimo_ms = frames.Stop();
    entra = !entra;
  }
  if (pausa > 0) Completo(Pausa(pausa));
  // Back to the scale it began at for the next run: after an even count of
  // keys, the first one's zoom in is still there.
  if (!entra) {
    g_ventanas->InjectKey(platform::kKeyDown, true);
    g_ventanas->InjectKey(platform::kKeyDown, false);
    Hasta_Presentado();
  }
  frames.Report(state, "zoom key, " + Ritmo(state, "200 ms apart"));
  if (pausa > 0) completos.Report(state, "zoom key, 200 ms apart: its full picture", "full_", {-1.0, -1.0});
}

// Pan strokes as a user makes them: each from the middle of the map window,
// kMovimientos moves of kPaso pixels, alternately right and left so the view
// ends where it began. The press comes with the first move, as a finger that
// goes down moving does (a press alone would wait half a second for the hold
// check, which this thread could not answer); each move's frame and each
// release's (the view drawn whole where the drag left it) are timed to the
// presented picture. An iteration is one stroke.
constexpr int kMovimientos = 8, kPaso = 6;

void BM_ArrastreHastaMapaPresentado(benchmark::State& state) {
  const Ocupacion ocupacion(state);
  const int pausa = static_cast<int>(state.range(kPausaMs));
  const int pausa_movimiento = pausa > 0 ? kPausaMovimientoMs : 0;
  const platform::Rect r = g_ventanas->WindowRect(Ventana_Mapa());
  const platform::Point centro{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  Frames movimientos, sueltas;
  int sentido = 1;
  auto Trazo = [&](bool cronometra, const std::function<void()>& tras_primer_frame) {
    const Plazo plazo("a drag stroke", (kMovimientos + 1) * kSegundosFrame);
    for (int i = 1; i <= kMovimientos; ++i) {
      const platform::Point p{centro.x + sentido * kPaso * i, centro.y};
      if (i > 1) Pausa(pausa_movimiento);
      if (cronometra) movimientos.Start();
      if (i == 1) g_ventanas->InjectStylus(platform::InputKind::kStylusDown, centro.x, centro.y);
      g_ventanas->InjectStylus(platform::InputKind::kStylusMove, p.x, p.y);
      Hasta_Presentado();
      if (cronometra) movimientos.Stop();
      if (i == 1 && tras_primer_frame) tras_primer_frame();
    }
    Pausa(pausa_movimiento);
    if (cronometra) sueltas.Start();
    g_ventanas->InjectStylus(platform::InputKind::kStylusUp, centro.x + sentido * kPaso * kMovimientos, centro.y);
    Hasta_Presentado();
    if (cronometra) sueltas.Stop();
    sentido = -sentido;
  };
  // The work is done: a move changes the map on the screen, and a stroke opens no menu.
  const std::vector<uint16_t> antes = Pixeles_Mapa();
  bool cambia = false;
  Trazo(false, [&] { cambia = Pixeles_Mapa() != antes; });
  if (!cambia) state.SkipWithError("a drag did not move the map");
  if (Hay_Menu()) state.SkipWithError("a drag opened a menu");
  Trazo(false, nullptr);
  for (auto _ : state) {
    Pausa(pausa);
    Trazo(true, nullptr);
  }
  if (Hay_Menu()) state.SkipWithError("a drag opened a menu");
  const std::string ritmo = Ritmo(state, "16 ms apart, strokes 200 ms apart");
  movimientos.Report(state, "drag move, " + ritmo);
  sueltas.Report(state, "drag release, " + ritmo, "release_");
}

void BM_SoloRepintado(benchmark::State& state) {
  const Ocupacion ocupacion(state);
  const platform::WinHandle mapa = Ventana_Mapa();
  Frames frames;
  for (auto _ : state) {
    const Plazo plazo("a repaint", kSegundosFrame);
    frames.Start();
    g_ventanas->Invalidate(mapa, nullptr, false);
    Hasta_Presentado();
    frames.Stop();
  }
  frames.Report(state, "");
}

// Zooms into scales and places of the large map not shown before (--map). A
// round shows everything open and drags the map to put another place in the
// middle (not timed), then kTeclasLugar zoom keys go in at a hand's pace, each
// a frame that lasts until the last change of the map window's picture: over
// once the readers are done, no deferred redraw is owed and the picture has
// not changed for kMsQuieta. Timed: the key to that last change, and, where
// the key's tiles were read after it, the last change after the end of the
// last read (the sharp picture, which the aim is for). An iteration is a round.
constexpr int kTeclasLugar = 8, kMsQuieta = 300;
// Where each round's drag takes the middle of the map window, in its pixels
// from the middle: another place each time.
constexpr std::array<std::array<int, 2>, 8> kLugares = {
    {{-90, -90}, {90, 90}, {90, -90}, {-90, 90}, {0, -120}, {0, 120}, {-120, 0}, {120, 0}}};

// The last change of the map window's picture from `antes` (which becomes the
// last picture), handling what comes until the frame is over as above.
std::chrono::steady_clock::time_point Hasta_Ultimo_Cambio(std::vector<uint16_t>& antes) {
  const TVentanaMapa* mapa = g_ventanas->Object<TVentanaMapa>(Ventana_Mapa());
  const auto inicio = std::chrono::steady_clock::now();
  auto ultimo = inicio, quieta_desde = inicio;
  for (;;) {
    g_ventanas->RunUntilIdle();
    const auto ahora = std::chrono::steady_clock::now();
    std::vector<uint16_t> p = Pixeles_Mapa();
    if (p != antes) {
      antes.swap(p);
      ultimo = quieta_desde = ahora;
    } else if ((mapa != nullptr && mapa->Redibujo_Pendiente()) || !CacheCeldasGeneral().Espera_Lecturas(0)) {
      quieta_desde = ahora;
    } else if (ahora - quieta_desde >= std::chrono::milliseconds(kMsQuieta)) {
      return ultimo;
    }
    if (ahora - inicio > std::chrono::milliseconds(kMsFrameMaximo)) {
      ++g_sin_asentar;
      return ultimo;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void BM_ZoomLugarNuevo(benchmark::State& state) {
  const Ocupacion ocupacion(state);
  const platform::Rect r = g_ventanas->WindowRect(Ventana_Mapa());
  const platform::Point centro{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  Frames al_cambio, tras_lecturas;
  std::vector<uint16_t> imagen = Pixeles_Mapa();
  int ronda = 0;
  for (auto _ : state) {
    const Plazo plazo("a round of zooms into places not seen", (kTeclasLugar + 2) * kSegundosFrame);
    g_ventanas->Post(g_ventanas->MainWindow(), platform::kMsgCommand, platform::PackCommand(kMostrarTodo, 0));
    Hasta_Ultimo_Cambio(imagen);
    const std::array<int, 2>& lugar = kLugares[ronda++ % kLugares.size()];
    g_ventanas->InjectStylus(platform::InputKind::kStylusDown, centro.x, centro.y);
    for (int i = 1; i <= 4; ++i)
      g_ventanas->InjectStylus(platform::InputKind::kStylusMove, centro.x - lugar[0] * i / 4, centro.y - lugar[1] * i / 4);
    g_ventanas->InjectStylus(platform::InputKind::kStylusUp, centro.x - lugar[0], centro.y - lugar[1]);
    Hasta_Ultimo_Cambio(imagen);
    for (int tecla = 0; tecla < kTeclasLugar; ++tecla) {
      Pausa(kPausaHumanaMs);
      const uint64_t lecturas = CacheCeldasGeneral().Lecturas_Terminadas();
      const auto t0 = std::chrono::steady_clock::now();
      g_ventanas->InjectKey(platform::kKeyUp, true);
      g_ventanas->InjectKey(platform::kKeyUp, false);
      const auto ultimo = Hasta_Ultimo_Cambio(imagen);
      al_cambio.Add(std::chrono::duration<double, std::milli>(ultimo - t0).count());
      if (CacheCeldasGeneral().Lecturas_Terminadas() == lecturas) continue;
      const auto fin_lecturas = CacheCeldasGeneral().Fin_Ultima_Lectura();
      tras_lecturas.Add(std::max(0.0, std::chrono::duration<double, std::milli>(ultimo - fin_lecturas).count()));
    }
  }
  if (Hay_Menu()) state.SkipWithError("a drag opened a menu");
  al_cambio.Report(state, "zoom into a place not seen, to the last change", "", {-1.0, -1.0});
  tras_lecturas.Report(state, "zoom into a place not seen: after its last tile read", "read_", {150.0, 150.0});
}

// The runs: zoom keys and drag strokes back to back and at a hand's pace, each
// quiet and busy; with the large map, zooms into places not seen, quiet and
// busy; the repaint alone quiet. `corto`: a few zoom keys back to back, quiet.
void Registra(bool corto, bool con_mapa) {
  const std::vector<int> cargas = corto ? std::vector<int>{0} : std::vector<int>{0, 1};
  const std::vector<int> pausas = corto ? std::vector<int>{0} : std::vector<int>{0, kPausaHumanaMs};
  for (const int ocupada : cargas)
    for (const int pausa : pausas) {
      // A few hundred frames at most: a zoom in and out does not come back to the
      // very same view (a fraction of a pixel off each time), so thousands would
      // take the view off the map and the track and time an empty window.
      benchmark::RegisterBenchmark("BM_TeclaHastaMapaPresentado", BM_TeclaHastaMapaPresentado)
          ->Args({ocupada, pausa})
          ->ArgNames({"busy", "pause_ms"})
          ->Unit(benchmark::kMillisecond)
          ->Iterations(corto ? 10 : pausa > 0 ? 30 : 60);
      if (corto) continue;
      benchmark::RegisterBenchmark("BM_ArrastreHastaMapaPresentado", BM_ArrastreHastaMapaPresentado)
          ->Args({ocupada, pausa})
          ->ArgNames({"busy", "pause_ms"})
          ->Unit(benchmark::kMillisecond)
          ->Iterations(pausa > 0 ? 20 : 40);
    }
  if (con_mapa && !corto)
    for (const int ocupada : cargas)
      benchmark::RegisterBenchmark("BM_ZoomLugarNuevo", BM_ZoomLugarNuevo)
          ->Args({ocupada, kPausaHumanaMs})
          ->ArgNames({"busy", "pause_ms"})
          ->Unit(benchmark::kMillisecond)
          ->Iterations(4);
  if (!corto)
    benchmark::RegisterBenchmark("BM_SoloRepintado", BM_SoloRepintado)
        ->Args({0, 0})
        ->ArgNames({"busy", "pause_ms"})
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}

// Each kind of frame's median and worst, quiet and busy, beside its aim, which
// holds when neither load's figure reaches it.
void Informa_Objetivos() {
  if (Tabla().empty()) return;
  std::printf("\nframes from the input to the presented picture with the map readers done, quiet and busy\n");
  if (g_giradores > 0)
    std::printf("(busy: %d processes spinning at nice 0, one per core this benchmark may use; load %.1f at the end "
                "of the last busy run):\n",
                g_giradores, g_carga_ocupada);
  auto Cifra = [](double ms) {
    char t[32];
    std::snprintf(t, sizeof t, ms < 0 ? "  not run" : "%6.1f ms", ms);
    return std::string(t);
  };
  for (const auto& [clase, fila] : Tabla()) {
    const std::array<Figuras, 2>& f = fila.cargas;
    for (const bool mediana : {true, false}) {
      const double quieta = mediana ? f[0].mediana : f[0].peor;
      const double ocupada = mediana ? f[1].mediana : f[1].peor;
      const double objetivo = mediana ? fila.objetivos.mediana : fila.objetivos.peor;
      std::string veredicto = "no aim";
      if (objetivo >= 0) {
        char t[64];
        const bool medida = quieta >= 0 || ocupada >= 0;
        std::snprintf(t, sizeof t, "aim < %3.0f ms: %s", objetivo,
                      !medida ? "not measured" : std::max(quieta, ocupada) < objetivo ? "holds" : "MISSED");
        veredicto = t;
      }
      std::printf("  %-52s %-6s quiet %s  busy %s  %s\n", clase.c_str(), mediana ? "median" : "worst",
                  Cifra(quieta).c_str(), Cifra(ocupada).c_str(), veredicto.c_str());
    }
    if (f[0].sin_asentar + f[1].sin_asentar > 0) {
      std::printf("  %-52s frames whose picture had not settled after %d ms (counted at that time): %d quiet, %d busy\n",
                  clase.c_str(), kMsFrameMaximo, f[0].sin_asentar, f[1].sin_asentar);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int puntos_track = 0;
  bool acelerada = false, con_mapa = false, corto = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--track=", 8) == 0) puntos_track = std::atoi(argv[i] + 8);
    else if (std::strcmp(argv[i], "--accelerated") == 0) acelerada = true;
    else if (std::strcmp(argv[i], "--map") == 0) con_mapa = true;
    else if (std::strcmp(argv[i], "--short") == 0) corto = true;
  }
  // A new user's settings and folders, in a temporary folder.
  char plantilla[] = "/tmp/bench_window_XXXXXX";
  const std::string raiz = ::mkdtemp(plantilla) != nullptr ? std::string(plantilla) + "/" : "";
  if (raiz.empty()) return 1;
  for (const char* c : {"home", "config", "run", "user"}) std::filesystem::create_directories(raiz + c);
  std::filesystem::permissions(raiz + "run", std::filesystem::perms::owner_all);
  // The user's own home too: the program's documents, tracks and caches
  // folders follow it, and the run must leave the real user's untouched.
  ::setenv("HOME", (raiz + "user").c_str(), 1);
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) ::unsetenv(xdg);
  ::setenv("TARVOLIN_HOME", (raiz + "home").c_str(), 1);
  ::setenv("TARVOLIN_CONFIG_DIR", (raiz + "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (raiz + "run").c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // English already chosen: a first run would otherwise wait for the user at the
  // language chooser, and nothing would be painted to time.
  std::ofstream(raiz + "config/settings.txt") << "[General]\nnum_idioma=0\n";
  std::vector<std::string> argumentos;
  std::filesystem::create_directories(TARVOLIN_BENCH_DATA);
  const std::string datos = std::string(TARVOLIN_BENCH_DATA) + "/";
  if (con_mapa) {
    // The map first, the track drawn over it.
    if (!bench::Prepara_Una_Vez(datos + "plugin_map_10000.jpg", bench::Escribe_Jpeg_Mapa) ||
        !bench::Prepara_Una_Vez(datos + "window_map_10000.imp", Escribe_Calibracion)) {
      std::fprintf(stderr, "cannot write the map in %s\n", TARVOLIN_BENCH_DATA);
      return 1;
    }
    argumentos.push_back(datos + "window_map_10000.imp");
    std::printf("map: %d x %d JPEG\n", bench::kLadoMapa, bench::kLadoMapa);
  }
  // A start opens one file; the track then comes as a second start of the
  // program hands its file over.
  std::vector<std::string> entregados;
  if (puntos_track > 0) {
    const std::string track = datos + "window_track_" + std::to_string(puntos_track) + ".gpx";
    if (!bench::Prepara_Una_Vez(track, [puntos_track](const std::string& ruta) {
          return bench::Escribe_GPX_Errante(ruta, puntos_track);
        })) {
      std::fprintf(stderr, "cannot write the track in %s\n", TARVOLIN_BENCH_DATA);
      return 1;
    }
    (argumentos.empty() ? argumentos : entregados).push_back(track);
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
  pasos.bucle = [&entregados, corto, con_mapa](TPrograma& programa) {
    g_ventanas = platform::WindowSystem::Current();
    // The deferred start (the files, or the sample map) and the first paint, presented.
    double ms = 0.0;
    {
      const Plazo plazo("the start", 300);
      g_ventanas->RunUntilIdle();
      ms = Ms_Desde_Inicio_Proceso();
      if (!entregados.empty()) {
        programa.Entrega_Instancia().Recibe(entregados);
        g_ventanas->RunUntilIdle();
      }
    }
    if (!entregados.empty()) {
      // The whole map and track in the window, as its menu's "show all" does:
      // every point of the track is drawn in each frame.
      g_ventanas->Post(g_ventanas->MainWindow(), platform::kMsgCommand, platform::PackCommand(kMostrarTodo, 0));
      Espera_Quieta("the map shown whole");
    }
    std::printf("process start to the first painted window: %.0f ms\n", ms);
    if (g_sdl != nullptr)
      std::printf("picture path in use: %s\n", g_sdl->PathInUse() == platform::PicturePath::kAccelerated
                                                     ? "accelerated renderer"
                                                     : "plain framebuffer");
    // The same work on both paths: the same picture before the timing.
    const std::vector<uint16_t> mapa = Pixeles_Mapa();
    std::printf("map window before the timing: %zu colours, fingerprint %016llx\n",
                std::set<uint16_t>(mapa.begin(), mapa.end()).size(), static_cast<unsigned long long>(Huella(mapa)));
    Registra(corto, con_mapa);
    benchmark::RunSpecifiedBenchmarks();
    Informa_Objetivos();
    // The window ends as a user closes it in the middle of a zoom, while a map
    // reader reads a tile that zoom asked for: zoomed in a key at a time to
    // scales not seen before (the runs above stay near the whole map, whose
    // tiles are kept), until a reader is seen reading.
    bool leyendo = false;
    for (int tecla = 0; tecla < 20 && !leyendo; ++tecla) {
      const Plazo plazo("a zoom key before the end", kSegundosFrame);
      g_ventanas->InjectKey(platform::kKeyUp, true);
      g_ventanas->InjectKey(platform::kKeyUp, false);
      g_ventanas->RunUntilIdle();
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!(leyendo = CacheCeldasGeneral().Leyendo() > 0) && !CacheCeldasGeneral().Espera_Lecturas(0) &&
             std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!leyendo) {
      std::fprintf(stderr, "bench_window: no map reader was reading when the window ended\n");
      return 1;
    }
    std::printf("the window ends with %d tiles being read\n", CacheCeldasGeneral().Leyendo());
    return 0;
  };
  TPrograma programa(std::move(pasos));
  int codigo = 0;
  {
    // A file that cannot be opened would wait in a message box.
    const Plazo plazo("the start or the run", 1200);
    codigo = programa.Arranca_Programa(argumentos);
  }
  {
    const Plazo plazo("the end", 60);
    programa.Termina_Programa();
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(raiz);
  return codigo;
}
