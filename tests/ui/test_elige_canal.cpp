// Following a broadcast channel: the channel list read against the device
// clock (a table of answers), and command 258 against a loopback HTTPS service
// under a throwaway CA: the list fetched, a channel chosen in dialog 187, the
// broadcast source started on it and stopped by the next 258.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/canales_broadcast.h"
#include "app/visor_base.h"
#include "devices/lista_protocolos.h"
#include "devices/protocolo_vtr.h"
#include "graphics/gui_look.h"
#include "graphics/map_view.h"
#include "live/thread_tiempo_real.h"
#include "platform/clock.h"
#include "platform/combo_box.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "services/numeros_puerto.h"
#include "tests/common/dialog_script.h"
#include "tests/common/script_server.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tests/ui/dialogos_util.h"
#include "ui/elige_canal.h"

namespace {

// Checks the channel list reader on a table of answers, then runs the whole command against a
// scripted server. Servicio writes the answers, starts the server and points the web host setting
// at it, so it has to run before Elige_Canal; a dialog script picks the channel, and fleet source
// 2 then polls for positions on its own. The tests see the result in the fleet, in the messages
// the viewer records and in the server's request log. Settings and the broadcast protocol object
// are shared by the whole program, so the fixture puts them back. This instant is the device time
// throughout.
constexpr int64_t kAhora = 1717236000;  // 2024-06-01 10:00:00 UTC

std::vector<std::string> Textos(const Vector<DString>& v) {
  std::vector<std::string> out;
  for (int i = 0; i < v.Count(); ++i) out.push_back(v[i].Text());
  return out;
}

// fecha is in Unix seconds, and canales is appended as given, so the caller supplies the line ends
// between channels.
std::string Lista(int64_t fecha, const std::string& canales) {
  return "channel_list_version=2\r\nfecha=" + std::to_string(fecha) + "\r\n" + canales;
}

// The errors are the language file's texts: loaded here, as the window's tests
// load it, and not left to a test that happened to run before.
class ListaCanales : public ::testing::Test {
 protected:
  ListaCanales() { dlgtest::CargaEntorno(); }
  ~ListaCanales() override { dlgtest::Restaura_Botones(); }
};

TEST_F(ListaCanales, AnswersAreCheckedAgainstTheDeviceClockAndSplitIntoChannels) {
  // An answer that is not the list is told as such, with what to do.
  const std::string kNoLista =
      "The live-tracking server example.org did not give the channel list: check that the web host in Options, on "
      "the Live tracking page, is the tracking service's, and that this computer is online. Choose Follow a "
      "broadcast channel again once it answers.";
  // The clock may differ by 299 s either way but not by 301 s: kAhora - 301 is 09:54:59, five
  // minutes and one second before 10:00:00, and the message shows that server time. In the last
  // row "17|Alps|x" loses its third field, "18||Jura" skips the empty one and yields 18 and Jura,
  // and "solo" and "|" yield no channel.
  struct Caso {
    const char* que;
    std::string texto;
    bool bien;
    std::string error;
    std::vector<std::string> ids, nombres;
  } casos[] = {
      {"two channels, LF only, empty lines", "channel_list_version=2\n\nfecha=1717236000\n5|Pyrenees\n\n17|Alps\n",
       true, "", {"5", "17"}, {"Pyrenees", "Alps"}},
      {"299 s behind", Lista(kAhora - 299, "1|A"), true, "", {"1"}, {"A"}},
      {"299 s ahead", Lista(kAhora + 299, "1|A"), true, "", {"1"}, {"A"}},
      {"301 s behind", Lista(kAhora - 301, "1|A"), false,
       "This PDA seems to have an incorrect time/date. The server time is this: 01-JUN-2024 09:54:59", {}, {}},
      {"301 s ahead", Lista(kAhora + 301, "1|A"), false,
       "This PDA seems to have an incorrect time/date. The server time is this: 01-JUN-2024 10:05:01", {}, {}},
      {"version 3", "channel_list_version=3\r\nfecha=1717236000\r\n1|A", false, kNoLista, {}, {}},
      {"version in another case", "Channel_List_Version=2\r\nfecha=1717236000", false, kNoLista, {}, {}},
      {"empty answer", "", false, kNoLista, {}, {}},
      {"the version alone", "channel_list_version=2\r\n", false, kNoLista, {}, {}},
      {"no fecha", "channel_list_version=2\r\ndate=1717236000\r\n1|A", false, kNoLista, {}, {}},
      {"fecha not a number", "channel_list_version=2\r\nfecha=soon\r\n1|A", false, kNoLista, {}, {}},
      {"fecha with a tail", "channel_list_version=2\r\nfecha=1717236000x\r\n1|A", false, kNoLista, {}, {}},
      {"no channel line", Lista(kAhora, ""), true, "", {}, {}},
      {"a line without '|', a third field, an empty field", Lista(kAhora, "solo\r\n17|Alps|x\r\n18||Jura\r\n|\r\n"),
       true, "", {"17", "18"}, {"Alps", "Jura"}},
  };
  for (const Caso& c : casos) {
    Vector<DString> ids, nombres;
    // The entry put in beforehand tells both outcomes apart: a good answer replaces it, even with
    // an empty list, and a refused one leaves it there.
    ids.Add("antes");
    DString error;
    EXPECT_EQ(Lee_Lista_Canales(DString(c.texto.c_str()), "example.org", kAhora, ids, nombres, error), c.bien)
        << c.que;
    EXPECT_EQ(error.Text(), c.error) << c.que;
    if (c.bien) {
      EXPECT_EQ(Textos(ids), c.ids) << c.que;
      EXPECT_EQ(Textos(nombres), c.nombres) << c.que;
    } else {
      EXPECT_EQ(Textos(ids), std::vector<std::string>{"antes"}) << c.que << ": the lists are left as they were";
    }
  }
}

// A viewer without a window: it records messages and counts interface updates, so a test can check
// what the user would have been told.
class VisorCanal : public TVisor_Tarvolin_Comun {
 public:
  // The base class is built before vista_, so its constructor may keep this address but must not
  // use the view yet.
  VisorCanal() : TVisor_Tarvolin_Comun(&vista_) {}
  void Quita_Elemento(TElementoGPS*) override {}
  void Actualiza_Interfaz() override { ++interfaz; }
  void Dibuja() override {}
  // Answers OK at once, so a command that reports an error does not wait for anybody; a message
  // with flags other than the error ones fails the test.
  int Mensaje(const DString& texto, const DString&, int flags) override {
    mensajes.push_back(texto.Text());
    EXPECT_EQ(flags, kMensajeError);
    return platform::kIdOk;
  }
  TChartBase* Abre_Mapa(const char*, int, bool, bool) override { return nullptr; }
  bool Guarda_Espacio_Trabajo(const DString&) override { return true; }
  std::vector<std::string> mensajes;
  int interfaz = 0;

 private:
  IDC_Tarvolin vista_;
};

class Canales : public ::testing::Test {
 protected:
  // The certificates are made once for all the tests of the fixture. A failure is only noted here
  // and asserted in Servicio, so a test that needs no server still runs without openssl.
  static void SetUpTestSuite() {
    dir_ = new std::string(testenv::ScratchDir() + "canales/");
    std::filesystem::remove_all(*dir_);
    certificados_ = testenv::MakeTestCertificates(*dir_);
  }
  static void TearDownTestSuite() { delete dir_; }

  // The saved settings are members with initialisers, so they hold the old values before this body
  // changes the web host.
  Canales() : windows_({240, 320, 96}, display_) {
    InstallGuiLook();
    dlgtest::CargaEntorno();
    ListaProtocolos().FillProtocolList();
    // No source started here looks beyond this machine.
    Config().GPRS_Web_Host.Set("127.0.0.1:1");
  }
  ~Canales() override {
    // A failed assertion can end a test with the source still running. It is stopped before the
    // settings change back and before the members, the server and the viewer among them, are
    // destroyed.
    if (visor_.Flota.Fuente_Activa(2)) visor_.Activa_Fuente_GPS(true, true, 2);
    TConfig& c = Config();
    c.GPRS_Web_Host.Set(host_.Text());
    c.CambioMapa_MovingMap.Set(cambio_mapa_);
    c.Usar_Linea_Proa.Set(proa_);
    c.GPRS_Sending_Enabled.Set(envio_);
    c.GPRS_Sending_Config_Ok.Set(config_ok_);
    // The authority file and the channel live in the one protocol object, so without this they
    // would carry over into the next test.
    ListaProtocolos().Broadcast()->Pon_Autoridades("");
    ListaProtocolos().Broadcast()->Fija_Canal("");
    dlgtest::Restaura_Botones();
  }

  // The service over https: the channel list answers `cuerpo`, other paths
  // their answers: a path given more than once answers in that order, the
  // last repeating.
  void Servicio(const std::string& cuerpo, std::vector<std::pair<std::string, std::string>> otras = {}) {
    ASSERT_TRUE(certificados_) << "openssl could not make the test certificates";
    // The channel list goes through the same grouping and escaping as the other answers.
    otras.insert(otras.begin(), {"/broadcast/channel_embedded.php", cuerpo});
    std::vector<std::pair<std::string, std::string>> rutas;  // path, its answers in JSON
    for (const auto& [ruta, texto] : otras) {
      // A lambda cannot capture a structured binding in C++17, hence the plain reference.
      const std::string& camino = ruta;
      auto r = std::find_if(rutas.begin(), rutas.end(), [&](const auto& p) { return p.first == camino; });
      // Inserting can move the vector's elements, so the iterator is taken again from what insert
      // returns. Searching by path keeps the order of the answers: two entries for /getbroad.php
      // with texts a and b become one list, {"body":"a"},{"body":"b"}.
      if (r == rutas.end()) r = rutas.insert(rutas.end(), {ruta, ""});
      std::string& json = r->second;
      json += (json.empty() ? "" : ",") + std::string("{\"body\":\"");
      for (char c : texto) {
        if (c == '\r') json += "\\r";
        else if (c == '\n') json += "\\n";
        else if (c == '"' || c == '\\') json += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20)
          json += std::string("\\u00") + "01"[c >> 4] + "0123456789abcdef"[c & 15];
        else json += c;
      }
      json += "\"}";
    }
    std::string json = "{";
    for (const auto& [ruta, respuestas] : rutas)
      json += (json.size() > 1 ? ",\"" : "\"") + ruta + "\":[" + respuestas + "]";
    json += "}";
    const std::string guion = *dir_ + "guion.json";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the server starts.
    std::ofstream(guion, std::ios::trunc) << json;
    log_ = *dir_ + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    // A test may call Servicio several times under the same log name; removing the file lets Gets
    // show only the requests to the newest server.
    std::filesystem::remove(log_);
    // The new server is started before the assignment destroys the one from an earlier call.
    servidor_ = std::make_unique<testenv::ScriptServer>(
        std::vector<std::string>{"--role", "script", "--log", log_, "--script", guion, "--cert", *dir_ + "ip.pem",
                                 "--key", *dir_ + "ip.key"},
        "live_tracking_server.py");
    ASSERT_GT(servidor_->port(), 0) << servidor_->why();
    // The port is known only once the server runs, so the setting is written last.
    Config().GPRS_Web_Host.Set(("127.0.0.1:" + std::to_string(servidor_->port())).c_str());
  }
  std::vector<std::string> Gets() { return testenv::LogLines(log_, "GET "); }
  std::string Ca() { return *dir_ + "ca.pem"; }

  static std::string* dir_;
  static bool certificados_;
  // The settings the tests change, put back afterwards.
  const DString host_ = Config().GPRS_Web_Host.Get();
  const int cambio_mapa_ = Config().CambioMapa_MovingMap.Value();
  const bool proa_ = Config().Usar_Linea_Proa.Value();
  const bool envio_ = Config().GPRS_Sending_Enabled.Value();
  const bool config_ok_ = Config().GPRS_Sending_Config_Ok.Value();
  // The clock counts in milliseconds, kAhora in seconds. With the time fixed, the dates in the
  // lists pass or fail the same way whenever the test is run.
  platform::ManualClock reloj_{kAhora * 1000};
  // Declared after the clock it installs, so it is undone before that clock is destroyed.
  platform::ScopedClock instalado_{reloj_};
  // windows_ is constructed with this display, so the display has to be declared first.
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_;
  VisorCanal visor_;
  std::unique_ptr<testenv::ScriptServer> servidor_;
  std::string log_;
};

std::string* Canales::dir_ = nullptr;
bool Canales::certificados_ = false;

TEST_F(Canales, AChosenChannelStartsTheBroadcastSourceAndTheNextCommandStopsIt) {
  // The channel's service: a session, then Ana's report of 100 s ago (times
  // in s since 2000, latitude and longitude x 1e5).
  const long long t = kAhora - 946684800 - 100;
  char b[64];
  // The time is padded to ten digits: kAhora - 946684800 - 100 is 770551100 and is written
  // 0770551100. N4150000 is 41.5 and E00225000 is 2.25.
  std::snprintf(b, sizeof b, "B0000000001%010lldN4150000E00225000+0123", t);
  const std::string f = "&F" + std::to_string(t + 100);
  // The identifier comes from the server: it reaches the service as one value.
  Servicio(Lista(kAhora - 120, "5|Pyrenees\r\nA&B|Alps\r\n"),
           {{"/login.php", "STATUS=OK&SESSION_ID=SID-canal"},
            {"/getstatebroad.php", "STATUS=OK" + f},
            {"/getbroad.php", "STATUS=OK&AAna&" + std::string(b) + f}});
  // The source's own requests take their authority file from the protocol; the list request gets
  // it as an argument of Elige_Canal.
  ListaProtocolos().Broadcast()->Pon_Autoridades(Ca().c_str());
  // This setting and the next start away from the values expected later, so the checks prove that
  // following a channel resets both.
  Config().CambioMapa_MovingMap.Set(2);
  Config().Usar_Linea_Proa.Set(true);
  guitest::DialogScript guion;
  // The action is registered before the command because the dialog opens, is answered and closes
  // inside Elige_Canal.
  guion.Act(187, [](platform::Dialog& d) {
    auto* combo = d.Control<platform::ComboBox>(1017);
    ASSERT_EQ(combo->Count(), 2);
    EXPECT_EQ(combo->CurSel(), -1) << "no channel is chosen beforehand";
    EXPECT_EQ(d.ItemText(1039), "Choose a channel:");
    combo->SetCurSel(1);
    d.Press(platform::kIdOk);
  });
  Elige_Canal(visor_, Ca().c_str());
  guion.Verify();
  EXPECT_TRUE(visor_.mensajes.empty()) << visor_.mensajes.front();
  ASSERT_FALSE(Gets().empty());
  EXPECT_EQ(Gets()[0], "/broadcast/channel_embedded.php?ver=2");
  // The channel is kept unescaped here; the escaping is checked further down, in the request
  // itself.
  EXPECT_STREQ(ListaProtocolos().Broadcast()->Canal().Text(), "X611=A&B");
  EXPECT_EQ(Config().CambioMapa_MovingMap.Value(), 0);
  EXPECT_FALSE(Config().Usar_Linea_Proa.Value());
  const TConfigPuerto& puerto = Config().Puertos.At(2);
  EXPECT_STREQ(puerto.nombre_protocolo.Text(), "Tarvo-Broadcast");
  EXPECT_EQ(puerto.puerto, PUERTO_INTERNET);
  EXPECT_TRUE(visor_.Flota.Fuente_Activa(2));
  // The channel's members become mobiles of the fleet.
  EXPECT_TRUE(testenv::WaitUntil([&] {
    // The positions arrive from the running source some time after the command has returned, so
    // the fleet is polled instead of checked once.
    for (const auto& m : visor_.Flota.Moviles())
      if (m->nombre == DString("Ana")) return true;
    return false;
  })) << "no mobile of the channel appeared";
  bool escapado = false;
  // Sent as they are, the = and & of "X611=A&B" would break the query into other parameters. As
  // %3D and %26 they stay inside the one value.
  for (const std::string& g : Gets())
    escapado |= g.rfind("/getbroad.php?", 0) == 0 && g.find("&channel=X611%3DA%26B") != std::string::npos;
  EXPECT_TRUE(escapado) << "the channel did not reach the service escaped";
  // While it runs, 258 stops it without asking the server again.
  Config().GPRS_Sending_Enabled.Set(true);
  Elige_Canal(visor_, Ca().c_str());
  EXPECT_FALSE(visor_.Flota.Fuente_Activa(2));
  EXPECT_FALSE(Config().GPRS_Sending_Enabled.Value());
  // The log covers both commands, so a count of 1 is the request of the first: the second stopped
  // the source without fetching the list.
  int listas = 0;
  for (const std::string& g : Gets()) listas += g.rfind("/broadcast/", 0) == 0;
  EXPECT_EQ(listas, 1);
}

TEST_F(Canales, AChannelWhoseServerStopsIsToldAsSuchAndFollowedAgainWhenItResumes) {
  // Ana at 41.5 N, then a poll the server answers with nothing (each of its
  // three tries), then Ana at 41.6 N.
  const long long t = kAhora - 946684800 - 100;
  // Builds one answer with Ana's report at s and an F time 100 s later. For s = t that F time is
  // kAhora itself.
  auto Ana = [](long long s, const char* lat) {
    char b[64];
    std::snprintf(b, sizeof b, "B0000000001%010lld%sE00225000+0123", s, lat);
    return "STATUS=OK&AAna&" + std::string(b) + "&F" + std::to_string(s + 100);
  };
  // The answers of /getbroad.php are used up in order: a position, three empty ones for the tries
  // of a single poll, then the later position, which repeats from there on.
  Servicio(Lista(kAhora - 120, "5|Pyrenees\r\n"),
           {{"/login.php", "STATUS=OK&SESSION_ID=SID-canal"},
            {"/getstatebroad.php", "STATUS=OK&F" + std::to_string(t + 100)},
            {"/getbroad.php", Ana(t, "N4150000")},
            {"/getbroad.php", ""},
            {"/getbroad.php", ""},
            {"/getbroad.php", ""},
            {"/getbroad.php", Ana(t + 30, "N4160000")}});
  ListaProtocolos().Broadcast()->Pon_Autoridades(Ca().c_str());
  // Collects the notices, so it has to exist before the command starts the source.
  trtest::Notas avisos;
  guitest::DialogScript guion;
  guion.Act(187, [](platform::Dialog& d) {
    d.Control<platform::ComboBox>(1017)->SetCurSel(0);
    d.Press(platform::kIdOk);
  });
  Elige_Canal(visor_, Ca().c_str());
  guion.Verify();
  ASSERT_TRUE(visor_.Flota.Fuente_Activa(2));
  // Gives 0 while Ana is not in the fleet, which is far from both latitudes, so the wait below
  // simply goes on.
  const auto latitud_ana = [&] {
    for (const auto& m : visor_.Flota.Moviles())
      if (m->nombre == DString("Ana")) return m->actual.position.lat;
    return 0.0;
  };
  // The first position is 0.1 degrees off, so the wait can end only with the answer that follows
  // the empty ones.
  EXPECT_TRUE(testenv::WaitUntil([&] { return std::abs(latitud_ana() - 41.6) < 1e-6; }))
      << "Ana was not followed again after the server resumed: " << latitud_ana();
  const std::vector<std::string> textos = avisos.Textos();
  // Sources are numbered from 0 in the code and from 1 in the notice, so source 2 appears as GPS
  // #3.
  const std::string esperado = "GPS #3 The live-tracking server " + std::string(Config().GPRS_Web_Host.Get().Text()) +
                               " stopped sending the channel's positions. The channel is followed again by itself "
                               "as soon as it sends: if it does not, check that this computer is online.";
  // The three empty answers must lead to one notice, not one for each try.
  EXPECT_EQ(std::count(textos.begin(), textos.end(), esperado), 1) << testing::PrintToString(textos);
  // A channel comes over the network, so no notice may speak of a cable.
  for (const std::string& a : textos) EXPECT_EQ(a.find("cable"), std::string::npos) << a;
  // Its notice stayed up after the channel resumed: now its cause is said to
  // be gone once the channel sends, which takes it off the screen.
  EXPECT_EQ(avisos.Resueltos(), std::vector<int>{TThreadTiempoReal::Codigo_Aviso(2)});
}

TEST_F(Canales, ListsThatFailTheirChecksAreToldAndStartNothing) {
  // An empty mensaje means that the wording is not checked, only that exactly one message came.
  struct Caso {
    std::string cuerpo, ca, mensaje;
  } casos[] = {
      {Lista(kAhora - 301, "17|Alps"), Ca(),
       "This PDA seems to have an incorrect time/date. The server time is this: 01-JUN-2024 09:54:59"},
      {"channel_list_version=1\r\nfecha=1717236000\r\n17|Alps", Ca(), "did not give the channel list"},
      // A peer the program does not trust is never read.
      {Lista(kAhora, "17|Alps"), *dir_ + "other.pem", ""},
      // An identifier the broadcast protocol refuses (a control byte) starts nothing.
      {Lista(kAhora, "bad\x01id|Alps"), Ca(), "Error downloading index chanels from Internet."},
  };
  for (const Caso& c : casos) {
    Servicio(c.cuerpo);
    visor_.mensajes.clear();
    guitest::DialogScript guion;
    // Only the list with the control byte passes the list checks and reaches the dialog; its
    // identifier is refused after OK. The other cases end before the dialog opens, so no action is
    // registered for them.
    if (c.cuerpo.find("bad") != std::string::npos)
      guion.Act(187, [](platform::Dialog& d) {
        d.Control<platform::ComboBox>(1017)->SetCurSel(0);
        d.Press(platform::kIdOk);
      });
    Elige_Canal(visor_, c.ca.c_str());
    // Fatal, because the next line reads the first message.
    ASSERT_EQ(visor_.mensajes.size(), 1u) << c.cuerpo;
    if (!c.mensaje.empty()) EXPECT_NE(visor_.mensajes[0].find(c.mensaje), std::string::npos) << visor_.mensajes[0];
    EXPECT_FALSE(visor_.Flota.Fuente_Activa(2)) << c.cuerpo;
  }
}

TEST_F(Canales, Command251ActsOnlyWithTheSendingConfigurationDone) {
  Config().GPRS_Sending_Config_Ok.Set(false);
  Comando_Broadcast(visor_);
  EXPECT_FALSE(visor_.Flota.Fuente_Activa(2));
  // Without the configuration the command returns before it touches the source or the interface.
  EXPECT_EQ(visor_.interfaz, 0);
  Config().GPRS_Sending_Config_Ok.Set(true);
  // The same command starts the source and, called again, stops it. No server runs in this test,
  // so an active source means one that was started, not one that has had an answer.
  Comando_Broadcast(visor_);
  EXPECT_TRUE(visor_.Flota.Fuente_Activa(2));
  Comando_Broadcast(visor_);
  EXPECT_FALSE(visor_.Flota.Fuente_Activa(2));
}

}  // namespace
