// The live-tracking client against a scripted service on 127.0.0.1
// (tests/data/live_tracking_server.py --role script): HTTPS under a test CA,
// answers per path in order. Friends and channel members reach the fleet at
// the positions a decoder written apart (in Python, below) reads from the
// same answer text.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "devices/lista_protocolos.h"
#include "devices/protocolo_vtr.h"
#include "devices/puerto_com.h"
#include "live/control_flota.h"
#include "live/movil_moving_map.h"
#include "live/thread_tiempo_real.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tests/common/script_server.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/elements/elements_util.h"
#include "tests/live/thread_tiempo_real_util.h"

namespace {

// A live-tracking text of the loaded language.
std::string Texto(int entrada) { return LanguageText("Comunicaciones", entrada).Text(); }

// The session that the scripted logins hand out. Tests look for it in request lines, where it must
// appear, and in logs and error reports, where it must not.
const char kSid[] = "SID-7f3a9c";
// Handed out by the second login of the ended-session test, so a repeated request shows which of
// the two sessions it carries.
const char kSid2[] = "SID-second-55";
const char kLogin[] = "ana.login";
const char kEmail[] = "ana@example.org";

// A "B" report: identifier, time (s since 2000), latitude and longitude x 1e5
// with their letters, altitude; laid out by hand from the service's table.
std::string B(long long t, char ns, long lat, char ew, long lon, const char* alt = "+0123") {
  // A report with the default altitude has 43 characters: 11 of "B" and identifier, 10 of time
  // (from index 11), the N/S letter at 21, 7 latitude digits, the E/W letter at 29, 8 longitude
  // digits, then the altitude from 38. The widths are minimums, so a larger number would shift
  // every later field.
  char b[64];
  std::snprintf(b, sizeof b, "B0000000001%010lld%c%07ld%c%08ld%s", t, ns, lat, ew, lon, alt);
  return b;
}

// Quotes a text as a JSON string. Only quote, backslash, CR and LF are escaped, which covers the
// answers used here; another control character would go through raw and make the script invalid
// JSON.
std::string Json(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    // Only the backslash is added here; the character itself follows at the end of the loop body.
    // CR and LF are replaced whole, hence their `continue`.
    if (c == '"' || c == '\\') r += '\\';
    if (c == '\r') { r += "\\r"; continue; }
    if (c == '\n') { r += "\\n"; continue; }
    r += c;
  }
  return r + "\"";
}

// An answer: a text, or a text given after `stall` seconds.
struct Respuesta {
  std::string body;
  double stall = 0;
  // Needed beside the std::string constructor: a literal inside a braced list would otherwise take
  // two user-defined conversions, to std::string and then to Respuesta, and C++ applies only one
  // implicitly.
  Respuesta(const char* b) : body(b) {}  // NOLINT: a table of texts
  Respuesta(std::string b, double s = 0) : body(std::move(b)), stall(s) {}  // NOLINT
};
using Guion = std::map<std::string, std::vector<Respuesta>>;

// Certificates are made once and shared by the suite; service, request log and cancellation flag
// belong to each test's own object. A test calls Servicio first, because that sets the address,
// and then uses a client from Cliente.
class ClienteVTR : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The trailing slash matters: file names are appended to this path directly.
    dir_ = new std::string(testenv::ScratchDir() + "cliente-vtr/");
    std::filesystem::remove_all(*dir_);
    // The result is kept and not asserted here; SetUp checks it, so each test of the fixture
    // reports the missing certificates itself.
    certificados_ = testenv::MakeTestCertificates(*dir_);
  }
  static void TearDownTestSuite() { delete dir_; }

  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
    // certificates.
    ASSERT_TRUE(certificados_) << "openssl could not make the test certificates";
    elemtest::CargaEntorno();
    // Config() is shared by the whole process, and tests change it (the friends test overwrites
    // the user name, polls store the last time). Setting these values before each test keeps the
    // order of tests from mattering.
    TConfig& c = Config();
    c.Vuelos_moving_map.Set(testenv::ScratchDir().c_str());
    c.GPRS_User_Name.Set(kLogin);
    c.GPRS_Sending_Email.Set(kEmail);
    // The lowest poll interval the tests count on: the G item test expects 30 for "G5", and the
    // last test expects 30000 ms of clock time per wait.
    c.GPRS_Sending_Timing.Set(30);
    c.GPRS_Last_Time.Set(0);
    c.GPRS_Exchange_Log.Set(false);
    // The poll counter is static, shared by all clients. Left over from an earlier test, it would
    // move the polls that ask for the status, and the first poll would no longer be one of them.
    TProtocolo_VTR::contador_sondeos = 0;
  }

  // Script and log files are named after the running test, so two tests never share them.
  std::string Nombre() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  // Starts the service with these answers, over TLS with certificate `cert`
  // ("ip", "other", "self", "expired"; empty: plain http), and points
  // GPRS_Web_Host at it (a bare host: https; "http://..." for plain).
  void Servicio(const Guion& guion, const std::string& cert = "ip") {
    const std::string script = *dir_ + Nombre() + ".json";
    std::ofstream f(script, std::ios::trunc);
    f << "{";
    // Writes one object with an array per path: {"/login.php":[{"body":"...","stall":0}]}. The
    // flag places commas between paths, the index `i` between answers.
    bool primero = true;
    for (const auto& [path, respuestas] : guion) {
      f << (primero ? "" : ",") << Json(path) << ":[";
      primero = false;
      for (size_t i = 0; i < respuestas.size(); ++i)
        f << (i ? "," : "") << "{\"body\":" << Json(respuestas[i].body) << ",\"stall\":" << respuestas[i].stall << "}";
      f << "]";
    }
    f << "}";
    // Closed before the service starts, so that the whole script is on disk when the other process
    // reads it.
    f.close();
    log_ = *dir_ + Nombre() + ".log";
    // One test may call Servicio several times under the same file name. Removing the log makes
    // Gets() count only the requests of the newest service.
    std::remove(log_.c_str());
    std::vector<std::string> a = {"--role", "script", "--log", log_, "--script", script};
    if (!cert.empty()) {
      // "self" and "expired" are made on demand; the other names must already be in the directory
      // from MakeTestCertificates.
      if (cert == "self" || cert == "expired") ASSERT_TRUE(Certificado_Extra(cert));
      for (const std::string& s : {std::string("--cert"), *dir_ + cert + ".pem", std::string("--key"),
                                   *dir_ + cert + ".key"})
        a.push_back(s);
    }
    // The new service is started before the assignment destroys the previous one, so both can be
    // alive for a moment. The port is therefore asked of the service and not fixed.
    server_ = std::make_unique<testenv::ScriptServer>(a, "live_tracking_server.py");
    ASSERT_GT(server_->port(), 0) << server_->why();
    const std::string host = (cert.empty() ? "http://" : "") + std::string("127.0.0.1:") + std::to_string(server_->port());
    // Must come after the start, since the port is known only then.
    Config().GPRS_Web_Host.Set(host.c_str());
  }

  // A self-signed certificate, or one of the test CA that expired in 2020; both
  // name 127.0.0.1.
  bool Certificado_Extra(const std::string& cert) {
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string san = "-addext subjectAltName=IP:127.0.0.1 ";
    // The commands run inside the certificate directory, so key, index and serial files can be
    // named without a path. The steps are joined by && and stop at the first that fails.
    std::string cmd = "cd '" + *dir_ + "' && ";
    if (cert == "self") {
      cmd += "openssl req -x509 " + ec + san + "-keyout self.key -out self.pem -days 2 -subj /CN=self";
    } else {
      cmd += "rm -f index.txt* && touch index.txt && echo 01 > serial && printf '[ca]\\ndefault_ca=t\\n[t]\\n"
             "database=index.txt\\nnew_certs_dir=.\\nserial=serial\\ndefault_md=sha256\\npolicy=p\\n"
             "copy_extensions=copy\\n[p]\\ncommonName=supplied\\n' > ca.cnf && openssl req " + ec + san +
             "-keyout expired.key -out expired.csr -subj /CN=expired && openssl ca -batch -config ca.cnf -cert "
             "ca.pem -keyfile ca.key -in expired.csr -out expired.pem -startdate 20200101000000Z "
             "-enddate 20200102000000Z";
    }
    // Success is the exit status of the chain alone; the output of its last command is discarded.
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
  }

  // A client that trusts the test CA.
  template <class P = TProtocolo_VTR>
  std::unique_ptr<P> Cliente(bool ca = true) {
    auto p = std::make_unique<P>();
    // With `ca` false the path is empty and the client does not know the test CA, which is how the
    // test of refused peers gets its unknown issuer.
    p->Pon_Autoridades(ca ? (*dir_ + "ca.pem").c_str() : "");
    p->Pon_Tiempos(20000, 20000);
    return p;
  }

  // Connects with fixed arguments; only client, error and cancel_ matter here. It makes the login
  // request, so after a successful call the log already holds one GET. Returns 1 on success and 0
  // on failure, with the reason in `error`.
  int Conecta(TProtocolo_VTR& p, TErrorPr& error) {
    TPuertoCom puerto;
    DString id, t2, t3, t4;
    return p.ConectaP(nullptr, puerto, id, cancel_, nullptr, 14, t2, t3, t4, 1, error);
  }
  // One poll: returns 1 with records in `lote`, or 0 with the reason in `error`. It passes the
  // same cancel_ as Conecta, so setting that from another thread ends a poll under way.
  int Sondea(TProtocolo_VTR& p, LoteDatosGPSActual& lote, TErrorPr& error) {
    TPuertoCom puerto;
    return p.Pregunta_Datos_Actual(lote, puerto, cancel_, 0, error);
  }

  // The requests received so far, in order of arrival, each starting at its path. It reads the log
  // again at every call, so tests can compare sizes before and after a step.
  std::vector<std::string> Gets() { return testenv::LogLines(log_, "GET "); }

  static std::string* dir_;
  static bool certificados_;
  // Set by Servicio; Gets() has nothing to read before that.
  std::string log_;
  // Destroyed with the fixture object, so each test's service ends with the test.
  std::unique_ptr<testenv::ScriptServer> server_;
  // Zero lets connections and polls run; the stalled-request test sets it to 1 to stop one.
  TCancelacion cancel_{0};
};

std::string* ClienteVTR::dir_ = nullptr;
bool ClienteVTR::certificados_ = false;

const std::string kLoginOk = std::string("STATUS=OK&SESSION_ID=") + kSid;

// One client makes all the logins, so the refused ones after the first two must also clear the
// logged-in state those left behind. Spaces around keys and values are trimmed, an ERROR wins over
// a valid session beside it, and an item without "=" gives another text than a missing or empty
// session.
TEST_F(ClienteVTR, LoginAnswers) {
  const struct {
    const char* respuesta;
    std::string error;  // empty: logged in
  } casos[] = {
      {"STATUS=OK&SESSION_ID=SID-7f3a9c", ""},
      {" STATUS = OK & SESSION_ID = SID-7f3a9c ", ""},
      {"ERROR=405", Texto(113)},
      {"ERROR=406", Texto(114)},
      {"STATUS=OK&SESSION_ID=SID-7f3a9c&ERROR=999", "Unknown error: 999"},
      {"STATUS=OK", Texto(109)},
      {"STATUS=OK&SESSION_ID=", Texto(109)},
      {"STATUS=OK&SESSION_ID=SID-7f3a9c&junk", Texto(108)},
  };
  // The service gives the answers of a path in order, so this list must follow the order of
  // `casos`.
  std::vector<Respuesta> r;
  for (const auto& c : casos) r.emplace_back(c.respuesta);
  Servicio({{"/login.php", r}});
  auto p = Cliente();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.respuesta);
    DString error;
    EXPECT_EQ(p->Hace_Login(error), c.error.empty());
    EXPECT_EQ(error.Text(), c.error);
    EXPECT_EQ(p->Logueado(), c.error.empty());
  }
  // The login and the program's version, each an encoded query value.
  const auto gets = Gets();
  // Exactly one request per case: a refused login is neither repeated nor reported to
  // /regerror.php.
  ASSERT_EQ(gets.size(), std::size(casos));
  EXPECT_EQ(gets[0], "/login.php?login=ana.login&version=261");
}

// Known codes give a text of the loaded language, 500 a fixed English one, and an unknown code
// appears with its number. One login serves all the cases: none of these codes ends the session.
TEST_F(ClienteVTR, ServerErrorCodesBecomeTheirTexts) {
  const struct {
    const char* codigo;
    std::string texto;
  } casos[] = {
      {"404", Texto(112)},
      {"405", Texto(113)},
      {"406", Texto(114)},
      {"407", Texto(115)},
      {"408", Texto(116)},
      {"409", Texto(117)},
      {"411", Texto(118)},
      {"500", "500 Internal server error"},
      {"999", "Unknown error: 999"},
  };
  std::vector<Respuesta> r;
  for (const auto& c : casos) r.emplace_back(std::string("ERROR=") + c.codigo);
  Servicio({{"/login.php", {kLoginOk.c_str()}}, {"/gete.php", r}, {"/regerror.php", {"OK"}}});
  auto p = Cliente();
  DString error;
  ASSERT_TRUE(p->Hace_Login(error)) << error.Text();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    LoteDatosGPSActual lote;
    // The same `error` is used again for each case, so every failure must replace the previous
    // text.
    EXPECT_FALSE(p->Pide_Posiciones(lote, error));
    EXPECT_EQ(error.Text(), c.texto);
  }
  // Each failure is reported to the service, without the session or the user.
  const auto gets = Gets();
  int informes = 0;
  for (const std::string& g : gets) {
    if (g.rfind("/regerror.php?", 0) != 0) continue;
    ++informes;
    EXPECT_EQ(g.find("sid="), std::string::npos) << g;
  }
  // One report per failed request, no more: a failure is not reported twice.
  EXPECT_EQ(informes, static_cast<int>(std::size(casos)));
}

// The items of a position answer, read straight into a batch.
TEST(RespuestaVTR, ItemTable) {
  elemtest::CargaEntorno();
  // The reference report: 4150000 / 1e5 = 41.5 degrees north and 225000 / 1e5 = 2.25 degrees east,
  // altitude 123.
  const std::string b = B(850000000, 'N', 4150000, 'E', 225000);
  // Two outcomes are kept apart: a malformed report is dropped and the answer still accepted,
  // while an answer without an F item is refused even though its records were read. In the
  // 41-character case the altitude field is cut to "+01" and reads as 1; one character less and
  // the report is skipped.
  const struct {
    const char* caso;
    std::vector<std::string> items;  // after the first (key=value) item
    bool ok;
    int registros;
    double lon, lat;  // of the first record, when it has a position
    float alt;
  } casos[] = {
      {"one report", {"AAna", b, "F850000010"}, true, 1, 2.25, 41.5, 123},
      {"west and south are negative", {B(850000000, 'S', 150, 'W', 12345678, "-0042"), "F1"}, true, 1, -123.45678,
       -0.0015, -42},
      {"41 characters: the altitude is what there is", {b.substr(0, 41), "F1"}, true, 1, 2.25, 41.5, 1},
      {"40 characters are skipped", {b.substr(0, 40), "F1"}, true, 0, 0, 0, 0},
      {"a wrong hemisphere letter drops it", {B(850000000, 'X', 4150000, 'E', 225000), "F1"}, true, 0, 0, 0, 0},
      {"a letter in a digit field drops it", {"B000000000108500000O0N4150000E00225000+0123", "F1"}, true, 0, 0, 0, 0},
      {"a latitude beyond the pole drops it", {B(850000000, 'N', 9100000, 'E', 225000), "F1"}, true, 0, 0, 0, 0},
      {"no F: refused, the records stay", {b}, false, 1, 2.25, 41.5, 123},
      {"E, S and unknown letters are ignored", {"E1", "S2", "Q3", "F7"}, true, 0, 0, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Every answer starts with its status item; the rows of the table list only what follows it.
    std::vector<std::string> items = {"STATUS=OK"};
    items.insert(items.end(), c.items.begin(), c.items.end());
    // A new batch already holds one record. The first record read takes its place, so Count()
    // equals the number read, except that it stays 1 when nothing was read.
    LoteDatosGPSActual lote;
    TLecturaVTR l;
    DString error;
    EXPECT_EQ(Lee_Respuesta(items, lote, "Friends", false, l, error), c.ok);
    EXPECT_EQ(error.Text(), c.ok ? std::string() : Texto(111));
    EXPECT_EQ(l.registros, c.registros);
    if (c.registros == 0) {
      EXPECT_EQ(lote.Count(), 1) << "the batch's own record stays";
      continue;
    }
    ASSERT_EQ(lote.Count(), c.registros) << "the batch's one record made way";
    const TDatosGPSActual& r = lote.At(0);
    EXPECT_NEAR(r.position.lon, c.lon, 1e-9);
    EXPECT_NEAR(r.position.lat, c.lat, 1e-9);
    ASSERT_TRUE(r.altitude.has_value());
    EXPECT_EQ(*r.altitude, c.alt);
    EXPECT_EQ(r.protocol_code, DString("Friends"));
    EXPECT_TRUE(r.fix_valid);
    EXPECT_EQ(r.status, kEstadoRecibiendo);
    // Report times count from 2000; 946684800 is the number of seconds from 1970 to 2000, so the
    // expected value is 1796684800.
    EXPECT_DOUBLE_EQ(r.time.ToSeconds(), 850000000.0 + 946684800.0);
  }
}

// Follows each item letter to its field. A, C, M and X each give a record here, five in all; the D
// item adds none and lands in the record before it, that of X904; F, G and U fill the reader's own
// fields.
TEST(RespuestaVTR, ValueMessageAndEventItems) {
  elemtest::CargaEntorno();
  const std::vector<std::string> items = {"STATUS=OK", "AAna",  "Cverde", "Mhola", "X904=Ana L.", "D00001F",
                                          "D0200FF",   "D01ab", "ABeto", "F12",    "G90",        "U7"};
  LoteDatosGPSActual lote;
  TLecturaVTR l;
  DString error;
  // Passed true here, where A items appear as records 0 and 4; ItemTable passes false, and there
  // the "AAna" before a report adds no record.
  ASSERT_TRUE(Lee_Respuesta(items, lote, "Brod", true, l, error));
  ASSERT_EQ(lote.Count(), 5);
  EXPECT_EQ(lote.At(0).mobile_name, DString("Ana"));
  EXPECT_EQ(lote.At(0).status, kEstadoSinDatos) << "a name record";
  EXPECT_EQ(lote.At(1).field_text, DString("PRMLP:X907=verde"));
  EXPECT_EQ(lote.At(2).status_text, DString("hola"));
  EXPECT_EQ(lote.At(3).field_text, DString("PRMLP:X904=Ana L."));
  EXPECT_EQ(lote.At(3).spare_text_1, DString("MvnMapVTR::Panic=31")) << "the hexadecimal 1F; 02 ignored; D01ab short";
  EXPECT_EQ(lote.At(4).mobile_name, DString("Beto"));
  EXPECT_EQ(l.hora_servidor, 12u);
  EXPECT_EQ(l.intervalo, 90u);
  EXPECT_EQ(l.usuario, 7);
  int codigo = 0;
  DString valor;
  // Reads back the text that Lee_Respuesta stored, so writer and reader of the
  // "PRMLP:X<number>=<value>" form must change together. A missing number or a letter other than X
  // is refused.
  ASSERT_TRUE(Lee_Valor_PRMLP(lote.At(3).field_text.Text(), codigo, valor));
  EXPECT_EQ(codigo, 904);
  EXPECT_EQ(valor, DString("Ana L."));
  EXPECT_FALSE(Lee_Valor_PRMLP("PRMLP:X=1", codigo, valor));
  EXPECT_FALSE(Lee_Valor_PRMLP("PRMLP:Y9=1", codigo, valor));
}

// The interval is the larger of the setting (30) and the latest G: 5 gives 30, 90 gives 90, and 40
// gives 40. The last step down shows that each answer is compared with the setting and not with
// the highest value so far.
TEST_F(ClienteVTR, GItemsRaiseTheIntervalButNeverBelowTheSetting) {
  const std::string pos = "STATUS=OK&" + B(850000000, 'N', 4150000, 'E', 225000) + "&F850000000";
  Servicio({{"/login.php", {kLoginOk.c_str()}},
            {"/gete.php", {Respuesta(pos + "&G5"), Respuesta(pos + "&G90"), Respuesta(pos + "&G40")}}});
  auto p = Cliente();
  TErrorPr e;
  ASSERT_EQ(Conecta(*p, e), 1) << e.message.Text();
  DString error;
  for (uint32_t esperado : {30u, 90u, 40u}) {
    LoteDatosGPSActual lote;
    ASSERT_TRUE(p->Pide_Posiciones(lote, error)) << error.Text();
    EXPECT_EQ(p->Intervalo(), esperado);
  }
}

// ERROR=420 is the answer that ends a session. One call to Pide_Posiciones must then log in,
// repeat the request and return its records, without the caller seeing an error.
TEST_F(ClienteVTR, AnEndedSessionLogsInAgainAndTheRequestIsRepeated) {
  const std::string pos = "STATUS=OK&AAna&" + B(850000000, 'N', 4150000, 'E', 225000) + "&F850000000";
  Servicio({{"/login.php", {kLoginOk.c_str(), Respuesta(std::string("STATUS=OK&SESSION_ID=") + kSid2)}},
            {"/gete.php", {"ERROR=420", Respuesta(pos)}}});
  auto p = Cliente();
  DString error;
  ASSERT_TRUE(p->Hace_Login(error));
  LoteDatosGPSActual lote;
  ASSERT_TRUE(p->Pide_Posiciones(lote, error)) << error.Text();
  // The refused first attempt leaves nothing in the batch.
  ASSERT_EQ(lote.Count(), 1);
  EXPECT_EQ(lote.At(0).mobile_name, DString("Ana"));
  EXPECT_NEAR(lote.At(0).position.lat, 41.5, 1e-9);
  const auto gets = Gets();
  ASSERT_EQ(gets.size(), 4u);
  // `fecha` is 0 because no answer has given a server time yet; the friends client sends the
  // channel empty.
  EXPECT_EQ(gets[1], std::string("/gete.php?sid=") + kSid + "&fecha=0&channel=");
  EXPECT_EQ(gets[2].rfind("/login.php?", 0), 0u);
  // The repeated request differs only in its session: the old one in the address would be refused
  // again.
  EXPECT_EQ(gets[3], std::string("/gete.php?sid=") + kSid2 + "&fecha=0&channel=");
}

TEST_F(ClienteVTR, ThreeFailedAttemptsThenAClearError) {
  // An empty answer counts as a failed request.
  Servicio({{"/login.php", {kLoginOk.c_str()}}, {"/gete.php", {""}}, {"/regerror.php", {"OK"}}});
  auto p = Cliente();
  DString error;
  ASSERT_TRUE(p->Hace_Login(error));
  LoteDatosGPSActual lote;
  EXPECT_FALSE(p->Pide_Posiciones(lote, error));
  // The message joins two texts of the language file with a space.
  EXPECT_EQ(error.Text(), Texto(110) + " " + Texto(120));
  int intentos = 0;
  // Matching the path at the start leaves out the login and the error report. Three attempts are
  // the limit within a single call.
  for (const std::string& g : Gets()) intentos += g.rfind("/gete.php", 0) == 0;
  EXPECT_EQ(intentos, 3);
}

TEST_F(ClienteVTR, TheFirstPollAndEveryTenthAskForTheStatus) {
  // Waits between polls advance this clock and take no real time; with the system clock, 21 polls
  // at 30 s would last about ten minutes.
  platform::ManualClock reloj(1800000000000LL);
  platform::ScopedClock instalado(reloj);
  const std::string pos = "STATUS=OK&AAna&" + B(850000000, 'N', 4150000, 'E', 225000) + "&F850000000";
  // One answer per path is enough for all the polls, as the service repeats the last one when its
  // list runs out.
  Servicio({{"/login.php", {kLoginOk.c_str()}}, {"/getstatee.php", {Respuesta(pos)}}, {"/gete.php", {Respuesta(pos)}}});
  auto p = Cliente();
  TErrorPr e;
  ASSERT_EQ(Conecta(*p, e), 1) << e.message.Text();
  std::vector<int> estados;
  for (int i = 1; i <= 21; ++i) {
    // The log size before the poll tells which requests belong to poll `i`.
    const size_t antes = Gets().size();
    LoteDatosGPSActual lote;
    ASSERT_EQ(Sondea(*p, lote, e), 1) << e.message.Text();
    const auto gets = Gets();
    for (size_t k = antes; k < gets.size(); ++k)
      if (gets[k].rfind("/getstatee.php", 0) == 0) estados.push_back(i);
  }
  // The first poll, then the multiples of ten, not every tenth after the first, which would give
  // 11 and 21.
  EXPECT_EQ(estados, (std::vector<int>{1, 10, 20}));
  // The time of the F item is saved in the configuration.
  EXPECT_EQ(Config().GPRS_Last_Time.Value(), 850000000);
  // The first position request starts an hour before the server's time.
  bool primera = false;
  for (const std::string& g : Gets())
    if (g.rfind("/gete.php", 0) == 0 && !primera) {
      primera = true;
      // The status answer gave 850000000; less 3600 s, that is 849996400.
      EXPECT_EQ(g, std::string("/gete.php?sid=") + kSid + "&fecha=849996400&channel=");
    }
}

// A refused channel name leaves the previous value untouched. An accepted one is stored as "X611="
// plus the name, and that whole text travels as one query value.
TEST_F(ClienteVTR, AChannelGoesAsOneEscapedValueToTheBroadcastPaths) {
  const std::string pos = "STATUS=OK&AAna&" + B(850000000, 'N', 4150000, 'E', 225000) + "&F850000000";
  Servicio({{"/login.php", {kLoginOk.c_str()}}, {"/getstatebroad.php", {Respuesta(pos)}},
            {"/getbroad.php", {Respuesta(pos)}}});
  auto p = Cliente<TProtocolo_VTR_Broadcast>();
  EXPECT_FALSE(p->Fija_Canal("bad\nchannel"));
  EXPECT_FALSE(p->Fija_Canal(std::string(65, 'c').c_str()));
  EXPECT_TRUE(p->Canal().IsEmpty()) << "a refused name leaves the channel";
  ASSERT_TRUE(p->Fija_Canal("A&B=1"));
  EXPECT_EQ(p->Canal(), DString("X611=A&B=1"));
  DString error;
  ASSERT_TRUE(p->Hace_Login(error));
  LoteDatosGPSActual lote;
  ASSERT_TRUE(p->Pide_Estado(lote, error, false)) << error.Text();
  ASSERT_TRUE(p->Pide_Posiciones(lote, error)) << error.Text();
  const auto gets = Gets();
  ASSERT_EQ(gets.size(), 3u);
  // The broadcast client logs in under a fixed name and not with the configured user.
  EXPECT_EQ(gets[0], "/login.php?login=BROADCAST&version=261");
  // "=" becomes %3D and "&" becomes %26; unescaped, "A&B=1" would be split into a second
  // parameter, B.
  EXPECT_EQ(gets[1], std::string("/getstatebroad.php?sid=") + kSid + "&channel=X611%3DA%26B%3D1");
  // Called directly, the request carries the F time of the status answer as it stands; the hour is
  // subtracted only in the first request of a poll sequence.
  EXPECT_EQ(gets[2], std::string("/getbroad.php?sid=") + kSid + "&fecha=850000000&channel=X611%3DA%26B%3D1");
}

// Each row spoils one part of the certificate check: issuer, date, host name or configured
// authority. The login name travels in the request, so the connection must fail before the request
// is sent.
TEST_F(ClienteVTR, RefusesPeersItCannotTrustWithAClearErrorAndSendsNothing) {
  const struct {
    const char* caso;
    const char* cert;
    bool ca;             // the test CA configured
    // These are the words of the TLS library; another library or wording would need this column
    // changed.
    const char* motivo;  // in the error text the user sees
  } casos[] = {
      {"self-signed", "self", true, "self-signed certificate"},
      {"expired", "expired", true, "certificate has expired"},
      {"another host name", "other", true, "no alternative certificate subject name matches"},
      {"the test CA not configured", "ip", false, "unable to get local issuer certificate"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Servicio({{"/login.php", {kLoginOk.c_str()}}}, c.cert);
    auto p = Cliente(c.ca);
    TErrorPr e;
    EXPECT_EQ(Conecta(*p, e), 0);
    EXPECT_EQ(e.code, TErrorPr::kFailed);
    EXPECT_NE(std::string(e.message.Text()).find(c.motivo), std::string::npos) << e.message.Text();
    EXPECT_TRUE(Gets().empty()) << "no request reached the server";
    const std::string log = testenv::FileText(ProgramLog().Path().Text());
    // The program log also holds lines of earlier cases, so the search goes backwards to the
    // newest one.
    const size_t linea = log.rfind("MLPErr:errcode=1003");
    ASSERT_NE(linea, std::string::npos);
    // Cut to a single line, so a match elsewhere in the log cannot decide the checks below. If no
    // line end follows, substr simply runs to the end of the text.
    const std::string texto = log.substr(linea, log.find('\n', linea) - linea);
    EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
    EXPECT_EQ(texto.find(kLogin), std::string::npos) << texto;
  }
  // Trusted, the same service logs in.
  Servicio({{"/login.php", {kLoginOk.c_str()}}}, "ip");
  auto p = Cliente();
  TErrorPr e;
  EXPECT_EQ(Conecta(*p, e), 1) << e.message.Text();
}

// This service has no certificate, so a client that turned the address into https could not log
// in.
TEST_F(ClienteVTR, AnHttpAddressTheUserWroteStaysPlain) {
  Servicio({{"/login.php", {kLoginOk.c_str()}}}, "");
  auto p = Cliente();
  DString error;
  EXPECT_TRUE(p->Hace_Login(error)) << error.Text();
  EXPECT_EQ(Gets().size(), 1u);
}

// Causes one accepted answer and two failures, one without F and one with ERROR=404, so that the
// exchange log, the program log and the error reports all have content, then searches each of them
// for the secrets.
TEST_F(ClienteVTR, NoSessionLoginOrEmailInAnyLogOrReport) {
  Config().GPRS_Exchange_Log.Set(true);
  const std::string pos = "STATUS=OK&AAna&" + B(850000000, 'N', 4150000, 'E', 225000) + "&F850000000";
  // The answers echo the secrets back, as a careless service might.
  Servicio({{"/login.php", {kLoginOk.c_str()}},
            {"/getstatee.php", {Respuesta(pos + "&M" + kSid + " " + kLogin + " " + kEmail)}},
            {"/gete.php", {Respuesta(std::string("STATUS=OK&AAna&M") + kSid), Respuesta("ERROR=404")}},
            {"/regerror.php", {"OK"}}});
  auto p = Cliente();
  DString error;
  ASSERT_TRUE(p->Hace_Login(error));
  LoteDatosGPSActual lote;
  ASSERT_TRUE(p->Pide_Estado(lote, error, false)) << error.Text();
  EXPECT_FALSE(p->Pide_Posiciones(lote, error)) << "no F";
  EXPECT_FALSE(p->Pide_Posiciones(lote, error));
  const std::string intercambio = testenv::FileText(Ruta_Registro_Intercambio().Text());
  // Shows that the exchange was logged; the search for secrets would pass trivially on an empty
  // file.
  EXPECT_NE(intercambio.find("getstatee: tx="), std::string::npos);
  // Compared for equality: exactly read and write for the owner, with no other permission bit.
  EXPECT_TRUE(std::filesystem::status(Ruta_Registro_Intercambio().Text()).permissions() ==
              (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write));
  std::string informes;
  for (const std::string& g : Gets())
    if (g.rfind("/regerror.php", 0) == 0) informes += g + "\n";
  EXPECT_FALSE(informes.empty());
  // The reports carry the address and the reason in hexadecimal.
  std::string claro;
  // Decodes each report: "urlerr=" has 7 characters, so the digits start at i + 7, and every pair
  // gives one character ("67" is "g"). Decoding ends at the first character that is not a
  // hexadecimal digit.
  for (size_t i = informes.find("urlerr="); i != std::string::npos; i = informes.find("urlerr=", i + 1)) {
    for (size_t k = i + 7; k + 1 < informes.size() && std::isxdigit(informes[k]) && std::isxdigit(informes[k + 1]);
         k += 2)
      claro += static_cast<char>(std::stoi(informes.substr(k, 2), nullptr, 16));
    claro += "\n";
  }
  // Proves that the decoding worked; otherwise `claro` could be empty and hide a secret.
  EXPECT_NE(claro.find("gete.php"), std::string::npos) << claro;
  const std::string log = testenv::FileText(ProgramLog().Path().Text());
  for (const std::string& texto : {intercambio, log, informes, claro}) {
    // The e-mail is searched in its percent-encoded form too, the one it takes inside an address.
    for (const char* secreto : {kSid, kLogin, kEmail, "ana%40example.org"})
      EXPECT_EQ(texto.find(secreto), std::string::npos) << secreto << " in:\n" << texto.substr(0, 2000);
  }
}

// This protocol only receives: sending a point throws before any connection, so the test needs no
// service.
TEST_F(ClienteVTR, EnviaPuntoAlwaysThrows) {
  TProtocolo_VTR p;
  TPuertoCom puerto;
  TDatosGPSActual fix;
  EXPECT_THROW(p.Envia_Punto(puerto, fix), TErrorPr);
  EXPECT_EQ(p.Es_Fuente_Continua(), 0);
  EXPECT_EQ(p.Admite_Tiempo_Real(nullptr), 1);
}

// The same answer text decoded by a reader written apart: "name lat lon" of
// the last report of each mobile.
std::map<std::string, std::pair<double, double>> Decodifica_Python(const std::string& texto) {
  const std::string f = testenv::ScratchDir() + "vtr-answer.txt";
  std::ofstream(f, std::ios::binary) << texto;
  // Drops the status item, remembers the name of the last A item and keeps the newest-read B
  // report under it. The slices follow the layout of B(): 22 to 28 for the latitude digits, 30 to
  // 37 for the longitude. repr prints enough digits for the 1e-9 comparison.
  const std::string py =
      "import re,sys\n"
      "name=''\nlast={}\n"
      "for it in re.split(r'[&\\r\\n]', open(sys.argv[1]).read())[1:]:\n"
      "  if it[:1]=='A': name=it[1:]\n"
      "  if it[:1]=='B' and len(it)>=41:\n"
      "    lat=int(it[22:29])/1e5*(-1 if it[21]=='S' else 1)\n"
      "    lon=int(it[30:38])/1e5*(-1 if it[29]=='W' else 1)\n"
      "    last[name]=(lat,lon)\n"
      "for n,(a,o) in sorted(last.items()): print(n,repr(a),repr(o))\n";
  const std::string pyf = testenv::ScratchDir() + "vtr-decode.py";
  std::ofstream(pyf) << py;
  const std::string out = elemtest::Ejecuta("python3 '" + pyf + "' '" + f + "'");
  std::map<std::string, std::pair<double, double>> r;
  std::istringstream in(out);
  // Fields are split at white space, so the names in the test text must not contain any.
  std::string n;
  double a, o;
  while (in >> n >> a >> o) r[n] = {a, o};
  return r;
}

// Runs the whole path: service, client, real-time thread, fleet. The expected positions come from
// the Python reader, so an error in the C++ decoder is not repeated in the expectation.
TEST_F(ClienteVTR, FriendsBecomeFleetMobilesAndAStopEndsTheWaitWithinTheBound) {
  // The service counts seconds from its own epoch, so kEpocaVTR is taken off the Unix time.
  // Current times are used because the reports pass through the live thread.
  const long long ahora = static_cast<long long>(platform::CurrentClock().UtcMillis() / 1000) - kEpocaVTR;
  // Items are separated by CR LF here and by "&" in the other tests. Ana has two reports and must
  // end at the later one, 41.505 and 2.255; Beto's letters make both his values negative, -33.9
  // and -70.65.
  const std::string texto = "STATUS=OK\r\nAAna\r\n" + B(ahora - 20, 'N', 4150000, 'E', 225000) + "\r\n" +
                            B(ahora - 10, 'N', 4150500, 'E', 225500) + "\r\nABeto\r\n" +
                            B(ahora - 15, 'S', 3390000, 'W', 7065000, "-0012") + "\r\nF" + std::to_string(ahora) +
                            "\r\n";
  const auto esperado = Decodifica_Python(texto);
  // Without this, a reader that printed nothing would leave the loops below with nothing to
  // compare.
  ASSERT_EQ(esperado.size(), 2u);
  Servicio({{"/login.php", {kLoginOk.c_str()}}, {"/getstatee.php", {Respuesta(texto)}},
            {"/gete.php", {Respuesta(texto)}}});
  auto p = Cliente();
  TControlFlota flota(nullptr, nullptr);
  TConfigPuerto config;
  config.puerto = 0;
  auto sumidero = std::make_shared<trtest::Sumidero>();
  // The thread receives plain pointers to the fleet and the client. Both are declared before it,
  // so they are still alive when it is destroyed.
  auto hilo = std::make_unique<TThreadTiempoReal>(1, &flota, config, p.get());
  hilo->Inicia(sumidero);
  ASSERT_TRUE(testenv::WaitUntil([&] { return flota.Num_Moviles() >= 2; }));
  std::map<std::string, std::pair<double, double>> visto;
  // The mobiles may exist before their last position has arrived, so the test waits for the
  // positions too, collecting them afresh at each try.
  ASSERT_TRUE(testenv::WaitUntil([&] {
    visto.clear();
    for (const auto& m : flota.Moviles()) {
      // Mobiles without a name are not counted; only the two friends are compared.
      if (m->nombre.IsEmpty()) continue;
      TPuntoCoord c;
      m->Retorna_Ultima_Posicion(c);
      visto[m->nombre.Text()] = {c.lat, c.lon};
    }
    if (visto.size() != 2) return false;
    for (const auto& [nombre, pos] : esperado)
      if (std::fabs(visto[nombre].first - pos.first) > 1e-9) return false;
    return true;
  }));
  for (const auto& [nombre, pos] : esperado) {
    SCOPED_TRACE(nombre);
    ASSERT_TRUE(visto.count(nombre));
    EXPECT_NEAR(visto[nombre].first, pos.first, 1e-9);
    EXPECT_NEAR(visto[nombre].second, pos.second, 1e-9);
  }
  // The thread now waits out the 30 s poll interval in 1 s steps: a stop ends it
  // within the real-time thread's bound.
  EXPECT_TRUE(hilo->Para());
  hilo.reset();
}

// The login is answered at once, but the status answer is held back for 60 s. The stop must
// interrupt a request in progress, not only the wait between polls.
TEST_F(ClienteVTR, AStopDuringAStalledRequestEndsThePoll) {
  const std::string pos = "STATUS=OK&AAna&" + B(850000000, 'N', 4150000, 'E', 225000) + "&F850000000";
  Servicio({{"/login.php", {kLoginOk.c_str()}}, {"/getstatee.php", {Respuesta(pos, 60)}},
            {"/regerror.php", {"OK"}}});
  auto p = Cliente();
  TErrorPr e;
  ASSERT_EQ(Conecta(*p, e), 1);
  // Neither of the poll's results, so the check for 0 cannot pass by accident.
  int r = -1;
  std::thread t([&] {
    LoteDatosGPSActual lote;
    r = Sondea(*p, lote, e);
  });
  // The second GET is the status request: from here on the poll is waiting for its answer.
  ASSERT_TRUE(testenv::WaitUntil([&] { return Gets().size() >= 2; }));
  const auto antes = std::chrono::steady_clock::now();
  cancel_ = 1;
  // After the join, `r` and `e` can be read, since the other thread no longer writes to them.
  t.join();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - antes);
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(e.message.Text(), "Error orden STOP");
  EXPECT_LT(ms.count(), static_cast<long long>(TThreadTiempoReal::kEsperaParada));
}

}  // namespace

namespace {

// Ninety minutes are 5400 s: the report of 5500 s ago is dropped and that of 100 s ago stays. Beto
// has only an old report, so his message goes with it, while Ana's X904 value is kept.
TEST_F(ClienteVTR, BroadcastDropsReportsOlderThanNinetyMinutesAndKeepsValuesOfMobilesStillThere) {
  const long long ahora = static_cast<long long>(platform::CurrentClock().UtcMillis() / 1000) - kEpocaVTR;
  const std::string viejo = B(ahora - 5500, 'N', 4100000, 'E', 200000);
  const std::string nuevo = B(ahora - 100, 'N', 4150000, 'E', 225000);
  const std::string f = "&F" + std::to_string(ahora);
  Servicio({{"/login.php", {kLoginOk.c_str()}},
            {"/getstatebroad.php", {Respuesta("STATUS=OK" + f)}},
            {"/getbroad.php", {Respuesta("STATUS=OK&AAna&" + viejo + "&" + nuevo + "&X904=Ana L.&ABeto&" + viejo +
                                         "&Mhola" + f)}}});
  auto p = Cliente<TProtocolo_VTR_Broadcast>();
  ASSERT_TRUE(p->Fija_Canal("norte"));
  TErrorPr e;
  ASSERT_EQ(Conecta(*p, e), 1) << e.message.Text();
  LoteDatosGPSActual lote;
  ASSERT_EQ(Sondea(*p, lote, e), 1) << e.message.Text();
  // One position and one value, both of Ana.
  ASSERT_EQ(lote.Count(), 2);
  EXPECT_EQ(lote.At(0).mobile_name, DString("Ana"));
  EXPECT_NEAR(lote.At(0).position.lat, 41.5, 1e-9) << "the recent report stays";
  EXPECT_EQ(lote.At(1).mobile_name, DString("Ana"));
  EXPECT_EQ(lote.At(1).field_text, DString("PRMLP:X904=Ana L.")) << "Ana is still there: her value goes last";
}

}  // namespace

namespace {

// Covers the account requests. Each list of answers is matched in order by a table of outcomes: an
// ERROR gives its own text, "imei=0" counts as a refusal, and an answer with neither gets a fixed
// message.
TEST_F(ClienteVTR, FriendsRequests) {
  Config().GPRS_Account_Login.Set("cuenta-ana");
  Config().Nom_Usuario.Set("Ana");
  Servicio({{"/regedit/friends_login.php", {"ERROR=bad user", "imei=0", "STATUS=OK", "imei=123456"}},
            {"/regedit/friends_add.php", {"contactimei=77", "ERROR=nope", "what"}},
            {"/login.php", {kLoginOk.c_str()}},
            {"/getstatee.php", {"STATUS=OK&AAna&Cverde&X904=Ana L.&ABeto&Crojo&F1"}}});
  auto p = Cliente();
  const struct {
    bool ok;
    const char* error;
  } logins[] = {{false, "bad user"}, {false, "0"}, {false, "Error: the server gave no IMEI"}, {true, ""}};
  for (const auto& c : logins) {
    SCOPED_TRACE(c.error);
    DString error;
    uint32_t id = 0;
    EXPECT_EQ(p->Login_Amigos(error, id), c.ok);
    EXPECT_STREQ(error.Text(), c.error);
    // A failed login leaves the caller's identifier at zero.
    EXPECT_EQ(id, c.ok ? 123456u : 0u);
  }
  // The identifier received becomes the user name, and the add requests below send it as `myimei`.
  EXPECT_EQ(Config().GPRS_User_Name.Get(), DString("123456"));
  const struct {
    bool ok;
    const char* error;
  } altas[] = {{true, "Comanda no implementada!!!!!"}, {false, "nope"}, {false, "Error in rx: what"}};
  for (const auto& c : altas) {
    SCOPED_TRACE(c.error);
    DString error;
    EXPECT_EQ(p->Anyade_Amigo("beto@example.net", error), c.ok);
    EXPECT_STREQ(error.Text(), c.error);
  }
  std::vector<DString> lista;
  DString error;
  // No login was made before: the list opens its own session, takes the C items of the status
  // answer and then ends that session.
  ASSERT_TRUE(p->Lista_Contactos(lista, error)) << error.Text();
  EXPECT_EQ(lista, (std::vector<DString>{"verde", "rojo"}));
  EXPECT_FALSE(p->Logueado()) << "the list's session ends with it";
  const auto gets = Gets();
  ASSERT_GE(gets.size(), 5u);
  // The user name goes in hexadecimal ("Ana" is 41 6E 61), the e-mail percent-encoded.
  EXPECT_EQ(gets[0], "/regedit/friends_login.php?login=cuenta-ana&username=416E61&email=ana%40example.org");
  // Index 4 is the first add request, after the four logins.
  EXPECT_EQ(gets[4], "/regedit/friends_add.php?myimei=123456&myemail=ana%40example.org&contactemail=beto%40example.net");
  const std::string log = testenv::FileText(ProgramLog().Path().Text());
  for (const char* secreto : {"cuenta-ana", "123456", kEmail, "ana%40example.org", "beto@example.net", kSid})
    EXPECT_EQ(log.find(secreto), std::string::npos) << secreto;
}

}  // namespace

namespace {

// An answer without records does not end the poll: it waits out the interval and asks again inside
// the same call. Without that wait, it would send requests to the service in a tight loop.
TEST_F(ClienteVTR, AServiceAnsweringWithoutATimeIsStillPolledAtTheInterval) {
  platform::ManualClock reloj(1800000000000LL);
  platform::ScopedClock instalado(reloj);
  const std::string pos = "STATUS=OK&AAna&" + B(850000000, 'N', 4150000, 'E', 225000) + "&F1";
  Servicio({{"/login.php", {kLoginOk.c_str()}},
            {"/getstatee.php", {"STATUS=OK&F1"}},
            {"/gete.php", {"STATUS=OK&F1", "STATUS=OK&F1", Respuesta(pos)}}});
  auto p = Cliente();
  TErrorPr e;
  ASSERT_EQ(Conecta(*p, e), 1) << e.message.Text();
  // The manual clock moves only when something advances it, so the difference is exactly the time
  // the poll spent waiting.
  const uint64_t antes = reloj.MonotonicMillis();
  LoteDatosGPSActual lote;
  ASSERT_EQ(Sondea(*p, lote, e), 1) << e.message.Text();
  // Two empty answers, each followed by the 30 s interval, then the report.
  EXPECT_EQ(reloj.MonotonicMillis() - antes, 60000u);
  EXPECT_EQ(lote.Count(), 1);
  EXPECT_EQ(lote.At(0).mobile_name, DString("Ana"));
}

}  // namespace
