// The settings object: the golden table of every stored setting, the start-up
// values, and what the variables write to the store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "core/color.h"
#include "core/fatal.h"
#include "services/config.h"
#include "tests/services/config_test_util.h"

namespace {

using configtest::Stores;

// One line of the settings table, with its five columns in file order. The default stays as text
// because its meaning depends on the type.
struct GoldenRow {
  std::string section, key, type, def;
  bool stored;
};

// Reads the tab-separated table, skipping blank lines and those starting with '#'. A line without
// exactly five cells is reported and left out. A file that cannot be opened gives no rows, which
// the caller's row count then catches.
std::vector<GoldenRow> GoldenTable() {
  std::ifstream in(testenv::FixtureDir() + "config/settings_table.tsv");
  std::vector<GoldenRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    if (f.size() != 5) ADD_FAILURE() << "bad fixture line: " << line;
    else rows.push_back({f[0], f[1], f[2], f[3], f[4] == "yes"});
  }
  return rows;
}

// Turns a default from the table into the text it stands for: the bare word empty becomes an empty
// text, and a quoted one yields what lies between its first two quotes, so anything after the
// closing quote is ignored. Other texts pass unchanged.
std::string Unquoted(const std::string& s) {
  if (s == "empty") return "";
  if (s.size() >= 2 && s.front() == '"') return s.substr(1, s.find('"', 1) - 1);
  return s;
}

// Where the settings deliberately differ from the table: the tracking hosts are
// the user's to choose (stored), the password lives in the credentials store.
bool ExpectedStored(const GoldenRow& r) {
  if (r.key == "GPRS_Sending_Host" || r.key == "GPRS_Web_Host") return true;
  return r.stored;
}

// Values construction imposes over whatever is stored or declared.
const std::map<std::string, std::string> kStartValues = {
    {"Mapa/Pintar_en_BitmapBase", "1"},
    {"GPRS/GPRS_Sending_Enabled", "0"},
    {"Rutas/Algoritmo_Rutas", "1"},
    {"Coordenadas/Precision_Display", "2"},
};

// Compares in both directions: each table row must match a declared variable or list, and each
// declaration must have been seen in the table. Settings are identified by section and key
// together, since one key may occur in several sections.
TEST(ConfigTable, EverySettingHasTheSectionKeyTypeAndDefaultOfTheTable) {
  // The scratch folder starts empty, so the values seen below are defaults or those imposed by
  // construction, not leftovers of an earlier run.
  Stores stores("golden");
  TConfig& c = stores.Start();
  std::map<std::string, TConfiguracion::Declared> declared;
  for (const TConfiguracion* owner : {static_cast<const TConfiguracion*>(&c), &c.Credentials()})
    for (const auto& d : owner->Variables())
      EXPECT_TRUE(declared.emplace(std::string(d.section) + "/" + d.key, d).second) << d.section << "/" << d.key;
  std::map<std::string, const TVecConfig<DString>*> lists;
  for (const auto* l : c.Lists()) lists[std::string(l->Section()) + "/" + l->Key()] = l;

  const auto rows = GoldenTable();
  // 283 settings of the original tables, the aberrant-altitude limit, which was a
  // fixed 10,000 m there, the ports a device search may open, the code page of
  // older text files, the folder of the pictures other mobiles name, the
  // switch for online map images, the host of the text import of live positions,
  // the live-tracking exchange-log switch, the friends service's host and account,
  // the user name the friends service shows, the serial device patterns, the
  // most mobiles a fleet holds, and the window's picture path.
  ASSERT_EQ(rows.size(), 296u);
  std::set<std::string> seen;
  for (const GoldenRow& r : rows) {
    const std::string id = r.section + "/" + r.key;
    SCOPED_TRACE(id);
    seen.insert(id);
    // Lists are not among the declared variables; they are looked up in their own map and skip the
    // typed checks below.
    if (r.type == "list of 10") {
      ASSERT_EQ(lists.count(id), 1u);
      EXPECT_EQ(lists[id]->Count(), 10);
      for (int i = 0; i < 10; ++i) EXPECT_TRUE((*lists[id])[i].IsEmpty());
      continue;
    }
    // Checked before the lookup because operator[] on the map would insert an empty entry, whose
    // variable could not be used and which would upset the last loops.
    ASSERT_EQ(declared.count(id), 1u);
    TvarConfig* v = declared[id].variable;
    EXPECT_EQ(v->TypeName(), r.type);
    EXPECT_EQ(v->IsStored(), ExpectedStored(r));
    if (v->IsStored()) {
      EXPECT_EQ(v->Section(), r.section.c_str());
      EXPECT_EQ(v->Key(), r.key.c_str());
    } else {
      // A variable that is not stored gives up its section and key, so it can only be identified
      // through the declaration.
      EXPECT_TRUE(v->Section().IsEmpty() && v->Key().IsEmpty());
    }
    // The password and the device identifier the sender logs in with are credentials.
    const bool is_secret = r.key == "GPRS_User_Password" || r.key == "GPRS_Sending_Id";
    // The comparison works both ways: the two secrets must belong to the credentials owner, and no
    // other variable may.
    EXPECT_EQ(v->Owner() == &c.Credentials(), is_secret);

    // Default() must still be the table's value even where construction imposes another one on
    // Value(), so the two are checked apart.
    const auto start = kStartValues.find(id);
    if (r.type == "int") {
      auto* iv = dynamic_cast<TintConfig*>(v);
      ASSERT_NE(iv, nullptr);
      // Base 0 lets the table write numbers in decimal or, with a 0x prefix, in hexadecimal; a
      // leading zero would be read as octal.
      EXPECT_EQ(iv->Default(), std::strtol(r.def.c_str(), nullptr, 0));
      EXPECT_EQ(iv->Value(), start != kStartValues.end() ? std::stoi(start->second) : iv->Default());
    } else if (r.type == "bool") {
      auto* bv = dynamic_cast<TboolConfig*>(v);
      ASSERT_NE(bv, nullptr);
      EXPECT_EQ(bv->Default(), r.def == "1");
      EXPECT_EQ(bv->Value(), start != kStartValues.end() ? start->second == "1" : bv->Default());
    } else if (r.type == "double") {
      auto* dv = dynamic_cast<TfloatConfig*>(v);
      ASSERT_NE(dv, nullptr);
      EXPECT_DOUBLE_EQ(dv->Default(), std::strtod(r.def.c_str(), nullptr));
      EXPECT_DOUBLE_EQ(dv->Value(), dv->Default());
    } else if (r.type == "text") {
      auto* sv = dynamic_cast<TstringConfig*>(v);
      ASSERT_NE(sv, nullptr);
      EXPECT_EQ(sv->Default(), Unquoted(r.def).c_str());
      EXPECT_EQ(sv->Get(), sv->Default());
    } else if (r.type == "font") {
      auto* fv = dynamic_cast<TFontConfig*>(v);
      ASSERT_NE(fv, nullptr);
      // The stored text stays "@", a mark for the default, while Font() resolves it to the actual
      // face and height.
      EXPECT_EQ(r.def, "\"@\" (Arial, height 11)");
      EXPECT_EQ(fv->Get(), "@");
      EXPECT_EQ(fv->Font().Face(), "Arial");
      EXPECT_EQ(fv->Font().height, 11);
    } else if (r.type == "date-time") {
      auto* tv = dynamic_cast<TTempsConfig*>(v);
      ASSERT_NE(tv, nullptr);
      int y, mo, d, h, mi, s;
      // All six numbers must be read before they are used; a shorter match would leave some of
      // them uninitialised, so the test stops here.
      ASSERT_EQ(std::sscanf(r.def.c_str(), "\"@\" = %d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
      EXPECT_EQ(tv->Value(), TTemps(y, mo, d, h, mi, s));
      EXPECT_EQ(tv->Get(), "@");
    } else if (r.type == "time span") {
      auto* dv = dynamic_cast<TDifTempsConfig*>(v);
      ASSERT_NE(dv, nullptr);
      double seconds = -1;
      // A time span carries its default in seconds after the "@" mark, and Value() must already
      // have resolved that mark.
      ASSERT_EQ(std::sscanf(r.def.c_str(), "\"@\" = %lf seconds", &seconds), 1);
      EXPECT_DOUBLE_EQ(dv->Value().value, seconds);
    } else {
      ADD_FAILURE() << "unknown type " << r.type;
    }
  }
  // Nothing is declared that the table does not list.
  for (const auto& [id, d] : declared) EXPECT_EQ(seen.count(id), 1u) << "extra setting " << id;
  for (const auto& [id, l] : lists) EXPECT_EQ(seen.count(id), 1u) << "extra list " << id;
}

// Building the settings object must not copy the defaults into the store: a single key is there
// afterwards, and the credentials store stays empty.
TEST(ConfigTable, AnEmptyStoreHoldsOnlyThePrecisionAfterConstruction) {
  Stores stores("empty");
  TConfig& c = stores.Start();
  EXPECT_EQ(stores.settings().Size(), 1u);
  EXPECT_EQ(stores.Raw("Coordenadas", "Precision_Display"), "2");
  EXPECT_EQ(stores.secrets().Size(), 0u);
  EXPECT_FALSE(c.Log_NMEA);
  EXPECT_FALSE(c.Waypoint_Zoom_Levels);
  // The palette comes from Basic_Colors: its third colour "FF0000" is blue.
  EXPECT_EQ(PaletteCount(), 14);
  EXPECT_EQ(PaletteColour(2), TColorIG::Blue);
}

TEST(ConfigTable, StartValuesReplaceStoredOnesAndNotStoredKeysNeverAppear) {
  Stores stores("start");
  // Start() builds the stores anew from disk, so these values take part only because Write has
  // reached the file by then.
  stores.settings().Write("Coordenadas", "Precision_Display", "5");
  stores.settings().Write("Mapa", "Pintar_en_BitmapBase", "0");
  stores.settings().Write("Rutas", "Algoritmo_Rutas", "3");
  TConfig& c = stores.Start();
  EXPECT_EQ(c.Precision_Display, 2);
  EXPECT_TRUE(c.Pintar_en_BitmapBase);
  EXPECT_EQ(c.Algoritmo_Rutas, 1);
  // The imposed value also replaces the 5 in the store, not just the one in memory.
  EXPECT_EQ(stores.Raw("Coordenadas", "Precision_Display"), "2");

  c.GPRS_Sending_Enabled.Set(true);
  c.dir_icons__movingmap_2.Set("/x");
  c.IconosBalizas_Tot_2.Set("/y");
  c.IconosBalizas_Combo_2.Set("/z");
  // Each section is searched because a variable that is not stored has no section of its own where
  // a stray key could be expected.
  for (const char* key : {"GPRS_Sending_Enabled", "dir_icons__movingmap_2", "IconosBalizas_Tot_2",
                          "IconosBalizas_Combo_2"})
    for (const auto& section : stores.settings().Sections())
      EXPECT_FALSE(stores.settings().Contains(section, key)) << key;
  // Start() destroys the previous settings object, so c must not be used after this line. The
  // sending switch, set to true above, comes back off.
  EXPECT_FALSE(stores.Start().GPRS_Sending_Enabled);
}

TEST(ConfigTable, TrackingHostsAreStoredAndThePasswordStaysOutOfTheSettingsFile) {
  Stores stores("secrets");
  TConfig& c = stores.Start();
  // No server is built in: the user names it.
  EXPECT_EQ(c.GPRS_Web_Host.Get(), "");
  c.GPRS_Sending_Host.Set("tracker.example.org");
  // The comma and the line break check that the credentials store can return such characters
  // unchanged after a restart.
  c.GPRS_User_Password.Set("s3cret,with\nbreak");
  c.GPRS_User_Name.Set("pilot");

  // Reads the file itself rather than asking the store, so a password written under any section or
  // key would be found.
  std::ifstream in(stores.settings().Path());
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str().find("s3cret"), std::string::npos);
  EXPECT_EQ(all.str().find("GPRS_User_Password"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(stores.secrets().Path().c_str(), &st), 0);
  // Only the permission bits are compared: the owner may read and write, while group and others
  // have no access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // From here on c refers to a destroyed object; the values come from the files through the new
  // one.
  TConfig& again = stores.Start();
  EXPECT_EQ(again.GPRS_Sending_Host.Get(), "tracker.example.org");
  EXPECT_EQ(again.GPRS_User_Password.Get(), "s3cret,with\nbreak");
  EXPECT_EQ(again.GPRS_User_Name.Get(), "pilot");
}

// The live sender divides by the points per packet and waits the sending time:
// neither may hold a value outside its range, whether set or found in the store.
TEST(ConfigTable, RangedSettingsAreClampedWhenSetAndWhenRead) {
  Stores stores("ranges");
  // Both values are out of range before the object exists, which exercises the limits on reading:
  // 5000 comes down to 70 and -3 goes up to 1.
  stores.settings().Write("GPRS", "GPRS_Sending_PointsPerPacket", "5000");
  stores.settings().Write("GPRS", "GPRS_Sending_Timing", "-3");
  TConfig& c = stores.Start();
  EXPECT_EQ(c.GPRS_Sending_PointsPerPacket, 70);
  EXPECT_EQ(c.GPRS_Sending_Timing, 1);
  c.GPRS_Sending_PointsPerPacket.Set(0);
  EXPECT_EQ(c.GPRS_Sending_PointsPerPacket, 1);
  // The store receives the limited value 1, not the 0 that was asked for, so the next start finds
  // a valid number.
  EXPECT_EQ(stores.Raw("GPRS", "GPRS_Sending_PointsPerPacket"), "1");
  // Setting from text passes through the same limits as Set: 71 is one above the maximum and
  // becomes 70.
  c.GPRS_Sending_PointsPerPacket.SetFromText("71");
  EXPECT_EQ(c.GPRS_Sending_PointsPerPacket, 70);
  c.GPRS_Kbyte_reconnect.Set(5000);
  EXPECT_EQ(c.GPRS_Kbyte_reconnect, 1000);
  c.GPRS_Sending_Port.Set(0);
  EXPECT_EQ(c.GPRS_Sending_Port, 1);
  c.GPRS_Sending_Timing.Set(45);
  // A value inside the range survives a restart unchanged.
  EXPECT_EQ(stores.Start().GPRS_Sending_Timing, 45);
}

TEST(ConfigTable, SameKeyInTwoSectionsIsTwoValues) {
  Stores stores("samekey");
  TConfig& c = stores.Start();
  // Rutas is a key both in Colores and in Directorios, and each keeps its own value. The colour is
  // written in decimal: 0x123456 is 1193046.
  c.Colores_Rutas.Set(0x123456);
  c.Directorios_Rutas.Set("/routes");
  c.Balizas_Fuente.SetFromText("\"Tahoma\"9 0 0 0 0 0\n");
  c.Campos_Graficas.Set("7,");
  EXPECT_EQ(stores.Raw("Colores", "Rutas"), "1193046");
  EXPECT_EQ(stores.Raw("Directorios", "Rutas"), "/routes");
  // The line feed that ends the font text is stored as the byte 0xFF, which keeps the value on one
  // line of the file.
  EXPECT_EQ(stores.Raw("Balizas", "Fuente"), "\"Tahoma\"9 0 0 0 0 0\xFF");
  // Graficas is a key of Campos here, so writing it must not create a Fuente entry in a section of
  // that name.
  EXPECT_EQ(stores.Raw("Graficas", "Fuente"), "<absent>");
  EXPECT_EQ(stores.Raw("Campos", "Graficas"), "7,");
  EXPECT_EQ(stores.Raw("Directorios", "Balizas"), "<absent>");
}

TEST(ConfigTable, DeletedSectionFallsBackToDefaultsAtTheNextStart) {
  Stores stores("delsection");
  TConfig& c = stores.Start();
  c.Unidad_Distancia.Set(2);
  c.Unidad_Alturas.Set(1);
  c.Datum.Set(7);
  // The deletion takes effect at the next start: both units return to -1, while Datum, kept in
  // another section, stays at 7.
  EXPECT_TRUE(stores.settings().DeleteSection("Units"));
  TConfig& again = stores.Start();
  EXPECT_EQ(again.Unidad_Distancia, -1);
  EXPECT_EQ(again.Unidad_Alturas, -1);
  EXPECT_EQ(again.Datum, 7);
}

// ---- Typed variables over a store ----

TEST(ConfigVars, StoredTextsAsTheTypesWriteThem) {
  Stores stores("texts");
  TConfiguracion owner("", &stores.settings());
  TintConfig i(1, "S", "int", &owner, 5);
  TboolConfig b(1, "S", "bool", &owner, 0);
  TfloatConfig d(1, "S", "double", &owner, 1.0);
  TstringConfig s(1, "S", "text", &owner, "x");

  // Setting a variable to the value it already has must not add a key, so the number of entries is
  // compared before and after.
  const size_t before = stores.settings().Size();
  i.Set(5);
  s.Set("x");
  d.Set(1.0);
  b.Set(false);
  EXPECT_EQ(stores.settings().Size(), before) << "unchanged values are not written";

  i.Set(-42);
  b.Set(true);
  d.Set(0.15);
  // Set tells whether the value changed: true the first time, false when the same text is given
  // again.
  EXPECT_TRUE(s.Set("line one\r\nline two"));
  EXPECT_FALSE(s.Set("line one\r\nline two"));
  EXPECT_EQ(stores.Raw("S", "int"), "-42");
  EXPECT_EQ(stores.Raw("S", "bool"), "1");
  // The store keeps six decimals while GetAsText gives eight, so the two texts differ for the same
  // number.
  EXPECT_EQ(stores.Raw("S", "double"), "0.150000");
  // Carriage return and line feed become the bytes 0xFE and 0xFF, one for one, so the text comes
  // back exactly.
  EXPECT_EQ(stores.Raw("S", "text"), "line one\xFE\xFFline two");
  DString text;
  EXPECT_EQ(d.GetAsText(text), "0.15000000");
  EXPECT_EQ(i.GetAsText(text), "-42");
  EXPECT_EQ(b.GetAsText(text), "1");

  // The next start reads them back.
  stores.Reopen();
  // Reopen has destroyed the store that the first owner points to, so a second owner is built over
  // the new one. The earlier variables must not be set from here on.
  TConfiguracion owner2("", &stores.settings());
  // The defaults given here differ from the stored values, so a variable that failed to read the
  // store would show it.
  EXPECT_EQ(TintConfig(1, "S", "int", &owner2, 0).Value(), -42);
  EXPECT_TRUE(TboolConfig(1, "S", "bool", &owner2, 0).Value());
  EXPECT_DOUBLE_EQ(TfloatConfig(1, "S", "double", &owner2, 0).Value(), 0.15);
  EXPECT_EQ(TstringConfig(1, "S", "text", &owner2, "").Get(), "line one\r\nline two");
}

TEST(ConfigVars, StoredTextsAreReadAsTheConversionsDecide) {
  Stores stores("reading");
  // A stored text counts even when it is empty or not a number: it converts to 0 or false instead
  // of falling back to the default. Numbers are read as far as they go, so 12km gives 12, and
  // -3.75 as an integer is cut towards zero to -3.
  const struct {
    const char* stored;
    int as_int;
    bool as_bool;
    double as_double;
    const char* as_text;
  } cases[] = {
      {"2", 2, true, 2.0, "2"},
      {"", 0, false, 0.0, ""},
      {"abc", 0, false, 0.0, "abc"},
      {"12km", 12, true, 12.0, "12km"},
      {"-3.75", -3, true, -3.75, "-3.75"},
      {"a\xFE" "b\xFF" "c", 0, false, 0.0, "a\rb\nc"},  // real 0xFE/0xFF bytes read as CR/LF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    for (const char* key : {"i", "b", "d", "s"}) stores.settings().Write("R", key, c.stored);
    TConfiguracion owner("", &stores.settings());
    // The defaults 99, 9.0 and "def" match no row, so falling back to one of them cannot pass for
    // a conversion.
    EXPECT_EQ(TintConfig(1, "R", "i", &owner, 99).Value(), c.as_int);
    EXPECT_EQ(TboolConfig(1, "R", "b", &owner, 1).Value(), c.as_bool);
    EXPECT_DOUBLE_EQ(TfloatConfig(1, "R", "d", &owner, 9.0).Value(), c.as_double);
    EXPECT_EQ(TstringConfig(1, "R", "s", &owner, "def").Get(), c.as_text);
  }
}

TEST(ConfigVars, UnstoredVariablesNeverTouchTheStore) {
  Stores stores("unstored");
  stores.settings().Write("S", "k", "7");
  TConfiguracion owner("", &stores.settings());
  // The leading 0 makes the variable unstored: it ignores the 7 already under the same section and
  // key, and setting it to 8 leaves that 7 in place.
  TintConfig i(0, "S", "k", &owner, 3);
  TstringConfig s(0, "S", "t", &owner, "d");
  EXPECT_EQ(i.Value(), 3);
  EXPECT_TRUE(i.Section().IsEmpty());
  EXPECT_TRUE(i.Key().IsEmpty());
  EXPECT_FALSE(i.IsStored());
  i.Set(8);
  s.Set("other");
  EXPECT_EQ(stores.Raw("S", "k"), "7");
  EXPECT_FALSE(stores.settings().Contains("S", "t"));
}

TEST(ConfigVars, FontsTextsAndRecords) {
  Stores stores("fonts");
  TConfiguracion owner("", &stores.settings());
  {
    TFontConfig f(1, "W", "font", &owner);
    TLogFont lf = f.Font();
    lf.SetFace("Courier New");
    lf.height = -14;
    lf.weight = 700;
    lf.italic = 1;
    lf.pitch_and_family = 49;
    lf.width = 5;  // not part of the stored text
    f.Set(lf);
  }
  // The order is face in quotes, height, weight, italic, two members left at zero, then pitch and
  // family. Width has no place in it, which is why it reads back as 0 below.
  EXPECT_EQ(stores.Raw("W", "font"), "\"Courier New\"-14 700 1 0 0 49\xFF");
  TFontConfig again(1, "W", "font", &owner);
  const TLogFont lf = again.Font();
  EXPECT_EQ(lf.Face(), "Courier New");
  EXPECT_EQ(lf.height, -14);
  EXPECT_EQ(lf.weight, 700);
  EXPECT_EQ(lf.italic, 1);
  EXPECT_EQ(lf.pitch_and_family, 49);
  EXPECT_EQ(lf.width, 0);
  // 92 bytes is the size of the Windows LOGFONTW structure: five 4-byte numbers, eight single
  // bytes and a face of 32 two-byte characters.
  static_assert(sizeof(TLogFont) == 92);

  // A text starting with "@" gives the default font whatever follows. Otherwise the first
  // character is dropped as the opening quote, so xTimes gives Times, and missing numbers are 0. A
  // long face is cut to 31 characters, yet the height after its closing quote is still read.
  const struct {
    const char* text;
    const char* face;
    int height, weight, italic;
  } cases[] = {
      {"@", "Arial", 11, 0, 0},
      {"@anything", "Arial", 11, 0, 0},
      {"xTimes", "Times", 0, 0, 0},                    // no quotes: the rest is the face
      {"\"Verdana\"12", "Verdana", 12, 0, 0},          // later members missing
      {"\"Verdana\"12 400", "Verdana", 12, 400, 0},
      {"\"A very long face name that goes on and on\"8", "A very long face name that goes", 8, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TLogFont f = TFontConfig::ParseFontText(c.text);
    EXPECT_EQ(f.Face(), c.face);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.weight, c.weight);
    EXPECT_EQ(f.italic, c.italic);
  }
}

TEST(ConfigVars, DatesAndTimeSpans) {
  Stores stores("dates");
  TConfiguracion owner("", &stores.settings());
  const TTemps def(2000, 1, 1);
  {
    TTempsConfig t(1, "M", "when", &owner, def);
    EXPECT_EQ(t.Value(), def);
    t.Pon_Valor(TTemps(2024, 3, 5, 6, 7, 8));
  }
  EXPECT_EQ(stores.Raw("M", "when"), "05-MAR-2024 06:07:08");
  EXPECT_EQ(TTempsConfig(1, "M", "when", &owner, def).Value(), TTemps(2024, 3, 5, 6, 7, 8));

  stores.settings().Write("M", "span", "-1:30:15");
  // The minus sign applies to the whole span: -(3600 + 30 x 60 + 15) = -5415 seconds.
  EXPECT_DOUBLE_EQ(TDifTempsConfig(1, "M", "span", &owner, TDifTemps(86400.0)).Value().value, -5415.0);
  stores.settings().Write("M", "span", "@");
  // "@" stands for the default, here 86400 seconds, and is not read as a zero span.
  EXPECT_DOUBLE_EQ(TDifTempsConfig(1, "M", "span", &owner, TDifTemps(86400.0)).Value().value, 86400.0);
}

TEST(ConfigVars, ListsOfTexts) {
  Stores stores("lists");
  TConfiguracion owner("", &stores.settings());
  {
    TVecConfig<DString> v(1, "Files", "L", &owner, 10, DString());
    v[0] = "/maps/a.map";
    v[1] = "/tracks/b, c.trk";  // a comma inside a name
    // This name already contains what looks like an escaped comma. It returns intact only if the
    // percent sign is escaped too.
    v[2] = "100%2C.txt";
    v.Save();
    // Indexes run from 0 to 9; the one just past the end and the negative one both throw.
    EXPECT_THROW(v[10], TXErrorVectoresQM);
    try {
      v[-1];
    } catch (const TXErrorVectoresQM& e) {
      EXPECT_EQ(e.Id(), 7);
    }
  }
  // Commas inside names become %2C and percent signs %25, so the nine plain commas are exactly the
  // separators of ten entries.
  EXPECT_EQ(stores.Raw("Files", "L"), "/maps/a.map,/tracks/b%2C c.trk,100%252C.txt,,,,,,,");
  TVecConfig<DString> back(1, "Files", "L", &owner, 10, DString());
  EXPECT_EQ(back[0], "/maps/a.map");
  EXPECT_EQ(back[1], "/tracks/b, c.trk");
  EXPECT_EQ(back[2], "100%2C.txt");
  for (int i = 3; i < 10; ++i) EXPECT_TRUE(back[i].IsEmpty());

  // On reading, a run of commas counts as one separator, so in a,,b the b moves up to the second
  // place. The tenth entry takes all the remaining text, commas included. Places without an entry
  // are empty and do not take the "dflt" filler.
  const struct {
    const char* stored;
    std::vector<std::string> entries;
  } cases[] = {
      {",,,,,,,,,", {}},                    // all empty
      {"a,b,,,,,,,,", {"a", "b"}},
      {"a,,b", {"a", "b"}},                 // lists stored without escapes read as before
      {"1,2,3,4,5,6,7,8,9,10,11,12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10,11,12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    stores.settings().Write("Files", "M", c.stored);
    TVecConfig<DString> v(1, "Files", "M", &owner, 10, DString("dflt"));
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(v[i], i < static_cast<int>(c.entries.size()) ? c.entries[i].c_str() : "") << i;
  }
  // The filler is used only when the key is absent from the store; then it fills the whole list.
  TVecConfig<DString> absent(1, "Files", "none", &owner, 3, DString("dflt"));
  EXPECT_EQ(absent[2], "dflt");
}

TEST(ConfigVars, WorkerThreadWritesWhileOthersRead) {
  Stores stores("threads");
  TConfig& c = stores.Start();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 40; ++i) {
      DString pos;
      // Each position is 18 characters long, such as 41.000000,2.000000, so the reader can
      // recognise a half-written text by its length.
      pos.Format("%d.%06d,%d.%06d", 41 + i % 2, i, 2, i);
      c.LastGPSPosition.Set(pos);
      c.Total_Odometer.Set(i * 10.0);
      c.Datum.Set(i % 3);
    }
    // Raised after the last write, so the reader keeps reading for as long as values are changing.
    done = true;
  });
  std::thread reader([&] {
    while (!done) {
      const DString pos = c.LastGPSPosition.Get();
      // Empty is allowed because the reader may run before the first write. A failed ASSERT leaves
      // only this lambda, so the join below still completes.
      ASSERT_TRUE(pos.IsEmpty() || pos.Length() >= 17) << pos.Text();
      ASSERT_GE(c.Total_Odometer.Value(), 0.0);
      ASSERT_LT(c.Datum.Value(), 3);
    }
  });
  writer.join();
  reader.join();
  // Both threads must have finished before Start() destroys the object they use. The expected text
  // is the last one written, with i = 39: 41 + 39 % 2 = 42.
  EXPECT_EQ(stores.Start().LastGPSPosition.Get(), "42.000039,2.000039");
}

}  // namespace
