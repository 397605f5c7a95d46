// The code pages of dBASE tables: named by a .cpg file, the language driver byte
// or the legacy setting; texts read as UTF-8 and written back in the table's code
// page, checked against GDAL's ogrinfo on tables of the independent writer
// tests/data/vector/dbf_fixtures.py and on a UTF-8 table of another program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "services/config.h"
#include "tests/vector/dbf_util.h"
#include "vector/pagina_codigos_dbf.h"
#include "vector/parser_dbf.h"

namespace {

std::string Scratch(const std::string& nombre) { return testenv::ScratchDir() + nombre; }

// The sample table of the fixture writer in `encoding`, with that language
// driver byte and, when cpg is given, a code page file.
std::string Tabla(const char* nombre, const char* encoding, int ldid, const char* cpg) {
  const std::string path = Scratch(nombre);
  std::remove(path.c_str());
  std::remove((path.substr(0, path.size() - 4) + ".cpg").c_str());
  std::string cmd = "/usr/bin/python3 '" + testenv::FixtureDir() + "vector/dbf_fixtures.py' table '" + path + "' " +
                    encoding + " " + std::to_string(ldid);
  if (cpg != nullptr) cmd += std::string(" '") + cpg + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return path;
}

// The legacy code page setting for the length of a scope.
class PaginaLegado {
 public:
  explicit PaginaLegado(const char* pagina) : antes_(Config().Legacy_Code_Page.Get()) {
    Config().Legacy_Code_Page.Set(pagina);
  }
  ~PaginaLegado() { Config().Legacy_Code_Page.Set(antes_); }

 private:
  DString antes_;
};

// The table written out whole as a save writes it (its code page file
// beside it), for ogrinfo to read.
std::string Guardada(TParserDBF& t, const std::string& path) {
  const std::string base = path.substr(0, path.size() - 4);
  const std::string nueva = base + "_saved.dbf";
  std::vector<int> todos;
  for (int r = 0; r < t.DbfRecordCount(); ++r) todos.push_back(r);
  DString error;
  EXPECT_TRUE(t.WriteDbfTable(nueva.c_str(), todos, error)) << error.Text();
  std::filesystem::remove(base + "_saved.cpg");
  if (std::filesystem::exists(base + ".cpg")) std::filesystem::copy_file(base + ".cpg", base + "_saved.cpg");
  return nueva;
}

constexpr const char* kMoscu = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
constexpr const char* kNotaCortada = "\xD0\x96\xD1\x91\xD0\xBB";  // the UTF-8 note cut inside its 4th letter

TEST(DbfPaginaCodigos, CodePageFilesAndLanguageDriversNameTheConversion) {
  const std::vector<std::pair<const char*, const char*>> cpg = {
      {"UTF-8", "UTF-8"},           {"utf8\r\n", "UTF-8"},       {"\xEF\xBB\xBFUTF-8", "UTF-8"},
      {"1251", "CP1251"},           {" CP1251 ", "CP1251"},      {"ANSI 1251", "CP1251"},
      {"OEM 866", "CP866"},         {"88591", "ISO-8859-1"},     {"8859_5", "ISO-8859-5"},
      {"ISO-8859-2", "ISO-8859-2"}, {"windows-1250", "WINDOWS-1250"}, {"LDID/201", "CP1251"},
      {"65001", "UTF-8"},           {"no such page", ""},        {"", ""},
      {"LDID/", ""},
  };
  for (const auto& [texto, pagina] : cpg) EXPECT_EQ(Pagina_Codigos_CPG(texto), pagina) << texto;
  const std::vector<std::pair<int, const char*>> ldid = {{0x01, "CP437"},  {0x02, "CP850"},  {0x26, "CP866"},
                                                         {0x57, "CP1252"}, {0x64, "CP852"},  {0x65, "CP866"},
                                                         {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"},
                                                         {0xCB, "CP1253"}, {0xCC, "CP1257"}, {0x00, ""}};
  for (const auto& [id, pagina] : ldid) EXPECT_EQ(Pagina_Codigos_LDID(static_cast<uint8_t>(id)), pagina) << id;
  // Every id the table knows names a code page this system converts.
  for (int id = 0; id < 256; ++id) {
    const std::string pagina = Pagina_Codigos_LDID(static_cast<uint8_t>(id));
    if (!pagina.empty()) {
      EXPECT_TRUE(platform::KnownCharset(pagina.c_str())) << id << " " << pagina;
    }
  }
}

// Each way a table names its code page, read as ogrinfo reads it.
TEST(DbfPaginaCodigos, TextsReadAsOgrinfoReadsThem) {
  if (!testenv::HaveTool("ogrinfo")) MISSING_REFERENCE() << "ogrinfo (gdal-bin) not installed";
  struct Caso {
    const char* encoding;
    int ldid;
    const char* cpg;
    const char* pagina;
  } casos[] = {
      {"cp1251", 0xC9, nullptr, "CP1251"},     // by its language driver
      {"cp1251", 0x57, "ANSI 1251", "CP1251"},  // the code page file wins over the byte
      {"cp866", 0x26, nullptr, "CP866"},       {"cp866", 0x65, nullptr, "CP866"},
      {"utf-8", 0, "UTF-8", "UTF-8"},           // values cut by the writer inside a character
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.ldid));
    const std::string path = Tabla("pagina.dbf", c.encoding, c.ldid, c.cpg);
    TParserDBF t;
    DString error;
    ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
    EXPECT_EQ(t.Pagina_Codigos(), c.pagina);
    ASSERT_EQ(t.Num_Campos(), 2);
    EXPECT_STREQ(t.Campo(1)->nombre.Text(), "\xD0\x97\xD0\x90\xD0\x9C");
    const auto ogr = dbftest::Ogrinfo(path, 2);
    ASSERT_EQ(static_cast<int>(ogr.size()), t.DbfRecordCount());
    const bool utf8 = std::string(c.encoding) == "utf-8";
    for (int r = 0; r < t.DbfRecordCount(); ++r)
      for (int col = 0; col < 2; ++col) {
        DString v;
        ASSERT_TRUE(t.ReadDbfField(r, col, v));
        EXPECT_TRUE(platform::IsValidUtf8(v.Text())) << r << "," << col;
        // ogrinfo passes on the half character; we end the value before it.
        if (utf8 && r == 1 && col == 1) EXPECT_STREQ(v.Text(), kNotaCortada);
        else EXPECT_EQ(v.Text(), ogr[static_cast<size_t>(r)][static_cast<size_t>(col)]) << r << "," << col;
      }
    DString v;
    ASSERT_TRUE(t.ReadDbfField(0, 0, v));
    EXPECT_STREQ(v.Text(), utf8 ? "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2" : kMoscu);
  }
}

TEST(DbfPaginaCodigos, ATableThatNamesNoCodePageIsInTheLegacyOne) {
  const std::string path = Tabla("legado.dbf", "cp1251", 0, nullptr);
  for (const auto& [legado, pagina] : std::vector<std::pair<const char*, const char*>>{
           {"1251", "CP1251"}, {"1252", "CP1252"}, {"not a code page", "CP1252"}}) {
    PaginaLegado setting(legado);
    TParserDBF t;
    DString error;
    ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
    EXPECT_EQ(t.Pagina_Codigos(), pagina) << legado;
    DString v;
    ASSERT_TRUE(t.ReadDbfField(0, 0, v));
    EXPECT_TRUE(platform::IsValidUtf8(v.Text()));
    if (std::string(pagina) == "CP1251") {
      EXPECT_STREQ(v.Text(), kMoscu);
    }
  }
}

// A UTF-8 table that names no code page (no .cpg file, language byte 0), as
// OpenStreetMap extracts come: its texts read as ogrinfo reads them when told
// UTF-8, whatever the legacy setting, and a value the legacy code page cannot
// hold is written in UTF-8, so that it reads back as written.
TEST(DbfPaginaCodigos, AUtf8TableThatNamesNoCodePageReadsAsUtf8) {
  if (!testenv::HaveTool("ogrinfo")) MISSING_REFERENCE() << "ogrinfo (gdal-bin) not installed";
  const auto ogr = dbftest::Ogrinfo(Tabla("utf8_nombrada.dbf", "utf-8", 0, "UTF-8"), 2);
  const char* keahole = "K\xC4\x93" "ahole";
  for (const char* legado : {"1252", "1251"}) {
    SCOPED_TRACE(legado);
    PaginaLegado setting(legado);
    const std::string path = Tabla("utf8_sin_nombre.dbf", "utf-8", 0, nullptr);
    TParserDBF t;
    DString error;
    ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
    EXPECT_STREQ(t.Campo(1)->nombre.Text(), "\xD0\x97\xD0\x90\xD0\x9C");
    ASSERT_EQ(static_cast<int>(ogr.size()), t.DbfRecordCount());
    for (int r = 0; r < t.DbfRecordCount(); ++r)
      for (int col = 0; col < 2; ++col) {
        DString v;
        ASSERT_TRUE(t.ReadDbfField(r, col, v));
        // A value the writer cut inside a character is not valid UTF-8: it
        // reads in the legacy code page, a character for each byte.
        if (r == 1 && col == 1) continue;
        EXPECT_EQ(v.Text(), ogr[static_cast<size_t>(r)][static_cast<size_t>(col)]) << r << "," << col;
      }
    ASSERT_TRUE(t.WriteDbfField(2, 0, keahole)) << t.Error().Text();
    ASSERT_TRUE(t.WriteDbfField(3, 0, "Caf\xC3\xA9"));
    DString v;
    ASSERT_TRUE(t.ReadDbfField(2, 0, v));
    EXPECT_STREQ(v.Text(), keahole);
    ASSERT_TRUE(t.ReadDbfField(3, 0, v));
    EXPECT_STREQ(v.Text(), "Caf\xC3\xA9");
  }
}

// Writes go in the table's code page, cut at whole characters; a character the
// code page lacks leaves the value as it was, with the reason.
TEST(DbfPaginaCodigos, WritesGoInTheTablesCodePage) {
  if (!testenv::HaveTool("ogrinfo")) MISSING_REFERENCE() << "ogrinfo (gdal-bin) not installed";
  const char* yaroslavl = "\xD0\xAF\xD1\x80\xD0\xBE\xD1\x81\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xBB\xD1\x8C";
  const char* ezh = "\xD0\x81\xD0\xB6";  // two letters, the first outside the alphabet's run
  {
    const std::string path = Tabla("escritura.dbf", "cp1251", 0xC9, nullptr);
    TParserDBF t;
    DString error;
    ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
    ASSERT_TRUE(t.WriteDbfField(2, 0, ezh));
    ASSERT_TRUE(t.WriteDbfField(2, 1, yaroslavl));  // nine letters in a seven-byte column
    const std::string antes = dbftest::Lee(path);
    EXPECT_FALSE(t.WriteDbfField(0, 0, "Caf\xC3\xA9"));  // no e-acute in 1251
    EXPECT_NE(std::string(t.Error().Text()).find("CP1251"), std::string::npos) << t.Error().Text();
    EXPECT_EQ(dbftest::Lee(path), antes);
    const auto ogr = dbftest::Ogrinfo(Guardada(t, path), 2);
    ASSERT_EQ(ogr.size(), 4u);
    EXPECT_EQ(ogr[2][0], ezh);
    EXPECT_EQ(ogr[2][1], std::string(yaroslavl, 14));
    EXPECT_EQ(ogr[0][0], kMoscu);
  }
  {
    // An ASCII table read before the write: the value read back is the one written.
    std::string bytes = dbftest::Tabla({{"NAME", 'C', 10}}, {{"plain"}, {"ascii"}});
    bytes[29] = static_cast<char>(0xC9);
    const std::string path = Scratch("ascii1251.dbf");
    dbftest::Escribe(path, bytes);
    TParserDBF t;
    DString error, v;
    ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
    ASSERT_TRUE(t.ReadDbfField(1, 0, v));
    ASSERT_TRUE(t.WriteDbfField(1, 0, ezh));
    ASSERT_TRUE(t.ReadDbfField(1, 0, v));
    EXPECT_STREQ(v.Text(), ezh);
  }
  const std::string path = Tabla("escritura.dbf", "utf-8", 0, "UTF-8");
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  ASSERT_TRUE(t.WriteDbfField(2, 1, yaroslavl));  // seven bytes: three letters and a half
  ASSERT_TRUE(t.WriteDbfField(2, 0, "A\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"));  // ten bytes exactly
  DString v;
  ASSERT_TRUE(t.ReadDbfField(2, 1, v));
  EXPECT_EQ(std::string(v.Text()), std::string(yaroslavl, 6));
  ASSERT_TRUE(t.ReadDbfField(2, 0, v));
  EXPECT_STREQ(v.Text(), "A\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  const auto ogr = dbftest::Ogrinfo(Guardada(t, path), 2);
  ASSERT_EQ(ogr.size(), 4u);
  EXPECT_EQ(ogr[2][1], std::string(yaroslavl, 6));
  EXPECT_EQ(ogr[2][0], "A\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
}

// A table of another program with a UTF-8 code page file: every name as ogrinfo reads it.
TEST(DbfPaginaCodigos, TheSharedUtf8TableReadsAsOgrinfoReadsIt) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("ogrinfo")) MISSING_REFERENCE() << "ogrinfo (gdal-bin) not installed";
  const std::string path = testenv::SharedTestdata() + "gpsbabel/gis.osm_railways_free_1.dbf";
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  EXPECT_EQ(t.Pagina_Codigos(), "UTF-8");
  const int columna = t.Busca_Campo("name");
  ASSERT_GE(columna, 0);
  std::vector<std::string> nombres;
  for (const std::string& linea : dbftest::Lineas(dbftest::Salida("ogrinfo -ro -al -q '" + path + "'")))
    if (linea.rfind("  name (String) = ", 0) == 0)
      nombres.push_back(linea.substr(18) == "(null)" ? "" : linea.substr(18));
  ASSERT_EQ(static_cast<int>(nombres.size()), t.DbfRecordCount());
  int no_ascii = 0;
  for (int r = 0; r < t.DbfRecordCount(); ++r) {
    DString v;
    ASSERT_TRUE(t.ReadDbfField(r, columna, v));
    EXPECT_EQ(v.Text(), nombres[static_cast<size_t>(r)]) << "record " << r;
    no_ascii += platform::Utf8Length(v.Text()) != static_cast<size_t>(v.Length());
  }
  EXPECT_GT(no_ascii, 0) << "the table was chosen for its non-ASCII names";
}

}  // namespace
