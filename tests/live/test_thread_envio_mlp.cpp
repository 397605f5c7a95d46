// The live-position sender against scripted servers on 127.0.0.1
// (tests/data/live_tracking_server.py): an HTTPS login service under a test CA,
// an MLP receiver over TCP or TLS that logs every frame and answers as told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/lector_nmea.h"
#include "live/mlp_tramas.h"
#include "live/movil_moving_map.h"
#include "live/thread_envio_mlp.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/common/script_server.h"
#include "tests/common/silent_listener.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/elements/elements_util.h"
#include "tests/live/movil_util.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tracks/vol_gps.h"

namespace {

const char kDispositivo[] = "dev-0a1b2c3d";

std::string Hex(const DString& bytes, int n) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes.Text()[i]);
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

std::vector<TMLP_data> Registros(int n, int desde = 0) {
  std::vector<TMLP_data> r(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    r[i].tiempo = static_cast<uint32_t>(800000000 + desde + i);
    r[i].latitud = 4150000 + desde + i;
    r[i].longitud = -225000 - (desde + i);
    r[i].altitud = static_cast<int16_t>(100 + (desde + i) % 1000);
  }
  return r;
}

// The frame the receiver must get for these records, as hex.
std::string TramaEsperada(const std::vector<TMLP_data>& r, size_t desde, size_t n, uint32_t id) {
  DString t, e;
  int len = 0;
  EXPECT_EQ(genera_trama_MLP(r.data() + desde, static_cast<int>(n), id, t, len, kTramaMLPPosiciones, e), 1);
  return Hex(t, len);
}

// A sender whose status words are kept in order.
class Emisor : public TThreadEnvioPuntosMLP {
 public:
  ~Emisor() override { Para(); }
  std::vector<std::string> Historia() {
    std::lock_guard<std::mutex> l(m_);
    return historia_;
  }
  // Waits until `n` sends (Ok or a failure's word) or a fatal error have ended.
  bool Espera_Envios(int n) {
    return testenv::WaitUntil([&] {
      std::lock_guard<std::mutex> l(m_);
      return finales_ >= n || fatal_;
    });
  }

 protected:
  void Estado_Cambiado(const DString& e) override {
    std::lock_guard<std::mutex> l(m_);
    historia_.push_back(e.Text());
    const std::string t = e.Text();
    if (t == "Log Err.") fatal_ = true;
    else if (t != "Thr" && t != "Log.." && t.rfind("Snd:", 0) != 0) ++finales_;
  }

 private:
  std::mutex m_;
  std::vector<std::string> historia_;
  int finales_ = 0;
  bool fatal_ = false;
};

class EnvioMlp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(testenv::ScratchDir() + "envio-mlp/");
    std::filesystem::remove_all(*dir_);
    certificados_ = testenv::MakeTestCertificates(*dir_);
  }
  static void TearDownTestSuite() { delete dir_; }

  void SetUp() override {
    ASSERT_TRUE(certificados_) << "openssl could not make the test certificates";
    login_ = *dir_ + "login.txt";
    import_ = *dir_ + "import.txt";
    Respuesta_Login(std::string("imei=4321&id=") + kDispositivo + "&login=someone");
    Respuesta_Import("OK\n");
    log_http_ = *dir_ + Nombre() + "-http.log";
    std::remove(log_http_.c_str());
    http_ = std::make_unique<testenv::ScriptServer>(
        std::vector<std::string>{"--role", "http", "--log", log_http_, "--cert", *dir_ + "ip.pem", "--key",
                                 *dir_ + "ip.key", "--login-file", login_, "--import-file", import_},
        "live_tracking_server.py");
    ASSERT_GT(http_->port(), 0) << http_->why();
    TConfig& c = Config();
    c.GPRS_Web_Host.Set(("127.0.0.1:" + std::to_string(http_->port())).c_str());
    c.GPRS_Import_Host.Set("");
    c.GPRS_Sending_Id.Set(kDispositivo);
    c.GPRS_Envia_por_web.Set(0);
    c.GPRS_Sending_Timing.Set(30);
    c.GPRS_Sending_Enabled.Set(true);
  }

  // The test's name as a file name (a parameterised test's name holds a '/').
  std::string Nombre() {
    std::string n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(n.begin(), n.end(), '/', '_');
    return n;
  }

  // Starts the frame receiver with its answers ("ack", "none", ...), over TLS
  // with a certificate of the test CA when `cert` names one ("ip" or "other").
  // A held acknowledgement ("holdack") waits until the file `liberar` exists.
  void Receptor(const std::string& respuestas, const char* cert = nullptr, const std::string& liberar = "") {
    log_mlp_ = *dir_ + Nombre() + "-mlp.log";
    std::remove(log_mlp_.c_str());
    std::vector<std::string> a = {"--role", "mlp", "--log", log_mlp_, "--answers", respuestas};
    if (!liberar.empty()) a.insert(a.end(), {"--release-file", liberar});
    if (cert != nullptr) {
      for (const std::string& s : {std::string("--cert"), *dir_ + cert + ".pem", std::string("--key"), *dir_ + cert + ".key"})
        a.push_back(s);
    }
    mlp_ = std::make_unique<testenv::ScriptServer>(a, "live_tracking_server.py");
    ASSERT_GT(mlp_->port(), 0) << mlp_->why();
    const std::string host = std::string(cert != nullptr ? "tls://" : "") + "127.0.0.1:" + std::to_string(mlp_->port());
    Config().GPRS_Sending_Host.Set(host.c_str());
  }

  void Respuesta_Login(const std::string& texto) { std::ofstream(login_, std::ios::trunc) << texto; }
  void Respuesta_Import(const std::string& texto) { std::ofstream(import_, std::ios::trunc) << texto; }

  std::unique_ptr<Emisor> Nuevo() {
    auto e = std::make_unique<Emisor>();
    e->Pon_Autoridades((*dir_ + "ca.pem").c_str());
    e->Pon_Tiempos(20000, 20000);
    return e;
  }

  std::vector<std::string> Tramas() { return testenv::LogLines(log_mlp_, "FRAME "); }

  static std::string* dir_;
  static bool certificados_;
  std::string login_, import_, log_http_, log_mlp_;
  std::unique_ptr<testenv::ScriptServer> http_, mlp_;
};

std::string* EnvioMlp::dir_ = nullptr;
bool EnvioMlp::certificados_ = false;

TEST_F(EnvioMlp, LogsInOnceThenFramesArriveByteExactAndTheAcknowledgementEmptiesTheRing) {
  Receptor("ack");
  auto e = Nuevo();
  EXPECT_STREQ(e->Estado().Text(), "Off");
  EXPECT_TRUE(e->Puede_Enviar()) << "the first batch goes at once";
  const auto r = Registros(5);
  e->Envia(r.data(), 3);
  ASSERT_TRUE(e->Espera_Envios(1));
  EXPECT_EQ(e->Historia(), (std::vector<std::string>{"Thr", "Log..", "Snd:3", "Ok"}));
  EXPECT_EQ(e->Retenidos(), 0);
  e->Envia(r.data() + 3, 2);
  ASSERT_TRUE(e->Espera_Envios(2));
  EXPECT_EQ(e->Historia().back(), "Ok");
  ASSERT_EQ(Tramas(), (std::vector<std::string>{TramaEsperada(r, 0, 3, 4321), TramaEsperada(r, 3, 2, 4321)}));
  // One login only; the device identifier went percent-encoded, and is nowhere
  // in the program's log.
  const auto gets = testenv::LogLines(log_http_, "GET ");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0], std::string("/loginbroad.php?id=") + kDispositivo);
  const std::string log = testenv::FileText(ProgramLog().Path().Text());
  EXPECT_EQ(log.find(kDispositivo), std::string::npos);
}

TEST_F(EnvioMlp, NoAcknowledgementKeepsTheRecordsForTheNextSend) {
  // No answer, a text, an acknowledgement with a wrong checksum, then a good one
  // that comes in two pieces.
  Receptor("none,garbage,badack,splitack");
  auto e = Nuevo();
  const auto r = Registros(4);
  const char* palabras[] = {"Closed", "No ack", "No ack"};
  for (int i = 0; i < 4; ++i) {
    e->Envia(r.data() + i, 1);
    ASSERT_TRUE(e->Espera_Envios(i + 1));
    if (i == 3) break;
    EXPECT_EQ(e->Historia().back(), palabras[i]) << i;
    EXPECT_EQ(e->Retenidos(), i + 1) << i;
    EXPECT_EQ(e->Errores(), i + 1) << i;
  }
  EXPECT_EQ(e->Historia().back(), "Ok");
  EXPECT_EQ(e->Errores(), 0);
  EXPECT_EQ(e->Retenidos(), 0);
  // Each send carried everything held, oldest first.
  EXPECT_EQ(Tramas(), (std::vector<std::string>{TramaEsperada(r, 0, 1, 4321), TramaEsperada(r, 0, 2, 4321),
                                                TramaEsperada(r, 0, 3, 4321), TramaEsperada(r, 0, 4, 4321)}));
  EXPECT_FALSE(e->Deshabilitado());
  const std::string log = testenv::FileText(ProgramLog().Path().Text());
  EXPECT_NE(log.find("Tcp error: "), std::string::npos);
}

TEST_F(EnvioMlp, TwoHundredHeldRecordsGoAsThreeFramesOldestFirst) {
  Receptor("ack");
  auto e = Nuevo();
  const auto r = Registros(200);
  e->Envia(r.data(), 200);
  ASSERT_TRUE(e->Espera_Envios(1));
  EXPECT_EQ(e->Historia().back(), "Ok");
  EXPECT_EQ(e->Retenidos(), 0);
  EXPECT_EQ(Tramas(), (std::vector<std::string>{TramaEsperada(r, 0, 72, 4321), TramaEsperada(r, 72, 72, 4321),
                                                TramaEsperada(r, 144, 56, 4321)}));
}

TEST_F(EnvioMlp, AFullRingDropsItsOldestAndSaysSo) {
  Receptor("none");
  auto e = Nuevo();
  const auto r = Registros(2000);
  e->Envia(r.data(), 700);
  ASSERT_TRUE(e->Espera_Envios(1));
  EXPECT_EQ(e->Retenidos(), 700);
  e->Envia(r.data() + 700, 400);
  ASSERT_TRUE(e->Espera_Envios(2));
  EXPECT_EQ(e->Retenidos(), 1000);
  // The second send began with record 100: the 100 oldest went.
  ASSERT_EQ(Tramas().size(), 2u);
  EXPECT_EQ(Tramas()[1], TramaEsperada(r, 100, 72, 4321));
  // A batch beyond the ring keeps its newest records.
  e->Envia(r.data(), 1500);
  ASSERT_TRUE(e->Espera_Envios(3));
  EXPECT_EQ(e->Retenidos(), 1000);
  EXPECT_EQ(Tramas()[2], TramaEsperada(r, 500, 72, 4321));
  const std::string log = testenv::FileText(ProgramLog().Path().Text());
  EXPECT_NE(log.find("MLP sending: the ring is full, oldest positions dropped: 100"), std::string::npos);
  EXPECT_NE(log.find("MLP sending: the ring is full, oldest positions dropped: 1500"), std::string::npos);
}

TEST_F(EnvioMlp, FramesGoOverTlsToAVerifiedReceiverOnly) {
  Receptor("ack", "ip");
  auto e = Nuevo();
  const auto r = Registros(4);
  e->Envia(r.data(), 2);
  ASSERT_TRUE(e->Espera_Envios(1));
  EXPECT_EQ(e->Historia().back(), "Ok");
  EXPECT_EQ(Tramas(), std::vector<std::string>{TramaEsperada(r, 0, 2, 4321)});

  // A certificate for another name: nothing is sent, the records stay.
  Receptor("ack", "other");
  e->Envia(r.data() + 2, 1);
  ASSERT_TRUE(e->Espera_Envios(2));
  EXPECT_EQ(e->Historia().back(), "Cert");
  EXPECT_EQ(e->Retenidos(), 1);
  EXPECT_TRUE(Tramas().empty());
  // Without the test CA the receiver is refused as well.
  Receptor("ack", "ip");
  e->Pon_Autoridades("");
  e->Envia(r.data() + 3, 1);
  ASSERT_TRUE(e->Espera_Envios(3));
  EXPECT_EQ(e->Historia().back(), "Cert");
  EXPECT_EQ(e->Retenidos(), 2);
  EXPECT_TRUE(Tramas().empty());
}

// The user's words for a failure of the exchange with `servidor`: the entry of
// "Comunicaciones" naming what happened, then the one saying what became of sending.
std::string Palabras(int entrada, const std::string& servidor, int fin) {
  return std::string(FormatLanguageText(LanguageText("Comunicaciones", entrada).Text(), servidor.c_str()).Text()) + " " +
         LanguageText("Comunicaciones", fin).Text();
}

// Each way a send fails is named: the status word says what failed (it was
// "Err" for all, with the seconds to the retry), the user is told once in words
// what happened and where to mend it (the options' Live tracking page) until a
// send goes, and the log keeps the system's or the TLS library's reason.
TEST_F(EnvioMlp, EachFailureIsNamedInTheCellAndToldOnceInWords) {
  struct Caso {
    const char* palabra;
    int entrada;
    const char* detalle;  // in the log line of the failure
  };
  trtest::Notas notas;
  auto e = Nuevo();
  e->Pon_Tiempos(20000, 1000);
  const auto r = Registros(2);
  int envios = 0;
  size_t avisos = 0;
  std::string servidor;
  const auto Falla = [&](const Caso& c) {
    SCOPED_TRACE(c.palabra);
    const std::string log = ProgramLog().Path().Text();
    const auto antes = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
    // Twice: told once.
    for (int vez = 0; vez < 2; ++vez) {
      e->Envia(r.data() + vez, 1);
      ASSERT_TRUE(e->Espera_Envios(++envios));
      EXPECT_EQ(e->Historia().back(), c.palabra);
      EXPECT_STREQ(e->Estado().Text(), c.palabra);
    }
    ASSERT_EQ(notas.Textos().size(), ++avisos);
    EXPECT_EQ(notas.Textos().back(), Palabras(c.entrada, servidor, 169));
    std::ifstream f(log, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(antes));
    const std::string escrito((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(escrito.find("Tcp error: "), std::string::npos) << escrito;
    EXPECT_NE(escrito.find(c.detalle), std::string::npos) << escrito;
  };
  const auto Apunta = [&](const std::string& direccion) {
    servidor = direccion;
    Config().GPRS_Sending_Host.Set(direccion.c_str());
  };

  // Nobody listens at the port.
  {
    testenv::SilentListener cerrado;
    const int puerto = cerrado.port();
    cerrado.Close();
    Apunta("127.0.0.1:" + std::to_string(puerto));
    ASSERT_NO_FATAL_FAILURE(Falla({"Refused", 160, "Error connect: SOCKET_ERROR (Connection refused)"}));
  }
  Apunta("nosuch.invalid:8082");
  ASSERT_NO_FATAL_FAILURE(Falla({"No host", 159, "Error: Host not found er="}));
  // A certificate for another name; then a receiver that speaks no TLS at all.
  Receptor("ack", "other");
  Apunta("tls://127.0.0.1:" + std::to_string(mlp_->port()));
  ASSERT_NO_FATAL_FAILURE(Falla({"Cert", 161, "certificate"}));
  Receptor("ack");
  Apunta("tls://127.0.0.1:" + std::to_string(mlp_->port()));
  ASSERT_NO_FATAL_FAILURE(Falla({"No TLS", 162, "Error connect TLS: "}));
  {
    testenv::SilentListener mudo;
    Apunta("127.0.0.1:" + std::to_string(mudo.port()));
    ASSERT_NO_FATAL_FAILURE(Falla({"Timeout", 163, "Error recv: SOCKET_ERROR (Connection timed out)"}));
  }
  Receptor("none");
  Apunta("127.0.0.1:" + std::to_string(mlp_->port()));
  ASSERT_NO_FATAL_FAILURE(Falla({"Closed", 164, "No answer from the position receiver."}));
  Receptor("garbage");
  Apunta("127.0.0.1:" + std::to_string(mlp_->port()));
  ASSERT_NO_FATAL_FAILURE(Falla({"No ack", 165, "Tcp error: "}));
  // A send that goes ends the episode: the next failure is told again.
  Receptor("ack");
  e->Envia(r.data(), 1);
  ASSERT_TRUE(e->Espera_Envios(++envios));
  EXPECT_EQ(e->Historia().back(), "Ok");
  EXPECT_EQ(e->Retenidos(), 0);
  Receptor("garbage");
  Apunta("127.0.0.1:" + std::to_string(mlp_->port()));
  ASSERT_NO_FATAL_FAILURE(Falla({"No ack", 165, "Tcp error: "}));
  EXPECT_FALSE(e->Deshabilitado());
}

TEST_F(EnvioMlp, LoginAnswersDecideTheLoginIdOrAFatalError) {
  Receptor("ack");
  struct Caso {
    std::string respuesta;
    uint32_t id;          // 0: fatal
    const char* mensaje;  // of a fatal error
    const char* motivo;   // the service's own, in the user's box
  };
  const std::string propio = std::string("&id=") + kDispositivo;
  const Caso casos[] = {
      {"imei=77&ERROR=late&x=1", 0, "MLP sending err: late", "late"},
      {"ERROR=early\r\nimei=78", 78, "", ""},
      {"imei=79\nlogin=who" + propio, 79, "", ""},
      {"ERROR=No account", 0, "MLP sending err: No account", "No account"},
      {"imei=80&id=somebody-else", 0, "MLP sending err: id not equal", ""},
      {"imei=0", 0, "MLP sending err: Error parsing Tarvolin login.", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.respuesta);
    Respuesta_Login(c.respuesta);
    Config().GPRS_Sending_Enabled.Set(true);
    const size_t antes = Tramas().size();
    auto e = Nuevo();
    const auto r = Registros(1);
    e->Envia(r.data(), 1);
    ASSERT_TRUE(e->Espera_Envios(1));
    if (c.id != 0) {
      EXPECT_EQ(e->Historia().back(), "Ok");
      ASSERT_EQ(Tramas().size(), antes + 1);
      EXPECT_EQ(Tramas().back(), TramaEsperada(r, 0, 1, c.id));
      EXPECT_TRUE(Config().GPRS_Sending_Enabled.Value());
    } else {
      ASSERT_TRUE(testenv::WaitUntil([&] { return e->Terminado(); }));
      EXPECT_EQ(e->Historia(), (std::vector<std::string>{"Thr", "Log..", "Log Err."}));
      EXPECT_STREQ(e->Mensaje_Error().Text(), c.mensaje);
      const std::string servidor = "127.0.0.1:" + std::to_string(http_->port());
      if (*c.motivo == '\0')
        EXPECT_EQ(e->Aviso().Text(), Palabras(166, servidor, 168));
      else
        EXPECT_STREQ(e->Aviso().Text(), FormatLanguageText(Palabras(185, servidor, 168).c_str(), c.motivo).Text());
      EXPECT_TRUE(e->Deshabilitado());
      EXPECT_FALSE(e->Puede_Enviar());
      EXPECT_FALSE(Config().GPRS_Sending_Enabled.Value());
      EXPECT_EQ(Tramas().size(), antes) << "nothing sent";
    }
  }
}

// An https login the server sends on to plain http is refused, and the user
// read only "the log says why". The words now say that the server sent it to a
// plain http address, refused so that nothing goes unencrypted, and that its
// https address belongs in the options; sending is switched off.
TEST_F(EnvioMlp, ALoginSentOnToPlainHttpIsRefusedInWords) {
  uitest::IdiomaCargado idioma;
  Receptor("ack");
  testenv::ScriptServer redirige(
      {"--role", "http", "--log", *dir_ + Nombre() + "-redirect.log", "--cert", *dir_ + "ip.pem", "--key",
       *dir_ + "ip.key", "--login-redirect", "http://127.0.0.1:" + std::to_string(http_->port()) + "/loginbroad.php"},
      "live_tracking_server.py");
  ASSERT_GT(redirige.port(), 0) << redirige.why();
  const std::string web = "127.0.0.1:" + std::to_string(redirige.port());
  Config().GPRS_Web_Host.Set(web.c_str());
  auto e = Nuevo();
  const auto r = Registros(1);
  e->Envia(r.data(), 1);
  ASSERT_TRUE(testenv::WaitUntil([&] { return e->Terminado(); }));
  EXPECT_EQ(e->Aviso().Text(), Palabras(172, web, 168));
  EXPECT_NE(std::string(e->Mensaje_Error().Text()).find("redirected to an unencrypted address"), std::string::npos)
      << e->Mensaje_Error().Text();
  EXPECT_TRUE(e->Deshabilitado());
  EXPECT_FALSE(Config().GPRS_Sending_Enabled.Value());
  EXPECT_EQ(testenv::LogLines(*dir_ + Nombre() + "-redirect.log", "GET ").size(), 1u);
  EXPECT_TRUE(Tramas().empty());
}

TEST_F(EnvioMlp, TheTextFormGoesOverHttpsAndCountsOnlyWhenAcknowledged) {
  Config().GPRS_Envia_por_web.Set(1);
  auto e = Nuevo();
  const auto r = Registros(3);
  Respuesta_Import("<html>maintenance</html>");
  e->Envia(r.data(), 2);
  ASSERT_TRUE(e->Espera_Envios(1));
  EXPECT_EQ(e->Historia().back(), "No ack");
  EXPECT_EQ(e->Retenidos(), 2);
  Respuesta_Import("OK");
  e->Envia(r.data() + 2, 1);
  ASSERT_TRUE(e->Espera_Envios(2));
  EXPECT_EQ(e->Historia().back(), "Ok");
  EXPECT_EQ(e->Retenidos(), 0);
  DString texto;
  ASSERT_EQ(genera_texto_MLP(r.data(), 3, 4321, texto, kTramaMLPPosiciones), 1);
  // The text is one escaped value: its '+' and '|' cannot be read as anything else.
  std::string valor = texto.Text() + 4;
  std::string escapado;
  for (char ch : valor) escapado += ch == '+' ? "%2B" : ch == '|' ? "%7C" : std::string(1, ch);
  const auto gets = testenv::LogLines(log_http_, "GET ");
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[2], "/importtxt.php?dtp=" + escapado);
}

TEST_F(EnvioMlp, ReadyAtOnceThenAfterTheSendingTimeAndTheStatusCountsDown) {
  Receptor("ack");
  platform::ManualClock reloj(1700000000000LL);
  platform::ScopedClock con(reloj);
  auto e = Nuevo();
  const auto r = Registros(2);
  ASSERT_TRUE(e->Puede_Enviar());
  e->Envia(r.data(), 1);
  ASSERT_TRUE(e->Espera_Envios(1));
  ASSERT_TRUE(testenv::WaitUntil([&] { return e->Estado().Compare("Ok ", 3) == 0; }));
  reloj.Advance(17300);
  EXPECT_FALSE(e->Puede_Enviar());
  EXPECT_STREQ(e->Estado().Text(), "Ok 12");
  reloj.Advance(12700);
  EXPECT_TRUE(e->Puede_Enviar());
  // A sending time of 0 in the settings is read as one second.
  Config().GPRS_Sending_Timing.Set(0);
  EXPECT_EQ(Config().GPRS_Sending_Timing.Value(), 1);
}

// The program ends while the login waits for a silent server: the sender stops
// at once, and the stop is no failure (sending stays on, nothing is reported).
TEST_F(EnvioMlp, AStopCancelsAWaitingLogin) {
  Receptor("ack");
  testenv::ScriptServer mudo({"--role", "http", "--log", log_http_ + "-mudo", "--cert", *dir_ + "ip.pem", "--key",
                              *dir_ + "ip.key", "--login-stall", "600"},
                             "live_tracking_server.py");
  ASSERT_GT(mudo.port(), 0) << mudo.why();
  Config().GPRS_Web_Host.Set(("127.0.0.1:" + std::to_string(mudo.port())).c_str());
  auto e = Nuevo();
  const auto r = Registros(1);
  e->Envia(r.data(), 1);
  ASSERT_TRUE(testenv::WaitUntil([&] { return !testenv::LogLines(log_http_ + "-mudo", "GET ").empty(); }));
  std::atomic<bool> parado{false};
  std::thread t([&] {
    e->Para();
    parado = true;
  });
  const bool a_tiempo = testenv::WaitUntil([&] { return parado.load(); });
  t.join();
  ASSERT_TRUE(a_tiempo) << "the stop waited for the server";
  EXPECT_TRUE(e->Terminado());
  EXPECT_FALSE(e->Deshabilitado());
  EXPECT_TRUE(e->Mensaje_Error().IsEmpty());
  EXPECT_TRUE(Config().GPRS_Sending_Enabled.Value());
}

// The program ends while a frame waits on a silent receiver (over TCP for its
// acknowledgement, over TLS in the handshake): the sender stops at once, though
// its time-outs are far longer, and the stop is no failure.
TEST_F(EnvioMlp, AStopEndsASendToASilentReceiver) {
  const auto r = Registros(1);
  for (const char* esquema : {"", "tls://"}) {
    SCOPED_TRACE(esquema);
    testenv::SilentListener mudo;
    ASSERT_GT(mudo.port(), 0);
    Config().GPRS_Sending_Host.Set((esquema + std::string("127.0.0.1:") + std::to_string(mudo.port())).c_str());
    auto e = Nuevo();
    e->Pon_Tiempos(600000, 600000);
    e->Envia(r.data(), 1);
    ASSERT_TRUE(testenv::WaitUntil([&] { return e->Historia().size() == 3; }));
    ASSERT_EQ(e->Historia().back(), "Snd:1");
    std::atomic<bool> parado{false};
    std::thread t([&] {
      e->Para();
      parado = true;
    });
    const bool a_tiempo = testenv::WaitUntil([&] { return parado.load(); });
    mudo.Close();  // lets a sender that still waits go, so a failure does not hold the run up
    t.join();
    EXPECT_TRUE(a_tiempo) << "the stop waited for the receiver";
    EXPECT_TRUE(e->Terminado());
    EXPECT_EQ(e->Historia().back(), "Snd:1");
    EXPECT_EQ(e->Errores(), 0);
    EXPECT_EQ(e->Retenidos(), 1);
  }
}

TEST_F(EnvioMlp, ADeviceIdentifierIsMadeOnceAtRandomAndKept) {
  Receptor("ack");
  Config().GPRS_Sending_Id.Set("0000");
  Respuesta_Login("imei=99");
  auto e = Nuevo();
  const auto r = Registros(1);
  e->Envia(r.data(), 1);
  ASSERT_TRUE(e->Espera_Envios(1));
  const std::string id = Config().GPRS_Sending_Id.Get().Text();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  const auto gets = testenv::LogLines(log_http_, "GET ");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0], "/loginbroad.php?id=" + id);
  // A second sender logs in with the same identifier.
  auto otro = Nuevo();
  otro->Envia(r.data(), 1);
  ASSERT_TRUE(otro->Espera_Envios(1));
  EXPECT_EQ(testenv::LogLines(log_http_, "GET ").back(), "/loginbroad.php?id=" + id);
  const std::string log = testenv::FileText(ProgramLog().Path().Text());
  EXPECT_EQ(log.find(id), std::string::npos);
}

// The records of the frames the receiver logged.
std::vector<TMLP_data> Recibidos(const std::vector<std::string>& tramas, size_t& por_trama_max) {
  std::vector<TMLP_data> todos;
  por_trama_max = 0;
  for (const std::string& hex : tramas) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    uint32_t id = 0;
    DString error;
    std::vector<TMLP_data> r;
    int tipo = 0;
    EXPECT_EQ(clasifica_respuesta_MLP(b.data(), static_cast<int>(b.size()), id, error, r, tipo), 1) << error.Text();
    por_trama_max = std::max(por_trama_max, r.size());
    // No time twice within the frame.
    for (size_t i = 1; i < r.size(); ++i) EXPECT_LT(r[i - 1].tiempo, r[i].tiempo) << hex;
    todos.insert(todos.end(), r.begin(), r.end());
  }
  return todos;
}

// A flight of the own mobile read from a receiver's sentences, through the real
// sender, to the scripted receiver.
struct VueloEnviado {
  const char* nombre;
  int hz;             // fixes a second
  bool rmc_primero;   // the order of the sentences of a fix
  bool con_altitud;   // false: a receiver that sends RMC alone
  bool acuse_retenido;  // the receiver holds its second acknowledgement while seconds go by
};

// The own mobile reads `segundos` seconds of a receiver at `hz` fixes a second and
// the real sender sends what it is handed every 3 s of the clock (every second with
// a held acknowledgement), so a frame holds the seconds recorded while it waited
// and the newest. Each fix's altitude and latitude grow within the second, so the
// record shows which fix of its second went. Answers the records received by MLP
// time; `altitudes` and `latitudes` get the values of each second's first fix.
class EnvioPorSegundos : public EnvioMlp, public ::testing::WithParamInterface<VueloEnviado> {};

TEST_P(EnvioPorSegundos, TheReceiverGetsEachSecondOnceAsItsFirstFix) {
  const VueloEnviado v = GetParam();
  const std::string liberar = *dir_ + Nombre() + "-release";
  std::filesystem::remove(liberar);
  Receptor(v.acuse_retenido ? "ack,holdack,ack" : "ack", nullptr, liberar);
  elemtest::CargaEntorno();
  const int64_t t0_ms = moviltest::Ms(2024, 6, 1, 10, 0, 0);
  const int paso_ms = 1000 / v.hz;
  platform::ManualClock reloj(t0_ms - paso_ms);
  platform::ScopedClock con(reloj);
  Config().GPRS_Sending_Timing.Set(v.acuse_retenido ? 1 : 3);
  Config().GPRS_Sending_PointsPerPacket.Set(10);
  Config().GravarTrack_MovingMap.Set(true);
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(0);
  TEmisorPosiciones::Instala_Fabrica([]() -> TEmisorPosiciones* {
    auto* e = new Emisor;
    e->Pon_Autoridades((*dir_ + "ca.pem").c_str());
    e->Pon_Tiempos(20000, 20000);
    return e;
  });
  const auto emisor = [] { return dynamic_cast<Emisor*>(TEmisorPosiciones::Existente()); };
  TConfigPuerto puerto;
  puerto.opcion = false;  // the altitude as the GGA gives it
  std::map<uint32_t, int> altitudes, latitudes;  // by MLP time (seconds since 2000)
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal(std::string("envio_") + v.nombre + ".trk").c_str());
  movil.Inicia(0, track.get());
  TLectorNMEA lector;
  TDatosGPSActual fix;
  // With a held acknowledgement, the fixes after the first frame do not wait for
  // theirs, and those after the second frame go by while it is held.
  bool esperar_acuses = true, retenida = false;
  const auto usa = [&] {
    movil.Anyade(fix);
    // The batch handed over, if any, is acknowledged before the next fix.
    if (esperar_acuses) ASSERT_TRUE(testenv::WaitUntil([&] { return emisor() == nullptr || emisor()->Retenidos() == 0; }));
    if (v.acuse_retenido && !Tramas().empty()) esperar_acuses = false;
  };
  const int segundos = v.acuse_retenido ? 30 : 12;
  for (int n = 0; n < segundos; ++n) {
    if (v.acuse_retenido && !esperar_acuses && !retenida && emisor()->Retenidos() > 0) {
      ASSERT_TRUE(testenv::WaitUntil([&] { return Tramas().size() >= 2; }));
      retenida = true;
    }
    for (int k = 0; k < v.hz; ++k) {
      reloj.Advance(paso_ms);
      const int64_t t_ms = t0_ms + n * 1000 + k * paso_ms;
      const double lat = 42.5 + 0.0001 * n + 0.00001 * k;
      const float alt = 500.0f + 10.0f * static_cast<float>(n) + static_cast<float>(k);
      if (k == 0) {
        const uint32_t mlp = static_cast<uint32_t>(t_ms / 1000 - kSegundos1970a2000);
        altitudes[mlp] = static_cast<int>(alt);
        latitudes[mlp] = grados_a_MLP(lat);
      }
      const std::string frases = trtest::Segundo_NMEA(t_ms, lat, 1.5, v.con_altitud ? std::optional<float>(alt) : std::nullopt, v.rmc_primero);
      lector.Anyade(frases.data(), frases.size());
      for (int r; (r = lector.Siguiente(fix, puerto, 20)) >= 0;)
        if (r == 1) usa();
    }
  }
  if (v.acuse_retenido) {
    ASSERT_TRUE(retenida);
    std::ofstream(liberar) << "go";
    esperar_acuses = true;
    ASSERT_TRUE(testenv::WaitUntil([&] { return emisor()->Retenidos() == 0; }));
  }
  size_t por_trama_max = 0;
  const std::vector<TMLP_data> r = Recibidos(Tramas(), por_trama_max);
  EXPECT_GT(por_trama_max, 1u) << "a frame carried recorded seconds beside the newest";
  std::map<uint32_t, int> vistos;
  for (const TMLP_data& d : r) {
    EXPECT_EQ(++vistos[d.tiempo], 1) << "time " << d.tiempo << " sent twice";
    ASSERT_TRUE(altitudes.count(d.tiempo)) << d.tiempo;
    EXPECT_EQ(d.latitud, latitudes.at(d.tiempo)) << "time " << d.tiempo << ": not the second's first fix";
    if (v.con_altitud) {
      EXPECT_EQ(d.tipo, 2);
      EXPECT_EQ(d.altitud, altitudes.at(d.tiempo)) << "time " << d.tiempo;
    } else {
      // No made-up height: the record says it has none.
      EXPECT_EQ(d.tipo, 3);
      EXPECT_EQ(d.estado, kEstadoMLPSinAltitud);
      EXPECT_EQ(d.altitud, 0);
    }
  }
  // Every second up to the last send went, none lost between two frames (the
  // seconds after the last send wait for the next).
  ASSERT_FALSE(vistos.empty());
  const uint32_t base = static_cast<uint32_t>(t0_ms / 1000 - kSegundos1970a2000);
  EXPECT_EQ(vistos.begin()->first, base);
  for (uint32_t t = base; t <= vistos.rbegin()->first; ++t) EXPECT_EQ(vistos.count(t), 1u) << "second " << t - base;
  if (v.acuse_retenido) EXPECT_GE(vistos.rbegin()->first, base + segundos - 2) << "the seconds held meanwhile were not sent";
  Config().GPRS_Sending_Enabled.Set(false);
  TEmisorPosiciones::Instala_Fabrica(nullptr);
  TEmisorPosiciones::Libera();
}

INSTANTIATE_TEST_SUITE_P(Receptores, EnvioPorSegundos,
                         ::testing::Values(VueloEnviado{"rmc_gga_1hz", 1, true, true, false},
                                           VueloEnviado{"gga_rmc_1hz", 1, false, true, false},
                                           VueloEnviado{"rmc_gga_10hz", 10, true, true, false},
                                           VueloEnviado{"gga_rmc_10hz", 10, false, true, false},
                                           VueloEnviado{"solo_rmc_1hz", 1, true, false, false},
                                           VueloEnviado{"acuse_retenido", 1, true, true, true}),
                         [](const ::testing::TestParamInfo<VueloEnviado>& i) { return std::string(i.param.nombre); });

}  // namespace
