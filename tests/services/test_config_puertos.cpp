// Port records, map folders, folder defaults and recent-file lists of the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/services/config_test_util.h"

namespace {

namespace fs = std::filesystem;
using configtest::Stores;

// Start over an empty store still gives one record built from defaults. It exists only in memory:
// config0 stays absent until something saves it, so reading the settings must not write them.
TEST(PortRecords, ANewInstallationHasOneFreshRecordAndWritesNothing) {
  Stores stores("ports-new");
  TConfig& c = stores.Start();
  ASSERT_EQ(c.Puertos.Count(), 1);
  EXPECT_EQ(c.Puertos.total_puertos, 1);
  const TConfigPuerto& r = c.Puertos.At(0);
  EXPECT_EQ(r.puerto, 0);
  EXPECT_EQ(r.indice_protocolo, 0);
  // puerto_actual does not follow the default port 0. It stays at -1 until a stored record loads,
  // and then takes the port that was read.
  EXPECT_EQ(r.puerto_actual, -1);
  EXPECT_EQ(r.baudios, -1);
  EXPECT_EQ(r.puerto_aux1, -2);
  EXPECT_EQ(r.puerto_aux2, -2);
  EXPECT_TRUE(r.opcion);
  EXPECT_FALSE(stores.settings().Contains("Com", "config0"));
  EXPECT_THROW(c.Puertos.At(1), TXErrorVectoresQM);
}

// The fields of a stored text are, after a leading 1: port, index, baud rate, two auxiliary ports,
// datum, value, name, flag and device path. For example "1,3,4,4800,-2,5,7,12.5" gives port 3,
// index 4, 4800 baud, auxiliaries -2 and 5, datum 7 and value 12.5. Eight fields are the least
// that load. A ninth alone is ignored, so the name counts only when the flag follows it. A name
// that is not empty resets the index to 0, as the row with index 4 and "Garmin,0" shows.
TEST(PortRecords, StoredTextsOfEightNineTenAndElevenFields) {
  const struct {
    const char* stored;
    // When Load refuses a text, as with the seven-field row, the record must keep its defaults and
    // take over none of the fields, not even the port 2 it could have parsed.
    bool loads;
    int port, index, baud, aux1, aux2, datum;
    double value;
    const char* name;
    bool flag;
    // Rows that leave this out expect an empty path, among them the row whose port 3 is followed
    // by /dev/ttyUSB0.
    const char* device = "";
  } cases[] = {
      // A device kept by its path: the path is the last field, commas and all.
      {"1,-105,0,4800,-2,-2,0,0.0,NMEA,1,/dev/serial/by-id/usb-u-blox_GNSS,rev_2-if00", true, -105, 0, 4800, -2, -2,
       0, 0.0, "NMEA", true, "/dev/serial/by-id/usb-u-blox_GNSS,rev_2-if00"},
      // A path with nothing in it names no port; an eleventh field beside a number is no path.
      {"1,-105,0,4800,-2,-2,0,0.0,NMEA,1", true, -100, 0, 4800, -2, -2, 0, 0.0, "NMEA", true},
      {"1,3,0,4800,-2,-2,0,0.0,NMEA,1,/dev/ttyUSB0", true, 3, 0, 4800, -2, -2, 0, 0.0, "NMEA", true},
      {"1,3,4,4800,-2,5,7,12.5", true, 3, 4, 4800, -2, 5, 7, 12.5, "", true},
      {"1,3,4,4800,-2,5,7,12.5,Garmin", true, 3, 4, 4800, -2, 5, 7, 12.5, "", true},
      {"1,-101,4,9600,-2,-2,0,0.0,Garmin,0", true, -101, 0, 9600, -2, -2, 0, 0.0, "Garmin", false},
      // An empty protocol name keeps its place: the index and the flag survive.
      {"1,2,6,-1,-2,-2,0,0.0,,0", true, 2, 6, -1, -2, -2, 0, 0.0, "", false},
      {"1,2,6,-1,-2,-2,0", false, 0, 0, -1, -2, -2, 0, 0.0, "", true},
      {"", false, 0, 0, -1, -2, -2, 0, 0.0, "", true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.stored);
    Stores stores("ports-fields");
    // The text goes into the store before Start, because the group's record 0, checked at the end
    // of the loop, is loaded during the start.
    stores.settings().Write("Com", "config0", t.stored);
    TConfig& c = stores.Start();
    // A second record, apart from the group's own, makes the result of Load visible; the group
    // itself does not report whether its record loaded.
    TConfigPuerto r(&c);
    EXPECT_EQ(r.Load(0), t.loads);
    EXPECT_EQ(r.puerto, t.port);
    // The port compared here is the one after correction: port -105 without a path becomes -100 in
    // both members.
    EXPECT_EQ(r.puerto_actual, t.loads ? t.port : -1);
    EXPECT_EQ(r.indice_protocolo, t.index);
    EXPECT_EQ(r.baudios, t.baud);
    EXPECT_EQ(r.puerto_aux1, t.aux1);
    EXPECT_EQ(r.puerto_aux2, t.aux2);
    EXPECT_EQ(r.datum, t.datum);
    EXPECT_DOUBLE_EQ(r.valor_protocolo, t.value);
    EXPECT_EQ(r.nombre_protocolo, t.name);
    EXPECT_EQ(r.opcion, t.flag);
    EXPECT_EQ(r.dispositivo, t.device);
    // The group always has a record 0.
    EXPECT_EQ(c.Puertos.At(0).puerto, t.port);
  }
  // Written back as it was read, the path last.
  TConfigPuerto r;
  // The members not set here supply the rest of the text from their defaults: index 0, both
  // auxiliary ports -2, datum 0, value 0.0 and a flag of 1.
  r.puerto = PUERTO_RUTA;
  r.baudios = 4800;
  r.nombre_protocolo = "NMEA";
  // This path holds a comma and is written without any escape. It can be read back only because it
  // is the last field, so a new field must not be added behind it.
  r.dispositivo = cases[0].device;
  EXPECT_EQ(std::string(r.StoredText().Text()), cases[0].stored);
}

// Insert both places a record and saves the group, so the raw store can be checked without a
// separate save call. The records come from new, and the test does not delete them after handing
// them over.
TEST(PortRecords, GroupSaveAndLoadKeepEveryField) {
  Stores stores("ports-group");
  TConfig& c = stores.Start();
  auto* usb = new TConfigPuerto;
  usb->puerto = PUERTO_USB;
  usb->nombre_protocolo = "Garmin USB";
  // The value is stored with one decimal. -3.25 lies exactly halfway in binary and is written as
  // -3.2, which is also what the next start reads back.
  usb->valor_protocolo = -3.25;
  usb->opcion = false;
  auto* nameless = new TConfigPuerto;
  nameless->puerto = 4;
  nameless->indice_protocolo = 9;
  nameless->baudios = 38400;
  nameless->datum = 12;
  nameless->opcion = false;
  c.Puertos.Insert(usb, 1);
  c.Puertos.Insert(nameless, 4);  // past the end: slots 2 and 3 stay empty
  EXPECT_EQ(c.Puertos.Count(), 5);
  EXPECT_EQ(stores.Raw("Com", "total_puertos"), "5");
  EXPECT_EQ(stores.Raw("Com", "config1"), "1,-102,0,-1,-2,-2,0,-3.2,Garmin USB,0");
  EXPECT_EQ(stores.Raw("Com", "config2"), "<absent>");  // empty text over nothing: no write
  // The empty name still leaves its two commas, which keeps the flag in tenth place. Without them
  // the flag 0 would move into the ninth field and be ignored on loading.
  EXPECT_EQ(stores.Raw("Com", "config4"), "1,4,9,38400,-2,-2,12,0.0,,0");

  // A new start on the same stores proves that the texts alone are enough to rebuild the group,
  // the gaps included.
  TConfig& again = stores.Start();
  EXPECT_EQ(again.Puertos.Count(), 5);
  // Empty slots count towards Count but hold no record, so code walking over the group has to ask
  // Existe before it uses At.
  EXPECT_FALSE(again.Puertos.Existe(2));
  EXPECT_FALSE(again.Puertos.Existe(3));
  const TConfigPuerto& u = again.Puertos.At(1);
  EXPECT_EQ(u.puerto, PUERTO_USB);
  EXPECT_EQ(u.nombre_protocolo, "Garmin USB");
  EXPECT_DOUBLE_EQ(u.valor_protocolo, -3.2);
  EXPECT_FALSE(u.opcion);
  const TConfigPuerto& n = again.Puertos.At(4);
  EXPECT_EQ(n.indice_protocolo, 9);
  EXPECT_EQ(n.baudios, 38400);
  EXPECT_EQ(n.datum, 12);
  EXPECT_FALSE(n.opcion);

  // Shrinking to one record leaves the others stored but unread.
  TConfigPuerto only;
  only.puerto = 1;
  again.Puertos.ReplaceAll(only);
  EXPECT_EQ(stores.Raw("Com", "total_puertos"), "1");
  EXPECT_NE(stores.Raw("Com", "config4"), "<absent>");
  // The number of records comes from total_puertos and not from the keys present, so config1 and
  // config4 are ignored although their texts are still there.
  EXPECT_EQ(stores.Start().Puertos.Count(), 1);
}

class FakeProtocols : public ProtocolNameSource {
 public:
  DString Name(int index) const override {
    static const char* const kNames[] = {"NMEA", "Garmin", "SiRF"};
    // An index outside 0 to 2 raises instead of reading past the table. The last check of the
    // description test needs this, since it expects the exception to pass through Descripcion.
    if (index < 0 || index >= 3) RaiseContainerError(7);
    return kNames[index];
  }
};

TEST(PortRecords, DescriptionNamesTheDeviceAndThePort) {
  Stores stores("ports-text");
  stores.Start();
  DString error;
  // The descriptions are compared word for word, so the test stops here with the error text if the
  // language cannot be set up.
  ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
  FakeProtocols protocols;
  // The installed source is a local object reached through a global hook. It has to be uninstalled
  // before this function returns, or later descriptions would use a dead object.
  InstallProtocolNames(&protocols);
  // A record's own name wins over the index: "Garmin USB" is shown although index 0 is NMEA. Only
  // an empty name asks the source. Serial ports are shown one higher than stored, so port 2
  // becomes COM3.
  const struct {
    int port;
    int index;
    const char* name;
    const char* expected;
  } cases[] = {
      {2, 1, "", "Garmin on COM3"},
      {PUERTO_USB, 0, "Garmin USB", "Garmin USB on USB"},
      {PUERTO_INTERNET, 2, "", "SiRF on Internet"},
      {PUERTO_POR_NOMBRE, 0, "", "NMEA on The first serial device that answers"},
      {0, 0, "100%s %n%d", "100%s %n%d on COM1"},  // a name is text, never a format
      {PUERTO_SIMULADO, 0, "", "NMEA on Track replay (simulated receiver)"},
      {PUERTO_RUTA, 0, "", "NMEA on /dev/serial/by-id/usb-u-blox_GNSS-if00"},
  };
  for (const auto& t : cases) {
    TConfigPuerto r;
    r.puerto = t.port;
    r.indice_protocolo = t.index;
    r.nombre_protocolo = t.name;
    if (t.port == PUERTO_RUTA) r.dispositivo = "/dev/serial/by-id/usb-u-blox_GNSS-if00";
    DString text;
    r.Descripcion(text);
    EXPECT_EQ(text, t.expected);
  }
  TConfigPuerto unknown;
  // The name is empty here, so the description has to look up index 7, which the source does not
  // know.
  unknown.indice_protocolo = 7;
  DString text;
  EXPECT_THROW(unknown.Descripcion(text), TXErrorVectoresQM);
  InstallProtocolNames(nullptr);
}

// ---- Folders ----

TEST(Folders, DefaultsAreSettledOnlyForSettingsStillAtTheirDot) {
  Stores stores("folders");
  TConfig& c = stores.Start();
  const std::string base = stores.dir() + "docs";
  // The parent has to exist first, because whether a default is accepted depends on it.
  fs::create_directories(base);

  // Without a trailing slash the path is only recorded, whereas the same kind of path ending in a
  // slash is also created.
  Fija_Carpeta_Defecto(c.Vuelos, (base + "/tarvo-data").c_str(), true);  // parent exists: accepted, not made
  EXPECT_EQ(c.Vuelos.Get(), (base + "/tarvo-data").c_str());
  EXPECT_FALSE(fs::exists(base + "/tarvo-data"));
  Fija_Carpeta_Defecto(c.Directorios_Balizas, (base + "/new/").c_str(), true);  // made
  EXPECT_TRUE(fs::is_directory(base + "/new"));
  EXPECT_EQ(c.Directorios_Balizas.Get(), (base + "/new/").c_str());
  // Only the last level is made. new/ lies directly in the existing docs folder and succeeds, but
  // here no and such are missing too, so nothing is set and Get returns an empty text.
  Fija_Carpeta_Defecto(c.Directorios_Rutas, (base + "/no/such/place/").c_str(), true);
  EXPECT_EQ(c.Directorios_Rutas.Get(), "");
  c.Fotos.Set("/my/photos");
  // The user has already chosen a folder, so the default is dropped.
  Fija_Carpeta_Defecto(c.Fotos, (base + "/x/").c_str(), true);
  EXPECT_EQ(c.Fotos.Get(), "/my/photos");
  // With false the name is taken below the program's user folder, gets a trailing slash and is
  // created. With true, as above, the path is used as given.
  Fija_Carpeta_Defecto(c.Temporal, "temp", false);
  EXPECT_EQ(c.Temporal.Get(), (platform::UserFolder() + "temp/").c_str());
  EXPECT_TRUE(fs::is_directory(platform::UserFolder() + "temp"));
}

// The whole environment is redirected into the scratch folder before Start: home, desktop settings
// and storage cards. CreaCarpetaPuntos then works out the documents folder, the map list and the
// data folders from it.
TEST(Folders, StartUpSetUpOfANewInstallation) {
  Stores stores("setup");
  const std::string root = stores.dir();
  fs::create_directories(root + "home/Papers");
  fs::create_directories(root + "xdg");
  fs::create_directories(root + "media/CARD1");
  fs::create_directories(root + "media/iPAQ File Store");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the start-up code reads it. The $HOME inside it must be expanded to the test's home.
  std::ofstream(root + "xdg/user-dirs.dirs") << "# set by the desktop\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  // The value is copied because a later setenv may invalidate the pointer from getenv. The null
  // check is needed since a std::string cannot be built from a null pointer.
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", (root + "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "xdg").c_str(), 1);
  // The variable holds a list separated by colons. Both folders exist, yet only the first is
  // expected among the map folders; the second is filtered out.
  setenv("TARVOLIN_STORAGE_CARDS", (root + "media/CARD1:" + root + "media/iPAQ File Store").c_str(), 1);

  TConfig& c = stores.Start();
  c.Temporal.Set("/gone/away/temp/");
  CreaCarpetaPuntos(c);

  const std::string docs = root + "home/Papers";
  EXPECT_EQ(DocumentsFolder(), docs.c_str());
  ASSERT_EQ(c.Carpetas_Mapas.Count(), 2);
  EXPECT_EQ(c.Carpetas_Mapas[0], (root + "media/CARD1").c_str());
  EXPECT_EQ(c.Carpetas_Mapas[1], (docs + "/maps").c_str());
  // The list is stored as one text joined with semicolons, cards first and the maps folder of the
  // documents last. The relief folder checked below takes the card as well.
  EXPECT_EQ(stores.Raw("Directorios", "Maps2"), root + "media/CARD1;" + docs + "/maps");
  EXPECT_EQ(c.Vuelos.Get(), (docs + "/tarvo-data").c_str());
  EXPECT_EQ(c.Relieves.Get(), (root + "media/CARD1").c_str());
  // The live-track folder now is the tracks folder, stored under its key.
  EXPECT_EQ(c.Vuelos_moving_map.Key(), "Vuelos");
  EXPECT_EQ(c.Vuelos_moving_map.Get(), c.Vuelos.Get());
  // A temporary folder that is gone falls back to the program's own.
  EXPECT_EQ(c.Temporal.Get(), (platform::UserFolder() + "temp/").c_str());
  // The pictures other mobiles may name lie in a folder of the user's own.
  EXPECT_EQ(c.Fotos_Moviles.Get(), (platform::UserFolder() + "pictures/").c_str());
  EXPECT_TRUE(fs::is_directory(platform::UserFolder() + "pictures"));

  // The next start keeps the stored list and adds nothing.
  TConfig& again = stores.Start();
  // The variables still name both cards at this point, so a set-up that appended its findings
  // again would give more than 2 entries.
  CreaCarpetaPuntos(again);
  EXPECT_EQ(again.Carpetas_Mapas.Count(), 2);

  // Environment variables belong to the whole process, so they are put back for the tests that run
  // after this one.
  setenv("HOME", old_home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("TARVOLIN_STORAGE_CARDS");
}

// A fresh account without a documents folder: it is made, so the data folders
// get their places instead of staying empty for good.
TEST(Folders, StartUpWithoutDocumentsFolderMakesIt) {
  Stores stores("nodocs");
  const std::string home = stores.dir() + "bare-home";
  fs::create_directories(home);
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  // This folder is never created, so no desktop file can name a documents folder and the expected
  // place is Documents below the home.
  setenv("XDG_CONFIG_HOME", (home + "/no-config").c_str(), 1);
  setenv("TARVOLIN_STORAGE_CARDS", "", 1);

  TConfig& c = stores.Start();
  CreaCarpetaPuntos(c);
  EXPECT_TRUE(fs::is_directory(home + "/Documents"));
  EXPECT_EQ(c.Vuelos.Get(), (home + "/Documents/tarvo-data").c_str());
  // Routes and tracks share the same data folder by default.
  EXPECT_EQ(c.Directorios_Rutas.Get(), (home + "/Documents/tarvo-data").c_str());
  ASSERT_EQ(c.Carpetas_Mapas.Count(), 1);
  EXPECT_EQ(c.Carpetas_Mapas[0], (home + "/Documents/maps").c_str());

  setenv("HOME", old_home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("TARVOLIN_STORAGE_CARDS");
}

// ---- Recent files ----

class FakeMenu : public RecentMenuUi {
 public:
  // The fake ignores the menu handle and removes by id alone. Removing an id that is not there
  // does nothing.
  void RemoveItem(intptr_t, int id) override { std::erase_if(items, [id](auto& i) { return i.first == id; }); }
  // Items keep the order in which they are appended. An id put into disabled stays there after
  // RemoveItem, so that list is a log and not the present state of the menu.
  void AppendItem(intptr_t, int id, const char* text, bool enabled) override {
    items.emplace_back(id, text);
    if (!enabled) disabled.push_back(id);
  }
  std::vector<int> disabled;
  std::vector<std::pair<int, std::string>> items;
};

TEST(RecentFiles, MoveToFrontDropTheOldestAndShowInTheMenu) {
  Stores stores("recent");
  TConfig& c = stores.Start();
  FakeMenu menu;
  InstallRecentMenuUi(&menu);
  TFicherosRecientes& r = c.Ficheros_Recientes;
  // Assigning the menu fills it at once, even when there are no files, and the ids count up from
  // 510.
  r.Asigna_Menu(1234, 0, TFicherosRecientes::kFirstMenuId);
  ASSERT_EQ(menu.items.size(), 1u);
  EXPECT_EQ(menu.items[0], (std::pair<int, std::string>(510, "--")));
  EXPECT_EQ(menu.disabled, std::vector<int>{510}) << "the empty list's placeholder opens nothing";

  // After ten additions the newest is first: entry 0 is track10 and entry 4 is track6.
  for (int i = 1; i <= 10; ++i) r.AddFirst(("/t/track" + std::to_string(i) + ".trk").c_str());
  EXPECT_EQ(r.Entrada(0), "/t/track10.trk");
  EXPECT_EQ(r.Entrada(4), "/t/track6.trk");
  // Only the four entries in front of track6 move down by one; track5 at position 5 keeps its
  // place.
  r.AddFirst("/T/TRACK6.TRK");  // same name in other case: moves with its own text
  EXPECT_EQ(r.Entrada(0), "/t/track6.trk");
  EXPECT_EQ(r.Entrada(1), "/t/track10.trk");
  EXPECT_EQ(r.Entrada(5), "/t/track5.trk");
  r.AddFirst("/t/eleventh, with comma.trk");
  EXPECT_EQ(r.Entrada(0), "/t/eleventh, with comma.trk");
  EXPECT_EQ(r.Entrada(9), "/t/track2.trk");  // track1 was the oldest

  ASSERT_EQ(menu.items.size(), 10u);
  // The menu shows a running number and the file name without its folder, while the list keeps the
  // full path. The ten entries use the ids 510 to 519, and the placeholder is gone.
  EXPECT_EQ(menu.items[0], (std::pair<int, std::string>(510, "&1 eleventh, with comma.trk")));
  EXPECT_EQ(menu.items[9], (std::pair<int, std::string>(519, "&10 track2.trk")));

  TConfig& again = stores.Start();
  // The comma in this name shows that storing and loading do not split an entry at commas.
  EXPECT_EQ(again.Ficheros_Recientes.Entrada(0), "/t/eleventh, with comma.trk");
  EXPECT_EQ(again.Ficheros_Recientes.Entrada(9), "/t/track2.trk");
  EXPECT_TRUE(again.Ficheros_Recientes.Tiene_Entrada(9));
  EXPECT_FALSE(again.Ficheros_Recientes.Tiene_Entrada(10));
  // The menu is a local object, so the hook has to be cleared before it is destroyed.
  InstallRecentMenuUi(nullptr);
}

TEST(RecentFiles, OpenedFilesByKind) {
  Stores stores("addrecent");
  TConfig& c = stores.Start();
  // Files below the temporary folder are never listed, whatever their extension, which is why
  // replay.trk is refused while flight.TRK is accepted. The comparison works on the text of the
  // path; the test creates neither folder nor files.
  c.Temporal.Set("/home/u/.local/share/tarvolin/temp/");
  // The extension decides, in either case. The .wpt file sets the last marks just as .mrk does,
  // and .gpx enters the list without setting any last file.
  const struct {
    const char* name;
    bool listed;
    const char* last;  // which last-file setting it sets
  } cases[] = {
      {"/data/flight.TRK", true, "track"},
      {"/data/marks.mrk", true, "marks"},
      {"/data/topo.imp", true, "maps"},
      {"/data/way.wpt", true, "marks"},
      {"/data/trip.gpx", true, ""},
      {"/data/notes.txt", false, ""},
      {"/data/photo.JPG", false, ""},
      {"/data/table.hipcolrs", false, ""},
      {"/data/noextension", false, ""},
      {"/home/u/.local/share/tarvolin/temp/replay.trk", false, ""},
      {"", false, ""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    // All rows share one configuration, so the values are taken again before each call. For
    // notes.txt the front entry must still be trip.gpx from an earlier row.
    const DString before = c.Ficheros_Recientes.Entrada(0);
    const DString track = c.Ficheros_Recientes.Last_Track.Get();
    const DString marks = c.Ficheros_Recientes.Last_Marks.Get();
    const DString maps = c.Ficheros_Recientes.Last_Maps.Get();
    c.AddRecentFile(t.name);
    EXPECT_EQ(c.Ficheros_Recientes.Entrada(0), t.listed ? DString(t.name) : before);
    // Each last-file setting is checked in every row, so a file of one kind that overwrote the
    // setting of another kind would be noticed.
    EXPECT_EQ(c.Ficheros_Recientes.Last_Track.Get(), std::string(t.last) == "track" ? DString(t.name) : track);
    EXPECT_EQ(c.Ficheros_Recientes.Last_Marks.Get(), std::string(t.last) == "marks" ? DString(t.name) : marks);
    EXPECT_EQ(c.Ficheros_Recientes.Last_Maps.Get(), std::string(t.last) == "maps" ? DString(t.name) : maps);
  }
}

}  // namespace
