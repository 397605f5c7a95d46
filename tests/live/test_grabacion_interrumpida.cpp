// The live track under a kill: a recording process (this test program run anew,
// source 0 reading a pseudo-terminal through the NMEA protocol into the own
// mobile, which records into an IGC or an own-format TRK file) is sent SIGKILL
// at random moments of a real flight written into the terminal. Each time the
// file it leaves reads whole, for our reader (and gpsbabel for IGC), and misses
// at most the last points of what the recording held, a point a second: the
// records still waiting for the file thread (platform::AppendFile::kMaxPending
// at most) and the floating last point.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "elements/thread_block_elem.h"
#include "live/control_flota.h"
#include "live/thread_tiempo_real.h"
#include "platform/append_file.h"
#include "platform/serial.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/elements/elements_util.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tests/live/vuelo_nmea.h"
#include "tracks/vol_gps.h"

namespace {

constexpr const char* kVariablePty = "TARVOLIN_GRABACION_PTY";
constexpr const char* kVariableCarpeta = "TARVOLIN_GRABACION_CARPETA";
constexpr const char* kVariableAvisos = "TARVOLIN_GRABACION_AVISOS";
constexpr const char* kVariableFormato = "TARVOLIN_GRABACION_FORMATO";

// The recording process: what the program does with a receiver on a serial
// port, without its window. Each time the recording track has a new last point
// it appends "<file> <seconds>" to the notices file (flushed at once, so the
// line outlives a kill). Runs until it is killed; skipped unless started by the
// test below.
TEST(GrabacionHijo, RecordsFromThePseudoTerminalUntilKilled) {
  const char* pty = std::getenv(kVariablePty);
  const char* carpeta = std::getenv(kVariableCarpeta);
  const char* avisos = std::getenv(kVariableAvisos);
  const char* formato = std::getenv(kVariableFormato);
  if (pty == nullptr || carpeta == nullptr || avisos == nullptr || formato == nullptr)
    GTEST_SKIP() << "the recording of GrabacionInterrumpida";
  elemtest::CargaEntorno();
  TConfig& c = Config();
  c.Vuelos_moving_map.Set(carpeta);
  c.GravarTrack_MovingMap.Set(true);
  c.Modo_Intervalo_Grabacion.Set(0);
  c.Intervalo_Grabacion.Set(1);
  c.AskMovingMapTrackName.Set(false);
  c.Default_Track_Format.Set(std::atoi(formato));  // 1 TRK, 2 IGC
  c.Mark_Home_WPT.Set(false);
  c.GPRS_Sending_Enabled.Set(false);
  platform::SetSerialDevicePatterns({pty});
  TConfigPuerto config;
  config.puerto = 0;
  auto cola = std::make_shared<platform::UiQueue>();
  cola->OpenWindow(1);
  TProtocoloNMEA nmea;
  TControlFlota flota(nullptr, nullptr);
  TThreadTiempoReal hilo(0, &flota, config, &nmea);
  hilo.Inicia(std::make_shared<TEventoGPShWin>(cola, 1));
  std::FILE* salida = std::fopen(avisos, "a");
  ASSERT_NE(salida, nullptr);
  double anunciado = 0;
  for (;;) {
    platform::Message m;
    while (cola->TakePosted(m)) {
    }
    const auto movil = flota.Retorna_Movil(0);
    TVolGPS* track = movil ? movil->Track_Grabacion() : nullptr;
    if (track != nullptr) {
      TThreadBlockElem cerrojo(track, false);
      const int n = track->puntos.Count();
      if (cerrojo.Adquirido() && n > 0 && track->puntos[n - 1].Segundos() > anunciado) {
        anunciado = track->puntos[n - 1].Segundos();
        std::fprintf(salida, "%s %.3f\n", track->Nombre().Text(), anunciado);
        std::fflush(salida);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Writes the cycles into the pseudo-terminal, 10 ms apart, until stopped or the
// other side is gone.
class Emisor {
 public:
  Emisor(int master, const std::vector<trtest::Ciclo>& ciclos, size_t desde) {
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    hilo_ = std::thread([this, master, &ciclos, desde] {
      for (size_t i = desde; i < ciclos.size() && !fin_; ++i) {
        const std::string& t = ciclos[i].texto;
        for (size_t hecho = 0; hecho < t.size() && !fin_;) {
          const ssize_t n = ::write(master, t.data() + hecho, t.size() - hecho);
          if (n > 0) {
            hecho += static_cast<size_t>(n);
          } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
          } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~Emisor() {
    fin_ = true;
    hilo_.join();
  }

 private:
  std::atomic<bool> fin_{false};
  std::thread hilo_;
};

// This test program run anew as the recording process, with its variables.
pid_t Lanza_Grabacion(const std::vector<std::string>& variables, const std::string& salida) {
  std::vector<std::string> extra = variables;
  // A killed process leaves no leak report to read.
  extra.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:intercept_tls_get_addr=0");
  // Not one shard of a run: the process runs the one test of its own.
  return testenv::Launch({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=GrabacionHijo.*"},
                         extra, {"GTEST_"}, salida);
}

// The last notice: the file and the time of the recording's last point.
bool Ultimo_Aviso(const std::string& avisos, std::string& fichero, double& segundos) {
  std::ifstream f(avisos);
  bool hay = false;
  for (std::string l; std::getline(f, l);) {
    const size_t blanco = l.rfind(' ');
    if (blanco == std::string::npos) continue;
    fichero = l.substr(0, blanco);
    segundos = std::atof(l.c_str() + blanco + 1);
    hay = true;
  }
  return hay;
}

// `vueltas` kills of a recording into the track format `formato` (the setting's
// value: 1 TRK, 2 IGC); the IGC files are read by gpsbabel too.
void Interrumpe(int formato, int vueltas) {
  const bool igc = formato == 2;
  elemtest::CargaEntorno();  // the datums of the own format's reader
  // A flight logged every second.
  const std::vector<trtest::Ciclo> ciclos = trtest::Vuelo_De_Hoy(testenv::SharedTestdata() + "igc_lib/napret.igc");
  ASSERT_GT(ciclos.size(), 4000u);
  std::mt19937 azar(66);  // one fixed series of moments: a failure comes back
  std::uniform_int_distribution<int> espera_ms(200, 2000);
  for (int vuelta = 0; vuelta < vueltas; ++vuelta) {
    SCOPED_TRACE("kill " + std::to_string(vuelta));
    const std::string raiz = testenv::ScratchDir() + "grabacion_" + std::to_string(formato) + "_" +
                             std::to_string(vuelta) + "/";
    std::filesystem::remove_all(raiz);
    std::filesystem::create_directories(raiz);
    const std::string avisos = raiz + "avisos.txt";
    trtest::Pty pty;
    ASSERT_GE(pty.master, 0);
    const pid_t pid = Lanza_Grabacion(
        {std::string(kVariablePty) + "=" + pty.ruta, std::string(kVariableCarpeta) + "=" + raiz,
         std::string(kVariableAvisos) + "=" + avisos, std::string(kVariableFormato) + "=" + std::to_string(formato)},
        raiz + "salida.txt");
    ASSERT_GT(pid, 0);
    std::string fichero;
    double ultimo = 0;
    {
      // Each time from another part of the flight.
      Emisor emisor(pty.master, ciclos, static_cast<size_t>(vuelta) * 150 % (ciclos.size() - 2000));
      const bool graba = testenv::WaitUntil([&] { return Ultimo_Aviso(avisos, fichero, ultimo); });
      if (graba) std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms(azar)));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ASSERT_TRUE(graba) << "nothing recorded: " << testenv::FileText(raiz + "salida.txt");
    }
    ASSERT_TRUE(Ultimo_Aviso(avisos, fichero, ultimo));
    TVolGPS leido(nullptr);
    DString error;
    ASSERT_TRUE(leido.Lee_Fichero(fichero.c_str(), error, nullptr, false)) << fichero << ": " << error.Text();
    // Not a line torn: a TRK reader would take it for an aberrant point.
    EXPECT_TRUE(error.IsEmpty()) << fichero << ": " << error.Text();
    ASSERT_GT(leido.Num_Puntos(), 0);
    EXPECT_GE(leido.puntos[leido.Num_Puntos() - 1].Segundos(), ultimo - 1.0 - platform::AppendFile::kMaxPending)
        << leido.Num_Puntos() << " points in " << fichero << "; the recording's last at " << ultimo;
    if (!igc) continue;
    int estado = -1;
    const std::string csv =
        elemtest::Ejecuta("gpsbabel -t -i igc -f '" + fichero + "' -o unicsv -F - 2>/dev/null", &estado);
    EXPECT_EQ(estado, 0) << fichero;
    // Both altitude tracks of gpsbabel (the GPS one only when the file has no
    // pressure altitude) hold every point.
    const long filas = std::count(csv.begin(), csv.end(), '\n') - 1;
    EXPECT_TRUE(filas == leido.Num_Puntos() || filas == 2 * leido.Num_Puntos())
        << filas << " rows from gpsbabel, " << leido.Num_Puntos() << " points";
  }
}

TEST(GrabacionInterrumpida, EveryKillLeavesAWholeFileMissingAtMostFiveSeconds) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  Interrumpe(2, 20);
}

// The same in the own format: fewer kills, the log's rules being the IGC one's.
TEST(GrabacionInterrumpida, EveryKillLeavesAWholeTrkFileMissingAtMostFiveSeconds) {
  REQUIRE_SHARED_TESTDATA();
  Interrumpe(1, 6);
}

}  // namespace
