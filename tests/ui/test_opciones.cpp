// The options sheet driven page by page on the headless screen: each control
// stores its setting at once (edits when their page is left), and a new start
// reads them back from the settings file; the communication page lists a
// pseudo-terminal by its path and keeps its port number as the entry's data;
// the live-sending fields refuse values outside their ranges; the alarm sound
// is a sound file, never a program; a changed map folder list scans once.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"
#include "core/units.h"
#include "devices/lista_protocolos.h"
#include "devices/lista_puertos_serie.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "graphics/gui_look.h"
#include "platform/combo_box.h"
#include "platform/display_headless.h"
#include "platform/folders.h"
#include "platform/dialog_controls.h"
#include "platform/gui_painter.h"
#include "platform/list_box.h"
#include "platform/serial.h"
#include "platform/window_system.h"
#include "raster/indice_mapas.h"
#include "services/config.h"
#include "tracks/polar.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/services/config_test_util.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/file_browser_script.h"
#include "ui/dialogo_fuente.h"
#include "ui/dialogo_modal.h"
#include "ui/opciones.h"

namespace {

using platform::Dialog;

// The values are the tab indexes of the sheet opened with 0 as second argument, so their order
// must follow its eleven pages. The sheet opened with 1 has a single page, reached as index 0.
enum Pestanya { kMapas, kVistas, kComunicaciones, kCoordenadas, kMovingMap, kCarpetas, kIdioma, kTracks,
                kBalizas, kDEM, kEnvio };

class Opciones : public ::testing::Test {
 protected:
  // The protocol list is filled and the settings are started before any test body runs, so the
  // tests begin from started stores. Later calls of stores_.Start() play the part of a new run of
  // the program.
  Opciones() : windows_({240, 320, 96}, display_) {
    InstallGuiLook();
    dlgtest::CargaEntorno();
    ListaProtocolos().FillProtocolList();
    stores_.Start();
  }
  ~Opciones() override { dlgtest::Restaura_Botones(); }

  // Shows tab `i` of the sheet and gives its page.
  static Dialog& Pagina(Dialog& hoja, int i) {
    // Selecting a tab also leaves the page shown before, and that is when its edits are stored, so
    // the order of the Pagina calls matters. EXPECT is used because ASSERT cannot appear in a
    // function that returns a value.
    EXPECT_TRUE(platform::SheetSelectPage(hoja, i)) << "tab " << i;
    Dialog* p = platform::SheetPage(hoja, i);
    EXPECT_NE(p, nullptr);
    return *p;
  }
  static std::vector<std::string> Textos(Dialog& d, int combo) {
    std::vector<std::string> out;
    // A control that is not there gives an empty list, so the comparison fails with a message
    // instead of crashing.
    const platform::ComboBox* c = d.Control<platform::ComboBox>(combo);
    for (int i = 0; c != nullptr && i < c->Count(); ++i) out.push_back(c->ItemText(i));
    return out;
  }

  // Members are built in this order and destroyed in reverse, so the window system goes before its
  // display and the stores go last.
  configtest::Stores stores_{"opciones"};
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_;
};

TEST_F(Opciones, EveryPageStoresItsControlsAndANewStartReadsThemBack) {
  const std::string polares = platform::UserFolder() + "polars/";
  // The polar files must be there before the sheet opens, since the combo of the tracks page
  // offers them by name.
  std::filesystem::create_directories(polares);
  for (const char* f : {"sport2_paraglider.POL", "hang_glider.pol"})
    std::ofstream(polares + f) << "100, 0, 37, -0.95, 48.1, -1.15, 73.0, -3.60\n";
  guitest::DialogScript guion;
  // Filled inside the action, where the unit is looked up, and compared after the sheet has
  // closed.
  int pies = 0;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    EXPECT_EQ(platform::SheetPageCount(hoja), 11);
    Dialog& mapas = Pagina(hoja, kMapas);
    EXPECT_EQ(Textos(mapas, 1017), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(mapas.ItemText(1017), "2");
    guitest::ChooseInCombo(mapas, 1017, "3");
    // A press flips a tick box from its default. The checks after the new start therefore expect
    // the flipped values, such as Pintar_RecuadrosMapas false and Ejecutar_Maximizada true.
    mapas.Press(1074);
    mapas.Press(1119);
    Dialog& vistas = Pagina(hoja, kVistas);
    vistas.Press(1136);
    vistas.Press(1176);
    vistas.Press(1183);
    Dialog& coordenadas = Pagina(hoja, kCoordenadas);
    EXPECT_TRUE(windows_.IsVisible(coordenadas.Item(1023))) << "degrees while the system is 1";
    // The entry text is put together with dialog text 97 between its parts, and must match the
    // combo's entry exactly. The setting it leaves is 2.
    guitest::ChooseInCombo(coordenadas, 1023, "dd" + Texto_Dialogo("ZarerADE", 97) + " mm'ss.s\"");
    // Units before the moving map: its distance is typed in the short-distance unit.
    Dialog& idioma = Pagina(hoja, kIdioma);
    guitest::ChooseInCombo(idioma, 1027, "ft");
    guitest::ChooseInCombo(idioma, 1033, "ft");
    pies = UnitFromName("ft");
    Dialog& moving = Pagina(hoja, kMovingMap);
    moving.Press(1083);
    EXPECT_EQ(moving.ItemText(1085), "ft");
    // Typed in feet because the unit was changed just before, and stored in metres: 250 * 0.3048 =
    // 76.2. With the pages visited the other way round the number would be read in the earlier
    // unit.
    moving.SetItemText(1049, "250");
    moving.Press(1141);
    Dialog& carpetas = Pagina(hoja, kCarpetas);
    // One typed folder is written to several settings; the loop after the new start finds it in
    // five of them.
    carpetas.SetItemText(1078, "/data/gps/");
    Dialog& tracks = Pagina(hoja, kTracks);
    tracks.Press(1144);
    // The combo opens on the file named by the setting, so picking the other one is a real change.
    EXPECT_EQ(tracks.ItemText(1017), "sport2_paraglider.POL");
    guitest::ChooseInCombo(tracks, 1017, "hang_glider.pol");
    Dialog& balizas = Pagina(hoja, kBalizas);
    // Also in feet by now: 1000 ft is stored as 304.8 m.
    balizas.SetItemText(1046, "1000");
    balizas.Press(1141);
    Dialog& dem = Pagina(hoja, kDEM);
    EXPECT_FALSE(windows_.IsEnabled(dem.Item(1017))) << "no colour steps yet";
    dem.Press(1170);
    // The blank before the number belongs to the entry's text. What is stored is the number 500.0.
    guitest::ChooseInCombo(dem, 1017, " 500 m");
    dem.Press(1171);
    dem.Press(1169);
    Dialog& envio = Pagina(hoja, kEnvio);
    envio.SetItemText(1046, "60");
    // 70 is the highest count the page takes, and the 0 typed next is the lowest reconnect value;
    // both limits must be accepted.
    envio.SetItemText(1053, "70");
    envio.SetItemText(1054, "0");
    // The blanks around the name are there to be trimmed: the stored host has none.
    envio.SetItemText(1201, " tracker.example.org ");
    envio.SetItemText(1203, "tls://127.0.0.1:9000");
    envio.SetItemText(1205, "9001");
    hoja.Press(platform::kIdOk);
  });
  const TResultadoOpciones r = ShowOptions(TBuscaMapas(), 0);
  EXPECT_EQ(r.respuesta, platform::kIdOk);
  // Of everything changed above, only the polar is reported to the caller. The braces make the
  // flag unsigned, so both sides of the comparison have the same type.
  EXPECT_EQ(r.cambios, unsigned{kCambioPolar});

  const TConfig& c = stores_.Start();
  EXPECT_EQ(c.Num_Max_Mapas, 3);
  EXPECT_FALSE(c.Pintar_RecuadrosMapas);
  EXPECT_TRUE(c.Ejecutar_Maximizada);
  EXPECT_FALSE(c.Centrar_Waypoints);
  // Both stand beside the centring option that was unticked and must have kept their value.
  EXPECT_TRUE(c.Centrar_Tracks && c.Centrar_Mapas);
  EXPECT_FALSE(c.Continuous_Zoom);
  EXPECT_EQ(c.Modo_Grados_Min_Seg, 2);
  EXPECT_EQ(CurrentUnit(kMagShortDistance), pies);
  EXPECT_EQ(CurrentUnit(kMagAltitude), pies);
  EXPECT_EQ(c.Modo_Intervalo_Grabacion, 1);
  // Compared with a tolerance because the value has gone through a unit conversion.
  EXPECT_NEAR(c.Intervalo_Grabacion_Dist, 250 * 0.3048, 1e-9);
  EXPECT_FALSE(c.Voice_Message_GPS_Connect);
  for (const TstringConfig* s : {&c.Vuelos, &c.Vuelos_moving_map, &c.Directorios_Balizas, &c.Directorios_Rutas,
                                 &c.Perfiles})
    EXPECT_EQ(s->Get(), "/data/gps/") << s->Key().Text();
  EXPECT_EQ(c.Modo_Pintar_Puntos_Track, 2);
  EXPECT_EQ(c.Default_Polar.Get(), "hang_glider.pol");
  EXPECT_NEAR(c.Radio_Default_Balizas_Ruta, 304.8, 1e-9);
  EXPECT_FALSE(c.Draw_Circle);
  // Unticking the grid first would have greyed the rest: it was left on.
  EXPECT_FALSE(c.Pintar_Grid_Todo__DEM);
  EXPECT_EQ(c.Salto_Color_Todo_DEM, 500.0);
  EXPECT_TRUE(c.Pintar_Curvas_Nivel_DEM);
  EXPECT_FALSE(c.Sombreado_Todo_DEM);
  EXPECT_EQ(c.GPRS_Sending_Timing, 60);
  EXPECT_EQ(c.GPRS_Sending_PointsPerPacket, 70);
  EXPECT_EQ(c.GPRS_Kbyte_reconnect, 0);
  EXPECT_EQ(c.GPRS_Web_Host.Get(), "tracker.example.org");
  EXPECT_EQ(c.GPRS_Sending_Host.Get(), "tls://127.0.0.1:9000");
  EXPECT_EQ(c.GPRS_Sending_Port, 9001);
  std::filesystem::remove_all(polares);
}

TEST_F(Opciones, PagesShowTheStoredValuesAsThePartsMapThem) {
  // Values beyond a combo's entries, and a colour step that is none of the four.
  Config().Num_Max_Mapas.Set(7);
  // A step that is not 0 ticks the box even when it is not in the list. The combo then shows " 200
  // m" for the stored 50.
  Config().Salto_Color_Todo_DEM.Set(50.0);
  Config().Modo_Intervalo_Grabacion.Set(2);
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    EXPECT_EQ(Pagina(hoja, kMapas).ItemText(1017), "3");
    Dialog& dem = Pagina(hoja, kDEM);
    EXPECT_TRUE(dem.IsChecked(1170));
    EXPECT_EQ(dem.ItemText(1017), " 200 m");
    Dialog& moving = Pagina(hoja, kMovingMap);
    EXPECT_FALSE(windows_.IsVisible(moving.Item(1049))) << "no interval while recording every fix";
    // This press switches the recording from every fix to a time interval: the edit appears with
    // the stored 2 and the unit "s".
    moving.Press(1082);
    EXPECT_EQ(moving.ItemText(1049), "2");
    EXPECT_EQ(moving.ItemText(1085), "s");
    // Typed interval: nothing but a number above 0 is stored.
    for (const char* t : {"0", "-5", "abc", "7"}) moving.SetItemText(1049, t);
    // Cancel does not take back what the pages have stored: the 7 typed last is in the settings
    // afterwards, while the map count that was merely shown is still 7 and not 3.
    hoja.Press(platform::kIdCancel);
  });
  ShowOptions(TBuscaMapas(), 0);
  EXPECT_EQ(Config().Num_Max_Mapas, 7) << "shown, not changed";
  EXPECT_EQ(Config().Intervalo_Grabacion, 7);
  // Zero stands for no colour steps: the box opens unticked and the controls that depend on it are
  // greyed.
  Config().Salto_Color_Todo_DEM.Set(0.0);
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& dem = Pagina(hoja, kDEM);
    EXPECT_FALSE(dem.IsChecked(1170));
    EXPECT_FALSE(windows_.IsEnabled(dem.Item(1171)));
    hoja.Press(platform::kIdCancel);
  });
  ShowOptions(TBuscaMapas(), 0);
}

// A pseudo-terminal pair whose device the port list offers by its path alone.
class Pty {
 public:
  // `listado`: the device patterns give it (else they stay as they were).
  explicit Pty(bool listado = true) : patrones_(platform::SerialDevicePatterns()) {
    char nombre[128] = {};
    // On failure the path stays empty and the descriptors stay at -1. The tests assert that the
    // path is not empty before they go on.
    if (::openpty(&master_, &slave_, nombre, nullptr, nullptr) == 0) ruta_ = nombre;
    // The list is replaced and not extended, so the serial devices of the machine that runs the
    // test do not show up in the combo.
    if (listado) platform::SetSerialDevicePatterns({ruta_});
  }
  // Puts back the patterns found at construction. With two objects alive the later one is
  // destroyed first, so the patterns are unwound in the right order. Closing the master also takes
  // the device away.
  ~Pty() {
    platform::SetSerialDevicePatterns(patrones_);
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  const std::string& Ruta() const { return ruta_; }

 private:
  std::vector<std::string> patrones_;
  // Both ends stay open for the object's whole life, so the device path keeps existing while a
  // test uses it.
  int master_ = -1, slave_ = -1;
  std::string ruta_;
};

TEST_F(Opciones, CommunicationPageListsAPseudoTerminalByItsPathAndKeepsItByIt) {
  Pty pty;
  ASSERT_FALSE(pty.Ruta().empty());
  // A protocol with rates and one without, among those offered on ports.
  std::string con_baudios, sin_baudios;
  // The loop runs over the whole list and keeps the last protocol found of each kind. Which one it
  // is does not matter, as long as one fills the list of rates and the other leaves it empty.
  for (int i = 0; i < ListaProtocolos().Count(); ++i) {
    const TProtocolo& p = *ListaProtocolos().At(i);
    if (p.Se_Ofrece_En_Puertos() == 0) continue;
    Vector<int> b;
    int defecto = 0;
    p.Registro_Opciones(b, defecto);
    (b.Count() > 0 ? con_baudios : sin_baudios) = p.name.Text();
  }
  ASSERT_FALSE(con_baudios.empty());
  ASSERT_FALSE(sin_baudios.empty());
  // The device as the system names it (a pseudo-terminal has no product
  // name), the search and the simulated receiver by what they are.
  const std::string entrada = pty.Ruta(), busca = Texto_Dialogo("ZarerADE", 100),
                    simulador = Texto_Dialogo("ZarerADE", 366);
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    // Opened with 1 as second argument, the sheet holds the communication page alone.
    EXPECT_EQ(platform::SheetPageCount(hoja), 1);
    Dialog& p = Pagina(hoja, 0);
    EXPECT_EQ(Textos(p, 1017), (std::vector<std::string>{entrada, busca, simulador}));
    for (const std::string& t : Textos(p, 1017)) EXPECT_EQ(t.find("COM"), std::string::npos) << t;
    // The device comes last on purpose: the record is left on -105, and the checks that follow and
    // the new start expect it there. The simulated receiver stores -104 and the search -101.
    const std::vector<std::pair<std::string, int>> puertos{{simulador, -104}, {busca, -101}, {entrada, -105}};
    for (const auto& [texto, numero] : puertos) {
      guitest::ChooseInCombo(p, 1017, texto);
      EXPECT_EQ(Config().Puertos.At(0).puerto, numero) << texto;
    }
    EXPECT_EQ(Config().Puertos.At(0).dispositivo, pty.Ruta().c_str());
    guitest::ChooseInCombo(p, 1018, sin_baudios);
    // A protocol without rates greys both 1019 and 1037. The rate chosen further down needs them
    // enabled, so the protocol with rates is chosen second.
    EXPECT_FALSE(windows_.IsEnabled(p.Item(1019)));
    EXPECT_FALSE(windows_.IsEnabled(p.Item(1037)));
    guitest::ChooseInCombo(p, 1018, con_baudios);
    EXPECT_TRUE(windows_.IsEnabled(p.Item(1019)));
    guitest::ChooseInCombo(p, 1019, "9600");
    // The second source: a fresh configuration, and one copy of the first when unticked.
    EXPECT_FALSE(windows_.IsEnabled(p.Item(1146)));
    p.Press(1141);
    // Ticking 1141 creates the second record at once, with port 0, and enables its button.
    // Unticking removes the record again, so the file ends with one source.
    EXPECT_TRUE(Config().Puertos.Existe(1));
    EXPECT_EQ(Config().Puertos.At(1).puerto, 0);
    EXPECT_TRUE(windows_.IsEnabled(p.Item(1146)));
    p.Press(1141);
    EXPECT_EQ(Config().Puertos.Count(), 1);
    EXPECT_FALSE(windows_.IsEnabled(p.Item(1146)));
    hoja.Press(platform::kIdOk);
  });
  const TResultadoOpciones r = ShowOptions(TBuscaMapas(), 1);
  // The second source was added and removed again, but the first one now names another port and
  // protocol, so the change is reported.
  EXPECT_EQ(r.cambios, unsigned{kCambioPuertos});
  const TConfig& c = stores_.Start();
  EXPECT_EQ(c.Puertos.Count(), 1);
  EXPECT_EQ(c.Puertos.At(0).puerto, -105);
  EXPECT_EQ(c.Puertos.At(0).dispositivo, pty.Ruta().c_str());
  EXPECT_EQ(c.Puertos.At(0).nombre_protocolo, con_baudios.c_str());
  EXPECT_EQ(c.Puertos.At(0).baudios, 9600);
  // The page opens on what was stored.
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, 0);
    EXPECT_EQ(p.ItemText(1017), entrada);
    EXPECT_EQ(p.ItemText(1018), con_baudios);
    EXPECT_EQ(p.ItemText(1019), "9600");
    hoja.Press(platform::kIdOk);
  });
  // OK on a page where nothing was touched reports no change, even though it is the same button
  // that reported one before.
  EXPECT_EQ(ShowOptions(TBuscaMapas(), 1).cambios, 0u);
}

// A receiver named by typing its path in the port list (Ctrl+A selecting what
// the box held, as in an edit box): it becomes the port, kept by that path,
// whether the device patterns give it or not, and whether it is plugged in yet
// or not (then the user hears it is read as soon as it is there). The device
// patterns and the other source stay as they were. A text that is no device
// path keeps the page with a message and changes nothing.
TEST_F(Opciones, ATypedDevicePathBecomesThePortPluggedInOrNot) {
  // The first device is the one the patterns give. The second is made with false, so it exists on
  // the system but is not in the port list and can be reached by typing its path.
  Pty listado, escrito(false);
  ASSERT_FALSE(escrito.Ruta().empty());
  // The pattern is put in the settings as well, so that a new start gives the same device list and
  // the test can see that typing a path did not alter it.
  Config().Comm_Device_Patterns.Set(listado.Ruta().c_str());
  {
    TConfigPuertos& puertos = Config().Puertos;
    puertos.Insert(new TConfigPuerto(puertos.owner), 1);
    // The first source starts as the simulated receiver, so a typed path is a change. The second
    // source holds the listed device and must come out of the test untouched.
    puertos.At(0).puerto = -104;
    Pon_Dispositivo(puertos.At(1), listado.Ruta().c_str());
    puertos.Save();
  }
  const auto CtrlA_Y_Escribe = [&](Dialog& p, const std::string& texto) {
    // The keys go to the focused control. Control is released before the text is typed, or the
    // characters could be taken as shortcuts; the first character then replaces the selected text.
    p.FocusItem(1017);
    windows_.InjectKey(platform::kKeyControl, true);
    windows_.InjectKey('A', true);
    windows_.InjectKey('A', false);
    windows_.InjectKey(platform::kKeyControl, false);
    // The cast through unsigned char keeps a byte above 127 from being sign-extended into a huge
    // character code.
    for (char ch : texto) windows_.InjectChar(static_cast<char32_t>(static_cast<unsigned char>(ch)));
    windows_.RunUntilIdle();
    EXPECT_EQ(p.ItemText(1017), texto);
  };
  // A short path: the box shortens long ones to fit.
  const std::string ausente = "/dev/tarvolin-gps";
  ASSERT_FALSE(std::filesystem::exists(ausente));
  for (const std::string& ruta : {ausente, escrito.Ruta()}) {
    SCOPED_TRACE(ruta);
    TConfigPuertos& puertos = Config().Puertos;
    guitest::DialogScript guion;
    guion.Act(kHojaOpciones, [&](Dialog& hoja) {
      Dialog& p = Pagina(hoja, 0);
      // "COM1" is no device path, so OK is refused: the sheet stays open, the focus is on the port
      // box and the record still says -104. The same sheet then takes the real path.
      CtrlA_Y_Escribe(p, "COM1");
      hoja.Press(platform::kIdOk);
      EXPECT_FALSE(hoja.Ended());
      EXPECT_EQ(p.FocusedId(), 1017);
      EXPECT_EQ(puertos.At(0).puerto, -104);
      CtrlA_Y_Escribe(p, ruta);
      hoja.Press(platform::kIdOk);
    });
    // Queued in the order the boxes appear: first the refusal of "COM1", then, for the absent path
    // alone, the notice that nothing is plugged in yet.
    guion.Press(platform::kMessageBoxId, "No serial device at COM1", platform::kIdOk);
    if (ruta == ausente)
      guion.Press(platform::kMessageBoxId,
                  "Nothing is plugged in at " + ausente + " yet: the receiver is read as soon as it is there.",
                  platform::kIdOk);
    EXPECT_EQ(ShowOptions(TBuscaMapas(), 1).cambios, unsigned{kCambioPuertos});
    guion.Verify();
    // The first device the patterns give is still the listed one; the typed path went to the
    // record and not into the pattern list.
    EXPECT_EQ(platform::SerialDevicePath(0), listado.Ruta());
    const TConfig& c = stores_.Start();
    EXPECT_EQ(std::string(c.Comm_Device_Patterns.Get().Text()), listado.Ruta());
    ASSERT_EQ(c.Puertos.Count(), 2);
    EXPECT_EQ(c.Puertos.At(0).puerto, -105);
    EXPECT_EQ(c.Puertos.At(0).dispositivo, ruta.c_str());
    EXPECT_EQ(c.Puertos.At(1).dispositivo, listado.Ruta().c_str());
    // The page opens on it again, and leaving it asks nothing.
    guion.Act(kHojaOpciones, [&](Dialog& hoja) {
      EXPECT_EQ(Pagina(hoja, 0).ItemText(1017), ruta);
      hoja.Press(platform::kIdOk);
    });
    EXPECT_EQ(ShowOptions(TBuscaMapas(), 1).cambios, 0u);
    // Back to the simulated receiver with no path, and saved, so that the second round starts from
    // the same state as the first.
    Config().Puertos.At(0).puerto = -104;
    Config().Puertos.At(0).dispositivo.Clear();
    Config().Puertos.Save();
  }
}

// Settings written when a port was kept by its place among the devices present
// (the receiver's path first of the device patterns, and it absent; another
// device present): the start gives the record the receiver's path, never the
// device that stands first now, and stores it; records of other kinds stay. A
// place among the devices a wildcard finds (as a new user's record holds the
// first) named whatever was there: it is not made the path of the device there
// now, and the receiver is searched for from it.
TEST_F(Opciones, APortStoredByItsPlaceIsKeptByItsDevicesPathFromTheStart) {
  // Each constructor sets the patterns to its own device, but this test then applies a list of its
  // own. The destructors put the earlier patterns back in reverse order.
  Pty otro, uart;
  const std::string receptor = testenv::ScratchDir() + "receptor-ausente";
  const std::string serie = testenv::ScratchDir() + "serie-lugar/";
  std::filesystem::remove(receptor);
  std::filesystem::remove_all(serie);
  std::filesystem::create_directories(serie);
  // The link gives the wildcard exactly one match, in a folder emptied just before, so the result
  // does not depend on the machine's own serial ports.
  std::filesystem::create_symlink(uart.Ruta(), serie + "ttyS0");
  // Three patterns, separated by semicolons, in the order the stored places count: 0 is the absent
  // receiver, 1 the device present, 2 what the wildcard finds.
  Config().Comm_Device_Patterns.Set((receptor + ";" + otro.Ruta() + ";" + serie + "ttyS*").c_str());
  TConfigPuertos& puertos = Config().Puertos;
  puertos.Insert(new TConfigPuerto(puertos.owner), 1);
  puertos.Insert(new TConfigPuerto(puertos.owner), 2);
  puertos.Insert(new TConfigPuerto(puertos.owner), 3);
  // Places 0 and 1 point at patterns that are plain paths, 2 at the wildcard's match, and -104 is
  // no place at all. The four records cover each case once.
  puertos.At(0).puerto = 0;
  puertos.At(1).puerto = 1;
  puertos.At(2).puerto = -104;
  puertos.At(3).puerto = 2;
  puertos.Save();
  Aplica_Patrones_Dispositivos();
  // Confirms the numbering the test relies on: the absent receiver still takes slot 0, so the link
  // is in slot 2 and not in 1.
  ASSERT_EQ(platform::SerialDeviceSlots().at(2), serie + "ttyS0");
  const TConfig& c = stores_.Start();
  ASSERT_EQ(c.Puertos.Count(), 4);
  // Slot 0 becomes the receiver's own path although it is not plugged in. Taking the first device
  // present would have given this record the path that belongs to record 1.
  EXPECT_EQ(c.Puertos.At(0).puerto, -105);
  EXPECT_EQ(c.Puertos.At(0).dispositivo, receptor.c_str());
  EXPECT_EQ(c.Puertos.At(1).puerto, -105);
  EXPECT_EQ(c.Puertos.At(1).dispositivo, otro.Ruta().c_str());
  EXPECT_EQ(c.Puertos.At(2).puerto, -104);
  // The wildcard record keeps its number and gets no path, since its pattern does not say which
  // device was meant.
  EXPECT_EQ(c.Puertos.At(3).puerto, 2);
  EXPECT_TRUE(c.Puertos.At(3).dispositivo.IsEmpty());
}

TEST_F(Opciones, LiveSendingFieldsRefuseValuesOutsideTheirRangesAndKeepThePage) {
  // The id of the edit, the text typed in it, and the message the page must show for it.
  struct Caso {
    int edit;
    const char* texto;
    const char* mensaje;
  };
  // The values lie just outside the ranges where there is an edge: 0 and 71 around 1 to 70, 1001
  // above 1000. "2x" checks that a number followed by other characters is refused as a whole.
  const Caso casos[] = {{1053, "0", "Points per packet: a whole number from 1 to 70"},
                        {1053, "71", "Points per packet: a whole number from 1 to 70"},
                        {1053, "-3", "Points per packet: a whole number from 1 to 70"},
                        {1046, "0", "Send every (seconds): a whole number of 1 or more"},
                        {1046, "2x", "Send every (seconds): a whole number of 1 or more"},
                        {1054, "1001", "Reconnect after (KB): a whole number from 0 to 1000"},
                        {1205, "0", "Receiver's port: a whole number from 1 to 65535"},
                        {1201, "tracker example.org", "Web host of the tracking server: an address without blanks"}};
  for (const Caso& caso : casos) {
    guitest::DialogScript guion;
    guion.Act(kHojaOpciones, [&](Dialog& hoja) {
      Dialog& envio = Pagina(hoja, kEnvio);
      // A good value typed beside the bad one. It must not be stored either: the timing is still
      // 30 after the sheet, not 45. In the cases for 1046 the next line overwrites it.
      envio.SetItemText(1046, "45");
      envio.SetItemText(caso.edit, caso.texto);
      // Neither another tab nor OK leaves it; the field keeps the focus.
      EXPECT_FALSE(platform::SheetSelectPage(hoja, kMapas));
      EXPECT_EQ(envio.FocusedId(), caso.edit);
      hoja.Press(platform::kIdOk);
      EXPECT_FALSE(hoja.Ended());
      hoja.Press(platform::kIdCancel);
    });
    // Two boxes with the same text, one for the tab that was refused and one for OK.
    guion.Press(platform::kMessageBoxId, caso.mensaje, platform::kIdOk);
    guion.Press(platform::kMessageBoxId, caso.mensaje, platform::kIdOk);
    ShowOptions(TBuscaMapas(), 0);
    guion.Verify();
    // These are the values from before the sheet opened, so neither the refusals nor the Cancel
    // wrote anything.
    EXPECT_EQ(Config().GPRS_Sending_Timing, 30) << caso.texto;
    EXPECT_EQ(Config().GPRS_Sending_PointsPerPacket, 4) << caso.texto;
    EXPECT_EQ(Config().GPRS_Kbyte_reconnect, 500) << caso.texto;
    EXPECT_EQ(Config().GPRS_Web_Host.Get(), "") << caso.texto;
  }
}

TEST_F(Opciones, ASystemBoundToADatumSelectsItAndTheCallerLearnsOfTheNewDatumAndLanguage) {
  // The first offered system bound to a datum of its own (a national grid).
  const TListaProyecciones& proyecciones = ListaProyecciones();
  int sistema = -1;
  // The search stops at the first system that takes coordinates and has a datum above 0. Its list
  // index is kept, since both the name and the datum are looked up by it.
  for (int i = 0; i < proyecciones.Count() && sistema < 0; ++i)
    if (proyecciones.Admite_Coordenadas(i) && proyecciones.At(i).Datum() > 0) sistema = i;
  ASSERT_GE(sistema, 0);
  // The language has not been chosen yet. That is why picking English, the one entry there is,
  // still counts as a change: -1 becomes 0.
  ASSERT_EQ(Config().num_idioma, -1);
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, kCoordenadas);
    guitest::ChooseInCombo(p, 1017, proyecciones.Nombre(sistema).Text());
    EXPECT_FALSE(windows_.IsVisible(p.Item(1023))) << "degree formats only for system 1";
    Dialog& idioma = Pagina(hoja, kIdioma);
    EXPECT_EQ(Textos(idioma, 1017), std::vector<std::string>{"English"});
    guitest::ChooseInCombo(idioma, 1017, "English");
    hoja.Press(platform::kIdOk);
  });
  const TResultadoOpciones r = ShowOptions(TBuscaMapas(), 0);
  EXPECT_EQ(r.cambios, unsigned{kCambioDatum | kCambioIdioma});
  // The setting holds the system's type, not its index in the list, so the index is converted
  // before the comparison.
  EXPECT_EQ(Config().Sistema, proyecciones.Tipo_En(sistema));
  EXPECT_EQ(Config().Datum, proyecciones.At(sistema).Datum());
  EXPECT_EQ(Config().num_idioma, 0);
}

TEST_F(Opciones, TheSecondSourceHasItsOwnSheetAndTheGpsOptionsAreStoredOnOk) {
  // The values found at the start are kept, so the test can expect them flipped without knowing
  // the defaults.
  const bool arranque = Config().Puertos.ActivateMovingMap_at_Start;
  const bool rumbo = Config().Use_GPS_bearing;
  guitest::DialogScript guion;
  // The presses on this page open further dialogs: 1146 the second source's sheet, and 1113 the
  // GPS options, twice. Each runs to its end inside the press, so their actions are queued below
  // in that order.
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, 0);
    guitest::ChooseInCombo(p, 1017, Texto_Dialogo("ZarerADE", 366));
    p.Press(1141);
    p.Press(1146);
    // Checked after the second sheet has closed: its choice went to record 1 and left the first
    // source's record as it was.
    EXPECT_EQ(Config().Puertos.At(1).puerto, PUERTO_POR_NOMBRE);
    EXPECT_EQ(Config().Puertos.At(0).puerto, PUERTO_SIMULADO);
    p.Press(1113);
    p.Press(1113);
    hoja.Press(platform::kIdOk);
  });
  guion.Act(kHojaSegundaFuente, [&](Dialog& hoja) {
    EXPECT_EQ(platform::SheetPageCount(hoja), 1);
    Dialog& p = Pagina(hoja, 0);
    // The page of the second source hides the controls that would add or open a second source, and
    // 1148 with them.
    for (int id : {1141, 1146, 1148}) EXPECT_FALSE(windows_.IsVisible(p.Item(id))) << id;
    guitest::ChooseInCombo(p, 1017, Texto_Dialogo("ZarerADE", 100));
    hoja.Press(platform::kIdOk);
  });
  // Cancel keeps the flags; OK stores them. The altitude label shows only
  // over the geoid correction it heads.
  guion.Act(158, [&](Dialog& d) {
    EXPECT_EQ(windows_.IsVisible(d.Item(1110)), windows_.IsVisible(d.Item(1111)));
    d.Press(1114);
    d.Press(platform::kIdCancel);
  });
  guion.Act(158, [](Dialog& d) {
    // The same box is pressed as in the cancelled round. Had that round been stored, the two flips
    // would cancel out and the value would be back at its start.
    d.Press(1114);
    d.Press(1128);
    d.Press(platform::kIdOk);
  });
  ShowOptions(TBuscaMapas(), 1);
  EXPECT_EQ(Config().Puertos.ActivateMovingMap_at_Start, !arranque);
  EXPECT_EQ(Config().Use_GPS_bearing, !rumbo);
  const TConfig& c = stores_.Start();
  ASSERT_EQ(c.Puertos.Count(), 2);
  EXPECT_EQ(c.Puertos.At(0).puerto, PUERTO_SIMULADO);
  EXPECT_EQ(c.Puertos.At(1).puerto, PUERTO_POR_NOMBRE);
}

TEST_F(Opciones, TheDeviceDatumIsStoredAsItIsChosenEvenWhenTheGpsOptionsAreCancelled) {
  // A protocol whose device has a datum of its own to choose.
  std::string protocolo;
  // The protocol must be offered on ports, or the combo would not list it, and must report a datum
  // that is not 0. Opciones_Puerto gives its answer through the two references.
  for (int i = 0; i < ListaProtocolos().Count() && protocolo.empty(); ++i) {
    const TProtocolo& p = *ListaProtocolos().At(i);
    int datum = 0, geoide = 0;
    p.Opciones_Puerto(datum, geoide);
    if (p.Se_Ofrece_En_Puertos() != 0 && datum != 0) protocolo = p.name.Text();
  }
  ASSERT_FALSE(protocolo.empty());
  DString segundo;
  // Datum 1 is picked by name in the combo, so its name is asked for first. The stored value is
  // checked as the number 1.
  ListaDatums().Nombre(segundo, 1);
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, 0);
    guitest::ChooseInCombo(p, 1018, protocolo);
    p.Press(1113);
    hoja.Press(platform::kIdOk);
  });
  guion.Act(158, [&](Dialog& d) {
    EXPECT_TRUE(d.Windows().IsVisible(d.Item(1026)));
    guitest::ChooseInCombo(d, 1026, segundo.Text());
    // The dialog is cancelled, but the datum was stored as soon as it was chosen; the new start
    // below reads 1.
    d.Press(platform::kIdCancel);
  });
  guion.Press(platform::kMessageBoxId, Texto_Dialogo("Comunicaciones", 55), platform::kIdOk);
  ShowOptions(TBuscaMapas(), 1);
  EXPECT_EQ(stores_.Start().Puertos.At(0).datum, 1);
}

TEST_F(Opciones, TheTrackWidthTakesOneToNineOnly) {
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, kMovingMap);
    // Three presses for three runs of dialog 125. A refused width ends its run with a message, and
    // the button has to be pressed again.
    for (int i = 0; i < 3; ++i) p.Press(1108);
    hoja.Press(platform::kIdOk);
  });
  const std::string error = Texto_Dialogo("ZarerADE", 108) + ": a whole number from 1 to 9";
  // The two refused values lie on either side of the range, 10 above and 0 below. The third run
  // types 9, the highest width allowed, and that one is stored.
  guion.Type(125, 1038, "10").Press(platform::kMessageBoxId, error, platform::kIdOk);
  guion.Type(125, 1038, "0").Press(platform::kMessageBoxId, error, platform::kIdOk);
  guion.Type(125, 1038, "9");
  ShowOptions(TBuscaMapas(), 0);
  EXPECT_EQ(Config().Espesor__Track_Movingmap, 9);
}

TEST(PestanyaOpciones, TheTabTextLosesItsFirstAmpersandAndStartsWithACapital) {
  // The ampersand goes wherever it stands, as in "Ma&pas". Just the first letter is raised, and a
  // text already in capitals such as "GPRS" stays as it is.
  for (const char* t : {"&Mapas", "&mapas", "mapas", "Ma&pas"}) EXPECT_EQ(Texto_Pestanya(t), "Mapas") << t;
  EXPECT_EQ(Texto_Pestanya("GPRS"), "GPRS");
}

TEST_F(Opciones, AWaypointRadiusLeftAsShownKeepsItsMetresAndABadOneKeepsThePage) {
  // 400 m shows as a rounded number of feet; reading that back would move it.
  Config().Radio_Default_Balizas_Ruta.Set(400.0);
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    guitest::ChooseInCombo(Pagina(hoja, kIdioma), 1027, "ft");
    Dialog& balizas = Pagina(hoja, kBalizas);
    EXPECT_EQ(balizas.ItemText(1163), "ft");
    Pagina(hoja, kDEM);
    // The page was left without an edit, so the exact metres must survive. Reading back the shown
    // text would not give them: 1312 ft, for example, is 399.8976 m.
    EXPECT_EQ(Config().Radio_Default_Balizas_Ruta, 400.0);
    Pagina(hoja, kBalizas);
    // The text has to be a number alone, in the page's unit. With a unit typed after it the page
    // refuses to be left and the old radius stays.
    balizas.SetItemText(1046, "12 m");
    EXPECT_FALSE(platform::SheetSelectPage(hoja, kDEM));
    EXPECT_EQ(balizas.FocusedId(), 1046);
    hoja.Press(platform::kIdCancel);
  });
  guion.Press(platform::kMessageBoxId, "12 m: not a distance", platform::kIdOk);
  ShowOptions(TBuscaMapas(), 0);
  EXPECT_EQ(Config().Radio_Default_Balizas_Ruta, 400.0);
}

// The data model of the viewer, without a viewer.
class ModeloOpciones : public TDatos_Tarvolin {
 public:
  // Both overrides do nothing, as there is no view here to refresh or redraw.
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

TEST_F(Opciones, TheDataModelsMapIndexLooksThroughTheFoldersLeftAfterAChange) {
  const std::string raiz = testenv::ScratchDir() + "opciones_mapas/";
  std::filesystem::remove_all(raiz);
  std::filesystem::create_directories(raiz + "a");
  std::filesystem::create_directories(raiz + "b");
  // A small map file with a bitmap name, a size and two calibration points: 1000 pixels span 10000
  // m both ways. It lies in folder b, the one that stays in the list.
  std::ofstream(raiz + "b/costa.imp", std::ios::binary)
      << "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
         "<Map>\r\nBitmap=sheet.jpg\r\nBitmapWidth=1000\r\nBitmapHeight=1000\r\nBitsPerPixel=24\r\n</Map>\r\n"
         "<Calibration>\r\nP0=0,0,31T,495000.000,4605000.000\r\nP1=1000,1000,31T,505000.000,4595000.000\r\n"
         "</Calibration>\r\n";
  Config().Relieves.Set("");
  TCarpetasMapas& carpetas = Config().Carpetas_Mapas;
  carpetas.RemoveAll();
  carpetas.Add((raiz + "a/").c_str());
  carpetas.Add((raiz + "b/").c_str());
  carpetas.Save();
  ModeloOpciones datos;
  const std::string indice = raiz + "indexmap.dat";
  // The index file does not exist yet, since the folder was emptied above; it is the sheet's scan
  // that has to write it.
  datos.Indice_Mapas = std::make_unique<TIndiceMapas>(indice.c_str());
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, kCarpetas);
    // Row 0 is folder a, which has no map in it. Removing it is the change that sets off the scan
    // of the folder left.
    p.Control<platform::ListBox>(1008)->SetCurSel(0);
    p.Press(1088);
    hoja.Press(platform::kIdOk);
  });
  EXPECT_EQ(ShowOptions(datos, 0).cambios, unsigned{kCambioCarpetasMapas});
  // A second object reads the file from disk, so the check covers what was written and not what
  // the model holds in memory.
  TIndiceMapas leido(indice.c_str());
  ASSERT_TRUE(leido.Lee()) << leido.Error().Text();
  ASSERT_EQ(leido.Num_Mapas(), 1);
  EXPECT_EQ(leido.Mapa(0)->Nombre(), (raiz + "b/costa.imp").c_str());
  std::filesystem::remove_all(raiz);
}

// A RIFF/WAVE file of four 16-bit mono samples.
void Escribe_Wav(const std::string& ruta) {
  const unsigned char cabecera[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                    16,  0,   0,   0,   1,  0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0,
                                    2,   0,   16,  0,   'd', 'a', 't', 'a', 8, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0};
  // Written by the size of the array, because the bytes include zeros and a string write would
  // stop at the first one.
  std::ofstream(ruta, std::ios::binary).write(reinterpret_cast<const char*>(cabecera), sizeof cabecera);
}

TEST_F(Opciones, TheAlarmIsASoundFileNeverAProgram) {
  const std::string carpeta = testenv::ScratchDir() + "alarmas/";
  std::filesystem::create_directories(carpeta);
  Escribe_Wav(carpeta + "alarm.wav");
  std::ofstream(carpeta + "run.sh") << "#!/bin/sh\necho run\n";
  ::chmod((carpeta + "run.sh").c_str(), 0755);
  // A program that calls itself a sound.
  std::ofstream(carpeta + "tool.wav") << "#!/bin/sh\necho run\n";
  ::chmod((carpeta + "tool.wav").c_str(), 0755);
  // No such file is written; the setting just has to hold a name, which is what ticks box 1090
  // when the page opens.
  Config().Nombre_Fitx_Alarma.Set((carpeta + "old.wav").c_str());
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& moving = Pagina(hoja, kMovingMap);
    EXPECT_TRUE(moving.IsChecked(1090));
    // The first browser run picks tool.wav. Its extension gets it past the browser's list, but its
    // contents are no sound, so a message shows and the old setting stays.
    moving.Press(1013);
    EXPECT_EQ(Config().Nombre_Fitx_Alarma.Get(), (carpeta + "old.wav").c_str());
    moving.Press(1013);
    EXPECT_EQ(Config().Nombre_Fitx_Alarma.Get(), (carpeta + "alarm.wav").c_str());
    // Unticking the alarm empties the setting and greys the browse button.
    moving.Press(1090);
    EXPECT_TRUE(Config().Nombre_Fitx_Alarma.Get().IsEmpty());
    EXPECT_FALSE(windows_.IsEnabled(moving.Item(1013)));
    hoja.Press(platform::kIdOk);
  });
  guion.Act(156, [](Dialog& d) {
    // The script file must not be listed at all; -1 is the row of a name that is not there.
    // ChooseRow returns an action, which is then run on this dialog.
    EXPECT_EQ(guitest::FileRow(d, "run.sh"), -1) << "the browser offers sounds only";
    guitest::ChooseRow("tool.wav")(d);
  });
  guion.Press(platform::kMessageBoxId, "not a sound file", platform::kIdOk);
  guion.Act(156, guitest::ChooseRow("alarm.wav"));
  ShowOptions(TBuscaMapas(), 0);
  std::filesystem::remove_all(carpeta);
}

TEST_F(Opciones, AChangedMapFolderListScansOnceWhenItsPageIsLeft) {
  TCarpetasMapas& carpetas = Config().Carpetas_Mapas;
  carpetas.RemoveAll();
  carpetas.Add("/maps/a/");
  carpetas.Add("/maps/b/");
  carpetas.Save();
  int escaneos = 0;
  // Stands in for the map search and counts how often the sheet asks for it.
  const TBuscaMapas busca = [&escaneos](TMonitorProc*) { ++escaneos; };
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, kCarpetas);
    platform::ListBox* lista = p.Control<platform::ListBox>(1008);
    ASSERT_EQ(lista->Count(), 2);
    lista->SetCurSel(0);
    // Removes /maps/a/. The second press finds a single folder left and does nothing, so the list
    // cannot be emptied.
    p.Press(1088);
    // The last folder stays.
    p.Press(1088);
    EXPECT_EQ(lista->Count(), 1);
    EXPECT_EQ(lista->ItemText(0), "/maps/b/");
    EXPECT_EQ(escaneos, 0);
    // Leaving the page is what starts the scan. Coming back and leaving again without a change
    // must not start another, so the count is still 1 at the end.
    Pagina(hoja, kIdioma);
    EXPECT_EQ(escaneos, 1);
    Pagina(hoja, kCarpetas);
    Pagina(hoja, kTracks);
    hoja.Press(platform::kIdOk);
  });
  const TResultadoOpciones r = ShowOptions(busca, 0);
  EXPECT_EQ(escaneos, 1);
  EXPECT_EQ(r.cambios, unsigned{kCambioCarpetasMapas});
  EXPECT_EQ(stores_.Start().Carpetas_Mapas.Maps2.Get(), "/maps/b/");

  // Unchanged: no scan. Changed and cancelled on the page: the scan after the sheet.
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Pagina(hoja, kCarpetas);
    Pagina(hoja, kMapas);
    hoja.Press(platform::kIdOk);
  });
  ShowOptions(busca, 0);
  EXPECT_EQ(escaneos, 1);
  // A folder added directly in the settings scans nothing by itself. It gives the sheet below a
  // second row to remove.
  Config().Carpetas_Mapas.Add("/maps/c/");
  Config().Carpetas_Mapas.Save();
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, kCarpetas);
    p.Control<platform::ListBox>(1008)->SetCurSel(1);
    p.Press(1088);
    // The page is never left for another tab, so the pending scan runs when the sheet ends, and
    // Cancel does not suppress it: the count goes from 1 to 2.
    hoja.Press(platform::kIdCancel);
  });
  ShowOptions(busca, 0);
  EXPECT_EQ(escaneos, 2);

  // The storage cards no map folder names yet are added once.
  const std::string tarjeta = testenv::ScratchDir() + "tarjeta_sd";
  std::filesystem::create_directories(tarjeta);
  // The variable gives the button the cards to add. It is cleared again below so that later tests
  // do not see it.
  setenv("TARVOLIN_STORAGE_CARDS", tarjeta.c_str(), 1);
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, kCarpetas);
    p.Press(1172);
    // The card is already in the list, so this second press adds nothing: the count is /maps/b/
    // plus the card.
    p.Press(1172);
    EXPECT_EQ(p.Control<platform::ListBox>(1008)->Count(), 2);
    EXPECT_EQ(p.Control<platform::ListBox>(1008)->ItemText(1), tarjeta);
    hoja.Press(platform::kIdOk);
  });
  ShowOptions(busca, 0);
  unsetenv("TARVOLIN_STORAGE_CARDS");
  EXPECT_EQ(escaneos, 3);
}

TEST_F(Opciones, TheWaypointFontButtonEditsTheWaypointFontAndOnlyOkStoresIt) {
  TLogFont antes;
  antes.height = 13;
  antes.weight = 400;
  antes.SetFace("Liberation Sans");
  Config().Balizas_Fuente.Set(antes);
  // The font dialog is run twice from the page: cancelled, then accepted.
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& p = Pagina(hoja, kBalizas);
    EXPECT_EQ(p.ItemText(1092), Texto_Dialogo("Opciones", 7));
    p.Press(1092);
    p.Press(1092);
    hoja.Press(platform::kIdOk);
  });
  // Queues the answers for the two runs in order, Cancel first. Both check that the dialog opens
  // with the stored face.
  for (int respuesta : {platform::kIdCancel, platform::kIdOk})
    guion.Act(kDialogoFuente, [respuesta](Dialog& d) {
      EXPECT_EQ(d.ItemText(1019), "Liberation Sans");
      d.SetItemText(1018, "15");
      // Setting the text does not tell the dialog that the size was edited, so the notification is
      // sent by hand.
      d.Command(1018, platform::kCommandComboEditChange);
      d.Press(1141);
      d.Press(respuesta);
    });
  ShowOptions(TBuscaMapas(), 0);
  const TLogFont despues = stores_.Start().Balizas_Fuente.Font();
  // 15 points at the screen's 96 dpi are 15 * 96 / 72 = 20 pixels.
  EXPECT_EQ(despues.height, 20);
  // Box 1141 turns the weight from 400 to 700. Had the cancelled run been stored, the second press
  // would have turned it back.
  EXPECT_EQ(despues.weight, 700);
  EXPECT_STREQ(despues.Face().Text(), "Liberation Sans");
}

TEST_F(Opciones, AChosenPolarIsLoadedAndOneThatDoesNotReadKeepsTheSettingWithAMessage) {
  const std::string polares = platform::UserFolder() + "polars/";
  std::filesystem::create_directories(polares);
  std::ofstream(polares + "sport2_paraglider.POL") << "100, 0, 29, -1.1, 34, -1.3, 44, -2.3, 28\n";
  // The line that starts with an asterisk is passed over, so the polar's mass is the 330 that
  // opens the next line.
  std::ofstream(polares + "glider.pol") << "* a glider\n330, 90, 75.0, -0.7, 93.0, -0.74, 185.00, -3.1, 10.6\n";
  std::ofstream(polares + "broken.pol") << "330, 90, 75.0\n";
  // Starts with no polar loaded, so the null check inside the action shows that the broken file
  // did not load one.
  TPolar::Libera_Polar_Actual();
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    Dialog& tracks = Pagina(hoja, kTracks);
    // The choice is refused inside this call, with the message queued below, and the combo goes
    // back to the stored name. The sheet stays usable for the second choice.
    guitest::ChooseInCombo(tracks, 1017, "broken.pol");
    EXPECT_EQ(tracks.ItemText(1017), "sport2_paraglider.POL") << "the setting's file is shown again";
    EXPECT_EQ(TPolar::Polar_Actual(false), nullptr);
    guitest::ChooseInCombo(tracks, 1017, "glider.pol");
    hoja.Press(platform::kIdOk);
  });
  guion.Press(platform::kMessageBoxId, "broken.pol: line 1: a polar line holds", platform::kIdOk);
  ShowOptions(TBuscaMapas(), 0);
  EXPECT_EQ(stores_.Start().Default_Polar.Get(), "glider.pol");
  // ASSERT, because the next line uses the pointer.
  ASSERT_NE(TPolar::Polar_Actual(false), nullptr);
  EXPECT_EQ(TPolar::Polar_Actual(false)->Masa(), 330);
  TPolar::Libera_Polar_Actual();
  std::filesystem::remove_all(polares);
}

}  // namespace

namespace {

// Every label of every page shows whole in its box: the live-tracking page's
// read "Position receiver (host:port, tls://; empty: th" and "GPRS Send Timing
// (seconds" before.
TEST_F(Opciones, EveryLabelOfEveryPageShowsWhole) {
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](Dialog& hoja) {
    // Relies on the enum running through the eleven tabs without a gap.
    for (int i = kMapas; i <= kEnvio; ++i) {
      Dialog& p = Pagina(hoja, i);
      // The labels come from the page's template, so one added later is checked too. Hidden labels
      // are passed over.
      for (const platform::ControlTemplate& c : p.Template().controls) {
        // A one-line text; a wrapping one takes the lines it needs.
        if (c.kind != platform::ControlKind::kStatic || (c.style & platform::kStaticWrap) != 0 ||
            !windows_.IsVisible(p.Item(c.id)))
          continue;
        const std::string texto = p.ItemText(c.id);
        // Measured at the font height the dialogs use and compared with the inside of the label's
        // window. A text exactly as wide as its box still passes.
        const int ancho = platform::CurrentGuiPainter().TextWidth(texto, platform::kDialogFontHeight);
        EXPECT_LE(ancho, windows_.ClientRect(p.Item(c.id)).Width()) << "tab " << i << ", label " << c.id << ": " << texto;
      }
    }
    hoja.Press(platform::kIdCancel);
  });
  ShowOptions(TBuscaMapas(), 0);
  guion.Verify();
}

}  // namespace
