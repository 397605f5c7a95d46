// The live-position sender, against the scripted live-tracking servers of the
// tests (tests/data/live_tracking_server.py, TLS under a throwaway CA that
// openssl makes at start), all on 127.0.0.1:
//  - Backlog: 1,000 held records handed to a logged-in sender, timed until the
//    ring is empty (14 frames, each on a TLS connection of its own, each
//    acknowledged). Reference: a bare OpenSSL client writing the same 14 frames
//    to the same receiver the same way (a verified TLS connection per frame, the
//    acknowledgement read before the next), its context made once beforehand.
//    The frames both sides deliver are compared before anything is timed. The aim
//    is under a second.
//  - Intake: the real-time thread's call that takes a fix into the fleet (the own
//    mobile records and hands batches to the sender), per fix, with sending off
//    and with sending on while the receiver stalls (it takes the connection and
//    never answers, so the sender sits in its send), in alternating blocks of
//    the same run. The two must match within noise: sending never holds the
//    real-time thread up. The settings a fix writes (the last position, the
//    odometer) are written and synced as in use, in a scratch settings folder:
//    they make the worst case of both.
// Prints per-repetition figures, then the medians over the repetitions.
// Needs python3 and openssl (the servers and their certificates).
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/datum_list.h"
#include "live/control_flota.h"
#include "live/mlp_tramas.h"
#include "live/thread_envio_mlp.h"
#include "services/config.h"
#include "tests/common/script_server.h"
#include "tests/common/silent_listener.h"

namespace {

using Reloj = std::chrono::steady_clock;
constexpr int kBacklog = 1000;
constexpr uint32_t kLogin = 4321;
constexpr int kFijas = 40000;  // fixes timed per repetition, half with sending on
constexpr int kBloque = 1000;  // fixes between switches of sending
constexpr int kPrevias = 200;  // fixes before the timing (the mobile, its track, the sender's start)

std::string g_dir;                              // scratch folder: certificates, server logs
std::unique_ptr<testenv::ScriptServer> g_login;  // HTTPS login service
std::map<std::string, std::vector<double>> g_cifras;  // per-repetition figures by name

// Ends the run with an error, said on stderr too (a repetition that fails stops
// the benchmark library before it prints the run).
void Falla(benchmark::State& state, const char* por_que) {
  std::fprintf(stderr, "%s\n", por_que);
  state.SkipWithError(por_que);
}

// How long the senders made wait on a connection or an answer (ms).
int g_conexion_ms = 30000, g_espera_ms = 60000;

// A sender that tells when a send has ended (status "Ok" or "Err").
class Emisor : public TThreadEnvioPuntosMLP {
 public:
  Emisor() {
    Pon_Autoridades((g_dir + "ca.pem").c_str());
    Pon_Tiempos(g_conexion_ms, g_espera_ms);
  }
  ~Emisor() override { Para(); }
  // Waits for the end of the next send; true when it was good.
  bool Espera_Fin() {
    std::unique_lock<std::mutex> l(m_);
    c_.wait(l, [&] { return !fin_.empty(); });
    const bool ok = fin_ == "Ok";
    fin_.clear();
    return ok;
  }
  std::string Ultimo() {
    std::lock_guard<std::mutex> l(m_);
    return ultimo_;
  }

 protected:
  void Estado_Cambiado(const DString& e) override {
    std::lock_guard<std::mutex> l(m_);
    ultimo_ = e.Text();
    if (ultimo_ == "Ok" || ultimo_ == "Err" || ultimo_ == "Log Err.") {
      fin_ = ultimo_;
      c_.notify_all();
    }
  }

 private:
  std::mutex m_;
  std::condition_variable c_;
  std::string fin_, ultimo_;
};

std::vector<TMLP_data> Registros(int n) {
  std::vector<TMLP_data> r(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    r[i].tiempo = static_cast<uint32_t>(800000000 + i);
    r[i].latitud = 4150000 + i * 13;
    r[i].longitud = -225000 - i * 17;
    r[i].altitud = static_cast<int16_t>(100 + i % 1000);
  }
  return r;
}

// The frames of the backlog, oldest first, as the sender cuts them.
std::vector<std::string> Tramas(const std::vector<TMLP_data>& r) {
  std::vector<std::string> t;
  for (size_t i = 0; i < r.size(); i += TThreadEnvioPuntosMLP::kPorTrama) {
    const int n = static_cast<int>(std::min<size_t>(TThreadEnvioPuntosMLP::kPorTrama, r.size() - i));
    DString trama, error;
    int len = 0;
    genera_trama_MLP(r.data() + i, n, kLogin, trama, len, kTramaMLPPosiciones, error);
    t.emplace_back(trama.Text(), static_cast<size_t>(len));
  }
  return t;
}

// The frame receiver that acknowledges every frame, over TLS.
std::unique_ptr<testenv::ScriptServer> Receptor(const std::string& log) {
  std::remove(log.c_str());
  auto s = std::make_unique<testenv::ScriptServer>(
      std::vector<std::string>{"--role", "mlp", "--log", log, "--answers", "ack", "--cert", g_dir + "ip.pem", "--key",
                               g_dir + "ip.key"},
      "live_tracking_server.py");
  if (s->port() <= 0) std::fprintf(stderr, "frame receiver: %s\n", s->why().c_str());
  return s;
}

void Apunta_A(int port, bool tls) {
  const std::string host = std::string(tls ? "tls://" : "") + "127.0.0.1:" + std::to_string(port);
  Config().GPRS_Sending_Host.Set(host.c_str());
}

// ---- Backlog ----

// A sender logged in by a first send of one record, so the backlog finds it
// ready as after a gap in the network.
std::unique_ptr<Emisor> Emisor_Listo() {
  auto e = std::make_unique<Emisor>();
  const auto r = Registros(1);
  e->Envia(r.data(), 1);
  if (!e->Espera_Fin()) return nullptr;
  return e;
}

// One verified TLS connection to 127.0.0.1:port: the frame written, the
// acknowledgement read. False when anything fails.
bool Trama_OpenSSL(SSL_CTX* ctx, int port, const std::string& trama) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
    if (SSL_connect(ssl) == 1 && SSL_write(ssl, trama.data(), static_cast<int>(trama.size())) > 0) {
      unsigned char acuse[6];
      size_t leidos = 0;
      while (leidos < sizeof acuse) {
        const int n = SSL_read(ssl, acuse + leidos, static_cast<int>(sizeof acuse - leidos));
        if (n <= 0) break;
        leidos += static_cast<size_t>(n);
      }
      static const unsigned char kAcuse[6] = {0x01, 0x00, 0x01, 0x0A, 0x0B, 0x0F};
      ok = leidos == sizeof acuse && std::equal(acuse, acuse + 6, kAcuse);
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }
  ::close(fd);
  return ok;
}

SSL_CTX* Contexto_OpenSSL() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx, (g_dir + "ca.pem").c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  return ctx;
}

double Desde_ms(Reloj::time_point a) { return std::chrono::duration<double, std::milli>(Reloj::now() - a).count(); }

// Each run times the sender's backlog and the OpenSSL client's, one after the
// other (the first in turn), each to a receiver of its own, so a busy machine
// weighs on both alike.
void Backlog(benchmark::State& state) {
  auto receptor = Receptor(g_dir + "backlog-ours.log");
  auto receptor_ssl = Receptor(g_dir + "backlog-openssl.log");
  Apunta_A(receptor->port(), true);
  auto e = Emisor_Listo();
  if (e == nullptr) {
    Falla(state, "the sender could not log in or send");
    return;
  }
  SSL_CTX* ctx = Contexto_OpenSSL();
  const auto r = Registros(kBacklog);
  const auto tramas = Tramas(r);
  static int turno = 0;
  double ms[2] = {0, 0};
  for (auto _ : state) {
    for (int lado = turno % 2, n = 0; n < 2; ++n, lado = 1 - lado) {
      const auto a = Reloj::now();
      if (lado == 0) {
        e->Envia(r.data(), kBacklog);
        if (!e->Espera_Fin() || e->Retenidos() != 0) Falla(state, "the backlog did not leave");
      } else {
        for (const std::string& t : tramas)
          if (!Trama_OpenSSL(ctx, receptor_ssl->port(), t)) Falla(state, "a frame was not acknowledged");
      }
      ms[lado] = Desde_ms(a);
    }
  }
  ++turno;
  SSL_CTX_free(ctx);
  state.counters["ours_ms"] = ms[0];
  state.counters["openssl_ms"] = ms[1];
  g_cifras["backlog_ours_ms"].push_back(ms[0]);
  g_cifras["backlog_openssl_ms"].push_back(ms[1]);
}

// Both sides deliver the same frames: one backlog each, the receivers' logs compared.
bool Mismas_Tramas() {
  std::vector<std::vector<std::string>> vistas;
  for (const char* lado : {"ours", "openssl"}) {
    const std::string log = g_dir + "check-" + lado + ".log";
    auto receptor = Receptor(log);
    if (std::string(lado) == "ours") {
      Apunta_A(receptor->port(), true);
      auto e = Emisor_Listo();
      const auto r = Registros(kBacklog);
      if (e == nullptr) return false;
      e->Envia(r.data(), kBacklog);
      if (!e->Espera_Fin()) return false;
    } else {
      SSL_CTX* ctx = Contexto_OpenSSL();
      // The one-record frame of the sender's first send, then the backlog.
      bool ok = Trama_OpenSSL(ctx, receptor->port(), Tramas(Registros(1))[0]);
      for (const std::string& t : Tramas(Registros(kBacklog))) ok = ok && Trama_OpenSSL(ctx, receptor->port(), t);
      SSL_CTX_free(ctx);
      if (!ok) return false;
    }
    vistas.push_back(testenv::LogLines(log, "FRAME "));
  }
  return vistas[0].size() == 15 && vistas[0] == vistas[1];
}

// ---- Intake ----

// The stalled receiver and the sender made at the first fix, which waits on it
// longer than any run takes (a slow build's included). When this goes, the
// receiver goes first (its reset ends the sender's wait), then the sender.
struct Envio_Parado {
  std::unique_ptr<testenv::SilentListener> receptor = std::make_unique<testenv::SilentListener>();
  Envio_Parado() {
    Apunta_A(receptor->port(), true);
    g_conexion_ms = g_espera_ms = 600000;
  }
  ~Envio_Parado() {
    receptor.reset();
    TEmisorPosiciones::Libera();
    g_conexion_ms = 30000;
    g_espera_ms = 60000;
  }
};

TDatosGPSActual Fix(int k, double t0) {
  TDatosGPSActual f;
  // 15 m/s eastwards, 10 fixes a second.
  f.position.lat = 42.0001;
  f.position.lon = 1.0 + k * 1.5 / 100.0 * 0.00121;
  f.altitude = 300.0f;
  f.time.FromSeconds(t0 + k * 0.1);
  f.fix_valid = 1;
  f.satellites = 8;
  return f;
}

double Percentil(std::vector<double>& v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

// The fixes of one run, in blocks of kBloque that switch sending off and on in
// turn, so both see the same track, the same process and the same moment of a
// busy machine; each fix's intake time goes to the figures of its block's mode.
void Intake(benchmark::State& state) {
  Config().GravarTrack_MovingMap.Set(true);
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(2);
  Config().GPRS_Sending_Timing.Set(1);
  Config().GPRS_Sending_Enabled.Set(true);
  Envio_Parado parado;
  // Fix times end about now: the oldest lies well within what a mobile accepts.
  const double t0 = std::floor(static_cast<double>(std::time(nullptr))) - (kPrevias + kFijas) * 0.1;
  std::vector<double> us[2];
  bool parado_al_final = false;
  {
    TControlFlota flota(nullptr, nullptr);
    int k = 0;
    for (; k < kPrevias; ++k) flota.Anyade_Punto(0, Fix(k, t0));
    // The first batch went at the first fix; wait until the sender sits in the
    // stalled send ("Snd:n").
    auto* e = static_cast<Emisor*>(TEmisorPosiciones::Existente());
    const auto limite = Reloj::now() + std::chrono::seconds(30);
    while (e != nullptr && e->Ultimo().rfind("Snd:", 0) != 0 && Reloj::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (e == nullptr || e->Ultimo().rfind("Snd:", 0) != 0) {
      Falla(state, "the sender did not reach the stalled receiver");
      return;
    }
    // No periodic save of the live track during the run: it comes once a minute.
    flota.Retorna_Movil(0)->ultimo_guardado.SetNow();
    for (auto _ : state) {
      for (int bloque = 0; bloque < kFijas / kBloque; ++bloque) {
        const int modo = bloque % 2;
        state.PauseTiming();
        Config().GPRS_Sending_Enabled.Set(modo == 1);
        state.ResumeTiming();
        for (int i = 0; i < kBloque; ++i, ++k) {
          const TDatosGPSActual f = Fix(k, t0);
          const auto a = Reloj::now();
          benchmark::DoNotOptimize(flota.Anyade_Punto(0, f));
          const auto b = Reloj::now();
          us[modo].push_back(std::chrono::duration<double, std::micro>(b - a).count());
        }
      }
    }
    parado_al_final = e->Ultimo().rfind("Snd:", 0) == 0;
  }
  if (!parado_al_final) Falla(state, "the sender left the stalled send during the run");
  const char* nombres[2] = {"off", "on"};
  for (int modo = 0; modo < 2; ++modo) {
    const std::string n = nombres[modo];
    const double mediana = Percentil(us[modo], 0.5), p99 = Percentil(us[modo], 0.99);
    state.counters[n + "_median_us"] = mediana;
    state.counters[n + "_p99_us"] = p99;
    state.counters[n + "_worst_us"] = us[modo].back();
    g_cifras["intake_" + n + "_median_us"].push_back(mediana);
    g_cifras["intake_" + n + "_p99_us"].push_back(p99);
  }
  state.SetItemsProcessed(state.iterations() * kFijas);
}

BENCHMARK(Backlog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(15);
BENCHMARK(Intake)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

double Mediana(std::vector<double> v) { return v.empty() ? 0 : Percentil(v, 0.5); }

// The scratch folder, the certificates, the login service and the settings
// every benchmark shares; false, with the reason on stderr, when one fails.
bool Prepara() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp ? tmp : "/tmp") + "/tarvolin-bench-sending/";
  std::filesystem::remove_all(base);
  setenv("TARVOLIN_CONFIG_DIR", (base + "config").c_str(), 0);
  g_dir = base + "servers/";
  if (!bench::LoadDatums()) return false;
  if (!testenv::MakeTestCertificates(g_dir)) {
    std::fprintf(stderr, "openssl could not make the test certificates\n");
    return false;
  }
  const std::string login = g_dir + "login.txt";
  std::ofstream(login) << "imei=" << kLogin << "&id=dev-bench";
  g_login = std::make_unique<testenv::ScriptServer>(
      std::vector<std::string>{"--role", "http", "--log", g_dir + "http.log", "--cert", g_dir + "ip.pem", "--key",
                               g_dir + "ip.key", "--login-file", login},
      "live_tracking_server.py");
  if (g_login->port() <= 0) {
    std::fprintf(stderr, "login service: %s\n", g_login->why().c_str());
    return false;
  }
  TConfig& c = Config();
  // The live tracks the intake records go to the scratch folder too.
  std::filesystem::create_directories(base + "tracks");
  c.Vuelos_moving_map.Set((base + "tracks/").c_str());
  c.GPRS_Web_Host.Set(("127.0.0.1:" + std::to_string(g_login->port())).c_str());
  c.GPRS_Sending_Id.Set("dev-bench");
  c.GPRS_Envia_por_web.Set(0);
  c.GPRS_Sending_Enabled.Set(true);
  TEmisorPosiciones::Instala_Fabrica([]() -> TEmisorPosiciones* { return new Emisor; });
  if (!Mismas_Tramas()) {
    std::fprintf(stderr, "the sender and the OpenSSL client did not deliver the same frames\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Prepara()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nmedians over the repetitions\n");
  for (auto& [nombre, v] : g_cifras) std::printf("  %-24s %10.3f  (%zu runs)\n", nombre.c_str(), Mediana(v), v.size());
  // Each ratio: the first figure's median over the second's.
  static const char* const kCocientes[][2] = {{"backlog_openssl_ms", "backlog_ours_ms"},
                                              {"intake_on_median_us", "intake_off_median_us"},
                                              {"intake_on_p99_us", "intake_off_p99_us"}};
  for (const auto& q : kCocientes) {
    if (g_cifras.count(q[0]) && g_cifras.count(q[1]) && Mediana(g_cifras[q[1]]) > 0)
      std::printf("  %s / %s = %.2f\n", q[0], q[1], Mediana(g_cifras[q[0]]) / Mediana(g_cifras[q[1]]));
  }
  TEmisorPosiciones::Libera();
  g_login.reset();
  return 0;
}
