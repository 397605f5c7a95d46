// The built program as a user runs it, in a private Xvfb with fresh settings
// and folders: its first window equals the headless rendering of the same
// start; a second start with a track hands it to the first window and ends
// with 0; another program's "F|0" is answered; a tap-and-hold on the map opens
// the context menu only when the stylus is lifted; a waypoint deleted on the
// map and saved is gone from the file gpsbabel reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/interfaz_programas.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/platform/xvfb.h"
#include "ui/arranque.h"
#include "ui/pasos_ventana.h"

extern char** environ;

// Named: the test sources are compiled in unity batches.
namespace test_programa_xvfb {

constexpr int kAncho = 480, kAlto = 640;

// The variables that give a start its own settings and folders, as a new user has.
std::vector<std::string> Entorno_Nuevo(const std::string& raiz) {
  for (const char* carpeta : {"run", "home", "config", "user"}) std::filesystem::create_directories(raiz + carpeta);
  ::chmod((raiz + "run").c_str(), 0700);
  return {"XDG_RUNTIME_DIR=" + raiz + "run", "TARVOLIN_HOME=" + raiz + "home", "TARVOLIN_CONFIG_DIR=" + raiz + "config",
          "HOME=" + raiz + "user", "SDL_AUDIODRIVER=dummy",
          // The display libraries leave allocations the leak checker cannot tell from ours.
          "ASAN_OPTIONS=detect_leaks=0"};
}

// Starts `argv` with the environment plus `extra` (replacing variables of the
// same name, XDG_CONFIG_HOME removed); its output goes to `salida`.
pid_t Lanza(const std::vector<std::string>& argv, const std::vector<std::string>& extra, const std::string& salida) {
  std::vector<std::string> entorno;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    const std::string nombre = v.substr(0, v.find('='));
    bool sustituida = nombre == "XDG_CONFIG_HOME";
    for (const std::string& x : extra) sustituida |= x.substr(0, x.find('=')) == nombre;
    if (!sustituida) entorno.push_back(v);
  }
  entorno.insert(entorno.end(), extra.begin(), extra.end());
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  for (const std::string& s : entorno) e.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  e.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&acciones, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, a[0], &acciones, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&acciones);
  return rc == 0 ? pid : -1;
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

int Colores(const std::vector<uint16_t>& pixeles) { return static_cast<int>(std::set<uint16_t>(pixeles.begin(), pixeles.end()).size()); }

// The pixels that differ between two pictures of the window.
int Distintos(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// A picture of the window as an RGB PPM (5 and 6 bits widened as the X server
// does), to be looked at.
void Guarda_PPM(const std::vector<uint16_t>& p, const std::string& ruta) {
  std::ofstream f(ruta, std::ios::binary);
  f << "P6\n" << kAncho << " " << kAlto << "\n255\n";
  for (uint16_t v : p) {
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    const char rgb[3] = {static_cast<char>((r << 3) | (r >> 2)), static_cast<char>((g << 2) | (g >> 4)),
                         static_cast<char>((b << 3) | (b >> 2))};
    f.write(rgb, 3);
  }
}

// The program's first window as the headless display shows it: the same start
// in this process, its loop replaced by handling what is queued.
void Rendering_Sin_Ventana(const std::string& raiz, const std::string& salida) {
  for (const std::string& v : Entorno_Nuevo(raiz)) {
    const size_t igual = v.find('=');
    ::setenv(v.substr(0, igual).c_str(), v.substr(igual + 1).c_str(), 1);
  }
  ::unsetenv("XDG_CONFIG_HOME");
  TPasosVentana pasos =
      Pasos_Ventana_Programa(Pantalla_Programa(), [] { return std::make_unique<platform::HeadlessDisplay>(); });
  bool bien = false;
  pasos.bucle = [&](TPrograma&) {
    platform::WindowSystem& ventanas = *platform::WindowSystem::Current();
    ventanas.RunUntilIdle();
    const platform::Pixels565 s = ventanas.ScreenSurface();
    std::ofstream f(salida, std::ios::binary);
    for (int y = 0; y < s.height; ++y) f.write(reinterpret_cast<const char*>(s.Row(y)), s.width * 2);
    bien = static_cast<bool>(f);
    return 0;
  };
  TPrograma programa(std::move(pasos));
  programa.Arranca_Programa({});
  programa.Termina_Programa();
  std::exit(bien ? 0 : 1);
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

  // Starts the program (with `ficheros` to open) and waits for its window to
  // show the map and stop changing.
  void Arranca(const std::vector<std::string>& ficheros = {}) {
    std::vector<std::string> orden = {TARVOLIN_TEST_PROGRAMA};
    orden.insert(orden.end(), ficheros.begin(), ficheros.end());
    pid_ = Lanza(orden, entorno_, raiz_ + "salida.txt");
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
    ASSERT_TRUE(Estable(pantalla_)) << testenv::FileText(raiz_ + "salida.txt");
    if (ficheros.empty()) ASSERT_GT(Colores(pantalla_), 200) << "no map in the window";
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
  // Ends the program as the desktop's end would (SIGTERM: the exit command).
  int Termina() {
    ::kill(pid_, SIGTERM);
    const int codigo = Espera_Fin(pid_, 20);
    pid_ = 0;
    return codigo;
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
  const pid_t segundo = Lanza({TARVOLIN_TEST_PROGRAMA, gpx}, entorno_, raiz_ + "segundo.txt");
  ASSERT_GT(segundo, 0);
  ASSERT_EQ(Espera_Fin(segundo, 60), 0) << testenv::FileText(raiz_ + "segundo.txt");
  std::vector<uint16_t> despues;
  EXPECT_TRUE(Estable(despues, &pantalla_, 100)) << "the first window did not change";
  Guarda_PPM(despues, raiz_ + "track.ppm");
  EXPECT_EQ(Termina(), 0);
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

// Held on the map for over a second, the stylus opens nothing; lifted where it
// was, the menu appears.
TEST_F(ProgramaXvfb, HoldOnTheMapOpensItsMenuOnlyOnRelease) {
  ASSERT_NO_FATAL_FAILURE(Arranca());
  const std::string x = std::to_string(200), y = std::to_string(200), w = std::to_string(xid_);
  ASSERT_TRUE(Xdotool({"mousemove", "--window", w, x, y, "mousedown", "1"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::vector<uint16_t> sostenido, soltado;
  ASSERT_TRUE(Estable(sostenido));
  EXPECT_EQ(Distintos(sostenido, pantalla_), 0) << "something changed while the stylus was held";
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  EXPECT_TRUE(Estable(soltado, &sostenido, 500)) << "no menu after the release";
  Guarda_PPM(soltado, raiz_ + "menu.ppm");
  ASSERT_TRUE(Xdotool({"key", "--window", w, "Escape"}));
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

// A user holds the stylus on a waypoint, takes "Delete waypoint" from its menu
// and saves the file from the Waypoints menu: gpsbabel reads the set less that
// waypoint, the rest intact, written beside the file and renamed over it (the
// old file's other name keeps the old text). A second deletion, then the end
// of the program: it asks to save, and Yes writes the file before it ends.
TEST_F(ProgramaXvfb, AWaypointDeletedOnTheMapIsGoneFromTheSavedFile) {
  if (!platform::ProgramInPath("gpsbabel")) MISSING_REFERENCE() << "gpsbabel is not installed";
  const std::string gpx = raiz_ + "puntos.gpx", enlace = raiz_ + "puntos-antes.gpx";
  const std::string texto =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "<wpt lat=\"57.70\" lon=\"11.90\"><ele>12</ele><name>ALFA</name></wpt>\n"
      "<wpt lat=\"57.75\" lon=\"11.95\"><ele>20</ele><name>BRAVO</name></wpt>\n"
      "<wpt lat=\"57.80\" lon=\"12.00\"><ele>35</ele><name>CHARLIE</name></wpt>\n"
      "<wpt lat=\"57.72\" lon=\"12.05\"><ele>8</ele><name>DELTA</name></wpt>\n</gpx>\n";
  std::ofstream(gpx) << texto;
  ASSERT_EQ(::link(gpx.c_str(), enlace.c_str()), 0);
  const std::vector<std::string> todas = Balizas_Gpsbabel(gpx);
  ASSERT_EQ(todas.size(), 4u);
  struct stat antes {};
  ASSERT_EQ(::stat(gpx.c_str(), &antes), 0);
  ASSERT_NO_FATAL_FAILURE(Arranca({gpx}));
  const std::string w = std::to_string(xid_);
  // The view fits the set into the window: BRAVO lies at (191, 268), CHARLIE at (306, 51).
  auto Borra = [&](int x, int y, std::vector<uint16_t>& despues) {
    std::vector<uint16_t> inicio, menu;
    ASSERT_TRUE(Estable(inicio));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", w, std::to_string(x), std::to_string(y), "mousedown", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(Estable(menu, &inicio, 500)) << "no menu on the waypoint";
    // Properties, then Delete waypoint.
    ASSERT_TRUE(Xdotool({"key", "--window", w, "Down", "Down", "Return"}));
    ASSERT_TRUE(Estable(despues, &menu, 500));
    EXPECT_GT(Distintos(despues, inicio), 100) << "the waypoint is still drawn";
  };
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
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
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

}  // namespace test_programa_xvfb
