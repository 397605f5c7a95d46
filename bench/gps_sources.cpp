// Latency of a live fix from the serial line to the interface: three sources at
// 10 Hz, each a pseudo-terminal that a writer thread feeds an RMC and a GGA per
// cycle, GGA last. Ours: the three real-time threads (NMEA protocol) of a fleet
// post message 5202 into the UI queue; the measure ends when the UI thread,
// handling the notice, sees the source's new fix. Reference: gpsd (-N -n -b,
// its control socket and port private, on 127.0.0.1) reading the same three
// pseudo-terminals, and a `gpspipe -w` client; the measure ends when gpspipe's
// TPV line of that fix is read. Both start at the write that puts the cycle,
// up to the GGA's last byte, on the line (one write call).
// Prints median and 99th percentile of each and reference / ours of both.
// The fixes each side received are compared after both ran (a live feed cannot
// be played twice the same, so the timed runs' own fixes are compared): at least
// 95 % of the cycles written must reach each side, and every fix both received
// (by source and time of day) must have the same position within 1e-7 degree
// (both parse the same digits of minutes); otherwise the bench returns 1.
// Needs gpsd and gpspipe on the PATH (or in /usr/sbin), and the datum file:
// run with TARVOLIN_DATA pointing at <build>/data.
#include <benchmark/benchmark.h>

#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/sentencia_nmea.h"
#include "bench/ratio_report.h"
#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "geodesy/datum.h"
#include "live/control_flota.h"
#include "live/thread_tiempo_real.h"
#include "platform/serial.h"
#include "platform/ui_queue.h"
#include "services/config.h"
#include "services/config_puertos.h"

namespace {

using Reloj = std::chrono::steady_clock;
constexpr int kFuentes = 3;
constexpr int kCiclos = 150;   // per source and run: 15 s at 10 Hz
constexpr int kCalentar = 20;  // cycles before the measure (gpsd learns the cycle)

struct Pty {
  int master = -1;
  std::string ruta;
  Pty() {
    int esclavo = -1;
    char nombre[256];
    if (::openpty(&master, &esclavo, nombre, nullptr, nullptr) != 0) return;
    termios t{};
    ::tcgetattr(esclavo, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(esclavo, TCSANOW, &t);
    // gpsd started as root reads as its own unprivileged user.
    ::fchmod(esclavo, 0666);
    ruta = nombre;
    ::close(esclavo);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
};

std::string Con_Suma(const std::string& cuerpo) {
  char cs[8];
  std::snprintf(cs, sizeof cs, "*%02X\r\n", Checksum_NMEA(cuerpo.data(), cuerpo.data() + cuerpo.size()));
  return "$" + cuerpo + cs;
}

// Cycle `k` of source `f`, `inicio` the first cycle's time (milliseconds since
// 1970, the fixes being near the program's clock): its sentences, and its time
// of day in milliseconds.
std::string Ciclo(int f, int k, int64_t inicio, int64_t& ms_dia) {
  const int64_t ms = inicio + k * 100;
  ms_dia = ms % (86400 * 1000);
  const time_t s = static_cast<time_t>(ms / 1000);
  tm u{};
  ::gmtime_r(&s, &u);
  char hora[40], fecha[40], lat[16], cuerpo[160];
  std::snprintf(hora, sizeof hora, "%02d%02d%02d.%02d", u.tm_hour, u.tm_min, u.tm_sec,
                static_cast<int>(ms % 1000 / 10));
  std::snprintf(fecha, sizeof fecha, "%02d%02d%02d", u.tm_mday, u.tm_mon + 1, u.tm_year % 100);
  std::snprintf(lat, sizeof lat, "42%07.4f", 10.0 + k * 0.0005);
  std::string t;
  std::snprintf(cuerpo, sizeof cuerpo, "GPRMC,%s,A,%s,N,00%d30.0000,E,12.0,90.0,%s,,", hora, lat, f, fecha);
  t += Con_Suma(cuerpo);
  std::snprintf(cuerpo, sizeof cuerpo, "GPGGA,%s,%s,N,00%d30.0000,E,1,08,0.9,300.0,M,50.0,M,,", hora, lat, f);
  t += Con_Suma(cuerpo);
  return t;
}

// The writer: the three sources at 10 Hz, a third of a period apart; the time
// of each GGA's write by (source, time of day).
class Escritor {
 public:
  explicit Escritor(Pty (&ptys)[kFuentes]) : ptys_(ptys) {}
  // Writes kCalentar + kCiclos cycles of each source; the first kCalentar are
  // not measured (gpsd learns which sentence ends a cycle).
  void Corre() {
    inicio_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() / 100 * 100;
    auto siguiente = Reloj::now();
    for (int k = 0; k < kCalentar + kCiclos; ++k)
      for (int f = 0; f < kFuentes; ++f) {
        siguiente += std::chrono::microseconds(100000 / kFuentes);
        std::this_thread::sleep_until(siguiente);
        int64_t ms = 0;
        const std::string t = Ciclo(f, k, inicio_, ms);
        if (k >= kCalentar) {
          std::lock_guard<std::mutex> l(m_);
          escrito_[{f, ms}] = Reloj::now();
        }
        if (::write(ptys_[f].master, t.data(), t.size()) != static_cast<ssize_t>(t.size())) std::abort();
      }
  }
  // The cycle a fix's time of day belongs to (the fixes of two runs are compared
  // cycle by cycle: each run starts at its own time).
  int64_t Ciclo_De(int64_t ms) const {
    constexpr int64_t kDia = 86400 * 1000;
    return (ms - inicio_ % kDia + kDia) % kDia / 100;
  }
  // Microseconds from the write of (source, time of day) to now; negative when
  // unknown or not measured.
  double Latencia(int f, int64_t ms, Reloj::time_point ahora) {
    std::lock_guard<std::mutex> l(m_);
    const auto it = escrito_.find({f, ms});
    if (it == escrito_.end()) return -1;
    return std::chrono::duration<double, std::micro>(ahora - it->second).count();
  }

 private:
  Pty (&ptys_)[kFuentes];
  std::atomic<int64_t> inicio_{0};  // the first cycle's time, milliseconds since 1970
  std::mutex m_;
  std::map<std::pair<int, int64_t>, Reloj::time_point> escrito_;
};

double Percentil(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

struct Cifras {
  double mediana_us = 0, p99_us = 0;
};
std::map<std::string, Cifras> cifras;

// The fixes a side received: (source, cycle) -> (latitude, longitude).
using Fijos = std::map<std::pair<int, int64_t>, std::pair<double, double>>;
std::map<std::string, Fijos> fijos_recibidos;

void Publica(benchmark::State& state, const char* nombre, const std::vector<double>& us) {
  const Cifras c{Percentil(us, 0.5), Percentil(us, 0.99)};
  cifras[nombre] = c;
  state.counters["median_us"] = c.mediana_us;
  state.counters["p99_us"] = c.p99_us;
  state.counters["fixes"] = static_cast<double>(us.size());
  state.SetIterationTime(c.mediana_us / 1e6);
}

void GpsSourcesOurs(benchmark::State& state) {
  Pty ptys[kFuentes];
  platform::SetSerialDevicePatterns({ptys[0].ruta, ptys[1].ruta, ptys[2].ruta});
  Config().GravarTrack_MovingMap.Set(false);
  Config().Voice_Message_GPS_Connect.Set(false);
  TConfigPuerto config[kFuentes];
  TProtocoloNMEA nmea[kFuentes];
  auto cola = std::make_shared<platform::UiQueue>();
  cola->OpenWindow(1);
  for (auto _ : state) {
    TControlFlota flota(nullptr, nullptr);
    for (int f = 0; f < kFuentes; ++f) {
      config[f].puerto = f;
      flota.Arranca_Fuente(std::make_unique<TThreadTiempoReal>(f, &flota, config[f], &nmea[f]),
                           std::make_shared<TEventoGPShWin>(cola, 1));
    }
    Escritor escritor(ptys);
    std::atomic<bool> fin{false};
    std::vector<double> us;
    Fijos& fijos = fijos_recibidos["ours"];
    std::thread ui([&] {
      int64_t visto[kFuentes] = {-1, -1, -1};
      while (!fin.load()) {
        cola->Wait(20, nullptr);
        platform::Message m;
        while (cola->TakePosted(m)) {
          const auto ahora = Reloj::now();
          for (int f = 0; f < kFuentes; ++f) {
            const TDatosGPSActual a = flota.Hilo(f)->Actual();
            const int64_t ms = std::llround(a.time.ToSeconds() * 1000.0) % (86400 * 1000);
            if (ms == visto[f] || !a.fix_valid) continue;
            visto[f] = ms;
            const double l = escritor.Latencia(f, ms, ahora);
            if (l < 0) continue;
            us.push_back(l);
            fijos[{f, escritor.Ciclo_De(ms)}] = {a.position.lat, a.position.lon};
          }
        }
      }
    });
    escritor.Corre();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fin.store(true);
    ui.join();
    flota.Para_Fuentes(-1);
    Publica(state, "ours", us);
  }
}

// The value of "key":number in a JSON line (NAN when absent).
double Numero_Json(const std::string& linea, const char* clave) {
  const std::string k = std::string("\"") + clave + "\":";
  const size_t i = linea.find(k);
  return i == std::string::npos ? NAN : std::atof(linea.c_str() + i + k.size());
}

// Runs a program with its output on a pipe; the pid, and the read end.
pid_t Lanza(const std::vector<std::string>& args, int* salida) {
  int p[2] = {-1, -1};
  if (salida != nullptr && ::pipe(p) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (salida != nullptr) {
      ::dup2(p[1], 1);
      ::close(p[0]);
      ::close(p[1]);
    }
    std::vector<char*> v;
    for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    ::execvp(v[0], v.data());
    ::_exit(127);
  }
  if (salida != nullptr) {
    ::close(p[1]);
    *salida = p[0];
  }
  return pid;
}

void Termina(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// The value of "key":"..." in a JSON line ("" when absent).
std::string Texto_Json(const std::string& linea, const char* clave) {
  const std::string k = std::string("\"") + clave + "\":\"";
  const size_t i = linea.find(k);
  if (i == std::string::npos) return "";
  const size_t j = linea.find('"', i + k.size());
  return j == std::string::npos ? "" : linea.substr(i + k.size(), j - i - k.size());
}

void GpsSourcesGpsd(benchmark::State& state) {
  Pty ptys[kFuentes];
  const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const std::string control = dir + "/tarvolin-bench-gpsd-" + std::to_string(::getpid()) + ".sock";
  const std::string puerto = std::to_string(20000 + ::getpid() % 20000);
  const char* gpsd = ::access("/usr/sbin/gpsd", X_OK) == 0 ? "/usr/sbin/gpsd" : "gpsd";
  for (auto _ : state) {
    // Without -G gpsd listens on the loopback address only.
    const pid_t servidor = Lanza({gpsd, "-N", "-n", "-b", "-F", control, "-S", puerto, ptys[0].ruta, ptys[1].ruta,
                                  ptys[2].ruta},
                                 nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int fd = -1;
    const pid_t cliente = Lanza({"gpspipe", "-w", "127.0.0.1:" + puerto}, &fd);
    Escritor escritor(ptys);
    std::vector<double> us;
    Fijos& fijos = fijos_recibidos["gpsd"];
    std::map<std::string, int> fuente;
    for (int f = 0; f < kFuentes; ++f) fuente[ptys[f].ruta] = f;
    std::thread lector([&] {
      std::string pendiente;
      char buf[4096];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        const auto ahora = Reloj::now();
        pendiente.append(buf, static_cast<size_t>(n));
        for (size_t e; (e = pendiente.find('\n')) != std::string::npos; pendiente.erase(0, e + 1)) {
          const std::string linea = pendiente.substr(0, e);
          if (linea.find("\"class\":\"TPV\"") == std::string::npos) continue;
          const auto it = fuente.find(Texto_Json(linea, "device"));
          const std::string hora = Texto_Json(linea, "time");  // 2024-06-01T10:00:02.300Z
          if (it == fuente.end() || hora.size() < 23) continue;
          const int64_t ms = ((std::stoi(hora.substr(11, 2)) * 60 + std::stoi(hora.substr(14, 2))) * 60) * 1000 +
                             std::llround(std::stod(hora.substr(17, 6)) * 1000.0);
          const double l = escritor.Latencia(it->second, ms, ahora);
          if (l < 0) continue;
          us.push_back(l);
          fijos[{it->second, escritor.Ciclo_De(ms)}] = {Numero_Json(linea, "lat"), Numero_Json(linea, "lon")};
        }
      }
    });
    escritor.Corre();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Termina(cliente);
    lector.join();
    ::close(fd);
    Termina(servidor);
    ::unlink(control.c_str());
    if (us.empty()) state.SkipWithError("no fix came through gpsd and gpspipe");
    Publica(state, "gpsd", us);
  }
}

BENCHMARK(GpsSourcesOurs)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(GpsSourcesGpsd)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// The fixes of both runs compared: enough of the cycles on each side, and the
// same position wherever both have a fix.
bool SameFixes() {
  constexpr double kTolerancia = 1e-7, kParte = 0.95;
  const Fijos& o = fijos_recibidos["ours"];
  const Fijos& g = fijos_recibidos["gpsd"];
  double peor = 0;
  long comunes = 0;
  for (const auto& [clave, p] : o) {
    const auto it = g.find(clave);
    if (it == g.end()) continue;
    ++comunes;
    const double d = std::fmax(std::fabs(p.first - it->second.first), std::fabs(p.second - it->second.second));
    if (!(d <= peor)) peor = d;
  }
  const double escritos = kFuentes * kCiclos;
  const bool igual = peor <= kTolerancia && static_cast<double>(o.size()) >= kParte * escritos &&
                     static_cast<double>(g.size()) >= kParte * escritos;
  std::fprintf(igual ? stdout : stderr,
               "fixes received of %.0f written: ours %zu, gpsd %zu (at least %.0f %% each), %ld by both; largest "
               "position difference %.2g degree, tolerance %.0e%s\n",
               escritos, o.size(), g.size(), 100 * kParte, comunes, peor, kTolerancia,
               igual ? "" : ": the fixes differ");
  return igual;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  setenv("TARVOLIN_CONFIG_DIR", (std::string(tmp ? tmp : "/tmp") + "/tarvolin-bench-gps").c_str(), 0);
  DString error;
  if (!ListaDatums().Lee_Datums(error)) {
    std::fprintf(stderr, "%s\n", error.Text());
    return 1;
  }
  const int r = bench::RunWithRatios(
      argc, argv, {{"GpsSourcesOurs/iterations:1/manual_time", "GpsSourcesGpsd/iterations:1/manual_time"}});
  if (cifras.count("ours") && cifras.count("gpsd") && cifras["ours"].p99_us > 0)
    std::printf("  99th percentile: gpsd %.0f us, ours %.0f us, ratio %.2f\n", cifras["gpsd"].p99_us,
                cifras["ours"].p99_us, cifras["gpsd"].p99_us / cifras["ours"].p99_us);
  // Both sides must have run for their fixes to be compared.
  if (!fijos_recibidos.count("ours") || !fijos_recibidos.count("gpsd")) {
    std::printf("fixes not compared: only one side ran\n");
    return r;
  }
  if (!SameFixes()) return 1;
  return r;
}
