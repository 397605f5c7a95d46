/*
 * Tests the program's start and end as a whole: each start runs in a child process, what it saw
 * goes out on standard error, and the parent matches that text and the exit code. The cases
 * replace window steps with small functions, and most put their checks in the message loop step,
 * because that is when the start is complete and the end has not yet begun. Steps that a case
 * leaves unset stay empty. The last case starts nothing and compares the layers' headers with a
 * document instead.
 */
#include "ui/arranque.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "graphics/gui_look.h"
#include "graphics/raster_reader.h"
#include "live/proceso_lento.h"
#include "live/servicios_movil.h"
#include "live/sonido_estado_gps.h"
#include "live/thread_pitidos.h"
#include "platform/gui_painter.h"
#include "graphics/dib_format.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/geodesy/referencia.h"

namespace {

// The start installs process-wide hooks and makes the user's folders; each
// case runs in a child process of its own, with settings and folders of its
// own, which prints what it saw on standard error and exits 0 when every check
// held.
void Corre(const std::function<bool()>& caso) {
  // The process id is that of the child, so two children never share settings, folders or a
  // running instance left by the other.
  const std::string raiz = testenv::ScratchDir() + "arranque-" + std::to_string(::getpid()) + "/";
  // A folder that already exists is no error here. The "run" folder is then closed to other users,
  // as the XDG rules ask of a runtime directory.
  for (const char* carpeta : {"run", "home", "config", "user"}) std::filesystem::create_directories(raiz + carpeta);
  ::chmod((raiz + "run").c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", (raiz + "run").c_str(), 1);
  ::setenv("TARVOLIN_HOME", (raiz + "home").c_str(), 1);
  ::setenv("TARVOLIN_CONFIG_DIR", (raiz + "config").c_str(), 1);
  ::setenv("HOME", (raiz + "user").c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // This call does not return, so control never goes back into the test body of the child. The
  // objects of the case are already destroyed, since they are locals of the function that has just
  // returned.
  std::exit(caso() ? 0 : 1);
}

// EXPECT_EXIT matches its pattern against the child's standard error only; text on standard output
// would not be seen.
void Di(const std::string& linea) { std::fprintf(stderr, "%s\n", linea.c_str()); }

// Every step and every window step, in the order they ran.
struct Grabadora {
  // Window steps are noted in square brackets and the start's own steps by their bare names, so
  // one string shows how the two interleave.
  std::string pasos;
  void Anota(const std::string& s) { pasos += (pasos.empty() ? "" : ", ") + s; }
  // The functions keep a pointer to this recorder, so it has to outlive the program that receives
  // them. The cases declare the recorder first, which destroys it last.
  TPasosVentana Pasos() {
    TPasosVentana p;
    p.splash = [this](TPrograma&) { Anota("[splash]"); };
    // The comma operator notes the step first and then gives true as the result of the function.
    p.visor_y_modelo = [this](TPrograma&) { return Anota("[viewer]"), true; };
    p.ventanas = [this](TPrograma&) { return Anota("[windows]"), true; };
    p.eleccion_idioma = [this](TPrograma&) { Anota("[chooser]"); };
    p.busqueda_mapas = [this](TPrograma&) { Anota("[scan]"); };
    p.inicio_diferido = [this](TPrograma&) { Anota("[6030]"); };
    // 7 is a value that no other step here gives, so finding it as the result of Arranca_Programa
    // shows that the loop's code was passed through.
    p.bucle = [this](TPrograma&) { return Anota("[loop]"), 7; };
    p.fin = [this](TPrograma&) { Anota("[end]"); };
    return p;
  }
  // Has to be called before Arranca_Programa, or the first steps go unrecorded. The observer hears
  // of a step before its window step runs, which gives "splash, [splash]".
  void Observa(TPrograma& programa) {
    programa.observador = [this](TPasoArranque paso) { Anota(Nombre_Paso(paso)); };
  }
};

// This is a regular expression, so the brackets are escaped; bare ones would mean a set of
// characters.
const char* const kOrdenCompleto =
    "environment, single instance, splash, \\[splash\\], language, datums, projections, protocols, folders, "
    "palette, time zone, hooks, viewer and model, \\[viewer\\], window shell, \\[windows\\], first-run language, "
    "\\[chooser\\], plug-ins, map scan, \\[scan\\], deferred start, \\[6030\\], message loop, \\[loop\\], end, \\[end\\]";

TEST(Arranque, StepsRunInTheirOrderAndTheChooserOnlyOnTheFirstRun) {
  // In this style the child starts the test binary afresh and runs this test up to its
  // EXPECT_EXIT, instead of going on from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto arranca = [](int idioma) {
    Corre([idioma] {
      // With -1 the chooser step runs, with 0 it does not. The chooser here only records, yet the
      // setting is expected to be 0 after a start from -1.
      Config().num_idioma.Set(idioma);
      Grabadora g;
      TPrograma programa(g.Pasos());
      g.Observa(programa);
      const int codigo = programa.Arranca_Programa({});
      programa.Termina_Programa();
      // Read after Termina_Programa, so that the end step and its window step are in the text.
      Di("steps: " + g.pasos);
      Di("code " + std::to_string(codigo) + ", language setting " + std::to_string(Config().num_idioma.Value()));
      return true;
    });
  };
  EXPECT_EXIT(arranca(-1), testing::ExitedWithCode(0),
              std::string("steps: ") + kOrdenCompleto + "\ncode 7, language setting 0");
  // The pattern may match anywhere in the output. Having "plug-ins" directly after "first-run
  // language" proves that no "[chooser]" came between them.
  EXPECT_EXIT(arranca(0), testing::ExitedWithCode(0), "\\[windows\\], first-run language, plug-ins");
}

// The hooks that need no window are in place when the loop runs, and the
// ones pointing at objects of the start are gone after its end.
TEST(Arranque, HooksAreInstalledForTheLoopAndRemovedAtTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Corre([] {
                TPasosVentana pasos;
                // A set gives the missing hooks in a fixed order and without repeats, whatever the
                // order of the checks.
                std::set<std::string> faltan;
                pasos.bucle = [&faltan](TPrograma& p) {
                  if (TSonidoEstadoGPS::Instalado() == nullptr ||
                      TSonidoEstadoGPS::Instalado() != p.Pitidos())
                    faltan.insert("status sounds");
                  if (TAvisadorRuta::Instalado() == nullptr) faltan.insert("route prompts");
                  // The hook is tested for being set before it is called, as calling an empty
                  // std::function throws.
                  if (!RasterReaders().plugin_accepts || !RasterReaders().plugin_accepts("a.png"))
                    faltan.insert("plug-in raster readers");
                  if (!RasterReaders().own_tiled) faltan.insert("raster viewers");
                  // Installing returns the hook that was there before, so installing null is the
                  // way to read it. The next lines put it back, so the end finds what the start
                  // left.
                  const DialogoProcesoLento dialogo = Instala_Dialogo_Proceso_Lento(nullptr);
                  if (dialogo == nullptr) faltan.insert("progress dialog");
                  Instala_Dialogo_Proceso_Lento(dialogo);
                  // The cast gives null when the current painter is of another type, so this
                  // checks which painter is in use and not merely that there is one.
                  if (dynamic_cast<TGuiLook*>(&platform::CurrentGuiPainter()) == nullptr) faltan.insert("gui look");
                  return 0;
                };
                TPrograma programa(std::move(pasos));
                programa.Arranca_Programa({});
                programa.Termina_Programa();
                if (TSonidoEstadoGPS::Instalado() != nullptr) faltan.insert("status sounds left after the end");
                if (TAvisadorRuta::Instalado() != nullptr) faltan.insert("route prompts left after the end");
                std::string texto;
                for (const std::string& f : faltan) texto += " [" + f + "]";
                Di("missing:" + (texto.empty() ? std::string(" none") : texto));
                return faltan.empty();
              }),
              testing::ExitedWithCode(0), "missing: none");
}

// A second start hands "/reloadmenu" to the first and ends with 0 before its
// splash; the first holds it until its main window exists.
TEST(Arranque, ASecondStartHandsOverAndEndsBeforeItsSplash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Corre([] {
                TPasosVentana pasos;
                bool bien = true;
                // The second program starts inside the first one's loop, the time when the first
                // is sure to be up and holding the instance.
                pasos.bucle = [&bien](TPrograma& primero) {
                  Grabadora g;
                  TPrograma segundo(g.Pasos());
                  g.Observa(segundo);
                  const int codigo = segundo.Arranca_Programa({"/reloadmenu"});
                  segundo.Termina_Programa();
                  Di("second: " + g.pasos + " -> " + std::to_string(codigo));
                  // The message may arrive a little after the second start has returned, so the
                  // count is polled instead of read once.
                  bien = testenv::WaitUntil([&] { return primero.Entrega_Instancia().Pendientes() == 1; });
                  Di(bien ? "first holds it" : "first got nothing");
                  return 0;
                };
                TPrograma primero(std::move(pasos));
                primero.Arranca_Programa({});
                primero.Termina_Programa();
                return bien;
              }),
              testing::ExitedWithCode(0), "second: environment, single instance, end -> 0\nfirst holds it");
}

// The pixel of the shipped picture as ImageMagick reads it: "r,g,b".
std::string Pixel_Referencia(const std::string& png, int x, int y) {
  // For pixel 100,600 this gives "p{100,600}". Channels run from 0 to 1 in these expressions,
  // hence the factor 255 and the rounding.
  const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  const std::string orden = "convert '" + png + "' -format '%[fx:round(255*" + p + ".r)],%[fx:round(255*" + p +
                            ".g)],%[fx:round(255*" + p + ".b)]' info:";
  std::string out;
  if (FILE* f = ::popen(orden.c_str(), "r")) {
    char buf[64];
    while (std::fgets(buf, sizeof buf, f) != nullptr) out += buf;
    ::pclose(f);
  }
  return out;
}

// The sample map of data/maps opens as the program starts: it is drawn on a
// grid of UTM zone 32 (50 m a pixel, the first pixel at 642000 E 6416000 N), so
// its corners and inner pixels lie where PROJ puts those grid points, and its
// pixels are those of the PNG file.
TEST(Arranque, TheSampleMapOpensCalibratedOnItsUtmGrid) {
  if (!testenv::HaveTool("convert")) MISSING_REFERENCE() << "ImageMagick's convert not installed";
  REQUIRE_PROJ_TOOL("cs2cs");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string carpeta = testenv::SourceDir() + "/data/maps/";
  struct Punto {
    int x, y;
    std::string rgb;
  };
  // The first and last pixels of the 720 by 720 picture, then three inside it. A wrong scale or a
  // flipped axis would show at the far corner.
  std::vector<Punto> puntos = {{0, 0, ""}, {719, 719, ""}, {100, 600, ""}, {650, 60, ""}, {600, 300, ""}};
  std::vector<std::string> rejilla;
  for (Punto& p : puntos) {
    p.rgb = Pixel_Referencia(carpeta + "sample_relief.png", p.x, p.y);
    // Rows count downwards while northing grows upwards, so y is subtracted: pixel 100,600 lies at
    // 647000 E 6386000 N.
    rejilla.push_back(geotest::Linea(642000.0 + 50.0 * p.x, 6416000.0 - 50.0 * p.y));
  }
  // The output is longitude first, then latitude. The format asks for decimal degrees instead of
  // degrees, minutes and seconds, with digits far finer than the tolerance used below.
  const auto grados = geotest::Ejecuta(
      "cs2cs +proj=utm +zone=32 +datum=WGS84 +to +proj=longlat +datum=WGS84 -f %.10f", rejilla);
  // The loop in the child uses one index for both lists, so a short answer from the tool must stop
  // the test here.
  ASSERT_EQ(grados.size(), puntos.size());
  EXPECT_EXIT(Corre([&] {
                TPasosVentana pasos;
                bool bien = true;
                pasos.bucle = [&](TPrograma&) {
                  TMapa mapa;
                  DString error;
                  bool falta = false;
                  // The order matters: the map file is read first, then its picture is loaded, and
                  // the viewer is looked at only when both succeeded.
                  if (!mapa.Lee((carpeta + "sample_relief.imp").c_str(), error, nullptr) ||
                      !mapa.Carga(0, error, falta, false, nullptr) || !mapa.visor) {
                    Di(std::string("not opened: ") + error.Text());
                    return bien = false, 0;
                  }
                  // The sign of a bitmap's height can tell the order of its rows, so only its size
                  // is compared.
                  Di("size " + std::to_string(mapa.visor->GetWidth()) + " x " + std::to_string(std::abs(mapa.visor->GetHeight())));
                  for (size_t i = 0; i < puntos.size(); ++i) {
                    const Punto& p = puntos[i];
                    TPuntoCoord c;
                    mapa.Pixel_a_Coord(vector2D(p.x, p.y), c);
                    // 1e-6 degree: a tenth of a metre, a small part of a pixel.
                    if (std::abs(c.lon - grados[i][0]) > 1e-6 || std::abs(c.lat - grados[i][1]) > 1e-6) {
                      Di("pixel " + std::to_string(p.x) + "," + std::to_string(p.y) + " off its sample");
                      bien = false;
                    }
                    // The picture is held in 16 bits: 5, 6 and 5 bits of each channel.
                    const TColorIG color = mapa.visor->GetPixel(p.x, p.y);
                    int r = 0, g = 0, b = 0;
                    std::sscanf(p.rgb.c_str(), "%d,%d,%d", &r, &g, &b);
                    // Both sides are cut to the bits that are kept. Red 130 and 135 both give 16
                    // and count as equal, while 136 gives 17 and does not.
                    if (color.red() >> 3 != r >> 3 || color.green() >> 2 != g >> 2 || color.blue() >> 3 != b >> 3) {
                      Di("pixel " + std::to_string(p.x) + "," + std::to_string(p.y) + " is not " + p.rgb);
                      bien = false;
                    }
                  }
                  return 0;
                };
                TPrograma programa(std::move(pasos));
                programa.Arranca_Programa({});
                programa.Termina_Programa();
                Di(bien ? "sample map good" : "sample map bad");
                return bien;
              }),
              testing::ExitedWithCode(0), "size 720 x 720\nsample map good");
}

// docs/hooks.md names every installer a layer offers, with its header, so the
// whole start can be read in one place.
TEST(Arranque, TheHookTableListsEveryInstallerOfTheLayers) {
  const std::string tabla = testenv::FileText(testenv::SourceDir() + "/docs/hooks.md");
  ASSERT_FALSE(tabla.empty());
  // Wants a return type before the name, and captures the name: "static Foo* Instala_X(" gives
  // "Instala_X".
  const std::regex declaracion(R"(^\s*(?:static\s+)?[\w:<>]+[\s*&]+((?:Install|Instala)\w*)\s*\()");
  int vistos = 0;
  for (const char* capa : {"platform", "core", "services", "geodesy", "graphics", "elements", "tracks", "raster",
                           "vector", "devices", "live", "app", "ui"}) {
    for (const auto& e : std::filesystem::directory_iterator(testenv::SourceDir() + "/" + capa)) {
      const std::string cabecera = std::string(capa) + "/" + e.path().filename().string();
      // The routine that installs them all.
      if (e.path().extension() != ".h" || cabecera == "ui/arranque.h") continue;
      std::ifstream f(e.path());
      for (std::string linea; std::getline(f, linea);) {
        std::smatch m;
        // Names ending in "Instalado" also fit the pattern, but they read a hook and do not
        // install one.
        if (!std::regex_search(linea, m, declaracion) || m[1].str().ends_with("Instalado")) continue;
        ++vistos;
        // A free function's row has the name right after the backquote; a member's row has its
        // class and "::" in front, so either form is accepted.
        const std::string fila = "`" + m[1].str() + "` | `" + cabecera + "`";
        const std::string fila_miembro = "::" + m[1].str() + "` | `" + cabecera + "`";
        EXPECT_TRUE(tabla.find(fila) != std::string::npos || tabla.find(fila_miembro) != std::string::npos)
            << m[1] << " of " << cabecera << " has no row in docs/hooks.md";
      }
    }
  }
  // Without a lower bound, a pattern that matched nothing would let the test pass with no
  // installer looked at.
  EXPECT_GT(vistos, 25);
}

}  // namespace
