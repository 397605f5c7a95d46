// Workspace profiles: the file written line by line as the format lays it out,
// profiles of every version written here from the format's table and read
// back, the version refused, broken files refused whole, and saves that cannot
// be written leaving the old file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/perfil.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/legacy_code_page.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"

namespace {

using LineasPerfil = std::vector<std::string>;

std::string Une_Lineas(const LineasPerfil& lineas, const char* fin = "\r\n") {
  std::string t;
  for (const std::string& l : lineas) t += l + fin;
  return t;
}

std::vector<std::string> Textos_Perfil(const std::vector<DString>& v) {
  std::vector<std::string> t;
  for (const DString& s : v) t.push_back(s.Text());
  return t;
}

std::vector<std::string> Mapas_Perfil(const TPerfil& p) {
  std::vector<std::string> t;
  for (const TFitxPerfil& m : p.mapas) t.push_back(m.fichero.Text());
  return t;
}

// The two corners of the profile's extent as UTM points.
void Esquinas_Perfil(const TPerfil& p, TPuntoUTM& sw, TPuntoUTM& ne) {
  ASSERT_NE(p.extension.p1.A_UTM(sw, -1), 0);
  ASSERT_NE(p.extension.p2.A_UTM(ne, -1), 0);
}

TPuntoUTM Utm31T(double x, double y) {
  TPuntoUTM u;
  u.x = x, u.y = y, u.zona = 31, u.letra = 'T';
  return u;
}

const LineasPerfil kEsquinas = {"430000", "4700000", "31T", "440000", "4710000", "31T"};

LineasPerfil Con_Esquinas(LineasPerfil antes, const LineasPerfil& despues, const LineasPerfil& esquinas = kEsquinas) {
  antes.insert(antes.end(), esquinas.begin(), esquinas.end());
  antes.insert(antes.end(), despues.begin(), despues.end());
  return antes;
}

class PerfilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaProyecciones();
    elemtest::CargaEntorno();
    Config().Datum.Set(0);
    dir_ = testenv::ScratchDir() + "perfil/";
    std::filesystem::create_directories(dir_);
  }
  std::string Escribe(const std::string& nombre, const std::string& contenido) {
    const std::string path = dir_ + nombre;
    std::ofstream(path, std::ios::binary) << contenido;
    return path;
  }
  std::string dir_;
};

// A profile saved and read back: the file holds the format's lines in order,
// every empty value as "VOID"; entries that are no longer files are dropped
// except network maps spelt in lower case; a ';' in a path stays.
TEST_F(PerfilTest, SavedFileHoldsTheFormatsLinesAndReadsBack) {
  const std::string track = Escribe("a.plt", ""), dem = Escribe("dem.hgt", ""), ruta = Escribe("r.rte", ""),
                    mapa = Escribe("m.map", ""), balizas = Escribe("b;c.wpt", "");
  TPerfil p;
  p.tracks = {track.c_str(), (dir_ + "gone.plt").c_str()};
  p.relieves = {dem.c_str()};
  p.rutas = {ruta.c_str()};
  p.mapas = {{mapa.c_str()}, {"http://tiles.example/x"}, {"ecwp://srv/img.ecw"}, {"HTTP://CAPS/x"},
             {(dir_ + "gone.map").c_str()}};
  p.balizas = {balizas.c_str(), (dir_ + "gone.wpt").c_str()};
  p.extension.p1.Desde_UTM(Utm31T(430000, 4700000));
  p.extension.p2.Desde_UTM(Utm31T(440000, 4710000));
  p.extension.valida = 1;
  const std::string path = dir_ + "round.cjt";
  DString error;
  Config().Precision_Display.Set(2);  // corners with two decimals (the default)
  ASSERT_TRUE(p.Guarda(path.c_str(), error)) << error.Text();

  EXPECT_EQ(testenv::FileText(path),
            Une_Lineas(Con_Esquinas({"VOID", "1", track, "1", dem, "8"},
                             {"1", ruta, "3", mapa, "http://tiles.example/x", "ecwp://srv/img.ecw", "VOID", "VOID",
                              "1", balizas, "VOID", "0", "VOID"},
                             {"430000.00", "4700000.00", "31T", "440000.00", "4710000.00", "31T"})));

  TPerfil leido;
  ASSERT_TRUE(leido.Lee(path.c_str(), error)) << error.Text();
  EXPECT_EQ(Mapas_Perfil(leido), (std::vector<std::string>{mapa, "http://tiles.example/x", "ecwp://srv/img.ecw"}));
  EXPECT_EQ(Textos_Perfil(leido.tracks), std::vector<std::string>{track});
  EXPECT_EQ(Textos_Perfil(leido.relieves), std::vector<std::string>{dem});
  EXPECT_EQ(Textos_Perfil(leido.rutas), std::vector<std::string>{ruta});
  EXPECT_EQ(Textos_Perfil(leido.balizas), std::vector<std::string>{balizas});
  EXPECT_EQ(leido.extension_valida, 1);
  TPuntoUTM sw, ne;
  Esquinas_Perfil(leido, sw, ne);
  EXPECT_EQ(sw.x, 430000);
  EXPECT_EQ(sw.y, 4700000);
  EXPECT_EQ(ne.x, 440000);
  EXPECT_EQ(ne.y, 4710000);
}

// Every empty value is written as "VOID", also where the program's format
// wrote an empty line (the corners of a view without extent, an extra name),
// which the reader skips: the lines after it would then be read one off.
TEST_F(PerfilTest, EmptyValuesKeepTheirLines) {
  TPerfil p;
  p.nombres_extra = {"", "x"};
  p.texto4 = "last";
  const std::string path = dir_ + "empty.cjt";
  DString error;
  ASSERT_TRUE(p.Guarda(path.c_str(), error)) << error.Text();
  TPerfil leido;
  ASSERT_TRUE(leido.Lee(path.c_str(), error)) << error.Text();
  EXPECT_EQ(leido.extension_valida, 0);
  EXPECT_EQ(Textos_Perfil(leido.nombres_extra), std::vector<std::string>{"x"});
  EXPECT_STREQ(leido.texto4.Text(), "last");
}

// Profiles of each version, written from the format's table: what each
// version holds is read, and nothing more.
TEST_F(PerfilTest, EveryVersionReadsWhatItHolds) {
  struct Caso {
    const char* nombre;
    std::string contenido;
    std::vector<std::string> mapas, tracks, relieves, rutas, balizas, extra;
    bool extension;
    std::vector<std::string> textos;  // texts 1 to 4
  };
  const std::vector<Caso> casos = {
      {"oldest form: no version line", Une_Lineas({"old.map", "2", "t1.plt", "VOID", "1", "  dem.hgt  "}),
       {"old.map"}, {"t1.plt", ""}, {"dem.hgt"}, {}, {}, {}, false, {"", "", "", ""}},
      {"empty version line ends the profile", Une_Lineas({"VOID", "0", "0", "VOID", "anything"}),
       {}, {}, {}, {}, {}, {}, false, {"", "", "", ""}},
      {"version 1: corners", Une_Lineas(Con_Esquinas({"VOID", "0", "0", "1"}, {})),
       {}, {}, {}, {}, {}, {}, true, {"", "", "", ""}},
      {"version 3: routes and maps, an empty map skipped",
       Une_Lineas(Con_Esquinas({"VOID", "1", "t.plt", "0", "3"}, {"1", "r.rte", "2", "m1.map", "VOID"})),
       {"m1.map"}, {"t.plt"}, {}, {"r.rte"}, {}, {}, true, {"", "", "", ""}},
      {"version 6: texts, the single waypoint file, extra names",
       Une_Lineas(Con_Esquinas({"VOID", "0", "0", "6"},
                        {"0", "1", "m.map", "note 1", "note 2", "w.wpt", "text3", "2", "x1", "VOID"})),
       {"m.map"}, {}, {}, {}, {"w.wpt"}, {"x1"}, true, {"note 1", "note 2", "text3", ""}},
      {"version 8 with LF ends, blank lines and a ';' in a path",
       Une_Lineas(Con_Esquinas({"VOID", "0", "", "0", "8"},
                        {"0", "0", "VOID", "VOID", "2", "/data/a;b.wpt", "VOID", "VOID", "", "0", "last"}),
           "\n"),
       {}, {}, {}, {}, {"/data/a;b.wpt"}, {}, true, {"", "", "", "last"}},
      {"a corner that does not parse leaves the extent unset",
       Une_Lineas(Con_Esquinas({"VOID", "0", "0", "8"}, {"0", "0", "VOID", "VOID", "0", "VOID", "0", "VOID"},
                        {"abc", "4700000", "31T", "440000", "4710000", "31T"})),
       {}, {}, {}, {}, {}, {}, false, {"", "", "", ""}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string path = Escribe("version.prf", c.contenido);
    TPerfil p;
    DString error;
    ASSERT_TRUE(p.Lee(path.c_str(), error)) << error.Text();
    EXPECT_EQ(Mapas_Perfil(p), c.mapas);
    EXPECT_EQ(Textos_Perfil(p.tracks), c.tracks);
    EXPECT_EQ(Textos_Perfil(p.relieves), c.relieves);
    EXPECT_EQ(Textos_Perfil(p.rutas), c.rutas);
    EXPECT_EQ(Textos_Perfil(p.balizas), c.balizas);
    EXPECT_EQ(Textos_Perfil(p.nombres_extra), c.extra);
    EXPECT_EQ(p.extension_valida != 0, c.extension);
    EXPECT_EQ(p.extension.valida != 0, c.extension);
    EXPECT_EQ((std::vector<std::string>{p.texto1.Text(), p.texto2.Text(), p.texto3.Text(), p.texto4.Text()}),
              c.textos);
  }
}

// Profiles of the older program are in the Windows code page: read as UTF-8,
// and a path that is valid UTF-8 is taken as it is.
TEST_F(PerfilTest, CodePageProfilesReadAsUtf8) {
  testenv::LegacyCodePageFor pagina("1252");
  const std::string path = Escribe("cp.cjt", Une_Lineas({"VOID", "2", "caf\xE9.plt", "x", "0"}));
  TPerfil p;
  DString error;
  ASSERT_TRUE(p.Lee(path.c_str(), error)) << error.Text();
  EXPECT_EQ(Textos_Perfil(p.tracks), (std::vector<std::string>{"caf\xC3\xA9.plt", "x"}));
  const std::string utf8 = Escribe("utf8.cjt", Une_Lineas({"VOID", "1", "\xD0\x96.plt", "0"}));
  ASSERT_TRUE(p.Lee(utf8.c_str(), error)) << error.Text();
  EXPECT_EQ(Textos_Perfil(p.tracks), std::vector<std::string>{"\xD0\x96.plt"});
}

// Version 9 is refused with the language's text; what came before the
// version line stays, but the caller does not load it.
TEST_F(PerfilTest, VersionNineIsRefused) {
  const std::string path = Escribe("new.cjt", Une_Lineas(Con_Esquinas({"VOID", "1", "t.plt", "0", "9"}, {"0", "0"})));
  TPerfil p;
  DString error;
  EXPECT_FALSE(p.Lee(path.c_str(), error));
  ASSERT_FALSE(LanguageText("ZarerADE", 49).IsEmpty());
  EXPECT_STREQ(error.Text(), LanguageText("ZarerADE", 49).Text());
  EXPECT_EQ(Textos_Perfil(p.tracks), std::vector<std::string>{"t.plt"});
  EXPECT_EQ(p.extension_valida, 0);
}

// A file that breaks the format is refused with a text that names the fault,
// and the profile holds nothing of it.
TEST_F(PerfilTest, BrokenFilesAreRefusedWhole) {
  const std::string v8_sin_texto4 =
      Une_Lineas(Con_Esquinas({"VOID", "1", "t.plt", "0", "8"}, {"0", "1", "m.map", "VOID", "VOID", "0", "VOID", "0"}));
  struct Caso {
    const char* nombre;
    std::string contenido;
    const char* error;
  } casos[] = {
      {"empty file", "", "ends where the first map was expected"},
      {"count not a number", Une_Lineas({"VOID", "abc"}), "line 2: \"abc\" is not the number of track files"},
      {"negative count", Une_Lineas({"VOID", "1", "t.plt", "-1"}), "line 4: \"-1\" is not the number of elevation files"},
      {"count past the end", Une_Lineas({"VOID", "5", "a", "b"}), "line 2 announces 5 entries"},
      {"count with a tail", Une_Lineas({"VOID", "1x", "a"}), "\"1x\" is not the number of track files"},
      {"version not a number", Une_Lineas({"VOID", "0", "0", "8a"}), "\"8a\" is not a format version"},
      {"cut inside the corners", Une_Lineas({"VOID", "0", "0", "8", "430000", "4700000"}),
       "ends where a corner's UTM zone was expected"},
      {"cut before text 4", v8_sin_texto4, "ends where text 4 was expected"},
      {"a path with a NUL byte", std::string("VOID\r\n1\r\nt\0x.plt\r\n0\r\n", 20), "line 3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string path = Escribe("broken.cjt", c.contenido);
    TPerfil p;
    DString error;
    EXPECT_FALSE(p.Lee(path.c_str(), error));
    EXPECT_NE(std::string(error.Text()).find(c.error), std::string::npos) << error.Text();
    EXPECT_NE(std::string(error.Text()).find(path), std::string::npos) << error.Text();
    EXPECT_TRUE(p.tracks.empty() && p.mapas.empty() && p.balizas.empty() && p.extension_valida == 0);
  }
}

TEST_F(PerfilTest, OtherExtensionsAndMissingFilesAreNotRead) {
  const std::string txt = Escribe("profile.txt", Une_Lineas({"VOID", "0", "0"}));
  TPerfil p;
  DString error;
  EXPECT_FALSE(p.Lee(txt.c_str(), error));
  EXPECT_EQ(std::string(error.Text()), "Unknown file format: " + txt);
  const std::string missing = dir_ + "missing.CJT";
  EXPECT_FALSE(p.Lee(missing.c_str(), error));
  EXPECT_EQ(std::string(error.Text()),
            FormatLanguageText(LanguageText("ZarerADE", 50).Text(), missing.c_str()).Text());
}

// A save that cannot be completed leaves the file as it was: a name with a
// line break (it would shift every later line), a folder that does not exist,
// another extension.
TEST_F(PerfilTest, SavesThatCannotBeWrittenLeaveTheOldFile) {
  const std::string path = Escribe("kept.cjt", "old content");
  const std::string track = Escribe("two\nlines.plt", "");
  TPerfil p;
  p.tracks = {track.c_str()};
  DString error;
  EXPECT_FALSE(p.Guarda(path.c_str(), error));
  EXPECT_NE(std::string(error.Text()).find("line break"), std::string::npos) << error.Text();
  EXPECT_EQ(testenv::FileText(path), "old content");

  p.tracks.clear();
  const std::string lejos = dir_ + "no/such/folder/w.cjt";
  EXPECT_FALSE(p.Guarda(lejos.c_str(), error));
  EXPECT_EQ(std::string(error.Text()), FormatLanguageText(LanguageText("ZarerADE", 51).Text(), lejos.c_str()).Text());

  const std::string otro = dir_ + "w.gpx";
  EXPECT_FALSE(p.Guarda(otro.c_str(), error));
  EXPECT_EQ(std::string(error.Text()), "Unknown file format: " + otro);
  EXPECT_FALSE(std::filesystem::exists(otro));
}

}  // namespace
