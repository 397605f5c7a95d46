// The datum list: the built-in file, user datum files, name look-up and the
// Molodensky shift (against PROJ's cct).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/filenames.h"
#include "geodesy/datum.h"
#include "geodesy/puntos.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/fichero.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"

namespace {

struct FilaCsv {
  std::string nombre, corto, alias;
  int codigo;
  double a, rf, dx, dy, dz;
  double exactitud;  // metres; -1 when unknown
};

// The datum table as written, read here without any program code.
std::vector<FilaCsv> LeeCsv() {
  std::vector<FilaCsv> filas;
  std::ifstream f(testenv::SourceDir() + "/data/datums.csv");
  std::string linea;
  while (std::getline(f, linea)) {
    if (linea.empty() || linea[0] == '#') continue;
    std::vector<std::string> c;
    std::stringstream ss(linea);
    std::string campo;
    while (std::getline(ss, campo, ',')) c.push_back(campo);
    EXPECT_EQ(c.size(), 11u) << linea;
    if (c.size() != 11) continue;
    filas.push_back({c[0], c[1], c[2], std::stoi(c[3]), std::stod(c[4]), std::stod(c[5]),
                     std::stod(c[6]), std::stod(c[7]), std::stod(c[8]), c[9] == "unknown" ? -1 : std::stod(c[9])});
  }
  return filas;
}

// A datum file assembled byte by byte (little-endian), independent of the file class.
struct Bytes {
  std::string s;
  void I32(int32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF)); }
  void F64(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    for (int i = 0; i < 8; ++i) s.push_back(char((b >> (8 * i)) & 0xFF));
  }
  void Str(const std::string& t) {
    s.push_back(char(t.size() & 0xFF));
    s.push_back(char(t.size() >> 8));
    s += t;
    s.push_back('\0');
  }
  void Record(const std::string& name, double a, double rf, int version, const std::string& corto = "") {
    Str(name);
    I32(7);
    F64(rf);
    F64(a);
    F64(10);
    F64(-20);
    F64(30);
    Str("Alias one;;Alias two");
    if (version >= 2) Str(corto);
  }
  std::string Escribe(const std::string& nombre) const {
    const std::string path = testenv::ScratchDir() + nombre;
    std::ofstream(path, std::ios::binary).write(s.data(), std::streamsize(s.size()));
    return path;
  }
};

class DatumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    Config().Datum.Set(0);
  }
};

TEST_F(DatumTest, BuiltInFileHoldsTheTableAsWritten) {
  const std::vector<FilaCsv> filas = LeeCsv();
  ASSERT_EQ(ListaDatums().Numero(), static_cast<int>(filas.size()));
  ASSERT_EQ(ListaDatums().Numero_Internos(), static_cast<int>(filas.size()));
  for (size_t i = 0; i < filas.size(); ++i) {
    const TDatum& d = DatumAt(static_cast<int>(i));
    SCOPED_TRACE(filas[i].nombre);
    EXPECT_STREQ(d.nombre.Text(), filas[i].nombre.c_str());
    EXPECT_STREQ(d.nombre_corto.Text(), filas[i].corto.c_str());
    EXPECT_STREQ(d.texto_alias.Text(), filas[i].alias.c_str());
    EXPECT_EQ(d.codigo, filas[i].codigo);
    EXPECT_EQ(d.a, filas[i].a);
    EXPECT_EQ(d.inv_aplanamiento, filas[i].rf);
    EXPECT_EQ(d.dx, filas[i].dx);
    EXPECT_EQ(d.dy, filas[i].dy);
    EXPECT_EQ(d.dz, filas[i].dz);
  }
  // Datum 0 is WGS 84 with its published derived constants.
  const TDatum& w = DatumAt(0);
  EXPECT_STREQ(w.nombre.Text(), "WGS 84");
  EXPECT_NEAR(w.b, 6356752.314245, 1e-6);
  EXPECT_NEAR(w.e2, 0.00669437999014, 1e-14);
  EXPECT_NEAR(w.e2_prima, 0.00673949674228, 1e-14);
  EXPECT_NEAR(w.c, 6399593.6258, 1e-4);
  EXPECT_NEAR(w.n, 0.0016792203863837, 1e-15);
  ASSERT_EQ(w.alias.Count(), 4);
  EXPECT_STREQ(w.alias[1].Text(), "WGS-1984");
}

TEST_F(DatumTest, TheNamesTheProgramLooksUpExist) {
  for (const char* n : {"WGS 84", "European 1979", "European 1950", "Ord Srvy Grt Britn", "Ireland 1965",
                        "NTF France", "CH-1903", "RT 90", "Rijksdriehoeksmeting"}) {
    EXPECT_GE(FindDatumByName(n), 0) << n;
  }
  EXPECT_EQ(ListaDatums().Busca_Por_Codigo(0), 0);
  EXPECT_EQ(ListaDatums().Busca_Por_Codigo(4711), -1);
}

TEST_F(DatumTest, FindDatumByNameRules) {
  const int ed79 = FindDatumByName("European 1979");
  const int osgb = FindDatumByName("Ord Srvy Grt Britn");
  ASSERT_GT(ed79, 0);
  ASSERT_GT(osgb, 0);
  Config().Datum.Set(osgb);
  struct Caso {
    const char* nombre;
    int esperado;
  } casos[] = {
      {"WGS 84", 0},
      {"wgs 84", 0},
      {"WGS84", 0},                      // rewritten to "WGS 84"
      {"WGS-84", 0},
      {"World Geodetic System 1984", 0},
      {"wgs84", 0},                      // not rewritten: found as the short name of WGS 84
      {"  European 1979 ", ed79},        // blanks around are ignored
      {"Europeo 1979", ed79},
      {"europeo 1979", -1},              // the rewrite compares case-sensitively
      {"European  1979", -1},            // blanks inside count
      {"OSGB 1936", osgb},               // alias
      {"osgb36", osgb},                  // alias and short name
      {"OSGB", -1},                      // an alias matches only at full length
      {"ED79", ed79},                    // short name
      {"Auto Shift", osgb},              // the current datum setting
      {"Auto Shift to anything", osgb},
      {"auto shift", -1},
      {"", -1},
      {"No such datum", -1},
  };
  for (const Caso& c : casos) EXPECT_EQ(FindDatumByName(c.nombre), c.esperado) << "'" << c.nombre << "'";
  EXPECT_EQ(FindDatumByGcsName("GCS_WGS_1984"), 0);
  EXPECT_EQ(FindDatumByGcsName("GCS_Datum_European_1979"), ed79);
  EXPECT_EQ(FindDatumByGcsName("Datum_Ord_Srvy_Grt_Britn"), osgb);
  Config().Datum.Set(0);
}

TEST_F(DatumTest, MisuseIsFatal) {
  // Callers pass -1 or indexes that came from the list; anything else is a program error.
  EXPECT_THROW(DatumAt(ListaDatums().Numero()), TXErrorFatal);
  TDatum d;
  d.a = 6378000;
  d.inv_aplanamiento = -298;
  EXPECT_THROW(d.Calcula(), TXErrorFatal);
}

TEST_F(DatumTest, ShortNameFallsBackToFifteenCharacters) {
  TDatum d;
  d.nombre = "A rather long datum name";
  EXPECT_STREQ(d.Nombre_Corto().Text(), "A rather long d");
  d.nombre_corto = "Short";
  EXPECT_STREQ(d.Nombre_Corto().Text(), "Short");
}

TEST_F(DatumTest, UserFileVariants) {
  struct Caso {
    const char* nombre;
    int version, count, registros;
    double a, rf;
    bool ok;
    const char* error;  // start of the error text
  } casos[] = {
      {"v1.dat", 1, 2, 2, 6378000, 298, true, ""},
      {"v2.dat", 2, 2, 2, 6378000, 298, true, ""},
      {"empty.dat", 2, 0, 0, 6378000, 298, true, ""},
      {"v3.dat", 3, 1, 1, 6378000, 298, false, "Version error in datumsb.dat"},
      {"v0.dat", 0, 1, 1, 6378000, 298, false, "Version error in datumsb.dat"},
      {"n1001.dat", 2, 1001, 0, 6378000, 298, false, "n error in datumsb.dat"},
      {"nneg.dat", 2, -1, 0, 6378000, 298, false, "n error in datumsb.dat"},
      {"rf_half.dat", 2, 2, 2, 6378000, 0.5, false, "Wrong parameters of datum 1"},
      {"rf_zero.dat", 2, 2, 2, 6378000, 0, false, "Wrong parameters of datum 1"},
      {"rf_neg.dat", 2, 2, 2, 6378000, -298, false, "Wrong parameters of datum 1"},
      {"a_zero.dat", 2, 2, 2, 0, 298, false, "Wrong parameters of datum 1"},
      {"a_nan.dat", 2, 2, 2, NAN, 298, false, "Wrong parameters of datum 1"},
      {"short.dat", 2, 3, 2, 6378000, 298, false, "Error reading datum 3 of short.dat"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Bytes b;
    b.I32(c.version);
    b.I32(c.count);
    for (int i = 0; i < c.registros; ++i) b.Record("Test " + std::to_string(i), c.a, c.rf, c.version, "T");
    TListaDatums lista;
    DString error;
    const bool ok = lista.Lee_Fichero(b.Escribe(c.nombre).c_str(), error);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(std::string(error.Text()).rfind(c.error, 0), 0u) << error.Text();
    EXPECT_EQ(lista.Numero(), c.ok ? c.registros : 0);
    if (c.ok && c.registros > 0) {
      const TDatum& d = lista.At(1);
      EXPECT_STREQ(d.nombre.Text(), "Test 1");
      EXPECT_STREQ(d.nombre_corto.Text(), c.version >= 2 ? "T" : "");
      EXPECT_EQ(d.codigo, 7);
      EXPECT_EQ(d.a, 6378000);
      EXPECT_EQ(d.dy, -20);
      ASSERT_EQ(d.alias.Count(), 2);  // the empty piece is dropped
      EXPECT_STREQ(d.alias[1].Text(), "Alias two");
      // A blank name finds nothing, not a datum that lacks a short name.
      EXPECT_EQ(lista.Busca_Nombre(DString("   ")), -1);
    }
  }
  TListaDatums lista;
  DString error;
  EXPECT_FALSE(lista.Lee_Fichero((testenv::ScratchDir() + "missing.dat").c_str(), error));
  EXPECT_STREQ(error.Text(), "Error opening missing.dat");
}

// Damaged copies of the built-in file: every read either succeeds with usable datums or
// fails with a text and adds nothing.
TEST_F(DatumTest, DamagedFilesNeverAddBadDatums) {
  std::ifstream in(ListaDatums().Fichero_Interno().Text(), std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(original.size(), 1000u);
  std::srand(12345);
  for (int vuelta = 0; vuelta < 300; ++vuelta) {
    Bytes b;
    b.s = original;
    if (vuelta % 3 == 0) {
      b.s.resize(std::rand() % b.s.size());
    } else {
      for (int k = 0; k < 1 + vuelta % 7; ++k) b.s[std::rand() % b.s.size()] = char(std::rand());
    }
    TListaDatums lista;
    DString error;
    const bool ok = lista.Lee_Fichero(b.Escribe("damaged.dat").c_str(), error);
    if (ok) {
      for (int i = 0; i < lista.Numero(); ++i) EXPECT_TRUE(lista.At(i).Parametros_Validos());
    } else {
      EXPECT_FALSE(error.IsEmpty());
      EXPECT_EQ(lista.Numero(), 0);
    }
  }
}

TEST_F(DatumTest, FaultyUserFileKeepsTheBuiltInDatums) {
  const std::string user = platform::UserFolder() + "datumsbp.dat";
  Bytes bad;
  bad.I32(2);
  bad.I32(2);
  bad.Record("Good", 6378000, 298, 2);
  bad.Record("Bad", 6378000, 0, 2);
  std::ofstream(user, std::ios::binary).write(bad.s.data(), std::streamsize(bad.s.size()));
  {
    TListaDatums lista;
    DString error;
    EXPECT_TRUE(lista.Lee_Datums(error));
    EXPECT_EQ(std::string(error.Text()).rfind("Wrong parameters of datum 2 (Bad)", 0), 0u) << error.Text();
    EXPECT_EQ(lista.Numero(), ListaDatums().Numero_Internos());
    EXPECT_EQ(lista.Numero_Internos(), ListaDatums().Numero_Internos());
  }
  Bytes good;
  good.I32(1);
  good.I32(1);
  good.Record("Mine", 6378000, 298, 1);
  std::ofstream(user, std::ios::binary | std::ios::trunc).write(good.s.data(), std::streamsize(good.s.size()));
  {
    TListaDatums lista;
    DString error;
    EXPECT_TRUE(lista.Lee_Datums(error));
    EXPECT_TRUE(error.IsEmpty()) << error.Text();
    ASSERT_EQ(lista.Numero(), ListaDatums().Numero_Internos() + 1);
    EXPECT_STREQ(lista.At(lista.Numero() - 1).nombre.Text(), "Mine");
  }
  std::remove(user.c_str());
}

TEST_F(DatumTest, WriteAddDeleteRoundTrip) {
  TListaDatums lista;
  DString error;
  ASSERT_TRUE(lista.Lee_Fichero(ListaDatums().Fichero_Interno(), error)) << error.Text();
  const int n = lista.Numero();
  const int nuevo = lista.Anyade_Datum("My datum");
  EXPECT_EQ(nuevo, n);
  EXPECT_EQ(lista.At(nuevo).a, lista.At(0).a);
  EXPECT_EQ(lista.At(nuevo).alias.Count(), lista.At(0).alias.Count());
  const std::string path = testenv::ScratchDir() + "written.dat";
  ASSERT_TRUE(lista.Escribe_Fichero(path.c_str(), 1, nuevo));
  TListaDatums otra;
  ASSERT_TRUE(otra.Lee_Fichero(path.c_str(), error)) << error.Text();
  ASSERT_EQ(otra.Numero(), nuevo);
  for (int i = 0; i < otra.Numero(); ++i) {
    const TDatum &a = otra.At(i), &b = lista.At(i + 1);
    EXPECT_STREQ(a.nombre.Text(), b.nombre.Text());
    EXPECT_STREQ(a.nombre_corto.Text(), b.nombre_corto.Text());
    EXPECT_STREQ(a.texto_alias.Text(), b.texto_alias.Text());
    EXPECT_EQ(a.codigo, b.codigo);
    EXPECT_EQ(a.dz, b.dz);
    EXPECT_EQ(a.inv_aplanamiento, b.inv_aplanamiento);
  }
  lista.Borra_Datum(0);  // never deleted
  EXPECT_EQ(lista.Numero(), n + 1);
  lista.Borra_Datum(nuevo);
  EXPECT_EQ(lista.Numero(), n);
}

// The shift against PROJ's standard Molodensky (zero height) on a global grid.
// The worst horizontal gap, in metres, between our shift of the points from datum s to
// datum t and the reference's answers (longitude, latitude first). Degrees to metres on
// the sphere is close enough to state the gap.
double Peor_Desvio(const std::vector<TPuntoGrados>& puntos, int s, int t,
                   const std::vector<std::array<double, 3>>& ref) {
  double peor = 0;
  for (size_t i = 0; i < puntos.size(); ++i) {
    TPuntoGrados g = puntos[i];
    DString error;
    EXPECT_TRUE(Transforma_Grados_Datum(g, s, t, error));
    const double dn = (g.y - ref[i][1]) * 111320.0;
    const double de = std::remainder(g.x - ref[i][0], 360.0) * 111320.0 * std::cos(g.y * 0.017453292519943295);
    peor = std::max(peor, std::hypot(dn, de));
  }
  return peor;
}

TEST_F(DatumTest, MolodenskyMatchesCct) {
  REQUIRE_PROJ_TOOL("cct");
  const char* pares[][2] = {{"European 1950", "WGS 84"},
                            {"WGS 84", "Ord Srvy Grt Britn"},
                            {"NAD27 CONUS", "Tokyo"},
                            {"CH-1903", "Indian Bangladesh"},
                            {"South American 1969", "Ireland 1965"}};
  for (const auto& par : pares) {
    const int s = FindDatumByName(par[0]), t = FindDatumByName(par[1]);
    ASSERT_GE(s, 0);
    ASSERT_GE(t, 0);
    const TDatum &S = DatumAt(s), &T = DatumAt(t);
    char orden[400];
    std::snprintf(orden, sizeof orden,
                  "cct -d 12 +proj=molodensky +a=%.17g +rf=%.17g +da=%.17g +df=%.17g +dx=%.17g +dy=%.17g "
                  "+dz=%.17g",
                  S.a, S.inv_aplanamiento, T.a - S.a, 1 / T.inv_aplanamiento - 1 / S.inv_aplanamiento,
                  S.dx - T.dx, S.dy - T.dy, S.dz - T.dz);
    std::vector<std::string> lineas;
    std::vector<TPuntoGrados> puntos;
    for (int lat = -85; lat <= 85; lat += 10) {
      for (int lon = -180; lon < 180; lon += 15) {
        puntos.emplace_back(lon + 0.25, lat + 0.5);
        lineas.push_back(geotest::Linea(lon + 0.25, lat + 0.5, 0) + " 0");
      }
    }
    const auto ref = geotest::Ejecuta(orden, lineas);
    ASSERT_EQ(ref.size(), puntos.size()) << orden;
    const double peor = Peor_Desvio(puntos, s, t, ref);
    EXPECT_LT(peor, 0.001) << par[0] << " -> " << par[1];
  }
}

// The rows whose shift comes from a transformation with rotations (fitted over the area)
// or was mended, against cs2cs applying the cited transformation itself (+towgs84 takes
// rotations in the position-vector convention) over the datum's area: the horizontal
// error stays within the accuracy the table states.
// Sweden is a narrow diagonal country: its corners and ends rather than a box.
const std::vector<TPuntoGrados> kSuecia = {
    {12.98, 55.36}, {14.16, 55.39}, {13.0, 55.6},  {12.0, 57.7},  {16.36, 56.66}, {18.3, 57.64}, {15.62, 58.41},
    {13.5, 59.38},  {18.07, 59.33}, {11.2, 59.0},  {12.72, 61.86}, {17.31, 62.39}, {14.64, 63.18}, {20.26, 63.83},
    {12.2, 63.9},   {22.15, 65.58}, {24.14, 65.84}, {16.6, 65.9},  {20.23, 67.86}, {18.1, 68.4},  {20.55, 69.06}};

TEST_F(DatumTest, CorrectedRowsAgreeWithTheCitedTransformationOverTheirArea) {
  REQUIRE_PROJ_TOOL("cs2cs");
  struct Caso {
    const char* nombre;
    const char* towgs84;
    double sur, norte, oeste, este;
  } casos[] = {
      // EPSG:1896, coordinate-frame rotations; Sweden (places across the country below).
      {"RT 90", "414.1,41.3,603.1,-0.855,2.141,-7.023,0", 0, 0, 0, 0},
      // EPSG:4833, coordinate-frame rotations; the Netherlands.
      {"Rijksdriehoeksmeting", "565.4171,50.3319,465.5524,-1.9342,1.6677,-9.1019,4.0725", 50.75, 53.7, 3.2, 7.22},
      // EPSG:1777, position-vector rotations; former West Germany.
      {"Potsdam Rauenberg DHDN", "598.1,73.7,418.2,0.202,0.045,-2.455,6.7", 47.27, 55.09, 5.86, 13.84},
      // EPSG:1766, three parameters; Switzerland and Liechtenstein.
      {"CH-1903", "674.374,15.056,405.346", 45.82, 47.81, 5.96, 10.49},
      // EPSG:1237, position-vector rotation and scale; the world.
      {"WGS 72", "0,0,4.5,0,0,0.554,0.2263", -80, 80, -180, 180},
  };
  const std::vector<FilaCsv> filas = LeeCsv();
  for (const Caso& c : casos) {
    const int d = FindDatumByName(c.nombre);
    ASSERT_GE(d, 0) << c.nombre;
    double exactitud = -1;
    for (const FilaCsv& f : filas)
      if (f.nombre == c.nombre) exactitud = f.exactitud;
    ASSERT_GT(exactitud, 0) << c.nombre;
    const TDatum& S = DatumAt(d);
    char orden[300];
    std::snprintf(orden, sizeof orden,
                  "cs2cs -f %%.10f +proj=longlat +a=%.17g +rf=%.17g +towgs84=%s +to +proj=longlat +datum=WGS84", S.a,
                  S.inv_aplanamiento, c.towgs84);
    std::vector<TPuntoGrados> puntos;
    if (c.sur == 0 && c.norte == 0) {
      puntos = kSuecia;
    } else {
      for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j)
          puntos.emplace_back(c.oeste + (c.este - c.oeste) * j / 12, c.sur + (c.norte - c.sur) * i / 12);
    }
    std::vector<std::string> lineas;
    for (const TPuntoGrados& p : puntos) lineas.push_back(geotest::Linea(p.x, p.y));
    const auto ref = geotest::Ejecuta(orden, lineas);
    ASSERT_EQ(ref.size(), puntos.size()) << orden;
    const double peor = Peor_Desvio(puntos, d, 0, ref);
    EXPECT_LT(peor, exactitud) << c.nombre;
    RecordProperty(std::string("worst_metres_") + c.nombre, std::to_string(peor));
  }
}

TEST_F(DatumTest, ShiftEdgeCases) {
  const int ed50 = FindDatumByName("European 1950");
  DString error;
  // Equal indexes, and the current datum on both sides.
  TPuntoGrados g(10, 50, 123);
  ASSERT_TRUE(Transforma_Grados_Datum(g, ed50, ed50, error));
  EXPECT_EQ(g.x, 10);
  EXPECT_EQ(g.y, 50);
  // Latitude beyond 89.9999: unchanged.
  g = TPuntoGrados(10, 90);
  ASSERT_TRUE(Transforma_Grados_Datum(g, ed50, 0, error));
  EXPECT_EQ(g.y, 90);
  // A shift there and back returns within a millimetre; the altitude is kept.
  g = TPuntoGrados(-3.7, 40.4, 650);
  ASSERT_TRUE(Transforma_Grados_Datum(g, ed50, 0, error));
  EXPECT_GT(std::fabs(g.x + 3.7) * 1e5, 50);  // ED50 to WGS 84 moves Madrid by about 100 m
  ASSERT_TRUE(Transforma_Grados_Datum(g, 0, ed50, error));
  EXPECT_NEAR(g.x, -3.7, 1e-7);  // the shift is not its own exact inverse: about 6 mm
  EXPECT_NEAR(g.y, 40.4, 1e-7);
  EXPECT_EQ(g.altitud, 650);
  // -1 is the current datum.
  Config().Datum.Set(ed50);
  TPuntoGrados a(-3.7, 40.4), b(-3.7, 40.4);
  ASSERT_TRUE(Transforma_Grados_Datum(a, -1, 0, error));
  ASSERT_TRUE(Transforma_Grados_Datum(b, ed50, 0, error));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  // A current datum setting that names no datum is reset to 0 by the next shift.
  Config().Datum.Set(ListaDatums().Numero() + 5);
  EXPECT_EQ(&DatumAt(-1), &DatumAt(0));
  g = TPuntoGrados(1, 1);
  ASSERT_TRUE(Transforma_Grados_Datum(g, 0, ed50, error));
  EXPECT_EQ(Config().Datum.Value(), 0);
}

TEST_F(DatumTest, DatumLineAndCombo) {
  const std::string path = testenv::ScratchDir() + "g_line.txt";
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText));
    f.SetSeparator(0);  // as the line-oriented writers do
    TDatum::Escribe_Linea(f);
  }
  std::ifstream in(path, std::ios::binary);
  const std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(texto, "G  WGS 84\r\n");

  struct Combo : TComboDatums {
    std::vector<std::string> items;
    int sel = -1;
    void Vacia() override { items.clear(); sel = -1; }
    int Anyade(const DString& t) override { items.push_back(t.Text()); return int(items.size()) - 1; }
    void Selecciona(int p) override { sel = p; }
    int Seleccion() override { return sel; }
    bool Texto(int p, DString& t) override {
      if (p >= int(items.size())) return false;
      t = items[p].c_str();
      return true;
    }
  } combo;
  const int osgb = FindDatumByName("Ord Srvy Grt Britn");
  ListaDatums().Llena_Combo(combo, osgb);
  EXPECT_EQ(int(combo.items.size()), ListaDatums().Numero());
  EXPECT_EQ(combo.sel, osgb);
  EXPECT_EQ(ListaDatums().Datum_Combo(combo), osgb);
  combo.sel = -1;
  EXPECT_EQ(ListaDatums().Datum_Combo(combo), -1);
}

}  // namespace
