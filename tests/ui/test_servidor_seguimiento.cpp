// The live-tracking server is the one the user names: no service is built in,
// so with none named in the options Send my position (260) and Follow a
// broadcast channel (258) say so and point to the options page, through the
// viewer's command dispatch, switching nothing on and asking no server. When
// the server named fails, the main window says what failed and where to mend it.
#include <gtest/gtest.h>

#include "app/canales_broadcast.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "app/interfaz_programas.h"
#include "core/report.h"
#include "live/mlp_tramas.h"
#include "live/thread_envio_mlp.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tests/common/script_server.h"
#include "tests/common/silent_listener.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "devices/datos_gps_actual.h"
#include "elements/valcampo.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/ui/ventana_principal_prueba.h"
#include "tests/ui/visor_con_dialogos.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/mensajes.h"
#include "ui/peticiones_ventana.h"

namespace {

std::vector<std::string>* g_mensajes = nullptr;

int Anota(uint32_t, const DString& texto, const DString&, unsigned) {
  g_mensajes->push_back(texto.Text());
  return 1;
}

class ServidorSeguimiento : public uitest::VisorConDialogos {
 protected:
  ServidorSeguimiento() {
    g_mensajes = &mensajes_;
    // The viewer's notices reach the window's message handler, as at a start.
    Instala_Ficheros_Dialogos(visor_);
    Instala_Manejador_Mensajes(Anota, 0);
  }
  ~ServidorSeguimiento() override {
    Instala_Manejador_Mensajes(nullptr, 0);
    g_mensajes = nullptr;
    TConfig& c = Config();
    c.GPRS_Web_Host.Set(web_.Text());
    c.GPRS_Sending_Host.Set(receptor_.Text());
    c.GPRS_Sending_Enabled.Set(envio_);
  }
  bool Comando(int id) { return visor_.Ejecuta_Comando(id, 0, ""); }

  const DString web_ = Config().GPRS_Web_Host.Get();
  const DString receptor_ = Config().GPRS_Sending_Host.Get();
  const bool envio_ = Config().GPRS_Sending_Enabled.Value();
  std::vector<std::string> mensajes_;
};

TEST_F(ServidorSeguimiento, WithoutANamedServerTheCommandsPointToTheOptionsPage) {
  TConfig& c = Config();
  c.GPRS_Web_Host.Set("");
  c.GPRS_Sending_Host.Set("");
  c.GPRS_Sending_Enabled.Set(false);
  const std::string aviso = "No live-tracking server is named. Give its address in Options, on the Live tracking page.";
  for (const int id : {260, 258}) {
    mensajes_.clear();
    Comando(id);
    EXPECT_EQ(mensajes_, std::vector<std::string>{aviso}) << id;
    EXPECT_FALSE(c.GPRS_Sending_Enabled.Value()) << id;
    EXPECT_FALSE(visor_.Flota.Fuente_Activa(2)) << id;
  }
  // The position receiver alone is enough for the positions.
  c.GPRS_Sending_Host.Set("tls://127.0.0.1:1");
  mensajes_.clear();
  Comando(260);
  EXPECT_TRUE(c.GPRS_Sending_Enabled.Value());
  EXPECT_TRUE(mensajes_.empty());
  // Switching off never asks.
  c.GPRS_Sending_Host.Set("");
  Comando(260);
  EXPECT_FALSE(c.GPRS_Sending_Enabled.Value());
}

// Follow a broadcast channel (258) when the channel list does not come: the
// box said "Error opening URL 12029 Verify your PC Internet connection." for a
// server that refused the connection. Now it says what failed, where to mend
// it, and to choose the command again once the server answers; the log keeps
// the library's words. No channel starts.
TEST_F(ServidorSeguimiento, AChannelListThatDoesNotComeIsToldInWords) {
  TConfig& c = Config();
  c.GPRS_Sending_Host.Set("");
  int cerrado = 0;
  {
    testenv::SilentListener reservado;
    cerrado = reservado.port();
  }
  const std::string dir = testenv::ScratchDir() + "lista-canales/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "vacio.json") << "{}";
  testenv::ScriptServer sin_lista({"--role", "script", "--log", dir + "log", "--script", dir + "vacio.json"},
                                  "live_tracking_server.py");
  ASSERT_GT(sin_lista.port(), 0) << sin_lista.why();
  // A server not ready (an error of its own), then a page that is not the
  // list: a network's sign-in page answers every address. That said "Error
  // downloading index chanels from Internet. wrong version".
  std::ofstream(dir + "otra.json")
      << R"({"/broadcast/channel_embedded.php": [{"status": 503, "body": "Service Unavailable"},)"
      << R"( "<html><body><form action=\"/signin\">Hotel guests: sign in</form></body></html>"]})";
  testenv::ScriptServer otra({"--role", "script", "--log", dir + "otra.log", "--script", dir + "otra.json"},
                             "live_tracking_server.py");
  ASSERT_GT(otra.port(), 0) << otra.why();
  const struct {
    std::string web;
    int entrada;
  } casos[] = {
      {"http://127.0.0.1:" + std::to_string(cerrado), 160},
      {"nosuch.invalid", 159},
      // A server that is not the tracking service: no such page.
      {"http://127.0.0.1:" + std::to_string(sin_lista.port()), 170},
      {"http://127.0.0.1:" + std::to_string(otra.port()), 183},
      {"http://127.0.0.1:" + std::to_string(otra.port()), 170},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.web);
    c.GPRS_Web_Host.Set(caso.web.c_str());
    mensajes_.clear();
    Comando(258);
    const std::string esperado =
        std::string(FormatLanguageText(LanguageText("Comunicaciones", caso.entrada).Text(), caso.web.c_str()).Text()) +
        " " + LanguageText("Comunicaciones", 171).Text();
    EXPECT_EQ(mensajes_, std::vector<std::string>{esperado});
    EXPECT_FALSE(visor_.Flota.Fuente_Activa(2));
  }
  EXPECT_NE(testenv::FileText(ProgramLog().Path().Text()).find("Channel list: Error opening URL"), std::string::npos);
}

// The main window on the headless screen with the program's sender, its
// notices shown as the start installs them, and the scripted live-tracking
// service on 127.0.0.1: a plain-http login and a position receiver over TLS
// whose certificate comes from the test's own authority, which this computer
// does not trust.
class EnvioVentana : public uitest::VentanaPrincipalPrueba {
 protected:
  void SetUp() override {
    g_mensajes = &mensajes_;
    Instala_Manejador_Mensajes(Anota, 0);
    Config().Cargar_Ultimos_Objetos.Set(false);
    Config().Ver_Mapa_Miniatura.Set(false);
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana());
    Settle();
    ReportSink::Install(&TVentanaPrincipal::Notifica_Aviso, principal_.get());
    Instala_Emisor_MLP();
    dir_ = testenv::ScratchDir() + "envio-ventana/";
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(testenv::MakeTestCertificates(dir_)) << "openssl could not make the test certificates";
    std::ofstream(dir_ + "login.txt") << "imei=4321&id=dev-5e6f&login=someone";
    login_ = std::make_unique<testenv::ScriptServer>(
        std::vector<std::string>{"--role", "http", "--log", dir_ + "http.log", "--login-file", dir_ + "login.txt"},
        "live_tracking_server.py");
    ASSERT_GT(login_->port(), 0) << login_->why();
    receptor_ = std::make_unique<testenv::ScriptServer>(
        std::vector<std::string>{"--role", "mlp", "--log", dir_ + "mlp.log", "--answers", "ack", "--cert",
                                 dir_ + "ip.pem", "--key", dir_ + "ip.key"},
        "live_tracking_server.py");
    ASSERT_GT(receptor_->port(), 0) << receptor_->why();
    TConfig& c = Config();
    c.GPRS_Web_Host.Set(("http://127.0.0.1:" + std::to_string(login_->port())).c_str());
    c.GPRS_Sending_Host.Set(("tls://127.0.0.1:" + std::to_string(receptor_->port())).c_str());
    c.GPRS_Sending_Id.Set("dev-5e6f");
    c.GPRS_Envia_por_web.Set(0);
    c.GPRS_Sending_Timing.Set(1);
    c.GPRS_Sending_Enabled.Set(false);
  }
  void TearDown() override {
    Config().GPRS_Sending_Enabled.Set(false);
    TEmisorPosiciones::Libera();
    TEmisorPosiciones::Instala_Fabrica(nullptr);
    ReportSink::Install(nullptr, nullptr);
    Destruye_Ventana();
    g_mensajes = nullptr;
    TConfig& c = Config();
    c.GPRS_Web_Host.Set(web_.Text());
    c.GPRS_Sending_Host.Set(receptor_host_.Text());
  }
  // A fix of the own receiver a second after the last (on the test clock), a
  // walker's pace north of the first.
  void Fix() {
    clock_.Advance(1000);
    const int64_t t = platform::NowUtcMillis() / 1000;
    if (t0_ == 0) t0_ = t;
    TDatosGPSActual f;
    f.position.lat = 42.5 + 0.00001 * static_cast<double>(t - t0_);
    f.position.lon = 1.5;
    f.altitude = 500.0f;
    f.time.FromSeconds(static_cast<double>(t));
    f.fix_valid = 1;
    f.status = kEstadoRecibiendo;
    f.satellites = 7;
    visor_->Nuevo_Punto_Moving_Map(0, f, false);
  }
  // A login server not up yet, named at a port kept free (`web`), and a plain
  // position receiver that acknowledges; the clock on a date the frames can
  // carry (they count from 2000).
  void Servidor_Por_Llegar(int& puerto, std::string& web) {
    {
      testenv::SilentListener reservado;
      puerto = reservado.port();
    }
    ASSERT_GT(puerto, 0);
    web = "http://127.0.0.1:" + std::to_string(puerto);
    receptor_ = std::make_unique<testenv::ScriptServer>(
        std::vector<std::string>{"--role", "mlp", "--log", dir_ + "plain-mlp.log", "--answers", "ack"},
        "live_tracking_server.py");
    ASSERT_GT(receptor_->port(), 0) << receptor_->why();
    Config().GPRS_Web_Host.Set(web.c_str());
    Config().GPRS_Sending_Host.Set(("127.0.0.1:" + std::to_string(receptor_->port())).c_str());
    std::string no_fija;
    ASSERT_TRUE(clock_.SetUtcMillis(1717236000000, no_fija)) << no_fija;
  }
  // The login server comes up on that port.
  void Llega_Servidor(int puerto) {
    login_ = std::make_unique<testenv::ScriptServer>(
        std::vector<std::string>{"--role", "http", "--port", std::to_string(puerto), "--log", dir_ + "late-http.log",
                                 "--login-file", dir_ + "login.txt"},
        "live_tracking_server.py");
  }
  TThreadEnvioPuntosMLP* Emisor() { return dynamic_cast<TThreadEnvioPuntosMLP*>(TEmisorPosiciones::Existente()); }
  // Send my position (260) from the main window, and the first fix.
  void Envia_Mi_Posicion() {
    windows_.Send(principal_->Ventana(), platform::kMsgCommand, platform::PackCommand(260, 0));
    ASSERT_TRUE(Config().GPRS_Sending_Enabled.Value());
    visor_->Flota.Arranca_MovingMap();
    Fix();
  }
  // Send my position and a fix, until the first send (or login) has failed
  // and the window has shown what it was told.
  void Envia_Hasta_Fallo() {
    ASSERT_NO_FATAL_FAILURE(Envia_Mi_Posicion());
    ASSERT_TRUE(testenv::WaitUntil([&] { return Emisor() != nullptr && Emisor()->Errores() >= 1; }));
    windows_.RunUntilIdle();
  }
  // The notice of a failure (an entry of "Comunicaciones" naming `servidor`)
  // while the positions wait.
  static std::string Aviso_Retenidos(int entrada, const std::string& servidor) {
    return std::string(FormatLanguageText(LanguageText("Comunicaciones", entrada).Text(), servidor.c_str()).Text()) +
           " " + LanguageText("Comunicaciones", 169).Text();
  }
  // The records of every frame the plain receiver logged, oldest first, each
  // frame under the login id the service gave.
  std::vector<TMLP_data> Recibidos() {
    std::vector<TMLP_data> recibidos;
    for (const std::string& hex : testenv::LogLines(dir_ + "plain-mlp.log", "FRAME ")) {
      std::vector<uint8_t> bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      uint32_t id = 0;
      int tipo = 0;
      DString error;
      std::vector<TMLP_data> registros;
      EXPECT_EQ(clasifica_respuesta_MLP(bytes.data(), static_cast<int>(bytes.size()), id, error, registros, tipo), 1)
          << error.Text();
      EXPECT_EQ(id, 4321u);
      recibidos.insert(recibidos.end(), registros.begin(), registros.end());
    }
    return recibidos;
  }
  // What the panels' sending field (81) shows.
  std::string Campo_Envio() {
    TValCampo v;
    visor_->Flota.Retorna_Val_Campo_Global(81, v, false, false);
    return v.texto.Text();
  }

  const DString web_ = Config().GPRS_Web_Host.Get();
  const DString receptor_host_ = Config().GPRS_Sending_Host.Get();
  uitest::IdiomaCargado idioma_;
  int64_t t0_ = 0;
  std::string dir_;
  std::unique_ptr<testenv::ScriptServer> login_, receptor_;
  std::vector<std::string> mensajes_;
};

// Send my position (260) from the main window, to a receiver whose certificate
// does not verify: the sending field showed "Err" and the seconds to the retry,
// and nothing more. Now it reads "Cert", a notice over the map says that the
// tracking server's certificate could not be verified and where to mend it,
// once however often the send fails, and the log keeps the TLS library's reason.
TEST_F(EnvioVentana, AReceiverWhoseCertificateDoesNotVerifyIsToldOnceInWords) {
  ASSERT_NO_FATAL_FAILURE(Envia_Hasta_Fallo());
  const std::string aviso = Aviso_Retenidos(161, "tls://127.0.0.1:" + std::to_string(receptor_->port()));
  EXPECT_EQ(mensajes_, std::vector<std::string>{aviso});
  EXPECT_NE(aviso.find("certificate could not be verified"), std::string::npos) << aviso;
  EXPECT_NE(aviso.find("Live tracking"), std::string::npos) << aviso;
  EXPECT_EQ(Campo_Envio(), "Cert");
  // The next sends fail alike: nothing more is shown.
  ASSERT_TRUE(testenv::WaitUntil([&] {
    Fix();
    return Emisor()->Errores() >= 3;
  }));
  // The send under way ends as they did.
  EXPECT_TRUE(testenv::WaitUntil([&] { return Campo_Envio() == "Cert"; })) << Campo_Envio();
  windows_.RunUntilIdle();
  EXPECT_EQ(mensajes_.size(), 1u);
  EXPECT_TRUE(Config().GPRS_Sending_Enabled.Value()) << "sending stays on: the positions wait";
  EXPECT_TRUE(testenv::LogLines(dir_ + "mlp.log", "FRAME ").empty());
  const std::string log = testenv::FileText(ProgramLog().Path().Text());
  EXPECT_NE(log.find("Tcp error: Error connect TLS: "), std::string::npos);
}

// Send my position (260) while the live-tracking server is not up yet: the
// box said "Sending your position is switched off" and nothing was sent when
// the server came up. Now the login is tried again at each sending time: the
// sending field reads "Refused", a notice says so once in words and that the
// positions are kept, sending stays on, and once the server listens every
// position held reaches the receiver, the first fix first.
TEST_F(EnvioVentana, AServerThatComesUpLateGetsThePositionsKeptMeanwhile) {
  int puerto = 0;
  std::string web;
  ASSERT_NO_FATAL_FAILURE(Servidor_Por_Llegar(puerto, web));
  ASSERT_NO_FATAL_FAILURE(Envia_Mi_Posicion());
  const int64_t primero = t0_;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    Fix();
    return Emisor() != nullptr && Emisor()->Errores() >= 3;
  }));
  windows_.RunUntilIdle();
  EXPECT_EQ(mensajes_, std::vector<std::string>{Aviso_Retenidos(160, web)});
  EXPECT_TRUE(Config().GPRS_Sending_Enabled.Value());
  EXPECT_FALSE(Emisor()->Deshabilitado());
  EXPECT_TRUE(testenv::WaitUntil([&] { return Campo_Envio() == "Refused"; })) << Campo_Envio();
  const int retenidos = Emisor()->Retenidos();
  EXPECT_GE(retenidos, 3);

  Llega_Servidor(puerto);
  ASSERT_EQ(login_->port(), puerto) << login_->why();
  ASSERT_TRUE(testenv::WaitUntil([&] {
    Fix();
    return !testenv::LogLines(dir_ + "plain-mlp.log", "FRAME ").empty() && Campo_Envio().rfind("Ok", 0) == 0;
  })) << Campo_Envio();
  windows_.RunUntilIdle();
  EXPECT_EQ(mensajes_.size(), 1u) << "a send that goes is not told";
  EXPECT_TRUE(Config().GPRS_Sending_Enabled.Value());
  const std::vector<TMLP_data> recibidos = Recibidos();
  ASSERT_GE(static_cast<int>(recibidos.size()), retenidos);
  EXPECT_EQ(static_cast<int64_t>(recibidos.front().tiempo) + kSegundos1970a2000, primero);
}

// Send my position (260) at a login server not ready yet: a server error
// (503), then a page that is not the service's (a hotel network's sign-in
// page answers every address until one signs in) switched sending off for the
// rest of the trip, and the box blamed the user's address and account. Each
// is told once for what it is, the login is tried again at each sending time
// with sending on, and once the service answers every position held reaches
// the receiver.
TEST_F(EnvioVentana, ALoginServerNotReadyOrAPageInItsPlaceIsTriedAgain) {
  int libre = 0;
  std::string sin_uso;
  ASSERT_NO_FATAL_FAILURE(Servidor_Por_Llegar(libre, sin_uso));
  const std::string portal = "<html><body><form action=\\\"/signin\\\">Hotel guests: sign in</form></body></html>";
  std::ofstream(dir_ + "login.json") << R"({"/loginbroad.php": [)"
                                     << R"({"status": 503, "body": "Service Unavailable"},)"
                                     << R"({"status": 503, "body": "Service Unavailable"},)"
                                     << "\"" << portal << "\",\"" << portal << "\","
                                     << R"("imei=4321&id=dev-5e6f&login=someone"]})";
  login_ = std::make_unique<testenv::ScriptServer>(
      std::vector<std::string>{"--role", "script", "--log", dir_ + "script-http.log", "--script", dir_ + "login.json"},
      "live_tracking_server.py");
  ASSERT_GT(login_->port(), 0) << login_->why();
  const std::string web = "http://127.0.0.1:" + std::to_string(login_->port());
  Config().GPRS_Web_Host.Set(web.c_str());
  ASSERT_NO_FATAL_FAILURE(Envia_Mi_Posicion());
  const int64_t primero = t0_;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    Fix();
    return !testenv::LogLines(dir_ + "plain-mlp.log", "FRAME ").empty() && Campo_Envio().rfind("Ok", 0) == 0;
  })) << Campo_Envio() << " " << testing::PrintToString(mensajes_);
  windows_.RunUntilIdle();
  EXPECT_EQ(mensajes_, (std::vector<std::string>{Aviso_Retenidos(183, web), Aviso_Retenidos(184, web)}));
  EXPECT_EQ(testenv::LogLines(dir_ + "script-http.log", "GET /loginbroad.php").size(), 5u);
  EXPECT_TRUE(Config().GPRS_Sending_Enabled.Value());
  EXPECT_FALSE(Emisor()->Deshabilitado());
  // The first position kept went first.
  const std::vector<TMLP_data> recibidos = Recibidos();
  ASSERT_FALSE(recibidos.empty());
  EXPECT_EQ(static_cast<int64_t>(recibidos.front().tiempo) + kSegundos1970a2000, primero);
}

// Another program's Send my position (I|260) or Follow a broadcast channel
// (I|258) with no server named was answered "A|" while the command did
// nothing but say so. It is answered with the reason, and switches nothing on.
TEST_F(EnvioVentana, AnotherProgramsCommandWithoutAServerIsAnsweredWithWhy) {
  TConfig& c = Config();
  c.GPRS_Web_Host.Set("");
  c.GPRS_Sending_Host.Set("");
  TInterfazProgramas interfaz(*visor_, Servicios_Peticiones_Ventana(*visor_, windows_, principal_->Ventana(),
                                                                    principal_->Mapa().Ventana()));
  bool termina = false;
  for (const char* peticion : {"I|260", "I|258"}) {
    EXPECT_EQ(interfaz.Responde(peticion, termina), std::string("G|Error:") + kSinServidorSeguimiento) << peticion;
    windows_.RunUntilIdle();
    EXPECT_FALSE(c.GPRS_Sending_Enabled.Value()) << peticion;
    EXPECT_FALSE(visor_->Flota.Fuente_Activa(2)) << peticion;
  }
  // A server named: taken, and done.
  c.GPRS_Sending_Host.Set("127.0.0.1:1");
  EXPECT_EQ(interfaz.Responde("I|260", termina), "A|");
  windows_.RunUntilIdle();
  EXPECT_TRUE(c.GPRS_Sending_Enabled.Value());
}

// Only the position receiver named, no web host: the login went to a host
// called "loginbroad.php" and the box said "The live-tracking server  was not
// found" (no name). The login goes to the receiver's host, and the words name it.
TEST_F(EnvioVentana, AReceiverNamedWithoutAWebHostLogsInAtItsHost) {
  Config().GPRS_Web_Host.Set("");
  Config().GPRS_Sending_Host.Set("nosuch.invalid:8082");
  ASSERT_NO_FATAL_FAILURE(Envia_Hasta_Fallo());
  EXPECT_EQ(mensajes_, std::vector<std::string>{Aviso_Retenidos(159, "nosuch.invalid")});
  EXPECT_TRUE(Config().GPRS_Sending_Enabled.Value());
}

// The same server down at Send my position, its notice in the program's own
// box at the screen's foot: the box stayed up after the server came up and
// the positions went, until the user left it, and hid any later notice. Now
// it goes by itself once a send goes.
TEST_F(EnvioVentana, TheNoticeOfAServerDownGoesWhenItAnswers) {
  int puerto = 0;
  std::string web;
  ASSERT_NO_FATAL_FAILURE(Servidor_Por_Llegar(puerto, web));
  Instala_Manejador_Mensajes(nullptr, 0);
  windows_.Send(principal_->Ventana(), platform::kMsgCommand, platform::PackCommand(260, 0));
  visor_->Flota.Arranca_MovingMap();
  // While the box is up (the UI thread waits in its loop): the server comes
  // up and the fixes go on, a second apart, until the box goes; past the
  // bound the box is left as a user leaves it.
  std::string visto;
  bool escapado = false;
  const auto limite = std::chrono::steady_clock::now() + testenv::kWaitBound;
  display_.SetIdleHook([&] {
    if (visto.empty()) {
      visto = Caja_Visible();
      Llega_Servidor(puerto);
    }
    if (std::chrono::steady_clock::now() > limite && !escapado) {
      escapado = true;
      windows_.InjectKey(platform::kKeyEscape, true);
      windows_.InjectKey(platform::kKeyEscape, false);
      return;
    }
    Fix();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  ASSERT_TRUE(testenv::WaitUntil([&] {
    Fix();
    windows_.RunUntilIdle();
    return !visto.empty();
  })) << "no notice came";
  display_.SetIdleHook(nullptr);
  EXPECT_NE(visto.find(Aviso_Retenidos(160, web)), std::string::npos) << visto;
  ASSERT_EQ(login_->port(), puerto) << login_->why();
  EXPECT_FALSE(escapado) << "the notice stayed up after the server answered";
  EXPECT_FALSE(principal_->Aviso_Abierto());
  EXPECT_EQ(Caja_Visible(), "");
  EXPECT_TRUE(testenv::WaitUntil([&] {
    return !testenv::LogLines(dir_ + "plain-mlp.log", "FRAME ").empty() && Campo_Envio().rfind("Ok", 0) == 0;
  })) << Campo_Envio();
}

}  // namespace
