// Language texts: the definition file's rules, its exact format errors, lookups,
// and the binary cache.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <thread>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tests/common/iconv_tool.h"
#include "tests/common/legacy_code_page.h"
#include "tests/common/test_env.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Fixture() { return ReadBytes(testenv::FixtureDir() + "idioma/two_languages.def"); }

// A private copy of a definition text and its cache, in a scratch folder.
struct LanguageFiles {
  explicit LanguageFiles(const std::string& name, const std::string& text = Fixture()) {
    dir = testenv::ScratchDir() + "lang-" + name + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    def = dir + "idioma.def";
    cache = dir + "IDIOMA.FST";
    WriteBytes(def, text);
  }
  std::string dir, def, cache;
};

int g_boxes = 0;
std::string g_last_box, g_last_caption;
int CountingBox(void*, const char* text, const char* caption, unsigned) {
  ++g_boxes;
  g_last_box = text;
  g_last_caption = caption;
  return 1;
}

// The definition file in each encoding gives the same texts: the fixture in
// Windows-1252 (as the definition files have always been), its UTF-8 form, and a
// Cyrillic one in 1251 read with that code page set (both made by iconv).
TEST(Idioma, TextsOfTheChosenLanguage) {
  const std::string russian = "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9";
  std::string utf8, cyrillic;
  if (!testenv::IconvTool("CP1252", "UTF-8", Fixture(), utf8)) MISSING_REFERENCE() << "iconv";
  std::string in_russian = utf8;
  in_russian.replace(in_russian.find("Espa\xC3\xB1ol"), 8, russian);
  ASSERT_TRUE(testenv::IconvTool("UTF-8", "CP1251", in_russian, cyrillic));
  const struct {
    const char* encoding;
    std::string text;
    const char* code_page;
    std::string second_language;
  } encodings[] = {
      {"1252", Fixture(), "1252", "Espa\xC3\xB1ol"},
      {"utf-8", utf8, "1252", "Espa\xC3\xB1ol"},
      {"utf-8, setting 1251", utf8, "1251", "Espa\xC3\xB1ol"},
      {"1251", cyrillic, "1251", russian},
  };
  const struct {
    int language;
    const char* zarer0;
    const char* zarer1;
    const char* zarer2;
    const char* code;
  } cases[] = {
      {0, "Open map now", "A\rB", "only english", "eng"},
      {1, "Abrir mapa ya", "C\rD", "only english", "esp"},  // VOID takes the first language's text
      {5, "Open map now", "A\rB", "only english", "eng"},   // no such language: the first one's
  };
  for (const auto& e : encodings) {
    testenv::LegacyCodePageFor page(e.code_page);
    for (const auto& t : cases) {
      SCOPED_TRACE(std::to_string(t.language) + " " + e.encoding);
      LanguageFiles files("texts", e.text);
      TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
      DString error;
      ASSERT_TRUE(lang.Configure(t.language, error)) << error.Text();
      EXPECT_EQ(lang.Text("ZarerADE", 0), t.zarer0);
      EXPECT_EQ(lang.Text("ZarerADE", 1), t.zarer1);
      EXPECT_EQ(lang.Text("ZarerADE", 2), t.zarer2);
      EXPECT_EQ(lang.Idiomas().code, t.code);
      EXPECT_EQ(lang.LanguageCount(), 2);
      EXPECT_EQ(std::string(lang.LanguageName(1).Text()), e.second_language);
      // Macro entries keep their own text.
      EXPECT_EQ(lang.Text("Macros", 0), t.language == 1 ? "mapa" : "map");
      EXPECT_EQ(lang.Section(3)->Entry(0)->key, "%MAPA%");
    }
  }
}

TEST(Idioma, KeysBlanksEscapesAndDefaults) {
  LanguageFiles files("keys");
  TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
  DString error;
  ASSERT_TRUE(lang.Configure(0, error));
  const TIdiomaSeccion* gps = lang.FindSection("ZarerADE");
  ASSERT_NE(gps, nullptr);
  EXPECT_EQ(gps->Letter(), 'E');
  EXPECT_EQ(gps->Entry(5)->key, ";semi");  // '@' keeps a leading ';' from starting a comment
  EXPECT_EQ(gps->Entry(6)->key, "@twice");
  EXPECT_EQ(gps->Entry(6)->text, "  inner blanks kept  ");
  EXPECT_EQ(gps->Entry(8)->text, "");
  EXPECT_EQ(lang.Text("ZarerADE", 8), "");
  // "numero=10" still reads all 17 button entries, their keys checked.
  EXPECT_EQ(lang.Windows().Count(), 17);
  EXPECT_EQ(lang.Windows().Button(0).text, "&OK");
  EXPECT_EQ(lang.Windows().Button(16).text, "SelectUnselect");
  EXPECT_EQ(lang.LanguageCode(), "en");
  const struct {
    int index;
    const char* code;
  } codes[] = {{1, "es"}, {2, "fr"}, {3, "it"}, {4, "de"}, {8, "ct"}, {0, "en"}, {7, "en"}};
  for (const auto& c : codes) {
    TIdiomaDefGPS other(files.def.c_str(), files.cache.c_str());
    other.Configure(c.index, error);
    EXPECT_EQ(other.LanguageCode(), c.code) << c.index;
  }
}

TEST(Idioma, VariantFragments) {
  LanguageFiles files("variants");
  const struct {
    int variant;
    const char* tags;
    const char* default_only;
  } cases[] = {{0, "track", "xy"}, {1, "flight", "xy"}, {7, "flight", "xy"}};
  for (const auto& t : cases) {
    TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
    lang.SetTextVariant(t.variant);
    DString error;
    ASSERT_TRUE(lang.Configure(0, error));
    EXPECT_EQ(lang.Text("ZarerADE", 3), t.tags) << t.variant;
    EXPECT_EQ(lang.Text("ZarerADE", 4), t.default_only) << t.variant;
  }
}

TEST(Idioma, References) {
  LanguageFiles files("refs");
  TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
  DString error;
  ASSERT_TRUE(lang.Configure(1, error));
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"Map {K3} saved", "Map carta saved"},
      {"language {#}", "language 1"},
      {"{Z9} unknown section", "{Z9} unknown section"},
      {"{K99} unknown entry", "{K99} unknown entry"},
      {"closing } before {K3", "closing } before {K3"},
      {"{K3} and {K0}", "carta and {K0}"},  // one reference per call
      {"no braces", "no braces"},
  };
  for (const auto& c : cases) {
    DString text(c.text);
    lang.ExpandReference(text);
    EXPECT_EQ(text, c.expanded) << c.text;
  }
}

TEST(Idioma, MissingEntriesAndTextsAsFormats) {
  LanguageFiles files("missing");
  ProgramLog();  // the lookups log into it
  TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
  DString error;
  ASSERT_TRUE(lang.Configure(0, error));
  const MessageFunction previous = SetMessageFunction(CountingBox);
  g_boxes = 0;
  EXPECT_EQ(lang.Text("Menu", 9999), "_???_");
  EXPECT_EQ(lang.Text("Menu", 9999), "_???_");
  EXPECT_EQ(lang.Text("NoSuchSection", 1), "_???_");
  EXPECT_EQ(g_boxes, 1);
  EXPECT_EQ(g_last_box,
            "The language file idioma.def has no text 9999 in its section [Menu]: _???_ is shown in its place. The "
            "language file may be older than the program; the log lists every missing text. (H9999)");
  EXPECT_EQ(g_last_caption, "Language file");
  SetMessageFunction(previous);
  const std::string log = ReadBytes(ProgramLog().Path().Text());
  EXPECT_NE(log.find("The language file idioma.def has no text 9999 in its section [Menu]: _???_ is shown in its place"),
            std::string::npos);
  EXPECT_NE(log.find("no text 1 in its section [NoSuchSection] (no such section)"), std::string::npos);

  lang.SetText("Menu", 0, "Fichero");
  EXPECT_EQ(lang.Text("Menu", 0), "Fichero");
  EXPECT_EQ(FormatLanguageText(lang.Text("ZarerADE", 7).Text(), "%n%s%x"), "%n%s%x on");
  EXPECT_EQ(FormatLanguageText("no marker", "arg"), "no marker");
}

TEST(Idioma, LookupsWhileTheLanguageChanges) {
  LanguageFiles files("threads");
  TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
  DString error;
  ASSERT_TRUE(lang.Configure(0, error));
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      const DString t = lang.Text("Mapas", 3);
      ASSERT_TRUE(t == "chart" || t == "carta") << t.Text();
    }
  });
  for (int i = 0; i < 20; ++i) lang.SetLanguage(i % 2);
  done = true;
  reader.join();
  EXPECT_EQ(lang.Text("Mapas", 3), "carta");
}

// ---- Format errors: each fails the load with its exact text in a box ----

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The box a failed load showed, as "caption|text"; "<loaded>" when it loaded.
std::string LoadError(const std::string& text, bool allow_new = true) {
  LanguageFiles files("fatal", text);
  TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
  DString error;
  const MessageFunction previous = SetMessageFunction(&CountingBox);
  g_boxes = 0;
  bool loaded = lang.Configure(0, error);
  if (!allow_new) {
    WriteBytes(files.def, Replaced(text, "[Menu]\nnumero=1\n\"File\"\n\"Archivo\"\nFINIDIOMA\n",
                                   "[Menu]\nnumero=2\n\"File\"\n\"Archivo\"\nFINIDIOMA\n\"Edit\"\nFINIDIOMA\n"));
    loaded = lang.Load(error, false);
  }
  SetMessageFunction(previous);
  if (loaded) return "<loaded>";
  EXPECT_EQ(g_boxes, 1);
  EXPECT_EQ(error, "Error reading file Idioma.DEF");
  return g_last_caption + "|" + g_last_box;
}

// Each fault is said in English, naming the line, key or section at fault.
TEST(IdiomaFormat, DamagedLanguageFileFailsTheLoadWithItsMessage) {
  const std::string base = Fixture();
  std::string many_texts = "[Menu]\nnumero=1\n";
  for (int i = 0; i < 34; ++i) many_texts += "\"t" + std::to_string(i) + "\"\n";
  const std::string box = "Damaged language file idioma.def|";
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"section out of order", Replaced(base, "[Opciones]", "[Menu]"),
       box + "The line '[Menu]' stands where the section [Opciones] should start"},
      {"misspelt count", Replaced(base, "[Printer]\nnumero=0", "[Printer]\nnumbr=0"),
       box + "The line 'numbr=0' stands where the section [Printer] should give its count, numero="},
      {"empty count", Replaced(base, "[Printer]\nnumero=0", "[Printer]\nnumero="),
       box + "The section [Printer] gives no count after numero="},
      {"34 texts", Replaced(base, "[Menu]\nnumero=1\n\"File\"\n\"Archivo\"\n", many_texts),
       box + "An entry of the section [Menu] has no FINIDIOMA after its texts"},
      {"key line starting with =", Replaced(base, "Chart=", "=Chart"),
       box + "A key in the section [Mapas] starts with '='"},
      {"key unlike the default entry", Replaced(base, "&Aceptar=", "Aceptar="),
       box + "The key 'Aceptar' stands where the key &Aceptar should be"},
      {"language without code", Replaced(base, "\"English|eng\"", "\"English\""),
       box + "The language 'English' of the list of languages has no '|' and code"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadError(c.text), c.message) << c.what;
  EXPECT_EQ(LoadError(base, false), box + "The section [Menu] has more texts than when the program started: start it again");
}

// Nested macros grow tenfold per level: the expansion stops at 32767 characters
// per text with a message, at once, instead of building hundreds of megabytes.
TEST(IdiomaFormat, LanguageMacroBombIsRefused) {
  std::string macros = "[Printer]\nnumero=8\n";
  for (int level = 0; level < 8; ++level) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "%M" + std::to_string(level + 1) + "%";
    if (level == 7) text = "boom";
    macros += "%M" + std::to_string(level) + "%=\n\"" + text + "\"\nFINIDIOMA\n";
  }
  std::string text = Replaced(Fixture(), "[Printer]\nnumero=0\n", macros);
  text = Replaced(text, "\"File\"", "\"%M0%\"");
  EXPECT_EQ(LoadError(text), "Damaged language file idioma.def|The text 0 of the section [Menu] has more than 32767 "
                             "characters after its macros");
  // Cut to three levels (a thousand copies of "boom"), the same file loads.
  const std::string shallow = Replaced(text, "%M3%=\n\"", "%M3%=\n\"boom\"\n;");
  EXPECT_EQ(LoadError(shallow), "<loaded>");
}

TEST(IdiomaFormat, UnquotedTextNamesItsLineAndShowsWhatFollows) {
  const std::string text = Replaced(Fixture(), "\"Archivo\"", "Archivo");
  // The line number counts the lines returned: neither blank nor comment lines.
  int returned = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == ';') continue;
    ++returned;
    if (line == "Archivo") break;
  }
  const std::string expected = "Line " + std::to_string(returned) +
                               ", 'Archivo', should be a text in quotes. Is a FINIDIOMA missing?\r\n\r\n"
                               "FINIDIOMA\r\n[Vuelos]\r\nnumero=0\r\n[Rutas]\r\nnumero=0\r\n[Mapas]\r\nnumero=4";
  EXPECT_EQ(LoadError(text), "Damaged language file idioma.def|" + expected);
}

// ---- The cache ----

// Reads the cache file independently of the program's file class.
struct CacheFile {
  explicit CacheFile(const std::string& bytes) : b(bytes) {}
  int32_t Int() {
    int32_t v = 0;
    std::memcpy(&v, b.data() + pos, 4);  // little-endian host
    pos += 4;
    return v;
  }
  int16_t Short() {
    int16_t v = 0;
    std::memcpy(&v, b.data() + pos, 2);
    pos += 2;
    return v;
  }
  std::string Text() {
    const int16_t n = Short();
    std::string s = b.substr(pos, n);
    EXPECT_EQ(b[pos + n], '\0');
    pos += n + 1;
    return s;
  }
  const std::string& b;
  size_t pos = 0;
};

TEST(IdiomaCache, LayoutOfTheFile) {
  LanguageFiles files("cache-layout");
  TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
  DString error;
  ASSERT_TRUE(lang.Configure(1, error));
  const std::string bytes = ReadBytes(files.cache);
  CacheFile f(bytes);
  EXPECT_EQ(f.Int(), 249);
  struct stat st;
  ASSERT_EQ(::stat(files.def.c_str(), &st), 0);
  EXPECT_EQ(f.Int(), static_cast<int32_t>(st.st_mtime));
  EXPECT_EQ(f.Int(), 0);
  EXPECT_EQ(f.Int(), 1);
  EXPECT_EQ(f.Int(), static_cast<int32_t>(fs::file_size(files.def)));
  EXPECT_EQ(f.Int(), 0);
  ASSERT_EQ(f.Short(), 2);  // Idiomas
  EXPECT_EQ(f.Text(), "English");
  EXPECT_EQ(f.Text(), "English");
  EXPECT_EQ(f.Text(), "Espa\xC3\xB1ol");  // decoded from the definition's 1252
  EXPECT_EQ(f.Text(), "Espa\xC3\xB1ol");
  ASSERT_EQ(f.Short(), 17);  // Windows
  EXPECT_EQ(f.Text(), "&Aceptar");
  EXPECT_EQ(f.Text(), "&Aceptar");
  for (int i = 1; i < 17; ++i) f.Text(), f.Text();
  EXPECT_EQ(f.Short(), 0);  // Printer
  ASSERT_EQ(f.Short(), 1);  // Macros
  EXPECT_EQ(f.Text(), "mapa");
  EXPECT_EQ(f.Text(), "%MAPA%");
  ASSERT_EQ(f.Short(), 9);  // ZarerADE
  for (int i = 0; i < 8; ++i) f.Text(), f.Text();
  // An entry with no text and no key: two lengths of 0, each with its NUL.
  EXPECT_EQ(bytes.substr(f.pos, 6), std::string(6, '\0'));
  f.pos += 6;
  for (int s = 5; s < 24; ++s) {
    const int16_t n = f.Short();
    for (int i = 0; i < n; ++i) f.Text(), f.Text();
  }
  EXPECT_EQ(f.Text(), "3.141592");
  EXPECT_EQ(f.pos, bytes.size());
}

// Loads a fresh language object and gives entry 3 of "Mapas".
std::string Chart(const LanguageFiles& files, int language) {
  TIdiomaDefGPS lang(files.def.c_str(), files.cache.c_str());
  DString error;
  if (!lang.Configure(language, error)) return std::string("<failed: ") + error.Text() + ">";
  return lang.Text("Mapas", 3).Text();
}

void PatchCache(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = ReadBytes(path);
  const size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, from.size(), to);
  WriteBytes(path, bytes);
}

TEST(IdiomaCache, ReusedWhileTheDefinitionIsTheSameAndRebuiltWhenItChanges) {
  LanguageFiles files("cache-reuse");
  EXPECT_EQ(Chart(files, 0), "chart");
  ASSERT_TRUE(fs::exists(files.cache));
  // A marked cache shows that the next load used it.
  PatchCache(files.cache, "chart", "CHART");
  EXPECT_EQ(Chart(files, 0), "CHART");
  // Another language: rebuilt (and the cache now holds that language).
  EXPECT_EQ(Chart(files, 1), "carta");
  PatchCache(files.cache, "carta", "CARTA");
  EXPECT_EQ(Chart(files, 1), "CARTA");
  // An edit that keeps the size still counts (the file's time is recorded too).
  fs::last_write_time(files.def, fs::last_write_time(files.def) + std::chrono::seconds(10));
  EXPECT_EQ(Chart(files, 1), "carta");
  // A damaged cache is ignored and rewritten.
  PatchCache(files.cache, "carta", "CARTA");
  std::string bytes = ReadBytes(files.cache);
  WriteBytes(files.cache, bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(Chart(files, 1), "carta");
  EXPECT_EQ(ReadBytes(files.cache).size(), bytes.size());
  // One written by an older program, its texts in the definition's code page.
  PatchCache(files.cache, "carta", "cart\xE1");
  EXPECT_EQ(Chart(files, 1), "carta");
}

TEST(IdiomaCache, WithoutTheDefinitionAnyGoodCacheServes) {
  LanguageFiles files("cache-nodef");
  EXPECT_EQ(Chart(files, 0), "chart");
  fs::remove(files.def);
  EXPECT_EQ(Chart(files, 1), "chart");  // the cache's language, whatever was asked
  fs::remove(files.cache);
  EXPECT_EQ(Chart(files, 0), "<failed: File Idioma.DEF not found!>");
}

TEST(IdiomaCache, AnUnwritableCacheDoesNotFailTheLoad) {
  LanguageFiles files("cache-ro");
  TIdiomaDefGPS lang(files.def.c_str(), (files.dir + "no/such/folder/IDIOMA.FST").c_str());
  DString error;
  EXPECT_TRUE(lang.Configure(1, error));
  EXPECT_EQ(lang.Text("Mapas", 3), "carta");
}

// Damaged definitions end in a load or a failed one with a message, damaged caches in
// the definition's texts: never a crash, a hang or a huge allocation.
TEST(IdiomaFuzz, DamagedFilesAreRefusedCleanly) {
  const std::string base = Fixture();
  std::mt19937 rng(20261214);
  LanguageFiles files("fuzz");
  const std::string no_cache = files.dir + "missing/IDIOMA.FST";
  for (int round = 0; round < 300; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0: text[at] = static_cast<char>(rng() % 256); break;
        case 1: text.erase(at, 1 + rng() % 40); break;
        case 2: text.insert(at, std::to_string(rng())); break;
        default: text.insert(at, "\n@;\"=<{"); break;
      }
      if (text.empty()) text = "x";
    }
    WriteBytes(files.def, text);
    TIdiomaDefGPS lang(files.def.c_str(), no_cache.c_str());
    DString error;
    const MessageFunction previous = SetMessageFunction(&CountingBox);
    lang.Configure(static_cast<int>(rng() % 3), error);
    SetMessageFunction(previous);
  }

  WriteBytes(files.def, base);
  ASSERT_EQ(Chart(files, 0), "chart");
  const std::string good = ReadBytes(files.cache);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    for (int e = 0; e < 3; ++e) bytes[24 + rng() % (bytes.size() - 24)] = static_cast<char>(rng() % 256);
    if (round % 3 == 0) bytes.resize(24 + rng() % (bytes.size() - 24));
    WriteBytes(files.cache, bytes);
    const std::string chart = Chart(files, 0);
    ASSERT_TRUE(chart == "chart" || chart.size() == 5) << chart;
  }
}

TEST(IdiomaCache, TheProgramsOwnFileLoads) {
  TIdiomaDefGPS lang;
  DString error;
  ASSERT_TRUE(lang.Configure(0, error)) << error.Text();
  EXPECT_EQ(lang.Text("ZarerADE", 0), "Tarvolin");
  EXPECT_EQ(lang.Text("Comunicaciones", 25), "%s on");
  EXPECT_EQ(lang.Windows().Button(1).text, "&Cancel");
  // The second start reads the cache in the user folder.
  TIdiomaDefGPS again;
  ASSERT_TRUE(again.Configure(0, error));
  EXPECT_EQ(again.Text("Mapas", 19), "Universal Transverse Mercator");
}

// A ';' starts a comment wherever the line reader meets it, inside quotes too,
// so a shipped text holding one would lose its end. Every quoted line of every
// language file in data/ must come back from the reader as the file has it.
TEST(IdiomaCache, EveryShippedTextIsReadWhole) {
  int files = 0;
  for (const auto& item : fs::directory_iterator(testenv::SourceDir() + "/data")) {
    if (item.path().extension() != ".def") continue;
    ++files;
    std::vector<std::string> written;
    std::ifstream in(item.path(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      const size_t start = line.find_first_not_of(" \t");
      if (start != std::string::npos && line[start] == '"') written.push_back(line.substr(start));
    }
    TFicheroIdioma file;
    ASSERT_TRUE(file.Abre(item.path().c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
    std::vector<std::string> read;
    for (DString line; file.ReadLine(line);)
      if (line.CharAt(0) == '"') read.push_back(line.Text());
    ASSERT_EQ(read.size(), written.size()) << item.path();
    for (size_t n = 0; n < read.size(); ++n) EXPECT_EQ(read[n], written[n]) << item.path();
  }
  EXPECT_GE(files, 1);
}

}  // namespace
