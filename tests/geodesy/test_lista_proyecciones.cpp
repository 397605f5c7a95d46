// The projection list: its fixed prototypes in order, look-ups by code and name, the
// questions the dialogs ask of every entry, and the user transverse Mercator files
// (their reader's rules, their codes, and the log line of a refused file).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <typeinfo>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/proyecciones_simples.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_usuario.h"
#include "services/registra.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from CargaProyecciones and then builds its own TListaProyecciones, so user
// files read by one test never appear in the list of another.
class ListaProy : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaProyecciones(); }

  // A fresh folder holding "projections/" with the given files (name, content).
  static std::string Carpeta(const std::string& nombre, const std::vector<std::pair<std::string, std::string>>& ficheros) {
    // Whatever an earlier run or call left under this name is deleted first, since a leftover file
    // would be read as one more projection. A test that needs two folders at once must give them
    // different names, as u2 and d2 do below.
    const fs::path dir = fs::path(testenv::ScratchDir()) / nombre;
    fs::remove_all(dir);
    fs::create_directories(dir / "projections");
    // Binary mode keeps the line endings of the content exactly as given. The temporary stream
    // closes at the end of each statement, so the file is complete before anything reads it.
    for (const auto& [f, contenido] : ficheros) std::ofstream(dir / "projections" / f, std::ios::binary) << contenido;
    // The result is the parent folder, not "projections" itself: the list is handed the parent and
    // looks in the subfolder.
    return dir.string();
  }
};

TEST_F(ListaProy, FixedPrototypesInOrder) {
  TListaProyecciones l;
  // An empty folder leaves only the fixed entries, and a null log is accepted.
  l.Lee_Proyecciones_TM_Usuario({Carpeta("vacia", {})}, nullptr);
  // Position and code are different numbers: position 0 holds code 19, and code 25 sits at
  // position 19. Codes also have gaps, such as 13 and 17, so neither can stand in for the other.
  const int tipos[] = {19, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 21, 22, 18, 25};
  ASSERT_EQ(l.Count(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(l.Tipo_En(i), tipos[i]) << i;
  EXPECT_EQ(l.Indice_Tipo(25), 19);
  // 100 is the code the first user file would get; with none read, the look-up by position answers
  // -1 and the look-up by object answers null.
  EXPECT_EQ(l.Indice_Tipo(100), -1);
  for (int tipo : {17, 23, 24, 13, 100}) EXPECT_EQ(l.Busca_Tipo(tipo), nullptr) << tipo;
  ASSERT_NE(l.Busca_Nombre("AUTOMATIC"), nullptr);
  EXPECT_EQ(l.Busca_Nombre("AUTOMATIC")->Tipo(), 19);
  // The look-up ignores case but needs the whole name: this lower-case form finds code 6, while
  // "Lambert" alone finds nothing although several names begin with it.
  ASSERT_NE(l.Busca_Nombre("bgn (british national grid)"), nullptr);
  EXPECT_EQ(l.Busca_Nombre("bgn (british national grid)")->Tipo(), 6);
  EXPECT_EQ(l.Busca_Nombre("Lambert Conformal Conic")->Tipo(), 4);
  EXPECT_EQ(l.Busca_Nombre("Lambert"), nullptr);

  // The questions the options page, the entry form and the parameter dialog ask.
  struct Respuestas {
    // The answers are independent of each other: 4 and 25 can be chosen for a map yet admit no
    // coordinates, 5 does neither, and 6 and 7 use a zone that is not a UTM one.
    int tipo;
    bool admite, seleccionable, usa_zona, zona_utm;
    const char* nombre;
  } respuestas[] = {
      {4, false, true, false, false, "Lambert Conformal Conic"},
      {5, false, false, false, false, "Lambert 1SP"},
      {6, true, true, true, false, "BGN (British National Grid)"},
      {7, true, true, true, false, "Irish Grid"},
      {8, true, true, false, false, "France Lambert I"},
      {11, true, true, false, false, "France Lambert IV"},
      {12, true, true, false, false, "France Lambert II \xC3\xA9tendu"},
      {14, true, true, false, false, "Swiss Grid"},
      {15, true, true, false, false, "Swedish Grid"},
      {21, true, true, false, false, "Lambert ALPS"},
      {22, true, true, false, false, "Dutch RD grid"},
      {25, false, true, false, false, "Albers"},
  };
  for (const Respuestas& r : respuestas) {
    SCOPED_TRACE(r.tipo);
    // The questions take a position, so the code is turned into one first. A -1 stops the test
    // here, before it can be used as an index.
    const int i = l.Indice_Tipo(r.tipo);
    ASSERT_GE(i, 0);
    EXPECT_EQ(l.Admite_Coordenadas(i), r.admite);
    EXPECT_EQ(l.Seleccionable_Para_Mapa(i, 1), r.seleccionable);
    EXPECT_EQ(l.At(i).Usa_Zona(), r.usa_zona);
    EXPECT_EQ(l.At(i).Zona_UTM(), r.zona_utm);
    EXPECT_STREQ(l.Nombre(i).Text(), r.nombre);
    DString d;
    l.At(i).Descripcion(d);
    // The description is the name followed by the units, which are metres in these prototypes.
    EXPECT_STREQ(d.Text(), (std::string(r.nombre) + " meters").c_str());
  }
}

// A printf format with a single %s for the end of the name. The spelling "Transveral Mercator" has
// to stay: UserFileRules shows the reader refusing "Transverse Mercator".
const char* const kBueno = "VERSION=1\r\nPROJECTION=Transveral Mercator\r\nNAME=Grid %s\r\nLON_ORIGIN=-3\r\n"
                           "LAT_ORIGIN=0\r\nSCALE_FACTOR=0.9996\r\nFN=0\r\nFE=500000\r\nPREFERED_DATUM=RT 90\r\n";

// The filled template takes under 200 characters, so short names fit easily in the 400; snprintf
// would cut a very long one and lose the last lines of the file.
std::string Bueno(const char* nombre) {
  char buf[400];
  std::snprintf(buf, sizeof buf, kBueno, nombre);
  return buf;
}

// A file that cannot be opened gives an empty string, so the counts made on it come out as 0 and
// the expectation of 1 fails.
std::string Lee_Todo(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int Cuenta(const std::string& texto, const std::string& trozo) {
  int n = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t p = texto.find(trozo); p != std::string::npos; p = texto.find(trozo, p + 1)) ++n;
  return n;
}

// Of the four files, A and C are accepted, B is refused for its VERSION=2, and Otro_d is passed
// over for its name. The refused file uses up no code, so C gets 101 right after A's 100. A plain
// byte order would put the capital T of C's file before the small t of A's and swap their codes.
TEST_F(ListaProy, UserFilesGetConsecutiveCodesInNameOrder) {
  // Written in reverse name order, with differently cased names: the listing sorts them.
  const std::string carpeta = Carpeta("usuario", {{"TarvoTMProy_c.dat", Bueno("C")},
                                                  {"TarvoTMProy_B.dat", "VERSION=2\r\nFE=1\r\n"},
                                                  {"tarvotmproy_a.DAT", Bueno("A")},
                                                  {"Otro_d.dat", Bueno("D")}});
  const std::string bad = (fs::path(carpeta) / "projections" / "TarvoTMProy_B.dat").string();
  // The second round checks that a new list starts again at 100 and reports the bad file again, so
  // nothing is remembered between lists.
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    SCOPED_TRACE(vuelta);
    const std::string log_name = "proy_log_" + std::to_string(vuelta) + ".txt";
    std::string log_path;
    TListaProyecciones l;
    {
      TRegistra log(log_name.c_str());
      l.Lee_Proyecciones_TM_Usuario({carpeta}, &log);
      // The path is copied out because the log is destroyed at the end of this block, before its
      // file is read back.
      log_path = log.Path().Text();
    }
    // 20 fixed entries plus the two accepted files, which therefore take positions 20 and 21.
    ASSERT_EQ(l.Count(), 22);
    EXPECT_EQ(l.Tipo_En(20), 100);
    EXPECT_STREQ(l.Nombre(20).Text(), "Grid A");
    EXPECT_EQ(l.Tipo_En(21), 101);
    EXPECT_STREQ(l.Nombre(21).Text(), "Grid C");
    EXPECT_EQ(l.At(21).Datum(), FindDatumByName("RT 90"));
    EXPECT_TRUE(l.Admite_Coordenadas(21));
    const std::string texto = Lee_Todo(log_path);
    // One error line in all, and the next check ties it to B's full path. Otro_d is therefore
    // skipped silently, not refused.
    EXPECT_EQ(Cuenta(texto, "Error reading TM proy:"), 1) << texto;
    EXPECT_EQ(Cuenta(texto, "Error reading TM proy:  " + bad), 1) << texto;
  }
}

TEST_F(ListaProy, UserFolderHidesTheSameFileInTheDataFolder) {
  const std::string usuario = Carpeta("u2", {{"TarvoTMProy_x.dat", Bueno("User")}});
  const std::string datos = Carpeta("d2", {{"TARVOTMPROY_X.dat", Bueno("Shipped")}, {"TarvoTMProy_y.dat", Bueno("Y")}});
  TListaProyecciones l;
  // The order of the folders sets the priority: x is taken from the first, and its namesake in the
  // second is dropped although its name differs in case. That leaves 20 + 2 entries.
  l.Lee_Proyecciones_TM_Usuario({usuario, datos}, nullptr);
  ASSERT_EQ(l.Count(), 22);
  EXPECT_STREQ(l.Nombre(20).Text(), "Grid User");
  EXPECT_STREQ(l.Nombre(21).Text(), "Grid Y");
}

TEST_F(ListaProy, UserFileRules) {
  // The parameters of an object that has read no file serve as the baseline, so the cases below
  // don't repeat the default values.
  const TParametrosTM def = TProyeccion_TM_File("", 100).param;
  // The values are checked after refusals too, because a refusal does not undo what was already
  // read: "FE=1" followed by an unknown key is refused but leaves 1. Among accepted files, a
  // repeated key keeps its last value, an empty number reads as 0, a name keeps its trailing
  // space, and an unknown datum is tolerated. A datum line alone is not enough.
  struct Caso {
    const char* contenido;
    bool acepta;
    double fe;         // false easting afterwards
    double lon0;       // central meridian afterwards
    const char* name;  // name afterwards
  } casos[] = {
      {"FE=400000", true, 400000, def.lon_origin, ""},
      {"fe=400000\n", true, 400000, def.lon_origin, ""},
      {"FE = 400000\r\n", false, def.false_easting, def.lon_origin, ""},
      {"VERSION=1.5\rFE=1\r", true, 1, def.lon_origin, ""},
      {"VERSION=2\nFE=1\n", false, def.false_easting, def.lon_origin, ""},
      {"PROJECTION=Transverse Mercator\nFE=1", false, def.false_easting, def.lon_origin, ""},
      {"NAME=Mine \r\n\r\nLON_ORIGIN=\r\n", true, def.false_easting, 0, "Mine "},
      {"; a comment\nFE=1", false, def.false_easting, def.lon_origin, ""},
      {"FE=1\nCOLOUR=red\n", false, 1, def.lon_origin, ""},
      {"=1\n", false, def.false_easting, def.lon_origin, ""},
      {"FE=1\nFE=2\n", true, 2, def.lon_origin, ""},
      {"PREFERED_DATUM=RT 90\n", false, def.false_easting, def.lon_origin, ""},
      {"PREFERED_DATUM=Nowhere\nLON_ORIGIN=12.5\n", true, def.false_easting, 12.5, ""},
      {"", false, def.false_easting, def.lon_origin, ""},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.contenido);
    // Each case gets its own file, and the name is simply appended, so ScratchDir must end with a
    // separator.
    const std::string path = testenv::ScratchDir() + "tm_" + std::to_string(n++) + ".dat";
    std::ofstream(path, std::ios::binary) << c.contenido;
    TProyeccion_TM_File p(path.c_str(), 100);
    EXPECT_EQ(p.Lee_Fichero(), c.acepta);
    EXPECT_EQ(p.param.false_easting, c.fe);
    EXPECT_EQ(p.param.lon_origin, c.lon0);
    EXPECT_STREQ(p.Nombre().Text(), c.name);
    EXPECT_EQ(p.param.scale_factor, def.scale_factor);
  }
  TProyeccion_TM_File falta((testenv::ScratchDir() + "missing.dat").c_str(), 100);
  EXPECT_FALSE(falta.Lee_Fichero());

  // The datum of the file, and a clone that keeps it with the path, name and parameters.
  const std::string path = testenv::ScratchDir() + "tm_completo.dat";
  std::ofstream(path, std::ios::binary) << Bueno("Full");
  TProyeccion_TM_File p(path.c_str(), 104);
  ASSERT_TRUE(p.Lee_Fichero());
  EXPECT_EQ(p.Datum(), FindDatumByName("RT 90"));
  EXPECT_EQ(p.param.lon_origin, -3);
  EXPECT_EQ(p.param.scale_factor, 0.9996);
  std::unique_ptr<TProyeccionVirtual> clon(p.Clona());
  // The cast relies on Clona returning the same class, which the typeid check of the last test
  // confirms for a user file projection.
  auto* c = static_cast<TProyeccion_TM_File*>(clon.get());
  EXPECT_EQ(c->Tipo(), 104);
  EXPECT_STREQ(c->Path().Text(), path.c_str());
  EXPECT_STREQ(c->Nombre_Corto().Text(), "Grid Full");
  EXPECT_EQ(c->param.false_easting, 500000);
  EXPECT_EQ(c->Datum(), FindDatumByName("RT 90"));
  DString texto;
  c->Escribe_Parametros(texto);
  // A projection from a file writes no parameters of its own, even though the clone holds them.
  EXPECT_TRUE(texto.IsEmpty());
}

}  // namespace

// Every projection of the list, its state moved off the prototype's defaults (parameters,
// bound datum, units, zone and band letter), clones into an object of its own class that
// holds the same state and converts exactly as the original, both ways.
TEST_F(ListaProy, EveryProjectionClonesIntoOneThatConvertsAlike) {
  TListaProyecciones l;
  l.Lee_Proyecciones_TM_Usuario({Carpeta("clones", {{"TarvoTMProy_a.dat", Bueno("A")}})}, nullptr);
  // The 20 fixed entries and the one user file.
  ASSERT_EQ(l.Count(), 21);
  // New parameters, field 0 the name, for the classes that read them.
  const std::map<int, std::vector<const char*>> parametros = {
      {kProyTransversalMercator, {"", "9", "10", "-100", "20000", "0.9995"}},
      {kProyLambert2SP, {"", "40", "50", "45", "10", "100000", "200000"}},
      {kProyLambert1SP, {"", "45", "10", "100000", "200000", "0.9999"}},
      {kProyPolyconic, {"", "-20"}},
      {kProyAlbers, {"", "35", "55", "45", "10", "1000", "2000"}},
  };
  const int otro_datum = FindDatumByName("European 1950");
  // A negative index means "no datum" in the loop below, so a failed look-up here would leave the
  // unbound projections unbound.
  ASSERT_GE(otro_datum, 0);
  std::vector<std::unique_ptr<TProyeccionVirtual>> casos;
  // The state is changed on clones, which leaves the prototypes of the list as they were; the
  // copies under test are then cloned from these.
  for (int i = 0; i < l.Count(); ++i) casos.emplace_back(l.At(i).Clona());
  // The two ECEF kinds are added by hand to what the list supplies.
  casos.emplace_back(new TProyeccionECEF(kProyECEF));
  casos.emplace_back(new TProyeccionECEF(kProyECEFEsfera));
  for (auto& p : casos) {
    const auto campos = parametros.find(p->Tipo());
    if (campos != parametros.end()) {
      Vector<DString> v;
      for (const char* c : campos->second) v.Add(c);
      ASSERT_TRUE(p->Lee_Parametros(v)) << p->Tipo();
    }
    // Only projections without a datum receive one; the national grids keep the datum they are
    // bound to.
    if (p->Datum() < 0) p->Pon_Datum(otro_datum);
    p->Pon_Unidades_Metros(true);
    if (p->Usa_Zona() && p->Zona_UTM()) p->Pon_Zona_Letra(33, 'H');
  }

  const TPuntoGrados puntos[] = {{15, 60}, {5, 52}, {8, 46}, {-2, 54}, {15, -30}};
  for (const auto& p : casos) {
    SCOPED_TRACE(p->Tipo());
    std::unique_ptr<TProyeccionVirtual> copia(p->Clona());
    // On a reference to a polymorphic object typeid gives the class it really has, so a subclass
    // that inherited its parent's Clona would be caught here.
    const TProyeccionVirtual& hecha = *copia;
    const TProyeccionVirtual& original = *p;
    EXPECT_EQ(typeid(hecha), typeid(original));
    EXPECT_EQ(copia->Tipo(), p->Tipo());
    EXPECT_EQ(copia->Datum(), p->Datum());
    EXPECT_EQ(copia->Metros(), p->Metros());
    EXPECT_STREQ(copia->Nombre_Corto().Text(), p->Nombre_Corto().Text());
    DString texto, texto_copia;
    p->Escribe_Parametros(texto);
    copia->Escribe_Parametros(texto_copia);
    EXPECT_STREQ(texto_copia.Text(), texto.Text());
    // Zeroed beforehand so that the comparison is still defined if a projection writes no letters.
    char zl[2] = {0, 0}, zl_copia[2] = {0, 0};
    p->Zona_Letra(zl);
    copia->Zona_Letra(zl_copia);
    EXPECT_EQ(zl_copia[0], zl[0]);
    EXPECT_EQ(zl_copia[1], zl[1]);
    int convertidos = 0;
    for (const TPuntoGrados& g : puntos) {
      vector3D a, b;
      const bool ok = p->Grados_a_Proy(g, a, 0);
      ASSERT_EQ(copia->Grados_a_Proy(g, b, 0), ok) << g.x << " " << g.y;
      if (!ok) continue;
      ++convertidos;
      // Exact equality is intended: the same state through the same arithmetic gives the same
      // bits, and a tolerance could hide a parameter that was not quite copied.
      EXPECT_EQ(b.x, a.x);
      EXPECT_EQ(b.y, a.y);
      TPuntoGrados ga, gb;
      // Both inverses start from the original's result a, so a difference can only come from the
      // way back.
      ASSERT_EQ(copia->Proy_a_Grados(a, gb, 0), p->Proy_a_Grados(a, ga, 0));
      EXPECT_EQ(gb.x, ga.x);
      EXPECT_EQ(gb.y, ga.y);
    }
    // Without this, a projection that refused all five points would pass with nothing compared.
    EXPECT_GT(convertidos, 0);
  }
}
