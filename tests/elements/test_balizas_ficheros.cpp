// Waypoint files: GPX and OziExplorer files written by gpsbabel, the program's
// own WPT format written and read back byte for byte, GPX export checked by the
// schema and by gpsbabel, KML and KMZ, safe saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "elements/balizas.h"
#include "elements/fitxcont.h"
#include "elements/item_xml.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/monitor.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/gpx_schema.h"
#include "tests/common/iconv_tool.h"
#include "tests/common/legacy_code_page.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

using elemtest::LeeBytes;
using elemtest::Temporal;

class FicherosBalizasTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

std::string Fixture(const char* name) { return testenv::FixtureDir() + "elements/" + name; }

struct Expected {
  const char* name;
  double lat, lon;
  float ele;  // TBaliza::kSinAltitud when none
  const char* cmt;
  const char* sym;
};

// The values of waypoints_source.gpx, as gpsbabel writes them back (it copies a
// missing comment from the name).
const Expected kSource[] = {
    {"Caf\xC3\xA9 & Bar <1>", 41.3851, 2.1734, 12.5f, "open 8;00 - 20;00", "Restaurant"},
    {"Pic d'Estats", 42.6667, 1.3975, 3143.0f, "summit; cairn", "Summit"},
    {"Diamond", -33.8688, 151.2093, TBaliza::kSinAltitud, "Diamond", "Green Diamond"},
    {"Euro \xE2\x82\xAC", 0.5, -0.5, -12.0f, "a, b", "Blue Flag"},
};

TEST_F(FicherosBalizasTest, GpxWrittenByGpsbabel) {
  for (const char* file : {"gpsbabel_wpt.gpx", "gpsbabel_wpt_nodecl.gpx", "gpsbabel_wpt_doctype.gpx"}) {
    TBalizas set;
    DString error;
    ASSERT_TRUE(set.Lee(Fixture(file).c_str(), error, nullptr)) << file << ": " << error.Text();
    ASSERT_EQ(set.Num_Balizas(), 4) << file;
    for (int i = 0; i < 4; ++i) {
      const TBaliza& b = *set.Retorna_Baliza(i);
      const Expected& e = kSource[i];
      EXPECT_STREQ(b.nombre.Text(), e.name) << file;
      EXPECT_NEAR(b.posicion.lat, e.lat, 1e-9) << file;
      EXPECT_NEAR(b.posicion.lon, e.lon, 1e-9) << file;
      EXPECT_FLOAT_EQ(b.posicion.altitud, e.ele) << file << " " << e.name;
      EXPECT_STREQ(b.comentario.Text(), e.cmt) << file;
      EXPECT_STREQ(b.nombre_simbolo.Text(), e.sym) << file;
    }
    EXPECT_STREQ(set.Nombre().Text(), Fixture(file).c_str());
    EXPECT_FALSE(set.Esta_Modificado());
  }
}

TEST_F(FicherosBalizasTest, OziExplorerWrittenByGpsbabel) {
  TBalizas set;
  DString error;
  ASSERT_TRUE(set.Lee(Fixture("gpsbabel_wpt.wpt").c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(set.Num_Balizas(), 4);
  EXPECT_TRUE(set.Origen_Ozi());
  for (int i = 0; i < 4; ++i) {
    const TBaliza& b = *set.Retorna_Baliza(i);
    const Expected& e = kSource[i];
    // gpsbabel writes the file in Windows-1252, which the reader decodes.
    EXPECT_STREQ(b.nombre.Text(), e.name);
    EXPECT_NEAR(b.posicion.lat, e.lat, 1e-9);
    EXPECT_NEAR(b.posicion.lon, e.lon, 1e-9);
    // gpsbabel writes whole feet, and -777 for no altitude.
    if (e.ele == TBaliza::kSinAltitud) {
      EXPECT_FALSE(b.Tiene_Altitud());
    } else {
      EXPECT_NEAR(b.posicion.altitud, e.ele, 0.16);
    }
  }
  EXPECT_STREQ(set.Retorna_Baliza(0)->comentario.Text(), "open 8;00 - 20;00");  // ';' read raw
  // A set from an OziExplorer file is not saved over in the own format.
  EXPECT_FALSE(set.Guarda_Como(Temporal("ozi.wpt").c_str(), error, nullptr));
  EXPECT_STREQ(error.Text(), TBalizas::kErrorOzi);
}

// OziExplorer waypoint files of other code pages, written by gpsbabel: the one in
// Windows-1251, read with the legacy code page set to 1251, gives the names iconv's
// conversion of the file gives; the one in UTF-8 reads as UTF-8 whatever is set.
TEST_F(FicherosBalizasTest, OziExplorerFilesInOtherCodePages) {
  const std::string moscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
  const std::vector<std::string> cyrillic = {
      moscow,
      "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9 \xD0\xB4\xD0\xBE\xD0\xBC \xC2\xAB\xE2\x84\x96"
      "5\xC2\xBB",
      "Plain"};
  const std::vector<std::string> world = {
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "\xE5\x8C\x97\xE4\xBA\xAC",
      "Caf\xC3\xA9 \xF0\x9F\x98\x80", moscow};
  const auto names = [](const char* path, DString& error) {
    TBalizas set;
    std::vector<std::string> out;
    if (!set.Lee(path, error, nullptr)) return out;
    for (int i = 0; i < set.Num_Balizas(); ++i) out.push_back(set.Retorna_Baliza(i)->nombre.Text());
    return out;
  };
  const struct {
    const char* file;
    const char* code_page;
    const std::vector<std::string>& expected;
  } cases[] = {
      {"gpsbabel_wpt_1251.wpt", "1251", cyrillic},
      {"gpsbabel_wpt_utf8.wpt", "1251", world},
      {"gpsbabel_wpt_utf8.wpt", "1252", world},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " with " + c.code_page);
    testenv::LegacyCodePageFor page(c.code_page);
    DString error;
    EXPECT_EQ(names(Fixture(c.file).c_str(), error), c.expected) << error.Text();
  }
  std::string converted;
  if (!testenv::IconvTool("CP1251", "UTF-8", LeeBytes(Fixture("gpsbabel_wpt_1251.wpt")), converted))
    MISSING_REFERENCE() << "iconv";
  const std::string path = Temporal("iconv_1251.wpt");
  elemtest::EscribeBytes(path, converted);
  testenv::LegacyCodePageFor page("1251");
  DString error;
  EXPECT_EQ(names(path.c_str(), error), cyrillic) << error.Text();
  TBalizas set;
  ASSERT_TRUE(set.Lee(Fixture("gpsbabel_wpt_1251.wpt").c_str(), error, nullptr));
  EXPECT_STREQ(set.Retorna_Baliza(0)->comentario.Text(),
               "\xD0\x9A\xD1\x80\xD0\xB0\xD1\x81\xD0\xBD\xD0\xB0\xD1\x8F \xD0\xBF\xD0\xBB\xD0\xBE\xD1\x89"
               "\xD0\xB0\xD0\xB4\xD1\x8C");
}

// Accented names of the 1252 OziExplorer file, saved in the own format, give a 1252
// file, which is read and saved again byte for byte; a name that 1252 lacks makes
// the file UTF-8, which round-trips the same way.
TEST_F(FicherosBalizasTest, OwnFormatKeepsTheLegacyCodePageWhileEveryCharacterFits) {
  testenv::LegacyCodePageFor page("1252");
  // The waypoints of an OziExplorer fixture saved in the own format (a set read
  // from an OziExplorer file is not saved as such).
  const auto save_own = [](const char* fixture, const std::string& path) {
    TBalizas ozi, set;
    DString error;
    if (!ozi.Lee(Fixture(fixture).c_str(), error, nullptr)) return std::string("<unread>");
    for (int i = 0; i < ozi.Num_Balizas(); ++i) {
      TBaliza* b = new TBaliza(&set);
      b->Copia(*ozi.Retorna_Baliza(i));
      set.Anyade_Baliza(b);
    }
    return set.Guarda_Como(path.c_str(), error, nullptr) ? LeeBytes(path) : std::string("<unsaved>");
  };
  const std::string legacy = Temporal("legacy.wpt"), utf8 = Temporal("utf8.wpt");
  const std::string bytes = save_own("gpsbabel_wpt.wpt", legacy);
  for (const char* name : {"W  Caf\xE9_&_Bar_<1> ", "W  Euro_\x80 ", "\xBAN "})
    EXPECT_NE(bytes.find(name), std::string::npos) << name << "\n" << bytes;
  EXPECT_NE(save_own("gpsbabel_wpt_utf8.wpt", utf8).find("W  \xE5\x8C\x97\xE4\xBA\xAC "), std::string::npos);

  for (const std::string& path : {legacy, utf8}) {
    TBalizas back;
    DString error;
    ASSERT_TRUE(back.Lee(path.c_str(), error, nullptr)) << error.Text();
    const std::string again = Temporal("again.wpt");
    ASSERT_TRUE(back.Guarda_Como(again.c_str(), error, nullptr)) << error.Text();
    EXPECT_EQ(LeeBytes(again), LeeBytes(path)) << path;
  }
}

TEST_F(FicherosBalizasTest, RealOziFilesRead) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* rel : {"gpsbabel/ozi.wpt", "xcsoar/waypoints_ozi.wpt"}) {
    const std::string path = testenv::SharedTestdata() + rel;
    int lines = 0;
    std::istringstream in(LeeBytes(path));
    for (std::string l; std::getline(in, l);) lines += l.size() > 2 ? 1 : 0;
    TBalizas set;
    DString error;
    ASSERT_TRUE(set.Lee(path.c_str(), error, nullptr)) << rel << ": " << error.Text();
    EXPECT_EQ(set.Num_Balizas(), lines - 4) << rel;
  }
}

// A set with every kind of line: styles, a font, attachments, texts to be made safe.
void Llena(TBalizas& set) {
  TBaliza* a = new TBaliza(&set);
  a->nombre = "Refugi";
  a->comentario = "hut; 20 places\r\nopen";
  a->posicion.lat = 42.5123456789;
  a->posicion.lon = 1.25;
  a->posicion.altitud = 2100;
  a->enlace = "https://example.org/r?a=1;b=2";
  TLogFont font;
  font.SetFace("Liberation Sans");
  font.height = 12;
  a->Pon_Fuente(font);
  a->adjuntos = new TVecFitxCont(a);
  a->adjuntos->Anyade("photos/hut.jpg");
  set.Anyade_Baliza(a);
  TBaliza* b = new TBaliza(&set);
  b->nombre = "AB";
  b->posicion.lat = -33.5;
  b->posicion.lon = -70.25;
  b->posicion.altitud = TBaliza::kSinAltitud;
  b->Pon_Simbolo("Flag");
  set.Anyade_Baliza(b);
}

TEST_F(FicherosBalizasTest, OwnFormatWritesReadsAndWritesTheSameBytes) {
  TBalizas set;
  Llena(set);
  const std::string first = Temporal("set.wpt");
  DString error;
  ASSERT_TRUE(set.Guarda_Como(first.c_str(), error, nullptr)) << error.Text();
  EXPECT_STREQ(set.Nombre().Text(), first.c_str());
  EXPECT_FALSE(set.Esta_Modificado());
  const std::string bytes = LeeBytes(first);
  EXPECT_EQ(bytes.rfind("G  WGS 84\r\nU  1\r\nz  -70.250000,-33.500000,1.250000,42.512346\r\n", 0), 0u) << bytes;
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "\r\n\r\n");
  EXPECT_NE(bytes.find("\r\na photos/hut.jpg,0\r\n"), std::string::npos);

  TBalizas back;
  ASSERT_TRUE(back.Lee(first.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(back.Num_Balizas(), 2);
  EXPECT_STREQ(back.Retorna_Baliza(0)->comentario.Text(), "hut, 20 places open");
  EXPECT_STREQ(back.Retorna_Baliza(0)->enlace.Text(), "https://example.org/r?a=1;b=2");
  EXPECT_FALSE(back.Retorna_Baliza(1)->Tiene_Altitud());
  // No length cap loses a long comment.
  const std::string long_comment(30000, 'c');
  back.Retorna_Baliza(1)->comentario = long_comment.c_str();
  const std::string second = Temporal("again.wpt");
  ASSERT_TRUE(back.Guarda_Como(second.c_str(), error, nullptr)) << error.Text();
  TBalizas long_back;
  ASSERT_TRUE(long_back.Lee(second.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(long_back.Retorna_Baliza(1)->comentario.Text(), long_comment);
  back.Retorna_Baliza(1)->comentario.Clear();
  ASSERT_TRUE(back.Guarda_Como(second.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(LeeBytes(second), bytes);

  // A set read from GPX without symbols or links is written without style, font
  // and attachment lines; one with symbols keeps them.
  TItemXML tree("gpx");
  TItemXML* w = tree.Anyade_Elemento("wpt");
  w->Anyade_Valor("lat", "1", true);
  w->Anyade_Valor("lon", "2", true);
  TBalizas plain;
  plain.Lee_Balizas_XML(tree, "wpt");
  plain.Retorna_Baliza(0)->adjuntos = new TVecFitxCont(plain.Retorna_Baliza(0));
  plain.Retorna_Baliza(0)->adjuntos->Anyade("x.jpg");
  const std::string plain_path = Temporal("plain.wpt");
  ASSERT_TRUE(plain.Guarda_Como(plain_path.c_str(), error, nullptr));
  const std::string plain_bytes = LeeBytes(plain_path);
  EXPECT_EQ(plain_bytes.find("\nw "), std::string::npos) << plain_bytes;
  EXPECT_EQ(plain_bytes.find("\na "), std::string::npos) << plain_bytes;
  TBalizas gpx;
  ASSERT_TRUE(gpx.Lee(Fixture("gpsbabel_wpt_nodecl.gpx").c_str(), error, nullptr));
  const std::string sym_path = Temporal("sym.wpt");
  ASSERT_TRUE(gpx.Guarda_Como(sym_path.c_str(), error, nullptr));
  EXPECT_NE(LeeBytes(sym_path).find("\r\nw Restaurant,"), std::string::npos);
}

TEST_F(FicherosBalizasTest, OwnFormatLineKinds) {
  const std::string path = Temporal("kinds.wpt");
  elemtest::EscribeBytes(path,
                         "G  WGS 84\r\n"
                         "U  1\r\n"
                         "w Summit,1,0.0,16777215,255,1,39,,0.0,\r\n"  // template for every W line
                         "a before.jpg,0\r\n"                          // attached to the set
                         "W  One A 41.0\xBAN 2.0\xBA" "E 27-MAR-62 00:00:00 10.0 first ; a comment\r\n"
                         "W  Two A 42.0\xBAN 3.0\xBA" "E 27-MAR-62 00:00:00 20.0\r\n"
                         "w Flag,2,0.0,16777215,255,1,39,,0.0,\r\n"   // this one only
                         "t \"Arial\",10,0,0,0, 400\r\n"
                         "m,Three,c3,A,43\xBAN,4\xBA" "E,30\r\n"
                         "W  broken\r\n"
                         "\r\n");
  TBalizas set;
  DString error;
  EXPECT_FALSE(set.Lee(path.c_str(), error, nullptr));  // the broken line fails the read...
  EXPECT_STREQ(error.Text(), "Error in WPT file");
  ASSERT_EQ(set.Num_Balizas(), 3);  // ...but loses nothing else
  EXPECT_STREQ(set.Retorna_Baliza(0)->nombre_simbolo.Text(), "Summit");
  EXPECT_STREQ(set.Retorna_Baliza(0)->comentario.Text(), "first");
  EXPECT_EQ(set.Retorna_Baliza(0)->posicion_texto, 1);
  EXPECT_STREQ(set.Retorna_Baliza(1)->nombre_simbolo.Text(), "Flag");
  EXPECT_STREQ(set.Retorna_Baliza(2)->nombre.Text(), "Three");
  ASSERT_NE(set.Retorna_FitxCont(-1), nullptr);
  EXPECT_EQ(set.Retorna_FitxCont(-1)->Count(), 1);

  // MRK reads with the own reader, but only WPT and GPX are written.
  const std::string mrk = Temporal("marks.mrk");
  elemtest::EscribeBytes(mrk, "U  1\r\nW  M A 41.0\xBAN 2.0\xBA" "E 27-MAR-62 00:00:00 1.0\r\n");
  TBalizas marks;
  ASSERT_TRUE(marks.Lee(mrk.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(marks.Num_Balizas(), 1);
  EXPECT_FALSE(marks.Guarda(error, nullptr));
  EXPECT_EQ(std::string(error.Text()), "Unknown file format: " + mrk);
}

TEST_F(FicherosBalizasTest, HeaderOnlyAndDatabaseLines) {
  const std::string path = Temporal("head.wpt");
  elemtest::EscribeBytes(path, "G  WGS 84\r\nU  1\r\nz  1.0,40.0,2.0,41.0\r\nW  A A 41\xBAN 2\xBA" "E d t 1\r\n");
  TBalizas head;
  DString error;
  ASSERT_TRUE(head.Lee_Fichero(path.c_str(), error, nullptr, true));
  EXPECT_EQ(head.Num_Balizas(), 0);
  TRectProy box;
  EXPECT_TRUE(head.Anyade_Limites(box, 0));  // the header's extent stands in for the set
  elemtest::EscribeBytes(path, "G  WGS 84\r\nU  1\r\nz  1.0,40.0,2.0\r\nW  A A 41\xBAN 2\xBA" "E d t 1\r\n");
  TBalizas three;
  ASSERT_TRUE(three.Lee_Fichero(path.c_str(), error, nullptr, true));
  EXPECT_EQ(three.Num_Balizas(), 1);  // three numbers: read completely

  elemtest::EscribeBytes(path, "U  1\r\nD  /nowhere/attributes.dbf\r\nW  A A 41\xBAN 2\xBA" "E d t 1\r\n");
  TBalizas db;
  EXPECT_FALSE(db.Lee(path.c_str(), error, nullptr));
  EXPECT_EQ(db.Num_Balizas(), 1);
  EXPECT_EQ(std::string(error.Text()).rfind("Error oppening wpt database data ", 0), 0u);
  const std::string out = Temporal("db.wpt");
  ASSERT_TRUE(db.Guarda_Como(out.c_str(), error, nullptr));
  EXPECT_NE(LeeBytes(out).find("\r\nD  /nowhere/attributes.dbf\r\n"), std::string::npos);

  // A header-only file: no waypoints, written and read back the same.
  TBalizas empty;
  const std::string e1 = Temporal("empty.wpt");
  ASSERT_TRUE(empty.Guarda_Como(e1.c_str(), error, nullptr));
  EXPECT_EQ(LeeBytes(e1), "G  WGS 84\r\nU  1\r\n\r\n\r\n");
  TBalizas empty_back;
  ASSERT_TRUE(empty_back.Lee(e1.c_str(), error, nullptr));
  EXPECT_EQ(empty_back.Num_Balizas(), 0);
}

// Deleting the last waypoint of a file leaves an empty set that must still be
// saved (the file holds the deleted waypoints), and so is one emptied after
// its file went; an empty set that never held waypoints, or once saved, has
// nothing to save.
TEST_F(FicherosBalizasTest, EmptiedSetIsModifiedWhileItsFileHoldsWaypoints) {
  DString error;
  const std::string path = Temporal("emptied.wpt");
  {
    TBalizas source;
    ASSERT_TRUE(source.Lee(Fixture("gpsbabel_wpt.gpx").c_str(), error, nullptr)) << error.Text();
    ASSERT_TRUE(source.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
  }
  TBalizas set;
  ASSERT_TRUE(set.Lee(path.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(set.Num_Balizas(), 4);
  EXPECT_FALSE(set.Esta_Modificado());
  while (set.Num_Balizas() > 0) {
    set.Elimina_Baliza(set.Num_Balizas() - 1);
    set.Marca_Modificado();
    EXPECT_TRUE(set.Esta_Modificado()) << set.Num_Balizas() << " left";
  }
  ASSERT_TRUE(set.Guarda(error, nullptr)) << error.Text();
  EXPECT_FALSE(set.Esta_Modificado());
  TBalizas back;
  ASSERT_TRUE(back.Lee(path.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(back.Num_Balizas(), 0);

  // Emptied after its file went (moved away while the set was open): still a
  // change, which saving writes anew.
  const std::string movida = Temporal("moved.gpx");
  elemtest::EscribeBytes(movida, LeeBytes(Fixture("gpsbabel_wpt.gpx")));
  TBalizas movido;
  ASSERT_TRUE(movido.Lee(movida.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(movido.Num_Balizas(), 4);
  std::remove(movida.c_str());
  while (movido.Num_Balizas() > 0) movido.Elimina_Baliza(0);
  movido.Marca_Modificado();
  EXPECT_TRUE(movido.Esta_Modificado());

  // Marked, but no file of that name: a new set given its default name.
  TBalizas fresh;
  fresh.Crea_Baliza(nullptr, TPuntoCoord());
  fresh.Elimina_Baliza(0);
  fresh.Marca_Modificado();
  EXPECT_FALSE(fresh.Esta_Modificado()) << fresh.Nombre().Text();
}

// Our GPX: valid against the GPX 1.1 schema, read by gpsbabel as our waypoints,
// and read back by us.
TEST_F(FicherosBalizasTest, GpxExportPassesSchemaAndGpsbabel) {
  TBalizas set;
  Llena(set);
  const std::string path = Temporal("export.gpx");
  DString error;
  ASSERT_TRUE(set.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
  TBalizas back;
  ASSERT_TRUE(back.Lee(path.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(back.Num_Balizas(), 2);
  EXPECT_STREQ(back.Retorna_Baliza(0)->comentario.Text(), "hut; 20 places\r\nopen");

  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("xmllint");
  EXPECT_TRUE(testenv::GpxValido(path));
  REQUIRE_TOOL("gpsbabel");
  const std::string csv = elemtest::Ejecuta("gpsbabel -i gpx -f '" + path + "' -o unicsv,utf8 -F - 2>&1");
  EXPECT_NE(csv.find("Refugi"), std::string::npos) << csv;
  EXPECT_NE(csv.find("42.512346"), std::string::npos) << csv;
  EXPECT_NE(csv.find("-33.500000,-70.250000"), std::string::npos) << csv;
  EXPECT_NE(csv.find("2100.0"), std::string::npos) << csv;
}

// Every child of a waypoint that the reader takes (time with its milliseconds,
// name, comment, description, link and its text, symbol, altitude) comes back in
// our GPX: gpsbabel reads the same table from the file we wrote as from the one we
// read, and xmllint the link's text. A text laid out over lines ends where its
// words end.
TEST_F(FicherosBalizasTest, GpxOpenedAndSavedKeepsEveryField) {
  const std::string fuente = Fixture("waypoints_every_field.gpx");
  TBalizas set;
  DString error;
  ASSERT_TRUE(set.Lee(fuente.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(set.Num_Balizas(), 3);
  EXPECT_STREQ(set.Retorna_Baliza(0)->descripcion.Text(), "description A");
  EXPECT_FLOAT_EQ(set.Retorna_Baliza(0)->tiempo.seconds, 12.25f);
  EXPECT_STREQ(set.Retorna_Baliza(2)->descripcion.Text(), "Caf\xC3\xA9 \"au lait\", 2 > 1");
  EXPECT_STREQ(set.Retorna_Baliza(2)->texto_enlace.Text(), "Caf\xC3\xA9 page");
  const std::string copia = Temporal("every_field.gpx");
  ASSERT_TRUE(set.Guarda_Como(copia.c_str(), error, nullptr)) << error.Text();
  REQUIRE_TOOL("xmllint");
  const auto texto_enlace = [](const std::string& path) {
    int status = -1;
    const std::string texto = elemtest::Ejecuta(
        "xmllint --xpath 'string(//*[local-name()=\"link\"][@href=\"https://example.org/c\"]/*[local-name()=\"text\"])' '" +
            path + "'",
        &status);
    EXPECT_EQ(status, 0) << texto;
    return texto.substr(0, texto.find_last_not_of('\n') + 1);
  };
  EXPECT_EQ(texto_enlace(copia), texto_enlace(fuente));
  EXPECT_EQ(texto_enlace(copia), "Caf\xC3\xA9 page");

  REQUIRE_TOOL("gpsbabel");
  const auto tabla = [](const std::string& path) {
    int status = -1;
    const std::string csv = elemtest::Ejecuta("gpsbabel -i gpx -f '" + path + "' -o unicsv -F - 2>&1", &status);
    EXPECT_EQ(status, 0) << csv;
    return csv;
  };
  const std::string esperada = tabla(fuente);
  EXPECT_NE(esperada.find("description A"), std::string::npos) << esperada;
  EXPECT_NE(esperada.find("10:11:12.250"), std::string::npos) << esperada;
  EXPECT_EQ(tabla(copia), esperada);
}

// A line of /proc/self/status in KB ("VmRSS:", "VmHWM:"); -1 when missing.
long Memoria_Kb(const char* campo) {
  std::ifstream status("/proc/self/status");
  for (std::string linea; std::getline(status, linea);)
    if (linea.rfind(campo, 0) == 0) return std::atol(linea.c_str() + std::strlen(campo));
  return -1;
}

// A sparse GPX file (made by truncate: the start of a waypoint, then zeros) is
// refused at its first NUL byte, with the file and the reason in the text, and
// without its zeros gathered in memory: the peak resident size grows by far less
// than the file's size. A file that is all zeros (2 GB) is refused at once.
TEST_F(FicherosBalizasTest, SparseGpxIsRefusedAtItsFirstNulByte) {
  REQUIRE_TOOL("truncate");
  const std::string cabeza =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "<wpt lat=\"41.1\" lon=\"2.1\"><name>Cut";
  const struct {
    std::string nombre, contenido, tamanyo;
    long long nul;
  } casos[] = {{"sparse.gpx", cabeza, "300M", static_cast<long long>(cabeza.size())},
               {"zeros.gpx", "", "2G", 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string path = Temporal(c.nombre);
    elemtest::EscribeBytes(path, c.contenido);
    int status = -1;
    elemtest::Ejecuta("truncate -s " + c.tamanyo + " '" + path + "'", &status);
    ASSERT_EQ(status, 0);
    // The peak is set back to the resident size now, then read after.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long antes = Memoria_Kb("VmRSS:");
    TBalizas set;
    DString error;
    EXPECT_FALSE(set.Lee(path.c_str(), error, nullptr));
    const long pico = Memoria_Kb("VmHWM:");
    EXPECT_EQ(set.Num_Balizas(), 0);
    EXPECT_EQ(std::string(error.Text()), path + ": Not an XML file: a NUL byte at offset " + std::to_string(c.nul));
    ASSERT_GT(antes, 0);
    EXPECT_LT(pico - antes, 64 * 1024) << "KB more at the peak";
    std::remove(path.c_str());
  }
}

TEST_F(FicherosBalizasTest, KmlAndKmzRead) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("python3");
  const std::string kml = testenv::SharedTestdata() + "gpsbabel/kml-points.kml";
  TBalizas from_kml;
  DString error;
  ASSERT_TRUE(from_kml.Lee(kml.c_str(), error, nullptr)) << error.Text();
  ASSERT_GT(from_kml.Num_Balizas(), 0);
  const std::string kmz = Temporal("points.kmz");
  elemtest::Ejecuta("python3 '" + Fixture("make_kmz.py") + "' '" + kmz + "' '" + kml + "' doc.kml");
  TBalizas from_kmz;
  ASSERT_TRUE(from_kmz.Lee(kmz.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(from_kmz.Num_Balizas(), from_kml.Num_Balizas());
  for (int i = 0; i < from_kml.Num_Balizas(); ++i) {
    EXPECT_STREQ(from_kmz.Retorna_Baliza(i)->nombre.Text(), from_kml.Retorna_Baliza(i)->nombre.Text());
    EXPECT_EQ(from_kmz.Retorna_Baliza(i)->posicion.lat, from_kml.Retorna_Baliza(i)->posicion.lat);
  }
}

// A failed or cancelled save leaves the old file and no temporary file.
TEST_F(FicherosBalizasTest, FailedOrCancelledSaveKeepsTheOldFile) {
  for (const char* ext : {".wpt", ".gpx"}) {
    const std::string path = Temporal(std::string("keep") + ext);
    elemtest::EscribeBytes(path, "OLD CONTENT");
    TBalizas set;
    for (int i = 0; i < 200; ++i) {
      TBaliza* b = new TBaliza(&set);
      b->nombre = "waypoint with a rather long name";
      b->posicion.lat = 40 + i * 0.001;
      b->posicion.lon = 2;
      set.Anyade_Baliza(b);
    }
    DString error;
    {
      testenv::FileSizeLimit limit(2000);
      EXPECT_FALSE(set.Guarda_Como(path.c_str(), error, nullptr)) << ext;
    }
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(LeeBytes(path), "OLD CONTENT") << ext;
    EXPECT_FALSE(elemtest::Existe(path + ".$$$")) << ext;
  }
  const std::string path = Temporal("cancel.wpt");
  elemtest::EscribeBytes(path, "OLD CONTENT");
  TBalizas set;
  Llena(set);
  TMonitorProc parent;
  TMonitorProcHijo monitor(&parent, 1);
  parent.Cancel();
  DString error;
  EXPECT_FALSE(set.Guarda_Como(path.c_str(), error, &monitor));
  EXPECT_EQ(LeeBytes(path), "OLD CONTENT");
  EXPECT_FALSE(elemtest::Existe(path + ".$$$"));
}

}  // namespace

namespace {

// Random damage to real waypoint files never crashes a reader: it answers true,
// or false with a text.
TEST_F(FicherosBalizasTest, DamagedFilesFailCleanly) {
  TBalizas source;
  Llena(source);
  const std::string own = Temporal("fuzz_source.wpt");
  DString error;
  ASSERT_TRUE(source.Guarda_Como(own.c_str(), error, nullptr));
  const std::string inputs[][2] = {{LeeBytes(own), ".wpt"},
                                   {LeeBytes(Fixture("gpsbabel_wpt.wpt")), ".wpt"},
                                   {LeeBytes(Fixture("gpsbabel_wpt.gpx")), ".gpx"}};
  std::mt19937 rng(1705);
  const char alphabet[] = ",;\r\n \t\"<>&/=WwtamzGUD0123456789.-\xBA\xFF";
  for (const auto& input : inputs) {
    const std::string& doc = input[0];
    for (int round = 0; round < 150; ++round) {
      std::string bad = doc.substr(0, rng() % (doc.size() + 1));
      for (int k = 0; k < 6 && !bad.empty(); ++k) bad[rng() % bad.size()] = alphabet[rng() % (sizeof alphabet - 1)];
      const std::string path = Temporal(std::string("fuzz") + input[1]);
      elemtest::EscribeBytes(path, bad);
      TBalizas set;
      if (!set.Lee(path.c_str(), error, nullptr)) {
        EXPECT_FALSE(error.IsEmpty()) << bad;
      }
      std::remove(path.c_str());
    }
  }
}

}  // namespace

namespace {

// Every GPX file of tests/testdata reads as a waypoint set with as many
// waypoints as xmllint finds "wpt" elements with both coordinates in it.
TEST_F(FicherosBalizasTest, RealGpxFilesAgreeWithXmllint) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("xmllint");
  int files = 0;
  for (const std::string& path : elemtest::FicherosCompartidos({".gpx"})) {
    TBalizas set;
    DString error;
    ASSERT_TRUE(set.Lee(path.c_str(), error, nullptr)) << path << ": " << error.Text();
    const std::string count = elemtest::Ejecuta(
        "xmllint --xpath \"count(/*/*[local-name()='wpt'][@lat][@lon])\" '" + path + "' 2>/dev/null");
    EXPECT_EQ(set.Num_Balizas(), std::stoi(count)) << path;
    ++files;
  }
  EXPECT_GT(files, 20);
}

}  // namespace
