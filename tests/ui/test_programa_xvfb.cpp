// The built program as a user runs it, in a private Xvfb with fresh settings
// and folders: its first window equals the headless rendering of the same
// start; a second start with a track hands it to the first window and ends
// with 0; another program's "F|0" is answered; a tap-and-hold on the map opens
// the context menu only when the stylus is lifted; a waypoint deleted on the
// map and saved is gone from the file gpsbabel reads; a real flight written
// into a pseudo-terminal set as the GPS port moves the map, shows reception
// and draws the live track, and a real flight replayed from the menu does the
// same; a receiver a new user chooses in the window's options sheet is
// connected and received at the next start. Each kind of file a user brings
// (shapefile, KMZ, KML, WPT, IGC, GPX, OziExplorer map) opens from a second
// start and from a "D|" request, also when handed over while the start still
// asks the language. The accelerated-picture setting picks the window's
// picture path, which the program's log names. A hold menu's "Replay from
// here" on the second of two tracks replays that one; a route's properties
// show named fields without -9999; Save as takes a whole typed path; a
// waypoint made by a tap is drawn as the stylus lifts; a point and an area
// drawn on shapefiles in the map's editing are saved where they were tapped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <mqueue.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/interfaz_programas.h"
#include "app/visor_pocket.h"
#include "core/units.h"
#include "graphics/gui_look.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "devices/lista_puertos_serie.h"
#include "devices/lista_protocolos.h"
#include "platform/combo_box.h"
#include "platform/property_sheet.h"
#include "platform/serial.h"
#include "platform/settings_store.h"
#include "services/config.h"
#include "tests/common/dialog_script.h"
#include "tests/common/golden.h"
#include "tests/common/gpx_schema.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/ui/mapa_grande_prueba.h"
#include "tests/vector/dbf_util.h"
#include "ui/ganchos_ventana.h"
#include "ui/opciones.h"
#include "ui/ventana_principal.h"
#include "platform/clock.h"
#include "platform/display_headless.h"
#include "platform/gui_painter.h"
#include "platform/window_system.h"
#include "tests/common/script_server.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tests/live/vuelo_nmea.h"
#include "tests/platform/xvfb.h"
#include "ui/arranque.h"
#include "ui/pasos_ventana.h"

// Named: the test sources are compiled in unity batches.
namespace test_programa_xvfb {

constexpr int kAncho = 480, kAlto = 640;

// The variables that give a start its own settings and folders, as a new user has.
// The runtime folder has a short name of its own: the instance socket's path
// must fit a socket address (108 bytes), which a folder named after a long
// test would not, and a start would then run alone instead of handing over.
std::vector<std::string> Entorno_Nuevo(const std::string& raiz) {
  static int arranques = 0;
  const std::string run = testenv::ScratchDir() + "run" + std::to_string(++arranques);
  for (const std::string& carpeta : {run, raiz + "home", raiz + "config", raiz + "user"})
    std::filesystem::create_directories(carpeta);
  ::chmod(run.c_str(), 0700);
  return {"XDG_RUNTIME_DIR=" + run, "TARVOLIN_HOME=" + raiz + "home", "TARVOLIN_CONFIG_DIR=" + raiz + "config",
          "HOME=" + raiz + "user", "SDL_AUDIODRIVER=dummy",
          // The display libraries leave allocations the leak checker cannot tell from ours.
          "ASAN_OPTIONS=detect_leaks=0"};
}

// Starts `argv` with the environment plus `extra` (replacing variables of the
// same name, XDG_CONFIG_HOME removed); its output goes to `salida`.
pid_t Lanza(const std::vector<std::string>& argv, const std::vector<std::string>& extra, const std::string& salida) {
  return testenv::Launch(argv, extra, {"XDG_CONFIG_HOME="}, salida);
}

// The exit code, -1 when it did not end within the time or was killed.
int Espera_Fin(pid_t pid, int segundos) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  int estado = 0;
  while (std::chrono::steady_clock::now() < fin) {
    if (::waitpid(pid, &estado, WNOHANG) == pid) return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &estado, 0);
  return -1;
}

// The map window's zoom percentage, in its teal box hanging from the top edge
// in the right half of a picture `ancho` pixels wide (further left while a GPS
// source shows its status cell).
bool Zoom_Visible(const std::vector<uint16_t>& pixeles, int ancho) {
  if (pixeles.size() < size_t(ancho) * 12) return false;
  int teal = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = ancho / 2; x < ancho; ++x) teal += pixeles[size_t(y) * ancho + x] == platform::MakeRgb565(0, 85, 85);
  return teal > 100;
}

int Colores(const std::vector<uint16_t>& pixeles) { return static_cast<int>(std::set<uint16_t>(pixeles.begin(), pixeles.end()).size()); }

// The colours of the window but for the GPS status cell (36 x 42 at the map's
// top right), whose text on a receiving source brings colours of its own.
int Colores_Sin_Celda(const std::vector<uint16_t>& pixeles) {
  std::set<uint16_t> colores;
  for (size_t i = 0; i < pixeles.size(); ++i)
    if (i % kAncho < kAncho - 36 || i / kAncho >= 42) colores.insert(pixeles[i]);
  return static_cast<int>(colores.size());
}

// The pixels that differ between two pictures of the window.
int Distintos(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// The black pixels of the map's middle (rows 50 to 449) off any row or column
// that is black for a third of its length: lines drawn on the map without the
// straight border of a map's extent.
int Trazos_Negros(const std::vector<uint16_t>& p) {
  std::vector<int> fila(kAlto, 0), columna(kAncho, 0);
  for (int y = 50; y < 450; ++y)
    for (int x = 0; x < kAncho; ++x)
      if (p[static_cast<size_t>(y) * kAncho + x] == 0) ++fila[y], ++columna[x];
  int n = 0;
  for (int y = 50; y < 450; ++y)
    for (int x = 0; x < kAncho; ++x)
      n += p[static_cast<size_t>(y) * kAncho + x] == 0 && fila[y] < kAncho / 3 && columna[x] < 400 / 3;
  return n;
}

// A picture of the window as an RGB PPM (5 and 6 bits widened as the X server
// does), to be looked at.
void Guarda_PPM(const std::vector<uint16_t>& p, const std::string& ruta, int ancho = kAncho, int alto = kAlto) {
  std::ofstream f(ruta, std::ios::binary);
  f << "P6\n" << ancho << " " << alto << "\n255\n";
  for (uint16_t v : p) {
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    const char rgb[3] = {static_cast<char>((r << 3) | (r >> 2)), static_cast<char>((g << 2) | (g >> 4)),
                         static_cast<char>((b << 3) | (b >> 2))};
    f.write(rgb, 3);
  }
}

// A new user's first start asks the language over the splash: the chooser's
// chosen row shows in the window's lower half.
bool Elige_Idioma_Visible(const std::vector<uint16_t>& p);

// The hills of the splash's picture (240 x 120 under its caption bar, the
// version in white over its sky) in the window's top-left corner, where the
// main window is white until the map shows.
bool Splash_Visible(const std::vector<uint16_t>& p) {
  std::set<uint16_t> colores;
  // The splash's picture, centred over the window at its own size, above the
  // chooser that opens over its lower part.
  for (int y = 190; y < 230; ++y)
    for (int x = 130; x < 350; ++x) {
      const uint16_t c = p[size_t(y) * kAncho + x];
      if (c == 0xFFFF) return false;
      colores.insert(c);
    }
  return colores.size() > 4;
}

bool Elige_Idioma_Visible(const std::vector<uint16_t>& p) {
  int barra = 0;
  // The chooser is centred over the window at its own size, its chosen row just
  // below the middle. Only there: the splash, shown first, has a caption bar of
  // the same colour in the upper half, and a key pressed before the chooser
  // exists goes to the main window.
  for (size_t i = p.size() / 2; i < p.size(); ++i) barra += p[i] == platform::kLookHighlight;
  return barra > 1000;
}

// Writes the screen's RGB565 rows to `salida`; false when it could not.
bool Escribe_Pantalla(const platform::Pixels565& s, const std::string& salida) {
  std::ofstream f(salida, std::ios::binary);
  for (int y = 0; y < s.height; ++y) f.write(reinterpret_cast<const char*>(s.Row(y)), s.width * 2);
  return static_cast<bool>(f);
}

// The program's first window as the headless display shows it: the same start
// in this process, its loop replaced by handling what is queued; the first-run
// language chooser answered with `teclas`. Then, for each of `tamanos`, the
// screen resized as a user's resize of the window does, written to `salida`
// followed by ".WIDTHxHEIGHT".
void Rendering_Sin_Ventana(const std::string& raiz, const std::string& salida,
                           const std::vector<uint32_t>& teclas = {platform::kKeyReturn},
                           const std::vector<std::pair<int, int>>& tamanos = {}) {
  for (const std::string& v : Entorno_Nuevo(raiz)) {
    const size_t igual = v.find('=');
    ::setenv(v.substr(0, igual).c_str(), v.substr(igual + 1).c_str(), 1);
  }
  ::unsetenv("XDG_CONFIG_HOME");
  // The first wait of the start is the language chooser's.
  TPasosVentana pasos = Pasos_Ventana_Programa(Pantalla_Programa(), [teclas] {
    auto display = std::make_unique<platform::HeadlessDisplay>();
    display->SetIdleHook([teclas, hecho = false]() mutable {
      if (hecho) return;
      hecho = true;
      for (uint32_t t : teclas) {
        platform::WindowSystem::Current()->InjectKey(t, true);
        platform::WindowSystem::Current()->InjectKey(t, false);
      }
    });
    return display;
  });
  bool bien = false;
  pasos.bucle = [&](TPrograma&) {
    platform::WindowSystem& ventanas = *platform::WindowSystem::Current();
    ventanas.RunUntilIdle();
    bien = Escribe_Pantalla(ventanas.ScreenSurface(), salida);
    for (const auto& [ancho, alto] : tamanos) {
      bien = bien && ventanas.ResizeScreen(ancho, alto);
      ventanas.RunUntilIdle();
      bien = bien && Escribe_Pantalla(ventanas.ScreenSurface(),
                                      salida + "." + std::to_string(ancho) + "x" + std::to_string(alto));
    }
    return 0;
  };
  TPrograma programa(std::move(pasos));
  programa.Arranca_Programa({});
  programa.Termina_Programa();
  std::exit(bien ? 0 : 1);
}

// The shipped language file with a second language, the first in capitals
// (ASCII letters only: the other bytes and the references stay as they are).
void Escribe_Dos_Idiomas(const std::string& ruta) {
  std::ifstream entrada(testenv::SourceDir() + "/data/idioma.def", std::ios::binary);
  std::ofstream salida(ruta, std::ios::binary);
  std::string linea, anterior;
  bool idiomas = false;
  while (std::getline(entrada, linea)) {
    if (linea == "[Idiomas]") idiomas = true;
    if (linea == "FINIDIOMA") {
      std::string segunda = idiomas ? "\"CAPITALS|cap\"" : anterior;
      if (!idiomas)
        for (char& c : segunda)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      salida << segunda << "\n";
      idiomas = false;
    }
    salida << linea << "\n";
    if (!linea.empty() && linea[0] != ';') anterior = linea;
  }
}

class ProgramaXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    // The other real-window tests of this program share one server of their own: this
    // fixture points DISPLAY at its server only while one of its tests runs.
    const char* antes = std::getenv("DISPLAY");
    display_anterior_ = antes != nullptr ? std::optional<std::string>(antes) : std::nullopt;
    if (Servidor().Running()) ::setenv("DISPLAY", Servidor().Display().c_str(), 1);
    if (!Servidor().Running()) MISSING_REFERENCE() << "no real-window test: " << Servidor().Why();
    if (!platform::ProgramInPath("xdotool")) MISSING_REFERENCE() << "xdotool is not installed (package xdotool)";
    if (!platform::ProgramInPath("import")) MISSING_REFERENCE() << "ImageMagick's import is not installed";
    raiz_ = testenv::ScratchDir() + "programa-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // A new user: nothing of an earlier run (a workspace saved at its exit).
    std::filesystem::remove_all(raiz_);
    entorno_ = Entorno_Nuevo(raiz_);
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (display_anterior_) ::setenv("DISPLAY", display_anterior_->c_str(), 1);
    else ::unsetenv("DISPLAY");
  }

  // Starts the program as a new user (with `ficheros` to open), answers the
  // language chooser with `teclas` once it shows, and waits for the window to
  // show the map and stop changing.
  // `con_la_eleccion` runs while the chooser shows, before it is answered.
  void Arranca(const std::vector<std::string>& ficheros = {}, const std::vector<std::string>& teclas = {"Return"},
               const std::function<void()>& con_la_eleccion = nullptr) {
    std::vector<std::string> orden_programa = {TARVOLIN_TEST_PROGRAMA};
    orden_programa.insert(orden_programa.end(), ficheros.begin(), ficheros.end());
    pid_ = Lanza(orden_programa, entorno_, raiz_ + "salida.txt");
    ASSERT_GT(pid_, 0);
    // A sanitized start on a busy machine may take many seconds.
    std::string out;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (xid_ == 0 && std::chrono::steady_clock::now() < limite && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (guitest::RunCapture({"xdotool", "search", "--onlyvisible", "--name", "^Tarvolin$"}, out))
        xid_ = std::strtoul(out.c_str(), nullptr, 10);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(xid_, 0u) << testenv::FileText(raiz_ + "salida.txt");
    ASSERT_TRUE(testenv::WaitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", eleccion_) && Elige_Idioma_Visible(eleccion_);
    })) << "no language chooser";
    Guarda_PPM(eleccion_, raiz_ + "idioma.ppm");
    if (con_la_eleccion) con_la_eleccion();
    std::vector<std::string> orden = {"key", "--window", std::to_string(xid_)};
    orden.insert(orden.end(), teclas.begin(), teclas.end());
    ASSERT_TRUE(Xdotool(orden));
    // Done when the map window, drawn after the deferred start, shows its zoom
    // percentage (a picture taken sooner may still show the chooser, whose key
    // the program has not yet read), with the sample map for a start without files.
    const bool arrancado = testenv::WaitUntil(
        [&] { return Estable(pantalla_) && Zoom_Visible(pantalla_, kAncho) && (!ficheros.empty() || Colores(pantalla_) > 200); },
        std::chrono::seconds(90));
    if (!arrancado) Guarda_PPM(pantalla_, raiz_ + "arranque.ppm");
    ASSERT_TRUE(arrancado) << "the start did not end with the map shown: look at " << raiz_ << "arranque.ppm\n"
                           << testenv::FileText(raiz_ + "salida.txt");
  }
  // A next start of the program in the same folders, up to its window (which
  // may hold a question: nothing is answered here).
  void Arranca_De_Nuevo() {
    pid_ = Lanza({TARVOLIN_TEST_PROGRAMA}, entorno_, raiz_ + "salida.txt");
    ASSERT_GT(pid_, 0);
    xid_ = 0;
    ASSERT_TRUE(testenv::WaitUntil([&] {
      std::string out;
      if (!guitest::RunCapture({"xdotool", "search", "--onlyvisible", "--name", "^Tarvolin$"}, out)) return false;
      xid_ = std::strtoul(out.c_str(), nullptr, 10);
      return xid_ != 0;
    }, std::chrono::seconds(90))) << "no window";
  }
  // A new user of its own in the folder `nombre` under `raiz`, its window not
  // yet found; the path there named `nombre` (without extension).
  std::string Usuario_Nuevo(const std::string& raiz, const std::string& nombre) {
    raiz_ = raiz + nombre + "/";
    entorno_ = Entorno_Nuevo(raiz_);
    xid_ = 0;
    return raiz_ + nombre;
  }
  // The shapefile `nombre` of tests/data/vector/world copied to `base` (with
  // its projection file when it has one).
  static void Copia_Mundo(const std::string& nombre, const std::string& base) {
    const std::string origen = testenv::FixtureDir() + "vector/world/" + nombre;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
      if (std::filesystem::exists(origen + ext)) std::filesystem::copy_file(origen + ext, base + ext);
  }
  // Hands `fichero` to the running program by a second start, which ends with
  // 0; `despues` gets the first window once it changed in more than `minimo`
  // pixels from the picture of its start.
  void Segundo_Arranque(const std::string& fichero, std::vector<uint16_t>& despues, int minimo) {
    const pid_t segundo = Lanza({TARVOLIN_TEST_PROGRAMA, fichero}, entorno_, raiz_ + "segundo.txt");
    ASSERT_GT(segundo, 0);
    ASSERT_EQ(Espera_Fin(segundo, 60), 0) << testenv::FileText(raiz_ + "segundo.txt");
    EXPECT_TRUE(Estable(despues, &pantalla_, minimo)) << "the first window did not change";
  }
  // The window's pixels once two pictures 200 ms apart agree (and, when
  // given, differ from `otro` in more than `minimo` pixels); false when that
  // did not come within 30 s.
  bool Estable(std::vector<uint16_t>& pixeles, const std::vector<uint16_t>* otro = nullptr, int minimo = 0) {
    std::vector<uint16_t> antes;
    return testenv::WaitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", pixeles)) return false;
      const bool igual = pixeles == antes && Colores(pixeles) > 1;
      antes = pixeles;
      return igual && (otro == nullptr || Distintos(pixeles, *otro) > minimo);
    });
  }
  bool Xdotool(const std::vector<std::string>& orden) {
    std::vector<std::string> a = {"xdotool"};
    a.insert(a.end(), orden.begin(), orden.end());
    std::string out;
    return guitest::RunCapture(a, out);
  }
  // Deletes the waypoint drawn at (x, y) from its menu, as a user holding the
  // stylus on it does; the window once it changed.
  void Borra_Baliza_En(int x, int y, std::vector<uint16_t>& despues) {
    const std::string w = std::to_string(xid_);
    std::vector<uint16_t> inicio, menu;
    ASSERT_TRUE(Estable(inicio));
    ASSERT_NO_FATAL_FAILURE(Mantiene_En(x, y, inicio, menu));
    // Properties, then Delete waypoint.
    ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Down", "Return"}));
    ASSERT_TRUE(Estable(despues, &menu, 500));
    EXPECT_GT(Distintos(despues, inicio), 100) << "the waypoint is still drawn";
  }
  // Holds the stylus on (x, y) of the window showing `antes` for over a second
  // and lifts it, as a user opening the hold menu there does; the window with
  // the menu.
  void Mantiene_En(int x, int y, const std::vector<uint16_t>& antes, std::vector<uint16_t>& menu) {
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(xid_), std::to_string(x), std::to_string(y),
                         "mousedown", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(Estable(menu, &antes, 500)) << "no menu at " << x << ", " << y;
  }
  // Another program's request through the program's queues, and the answer
  // (with its line end).
  std::string Pide(const std::string& peticion) {
    const std::string salida = raiz_ + "respuesta.txt";
    int codigo = -1, err = 0;
    EXPECT_TRUE(platform::SpawnAndWait({TARVOLIN_TEST_CLIENTE_API_PROGRAMA,
                                        TInterfazProgramas::Nombre_Peticiones(kBaseColasApi),
                                        TInterfazProgramas::Nombre_Respuestas(kBaseColasApi), salida, "-w", "5000",
                                        peticion},
                                       &codigo, &err));
    return testenv::FileText(salida);
  }
  // Ends the program as the desktop's end would (SIGTERM: the exit command).
  int Termina() {
    ::kill(pid_, SIGTERM);
    const int codigo = Espera_Fin(pid_, 20);
    pid_ = 0;
    return codigo;
  }

  // Ends the program while its GPS is connected: the window's close asks
  // whether to disconnect, in words above its buttons; the desktop's end
  // (SIGTERM) then ends it with 0 without waiting for an answer, the live
  // track saved with the points `mas_puntos` sends while the question shows.
  // The body of the receiver tests (defined with them).
  void Recibe_En_El_Siguiente_Arranque(bool escrito);
  void Termina_Desconectando(const std::function<void()>& mas_puntos) {
    std::vector<uint16_t> antes, pregunta;
    ASSERT_TRUE(Estable(antes));
    ASSERT_TRUE(guitest::CloseLikeAWindowManager(xid_));
    ASSERT_TRUE(Estable(pregunta, &antes, 1000)) << "no question at the exit";
    Guarda_PPM(pregunta, raiz_ + "pregunta_salida.ppm");
    // The box sits centred over the map at its own size: its words are the dark
    // pixels that were not there before it.
    const auto oscuro = [](uint16_t c) { return (c >> 11) < 8 && ((c >> 5) & 0x3F) < 16 && (c & 0x1F) < 8; };
    size_t texto = 0;
    for (size_t i = 0; i < pregunta.size() && i < antes.size(); ++i)
      if (oscuro(pregunta[i]) && !oscuro(antes[i])) ++texto;
    EXPECT_GT(texto, 100u) << "a question without its text";
    mas_puntos();
    const auto antes_del_fin = Tracks_Vivos();
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    EXPECT_EQ(Espera_Fin(pid_, 30), 0) << testenv::FileText(raiz_ + "salida.txt");
    pid_ = 0;
    EXPECT_NE(Tracks_Vivos(), antes_del_fin) << "the live track was not saved at the end";
  }
  // The live tracks the program wrote under the test's folders (IGC or TRK),
  // each with its file's identity and time of change: a save replaces the file.
  std::map<std::string, std::pair<uintmax_t, int64_t>> Tracks_Vivos() const {
    std::map<std::string, std::pair<uintmax_t, int64_t>> r;
    for (const auto& e : std::filesystem::recursive_directory_iterator(raiz_)) {
      std::string ext = e.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      struct stat st {};
      if (e.is_regular_file() && (ext == ".igc" || ext == ".trk") && ::stat(e.path().c_str(), &st) == 0)
        r[e.path().string()] = {st.st_ino, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return r;
  }

  static guitest::XvfbServer& Servidor() {
    static guitest::XvfbServer server(800, 700);
    return server;
  }
  std::string raiz_;
  std::vector<std::string> entorno_;
  std::optional<std::string> display_anterior_;
  pid_t pid_ = 0;
  unsigned long xid_ = 0;
  std::vector<uint16_t> pantalla_;
  std::vector<uint16_t> eleccion_;  // the window while the language chooser showed
};

// Compared exactly in the window's own 16-bit colours: the X server widens
// them to 24 bits and the picture reads them back narrowed, so nothing is lost.
TEST_F(ProgramaXvfb, FirstWindowEqualsTheHeadlessRenderingOfTheSameStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string sin_ventana = raiz_ + "sin_ventana.raw";
  EXPECT_EXIT(Rendering_Sin_Ventana(raiz_ + "headless/", sin_ventana), testing::ExitedWithCode(0), "");
  std::ifstream f(sin_ventana, std::ios::binary);
  std::vector<uint16_t> esperado(size_t(kAncho) * kAlto);
  f.read(reinterpret_cast<char*>(esperado.data()), static_cast<std::streamsize>(esperado.size() * 2));
  ASSERT_TRUE(f) << "no headless rendering";
  ASSERT_NO_FATAL_FAILURE(Arranca());
  Guarda_PPM(esperado, raiz_ + "sin_ventana.ppm");
  Guarda_PPM(pantalla_, raiz_ + "xvfb.ppm");
  EXPECT_EQ(Distintos(pantalla_, esperado), 0) << "look at " << raiz_ << "xvfb.ppm and sin_ventana.ppm";
  EXPECT_EQ(Termina(), 0);
}

// A second start with a track file hands it to the first window, which shows
// the track on the map, and ends with 0 itself.
TEST_F(ProgramaXvfb, ASecondStartOpensItsTrackInTheFirstWindow) {
  const std::string gpx = raiz_ + "track.gpx";
  {
    // Across the sample map, which the first start shows whole.
    std::ofstream t(gpx);
    t << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
         "<trk><name>cruce</name><trkseg>";
    for (int i = 0; i <= 40; ++i)
      t << "<trkpt lat=\"" << 57.9 - i * 0.01 << "\" lon=\"" << 11.5 + i * 0.01 << "\"><time>2024-05-01T10:"
        << (10 + i) << ":00Z</time></trkpt>";
    t << "</trkseg></trk></gpx>\n";
  }
  ASSERT_NO_FATAL_FAILURE(Arranca());
  std::vector<uint16_t> despues;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(gpx, despues, 100));
  Guarda_PPM(despues, raiz_ + "track.ppm");
  EXPECT_EQ(Termina(), 0);
}

// A flight on the other side of the world, handed over by a second start,
// takes the view there: the sample map leaves the window, the flight shows.
TEST_F(ProgramaXvfb, ASecondStartWithAFarFlightTakesTheViewThere) {
  REQUIRE_SHARED_TESTDATA();
  ASSERT_NO_FATAL_FAILURE(Arranca());
  std::vector<uint16_t> despues;
  // Most of the map window changes (the map's relief gives way to the flight).
  ASSERT_NO_FATAL_FAILURE(
      Segundo_Arranque(testenv::SharedTestdata() + "xcsoar/0asljd01.igc", despues, kAncho * kAlto / 4));
  Guarda_PPM(despues, raiz_ + "lejos.ppm");
  EXPECT_EQ(Termina(), 0);
}

// The setting [Windows] Pantalla_Acelerada picks how the window's picture goes,
// and the program's log names the way taken; either way the window shows the
// sample map. The window is looked for only once the log names the way: the
// accelerated renderer makes the window again, and a picture asked of the
// first one would wait for ever.
TEST_F(ProgramaXvfb, TheAcceleratedSettingPicksThePicturePath) {
  const struct {
    const char* ajuste;
    const char* camino;
  } casos[] = {{"0", "plain framebuffer"}, {"1", "accelerated renderer"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string("Pantalla_Acelerada=") + c.ajuste);
    std::filesystem::remove_all(raiz_);
    entorno_ = Entorno_Nuevo(raiz_);
    std::ofstream(raiz_ + "config/settings.txt") << "[General]\nnum_idioma=0\n[Windows]\nPantalla_Acelerada=" << c.ajuste
                                                 << "\n";
    pid_ = Lanza({TARVOLIN_TEST_PROGRAMA}, entorno_, raiz_ + "salida.txt");
    ASSERT_GT(pid_, 0);
    const std::string clave = "Window picture: ";
    std::string registro;
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          registro = testenv::FileText(raiz_ + "home/tarvolin_log.txt");
          return registro.find(clave) != std::string::npos;
        },
        std::chrono::seconds(90)))
        << "the log names no picture path\n" << registro << testenv::FileText(raiz_ + "salida.txt");
    const size_t donde = registro.find(clave);
    EXPECT_EQ(registro.substr(donde + clave.size(), registro.find('\r', donde) - donde - clave.size()), c.camino);
    EXPECT_EQ(registro.rfind(clave), donde) << "the way named twice";
    std::string out;
    xid_ = 0;
    ASSERT_TRUE(testenv::WaitUntil([&] {
      if (!guitest::RunCapture({"xdotool", "search", "--onlyvisible", "--name", "^Tarvolin$"}, out)) return false;
      xid_ = std::strtoul(out.c_str(), nullptr, 10);
      return xid_ != 0;
    })) << "no window";
    EXPECT_TRUE(testenv::WaitUntil([&] { return Estable(pantalla_) && Colores(pantalla_) > 200; }))
        << "the sample map is not shown";
    EXPECT_EQ(Termina(), 0);
  }
}

// Another program of the user asks over the program's queues.
TEST_F(ProgramaXvfb, AnotherProgramsRequestIsAnswered) {
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string salida = raiz_ + "respuestas.txt";
  int codigo = -1, err = 0;
  ASSERT_TRUE(platform::SpawnAndWait({TARVOLIN_TEST_CLIENTE_API_PROGRAMA, TInterfazProgramas::Nombre_Peticiones(kBaseColasApi),
                                      TInterfazProgramas::Nombre_Respuestas(kBaseColasApi), salida, "-w", "5000", "F|0"},
                                     &codigo, &err));
  EXPECT_EQ(testenv::FileText(salida), "G|hello world!\n");
  EXPECT_EQ(Termina(), 0);
}

// A request queue that another user made beforehand (here one left open to
// others) keeps other programs out for the whole run: the program runs on and
// says so once in its window, not only in its log.
TEST_F(ProgramaXvfb, ARefusedRequestQueueIsSaidOnceInTheWindow) {
  const std::string nombre = TInterfazProgramas::Nombre_Peticiones(kBaseColasApi);
  ::mq_unlink(nombre.c_str());
  const mode_t mascara = ::umask(0);
  mq_attr attr{};
  attr.mq_maxmsg = 10;
  attr.mq_msgsize = 1024;
  const mqd_t ajena = ::mq_open(nombre.c_str(), O_CREAT | O_EXCL | O_RDWR, 0666, &attr);
  ::umask(mascara);
  ASSERT_NE(ajena, static_cast<mqd_t>(-1)) << std::strerror(errno);
  std::vector<uint16_t> antes, aviso, despues;
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string registro = raiz_ + "home/tarvolin_log.txt";
  const std::string texto = "Other programs cannot reach this program in this run: message queue " + nombre + " refused: mode";
  const auto veces = [&] {
    const std::string r = testenv::FileText(registro);
    int n = 0;
    for (size_t p = r.find(texto); p != std::string::npos; p = r.find(texto, p + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(testenv::WaitUntil([&] { return veces() == 1; })) << testenv::FileText(registro);
  ASSERT_TRUE(Estable(aviso));
  Guarda_PPM(aviso, raiz_ + "aviso_colas.ppm");
  ASSERT_TRUE(Xdotool({"key", "--window", std::to_string(xid_), "Return"}));
  ASSERT_TRUE(Estable(despues, &aviso, 500)) << "no box to close: look at " << raiz_ << "aviso_colas.ppm";
  EXPECT_EQ(veces(), 1);
  EXPECT_EQ(Termina(), 0);
  ::mq_close(ajena);
  ::mq_unlink(nombre.c_str());
}

// Held on the map for over a second, the stylus shows the tap's cross and
// opens nothing; lifted where it was, the menu appears.
TEST_F(ProgramaXvfb, HoldOnTheMapOpensItsMenuOnlyOnRelease) {
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string x = std::to_string(200), y = std::to_string(200), w = std::to_string(xid_);
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, x, y, "mousedown", "1"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::vector<uint16_t> sostenido, soltado;
  ASSERT_TRUE(Estable(sostenido));
  // Only the tap's black cross, 4 pixels each side (its lines stop before their end points).
  EXPECT_EQ(Distintos(sostenido, pantalla_), 15) << "something else changed while the stylus was held";
  for (int d = -4; d < 4; ++d) {
    EXPECT_EQ(sostenido[size_t(200) * kAncho + 200 + d], 0);
    EXPECT_EQ(sostenido[size_t(200 + d) * kAncho + 200], 0);
  }
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  EXPECT_TRUE(Estable(soltado, &sostenido, 500)) << "no menu after the release";
  Guarda_PPM(soltado, raiz_ + "menu.ppm");
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Escape"}));
  EXPECT_EQ(Termina(), 0);
}

// A new user whose language file holds two languages chooses the second with
// the keys: it is stored, and the bars are built again in it. The splash
// shows behind the chooser until a tap.
TEST_F(ProgramaXvfb, FirstRunStoresTheChosenLanguageAndTheBarsSpeakIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string ingles = raiz_ + "ingles.raw";
  EXPECT_EXIT(Rendering_Sin_Ventana(raiz_ + "headless/", ingles), testing::ExitedWithCode(0), "");
  std::ifstream f(ingles, std::ios::binary);
  std::vector<uint16_t> en_ingles(size_t(kAncho) * kAlto);
  f.read(reinterpret_cast<char*>(en_ingles.data()), static_cast<std::streamsize>(en_ingles.size() * 2));
  ASSERT_TRUE(f) << "no headless rendering";
  // The user's folder is read before the program's.
  Escribe_Dos_Idiomas(raiz_ + "home/idioma.def");
  // The splash stays in front while the language is asked, and a tap on it
  // (above the chooser) closes it.
  ASSERT_NO_FATAL_FAILURE(Arranca({}, {"Down", "Return"}, [this] {
    EXPECT_TRUE(Splash_Visible(eleccion_)) << "no splash behind the chooser";
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(xid_), "240", "210", "click", "1"}));
    std::vector<uint16_t> sin_splash;
    EXPECT_TRUE(testenv::WaitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", sin_splash) &&
             !Splash_Visible(sin_splash) && Elige_Idioma_Visible(sin_splash);
    })) << "the splash did not go on a tap";
  }));
  Guarda_PPM(pantalla_, raiz_ + "capitales.ppm");
  EXPECT_NE(testenv::FileText(raiz_ + "config/settings.txt").find("num_idioma=1\n"), std::string::npos);
  int barras = 0;  // the two command bars above the menu bar, whose captions differ
  for (size_t i = size_t(kAncho) * (kAlto - 26 - 48); i < size_t(kAncho) * (kAlto - 26); ++i)
    barras += pantalla_[i] != en_ingles[i];
  EXPECT_GT(barras, 50) << "the bars are as in English: look at " << raiz_ << "capitales.ppm";
  EXPECT_EQ(Termina(), 0);
}

// F4 (the full-screen key) makes the window cover the X screen with the map
// laid out over it (its zoom percentage at the screen's right edge); F4 again
// gives back the window as it was.
TEST_F(ProgramaXvfb, FullScreenCoversTheScreenAndGivesTheWindowBack) {
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string w = std::to_string(xid_);
  auto geometria = [&] {
    std::string out;
    guitest::RunCapture({"xdotool", "getwindowgeometry", "--shell", w}, out);
    return out;
  };
  const std::string ventana = geometria();
  ASSERT_NE(ventana.find("WIDTH=480\nHEIGHT=640"), std::string::npos) << ventana;
  ASSERT_TRUE(Xdotool({"key", "--window", w, "F4"}));
  EXPECT_TRUE(testenv::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return geometria().find("X=0\nY=0\nWIDTH=800\nHEIGHT=700") != std::string::npos;
  })) << geometria();
  std::vector<uint16_t> completa, antes;
  EXPECT_TRUE(testenv::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!guitest::WindowPixels565(xid_, 800, 700, raiz_ + "import.rgb", completa)) return false;
    const bool listo = completa == antes && Zoom_Visible(completa, 800);
    antes = completa;
    return listo;
  })) << "the map is not laid out over the screen";
  ASSERT_TRUE(Xdotool({"key", "--window", w, "F4"}));
  EXPECT_TRUE(testenv::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return geometria() == ventana;
  })) << geometria();
  std::vector<uint16_t> vuelta;
  EXPECT_TRUE(Estable(vuelta));
  Guarda_PPM(pantalla_, raiz_ + "antes.ppm");
  Guarda_PPM(vuelta, raiz_ + "vuelta.ppm");
  // As before but for the panels strip above the bars, painted again on the
  // way: its cells' value and unit texts come out a little different.
  int distintos = 0;
  for (size_t i = 0; i < vuelta.size(); ++i) distintos += vuelta[i] != pantalla_[i] && (i / kAncho < 532 || i / kAncho >= 566);
  EXPECT_EQ(distintos, 0) << "look at " << raiz_ << "antes.ppm and vuelta.ppm";
  EXPECT_EQ(Termina(), 0);
}

// A picture written by Rendering_Sin_Ventana; empty when it is missing or short.
std::vector<uint16_t> Lee_Rendering(const std::string& ruta, int ancho, int alto) {
  std::vector<uint16_t> p(size_t(ancho) * alto);
  std::ifstream f(ruta, std::ios::binary);
  f.read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(p.size() * 2));
  if (!f) p.clear();
  return p;
}

// The bottom of the map area of a picture `ancho` pixels wide: the first row
// under the map's top labels that is all one colour but white (the panels
// strip's header).
int Fondo_Mapa(const std::vector<uint16_t>& p, int ancho) {
  for (size_t y = 40; y < p.size() / size_t(ancho); ++y) {
    const uint16_t* fila = p.data() + y * size_t(ancho);
    if (fila[0] != 0xFFFF && std::all_of(fila, fila + ancho, [&](uint16_t c) { return c == fila[0]; }))
      return static_cast<int>(y);
  }
  return -1;
}

// The pixels that differ between the 160 x 160 blocks of two pictures around
// the middles of their map areas.
int Distintos_En_Medio(const std::vector<uint16_t>& a, int ancho_a, const std::vector<uint16_t>& b, int ancho_b) {
  const int ya = Fondo_Mapa(a, ancho_a) / 2, yb = Fondo_Mapa(b, ancho_b) / 2;
  if (ya <= 80 || yb <= 80) return -1;
  int n = 0;
  for (int dy = -80; dy < 80; ++dy)
    for (int dx = -80; dx < 80; ++dx)
      n += a[size_t(ya + dy) * ancho_a + ancho_a / 2 + dx] != b[size_t(yb + dy) * ancho_b + ancho_b / 2 + dx];
  return n;
}

// A large map (4400 x 4400 pixels, shown through the tile cache) opened at the
// start and zoomed in with the Up key to a map pixel over two screen pixels
// and more fills the map window at each key past one to one: no white paper
// (the map's colours are kept off white) in the window's top-left corner or
// anywhere else of the map area.
TEST_F(ProgramaXvfb, ALargeMapZoomedInPastOneToOneFillsTheWindow) {
  REQUIRE_TOOL("convert");
  const std::string mapa = uitest::Escribe_Mapa_Grande(raiz_ + "mapa/", 4400);
  ASSERT_FALSE(mapa.empty()) << "ImageMagick's convert";
  ASSERT_NO_FATAL_FAILURE(Arranca({mapa}));
  const std::string w = std::to_string(xid_);
  // The map's rows, above the panels strip (its 34 rows end at the bottom).
  const int fondo = Fondo_Mapa(pantalla_, kAncho) - 34;
  ASSERT_GT(fondo, 200);
  auto blancos = [&](const std::vector<uint16_t>& p) {
    return std::count(p.begin(), p.begin() + size_t(fondo) * kAncho, uint16_t{0xFFFF});
  };
  // The start shows the whole map, about 9 map pixels a screen pixel: 13 keys
  // of 1.25 times go past a map pixel over two screen pixels.
  for (int tecla = 1; tecla <= 16; ++tecla) {
    std::vector<uint16_t> antes = pantalla_;
    ASSERT_TRUE(Xdotool({"key", "--window", w, "Up"}));
    ASSERT_TRUE(Estable(pantalla_, &antes, 0)) << "key " << tecla;
    if (tecla < 10) continue;
    Guarda_PPM(pantalla_, raiz_ + "tecla" + std::to_string(tecla) + ".ppm");
    EXPECT_LT(blancos(pantalla_), kAncho * fondo / 100)
        << "key " << tecla << ": look at " << raiz_ << "tecla" << tecla << ".ppm";
  }
  EXPECT_EQ(Termina(), 0);
}

// The user resizes the window with a menu open, then maximizes it (without a
// window manager, as large as the X screen): the menu closes, and at each size
// the map, the panels strip, the command bars and the menu bar are laid out
// over the whole window exactly as the headless display lays out the same
// start resized the same way. The view follows the new size at once: what
// was in the middle of the map stays in the middle of the larger or smaller
// map area, not where it was drawn before.
TEST_F(ProgramaXvfb, AResizedAndMaximizedWindowLaysItsMapPanelsAndBarsOutOverIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::pair<int, int>> tamanos = {{640, 560}, {800, 700}};
  const std::string sin_ventana = raiz_ + "sin_ventana.raw";
  EXPECT_EXIT(Rendering_Sin_Ventana(raiz_ + "headless/", sin_ventana, {platform::kKeyReturn}, tamanos),
              testing::ExitedWithCode(0), "");
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string w = std::to_string(xid_);
  // The File menu, from its button at the menu bar's left end.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "12", std::to_string(kAlto - 13), "click", "1"}));
  std::vector<uint16_t> menu;
  ASSERT_TRUE(Estable(menu, &pantalla_, 1000)) << "no menu opened";
  Guarda_PPM(menu, raiz_ + "menu.ppm");
  // The pointer rests in the screen's corner, past the menu bar's buttons at
  // every size: over a button it would show that button's tooltip.
  ASSERT_TRUE(Xdotool({"mousemove", "799", "699"}));
  for (const auto& t : tamanos) {
    const int ancho = t.first, alto = t.second;
    const std::string tamano = std::to_string(ancho) + "x" + std::to_string(alto);
    SCOPED_TRACE(tamano);
    const std::vector<uint16_t> esperado = Lee_Rendering(sin_ventana + "." + tamano, ancho, alto);
    ASSERT_FALSE(esperado.empty()) << "no headless rendering at " << tamano;
    ASSERT_TRUE(Xdotool({"windowmove", w, "0", "0", "windowsize", w, std::to_string(ancho), std::to_string(alto)}));
    std::vector<uint16_t> vista, antes;
    const bool igual = testenv::WaitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!guitest::WindowPixels565(xid_, ancho, alto, raiz_ + "import.rgb", vista)) return false;
      const bool quieto = vista == antes;
      antes = vista;
      return quieto && vista == esperado;
    });
    Guarda_PPM(esperado, raiz_ + "sin_ventana." + tamano + ".ppm", ancho, alto);
    Guarda_PPM(vista, raiz_ + "xvfb." + tamano + ".ppm", ancho, alto);
    int distintos = 0;
    for (size_t i = 0; i < vista.size() && i < esperado.size(); ++i) distintos += vista[i] != esperado[i];
    EXPECT_TRUE(igual) << distintos << " pixels differ: look at " << raiz_ << "xvfb." << tamano
                       << ".ppm and sin_ventana." << tamano << ".ppm";
    EXPECT_EQ(Distintos_En_Medio(pantalla_, kAncho, vista, ancho), 0)
        << "the map's middle is not in the middle: look at " << raiz_ << "xvfb." << tamano << ".ppm";
  }
  EXPECT_EQ(Termina(), 0);
}

// The waypoints gpsbabel reads from a GPX file, a line each: name, latitude,
// longitude and altitude as its unicsv output gives them; empty when it fails.
std::vector<std::string> Balizas_Gpsbabel(const std::string& gpx) {
  std::string out;
  if (!guitest::RunCapture({"gpsbabel", "-i", "gpx", "-f", gpx, "-o", "unicsv", "-F", "-"}, out)) return {};
  auto Campos = [](std::string linea) {
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();  // its lines end in CR LF
    std::vector<std::string> campos;
    std::istringstream l(linea);
    for (std::string c; std::getline(l, c, ',');) campos.push_back(c);
    return campos;
  };
  std::istringstream in(out);
  std::string linea;
  std::getline(in, linea);
  // The columns follow what the file holds (a symbol column or not): taken by name.
  const std::vector<std::string> cabecera = Campos(linea);
  std::vector<size_t> columnas;
  for (const char* nombre : {"Name", "Latitude", "Longitude", "Altitude"})
    columnas.push_back(static_cast<size_t>(std::find(cabecera.begin(), cabecera.end(), nombre) - cabecera.begin()));
  std::vector<std::string> balizas;
  while (std::getline(in, linea)) {
    const std::vector<std::string> campos = Campos(linea);
    std::string b;
    for (size_t c : columnas) b += (c < campos.size() ? campos[c] : "?") + " ";
    balizas.push_back(b);
  }
  return balizas;
}

// A waypoint file of four waypoints whose view in the window puts BRAVO at
// (191, 268) and CHARLIE at (306, 51).
const char* const kCuatroBalizas =
    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<wpt lat=\"57.70\" lon=\"11.90\"><ele>12</ele><name>ALFA</name></wpt>\n"
    "<wpt lat=\"57.75\" lon=\"11.95\"><ele>20</ele><name>BRAVO</name></wpt>\n"
    "<wpt lat=\"57.80\" lon=\"12.00\"><ele>35</ele><name>CHARLIE</name></wpt>\n"
    "<wpt lat=\"57.72\" lon=\"12.05\"><ele>8</ele><name>DELTA</name></wpt>\n</gpx>\n";

// A user holds the stylus on a waypoint, takes "Delete waypoint" from its menu
// and saves the file from the Waypoints menu: gpsbabel reads the set less that
// waypoint, the rest intact, written beside the file and renamed over it (the
// old file's other name keeps the old text). A second deletion, then the end
// of the program: it asks to save, and Yes writes the file before it ends.
TEST_F(ProgramaXvfb, AWaypointDeletedOnTheMapIsGoneFromTheSavedFile) {
  if (!platform::ProgramInPath("gpsbabel")) MISSING_REFERENCE() << "gpsbabel is not installed";
  const std::string gpx = raiz_ + "puntos.gpx", enlace = raiz_ + "puntos-antes.gpx";
  const std::string texto = kCuatroBalizas;
  std::ofstream(gpx) << texto;
  ASSERT_EQ(::link(gpx.c_str(), enlace.c_str()), 0);
  const std::vector<std::string> todas = Balizas_Gpsbabel(gpx);
  ASSERT_EQ(todas.size(), 4u);
  struct stat antes {};
  ASSERT_EQ(::stat(gpx.c_str(), &antes), 0);
  ASSERT_NO_FATAL_FAILURE(Arranca({gpx}));
  const std::string w = std::to_string(xid_);
  // The view fits the set into the window: BRAVO lies at (191, 268), CHARLIE at (306, 51).
  auto Borra = [&](int x, int y, std::vector<uint16_t>& despues) { Borra_Baliza_En(x, y, despues); };
  std::vector<uint16_t> sin_bravo, desplegado, guardado;
  ASSERT_NO_FATAL_FAILURE(Borra(191, 268, sin_bravo));
  // The menu bar's Waypoints menu: Open, (New, disabled), Save waypoints.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "157", "627", "click", "1"}));
  ASSERT_TRUE(Estable(desplegado, &sin_bravo, 500)) << "no Waypoints menu";
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Down", "Return"}));
  struct stat ahora {};
  ASSERT_TRUE(testenv::WaitUntil([&] { return ::stat(gpx.c_str(), &ahora) == 0 && ahora.st_ino != antes.st_ino; }))
      << "not saved: " << testenv::FileText(raiz_ + "salida.txt");
  EXPECT_EQ(Balizas_Gpsbabel(gpx), (std::vector<std::string>{todas[0], todas[2], todas[3]}));
  EXPECT_EQ(testenv::FileText(enlace), texto);
  EXPECT_FALSE(std::filesystem::exists(gpx + ".$$$"));
  ASSERT_TRUE(Estable(guardado, &desplegado, 500));
  ASSERT_NO_FATAL_FAILURE(Borra(306, 51, sin_bravo));
  std::vector<uint16_t> pregunta;
  ASSERT_TRUE(guitest::CloseLikeAWindowManager(xid_));
  bool terminado = false;
  // The picture is taken only while the window is there: the picture tool
  // waits for a click when given a window that went.
  ASSERT_TRUE(testenv::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return terminado = true;
    if (!Xdotool({"getwindowname", std::to_string(xid_)})) return false;
    return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", pregunta) &&
           Distintos(pregunta, sin_bravo) > 2000;
  })) << "no question before the end";
  if (terminado) pid_ = 0;
  ASSERT_FALSE(terminado) << "the program ended without asking to save";
  Guarda_PPM(pregunta, raiz_ + "pregunta.ppm");
  // Yes is the default button.
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Return"}));
  EXPECT_EQ(Espera_Fin(pid_, 30), 0);
  pid_ = 0;
  EXPECT_EQ(Balizas_Gpsbabel(gpx), (std::vector<std::string>{todas[0], todas[3]}));
}

// Two waypoint files another program wrote with extensions, opened at the
// start: Save all (another program's "I|406") writes neither. A waypoint named
// in both moved by "P|" (in the current file) and I|406 again: that file alone
// is written, and reads back in xmllint's canonical form as it was but for the
// moved position and the metadata the save adds (its extensions, its links,
// its numbers as they were written); its .BAK is the file as it was; the other
// has neither changed nor got a .BAK.
TEST_F(ProgramaXvfb, SaveAllWritesOnlyTheChangedFileWithAllItHeld) {
  if (!platform::ProgramInPath("xmllint")) MISSING_REFERENCE() << "xmllint is not installed";
  auto Texto = [](const char* lat) {
    return std::string("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"logger\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:ext=\"http://example.org/ext/1\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
                       "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
                       "<wpt lat=\"") + lat + "\" lon=\"11.90\"><ele>12</ele><name>MOVE</name>"
                       "<link href=\"https://example.org/1\"><text>one</text></link><link href=\"https://example.org/2\"/>"
                       "<type>camp</type><extensions><ext:hr>96</ext:hr></extensions></wpt>\n"
                       "<wpt lat=\"57.7512\" lon=\"11.95\"><name>STAY</name><sat>7</sat></wpt>\n"
                       "<extensions><ext:device>logger</ext:device></extensions>\n</gpx>\n";
  };
  const std::vector<std::string> ficheros = {raiz_ + "norte.gpx", raiz_ + "sur.gpx"};
  const std::vector<std::string> textos = {Texto("57.70"), Texto("57.60")};
  for (size_t i = 0; i < ficheros.size(); ++i) std::ofstream(ficheros[i]) << textos[i];
  std::vector<std::string> canonicas;
  for (const std::string& f : ficheros) {
    std::string c;
    ASSERT_TRUE(guitest::RunCapture({"xmllint", "--noblanks", "--c14n", f}, c));
    canonicas.push_back(c);
  }
  ASSERT_NO_FATAL_FAILURE(Arranca(ficheros));
  EXPECT_EQ(Pide("I|406"), "A|\n");
  for (size_t i = 0; i < ficheros.size(); ++i) {
    EXPECT_EQ(testenv::FileText(ficheros[i]), textos[i]);
    EXPECT_FALSE(std::filesystem::exists(ficheros[i] + ".BAK"));
  }
  EXPECT_EQ(Pide("P|MOVE,11.95,57.65,12"), "A|\n");
  EXPECT_EQ(Pide("I|406"), "A|\n");
  int escritos = 0;
  for (size_t i = 0; i < ficheros.size(); ++i) {
    SCOPED_TRACE(ficheros[i]);
    if (testenv::FileText(ficheros[i]) == textos[i]) {
      EXPECT_FALSE(std::filesystem::exists(ficheros[i] + ".BAK"));
      continue;
    }
    ++escritos;
    EXPECT_EQ(testenv::FileText(ficheros[i] + ".BAK"), textos[i]);
    std::string guardada, esperada = canonicas[i];
    ASSERT_TRUE(guitest::RunCapture({"xmllint", "--noblanks", "--c14n", ficheros[i]}, guardada));
    const std::string de = std::string("<wpt lat=\"") + (i == 0 ? "57.70" : "57.60") + "\" lon=\"11.90\">";
    ASSERT_NE(esperada.find(de), std::string::npos);
    esperada.replace(esperada.find(de), de.size(), "<wpt lat=\"57.65000000\" lon=\"11.95000000\">");
    // The file had no metadata: the save adds none.
    EXPECT_EQ(guardada, esperada);
    EXPECT_TRUE(testenv::GpxValido(ficheros[i]));
  }
  EXPECT_EQ(escritos, 1);
  EXPECT_EQ(Termina(), 0);
}

// An edit made in the window is not lost at the desktop's end: a waypoint
// deleted from a file, then SIGTERM, which ends the program with 0 after
// writing the unsaved file to a copy in the program's own data folder, named
// in its log, the user's file left as it was; the next start says so in a
// question, and Yes (the default button) puts the edit in the file's place, in
// the view the file had.
// The edit is the user's file's: the exit's save question (Yes), the save
// browser proposing the file (OK) and the question to replace it (Yes) write
// it there, and its copy goes.
TEST_F(ProgramaXvfb, AnEditLeftAtTheDesktopsEndIsOfferedBackAtTheNextStart) {
  if (!platform::ProgramInPath("gpsbabel")) MISSING_REFERENCE() << "gpsbabel is not installed";
  const std::string gpx = raiz_ + "puntos.gpx";
  const std::string texto = kCuatroBalizas;
  std::ofstream(gpx) << texto;
  const std::vector<std::string> todas = Balizas_Gpsbabel(gpx);
  ASSERT_EQ(todas.size(), 4u);
  ASSERT_NO_FATAL_FAILURE(Arranca({gpx}));
  std::vector<uint16_t> sin_bravo;
  // The view fits the set into the window: BRAVO lies at (191, 268).
  ASSERT_NO_FATAL_FAILURE(Borra_Baliza_En(191, 268, sin_bravo));
  EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
  EXPECT_EQ(testenv::FileText(gpx), texto);
  const std::string copia = raiz_ + "home/recovery/puntos.gpx";
  const std::string registro = testenv::FileText(raiz_ + "home/tarvolin_log.txt");
  EXPECT_NE(registro.find("Unsaved edits kept for recovery: " + gpx + " in " + copia), std::string::npos) << registro;
  EXPECT_EQ(Balizas_Gpsbabel(copia), (std::vector<std::string>{todas[0], todas[2], todas[3]}));

  // The next start: no language question now, the recovery question over the window.
  ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo());
  ASSERT_TRUE(testenv::WaitUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return testenv::FileText(raiz_ + "home/tarvolin_log.txt").find("Recovery copies of the last session's end offered: 1") !=
               std::string::npos;
      },
      std::chrono::seconds(90)))
      << testenv::FileText(raiz_ + "salida.txt");
  std::vector<uint16_t> pregunta, despues;
  ASSERT_TRUE(Estable(pregunta));
  Guarda_PPM(pregunta, raiz_ + "pregunta_recuperacion.ppm");
  ASSERT_TRUE(Xdotool({"key", "--window", std::to_string(xid_), "Return"}));
  ASSERT_TRUE(Estable(despues, &pregunta, 1000)) << "the question stayed: look at " << raiz_ << "pregunta_recuperacion.ppm";
  Guarda_PPM(despues, raiz_ + "recuperado.ppm");
  Guarda_PPM(sin_bravo, raiz_ + "sin_bravo.ppm");
  // The copy opens as the file did from the command line: the same three
  // waypoints in the same view (the map above the panel; the bars below it
  // differ, the file then being modified).
  const size_t mapa = size_t(kAncho) * 530;
  EXPECT_EQ(Distintos(std::vector<uint16_t>(despues.begin(), despues.begin() + mapa),
                      std::vector<uint16_t>(sin_bravo.begin(), sin_bravo.begin() + mapa)),
            0)
      << "look at " << raiz_ << "recuperado.ppm and sin_bravo.ppm";

  // Closed as a window manager closes it; the questions answered with Return,
  // the browser with its caption's OK.
  const std::string w = std::to_string(xid_);
  std::vector<uint16_t> antes = despues;
  ASSERT_TRUE(guitest::CloseLikeAWindowManager(xid_));
  const std::vector<std::string> tecla = {"key", "--window", w, "Return"};
  const std::vector<std::string> ok = {"mousemove", "--window", w, "340", "172", "click", "1"};
  for (const auto& [paso, respuesta] : {std::pair{"pregunta_guardar", tecla}, std::pair{"navegador", ok},
                                        std::pair{"reemplazar", tecla}}) {
    std::vector<uint16_t> ahora;
    // The picture is taken only while the window is there: the picture tool
    // waits for a click when given a window that went.
    bool terminado = false;
    ASSERT_TRUE(testenv::WaitUntil([&] {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return terminado = true;
      return Xdotool({"getwindowname", w}) && Estable(ahora, &antes, 500);
    })) << "no " << paso << ": look at the pictures in " << raiz_;
    if (terminado) pid_ = 0;
    ASSERT_FALSE(terminado) << "the program ended before " << paso;
    Guarda_PPM(ahora, raiz_ + paso + ".ppm");
    ASSERT_TRUE(Xdotool(respuesta));
    antes = ahora;
  }
  EXPECT_EQ(Espera_Fin(pid_, 30), 0) << testenv::FileText(raiz_ + "salida.txt");
  pid_ = 0;
  EXPECT_EQ(Balizas_Gpsbabel(gpx), (std::vector<std::string>{todas[0], todas[2], todas[3]}));
  EXPECT_FALSE(std::filesystem::exists(copia)) << "the copy stayed once its edit was saved";
}

// The desktop's end keeps the work as an exit does: the sample map zoomed in
// from the toolbar, then SIGTERM; the workspace is written, and the next start
// shows that map in that view, not the first start's.
TEST_F(ProgramaXvfb, TheDesktopsEndKeepsTheMapAndTheViewForTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::vector<uint16_t> primera = pantalla_;
  std::vector<uint16_t> cerca;
  // The toolbar's zoom-in button.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(xid_), "40", "602", "click", "1"}));
  ASSERT_TRUE(Estable(cerca, &primera, 5000)) << "the zoom did not change the map";
  Guarda_PPM(cerca, raiz_ + "cerca.ppm");
  EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
  EXPECT_FALSE(testenv::FileText(raiz_ + "home/default.cjt").empty()) << "no workspace at the session's end";

  ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo());
  std::vector<uint16_t> siguiente;
  ASSERT_TRUE(testenv::WaitUntil(
      [&] { return Estable(siguiente) && Zoom_Visible(siguiente, kAncho) && Colores(siguiente) > 200; },
      std::chrono::seconds(90)));
  Guarda_PPM(siguiente, raiz_ + "siguiente.ppm");
  // The view is placed again from the extent it showed (the fit to it may take
  // another zoom step): nearer the zoomed view than the first start's.
  Guarda_PPM(primera, raiz_ + "primera.ppm");
  EXPECT_LT(Distintos(siguiente, cerca), Distintos(siguiente, primera))
      << "look at " << raiz_ << "siguiente.ppm, cerca.ppm and primera.ppm";
  EXPECT_EQ(Termina(), 0);
}

// A GPX file of waypoints, a route and a track handed over by a second start
// over the sample map, then SIGTERM: the workspace the end writes lists the file once; the next start
// opens it again, so that its own end lists it again, once. Before, the
// workspace left out a file of several kinds and the next start lost it.
TEST_F(ProgramaXvfb, TheDesktopsEndKeepsAGpxOfSeveralKindsForTheNextStart) {
  const std::string gpx = raiz_ + "tour.gpx";
  std::string texto = kCuatroBalizas;
  texto.replace(texto.find("</gpx>"), 6,
                "<rte><name>Loop</name><rtept lat=\"57.70\" lon=\"11.90\"/><rtept lat=\"57.80\" lon=\"12.00\"/></rte>\n"
                "<trk><name>Walk</name><trkseg><trkpt lat=\"57.71\" lon=\"11.91\"/><trkpt lat=\"57.79\" lon=\"12.01\"/>"
                "</trkseg></trk>\n</gpx>\n");
  std::ofstream(gpx) << texto;
  const auto Veces = [&] {
    const std::string perfil = testenv::FileText(raiz_ + "home/default.cjt");
    size_t n = 0;
    for (size_t p = perfil.find(gpx); p != std::string::npos; p = perfil.find(gpx, p + 1)) ++n;
    return n;
  };
  ASSERT_NO_FATAL_FAILURE(Arranca());
  std::vector<uint16_t> abierto;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(gpx, abierto, 100));
  EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
  EXPECT_EQ(Veces(), 1u) << testenv::FileText(raiz_ + "home/default.cjt");

  ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo());
  std::vector<uint16_t> siguiente;
  ASSERT_TRUE(testenv::WaitUntil([&] { return Estable(siguiente) && Zoom_Visible(siguiente, kAncho); },
                                 std::chrono::seconds(90)));
  const std::string registro = testenv::FileText(raiz_ + "home/tarvolin_log.txt");
  EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
  EXPECT_EQ(Veces(), 1u) << "not opened again at the next start\n" << registro;
  EXPECT_EQ(testenv::FileText(gpx), texto);
}

// The flight's pictures: the live track's red, the mobile's cursor, the
// status cell's green once the source receives (the window's 16-bit colours).
constexpr uint16_t kRojoTrack = 0xF800, kColorCursor = 0xE104, kVerdeRecibe = 0x07E0;
// Where the mobile sits in centre mode 3 (the middle of the map area) and the
// source's status cell.
constexpr int kCentroX = 240, kCentroY = 265, kCeldaX = 465, kCeldaY = 7;

uint16_t Pixel(const std::vector<uint16_t>& p, int x, int y) { return p[size_t(y) * kAncho + x]; }

// A.gpx and then B.gpx handed to the running program by second starts, then
// Waypoints > Create waypoints by tapping: the mode's green banner at the
// map's top left names the file the waypoints go to (B.gpx, opened last); a
// tap on it offers the open files, the user takes A.gpx, and a tap beside B's
// waypoint puts the new one into A: the end's save question writes it into
// A.gpx (gpsbabel reads two waypoints) and leaves B.gpx as it was.
// Where the Waypoints menu shows Create waypoints by tapping, and a point
// beside BRAVO with the view on both files.
constexpr int kXCrear = 215, kYCrear = 569, kXJuntoB = 395, kYJuntoB = 205;

TEST_F(ProgramaXvfb, ATappedWaypointGoesToTheFileTheBannerNamesAndTheUserChoseOnIt) {
  if (!platform::ProgramInPath("gpsbabel")) MISSING_REFERENCE() << "gpsbabel is not installed";
  const std::string a = raiz_ + "A.gpx", b = raiz_ + "B.gpx";
  auto Escribe = [](const std::string& ruta, const char* nombre, double lat, double lon) {
    std::ofstream(ruta) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<wpt lat=\""
                        << lat << "\" lon=\"" << lon << "\"><name>" << nombre << "</name></wpt>\n</gpx>\n";
  };
  Escribe(a, "ALFA", 57.70, 11.90);
  Escribe(b, "BRAVO", 57.75, 11.95);
  const std::string texto_b = testenv::FileText(b);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  for (const std::string& f : {a, b}) {
    const pid_t segundo = Lanza({TARVOLIN_TEST_PROGRAMA, f}, entorno_, raiz_ + "segundo.txt");
    ASSERT_EQ(Espera_Fin(segundo, 60), 0) << testenv::FileText(raiz_ + "segundo.txt");
  }
  const std::string w = std::to_string(xid_);
  std::vector<uint16_t> abiertos, menu, modo, eleccion, elegido, tocado;
  ASSERT_TRUE(Estable(abiertos, &pantalla_, 10));
  Guarda_PPM(abiertos, raiz_ + "abiertos.ppm");
  // The Waypoints menu of the menu bar, then its item.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "157", "627", "click", "1"}));
  ASSERT_TRUE(Estable(menu, &abiertos, 500)) << "no Waypoints menu";
  Guarda_PPM(menu, raiz_ + "menu.ppm");
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(kXCrear), std::to_string(kYCrear), "click", "1"}));
  ASSERT_TRUE(Estable(modo, &menu, 500));
  Guarda_PPM(modo, raiz_ + "modo.ppm");
  // The banner: white words on green at the top left.
  const uint16_t verde = platform::MakeRgb565(0, 119, 0);
  int banda = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < kAncho / 2; ++x) banda += Pixel(modo, x, y) == verde;
  EXPECT_GT(banda, 300) << "no banner: look at " << raiz_ << "modo.ppm";
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "6", "6", "click", "1"}));
  ASSERT_TRUE(Estable(eleccion, &modo, 200)) << "no choice on the banner";
  Guarda_PPM(eleccion, raiz_ + "eleccion.ppm");
  // The title, B.gpx (opened last, so checked), A.gpx: A is chosen.
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Down", "Return"}));
  ASSERT_TRUE(Estable(elegido, &eleccion, 200));
  Guarda_PPM(elegido, raiz_ + "elegido.ppm");
  // Beside BRAVO, over the sample map.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(kXJuntoB), std::to_string(kYJuntoB), "click", "1"}));
  ASSERT_TRUE(Estable(tocado, &elegido, 20));
  Guarda_PPM(tocado, raiz_ + "tocado.ppm");
  ASSERT_TRUE(guitest::CloseLikeAWindowManager(xid_));
  std::vector<uint16_t> pregunta;
  ASSERT_TRUE(Estable(pregunta, &tocado, 2000)) << "no question at the end";
  Guarda_PPM(pregunta, raiz_ + "pregunta.ppm");
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Return"}));  // Yes, the default
  EXPECT_EQ(Espera_Fin(pid_, 30), 0);
  pid_ = 0;
  const std::vector<std::string> en_a = Balizas_Gpsbabel(a);
  ASSERT_EQ(en_a.size(), 2u) << testenv::FileText(a);
  EXPECT_EQ(en_a[0].rfind("\"ALFA\" ", 0), 0u) << en_a[0];
  EXPECT_EQ(testenv::FileText(b), texto_b);
}

// The pixels of a colour within `radio` of the mobile.
int Cerca_Del_Centro(const std::vector<uint16_t>& p, uint16_t color, int radio, int centro_y = kCentroY) {
  int n = 0;
  for (int y = centro_y - radio; y <= centro_y + radio; ++y)
    for (int x = kCentroX - radio; x <= kCentroX + radio; ++x) n += Pixel(p, x, y) == color;
  return n;
}

// The live track's pixel farthest from the mobile, as (east, north) pixels.
std::pair<double, double> Punto_Mas_Lejano(const std::vector<uint16_t>& p, int centro_y = kCentroY) {
  std::pair<double, double> lejos{0, 0};
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < kAncho; ++x)
      if (Pixel(p, x, y) == kRojoTrack && std::hypot(x - kCentroX, centro_y - y) > std::hypot(lejos.first, lejos.second))
        lejos = {x - kCentroX, centro_y - y};
  return lejos;
}

// The settings a user gives for a receiver on that device: source 0 NMEA on
// port COM1, the port list naming the device, connected at start, the mobile
// kept in the middle of the view.
void Ajustes_Receptor(const std::string& carpeta, const std::string& puerto, const std::string& dispositivo,
                      const std::string& mas_com = "") {
  std::ofstream f(carpeta + "settings.txt");
  f << "[Com]\nconfig0=1," << puerto << ",0,4800,-2,-2,0,0.0,NMEA,1\ntotal_puertos=1\n" << mas_com;
  if (!dispositivo.empty()) f << "ActivateMovingMap_at_Start=1\nComm_Device_Patterns=" << dispositivo << "\n";
  f << "[TiempoReal]\nCenterMode_MovingMap=3\n";
}

// Writes the cycles into the pseudo-terminal as a receiver would; once told,
// repeats the last one (a fix already taken), so the source keeps receiving
// while the window is looked at. A program that stops reading leaves the
// writes waiting, never the test.
class Receptor {
 public:
  Receptor(int master, const std::vector<trtest::Ciclo>& ciclos) : master_(master), ciclos_(ciclos) {
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    hilo_ = std::thread([this] {
      size_t enviados = 0;
      while (!fin_) {
        const size_t hasta = hasta_;
        if (enviados < hasta) {
          Escribe(ciclos_[enviados++].texto);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
          if (enviados > 0) Escribe(ciclos_[enviados - 1].texto);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
      }
    });
  }
  ~Receptor() {
    fin_ = true;
    hilo_.join();
  }
  void Hasta(size_t n) { hasta_ = n; }

 private:
  void Escribe(const std::string& t) {
    for (size_t hecho = 0; hecho < t.size() && !fin_;) {
      const ssize_t n = ::write(master_, t.data() + hecho, t.size() - hecho);
      if (n > 0) hecho += static_cast<size_t>(n);
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  int master_;
  const std::vector<trtest::Ciclo>& ciclos_;
  std::atomic<size_t> hasta_{0};
  std::atomic<bool> fin_{false};
  std::thread hilo_;
};

// The rows of a box's caption bar in the lower part of the window, where a
// notice's box sits (220 pixels wide, centred, on the screen's foot): rows of
// the caption's colour from its title to its done button.
int Caja_Al_Pie(const std::vector<uint16_t>& p) {
  int filas = 0;
  for (int y = kAlto - 200; y < kAlto; ++y) {
    bool barra = true;
    for (int x = kAncho / 2 - 50; x < kAncho / 2 + 60 && barra; ++x) barra = Pixel(p, x, y) == platform::kLookHighlight;
    filas += barra;
  }
  return filas;
}

// A receiver standing still: a second of RMC and GGA dated now every 200 ms
// while `envia`, whatever the test is doing.
class Receptor_Quieto {
 public:
  Receptor_Quieto(int master, double lat, double lon, float altitud) {
    hilo_ = std::thread([this, master, lat, lon, altitud] {
      ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
      while (!fin_) {
        if (envia) {
          const std::string s = trtest::Segundo_NMEA(platform::NowUtcMillis(), lat, lon, altitud, true);
          if (::write(master, s.data(), s.size()) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
  }
  ~Receptor_Quieto() {
    fin_ = true;
    hilo_.join();
  }
  std::atomic<bool> envia{true};

 private:
  std::atomic<bool> fin_{false};
  std::thread hilo_;
};

// A glider's flight made NMEA by gpsbabel, written into a pseudo-terminal that
// the user's settings name as the GPS port: at chosen fixes the status cell
// shows reception, the mobile stays in the middle, and the live track runs
// from it towards where the flight was farthest, at one scale throughout.
// The real flight's sentence cycles dated today, for a receiver on `pty` that the
// program's settings name (a test checks the shared data and gpsbabel first).
std::vector<trtest::Ciclo> Vuelo_En_Receptor(const trtest::Pty& pty, const std::string& carpeta_config) {
  std::vector<trtest::Ciclo> ciclos = trtest::Vuelo_De_Hoy(testenv::SharedTestdata() + "xcsoar/0asljd01.igc");
  Ajustes_Receptor(carpeta_config, "0", pty.ruta);
  return ciclos;
}

TEST_F(ProgramaXvfb, ALiveFlightOnTheSerialPortMovesTheMap) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  std::vector<trtest::Ciclo> ciclos = Vuelo_En_Receptor(pty, raiz_ + "config/");
  ASSERT_GT(ciclos.size(), 400u);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  EXPECT_NE(Pixel(pantalla_, kCeldaX, kCeldaY), kVerdeRecibe) << "reception shown before any sentence";

  Receptor receptor(pty.master, ciclos);
  std::vector<double> escalas;
  for (size_t n : {300u, 400u}) {
    SCOPED_TRACE(n);
    receptor.Hasta(n);
    std::vector<uint16_t> p;
    // Stable, with the live track reaching past the cursor.
    bool estable = false;
    double alcance = 0;
    const bool listo = testenv::WaitUntil([&] {
      if (!(estable = Estable(p))) return false;
      const auto [x, y] = Punto_Mas_Lejano(p);
      alcance = std::hypot(x, y);
      return alcance > 30 && Pixel(p, kCeldaX, kCeldaY) == kVerdeRecibe;
    });
    Guarda_PPM(p, raiz_ + "vuelo_" + std::to_string(n) + ".ppm");
    ASSERT_TRUE(listo) << (estable ? "" : "never stable; ") << "track reach " << alcance << " px, status cell "
                       << Pixel(p, kCeldaX, kCeldaY) << ": look at " << raiz_ << "vuelo_" << n << ".ppm\n"
                       << testenv::FileText(raiz_ + "salida.txt");
    EXPECT_GT(Cerca_Del_Centro(p, kColorCursor, 20), 20) << "the mobile is not in the middle";
    // Where the flight was farthest from the last fix, metres east and north.
    const trtest::Ciclo& u = ciclos[n - 1];
    const double m_lat = 111132.0, m_lon = 111320.0 * std::cos(u.lat * M_PI / 180.0);
    double de = 0, dn = 0;
    for (size_t k = 0; k < n; ++k) {
      const double e = (ciclos[k].lon - u.lon) * m_lon, no = (ciclos[k].lat - u.lat) * m_lat;
      if (std::hypot(e, no) > std::hypot(de, dn)) de = e, dn = no;
    }
    const auto [px, py] = Punto_Mas_Lejano(p);
    double angulo = std::fabs(std::atan2(py, px) - std::atan2(dn, de)) * 180.0 / M_PI;
    if (angulo > 180.0) angulo = 360.0 - angulo;
    EXPECT_LT(angulo, 10.0) << "track towards " << px << "," << py << " px, flight " << de << "," << dn << " m";
    escalas.push_back(std::hypot(de, dn) / std::hypot(px, py));
  }
  ASSERT_EQ(escalas.size(), 2u);
  EXPECT_NEAR(escalas[1] / escalas[0], 1.0, 0.1) << escalas[0] << " and " << escalas[1] << " m a pixel";
  EXPECT_NO_FATAL_FAILURE(Termina_Desconectando([&] {
    receptor.Hasta(ciclos.size());
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }));
}

// A receiver that sent stops: the status cell turning red was all the window
// said, and after some forty seconds the program let the receiver go for good.
// Now a notice over the map says so once, naming the device by its path and
// what to do, the log keeps it with the reason, and when the receiver sends
// again, long after the program once gave up (20 reads of its time-out, here
// 300 ms), its position is followed within two seconds.
TEST_F(ProgramaXvfb, AReceiverThatStopsSendingIsToldInWordsOnceAndFollowedAgain) {
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  Ajustes_Receptor(raiz_ + "config/", "0", pty.ruta, "Comm_NNEA_Timeout=700\n");
  ASSERT_NO_FATAL_FAILURE(Arranca());
  Receptor_Quieto receptor(pty.master, 46.5, 13.8, 1000.0f);
  std::atomic<bool>& envia = receptor.envia;
  std::vector<uint16_t> recibe;
  // When the status cell was seen showing reception: the start of the picture
  // that shows it (taking a picture takes most of a second of its own).
  std::chrono::steady_clock::time_point visto;
  const auto recibiendo = [&] {
    return testenv::WaitUntil([&] {
      visto = std::chrono::steady_clock::now();
      return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", recibe) &&
             Pixel(recibe, kCeldaX, kCeldaY) == kVerdeRecibe;
    });
  };
  ASSERT_TRUE(recibiendo()) << testenv::FileText(raiz_ + "salida.txt");
  // Silent now: within the read time-out the notice comes.
  envia = false;
  const std::string log = raiz_ + "home/tarvolin_log.txt";
  const std::string aviso = "The receiver at " + pty.ruta + " sends nothing. Check its cable";
  ASSERT_TRUE(testenv::WaitUntil([&] { return testenv::FileText(log).find(aviso) != std::string::npos; }))
      << testenv::FileText(log);
  const auto callado = std::chrono::steady_clock::now();
  std::vector<uint16_t> caja;
  ASSERT_TRUE(Estable(caja, &recibe, 1000));
  Guarda_PPM(caja, raiz_ + "receptor_callado.ppm");
  EXPECT_NE(Pixel(caja, kCeldaX, kCeldaY), kVerdeRecibe);
  // Further reads time out, longer than the program once listened (20 reads):
  // the notice is not repeated, and the source goes on.
  std::this_thread::sleep_until(callado + std::chrono::seconds(20));
  const std::string escrito = testenv::FileText(log);
  const size_t primero = escrito.find(aviso);
  EXPECT_EQ(escrito.find(aviso, primero + 1), std::string::npos) << escrito;
  EXPECT_NE(escrito.find("source 0 hears nothing from " + pty.ruta + " ("), std::string::npos) << escrito;
  EXPECT_EQ(escrito.find("thread ends"), std::string::npos) << escrito;
  // It sends again: reception shows in a picture begun within two seconds.
  const auto vuelta = std::chrono::steady_clock::now();
  envia = true;
  ASSERT_TRUE(recibiendo()) << testenv::FileText(log);
  EXPECT_LE(visto - vuelta, std::chrono::seconds(2));
  // The notice's box at the screen's foot was up while the receiver was
  // silent, and stayed up after it sent again until the user left it. Now it
  // goes by itself.
  EXPECT_GE(Caja_Al_Pie(caja), 10) << "no notice box in receptor_callado.ppm";
  std::vector<uint16_t> despues;
  EXPECT_TRUE(testenv::WaitUntil([&] {
    return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", despues) && Caja_Al_Pie(despues) == 0;
  })) << "the notice stayed up: look at " << raiz_ << "receptor_de_nuevo.ppm";
  Guarda_PPM(despues, raiz_ + "receptor_de_nuevo.ppm");
}

// The receiver named first of the device patterns by its path and stored as
// the options stored it, port 0 of the devices present; another serial device
// that can be opened is present, and the receiver is not plugged in at the
// start. The program opened the other device in its place and never read the
// receiver once it came. Now it waits for it, tells so once in words, reads it
// within five seconds of its coming, and never opens the other device.
TEST_F(ProgramaXvfb, AReceiverAbsentAtTheStartIsReadWhenItComesAndNoOtherDeviceIsOpened) {
  trtest::Pty otro, receptor;
  ASSERT_GE(otro.master, 0);
  ASSERT_GE(receptor.master, 0);
  ::fcntl(receptor.master, F_SETFL, ::fcntl(receptor.master, F_GETFL) | O_NONBLOCK);
  const std::string enlace = raiz_ + "gps";
  Ajustes_Receptor(raiz_ + "config/", "0", enlace + ";" + otro.ruta);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string log = raiz_ + "home/tarvolin_log.txt";
  const std::string aviso = "No receiver at " + enlace + ". Plug it in";
  ASSERT_TRUE(testenv::WaitUntil([&] { return testenv::FileText(log).find(aviso) != std::string::npos; }))
      << testenv::FileText(log);
  EXPECT_FALSE(otro.Abierto());
  // The start keeps the receiver by its path.
  EXPECT_NE(testenv::FileText(raiz_ + "config/settings.txt").find("config0=1,-105,0,4800,-2,-2,0,0.0,NMEA,1," + enlace),
            std::string::npos)
      << testenv::FileText(raiz_ + "config/settings.txt");
  // Plugged in: its link made, as the system makes it.
  std::filesystem::create_symlink(receptor.ruta, enlace);
  const auto llegada = std::chrono::steady_clock::now();
  int64_t t = platform::NowUtcMillis() / 1000 * 1000;
  std::vector<uint16_t> p;
  // Seen in a picture begun within five seconds (a picture takes its own time).
  std::chrono::steady_clock::time_point visto;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    const std::string s = trtest::Segundo_NMEA(t, 46.5, 13.8, 1000.0f, true);
    t += 1000;
    if (::write(receptor.master, s.data(), s.size()) < 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    visto = std::chrono::steady_clock::now();
    return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", p) &&
           Pixel(p, kCeldaX, kCeldaY) == kVerdeRecibe;
  })) << testenv::FileText(log);
  EXPECT_LE(visto - llegada, std::chrono::seconds(5));
  EXPECT_FALSE(otro.Abierto());
  const std::string escrito = testenv::FileText(log);
  EXPECT_EQ(escrito.find(aviso, escrito.find(aviso) + 1), std::string::npos) << escrito;
  EXPECT_EQ(escrito.find("port COM"), std::string::npos) << escrito;
}

// A new user starts the program before plugging the receiver in, with a
// built-in serial port present that opens (here a pseudo-terminal where the
// device list puts its built-in ports) and closes it. The start took that port
// for the receiver for good: the settings kept its path, and the receiver
// plugged in later was never read. Now the start keeps nothing, the GPS button
// of the next start finds the receiver at the first place of the device list
// and reads it within five seconds, the built-in port is never opened, and the
// settings name the receiver's path.
TEST_F(ProgramaXvfb, AReceiverPluggedInAfterAFirstStartIsFoundAtTheGpsButtonAndKept) {
  trtest::Pty uart, receptor;
  ASSERT_GE(uart.master, 0);
  ASSERT_GE(receptor.master, 0);
  const std::string usb = raiz_ + "usb/", serie = raiz_ + "serie/";
  std::filesystem::create_directories(usb);
  std::filesystem::create_directories(serie);
  std::filesystem::create_symlink(uart.ruta, serie + "ttyS0");
  const std::string ajustes = raiz_ + "config/settings.txt";
  {
    std::ofstream f(ajustes);
    f << "[Com]\nComm_Device_Patterns=" << usb << "ttyUSB*;" << serie << "ttyS*\nComm_Search_Ports=" << usb
      << "ttyUSB*\n";
  }
  ASSERT_NO_FATAL_FAILURE(Arranca());
  EXPECT_EQ(Termina(), 0);
  EXPECT_EQ(testenv::FileText(ajustes).find(serie + "ttyS0"), std::string::npos) << testenv::FileText(ajustes);

  std::filesystem::create_symlink(receptor.ruta, usb + "ttyUSB0");
  Receptor_Quieto enviando(receptor.master, 46.5, 13.8, 1000.0f);
  ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo());
  ASSERT_TRUE(Estable(pantalla_));
  // The GPS button (its command, as another program gives it).
  ASSERT_EQ(Pide("I|201"), "A|\n");
  const auto encendido = std::chrono::steady_clock::now();
  std::vector<uint16_t> p;
  // Seen in a picture begun within five seconds (a picture takes its own time).
  std::chrono::steady_clock::time_point visto;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    visto = std::chrono::steady_clock::now();
    return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", p) &&
           Pixel(p, kCeldaX, kCeldaY) == kVerdeRecibe;
  })) << testenv::FileText(raiz_ + "home/tarvolin_log.txt");
  EXPECT_LE(visto - encendido, std::chrono::seconds(5));
  EXPECT_FALSE(uart.Abierto());
  EXPECT_EQ(Termina(), 0);
  const std::string escrito = testenv::FileText(ajustes);
  const size_t registro = escrito.find("config0=");
  ASSERT_NE(registro, std::string::npos) << escrito;
  const std::string linea = escrito.substr(registro, escrito.find('\n', registro) - registro);
  EXPECT_EQ(linea.rfind("config0=1,-105,", 0), 0u) << linea;
  EXPECT_EQ(linea.substr(linea.size() - usb.size() - 8), "," + usb + "ttyUSB0") << linea;
}

// A device that opens and never sends (the wrong port, a receiver switched
// off behind its cable): after the GPS button only a red status cell showed
// it, and the log's "Waiting for bytes". Now a notice over the map names the
// device and what to do within fifteen seconds, and goes by itself once the
// receiver sends.
TEST_F(ProgramaXvfb, ADeviceThatNeverSendsIsToldInWordsAndTheNoticeGoesWhenItSends) {
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  Ajustes_Receptor(raiz_ + "config/", "0", "", "Comm_Device_Patterns=" + pty.ruta + "\n");
  ASSERT_NO_FATAL_FAILURE(Arranca());
  // The GPS button (its command, as another program gives it).
  ASSERT_EQ(Pide("I|201"), "A|\n");
  const auto encendido = std::chrono::steady_clock::now();
  const std::string log = raiz_ + "home/tarvolin_log.txt";
  const std::string aviso = "Nothing comes from " + pty.ruta + ". Check that the receiver is switched on";
  ASSERT_TRUE(testenv::WaitUntil([&] { return testenv::FileText(log).find(aviso) != std::string::npos; }))
      << testenv::FileText(log);
  EXPECT_LE(std::chrono::steady_clock::now() - encendido, std::chrono::seconds(15));
  std::vector<uint16_t> caja;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", caja) && Caja_Al_Pie(caja) >= 10;
  })) << "no notice box: look at " << raiz_ << "dispositivo_mudo.ppm";
  Guarda_PPM(caja, raiz_ + "dispositivo_mudo.ppm");
  EXPECT_NE(Pixel(caja, kCeldaX, kCeldaY), kVerdeRecibe);
  Receptor_Quieto receptor(pty.master, 46.5, 13.8, 1000.0f);
  std::vector<uint16_t> despues;
  EXPECT_TRUE(testenv::WaitUntil([&] {
    return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", despues) &&
           Pixel(despues, kCeldaX, kCeldaY) == kVerdeRecibe && Caja_Al_Pie(despues) == 0;
  })) << "the notice stayed up: look at " << raiz_ << "dispositivo_habla.ppm";
  Guarda_PPM(despues, raiz_ + "dispositivo_habla.ppm");
  const std::string escrito = testenv::FileText(log);
  EXPECT_EQ(escrito.find(aviso, escrito.find(aviso) + 1), std::string::npos) << escrito;
}

// Send my position (another program's "I|260", the command of the menu) to a
// position receiver whose certificate this computer does not trust (one of a
// test authority): the sending field read "Err" and the seconds to the retry,
// and nothing said why. Now a notice over the map says once that the tracking
// server's certificate could not be verified and where to mend it, however
// often the send fails, and the log keeps the TLS library's reason.
TEST_F(ProgramaXvfb, ATrackingServerWhoseCertificateDoesNotVerifyIsToldInWordsOnce) {
  const std::string dir = raiz_ + "servidor/";
  ASSERT_TRUE(testenv::MakeTestCertificates(dir)) << "openssl could not make the test certificates";
  std::ofstream(dir + "login.txt") << "imei=4321";
  testenv::ScriptServer login({"--role", "http", "--log", dir + "http.log", "--login-file", dir + "login.txt"},
                              "live_tracking_server.py");
  ASSERT_GT(login.port(), 0) << login.why();
  testenv::ScriptServer receptor({"--role", "mlp", "--log", dir + "mlp.log", "--answers", "ack", "--cert",
                                  dir + "ip.pem", "--key", dir + "ip.key"},
                                 "live_tracking_server.py");
  ASSERT_GT(receptor.port(), 0) << receptor.why();
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  Ajustes_Receptor(raiz_ + "config/", "0", pty.ruta);
  const std::string servidor = "tls://127.0.0.1:" + std::to_string(receptor.port());
  std::ofstream(raiz_ + "config/settings.txt", std::ios::app)
      << "[GPRS]\nGPRS_Web_Host=http://127.0.0.1:" << login.port() << "\nGPRS_Sending_Host=" << servidor
      << "\nGPRS_Sending_Timing=1\n";
  ::mq_unlink(TInterfazProgramas::Nombre_Peticiones(kBaseColasApi).c_str());
  ::mq_unlink(TInterfazProgramas::Nombre_Respuestas(kBaseColasApi).c_str());
  ASSERT_NO_FATAL_FAILURE(Arranca());
  EXPECT_EQ(Pide("I|260"), "A|\n");
  // The receiver sends a second of RMC and GGA dated now, every 300 ms, until
  // the notice is in the log (a notice shown is logged).
  const std::string log = raiz_ + "home/tarvolin_log.txt";
  const std::string aviso = "The tracking server's certificate could not be verified (" + servidor + ")";
  int64_t t = platform::NowUtcMillis() / 1000 * 1000;
  const auto envia = [&] {
    const std::string frases = trtest::Segundo_NMEA(t, 46.5, 13.8, 1000.0f, true);
    t += 1000;
    if (::write(pty.master, frases.data(), frases.size()) < 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
  };
  ASSERT_TRUE(testenv::WaitUntil([&] { return envia() && testenv::FileText(log).find(aviso) != std::string::npos; }))
      << testenv::FileText(log);
  std::vector<uint16_t> caja;
  ASSERT_TRUE(Estable(caja, nullptr, 1000));
  Guarda_PPM(caja, raiz_ + "certificado.ppm");
  // Ten more seconds of fixes: more sends fail alike, nothing more is said.
  for (int i = 0; i < 10; ++i) envia();
  const std::string escrito = testenv::FileText(log);
  const size_t primero = escrito.find(aviso);
  EXPECT_EQ(escrito.find(aviso, primero + 1), std::string::npos) << escrito;
  EXPECT_NE(escrito.find("Tcp error: Error connect TLS: "), std::string::npos) << escrito;
  EXPECT_TRUE(testenv::LogLines(dir + "mlp.log", "FRAME ").empty()) << "nothing reached the receiver";
}

// Another program hands a receiver's sentences over the request queue while the
// GPS is on (its receiver silent): twelve seconds of RMC and GGA, in either
// order, move the own mobile there (read back with F|3,0) and the view with it.
// They were answered A| and only stored: the mobile and the view stayed.
// (Pictures kept to be looked at.)
TEST_F(ProgramaXvfb, AnotherProgramsSentencesMoveTheOwnMobileAndTheView) {
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  Ajustes_Receptor(raiz_ + "config/", "0", pty.ruta);
  // Queues an earlier run left (with its replies) are not this program's.
  ::mq_unlink(TInterfazProgramas::Nombre_Peticiones(kBaseColasApi).c_str());
  ::mq_unlink(TInterfazProgramas::Nombre_Respuestas(kBaseColasApi).c_str());
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const auto con_suma = [](const std::string& cuerpo) {
    unsigned x = 0;
    for (const char c : cuerpo) x ^= static_cast<unsigned char>(c);
    char cs[8];
    std::snprintf(cs, sizeof cs, "*%02X", x);
    return "$" + cuerpo + cs;
  };
  const auto grados = [](double g, int cifras) {
    char t[24];
    const double a = std::fabs(g);
    std::snprintf(t, sizeof t, "%0*d%07.4f", cifras, static_cast<int>(a), (a - std::floor(a)) * 60.0);
    return std::string(t);
  };
  // Twelve seconds ending a minute ago, dated today (an older date is taken for
  // a receiver's week rollover).
  const int64_t inicio = platform::NowUtcMillis() / 1000 * 1000 - 72000;
  struct Caso {
    bool rmc_primero;
    double lat, lon;  // where the twelfth second is
  };
  const auto pide = [&](const std::vector<std::string>& peticiones) {
    const std::string salida = raiz_ + "respuestas.txt";
    std::vector<std::string> orden = {TARVOLIN_TEST_CLIENTE_API_PROGRAMA,
                                      TInterfazProgramas::Nombre_Peticiones(kBaseColasApi),
                                      TInterfazProgramas::Nombre_Respuestas(kBaseColasApi), salida, "-w", "5000"};
    orden.insert(orden.end(), peticiones.begin(), peticiones.end());
    int codigo = -1, err = 0;
    EXPECT_TRUE(platform::SpawnAndWait(orden, &codigo, &err));
    std::vector<std::string> respuestas;
    std::istringstream lineas(testenv::FileText(salida));
    for (std::string l; std::getline(lineas, l);) respuestas.push_back(l);
    return respuestas;
  };
  std::vector<uint16_t> antes = pantalla_;
  int caso_n = 0;
  // On the sample map away from its middle, then the other side of the world.
  for (const Caso& caso : {Caso{true, 57.62, 11.80}, Caso{false, -33.8688, -70.6693}}) {
    SCOPED_TRACE(caso.rmc_primero ? "RMC then GGA" : "GGA then RMC");
    std::vector<std::string> peticiones;
    for (int s = 0; s < 12; ++s) {
      const platform::CivilTime t = platform::CivilFromUtcMillis(inicio + (caso_n * 12 + s) * 1000);
      char hora[8], fecha[8];
      std::snprintf(hora, sizeof hora, "%02d%02d%02d", t.hour, t.minute, t.second);
      std::snprintf(fecha, sizeof fecha, "%02d%02d%02d", t.day, t.month, t.year % 100);
      // Heading north at about 20 m a second up to the case's place.
      const double lat = caso.lat - (11 - s) * 0.0002;
      const std::string ns = lat < 0 ? "S" : "N", ew = caso.lon < 0 ? "W" : "E";
      const std::string donde = grados(lat, 2) + "," + ns + "," + grados(caso.lon, 3) + "," + ew;
      const std::string rmc = con_suma("GPRMC," + std::string(hora) + ",A," + donde + ",038.9,000.0," + fecha + ",,");
      const std::string gga = con_suma("GPGGA," + std::string(hora) + "," + donde + ",1,08,0.9,545.4,M,46.9,M,,");
      peticiones.push_back("E|" + (caso.rmc_primero ? rmc : gga));
      peticiones.push_back("E|" + (caso.rmc_primero ? gga : rmc));
    }
    ++caso_n;
    const std::vector<std::string> respuestas = pide(peticiones);
    ASSERT_EQ(respuestas, std::vector<std::string>(peticiones.size(), "A|"));
    const std::vector<std::string> posicion = pide({"F|3,0"});
    ASSERT_EQ(posicion.size(), 1u);
    double lon = 0, lat = 0;
    ASSERT_EQ(std::sscanf(posicion[0].c_str(), "G|%lf,%lf", &lon, &lat), 2) << posicion[0];
    EXPECT_NEAR(lat, caso.lat, 1e-5) << posicion[0];
    EXPECT_NEAR(lon, caso.lon, 1e-5) << posicion[0];
    std::vector<uint16_t> despues;
    ASSERT_TRUE(Estable(despues));
    Guarda_PPM(despues, raiz_ + "sentencias_" + std::to_string(caso_n) + ".ppm");
    EXPECT_GT(Distintos(despues, antes), 1000) << "the view stayed: look at " << raiz_ << "sentencias_" << caso_n << ".ppm";
    antes = despues;
  }
  // What takes nothing says why, over the same queues.
  const std::vector<std::string> motivos =
      pide({"E|" + con_suma("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), "I|65535", "I|253"});
  ASSERT_EQ(motivos.size(), 3u);
  EXPECT_EQ(motivos[0].rfind("G|Error:Position refused: its time, 1994-03-23 12:35:19 UTC, lies ", 0), 0u) << motivos[0];
  EXPECT_EQ(motivos[1], "G|Error:No command 65535 in this program");
  EXPECT_EQ(motivos[2], "G|Error:No command 253 in this program");
  EXPECT_EQ(Termina(), 0);
}

// The display the program shows its window on goes away while a flight is
// received: the program ends at once with exit code 1, says which display went,
// and the live track is saved; nothing waits for a question no one can see.
TEST_F(ProgramaXvfb, TheProgramEndsWhenItsDisplayGoesAwayWithTheLiveTrackSaved) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  std::vector<trtest::Ciclo> ciclos = Vuelo_En_Receptor(pty, raiz_ + "config/");
  ASSERT_GT(ciclos.size(), 100u);
  // A server of its own, which this test ends.
  auto propio = std::make_unique<guitest::XvfbServer>(800, 700);
  ASSERT_TRUE(propio->Running()) << propio->Why();
  const std::string pantalla = propio->Display();
  ASSERT_NO_FATAL_FAILURE(Arranca());
  Receptor receptor(pty.master, ciclos);
  receptor.Hasta(100);
  std::vector<uint16_t> p;
  ASSERT_TRUE(testenv::WaitUntil([&] { return Estable(p) && Pixel(p, kCeldaX, kCeldaY) == kVerdeRecibe; }))
      << testenv::FileText(raiz_ + "salida.txt");
  // Points after any save of the recording so far, then the display goes.
  receptor.Hasta(ciclos.size());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto antes_del_fin = Tracks_Vivos();
  propio.reset();
  EXPECT_EQ(Espera_Fin(pid_, 30), 1) << testenv::FileText(raiz_ + "salida.txt");
  pid_ = 0;
  EXPECT_NE(testenv::FileText(raiz_ + "salida.txt").find("Tarvolin: the display went away (DISPLAY=" + pantalla + ")"),
            std::string::npos)
      << testenv::FileText(raiz_ + "salida.txt");
  EXPECT_NE(Tracks_Vivos(), antes_del_fin) << "the live track was not saved at the end";
}

// The disk fills while a flight is recorded: the window says so in a box, and
// logs it naming the live track's file and why; the file still ends in a whole
// record. With room again (the box closed) the file is written again, grows and
// ends whole, and that is said too. The full disk is a file size limit put on
// the running program: its writes past it fail as they do on a full disk.
TEST_F(ProgramaXvfb, AFullDiskWhileRecordingIsSaidInTheWindowAndSoIsItsEnd) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  std::vector<trtest::Ciclo> ciclos = Vuelo_En_Receptor(pty, raiz_ + "config/");
  ASSERT_GT(ciclos.size(), 600u);
  // A write past the limit raises SIGXFSZ, which ends a process by default:
  // ignored here, it stays ignored in the program started.
  struct SenyalIgnorada {
    void (*antes)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ~SenyalIgnorada() { ::signal(SIGXFSZ, antes); }
  } ignorada;
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string registro = raiz_ + "home/tarvolin_log.txt";
  Receptor receptor(pty.master, ciclos);
  // The limit goes well above the log's size, so the log goes on taking lines.
  std::string vivo;
  size_t enviados = 100;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    receptor.Hasta(enviados = std::min(enviados + 20, ciclos.size() / 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::error_code e;
    const uintmax_t log = std::filesystem::file_size(registro, e);
    for (const auto& [ruta, identidad] : Tracks_Vivos())
      if (std::filesystem::file_size(ruta, e) > log + 10000) vivo = ruta;
    return !vivo.empty();
  }, std::chrono::seconds(120))) << "no live track grew: " << testenv::FileText(raiz_ + "salida.txt");
  const auto termina_entero = [](const std::string& t) { return t.size() > 2 && t.back() == '\n'; };
  uintmax_t lleno_en = std::filesystem::file_size(vivo) + 20;
  rlimit lleno{lleno_en, RLIM_INFINITY};
  ASSERT_EQ(::prlimit(pid_, RLIMIT_FSIZE, &lleno, nullptr), 0) << std::strerror(errno);
  // Lines written between the size read and the limit (a loaded machine) are
  // past it already: the disk is full from there.
  lleno_en = std::max(lleno_en, static_cast<uintmax_t>(std::filesystem::file_size(vivo)));
  receptor.Hasta(ciclos.size() * 3 / 4);
  // The log's line that holds `texto` and the one after it; empty when none does.
  const auto lineas_con = [&](const std::string& texto) {
    std::istringstream lineas(testenv::FileText(registro));
    for (std::string l; std::getline(lineas, l);)
      if (l.find(texto) != std::string::npos) {
        std::string siguiente;
        std::getline(lineas, siguiente);
        return l + "\n" + siguiente;
      }
    return std::string();
  };
  const std::string nombre = std::filesystem::path(vivo).filename().string();
  const std::string no_escrito = "The live track is not being written to its file ";
  ASSERT_TRUE(testenv::WaitUntil([&] { return !lineas_con(no_escrito).empty(); }, std::chrono::seconds(60)))
      << "no notice: " << testenv::FileText(registro);
  EXPECT_NE(lineas_con(no_escrito).find(nombre + ". Its points are kept"), std::string::npos) << lineas_con(no_escrito);
  EXPECT_NE(lineas_con(no_escrito).find("File too large"), std::string::npos) << lineas_con(no_escrito);
  // The box over the map: its title bar's dark blue (the map and the bars have none).
  const auto barra_caja = [&](std::vector<uint16_t>& p) {
    if (!guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", p)) return -1L;
    return static_cast<long>(std::count(p.begin(), p.end(), platform::MakeRgb565(0, 0, 128)));
  };
  std::vector<uint16_t> aviso;
  const bool caja = testenv::WaitUntil([&] { return barra_caja(aviso) > 3000; });
  Guarda_PPM(aviso, raiz_ + "disco_lleno.ppm");
  ASSERT_TRUE(caja) << "no box in the window: look at " << raiz_ << "disco_lleno.ppm";
  const std::string cortado = testenv::FileText(vivo);
  EXPECT_LE(cortado.size(), lleno_en);
  EXPECT_TRUE(termina_entero(cortado)) << cortado.substr(cortado.size() > 80 ? cortado.size() - 80 : 0);

  // Return closes the box while the disk is still full: the failure is told
  // once, so no other box follows it.
  const auto cierra_caja = [&](const char* que) {
    ASSERT_TRUE(Xdotool({"key", "--window", std::to_string(xid_), "Return"}));
    std::vector<uint16_t> cerrado;
    const bool cerrada = testenv::WaitUntil([&] { return barra_caja(cerrado) == 0; });
    Guarda_PPM(cerrado, raiz_ + "cerrado.ppm");
    ASSERT_TRUE(cerrada) << "the box " << que << " did not close: look at " << raiz_ << "cerrado.ppm";
  };
  cierra_caja("of the full disk");
  // Room again: the next point is written and that is told in a box too. The
  // room comes only once the first box is closed, or the second could come at
  // any moment around the Return.
  rlimit libre{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(::prlimit(pid_, RLIMIT_FSIZE, &libre, nullptr), 0) << std::strerror(errno);
  receptor.Hasta(ciclos.size());
  const std::string de_nuevo = "The live track is written to its file ";
  ASSERT_TRUE(testenv::WaitUntil([&] { return !lineas_con(de_nuevo).empty(); }, std::chrono::seconds(60)))
      << "no notice that the track is written again: " << testenv::FileText(registro);
  EXPECT_NE(lineas_con(de_nuevo).find(nombre + " again."), std::string::npos) << lineas_con(de_nuevo);
  std::vector<uint16_t> de_nuevo_caja;
  ASSERT_TRUE(testenv::WaitUntil([&] { return barra_caja(de_nuevo_caja) > 3000; }))
      << "the track written again is not told in the window";
  cierra_caja("of the track written again");
  EXPECT_TRUE(testenv::WaitUntil([&] { return testenv::FileText(vivo).size() > cortado.size(); }));
  EXPECT_TRUE(termina_entero(testenv::FileText(vivo)));
}

// The main window's File > Communication options, run headless over the
// settings of the user in `carpeta` (the window's own dispatch, with the
// real options sheet): source 0 becomes NMEA at 4800 on the device, connected
// at start; OK stores it. The device is the port list's entry the settings'
// device patterns give, or, `escrito`, its path typed in the port list.
void Elige_Receptor_En_La_Hoja(const std::string& carpeta, const std::string& dispositivo, bool escrito) {
  platform::SettingsStore ajustes(carpeta + "settings.txt"), secretos(carpeta + "credentials.txt");
  TConfig config(&ajustes, &secretos);
  TConfig* previa = InstallConfig(&config);
  const std::vector<std::string> patrones = platform::SerialDevicePatterns();
  Aplica_Patrones_Dispositivos();
  {
    uitest::IdiomaCargado idioma;
    ListaProtocolos().FillProtocolList();
    platform::HeadlessDisplay display;
    platform::WindowSystem ventanas({kAncho, kAlto, 96}, display);
    TGanchosVentana ganchos(ventanas);
    TVisor_TarvolinPocket visor(platform::ScreenModel{kAncho, kAlto, 96});
    TVentanaPrincipal principal(ventanas, visor);
    ASSERT_TRUE(principal.Crea());
    ventanas.RunUntilIdle();
    guitest::DialogScript guion;
    guion.Act(kHojaOpciones, [&](platform::Dialog& hoja) {
      ASSERT_TRUE(platform::SheetSelectPage(hoja, 0));
      platform::Dialog* pagina = platform::SheetPage(hoja, 0);
      ASSERT_NE(pagina, nullptr);
      if (escrito) pagina->SetItemText(1017, dispositivo);
      else guitest::ChooseInCombo(*pagina, 1017, dispositivo);
      guitest::ChooseInCombo(*pagina, 1018, "NMEA");
      guitest::ChooseInCombo(*pagina, 1019, "4800");
      pagina->Press(1113);  // GPS options
      hoja.Press(platform::kIdOk);
    });
    guion.Act(158, [](platform::Dialog& d) {
      d.Press(1114);  // connect at start
      d.Press(platform::kIdOk);
    });
    ASSERT_TRUE(principal.Comando(1013, DString()));
    guion.Verify();
  }
  platform::SetSerialDevicePatterns(patrones);
  InstallConfig(previa);
}

// A new user chooses the receiver in the options sheet of the window, among
// the devices the settings' patterns give or, on another name, by typing its
// path; the program started next connects to it by itself and, once sentences
// come, shows the reception in the status cell.
void ProgramaXvfb::Recibe_En_El_Siguiente_Arranque(bool escrito) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  const std::string nmea = trtest::Nmea_Del_Vuelo(testenv::SharedTestdata() + "xcsoar/0asljd01.igc");
  ASSERT_FALSE(nmea.empty());
  std::vector<trtest::Ciclo> ciclos = trtest::Ciclos(nmea);
  Fecha_De_Hoy(ciclos);
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  // Where this computer's receivers appear: only the pseudo-terminal, or
  // (the user types its path) nowhere.
  {
    std::ofstream f(raiz_ + "config/settings.txt");
    f << "[Com]\nComm_Device_Patterns=" << (escrito ? "/nowhere/tty*" : pty.ruta) << "\n";
  }
  ASSERT_NO_FATAL_FAILURE(Elige_Receptor_En_La_Hoja(raiz_ + "config/", pty.ruta, escrito));
  const std::string ajustes = testenv::FileText(raiz_ + "config/settings.txt");
  EXPECT_NE(ajustes.find("ActivateMovingMap_at_Start=1"), std::string::npos) << ajustes;
  // Kept by its path, whatever the device patterns give.
  const size_t registro = ajustes.find("config0=");
  ASSERT_NE(registro, std::string::npos) << ajustes;
  const std::string linea = ajustes.substr(registro, ajustes.find('\n', registro) - registro);
  const std::string fin = ",NMEA,1," + pty.ruta;
  EXPECT_EQ(linea.rfind("config0=1,-105,", 0), 0u) << linea;
  EXPECT_TRUE(linea.size() > fin.size() && linea.substr(linea.size() - fin.size()) == fin) << linea;

  ASSERT_NO_FATAL_FAILURE(Arranca());
  EXPECT_NE(Pixel(pantalla_, kCeldaX, kCeldaY), kVerdeRecibe) << "reception shown before any sentence";
  Receptor receptor(pty.master, ciclos);
  receptor.Hasta(100);
  std::vector<uint16_t> p;
  ASSERT_TRUE(testenv::WaitUntil([&] { return Estable(p) && Pixel(p, kCeldaX, kCeldaY) == kVerdeRecibe; }))
      << testenv::FileText(raiz_ + "salida.txt");
  Guarda_PPM(p, raiz_ + "recibe.ppm");
  EXPECT_NO_FATAL_FAILURE(Termina_Desconectando([&] {
    receptor.Hasta(200);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }));
}

TEST_F(ProgramaXvfb, TheReceiverChosenInTheOptionsSheetReceivesAtTheNextStart) {
  Recibe_En_El_Siguiente_Arranque(false);
}

TEST_F(ProgramaXvfb, AReceiverTypedByItsPathInTheOptionsSheetReceivesAtTheNextStart) {
  Recibe_En_El_Siguiente_Arranque(true);
}

// The Stop button of the replay's bar.
constexpr int kXParar = 86;

// A real flight opened in the running program and replayed from its menu with
// source 0 on the simulated port: the view goes to the flight, the replay's
// bar appears, the live track grows from the mobile, and the bar's fast
// forward (x20) makes it grow far faster. Its Stop ends it as a source.

TEST_F(ProgramaXvfb, AFlightReplayedFromTheMenuMovesTheMapAndWindsFaster) {
  REQUIRE_SHARED_TESTDATA();
  Ajustes_Receptor(raiz_ + "config/", "-104", "");
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const pid_t segundo =
      Lanza({TARVOLIN_TEST_PROGRAMA, testenv::SharedTestdata() + "xcsoar/0asljd01.igc"}, entorno_, raiz_ + "segundo.txt");
  ASSERT_EQ(Espera_Fin(segundo, 60), 0) << testenv::FileText(raiz_ + "segundo.txt");
  const std::string w = std::to_string(xid_);
  // Tracks, then Play: the menu bar's item and its drop-down.
  std::vector<uint16_t> menu, p;
  ASSERT_TRUE(Estable(p));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "278", "627", "click", "1"}));
  ASSERT_TRUE(Estable(menu, &p, 100)) << "no Tracks menu";
  // Open, list, close all, then Play: chosen with the keys, since the menu's
  // height follows what it offers.
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Down", "Down", "Down", "Return"}));
  // The bar of the replay takes 24 pixels from the map: its middle moves up.
  constexpr int kCentroReplay = kCentroY - 12;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", p) &&
           Cerca_Del_Centro(p, kColorCursor, 20, kCentroReplay) > 20 && Colores_Sin_Celda(p) < 200;
  })) << "the view did not go to the flight";
  // Closer in, so that a few seconds of flight show.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(Xdotool({"key", "--window", w, "Up"}));
  const auto Lejos = [&](std::vector<uint16_t>& q) {
    EXPECT_TRUE(guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", q));
    const auto [x, y] = Punto_Mas_Lejano(q, kCentroReplay);
    return std::hypot(x, y);
  };
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::vector<uint16_t> x1, x20;
  // x1 is watched for longer, so a busy machine that delays a few fixes
  // still sees it grow; the two are compared as pixels a second. The flight
  // starts with its take-off run, a few metres a second: x1's window is the
  // first of up to twelve in which the track grows.
  constexpr int kSegundosX1 = 5, kSegundosX20 = 3;
  double real = 0.0;
  for (int ventana = 0; ventana < 12 && real <= 3.0; ++ventana) {
    const double antes = Lejos(x1);
    std::this_thread::sleep_for(std::chrono::seconds(kSegundosX1));
    real = Lejos(x1) - antes;
  }
  Guarda_PPM(x1, raiz_ + "replay_x1.ppm");
  EXPECT_GT(Cerca_Del_Centro(x1, kColorCursor, 20, kCentroReplay), 20) << "the mobile left the middle";
  // The replay runs the receiver's path, and the status cell shows it receiving.
  EXPECT_EQ(Pixel(x1, kCeldaX, kCeldaY), kVerdeRecibe) << "the status cell does not show the reception";
  // Fast forward, the last button of the replay's bar.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "107", "555", "click", "1"}));
  const double antes_rapido = Lejos(x20);
  std::this_thread::sleep_for(std::chrono::seconds(kSegundosX20));
  const double rapido = Lejos(x20) - antes_rapido;
  Guarda_PPM(x20, raiz_ + "replay_x20.ppm");
  EXPECT_GT(real, 3.0) << "the track did not grow at x1";
  EXPECT_GT(rapido / kSegundosX20, 4 * real / kSegundosX1)
      << "x1 grew " << real << " px in " << kSegundosX1 << " s, x20 " << rapido << " px in " << kSegundosX20 << " s";
  EXPECT_GT(Cerca_Del_Centro(x20, kColorCursor, 20, kCentroReplay), 20) << "the mobile left the middle";
  // Stop, the fourth button of the replay's bar: the replay ends as a source.
  // The status cell no longer shows reception, and the window's close asks
  // nothing about a connected GPS: the program ends.
  // The pointer leaves fast forward first: the tooltip it shows there covers the bar.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "240", "300"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(kXParar), "555", "click", "1"}));
  std::vector<uint16_t> parado;
  const bool sin_gps = testenv::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", parado) &&
           Pixel(parado, kCeldaX, kCeldaY) != kVerdeRecibe;
  });
  Guarda_PPM(parado, raiz_ + "parado.ppm");
  EXPECT_TRUE(sin_gps) << "the GPS stays connected: look at " << raiz_ << "parado.ppm";
  ASSERT_TRUE(guitest::CloseLikeAWindowManager(xid_));
  EXPECT_EQ(Espera_Fin(pid_, 30), 0) << "a question held the end";
  pid_ = 0;
}

// Each kind of file a user brings opens in the real window from each way
// it comes: a second start's argument, another program's "D|" request, and
// File > Open file with the path typed in the browser's Name box, each in a
// program of its own. A shapefile, a KMZ, a KML, an OziExplorer WPT,
// an IGC, a GPX and an OziExplorer map, each far from the one before: each open
// takes the view to what opened, so the window changes each time (pictures
// kept to be looked at).
TEST_F(ProgramaXvfb, EachKindOfFileOpensFromEachWayInTheWindow) {
  REQUIRE_SHARED_TESTDATA();
  const std::string c = testenv::SharedTestdata();
  const std::string mx = c + "shapelib/mexico/rivers";
  // A KMZ zipped from a KML of gpsbabel's.
  const std::string kmz_dir = raiz_ + "kmz/";
  std::filesystem::create_directories(kmz_dir);
  std::filesystem::copy_file(c + "gpsbabel/kml-points.kml", kmz_dir + "doc.kml");
  ASSERT_EQ(std::system(("cd '" + kmz_dir + "' && zip -q t.kmz doc.kml").c_str()), 0) << "zip is needed";
  const std::vector<std::pair<std::string, std::vector<std::string>>> ficheros = {
      {"shapefile", {mx + ".shp", mx + ".shx", mx + ".dbf"}},              // Mexico
      {"kmz", {kmz_dir + "t.kmz"}},                                         // Tennessee
      {"kml", {c + "gpsbabel/track/skydrop.kml"}},                          // Swabia
      {"wpt", {c + "gpsbabel/ozi.wpt"}},                                    // Tennessee
      {"igc", {c + "gpsbabel/igc2.igc"}},                                   // the North Sea coast
      {"gpx", {c + "gpsbabel/basecamp.gpx"}},                               // Colorado
      {"ozi_map", {c + "mapsoft2/ms2render/o37-122.map", c + "mapsoft2/ms2render/o37-122.jpg"}},
  };
  // File > Open file as a user reaches it: the File button at the bottom-left
  // of the menu bar, the menu's first item (chosen with the keys: the menu's
  // height follows what it offers), the browser's Name box (window pixels of the
  // 480 x 640 window).
  const std::string ventana = "--window";
  auto abre_con_el_navegador = [&](const std::string& path, const std::vector<uint16_t>& antes, bool guarda) {
    const std::string xid = std::to_string(xid_);
    std::vector<uint16_t> menu, navegador;
    ASSERT_TRUE(Xdotool({"mousemove", ventana, xid, "15", "628", "click", "1"}));
    const bool con_menu = Estable(menu, &antes, 1000);
    Guarda_PPM(menu, raiz_ + "menu.ppm");
    ASSERT_TRUE(con_menu) << "no File menu; look at " << raiz_ << "menu.ppm";
    ASSERT_TRUE(Xdotool({"key", ventana, xid, "Down", "Return"}));
    ASSERT_TRUE(Estable(navegador, &menu, 1000)) << "no file browser";
    ASSERT_TRUE(Xdotool({"mousemove", ventana, xid, "243", "436", "click", "1"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "5", path}));
    if (guarda) {
      ASSERT_TRUE(Estable(navegador));
      Guarda_PPM(navegador, raiz_ + "navegador.ppm");
    }
    ASSERT_TRUE(Xdotool({"key", ventana, xid, "Return"}));
  };
  for (const char* camino : {"start", "request", "menu"}) {
    SCOPED_TRACE(camino);
    // A new user each time (the first start asks the language).
    xid_ = 0;
    entorno_ = Entorno_Nuevo(raiz_ + camino + "_usuario/");
    ASSERT_NO_FATAL_FAILURE(Arranca());
    if (Elige_Idioma_Visible(pantalla_)) {
      // The Return reached the window before the chooser took the keyboard:
      // its OK button, as a user would.
      ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(xid_), "197", "368", "click", "1"}));
      ASSERT_TRUE(Estable(pantalla_, &eleccion_, 1000)) << "the language chooser stays";
    }
    std::vector<uint16_t> antes = pantalla_;
    for (const auto& [que, origen] : ficheros) {
      SCOPED_TRACE(que);
      const std::string carpeta = raiz_ + camino + "/";
      std::filesystem::create_directories(carpeta);
      for (const std::string& f : origen)
        std::filesystem::copy_file(f, carpeta + std::filesystem::path(f).filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
      const std::string path = carpeta + std::filesystem::path(origen.front()).filename().string();
      if (std::string(camino) == "start") {
        const pid_t segundo = Lanza({TARVOLIN_TEST_PROGRAMA, path}, entorno_, raiz_ + "segundo.txt");
        ASSERT_GT(segundo, 0);
        ASSERT_EQ(Espera_Fin(segundo, 60), 0) << testenv::FileText(raiz_ + "segundo.txt");
      } else if (std::string(camino) == "request") {
        EXPECT_EQ(Pide("D|" + path), "A|\n");
      } else {
        ASSERT_NO_FATAL_FAILURE(abre_con_el_navegador(path, antes, que == "shapefile"));
      }
      std::vector<uint16_t> despues;
      EXPECT_TRUE(Estable(despues, &antes, 100)) << "the window did not change; look at " << raiz_;
      Guarda_PPM(despues, raiz_ + camino + "_" + que + ".ppm");
      // The rivers are drawn, not only the border of their extent.
      if (std::string(que) == "shapefile") EXPECT_GT(Trazos_Negros(despues), 300) << "look at " << raiz_;
      antes = despues;
    }
    EXPECT_EQ(Termina(), 0);
  }
}

// Another program asks for a packed flight log that takes seconds to read (61 MB
// of fixes packed into some 200 KB): while it is read the window shows its
// progress, and Escape cancels the reading; the program that asked is told
// so and nothing opens (pictures kept to be looked at). The window was held,
// with no progress and no way out, until the whole log was read and opened.
// Escape goes while the bar moves: once it is full, what is left of the work
// can end before a key reaches a loaded machine's window.
TEST_F(ProgramaXvfb, ALongPackedLogAskedForShowsItsProgressAndEscapeCancelsIt) {
  if (!testenv::HaveTool("gzip")) MISSING_REFERENCE() << "gzip not installed";
  const std::string log = raiz_ + "largo.igz";
  ASSERT_EQ(std::system(("(printf 'AXXX\\r\\nHFDTE010724\\r\\n'; yes B1038485346234N02025149EA0000000867 | "
                         "head -n 1700000) | gzip -1 > '" + log + "'").c_str()),
            0);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::vector<uint16_t> antes = pantalla_;
  const std::string respuesta = raiz_ + "respuesta.txt";
  const pid_t cliente = Lanza({TARVOLIN_TEST_CLIENTE_API_PROGRAMA, TInterfazProgramas::Nombre_Peticiones(kBaseColasApi),
                               TInterfazProgramas::Nombre_Respuestas(kBaseColasApi), respuesta, "-w", "120000",
                               "D|" + log},
                              entorno_, raiz_ + "cliente.txt");
  ASSERT_GT(cliente, 0);
  // The dialog, then its bar and Cancel once the reading has begun (the bar
  // moves: no two pictures need agree); Escape at once.
  std::vector<uint16_t> dialogo, progreso;
  const auto hasta = [&](std::vector<uint16_t>& p, const std::function<bool()>& visto) {
    return testenv::WaitUntil(
        [&] { return guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", p) && visto(); });
  };
  const bool mostrado = hasta(dialogo, [&] { return Distintos(dialogo, antes) > 1000; }) &&
                        hasta(progreso, [&] { return Distintos(progreso, dialogo) > 200; });
  ASSERT_TRUE(Xdotool({"key", "--window", std::to_string(xid_), "Escape"}));
  Guarda_PPM(progreso, raiz_ + "progreso.ppm");
  ASSERT_TRUE(mostrado) << "no progress: look at " << raiz_ << "progreso.ppm";
  // Looked at without reaping it, so that its end is still there to wait for.
  siginfo_t fin{};
  EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(cliente), &fin, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(fin.si_pid, 0) << "answered before the progress showed";
  ASSERT_EQ(Espera_Fin(cliente, 60), 0) << testenv::FileText(raiz_ + "cliente.txt");
  const std::string r = testenv::FileText(respuesta);
  EXPECT_EQ(r.rfind("G|Error:Cancelled by the user", 0), 0u) << r;
  std::vector<uint16_t> despues;
  ASSERT_TRUE(Estable(despues));
  EXPECT_LT(Distintos(despues, antes), 100) << "the window does not show the map as before";
  EXPECT_EQ(Termina(), 0);
}

// A point shapefile as shapelib's tools write it (three places west of
// Greenwich, no projection file) handed to a second start over the sample map:
// the view goes to the places and draws each one's mark (picture kept to be
// looked at).
TEST_F(ProgramaXvfb, APointShapefileFromASecondStartShowsItsPlaces) {
  if (!testenv::HaveTool("shpcreate") || !testenv::HaveTool("shpadd")) MISSING_REFERENCE() << "shapelib's tools";
  const std::string base = raiz_ + "lugares";
  ASSERT_EQ(std::system(("shpcreate '" + base + "' point").c_str()), 0);
  for (const char* lugar : {"-3.71 40.42", "-3.60 40.51", "-3.65 40.45"})
    ASSERT_EQ(std::system(("shpadd '" + base + "' " + lugar).c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::vector<uint16_t> antes = pantalla_;
  const pid_t segundo = Lanza({TARVOLIN_TEST_PROGRAMA, base + ".shp"}, entorno_, raiz_ + "segundo.txt");
  ASSERT_GT(segundo, 0);
  ASSERT_EQ(Espera_Fin(segundo, 60), 0) << testenv::FileText(raiz_ + "segundo.txt");
  std::vector<uint16_t> despues;
  EXPECT_TRUE(Estable(despues, &antes, 100)) << "the window did not change; look at " << raiz_;
  Guarda_PPM(despues, raiz_ + "lugares.ppm");
  // Each mark is a cross and a filled square: some 40 black pixels.
  EXPECT_GT(Trazos_Negros(despues), 3 * 30) << "look at " << raiz_ << "lugares.ppm";
  EXPECT_EQ(Termina(), 0);
}

// Places of a shapefile on the window's map: its marks (a cross and a filled
// square) are counted by their squares, the blobs of pixels black with their
// eight neighbours on the map (rows 20 to 529, below the file's name, but for
// the scale bar at the bottom left); lines, frames and the map's texts have none.
std::vector<PointI> Centros_Marcas(const std::vector<uint16_t>& p) {
  const auto negro = [&](int x, int y) { return p[static_cast<size_t>(y) * kAncho + x] == 0; };
  std::vector<char> centro(p.size(), 0);
  for (int y = 20; y < 530; ++y)
    for (int x = y < 490 ? 1 : 80; x < kAncho - 1; ++x) {
      bool lleno = true;
      for (int dy = -1; dy <= 1 && lleno; ++dy)
        for (int dx = -1; dx <= 1 && lleno; ++dx) lleno = negro(x + dx, y + dy);
      centro[static_cast<size_t>(y) * kAncho + x] = lleno;
    }
  std::vector<PointI> marcas;
  for (size_t i0 = 0; i0 < centro.size(); ++i0) {
    if (!centro[i0]) continue;
    // The blob's first pixel, within a pixel or two of the place.
    marcas.emplace_back(static_cast<int>(i0 % kAncho), static_cast<int>(i0 / kAncho));
    std::vector<size_t> pila = {i0};
    centro[i0] = 0;
    while (!pila.empty()) {
      const int x = static_cast<int>(pila.back() % kAncho), y = static_cast<int>(pila.back() / kAncho);
      pila.pop_back();
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const size_t v = static_cast<size_t>(y + dy) * kAncho + (x + dx);
          if (v < centro.size() && centro[v]) centro[v] = 0, pila.push_back(v);
        }
    }
  }
  return marcas;
}
int Marcas(const std::vector<uint16_t>& p) { return static_cast<int>(Centros_Marcas(p).size()); }

// geod's distance in metres on WGS 84 between two latitudes and longitudes; -1
// when it does not answer.
double Geod(double lat1, double lon1, double lat2, double lon2) {
  std::string out;
  char orden[200];
  std::snprintf(orden, sizeof orden, "echo %.6f %.6f %.6f %.6f | geod +ellps=WGS84 -I -f %%.3f", lat1, lon1, lat2, lon2);
  if (!guitest::RunCapture({"sh", "-c", orden}, out)) return -1;
  std::istringstream campos(out);
  double az1 = 0, az2 = 0, d = -1;
  campos >> az1 >> az2 >> d;
  return d;
}

// The scale bar in the map's bottom-left corner as the window shows it: its
// length in pixels (between its end ticks, the left one 10 px from the edge)
// and the round distance of its label, found by drawing each round distance's
// text as the bar does and comparing it with the pixels above the bar's middle.
// False when no bar or no label is found.
bool Lee_Barra_Escala(const std::vector<uint16_t>& p, int& largo, double& metros) {
  const auto negro = [&](int x, int y) { return p[static_cast<size_t>(y) * kAncho + x] == 0; };
  // The left tick ends 13 pixels below the bar's top (a label wider than the
  // bar hides its upper end).
  int arriba = -1;
  for (int y = 400; y + 14 < kAlto && arriba < 0; ++y) {
    int n = 0;
    while (n < 14 && negro(10, y + n)) ++n;
    if (n == 14 && !negro(10, y + 14)) arriba = y;
  }
  if (arriba < 0) return false;
  // The right tick crosses the row below the bar's cells.
  int derecha = 12;
  while (derecha < kAncho && !negro(derecha, arriba + 10)) ++derecha;
  if (derecha == kAncho) return false;
  largo = derecha - 10;
  Config().Unidad_Distancia.Set(-1);
  Config().Unidad_Anillo.Set(-1);
  for (double potencia = 1; potencia < 1e8; potencia *= 10)
    for (double redondo : {1.0, 1.5, 2.0, 3.0, 5.0, 7.5}) {
      double valor = redondo * potencia;
      int unidad = 0;
      DString texto;
      FormatDistance(valor, unidad, texto, true, true, true);
      IDC_Tarvolin dibujo;
      dibujo.SetFixedRect(RectI(0, 0, 200, 20));
      dibujo.SetViewRect();
      MemoryDC lienzo;
      if (!lienzo.Create(200, 20) || dibujo.BeginBackBuffer(lienzo.GetDC()) != 1) return false;
      dibujo.CreateFont("Arial", 14, 700);
      dibujo.SetBkColor(TColorIG::White);
      dibujo.SetBkMode(kBkOpaque);
      dibujo.SetTextColor(TColorIG::Black);
      const PointI ext = dibujo.GetTextExtent(texto.Text());
      dibujo.TextOut(0, 0, texto.Text());
      dibujo.EndBackBuffer();
      const int x0 = 10 + largo / 2 - ext.x / 2, y0 = arriba - 16;
      bool igual = x0 >= 0 && ext.x < 200 && ext.y < 20;
      for (int y = 0; y < ext.y && igual; ++y)
        for (int x = 0; x < ext.x && igual; ++x) {
          const TColorIG c = golden::ScreenPixel(lienzo.Bitmap(), x, y);
          igual = p[static_cast<size_t>(y0 + y) * kAncho + x0 + x] == platform::MakeRgb565(c.red(), c.green(), c.blue());
        }
      if (igual) {
        metros = redondo * potencia;
        return true;
      }
    }
  return false;
}

// Shapefiles of places handed to a second start over the sample map: two
// places either side of the 180 degree meridian (tests/data/vector/world/
// fiji_points), 490 places over 24 degrees (places_24_degrees there), and,
// written here by shapelib's tools, places across 180 degrees over 150 degrees
// and more, round the world, in the Arctic, in the Antarctic and 85 degrees
// either side of the equator. The view goes to them and draws each one's mark,
// and again after View > Show all (its key), with a scale bar whose label is
// the ground distance of its length across the view's middle; the exit then
// keeps the workspace (pictures kept to be looked at).
TEST_F(ProgramaXvfb, ShapefilesAcrossTheDateLineOrOverManyDegreesShowAllTheirPlaces) {
  if (!testenv::HaveTool("shpcreate") || !testenv::HaveTool("shpadd")) MISSING_REFERENCE() << "shapelib's tools";
  struct Caso {
    const char* fichero;
    std::vector<const char*> lugares;  // longitude and latitude; none: the file of tests/data/vector/world
    int marcas;                        // at least this many marks
    bool vuelve = true;                // the next start shows the same view
  };
  const Caso casos[] = {
      {"fiji_points", {}, 2},
      {"places_24_degrees", {}, 400},
      {"across_180_over_150_degrees", {"139.7 -10", "-70.7 10"}, 2},
      {"across_180_over_170_degrees", {"95 -10", "-95 10"}, 2, false},
      // London, Sydney, Honolulu, Tokyo, Santiago, Anchorage.
      {"world_cities",
       {"-0.13 51.51", "151.21 -33.87", "-157.86 21.31", "139.69 35.69", "-70.67 -33.45", "-149.90 61.22"},
       6},
      // Alert, Ny-Alesund, Station Nord.
      {"arctic_stations", {"-62.35 82.50", "11.93 78.92", "-16.67 81.60"}, 3, false},
      {"85_degrees_north_and_south", {"10 85", "-60 -85", "0 0"}, 3, false},
      // McMurdo, Vostok, Rothera.
      {"antarctic_stations", {"166.67 -77.85", "106.84 -78.46", "-68.13 -67.57"}, 3, false},
  };
  const std::string raiz = raiz_;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fichero);
    // Each on a first start of its own, as a new user's.
    const std::string base = Usuario_Nuevo(raiz, c.fichero);
    if (c.lugares.empty()) {
      Copia_Mundo(c.fichero, base);
    } else {
      ASSERT_EQ(std::system(("shpcreate '" + base + "' point").c_str()), 0);
      for (const char* lugar : c.lugares) ASSERT_EQ(std::system(("shpadd '" + base + "' " + lugar).c_str()), 0);
    }
    ASSERT_NO_FATAL_FAILURE(Arranca());
    std::vector<uint16_t> abierto, todo;
    ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(base + ".shp", abierto, 100));
    Guarda_PPM(abierto, raiz_ + "abierto.ppm");
    EXPECT_GE(Marcas(abierto), c.marcas) << "look at " << raiz_ << "abierto.ppm";
    ASSERT_TRUE(Xdotool({"key", "--window", std::to_string(xid_), "F3"}));
    // All: the sample map in Sweden too.
    EXPECT_TRUE(Estable(todo, &abierto, 100)) << "Show all did not change the view";
    Guarda_PPM(todo, raiz_ + "todo.ppm");
    EXPECT_GE(Marcas(todo), c.marcas) << "look at " << raiz_ << "todo.ppm";
    for (const auto* p : {&abierto, &todo}) {
      SCOPED_TRACE(p == &abierto ? "opened" : "all shown");
      int largo = 0;
      double metros = 0;
      ASSERT_TRUE(Lee_Barra_Escala(*p, largo, metros)) << "no scale bar read; look at " << raiz_;
      // The view of places in degrees is north up with the longitudes even
      // along a row: the places' longitudes the short way round over their
      // marks' width give the degrees of a pixel. The bar's length measured
      // at the view's middle then lies between geod's on the equator and
      // geod's at the latitude farthest from it on view (the places', and the
      // sample map's at 57.8 degrees once all is shown).
      std::vector<double> lon, lat;
      for (const char* lugar : c.lugares) {
        char* fin = nullptr;
        lon.push_back(std::strtod(lugar, &fin));
        lat.push_back(std::strtod(fin, nullptr));
      }
      const std::vector<PointI> marcas = Centros_Marcas(*p);
      if (lon.empty() || marcas.size() != lon.size()) continue;
      std::sort(lon.begin(), lon.end());
      double hueco = lon.front() + 360 - lon.back();
      for (size_t i = 1; i < lon.size(); ++i) hueco = std::max(hueco, lon[i] - lon[i - 1]);
      const auto [oeste, este] = std::minmax_element(marcas.begin(), marcas.end(),
                                                     [](const PointI& a, const PointI& b) { return a.x < b.x; });
      const double grados = (360 - hueco) / (este->x - oeste->x) * largo;
      if (p == &todo) lat.push_back(57.8);
      double polar = 0;
      for (double l : lat) polar = std::max(polar, std::fabs(l));
      const double minimo = Geod(polar, 0, polar, grados), maximo = Geod(0, 0, 0, grados);
      EXPECT_GT(metros, minimo * 0.95) << largo << " px, " << grados << " degrees; look at " << raiz_;
      EXPECT_LT(metros, maximo * 1.05) << largo << " px, " << grados << " degrees; look at " << raiz_;
    }
    EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
    EXPECT_NE(testenv::FileText(raiz_ + "home/default.cjt").find(base + ".shp"), std::string::npos)
        << "no workspace naming the file at the exit";
    // The next start shows the places where the exit left them (not yet where
    // the view's corners lie past a pole, as after Show all over 170 degrees:
    // the workspace then keeps the data's extent).
    if (!c.vuelve) continue;
    ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo());
    std::vector<uint16_t> siguiente;
    const std::vector<PointI> antes = Centros_Marcas(todo);
    EXPECT_TRUE(testenv::WaitUntil([&] { return Estable(siguiente) && Centros_Marcas(siguiente).size() == antes.size(); },
                                   std::chrono::seconds(90)));
    Guarda_PPM(siguiente, raiz_ + "siguiente.ppm");
    const std::vector<PointI> ahora = Centros_Marcas(siguiente);
    EXPECT_EQ(ahora.size(), antes.size()) << "look at " << raiz_ << "siguiente.ppm and todo.ppm";
    for (size_t i = 0; i < std::min(antes.size(), ahora.size()); ++i)
      EXPECT_LE(std::abs(ahora[i].x - antes[i].x) + std::abs(ahora[i].y - antes[i].y), 4)
          << "a mark at " << antes[i].x << "," << antes[i].y << " came back at " << ahora[i].x << "," << ahora[i].y
          << "; look at " << raiz_ << "siguiente.ppm and todo.ppm";
    EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
  }
  raiz_ = raiz;
}

// World maps and the smallest files that were refused or put off screen,
// handed to the running program by a second start over the sample map, as a
// double click does (another program's request takes the same opener: see
// AbreFormatosMundo). The files are tests/data/vector/world's, written by
// world_shapefiles.py: a coarse map of the world's countries with
// Antarctica from -180 to 180 down to the pole, and without it (its places
// then lie across 180 degrees), two points at -180 and 180, places across 180
// degrees far apart, the poles and 0 degrees 0 degrees, a band round the world
// and one from -179 to 179, a line from -180 to 180 and one round 340
// degrees. Each opens framed: every place marked, a scale bar whose metres a
// pixel fit the file's extent to the window, and its lines and areas drawn in
// black over most of the view's width, a line one stroke a column (no segment
// drawn back across the frame).
TEST_F(ProgramaXvfb, WorldMapsHandedOverTheSampleMapOpenFramedAndDrawn) {
  struct Caso {
    const char* fichero;
    int marcas;          // the points' marks; 0: lines or areas
    double oeste, este;  // the longitudes its places span, eastward
    double sur, norte;
    bool linea = false;
  };
  const Caso casos[] = {
      {"countries", 0, -180, 180, -90, 82},
      {"countries_without_antarctica", 0, -17, 340, -46, 82},
      {"points_at_180_either_side", 2, -180, 180, 0, 5},
      {"points_across_180_far_apart", 3, -10, 190, 50, 60},
      {"poles_and_origin", 3, 0, 0, -90, 90},
      {"origin_and_10_degrees", 2, 0, 10, 0, 10},
      {"band_round_the_world", 0, -180, 180, -10, 10},
      {"band_179_degrees_either_side", 0, -179, 179, -10, 10},
      {"line_from_180_west_to_180_east", 0, -180, 180, 10, 15, true},
      {"line_340_degrees", 0, -170, 170, 0, 15, true},
  };
  const std::string raiz = raiz_;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fichero);
    const std::string base = Usuario_Nuevo(raiz, c.fichero);
    Copia_Mundo(c.fichero, base);
    ASSERT_NO_FATAL_FAILURE(Arranca());
    std::vector<uint16_t> abierto;
    ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(base + ".shp", abierto, 100));
    const std::string imagen = raiz_ + "abierto.ppm";
    Guarda_PPM(abierto, imagen);
    if (c.marcas > 0) EXPECT_EQ(Marcas(abierto), c.marcas) << "look at " << imagen;
    // Framed: the view's metres a pixel are about those that fit the places'
    // width (on their middle parallel) or height into the map's 480 x 470
    // pixels, not a town's (the sample map's kilometres): no finer than half
    // that, and no coarser than a vector map's own scale for places a few
    // hundred kilometres apart (its labels', some 15 times that).
    int largo = 0;
    double metros = 0;
    constexpr double kGrado = 111319.49;  // metres a degree on the equator
    const double ancho = (c.este - c.oeste) * kGrado * std::cos((c.sur + c.norte) / 2 * M_PI / 180);
    const double encaja = std::max(ancho / kAncho, (c.norte - c.sur) * kGrado / 470);
    EXPECT_TRUE(Lee_Barra_Escala(abierto, largo, metros) && metros / largo > encaja * 0.5 &&
                metros / largo < encaja * 20)
        << largo << " px for " << metros << " m where " << encaja << " m a pixel fits; look at " << imagen;
    if (c.marcas > 0) {
      EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
      continue;
    }
    // The strokes: black on the map (below the file's name, above the scale
    // bar), the map's frame grey.
    int oeste = kAncho, este = -1, dobles = 0;
    for (int x = 0; x < kAncho; ++x) {
      int trazos = 0;
      for (int y = 20; y < 480; ++y) {
        if (Pixel(abierto, x, y) != 0) continue;
        oeste = std::min(oeste, x), este = std::max(este, x);
        trazos += Pixel(abierto, x, y - 1) != 0;
      }
      dobles += trazos > 1;
    }
    EXPECT_GT(este - oeste, kAncho / 2) << "drawn from " << oeste << " to " << este << "; look at " << imagen;
    if (c.linea) EXPECT_LT(dobles, 3) << dobles << " columns crossed twice; look at " << imagen;
    EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
  }
  raiz_ = raiz;
}

// While a new user's start still asks the language, a second start hands over
// a shapefile and another program asks for an OziExplorer map (whose picture is
// a JPEG): both need plug-ins that the start loads after the question, so both
// wait for the start to be done and then open. The request is answered "A|",
// and nothing is refused.
TEST_F(ProgramaXvfb, FilesHandedOverWhileTheLanguageIsAskedOpenOnceTheStartIsDone) {
  REQUIRE_SHARED_TESTDATA();
  const std::string c = testenv::SharedTestdata(), mx = c + "shapelib/mexico/rivers";
  for (const std::string& f : {mx + ".shp", mx + ".shx", mx + ".dbf", c + "mapsoft2/ms2render/o37-122.map",
                               c + "mapsoft2/ms2render/o37-122.jpg"})
    std::filesystem::copy_file(f, raiz_ + std::filesystem::path(f).filename().string());
  const std::string peticiones = TInterfazProgramas::Nombre_Peticiones(kBaseColasApi);
  pid_t cliente = -1;
  int estado_cliente = 0;
  bool cliente_acabado = false;
  const auto mientras_pregunta = [&] {
    const pid_t segundo = Lanza({TARVOLIN_TEST_PROGRAMA, raiz_ + "rivers.shp"}, entorno_, raiz_ + "segundo.txt");
    ASSERT_GT(segundo, 0);
    ASSERT_EQ(Espera_Fin(segundo, 60), 0) << testenv::FileText(raiz_ + "segundo.txt");
    cliente = Lanza({TARVOLIN_TEST_CLIENTE_API_PROGRAMA, peticiones, TInterfazProgramas::Nombre_Respuestas(kBaseColasApi),
                     raiz_ + "respuesta.txt", "-w", "120000", "D|" + raiz_ + "o37-122.map"},
                    entorno_, raiz_ + "cliente.txt");
    ASSERT_GT(cliente, 0);
    // The language is answered once the request waits in the queue (or, read
    // at once, has had its reply).
    ASSERT_TRUE(testenv::WaitUntil([&] {
      cliente_acabado = ::waitpid(cliente, &estado_cliente, WNOHANG) == cliente;
      return cliente_acabado || testenv::QueuedMessages(peticiones) == 1;
    }));
  };
  ASSERT_NO_FATAL_FAILURE(Arranca({}, {"Return"}, mientras_pregunta));
  if (!cliente_acabado) {
    EXPECT_EQ(Espera_Fin(cliente, 120), 0) << testenv::FileText(raiz_ + "cliente.txt");
  }
  EXPECT_EQ(testenv::FileText(raiz_ + "respuesta.txt"), "A|\n");
  std::vector<uint16_t> p;
  EXPECT_TRUE(Estable(p));
  Guarda_PPM(p, raiz_ + "abiertos.ppm");
  const std::string registro = testenv::FileText(raiz_ + "home/tarvolin_log.txt");
  EXPECT_EQ(registro.find("No format"), std::string::npos) << registro;
  EXPECT_EQ(Termina(), 0);
}

// A track walked through a mountain, its altitudes 2000 m and more: none of
// the flight's (137 to 1664 m), so the mobile's altitude tells which is replayed.
void Escribe_Track_Montanya(const std::string& ruta) {
  std::ofstream f(ruta);
  f << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
       "<trk><name>Mountain</name><trkseg>\n";
  for (int i = 0; i < 30; ++i)
    f << "<trkpt lat=\"" << 46.430 + 0.0008 * i << "\" lon=\"" << 13.740 + 0.001 * i << "\"><ele>" << 2000 + 10 * i
      << "</ele><time>2024-06-01T09:" << (i < 10 ? "0" : "") << i << ":00Z</time></trkpt>\n";
  f << "</trkseg></trk>\n</gpx>\n";
}

// The own mobile's longitude, latitude and altitude as another program reads
// them ("F|3,0"); empty when the answer holds no position.
std::vector<double> Movil(const std::string& respuesta) {
  if (respuesta.rfind("G|", 0) != 0) return {};
  std::istringstream campos(respuesta.substr(2));
  std::vector<double> v;
  std::string c;
  for (int i = 0; i < 3 && std::getline(campos, c, ','); ++i) {
    char* fin = nullptr;
    const double d = std::strtod(c.c_str(), &fin);
    if (c.empty() || *fin != '\0') return {};
    v.push_back(d);
  }
  return v.size() == 3 ? v : std::vector<double>{};
}

// A mountain walk, then a flight on the other side of the world, each handed
// over by a second start (the view goes to the flight); a hold on the flight's
// line, and "Replay from here" from its menu: the flight is replayed, not the
// walk opened first. The mobile has the flight's altitudes and moves on, as
// another program reading it sees and the altitude panel shows.
TEST_F(ProgramaXvfb, ReplayFromHereOnTheSecondOfTwoTracksReplaysThatTrack) {
  REQUIRE_SHARED_TESTDATA();
  const std::string monte = raiz_ + "mountain.gpx";
  Escribe_Track_Montanya(monte);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  std::vector<uint16_t> abiertos, menu;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(monte, abiertos, 100));
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(testenv::SharedTestdata() + "xcsoar/0asljd01.igc", abiertos, 1000));
  Guarda_PPM(abiertos, raiz_ + "abiertos.ppm");
  // The flight's line is the most common colour on the white paper of the map
  // (no map there; the walk is far away).
  std::map<uint16_t, int> colores;
  for (int y = 20; y < 500; ++y)
    for (int x = 0; x < kAncho; ++x) ++colores[Pixel(abiertos, x, y)];
  colores.erase(0xFFFF);
  const uint16_t linea = std::max_element(colores.begin(), colores.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                         })->first;
  int x = -1, y = 400;
  for (; y > 300 && x < 0; --y)
    for (int i = 0; i < kAncho && x < 0; ++i)
      if (Pixel(abiertos, i, y) == linea) x = i;
  ASSERT_GE(x, 0) << "no flight line: look at " << raiz_ << "abiertos.ppm";
  ASSERT_NO_FATAL_FAILURE(Mantiene_En(x, y + 1, abiertos, menu));
  Guarda_PPM(menu, raiz_ + "menu.ppm");
  // Recalculate, Close, Delete, Rename, Save, Track graph, then Replay from here.
  ASSERT_TRUE(Xdotool({"key", "--window", std::to_string(xid_), "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                       "Return"}));
  std::vector<double> primero, luego;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    primero = Movil(Pide("F|3,0"));
    return !primero.empty();
  })) << "the mobile has no position";
  std::vector<uint16_t> replay;
  EXPECT_TRUE(guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", replay));
  Guarda_PPM(replay, raiz_ + "replay.ppm");
  EXPECT_GE(primero[2], 137.0) << "not the flight's altitude: look at " << raiz_ << "replay.ppm";
  EXPECT_LE(primero[2], 1664.0) << "not the flight's altitude: look at " << raiz_ << "replay.ppm";
  // South-east Australia, where the flight is.
  EXPECT_NEAR(primero[1], -36.0, 1.0);
  EXPECT_NEAR(primero[0], 146.3, 1.0);
  EXPECT_TRUE(testenv::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    luego = Movil(Pide("F|3,0"));
    return !luego.empty() && (luego[0] != primero[0] || luego[1] != primero[1]);
  })) << "the mobile does not move";
  // The altitude panel (the second cell of the panels strip) follows the mobile.
  std::vector<uint16_t> despues;
  EXPECT_TRUE(testenv::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", despues)) return false;
    int distintos = 0;
    for (int fy = 505; fy < 545; ++fy)
      for (int fx = 97; fx < 190; ++fx) distintos += Pixel(despues, fx, fy) != Pixel(replay, fx, fy);
    return distintos > 10;
  })) << "the altitude panel stays: look at " << raiz_ << "despues.ppm";
  Guarda_PPM(despues, raiz_ + "despues.ppm");
  EXPECT_EQ(Termina(), 0);
}

// Whether `texto` shows in the picture as the dialogs write it (their font,
// black on `fondo`): its glyphs drawn here by the program's own look, found
// pixel for pixel.
bool Texto_Visible(const std::vector<uint16_t>& p, const std::string& texto, uint16_t fondo) {
  constexpr int kAnchoTexto = 400, kAltoTexto = 20;
  platform::OwnedPixels565 lienzo(kAnchoTexto, kAltoTexto, fondo);
  const platform::Rect todo = lienzo.View().Bounds();
  const platform::PaintContext pc{lienzo.View(), {0, 0}, todo, todo, {todo}};
  platform::GuiPainter* antes = platform::InstallGuiPainter(nullptr);
  InstallGuiLook();
  platform::CurrentGuiPainter().DrawText(pc, todo, texto, platform::kLookText, platform::kDialogFontHeight,
                                         platform::kTextLeft | platform::kTextVCenter | platform::kTextSingleLine);
  platform::InstallGuiPainter(antes);
  // The box of the ink, matched with the paper inside it.
  int x0 = kAnchoTexto, y0 = kAltoTexto, x1 = -1, y1 = -1;
  for (int y = 0; y < kAltoTexto; ++y)
    for (int x = 0; x < kAnchoTexto; ++x)
      if (lienzo.View().At(x, y) != fondo) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (x1 < 0) return false;
  const int ancho = x1 - x0 + 1, alto = y1 - y0 + 1, filas = static_cast<int>(p.size()) / kAncho;
  for (int y = 0; y + alto <= filas; ++y)
    for (int x = 0; x + ancho <= kAncho; ++x) {
      bool igual = true;
      for (int dy = 0; dy < alto && igual; ++dy)
        for (int dx = 0; dx < ancho && igual; ++dx) igual = Pixel(p, x + dx, y + dy) == lienzo.View().At(x0 + dx, y0 + dy);
      if (igual) return true;
    }
  return false;
}

// The most common colour of a block of the picture.
uint16_t Color_Comun(const std::vector<uint16_t>& p, int x0, int y0, int x1, int y1) {
  std::map<uint16_t, int> n;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++n[Pixel(p, x, y)];
  return std::max_element(n.begin(), n.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

// A route of four waypoints, two with an altitude, in the sample map's bay.
// Its leg from UNO to DOS crosses (401, 227) of the window.
void Escribe_Ruta(const std::string& ruta) {
  std::ofstream(ruta) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                         "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<rte><name>RIO</name>\n"
                         "<rtept lat=\"57.70\" lon=\"11.90\"><name>UNO</name></rtept>\n"
                         "<rtept lat=\"57.74\" lon=\"11.96\"><ele>75.1</ele><name>DOS</name></rtept>\n"
                         "<rtept lat=\"57.78\" lon=\"11.92\"><name>TRES</name></rtept>\n"
                         "<rtept lat=\"57.80\" lon=\"12.02\"><ele>120</ele><name>CUATRO</name></rtept>\n"
                         "</rte>\n</gpx>\n";
}
constexpr int kXTramo = 401, kYTramo = 227;

// A route whose points mostly have no altitude, held on its line: its hold
// menu's "Properties..." shows each field by its name and the altitudes of
// the two points that have one, never -9999 nor an "Error" field, on its
// first page and after the list is scrolled to its end.
TEST_F(ProgramaXvfb, ARoutesPropertiesShowNamedFieldsAndOnlyTheAltitudesItHas) {
  const std::string ruta = raiz_ + "rio.gpx";
  Escribe_Ruta(ruta);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  std::vector<uint16_t> abiertos, menu, dialogo, final;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(ruta, abiertos, 100));
  ASSERT_NO_FATAL_FAILURE(Mantiene_En(kXTramo, kYTramo, abiertos, menu));
  Guarda_PPM(menu, raiz_ + "menu.ppm");
  const std::string w = std::to_string(xid_);
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Return"}));  // Properties...
  ASSERT_TRUE(Estable(dialogo, &menu, 2000)) << "no properties";
  Guarda_PPM(dialogo, raiz_ + "propiedades.ppm");
  // The rows' paper, in the middle of the list.
  const uint16_t fondo = Color_Comun(dialogo, 130, 240, 340, 420);
  // The route's file is named by its file, not by the route's name.
  for (const char* nombre : {"Route file", "rio.gpx", "Number of waypoints", "Maximum altitude", "Minimum altitude",
                             "Altitude difference", "120 m", "75.1 m"})
    EXPECT_TRUE(Texto_Visible(dialogo, nombre, fondo)) << nombre << ": look at " << raiz_ << "propiedades.ppm";
  // The list's last row, then down to its end.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "180", "410", "click", "1"}));
  std::vector<std::string> abajo = {"key", "--delay", "20", "--window", w};
  abajo.insert(abajo.end(), 30, "Down");
  ASSERT_TRUE(Xdotool(abajo));
  ASSERT_TRUE(Estable(final, &dialogo, 100)) << "the list did not scroll";
  Guarda_PPM(final, raiz_ + "final.ppm");
  for (const auto* p : {&dialogo, &final})
    for (const char* falta : {"-9999", "Error", "Error 3"})
      EXPECT_FALSE(Texto_Visible(*p, falta, fondo)) << falta << ": look at " << raiz_;
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Escape"}));
  EXPECT_EQ(Termina(), 0);
}

// A route's properties open while another program closes the routes (I|806):
// the dialog ends at once and the route leaves the map; the user's Return, as
// on the dialog's OK, then writes into nothing closed, and the program (built
// with the sanitizers) ends well. The dialog stayed and read the closed route.
TEST_F(ProgramaXvfb, ARoutesPropertiesEndWhenAnotherProgramClosesTheRoutes) {
  const std::string ruta = raiz_ + "rio.gpx";
  Escribe_Ruta(ruta);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  std::vector<uint16_t> abiertos, menu, dialogo, despues, final;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(ruta, abiertos, 100));
  ASSERT_NO_FATAL_FAILURE(Mantiene_En(kXTramo, kYTramo, abiertos, menu));
  const std::string w = std::to_string(xid_);
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Return"}));  // Properties...
  ASSERT_TRUE(Estable(dialogo, &menu, 2000)) << "no properties";
  const uint16_t fondo = Color_Comun(dialogo, 130, 240, 340, 420);
  ASSERT_TRUE(Texto_Visible(dialogo, "Number of waypoints", fondo));
  EXPECT_EQ(Pide("I|806"), "A|\n");
  ASSERT_TRUE(Estable(despues, &dialogo, 2000))
      << "the properties stayed: " << testenv::FileText(raiz_ + "salida.txt");
  Guarda_PPM(despues, raiz_ + "despues.ppm");
  EXPECT_FALSE(Texto_Visible(despues, "Number of waypoints", fondo)) << "look at " << raiz_ << "despues.ppm";
  EXPECT_NE(Pixel(despues, kXTramo, kYTramo), Pixel(abiertos, kXTramo, kYTramo)) << "the route is still drawn";
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Return"}));
  ASSERT_TRUE(Estable(final));
  EXPECT_EQ(Termina(), 0) << testenv::FileText(raiz_ + "salida.txt");
}

// A route's "Save route as..." from its hold menu, the whole path of another
// folder typed in the browser's Name box: the route is written there (the
// browser refused a typed path), and nothing into the folder listed.
TEST_F(ProgramaXvfb, SaveAsTakesAWholePathTypedInItsNameBox) {
  const std::string ruta = raiz_ + "rio.gpx", otra = raiz_ + "otra/", nueva = otra + "nueva.gpx";
  Escribe_Ruta(ruta);
  std::filesystem::create_directories(otra);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  std::vector<uint16_t> abiertos, menu, navegador, escrito, guardado;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(ruta, abiertos, 100));
  ASSERT_NO_FATAL_FAILURE(Mantiene_En(kXTramo, kYTramo, abiertos, menu));
  const std::string w = std::to_string(xid_);
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Down", "Down", "Return"}));  // Save route as...
  ASSERT_TRUE(Estable(navegador, &menu, 2000)) << "no browser";
  Guarda_PPM(navegador, raiz_ + "navegador.ppm");
  // The Name box holds the route's name: all of it selected with Ctrl+A (the
  // caret put in it first), the whole path typed over it.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "243", "436", "click", "1"}));
  ASSERT_TRUE(Xdotool({"key", "--window", w, "ctrl+a"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "5", nueva}));
  ASSERT_TRUE(Estable(escrito, &navegador, 20));
  Guarda_PPM(escrito, raiz_ + "escrito.ppm");
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Return"}));
  EXPECT_TRUE(testenv::WaitUntil([&] { return std::filesystem::exists(nueva); }))
      << "nothing written: look at " << raiz_ << "escrito.ppm";
  ASSERT_TRUE(Estable(guardado));
  Guarda_PPM(guardado, raiz_ + "guardado.ppm");
  const std::string texto = testenv::FileText(nueva);
  for (const char* nombre : {"UNO", "DOS", "TRES", "CUATRO"})
    EXPECT_NE(texto.find(nombre), std::string::npos) << nombre << " is not in the file:\n" << texto;
  // The route keeps the name it went by (its file's title, as opened), not the new file's.
  EXPECT_NE(texto.find("<name>rio</name>"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("<name>nueva</name>"), std::string::npos) << texto;
  EXPECT_FALSE(std::filesystem::exists(raiz_ + "nueva.gpx"));
  EXPECT_EQ(Termina(), 0);
}

// Waypoints > Create waypoints by tapping, then taps as a user's stylus makes
// them, lifted a moment after it touched: each waypoint is drawn as the
// stylus lifts, with nothing else repainting the map (only the tap's cross
// showed, until something else drew the map again).
TEST_F(ProgramaXvfb, AWaypointMadeByATapIsDrawnAsTheStylusLifts) {
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string w = std::to_string(xid_);
  std::vector<uint16_t> menu, antes;
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "157", "627", "click", "1"}));
  ASSERT_TRUE(Estable(menu, &pantalla_, 500)) << "no Waypoints menu";
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(kXCrear), std::to_string(kYCrear), "click", "1"}));
  ASSERT_TRUE(Estable(antes, &menu, 500));
  // The first makes the file the waypoints go to, the second only a waypoint.
  for (const auto& [x, y] : {std::pair{150, 200}, std::pair{300, 350}}) {
    SCOPED_TRACE(x);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(x), std::to_string(y), "mousedown", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    std::vector<uint16_t> despues;
    ASSERT_TRUE(Estable(despues));
    const std::string imagen = raiz_ + "toque" + std::to_string(x) + ".ppm";
    Guarda_PPM(despues, imagen);
    // The waypoint's symbol and name beside the tap, not only its 15-pixel cross.
    int cambiados = 0;
    for (int dy = -12; dy <= 12; ++dy)
      for (int dx = -12; dx <= 60; ++dx) cambiados += Pixel(despues, x + dx, y + dy) != Pixel(antes, x + dx, y + dy);
    EXPECT_GT(cambiados, 100) << "no waypoint drawn: look at " << imagen;
    antes = despues;
  }
  EXPECT_EQ(Termina(), 0);
}

// The yellow label that names the map under the view, in rows 0 to 14: its
// pixels and the leftmost of them (kAncho when none).
std::pair<int, int> Etiqueta_Mapa(const std::vector<uint16_t>& p) {
  int n = 0, izquierda = kAncho;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < kAncho; ++x)
      if (Pixel(p, x, y) == platform::MakeRgb565(255, 255, 140)) ++n, izquierda = std::min(izquierda, x);
  return {n, izquierda};
}

// A tap mode chosen from the map's hold menu (Find the place at a tap): its
// green banner is wider than the place the map's yellow name label takes at
// the top; the label moves right of the banner, whole, so that the banner
// never covers the map's name (it was drawn over it).
TEST_F(ProgramaXvfb, AModesBannerNeverCoversTheMapsName) {
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string w = std::to_string(xid_);
  const auto [etiqueta, izquierda_antes] = Etiqueta_Mapa(pantalla_);
  ASSERT_GT(etiqueta, 100) << "no map name at the start";
  std::vector<uint16_t> menu, modo;
  ASSERT_NO_FATAL_FAILURE(Mantiene_En(100, 420, pantalla_, menu));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "170", "573", "click", "1"}));  // Find the place at a tap
  ASSERT_TRUE(Estable(modo, &menu, 100));
  Guarda_PPM(modo, raiz_ + "modo.ppm");
  int derecha_banda = -1;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < kAncho; ++x)
      if (Pixel(modo, x, y) == platform::MakeRgb565(0, 119, 0)) derecha_banda = std::max(derecha_banda, x);
  ASSERT_GT(derecha_banda, izquierda_antes) << "a banner narrower than the label's place: look at " << raiz_ << "modo.ppm";
  const auto [en_modo, izquierda] = Etiqueta_Mapa(modo);
  EXPECT_GT(izquierda, derecha_banda) << "the label starts under the banner: look at " << raiz_ << "modo.ppm";
  EXPECT_EQ(en_modo, etiqueta) << "the label is not whole: look at " << raiz_ << "modo.ppm";
  EXPECT_EQ(Termina(), 0);
}

// The captions the program drew so far (platform/shown_texts.h), each as
// "kind<TAB>text" on a line of its own; the start's environment names the file.
std::string Mostrados(const std::string& raiz) { return testenv::FileText(raiz + "mostrados.txt"); }
void Anota_Mostrados(std::vector<std::string>& entorno, const std::string& raiz) {
  entorno.push_back("TARVOLIN_SHOWN_TEXTS=" + raiz + "mostrados.txt");
}

// The green banner of a tap mode at the map's top left.
int Pixeles_Banda(const std::vector<uint16_t>& p) {
  int n = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < kAncho / 2; ++x) n += Pixel(p, x, y) == platform::MakeRgb565(0, 119, 0);
  return n;
}

// A waypoint with a web link (its address holding what a shell would run),
// held on the map: its menu offers "Open the link", which asks first and, on
// Yes, hands the address as it stands, one argument, to the desktop's opener
// (a recorder first in PATH). The item showed the command's placeholder name
// and did nothing.
TEST_F(ProgramaXvfb, AWaypointsLinkIsOfferedInWordsAndOpensWithTheDesktopAfterAYes) {
  const std::string bin = raiz_ + "bin/", gpx = raiz_ + "enlace.gpx", abiertos = raiz_ + "abiertos.txt";
  const std::string url = "https://example.org/a?b=1&c=$(touch " + raiz_ + "mal)";
  std::filesystem::create_directories(bin);
  std::ofstream(bin + "xdg-open") << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" << abiertos << ".tmp' && mv '"
                                  << abiertos << ".tmp' '" << abiertos << "'\n";
  std::filesystem::permissions(bin + "xdg-open", std::filesystem::perms::owner_all);
  std::string enlace = url;
  for (size_t i = enlace.find('&'); i != std::string::npos; i = enlace.find('&', i + 1)) enlace.replace(i, 1, "&amp;");
  std::ofstream(gpx) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                        "<wpt lat=\"57.70\" lon=\"11.90\"><name>ENLACE</name><link href=\""
                     << enlace << "\"><text>x</text></link></wpt>\n"
                                  "<wpt lat=\"57.75\" lon=\"11.95\"><name>OTRO</name></wpt>\n</gpx>\n";
  entorno_.push_back("PATH=" + bin + ":" + std::getenv("PATH"));
  Anota_Mostrados(entorno_, raiz_);
  ASSERT_NO_FATAL_FAILURE(Arranca({gpx}));
  std::vector<uint16_t> menu, pregunta, despues;
  // ENLACE, at the bottom left of the view of both waypoints.
  ASSERT_NO_FATAL_FAILURE(Mantiene_En(133, 466, pantalla_, menu));
  Guarda_PPM(menu, raiz_ + "menu.ppm");
  const std::string mostrados = Mostrados(raiz_);
  EXPECT_NE(mostrados.find("menu\tOpen the link\n"), std::string::npos) << mostrados;
  EXPECT_EQ(mostrados.find("Command_Popup"), std::string::npos) << mostrados;
  const std::string w = std::to_string(xid_);
  // Properties..., Delete waypoint, Open the link.
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Down", "Down", "Return"}));
  ASSERT_TRUE(Estable(pregunta, &menu, 500)) << "no question";
  Guarda_PPM(pregunta, raiz_ + "pregunta.ppm");
  EXPECT_TRUE(Texto_Visible(pregunta, "Open the link in the web browser?", Color_Comun(pregunta, 125, 190, 355, 230)))
      << "look at " << raiz_ << "pregunta.ppm";
  EXPECT_FALSE(std::filesystem::exists(abiertos)) << "opened before the answer";
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Return"}));  // Yes, the default
  ASSERT_TRUE(testenv::WaitUntil([&] { return std::filesystem::exists(abiertos); }))
      << testenv::FileText(raiz_ + "home/tarvolin_log.txt");
  EXPECT_EQ(testenv::FileText(abiertos), "1|" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(raiz_ + "mal"));
  EXPECT_EQ(testenv::FileText(raiz_ + "home/tarvolin_log.txt").find("has no handler"), std::string::npos);
  ASSERT_TRUE(Estable(despues));
  EXPECT_EQ(Termina(), 0);
}

// Map > List of maps, a hold on the sample map's row: every item of the row's
// menu is captioned by what it does (two were "!!!!"), and "Properties of the
// open maps..." opens them.
TEST_F(ProgramaXvfb, TheMapsListsRowMenuSaysWhatEachItemDoes) {
  Anota_Mostrados(entorno_, raiz_);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string w = std::to_string(xid_);
  std::vector<uint16_t> menu, lista, fila, propiedades;
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "93", "627", "click", "1"}));  // Map
  ASSERT_TRUE(Estable(menu, &pantalla_, 500)) << "no Map menu";
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "130", "287", "click", "1"}));  // List of maps
  ASSERT_TRUE(Estable(lista, &menu, 500)) << "no list";
  ASSERT_NO_FATAL_FAILURE(Mantiene_En(150, 217, lista, fila));
  Guarda_PPM(fila, raiz_ + "fila.ppm");
  const std::string mostrados = Mostrados(raiz_);
  for (const char* item : {"menu\tBring the map to the front\n", "menu\tProperties of the open maps...\n"})
    EXPECT_NE(mostrados.find(item), std::string::npos) << item << mostrados;
  EXPECT_EQ(mostrados.find("menu\t!!!!"), std::string::npos) << mostrados;
  // The row's menu: its last item.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "250", "322", "click", "1"}));
  ASSERT_TRUE(Estable(propiedades, &fila, 500)) << "nothing opened";
  Guarda_PPM(propiedades, raiz_ + "propiedades.ppm");
  EXPECT_GT(Mostrados(raiz_).size(), mostrados.size()) << "no window of its own: look at " << raiz_;
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Escape"}));
  EXPECT_EQ(Termina(), 0);
}

// A file handed to the running program by a second start (a file manager's
// double-click) while a dialog of the menus holds the input: the dialog stays
// in view, unchanged, and takes the keys (Escape closes it); the file opened
// behind it and shows once it is closed, and the menus answer again. Before,
// the window brought itself up over the dialog and drew the map there, the
// dialog unseen and still holding every key and tap.
TEST_F(ProgramaXvfb, AFileHandedOverWhileADialogIsOpenLeavesTheDialogInViewAndInCharge) {
  struct Dialogo {
    const char* nombre;
    int menu_x;        // its menu on the menu bar
    int item_x, item_y;  // its item in that menu
  };
  const Dialogo dialogos[] = {
      {"List of maps", 93, 130, 287},
      {"List of waypoints", 157, 180, 533},
      {"Communication options", 14, 80, 395},
  };
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string w = std::to_string(xid_);
  std::vector<uint16_t> antes = pantalla_;
  for (size_t i = 0; i < std::size(dialogos); ++i) {
    const Dialogo& d = dialogos[i];
    SCOPED_TRACE(d.nombre);
    // A track across the sample map, each a little further south.
    const std::string gpx = raiz_ + "cruce" + std::to_string(i) + ".gpx";
    {
      std::ofstream t(gpx);
      t << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>cruce</name><trkseg>";
      for (int k = 0; k <= 40; ++k)
        t << "<trkpt lat=\"" << 57.9 - 0.1 * static_cast<double>(i) - k * 0.01 << "\" lon=\"" << 11.5 + k * 0.01
          << "\"></trkpt>";
      t << "</trkseg></trk></gpx>\n";
    }
    std::vector<uint16_t> menu, dialogo, despues, cerrado, otro_menu;
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(d.menu_x), "627", "click", "1"}));
    ASSERT_TRUE(Estable(menu, &antes, 500)) << "no menu";
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(d.item_x), std::to_string(d.item_y), "click", "1"}));
    ASSERT_TRUE(Estable(dialogo, &menu, 500)) << "no dialog";
    Guarda_PPM(dialogo, raiz_ + "dialogo" + std::to_string(i) + ".ppm");
    const pid_t segundo = Lanza({TARVOLIN_TEST_PROGRAMA, gpx}, entorno_, raiz_ + "segundo.txt");
    ASSERT_GT(segundo, 0);
    ASSERT_EQ(Espera_Fin(segundo, 60), 0) << testenv::FileText(raiz_ + "segundo.txt");
    // Answered after the hand-over, which the window took first.
    EXPECT_EQ(Pide("F|0"), "G|hello world!\n");
    ASSERT_TRUE(Estable(despues));
    Guarda_PPM(despues, raiz_ + "despues" + std::to_string(i) + ".ppm");
    // The dialog's own pixels (those it changed when it opened) are as they were.
    int propios = 0, tapados = 0;
    for (size_t k = 0; k < dialogo.size() && k < antes.size() && k < despues.size(); ++k) {
      if (dialogo[k] == antes[k]) continue;
      ++propios;
      tapados += despues[k] != dialogo[k];
    }
    ASSERT_GT(propios, 100 * 100) << "no dialog";
    EXPECT_EQ(tapados, 0) << "the dialog left the view: look at " << raiz_ << "despues" << i << ".ppm";
    ASSERT_TRUE(Xdotool({"key", "--window", w, "Escape"}));
    ASSERT_TRUE(Estable(cerrado, &dialogo, 500)) << "the dialog did not take Escape";
    Guarda_PPM(cerrado, raiz_ + "cerrado" + std::to_string(i) + ".ppm");
    EXPECT_GT(Distintos(cerrado, antes), 400) << "the track did not open";
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "14", "627", "click", "1"}));
    EXPECT_TRUE(Estable(otro_menu, &cerrado, 500)) << "the File menu did not open";
    ASSERT_TRUE(Xdotool({"key", "--window", w, "Escape"}));
    ASSERT_TRUE(Estable(antes, &otro_menu, 500)) << "the File menu did not close";
  }
  EXPECT_EQ(Termina(), 0);
}

// A route's points edited from its hold menu ("Edit route points"): the end is
// offered where the editing was chosen and ends it each way, the green banner
// going: the hold menu's "End editing", the banner's own menu (a tap on the
// banner adds no point under it), Escape, choosing the checked "Edit route
// points" again, and the Routes menu. None ended it, and a tap on the banner
// added a point to the route.
TEST_F(ProgramaXvfb, RouteEditingEndsWhereItWasChosenAndTheBannerAddsNoPoint) {
  const std::string ruta = raiz_ + "rio.gpx";
  Escribe_Ruta(ruta);
  Anota_Mostrados(entorno_, raiz_);
  ASSERT_NO_FATAL_FAILURE(Arranca());
  std::vector<uint16_t> abiertos;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(ruta, abiertos, 100));
  const std::string w = std::to_string(xid_);
  // The route's hold menu, then "Edit route points" in it (checked while editing).
  auto Edita = [&](std::vector<uint16_t>& editando, bool empieza = true) {
    std::vector<uint16_t> antes, menu;
    ASSERT_TRUE(Estable(antes));
    ASSERT_NO_FATAL_FAILURE(Mantiene_En(kXTramo, kYTramo, antes, menu));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "350", "314", "click", "1"}));
    ASSERT_TRUE(Estable(editando, &menu, 100));
    if (empieza) ASSERT_GT(Pixeles_Banda(editando), 300) << "no banner";
  };
  // The banner gone: the editing ended.
  auto Terminada = [&](const char* como) {
    std::vector<uint16_t> p;
    ASSERT_TRUE(testenv::WaitUntil([&] { return Estable(p) && Pixeles_Banda(p) < 50; }))
        << como << ": still editing; look at " << raiz_ << "terminada.ppm";
    Guarda_PPM(p, raiz_ + "terminada.ppm");
  };
  std::vector<uint16_t> editando, menu, banda, terminada, fin;
  {
    SCOPED_TRACE("the hold menu");
    ASSERT_NO_FATAL_FAILURE(Edita(editando));
    ASSERT_NO_FATAL_FAILURE(Mantiene_En(kXTramo, kYTramo, editando, menu));
    Guarda_PPM(menu, raiz_ + "menu_edicion.ppm");
    EXPECT_NE(Mostrados(raiz_).find("menu\tEnd editing\n"), std::string::npos);
    // Below Follow route: End editing, the first of the map's tools.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "350", "422", "click", "1"}));
    ASSERT_NO_FATAL_FAILURE(Terminada("hold menu"));
    ASSERT_TRUE(Estable(terminada));
  }
  {
    SCOPED_TRACE("the banner");
    ASSERT_NO_FATAL_FAILURE(Edita(editando));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "30", "6", "click", "1"}));
    ASSERT_TRUE(Estable(banda, &editando, 100)) << "no menu on the banner";
    Guarda_PPM(banda, raiz_ + "banda.ppm");
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "80", "16", "click", "1"}));
    ASSERT_NO_FATAL_FAILURE(Terminada("banner"));
    ASSERT_TRUE(Estable(fin));
    // The map as it was: no point under the banner nor a leg to it.
    int distintos = 0;
    for (int y = 20; y < 500; ++y)
      for (int x = 0; x < kAncho; ++x) distintos += Pixel(fin, x, y) != Pixel(terminada, x, y);
    EXPECT_LT(distintos, 30) << "look at " << raiz_ << "banda.ppm and terminada.ppm";
  }
  {
    SCOPED_TRACE("Escape");
    ASSERT_NO_FATAL_FAILURE(Edita(editando));
    ASSERT_TRUE(Xdotool({"key", "--window", w, "Escape"}));
    ASSERT_NO_FATAL_FAILURE(Terminada("Escape"));
  }
  {
    SCOPED_TRACE("Edit route points again");
    ASSERT_NO_FATAL_FAILURE(Edita(editando));
    ASSERT_NO_FATAL_FAILURE(Edita(editando, false));
    ASSERT_NO_FATAL_FAILURE(Terminada("the checked item"));
  }
  {
    SCOPED_TRACE("the Routes menu");
    ASSERT_NO_FATAL_FAILURE(Edita(editando));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "215", "627", "click", "1"}));
    ASSERT_TRUE(Estable(menu, &editando, 500)) << "no Routes menu";
    Guarda_PPM(menu, raiz_ + "menu_rutas.ppm");
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "200", "491", "click", "1"}));  // End editing
    ASSERT_NO_FATAL_FAILURE(Terminada("Routes menu"));
  }
  EXPECT_EQ(Termina(), 0);
}

// The pixels of the user's position (the mobile's arrow) on the map, the
// GPS status cell at the top right left out.
int Tinta_Posicion(const std::vector<uint16_t>& p) {
  int n = 0;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < kAncho; ++x) n += Pixel(p, x, y) == kColorCursor && (y >= 42 || x < kAncho - 36);
  return n;
}

// "Find the place at a tap" from the map's hold menu, a receiver's fix on the
// map, over two shapefiles: two lakes side by side named by their NAME column
// alone (no property file; the east lake is the file's first shape) and a
// pond whose property file binds another column than NAME. The mode shows its
// banner and keeps the user's position drawn; a tap on each lake a few pixels
// from their shared shore names the lake under the stylus, a tap on the pond
// the name its property file binds, a tap beside them that nothing open names
// this place; Escape leaves the mode, the map as it was before. The lookup
// reached as far as the map's own metres per pixel (kilometres here) and named
// the east lake for a tap on the west one; a NAME column named nothing without
// a property file; before that, the view turned by 0.01 rad, nothing was said,
// the position vanished and the mode had no banner nor way out.
TEST_F(ProgramaXvfb, FindThePlaceAtATapSaysWhatTheMapsNameAndEscapeLeavesIt) {
  if (!testenv::HaveTool("shpcreate") || !testenv::HaveTool("dbfcreate")) MISSING_REFERENCE() << "shapelib's tools";
  const std::string lagos = raiz_ + "lagos", estanque = raiz_ + "estanque";
  for (const std::string& orden :
       {"shpcreate '" + lagos + "' polygon", "dbfcreate '" + lagos + "' -s NAME 30",
        "shpadd '" + lagos + "' 11.75 57.66 11.80 57.66 11.80 57.74 11.75 57.74 11.75 57.66",
        "dbfadd '" + lagos + "' 'East Lake'",
        "shpadd '" + lagos + "' 11.70 57.66 11.75 57.66 11.75 57.74 11.70 57.74 11.70 57.66",
        "dbfadd '" + lagos + "' 'West Lake'", "shpcreate '" + estanque + "' polygon",
        "dbfcreate '" + estanque + "' -s NAME 30 -s LABEL 30",
        "shpadd '" + estanque + "' 11.62 57.70 11.66 57.70 11.66 57.73 11.62 57.73 11.62 57.70",
        "dbfadd '" + estanque + "' 'Not this one' 'Tarvo Pond'"})
    ASSERT_EQ(std::system((orden + " > /dev/null").c_str()), 0) << orden;
  std::ofstream(estanque + ".prt") << "Ponds\n*.name=LABEL\n";
  // A receiver on a pseudo-terminal, connected at the start; the view does not
  // follow it (centre mode 0) nor change maps: its fix lies south of the lakes.
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  std::ofstream(raiz_ + "config/settings.txt")
      << "[Com]\nconfig0=1,0,0,4800,-2,-2,0,0.0,NMEA,1\ntotal_puertos=1\nActivateMovingMap_at_Start=1\n"
      << "Comm_Device_Patterns=" << pty.ruta << "\n[TiempoReal]\nCenterMode_MovingMap=0\nCambioMapa_MovingMap=0\n";
  ASSERT_NO_FATAL_FAILURE(Arranca());
  Receptor_Quieto receptor(pty.master, 57.62, 11.72, 10.0f);
  // The fix taken (the arrow drawn) before the files come: the receiver's
  // first fix over the sample map alone leaves it for no map there.
  ASSERT_TRUE(testenv::WaitUntil([&] { return Estable(pantalla_) && Tinta_Posicion(pantalla_) > 20; }))
      << "no position drawn";
  std::vector<uint16_t> uno, abierto, menu, modo;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(lagos + ".shp", uno, 100));
  pantalla_ = uno;
  ASSERT_NO_FATAL_FAILURE(Segundo_Arranque(estanque + ".shp", abierto, 100));
  ASSERT_TRUE(testenv::WaitUntil([&] { return Estable(abierto) && Tinta_Posicion(abierto) > 20; }))
      << "no position drawn: look at " << raiz_ << "abierto.ppm";
  Guarda_PPM(abierto, raiz_ + "abierto.ppm");
  const std::string w = std::to_string(xid_);
  // Beside the lakes, on no map (the receiver's start left the sample map):
  // the hold menu holds the map's tools alone, this one last.
  ASSERT_NO_FATAL_FAILURE(Mantiene_En(100, 420, abierto, menu));
  Guarda_PPM(menu, raiz_ + "menu.ppm");
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "170", "466", "click", "1"}));  // Find the place at a tap
  ASSERT_TRUE(Estable(modo, &menu, 100));
  Guarda_PPM(modo, raiz_ + "modo.ppm");
  EXPECT_GT(Pixeles_Banda(modo), 300) << "no banner: look at " << raiz_ << "modo.ppm";
  EXPECT_GT(Tinta_Posicion(modo), 20) << "the position went: look at " << raiz_ << "modo.ppm";
  // The lakes' shared shore lies at x 323 of the window, some 48 m a pixel.
  const struct {
    int x, y;
    const char* dice;
  } toques[] = {{300, 250, "West Lake"},
                {345, 250, "East Lake"},
                {188, 218, "Tarvo Pond"},
                {100, 100, "Nothing open names this place"}};
  for (const auto& t : toques) {
    SCOPED_TRACE(t.dice);
    std::vector<uint16_t> antes, dicho;
    ASSERT_TRUE(Estable(antes));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(t.x), std::to_string(t.y), "click", "1"}));
    ASSERT_TRUE(Estable(dicho, &antes, 500)) << "nothing said";
    const std::string imagen = raiz_ + "dicho" + std::to_string(t.x) + ".ppm";
    Guarda_PPM(dicho, imagen);
    EXPECT_TRUE(Texto_Visible(dicho, t.dice, Color_Comun(dicho, 125, 190, 355, 230))) << "look at " << imagen;
    ASSERT_TRUE(Xdotool({"key", "--window", w, "Return"}));
    // The box gone, the mode goes on with the position drawn.
    std::vector<uint16_t> despues;
    ASSERT_TRUE(Estable(despues, &dicho, 500));
    Guarda_PPM(despues, raiz_ + "despues" + std::to_string(t.x) + ".ppm");
    EXPECT_GT(Pixeles_Banda(despues), 300) << "the mode ended";
    EXPECT_GT(Tinta_Posicion(despues), 20) << "the position went: look at " << raiz_ << "despues" << t.x << ".ppm";
  }
  std::vector<uint16_t> fuera;
  ASSERT_TRUE(Estable(fuera));
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Escape"}));
  ASSERT_TRUE(Estable(fuera, &modo, 20)) << "still in the mode";
  Guarda_PPM(fuera, raiz_ + "fuera.ppm");
  EXPECT_LT(Pixeles_Banda(fuera), 50) << "the banner stayed: look at " << raiz_ << "fuera.ppm";
  // The map below the labels at its top (the zoom box draws its text anew).
  int distintos = 0;
  for (int y = 20; y < 500; ++y)
    for (int x = 0; x < kAncho; ++x) distintos += Pixel(fuera, x, y) != Pixel(abierto, x, y) && (y >= 42 || x < kAncho - 36);
  EXPECT_EQ(distintos, 0) << "the view changed: look at " << raiz_ << "abierto.ppm and fuera.ppm";
  EXPECT_EQ(Termina(), 0);
}

// A shapefile's last shape as `shpdump -validate` lists it: its kind and its
// places (longitude, latitude), in the file's order.
struct Forma_Shpdump {
  std::string tipo;
  std::vector<std::pair<double, double>> puntos;
};
Forma_Shpdump Ultima_Forma(const std::string& dump) {
  Forma_Shpdump forma;
  std::istringstream lineas(dump);
  std::string linea;
  while (std::getline(lineas, linea)) {
    if (linea.rfind("Shape:", 0) == 0) {
      forma = {};
      const size_t abre = linea.find('('), cierra = linea.find(')');
      if (abre != std::string::npos && cierra != std::string::npos)
        forma.tipo = linea.substr(abre + 1, cierra - abre - 1);
      continue;
    }
    const size_t abre = linea.find_first_not_of(" +");
    if (abre == std::string::npos || linea[abre] != '(') continue;
    char* fin = nullptr;
    const double x = std::strtod(linea.c_str() + abre + 1, &fin);
    if (*fin != ',') continue;
    forma.puntos.emplace_back(x, std::strtod(fin + 1, nullptr));
  }
  return forma;
}

// The south-west and north-east corners of a shapefile's shapes on the
// window's map: the middles of the marks of a point file's two places, or the
// right angles of an area file's two triangles there, the last and first rows
// and the first and last columns of the map that hold a straight black stretch
// of 25 pixels or more. Empty when not both are found.
std::vector<PointI> Esquinas(const std::vector<uint16_t>& p, bool marcas) {
  std::vector<PointI> esquinas;
  if (marcas) {
    esquinas = Centros_Marcas(p);
    for (PointI& l : esquinas) l = PointI(l.x + 1, l.y + 1);
    std::sort(esquinas.begin(), esquinas.end(), [](const PointI& a, const PointI& b) { return a.x < b.x; });
    return esquinas.size() == 2 ? esquinas : std::vector<PointI>{};
  }
  std::vector<int> filas, columnas;
  for (int y = 20; y < 500; ++y)
    for (int x = 0, tramo = 0; x < kAncho; ++x)
      if ((tramo = Pixel(p, x, y) == 0 ? tramo + 1 : 0) == 25) filas.push_back(y);
  for (int x = 0; x < kAncho; ++x)
    for (int y = 20, tramo = 0; y < 500; ++y)
      if ((tramo = Pixel(p, x, y) == 0 ? tramo + 1 : 0) == 25) columnas.push_back(x);
  if (filas.empty() || columnas.empty()) return {};
  return {PointI(columnas.front(), filas.back()), PointI(columnas.back(), filas.front())};
}

// What a user draws on a shapefile through the window, saved at the exit:
// the file opened as the program's argument, Map > Edit vector map, a hold on
// an empty place and, from its menu, "New point object" on a point file, or
// "New area" and four taps on an area file; then the window's close, its
// question answered Yes (the default). shapelib's shpdump -validate reads the
// file without a fault, the new shape last, at the places tapped within a
// pixel's ground (the screen's pixels taken to the ground through where the
// window draws the corners of the file's shapes); dbfdump reads a row for
// each shape. The point was saved as a null shape with no place, the
// area with its ring the wrong way round.
TEST_F(ProgramaXvfb, APointAndAnAreaDrawnOnShapefilesAreSavedWhereTapped) {
  for (const char* tool : {"shpcreate", "shpadd", "dbfcreate", "dbfadd", "shpdump", "dbfdump"})
    if (!testenv::HaveTool(tool)) MISSING_REFERENCE() << "shapelib's tools";
  // The box of the files' shapes: from 11.90 E 57.70 N to 12.00 E 57.75 N.
  constexpr double kOeste = 11.90, kEste = 12.00, kSur = 57.70, kNorte = 57.75;
  struct Caso {
    const char* tipo;
    std::vector<const char*> formas;  // for shpadd, each with a row of its own
    PointI item;                      // the item of the hold menu, held at kMantiene
    std::vector<PointI> toques;       // the taps that follow it
  };
  const PointI kMantiene(200, 250);
  const Caso casos[] = {
      {"point", {"11.90 57.70", "12.00 57.75"}, {265, 295}, {}},
      // Two small triangles at the box's corners: the middle is empty.
      {"polygon",
       {"11.90 57.70 11.90 57.705 11.91 57.70 11.90 57.70", "12.00 57.75 12.00 57.745 11.99 57.75 12.00 57.75"},
       {244, 259},
       {{150, 200}, {350, 200}, {350, 380}, {150, 380}}},
  };
  const std::string raiz = raiz_;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    // Each on a first start of its own, as a new user's.
    raiz_ = raiz + c.tipo + "/";
    entorno_ = Entorno_Nuevo(raiz_);
    const std::string base = raiz_ + c.tipo;
    std::vector<std::string> ordenes = {"shpcreate '" + base + "' " + c.tipo, "dbfcreate '" + base + "' -s NAME 30"};
    for (size_t k = 0; k < c.formas.size(); ++k) {
      ordenes.push_back("shpadd '" + base + "' " + c.formas[k]);
      ordenes.push_back("dbfadd '" + base + "' " + std::string(1, static_cast<char>('A' + k)));
    }
    for (const std::string& orden : ordenes) ASSERT_EQ(std::system((orden + " > /dev/null").c_str()), 0) << orden;
    xid_ = 0;
    ASSERT_NO_FATAL_FAILURE(Arranca({base + ".shp"}));
    Guarda_PPM(pantalla_, raiz_ + "abierto.ppm");
    const std::vector<PointI> esquinas = Esquinas(pantalla_, c.toques.empty());
    ASSERT_EQ(esquinas.size(), 2u) << "look at " << raiz_ << "abierto.ppm";
    const int oeste = esquinas[0].x, sur = esquinas[0].y, este = esquinas[1].x, norte = esquinas[1].y;
    const std::string w = std::to_string(xid_);
    std::vector<uint16_t> menu, editando, sostenido, dibujado;
    // The menu bar's Map menu, then Edit vector map.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "100", "627", "click", "1"}));
    ASSERT_TRUE(Estable(menu, &pantalla_, 500)) << "no Map menu";
    Guarda_PPM(menu, raiz_ + "menu_mapa.ppm");
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, "139", "431", "click", "1"}));
    ASSERT_TRUE(Estable(editando, &menu, 500));
    Guarda_PPM(editando, raiz_ + "editando.ppm");
    ASSERT_NO_FATAL_FAILURE(Mantiene_En(kMantiene.x, kMantiene.y, editando, sostenido));
    Guarda_PPM(sostenido, raiz_ + "menu_toque.ppm");
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", w, std::to_string(c.item.x), std::to_string(c.item.y), "click", "1"}));
    ASSERT_TRUE(Estable(dibujado, &sostenido, 500));
    // An area's corners, one a tap.
    for (size_t k = 0; k < c.toques.size(); ++k) {
      const std::vector<uint16_t> antes = dibujado;
      ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(c.toques[k].x), std::to_string(c.toques[k].y),
                           "click", "1"}));
      ASSERT_TRUE(Estable(dibujado, &antes, 20)) << "nothing drawn at the tap " << k;
    }
    Guarda_PPM(dibujado, raiz_ + "dibujado.ppm");
    ASSERT_TRUE(guitest::CloseLikeAWindowManager(xid_));
    std::vector<uint16_t> pregunta;
    bool terminado = false;
    // The picture is taken only while the window is there: the picture tool
    // waits for a click when given a window that went.
    ASSERT_TRUE(testenv::WaitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return terminado = true;
      return Xdotool({"getwindowname", w}) &&
             guitest::WindowPixels565(xid_, kAncho, kAlto, raiz_ + "import.rgb", pregunta) &&
             Distintos(pregunta, dibujado) > 2000;
    })) << "no question at the end";
    if (terminado) {
      pid_ = 0;
      ADD_FAILURE() << "the program ended without asking to save";
      continue;
    }
    ASSERT_TRUE(Estable(pregunta));
    Guarda_PPM(pregunta, raiz_ + "pregunta.ppm");
    ASSERT_TRUE(Xdotool({"key", "--window", w, "Return"}));  // Yes, the default
    EXPECT_EQ(Espera_Fin(pid_, 30), 0) << testenv::FileText(raiz_ + "salida.txt");
    pid_ = 0;
    const std::string dump = dbftest::Salida("shpdump -validate '" + base + ".shp'");
    EXPECT_NE(dump.find("0 object has invalid ring orderings"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("wrong direction"), std::string::npos) << dump;
    const size_t formas = c.formas.size() + 1;
    EXPECT_NE(dump.find("# of Shapes: " + std::to_string(formas)), std::string::npos) << dump;
    EXPECT_EQ(dbftest::Dbfdump(base + ".dbf").registros.size(), formas);
    // The tapped pixels on the ground: longitudes even along a row, latitudes
    // near enough even down a column over the view's few kilometres.
    const double grado_x = (kEste - kOeste) / (este - oeste), grado_y = (kNorte - kSur) / (sur - norte);
    std::vector<std::pair<double, double>> tocados;
    for (const PointI& t : c.toques.empty() ? std::vector<PointI>{kMantiene} : c.toques)
      tocados.emplace_back(kOeste + (t.x - oeste) * grado_x, kNorte - (t.y - norte) * grado_y);
    const Forma_Shpdump nueva = Ultima_Forma(dump);
    if (c.toques.empty()) {
      EXPECT_EQ(nueva.tipo, "Point") << dump;
    } else {
      // A closed ring of the corners, clockwise as outer rings are (shpdump's
      // check above); the program keeps them in its own order.
      EXPECT_EQ(nueva.tipo, "Polygon") << dump;
      ASSERT_EQ(nueva.puntos.size(), tocados.size() + 1) << dump;
      EXPECT_EQ(nueva.puntos.front(), nueva.puntos.back()) << dump;
    }
    ASSERT_GE(nueva.puntos.size(), tocados.size()) << dump;
    for (const std::pair<double, double>& t : tocados)
      EXPECT_TRUE(std::any_of(nueva.puntos.begin(), nueva.puntos.end(), [&](const std::pair<double, double>& p) {
        return std::fabs(p.first - t.first) <= grado_x && std::fabs(p.second - t.second) <= grado_y;
      })) << std::setprecision(9) << t.first << " " << t.second << " is not in the file:\n" << dump;
  }
  raiz_ = raiz;
}

}  // namespace test_programa_xvfb
