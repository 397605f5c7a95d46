// Names in every script through GPX, KML and KMZ files: files written by an
// independent writer (tests/data/elements/names_fixtures.py) and the real files of
// tests/testdata are read with the names gpsbabel reads in them (those of
// files declared in a single-byte code page also as iconv decodes them); saved as
// GPX, xmllint accepts them and gpsbabel reads the same names back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "elements/balizas.h"
#include "elements/ruta.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tracks/lector_gpx_kml.h"
#include "tracks/vol_gps.h"

namespace {

using elemtest::Ejecuta;
using Nombres = std::vector<std::string>;

std::string Script() { return testenv::FixtureDir() + "elements/names_fixtures.py"; }

Nombres Lineas(const std::string& text) {
  Nombres out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

Nombres Ordenados(Nombres n) {
  std::sort(n.begin(), n.end());
  return n;
}

// Text as XML writes it, unescaped.
std::string SinEntidades(std::string text) {
  const char* const entities[][2] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& e : entities)
    for (size_t at = text.find(e[0]); at != std::string::npos; at = text.find(e[0], at + 1))
      text.replace(at, std::strlen(e[0]), e[1]);
  return text;
}

// The names of a file in a single-byte code page as iconv decodes them: the text
// of each <name> element of the converted file, in document order.
Nombres NombresIconv(const std::string& path, const char* charset) {
  int rc = -1;
  const std::string text = Ejecuta("iconv -f " + std::string(charset) + " -t UTF-8 '" + path + "'", &rc);
  EXPECT_EQ(rc, 0) << path;
  Nombres out;
  for (size_t at = text.find("<name>"); at != std::string::npos; at = text.find("<name>", at)) {
    at += 6;
    const size_t end = text.find("</name>", at);
    out.push_back(text.substr(at, end - at));
  }
  return out;
}

// The same lines of what the program read, in its list's order (nameless
// elements left out, as gpsbabel writes them without a name).
Nombres NombresLeidos(const TListaElementos& lista) {
  Nombres out;
  for (int i = 0; i < lista.Count(); ++i) {
    TElementoGPS* e = lista.At(i);
    auto add = [&out](const char* kind, const DString& name) {
      if (!name.IsEmpty()) out.push_back(std::string(kind) + "\t" + name.Text());
    };
    if (auto* ruta = dynamic_cast<TRuta*>(e)) {
      add("rte", ruta->Nombre());
      for (int k = 0; k < ruta->Num_Balizas(); ++k) add("rtept", ruta->Retorna_Baliza(k)->nombre);
    } else if (e->Tipo() == kTipoTrack) {
      add("trk", e->Nombre());
    } else if (e->Tipo() == kTipoBalizas) {
      const auto* set = static_cast<TBalizas*>(e);
      for (int k = 0; k < set->Num_Balizas(); ++k) add("wpt", set->Retorna_Baliza(k)->nombre);
    }
  }
  return out;
}

Nombres SinTipo(const Nombres& lines) {
  Nombres out;
  for (const std::string& l : lines) out.push_back(l.substr(l.find('\t') + 1));
  return out;
}

// A track is saved under its name (its file's title is the name it is written
// with), '/' being no file-name character.
std::string NombreFichero(std::string name) {
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

class NombresGPXKMLTest : public testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    dir_ = elemtest::Temporal("names");
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { lista_.Clear(true); }

  // Reads a file with the program's reader of GPX, KML and KMZ files.
  Nombres Lee(const std::string& path) {
    lista_.Clear(true);
    DString error;
    EXPECT_TRUE(Lee_GPX_KML(path.c_str(), lista_, error, nullptr)) << path << ": " << error.Text();
    return NombresLeidos(lista_);
  }

  // "kind<TAB>name" of every waypoint, route, route point and track name
  // gpsbabel reads in the files: its GPX output, the names picked by xmllint.
  Nombres NombresGpsbabel(const std::vector<std::string>& paths, const char* format) {
    std::string files;
    for (const std::string& p : paths) files += " -f '" + p + "'";
    const std::string gpx = dir_ + "/gpsbabel.gpx";
    int rc = -1;
    const std::string log =
        Ejecuta("gpsbabel -w -r -t -i " + std::string(format) + files + " -o gpx -F '" + gpx + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << files << ": " << log;
    Nombres out;
    for (const char* kind : {"wpt", "rte", "rtept", "trk"}) {
      const std::string xpath =
          "//*[local-name()=\"" + std::string(kind) + "\"]/*[local-name()=\"name\"]/text()";
      for (const std::string& name : Lineas(Ejecuta("xmllint --xpath '" + xpath + "' '" + gpx + "' 2>/dev/null")))
        out.push_back(kind + ("\t" + SinEntidades(name)));
    }
    return out;
  }

  // Saves what was read as GPX files (the program writes waypoints and tracks
  // in GPX, routes in its own format), checks them with xmllint, and gives the
  // names gpsbabel reads in them.
  Nombres GuardaYLeeConGpsbabel() {
    std::vector<std::string> paths;
    std::string files;
    for (int i = 0; i < lista_.Count(); ++i) {
      TElementoGPS* e = lista_.At(i);
      if (dynamic_cast<TRuta*>(e) != nullptr || (e->Tipo() != kTipoTrack && e->Tipo() != kTipoBalizas)) continue;
      const bool track = e->Tipo() == kTipoTrack;
      paths.push_back(dir_ + "/" + (track ? NombreFichero(e->Nombre().Text()) : std::to_string(i)) + ".gpx");
      files += " '" + paths.back() + "'";
      DString error;
      EXPECT_TRUE(e->Guarda_Como(paths.back().c_str(), error, nullptr)) << paths.back() << ": " << error.Text();
    }
    if (paths.empty()) return {};
    int rc = -1;
    const std::string lint = Ejecuta("xmllint --noout" + files + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << lint;
    return NombresGpsbabel(paths, "gpx");
  }

  std::string dir_;
  TListaElementos lista_;
};

// What the program writes of them: waypoint and track names (a track's as its
// file's name).
Nombres Escritos(const Nombres& lines) {
  Nombres out;
  for (const std::string& l : lines) {
    if (l.rfind("wpt\t", 0) == 0) out.push_back(l);
    if (l.rfind("trk\t", 0) == 0) out.push_back(NombreFichero(l));
  }
  return out;
}

TEST_F(NombresGPXKMLTest, FixturesReadAndSavedAsGpsbabelReadsThem) {
  REQUIRE_TOOL("python3");
  REQUIRE_TOOL("gpsbabel");
  REQUIRE_TOOL("xmllint");
  REQUIRE_TOOL("iconv");
  int rc = -1;
  Ejecuta("python3 '" + Script() + "' '" + dir_ + "'", &rc);
  ASSERT_EQ(rc, 0);
  struct Caso {
    const char* file;
    const char* format;
    const char* charset;  // the declared single-byte code page, for iconv
    size_t names;
  };
  const Caso casos[] = {
      {"names_utf8.gpx", "gpx", nullptr, 23},   {"names_refs.gpx", "gpx", nullptr, 23},
      {"names_cp1251.gpx", "gpx", "CP1251", 8}, {"names_latin1.gpx", "gpx", "ISO-8859-1", 10},
      {"names.kml", "kml", nullptr, 15},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.file);
    const std::string path = dir_ + "/" + c.file;
    const Nombres leidos = Lee(path);
    const Nombres babel = NombresGpsbabel({path}, c.format);
    EXPECT_EQ(babel.size(), c.names);
    // The KML reader lists each folder's tracks before its waypoints.
    EXPECT_EQ(Ordenados(leidos), Ordenados(babel));
    if (c.charset != nullptr) {
      EXPECT_EQ(SinTipo(leidos), NombresIconv(path, c.charset));
    }
    EXPECT_EQ(Ordenados(GuardaYLeeConGpsbabel()), Ordenados(Escritos(babel)));
  }
  // The KML of a KMZ reads the same.
  const std::string kmz = dir_ + "/names.kmz";
  Ejecuta("python3 '" + testenv::FixtureDir() + "elements/make_kmz.py' '" + kmz + "' '" + dir_ +
              "/names.kml' doc.kml",
          &rc);
  ASSERT_EQ(rc, 0);
  const Nombres kml = Lee(dir_ + "/names.kml");
  EXPECT_EQ(Lee(kmz), kml);
  // A folder's waypoints are named after the folder.
  ASSERT_GE(lista_.Count(), 2);
  EXPECT_STREQ(lista_.At(1)->Nombre().Text(), "\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE");
}

// Every GPX and KML file of tests/testdata that holds bytes beyond ASCII.
TEST_F(NombresGPXKMLTest, RealFilesReadAndSavedAsGpsbabelReadsThem) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("gpsbabel");
  REQUIRE_TOOL("xmllint");
  int files = 0;
  for (const std::string& path : elemtest::FicherosCompartidos({".gpx", ".kml"})) {
    const std::string bytes = elemtest::LeeBytes(path);
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      continue;
    SCOPED_TRACE(path);
    const Nombres babel = NombresGpsbabel({path}, path.ends_with(".kml") ? "kml" : "gpx");
    EXPECT_EQ(Ordenados(Lee(path)), Ordenados(babel));
    EXPECT_EQ(Ordenados(GuardaYLeeConGpsbabel()), Ordenados(Escritos(babel)));
    ++files;
  }
  EXPECT_GE(files, 3);
}

}  // namespace
