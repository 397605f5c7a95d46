// The map index: folder scans of small trees (packages, an elevation container,
// a link that leads back up the tree, a map's own image, hidden and broken
// files), the one-minute tolerance on file times, when an unforced scan runs,
// the index file against an independent writer (tests/data/indice_fixtures.py)
// with damaged and foreign files, the map choice of each mode, the elevation
// model choice and the filtered lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "raster/indice_mapas.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/monitor.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/raster/mapas_util.h"

namespace {

namespace fs = std::filesystem;
using maptest::Pos;

// The centre of every test map: UTM zone 31, 500000 E 4600000 N.
const TPuntoCoord kCentro = Pos(3.0, 41.5509);

void Escribe(const std::string& ruta, const std::string& texto) {
  const fs::path p(ruta);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << texto;
}

// A map definition of 1000 x 1000 pixels centred on kCentro that shows `ppm`
// pixels per metre; `mapa` adds lines to its <Map> section.
std::string Definicion(double ppm, const std::string& mapa = "", const std::string& imagen = "sheet.jpg") {
  const double lado = 1000.0 / ppm;
  char puntos[200];
  std::snprintf(puntos, sizeof puntos, "P0=0,0,31T,%.3f,%.3f\r\nP1=1000,1000,31T,%.3f,%.3f\r\n", 500000 - lado / 2,
                4600000 + lado / 2, 500000 + lado / 2, 4600000 - lado / 2);
  return "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
         "<Map>\r\nBitmap=" + imagen + "\r\nBitmapWidth=1000\r\nBitmapHeight=1000\r\nBitsPerPixel=24\r\n" + mapa +
         "</Map>\r\n<Calibration>\r\n" + puntos + "</Calibration>\r\n";
}

std::vector<std::string> Rutas(const TIndiceMapas& indice, const std::string& quitar) {
  std::vector<std::string> out;
  for (int i = 0; i < indice.Num_Mapas(); ++i) out.push_back(indice.Mapa(i)->Nombre().Text() + quitar.size());
  return out;
}

int64_t Hora(const std::string& ruta) {
  platform::FileStatus st;
  return platform::GetFileStatus(ruta.c_str(), &st) ? st.mtime : -1;
}

class IndiceMapas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = testenv::ScratchDir() + "indice_fx/";
    const std::string orden = "python3 " + testenv::FixtureDir() + "indice_fixtures.py " + fixtures_;
    ASSERT_EQ(std::system(orden.c_str()), 0);
  }
  void SetUp() override {
    maptest::Prepara();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    raiz_ = testenv::ScratchDir() + "indice/" + info->name() + "/";
    fs::remove_all(raiz_);
    fs::create_directories(raiz_);
    Config().Carpetas_Mapas.RemoveAll();
    Config().Carpetas_Mapas.Add(DString((raiz_ + "maps").c_str()));
    Config().Relieves.Set("");
    Config().Scan_forMaps_NextTime.Set(false);
    Config().Scan_forMaps_Interval.Set("@");
  }
  static std::string fixtures_;
  std::string raiz_;
};
std::string IndiceMapas::fixtures_;

// ---- Scanning ----

TEST_F(IndiceMapas, ScanIndexesMapsPackagesAndModelsOnceEach) {
  const std::string m = raiz_ + "maps/";
  Escribe(m + "costa.imp", Definicion(0.1, "", "costa.tif"));
  Escribe(m + "costa.tif", "an image file the definition names");
  Escribe(m + "pkgs/alpes.zmap/mainfile.imp", Definicion(0.05));
  Escribe(m + "pkgs/pirineo.zmap/mainfile.imp", Definicion(0.02));
  Escribe(m + "sub/deep/r.imp", Definicion(0.2));
  Escribe(m + ".hidden/h.imp", Definicion(0.2));
  Escribe(m + "broken.imp", "Tarvolin MAP File\r\n<Header>\r\nDatum=Nowhere\r\n");
  fs::create_directories(m + "dem");
  fs::copy_file(fixtures_ + "grid.qdem", m + "dem/grid.qdem");
  // A link back to the top of the tree.
  fs::create_directory_symlink("../..", m + "sub/deep/back");

  const std::vector<std::string> esperadas = {"costa.imp", "pkgs/alpes.zmap", "pkgs/pirineo.zmap", "sub/deep/r.imp"};
  const std::string fichero = raiz_ + "indexmap.dat";
  for (int pasada = 0; pasada < 2; ++pasada) {
    SCOPED_TRACE(pasada);
    if (pasada == 1) {
      ASSERT_TRUE(platform::SetFileTime(fichero.c_str(), 1000000000));
    }
    TIndiceMapas indice(fichero.c_str());
    TMonitorProc monitor;
    indice.Busca_Mapas_Disco(&monitor, true);
    EXPECT_EQ(Rutas(indice, m), esperadas);
    ASSERT_EQ(indice.Num_DEMs(), 1);
    EXPECT_STREQ(indice.DEM(0)->Nombre().Text(), (m + "dem/grid.qdem").c_str());
    EXPECT_EQ(monitor.Position(), 5);
    // The second scan found nothing new and left the file alone.
    if (pasada == 1) {
      EXPECT_EQ(Hora(fichero), 1000000000);
    }
  }
  TIndiceMapas leido(fichero.c_str());
  ASSERT_TRUE(leido.Lee()) << leido.Error().Text();
  EXPECT_EQ(Rutas(leido, m), esperadas);
  EXPECT_EQ(leido.Num_DEMs(), 1);

  // A vanished map is dropped and the file written again.
  fs::remove(m + "sub/deep/r.imp");
  TIndiceMapas indice(fichero.c_str());
  indice.Busca_Mapas_Disco(nullptr, true);
  EXPECT_EQ(Rutas(indice, m), std::vector<std::string>(esperadas.begin(), esperadas.end() - 1));
  EXPECT_NE(Hora(fichero), 1000000000);
}

// A file whose time moved by more than a minute either way is read again.
TEST_F(IndiceMapas, FileTimesWithinAMinuteAreNotReadAgain) {
  constexpr int64_t kT0 = 1700000000;
  const struct {
    int64_t desplazamiento;
    bool releido;
  } casos[] = {{59, false}, {-59, false}, {61, true}, {-61, true}, {0, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.desplazamiento);
    const std::string carpeta = raiz_ + "maps/";
    const std::string mapa = carpeta + "a.imp";
    const std::string fichero = raiz_ + "indexmap.dat";
    fs::remove(fichero);
    Escribe(mapa, Definicion(0.1));
    ASSERT_TRUE(platform::SetFileTime(mapa.c_str(), kT0));
    TIndiceMapas(fichero.c_str()).Busca_Mapas_Disco(nullptr, true);
    // Same length, another scale: only a new read sees it.
    Escribe(mapa, Definicion(0.05));
    ASSERT_TRUE(platform::SetFileTime(mapa.c_str(), kT0 + c.desplazamiento));
    TIndiceMapas indice(fichero.c_str());
    indice.Busca_Mapas_Disco(nullptr, true);
    ASSERT_EQ(indice.Num_Mapas(), 1);
    EXPECT_NEAR(indice.Mapa(0)->Escala(), c.releido ? 0.05 : 0.1, 0.001);
  }
}

// A map rewritten while the scan runs, after it was read and before the
// index is saved, keeps the time it was listed with: the next scan sees the
// new time and reads it again (the time asked again at the save would have
// matched the new file and kept the old reading for good).
TEST_F(IndiceMapas, AMapRewrittenDuringTheScanIsReadAgainByTheNext) {
  const std::string mapa = raiz_ + "maps/a.imp";
  const std::string fichero = raiz_ + "indexmap.dat";
  Escribe(mapa, Definicion(0.1));
  ASSERT_TRUE(platform::SetFileTime(mapa.c_str(), 1700000000));
  // The scan's progress is told after each map is read: the file changes then.
  struct Reescribe : TMonitorProc {
    std::string ruta;
    void Advance(int pasos) override {
      TMonitorProc::Advance(pasos);
      Escribe(ruta, Definicion(0.05));
      platform::SetFileTime(ruta.c_str(), 1700000600);
    }
  } monitor;
  monitor.ruta = mapa;
  TIndiceMapas(fichero.c_str()).Busca_Mapas_Disco(&monitor, true);
  TIndiceMapas indice(fichero.c_str());
  indice.Busca_Mapas_Disco(nullptr, true);
  ASSERT_EQ(indice.Num_Mapas(), 1);
  EXPECT_NEAR(indice.Mapa(0)->Escala(), 0.05, 0.001);
}

TEST_F(IndiceMapas, UnforcedScanRunsWhenTheIntervalPassedOrItWasAsked) {
  const std::string fichero = raiz_ + "indexmap.dat";
  Escribe(raiz_ + "maps/a.imp", Definicion(0.1));
  platform::ManualClock reloj(int64_t{1800000000} * 1000);
  platform::ScopedClock con_reloj(reloj);
  TIndiceMapas(fichero.c_str()).Busca_Mapas_Disco(nullptr, true);
  Escribe(raiz_ + "maps/b.imp", Definicion(0.1));
  auto mapas_tras_busqueda = [&] {
    TIndiceMapas indice(fichero.c_str());
    indice.Busca_Mapas_Disco(nullptr, false);
    return indice.Num_Mapas();
  };
  // The default interval is a day from the last scan.
  reloj.Advance(86399 * 1000);
  EXPECT_EQ(mapas_tras_busqueda(), 1);
  reloj.Advance(2 * 1000);
  EXPECT_EQ(mapas_tras_busqueda(), 2);
  // Asked for by the data model.
  Escribe(raiz_ + "maps/c.imp", Definicion(0.1));
  EXPECT_EQ(mapas_tras_busqueda(), 2);
  TIndiceMapas(fichero.c_str()).Anyade_Mapa((raiz_ + "maps/c.imp").c_str());
  EXPECT_EQ(mapas_tras_busqueda(), 3);
  EXPECT_FALSE(Config().Scan_forMaps_NextTime.Value());
  // A damaged index is rebuilt at once.
  Escribe(raiz_ + "maps/d.imp", Definicion(0.1));
  Escribe(fichero, std::string("\x07\0\0\0\x01\0\0\0\xff\xff", 10));
  EXPECT_EQ(mapas_tras_busqueda(), 4);
  // The interval the user sets is followed from then on: a minute, then the default again.
  Config().Scan_forMaps_Interval.SetFromText("0:01:00");
  Escribe(raiz_ + "maps/e.imp", Definicion(0.1));
  reloj.Advance(59 * 1000);
  EXPECT_EQ(mapas_tras_busqueda(), 4);
  reloj.Advance(2 * 1000);
  EXPECT_EQ(mapas_tras_busqueda(), 5);
  Config().Scan_forMaps_Interval.Set("@");
  Escribe(raiz_ + "maps/f.imp", Definicion(0.1));
  reloj.Advance(3600 * 1000);
  EXPECT_EQ(mapas_tras_busqueda(), 5);
}

// ---- The index file ----

TEST_F(IndiceMapas, IndexFileFromAnIndependentWriterReadsAndWritesBackTheSameBytes) {
  TIndiceMapas indice((fixtures_ + "v7.dat").c_str());
  ASSERT_TRUE(indice.Lee()) << indice.Error().Text();
  ASSERT_EQ(indice.Num_Mapas(), 2);
  EXPECT_STREQ(indice.Mapa(0)->Nombre().Text(), "/maps/a.imp");
  EXPECT_TRUE(indice.Mapa(0)->Es_Indice());
  EXPECT_EQ(indice.Mapa(0)->borde.Num_Puntos(), 5);
  EXPECT_EQ(indice.Mapa(1)->remoto, 1);
  EXPECT_TRUE(indice.Mapa(0)->Contiene_Punto(Pos(2.5, 41.5), 0));
  ASSERT_EQ(indice.Num_DEMs(), 1);
  EXPECT_EQ(indice.DEM(0)->Columnas(), 12);
  // The mean of 1100 m over 12 columns and 900 m over 10 rows.
  EXPECT_NEAR(indice.DEM(0)->Tamanyo_Pixel(), (1100.0 / 12 + 90.0) / 2, 0.5);
  ASSERT_EQ(indice.Num_Otros(), 1);
  EXPECT_STREQ(indice.Otro(0)->ruta.Text(), "/tracks/t.plt");
  EXPECT_TRUE(indice.Otro(0)->extension.Contiene(Pos(0.5, 41.0)));

  // Read and written back (in place of a copy): the same bytes.
  const std::string copia = raiz_ + "copia.dat";
  fs::copy_file(fixtures_ + "v7.dat", copia);
  TIndiceMapas escrito(copia.c_str());
  ASSERT_TRUE(escrito.Lee()) << escrito.Error().Text();
  ASSERT_TRUE(escrito.Guarda()) << escrito.Error().Text();
  EXPECT_EQ(maptest::Bytes(copia), maptest::Bytes(fixtures_ + "v7.dat"));

  TIndiceMapas con_hora((fixtures_ + "timed.dat").c_str());
  ASSERT_TRUE(con_hora.Lee());
  const TTemps& t = con_hora.Mapa(0)->fecha_fichero;
  EXPECT_EQ(t, TTemps(2026, 12, 14, 19, 30, 15));
}

TEST_F(IndiceMapas, DamagedOrForeignIndexFilesAreRefusedWithAReason) {
  const std::string bytes = maptest::Bytes(fixtures_ + "v7.dat");
  const struct {
    std::string nombre;
    std::string contenido;
    const char* razon;
  } casos[] = {
      {"v6", maptest::Bytes(fixtures_ + "v6.dat"), "another version"},
      {"count", maptest::Bytes(fixtures_ + "count.dat"), "record count"},
      {"empty", "", "damaged"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string ruta = raiz_ + c.nombre + ".dat";
    Escribe(ruta, c.contenido);
    TIndiceMapas indice(ruta.c_str());
    EXPECT_FALSE(indice.Lee());
    EXPECT_NE(indice.Error().FindText(c.razon), -1) << indice.Error().Text();
  }
  // Every shorter file fails cleanly.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::string ruta = raiz_ + "cut.dat";
    Escribe(ruta, bytes.substr(0, n));
    TIndiceMapas indice(ruta.c_str());
    EXPECT_FALSE(indice.Lee()) << n;
    EXPECT_FALSE(indice.Error().IsEmpty()) << n;
  }
}

// A damaged map record is refused when the file is read, not when its entry
// is first looked at; the entries before it stay, whole.
TEST_F(IndiceMapas, DamagedMapRecordsAreRefusedWhenTheFileIsRead) {
  const struct {
    const char* fichero;
    const char* razon;
  } casos[] = {
      {"rec_datum.dat", "Nowhere"},          {"rec_projection.dat", ""},
      {"rec_border.dat", "zona_util"},       {"rec_deep.dat", "nested too deep"},
      {"rec_points.dat", "calibration points"}, {"rec_many.dat", "sub-map count"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fichero);
    TIndiceMapas indice((fixtures_ + c.fichero).c_str());
    EXPECT_FALSE(indice.Lee());
    EXPECT_FALSE(indice.Error().IsEmpty());
    EXPECT_NE(indice.Error().FindText(c.razon), -1) << indice.Error().Text();
    ASSERT_EQ(indice.Num_Mapas(), 1);
    EXPECT_STREQ(indice.Mapa(0)->Nombre().Text(), "/maps/a.imp");
    EXPECT_EQ(indice.Mapa(0)->borde.Num_Puntos(), 5);
  }
  // Records with sub-maps are stepped over to the next record exactly.
  TIndiceMapas indice((fixtures_ + "subs.dat").c_str());
  ASSERT_TRUE(indice.Lee()) << indice.Error().Text();
  ASSERT_EQ(indice.Num_Mapas(), 3);
  EXPECT_EQ(indice.Mapa(0)->Num_Submapas(), 2);
  EXPECT_STREQ(indice.Mapa(1)->Nombre().Text(), "/maps/a.imp");
  EXPECT_EQ(indice.Mapa(1)->borde.Num_Puntos(), 5);
  EXPECT_EQ(indice.Mapa(2)->remoto, 1);
  EXPECT_EQ(indice.Num_DEMs(), 1);
  EXPECT_EQ(indice.Num_Otros(), 1);
}

// A scan finds the bits per pixel of an image that appeared after the map was
// indexed, and writes them with the rest of the entry's record.
TEST_F(IndiceMapas, BitsPerPixelFoundLaterAreWrittenWithTheWholeRecord) {
  // The image named by its full path: the bits are looked for there.
  std::string definicion = Definicion(0.1, "", raiz_ + "maps/hoja.bmp");
  const std::string bits = "BitsPerPixel=24\r\n";
  definicion.erase(definicion.find(bits), bits.size());
  Escribe(raiz_ + "maps/hoja.imp", definicion);
  const std::string fichero = raiz_ + "indexmap.dat";
  {
    TIndiceMapas indice(fichero.c_str());
    indice.Busca_Mapas_Disco(nullptr, true);
    ASSERT_EQ(indice.Num_Mapas(), 1);
    EXPECT_EQ(indice.Mapa(0)->bits_pixel, 0);
  }
  ASSERT_TRUE(platform::SetFileTime(fichero.c_str(), 1000000000));
  // A 1000 x 1000 BMP header of 24 bits per pixel.
  std::string bmp(54, '\0');
  auto pon = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bmp[at + k] = static_cast<char>(v >> (8 * k));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  pon(2, 54, 4), pon(10, 54, 4), pon(14, 40, 4), pon(18, 1000, 4), pon(22, 1000, 4), pon(26, 1, 2), pon(28, 24, 2);
  Escribe(raiz_ + "maps/hoja.bmp", bmp);
  {
    TIndiceMapas indice(fichero.c_str());
    indice.Busca_Mapas_Disco(nullptr, true);
    EXPECT_NE(Hora(fichero), 1000000000) << "the index was written again";
  }
  TIndiceMapas leido(fichero.c_str());
  ASSERT_TRUE(leido.Lee()) << leido.Error().Text();
  ASSERT_EQ(leido.Num_Mapas(), 1);
  EXPECT_EQ(leido.Mapa(0)->bits_pixel, 24);
  EXPECT_EQ(leido.Mapa(0)->puntos.Count(), 2);
  EXPECT_EQ(leido.Mapa(0)->ancho, 1000);
  EXPECT_EQ(FileNameOf(leido.Mapa(0)->fichero_imagen.Text()), DString("hoja.bmp"));
}

// Reading again keeps the lists only while they are what the file holds.
TEST_F(IndiceMapas, ReadingAgainSeesEveryChangeOfTheFile) {
  const std::string fichero = raiz_ + "indexmap.dat";
  Escribe(raiz_ + "maps/a.imp", Definicion(0.1));
  Escribe(raiz_ + "b.imp", Definicion(0.1));
  TIndiceMapas indice(fichero.c_str());
  indice.Busca_Mapas_Disco(nullptr, true);
  ASSERT_EQ(indice.Num_Mapas(), 1);
  // An entry added and not saved goes with the next read.
  ASSERT_TRUE(indice.Anyade_Mapa((raiz_ + "b.imp").c_str()));
  ASSERT_TRUE(indice.Lee());
  EXPECT_EQ(indice.Num_Mapas(), 1);
  // Another index object saves a second entry: this one reads it.
  TIndiceMapas otra(fichero.c_str());
  ASSERT_TRUE(otra.Lee());
  ASSERT_TRUE(otra.Anyade_Mapa((raiz_ + "b.imp").c_str()));
  ASSERT_TRUE(otra.Guarda());
  ASSERT_TRUE(indice.Lee());
  EXPECT_EQ(indice.Num_Mapas(), 2);
  // The scan drops it again (it lies outside the map folders) and says so in the file.
  indice.Busca_Mapas_Disco(nullptr, true);
  ASSERT_TRUE(otra.Lee());
  EXPECT_EQ(otra.Num_Mapas(), 1);
}

TEST_F(IndiceMapas, TheIndexLivesInTheUsersFolder) {
  TIndiceMapas indice;
  EXPECT_EQ(std::string(indice.Fichero_Indice().Text()), platform::UserFolder() + "indexmap.dat");
}

// ---- Choosing ----

class EleccionMapas : public IndiceMapas {
 protected:
  void SetUp() override {
    IndiceMapas::SetUp();
    // 10, 20 and 50 metres per pixel, and a finer map that is remote.
    for (const auto& [nombre, ppm, extra] :
         std::vector<std::tuple<std::string, double, std::string>>{{"costa_10m.imp", 0.1, ""},
                                                                   {"costa_20m.imp", 0.05, ""},
                                                                   {"vall\xC3\xA9" "e 50m.imp", 0.02, ""},
                                                                   {"remote_2m.imp", 0.5, "Remote=1\r\n"}}) {
      const std::string ruta = raiz_ + "maps/" + nombre;
      Escribe(ruta, Definicion(ppm, extra));
      ASSERT_TRUE(indice_.Anyade_Mapa(ruta.c_str())) << ruta;
    }
  }
  std::string Elegido(int i) const { return i < 0 ? "" : FileNameOf(indice_.Mapa(i)->Nombre().Text()).Text(); }
  TIndiceMapas indice_{""};
};

TEST_F(EleccionMapas, EachModeChoosesAsItsRuleSays) {
  const std::string kVallee = "vall\xC3\xA9" "e 50m.imp";
  const struct {
    int modo;
    double t;
    uint32_t mascara;
    std::string esperado;
  } casos[] = {
      {1, 0.0, 0xFFFF, "costa_10m.imp"},   // the most detailed map that is not remote
      {2, 0.06, 0xFFFF, "costa_20m.imp"},  // the nearest to the target
      {2, 0.03, 0xFFFF, kVallee},
      {2, 5.0, 0xFFFF, "costa_10m.imp"},
      {3, 0.02, 0xFFFF, "costa_10m.imp"},  // more detailed than the target: the most detailed
      {3, 0.03, 0xFFFF, "costa_10m.imp"},
      {3, 0.1, 0xFFFF, ""},                // none is more detailed than the finest
      {4, 0.1, 0xFFFF, "costa_20m.imp"},   // less detailed than the target: the nearest
      {4, 0.03, 0xFFFF, kVallee},
      {4, 0.02, 0xFFFF, ""},
      {1, 0.0, kMapaCampo, ""},            // these are on-road maps
      {1, 0.0, kMapaRaster, "costa_10m.imp"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.modo << " target " << c.t << " mask " << c.mascara);
    EXPECT_EQ(Elegido(indice_.Busca_Mapa_Punto(kCentro, false, c.t, c.modo, c.mascara)), c.esperado);
  }
  // Outside every map.
  EXPECT_EQ(indice_.Busca_Mapa_Punto(Pos(10.0, 41.55), false, 0.1, 1, 0xFFFF), -1);
  // 6 km east of the centre: outside the 10 km square of the finest map.
  EXPECT_EQ(Elegido(indice_.Busca_Mapa_Zona(kCentro, Pos(3.072, 41.5509), false)), "costa_20m.imp");
}

TEST_F(EleccionMapas, EqualCandidatesKeepTheEarlierPath) {
  const std::string ruta = raiz_ + "maps/a_costa_20m.imp";
  Escribe(ruta, Definicion(0.05));
  ASSERT_TRUE(indice_.Anyade_Mapa(ruta.c_str()));
  EXPECT_EQ(Elegido(indice_.Busca_Mapa_Punto(kCentro, false, 0.05, 2, 0xFFFF)), "a_costa_20m.imp");
  // Adding the same file again replaces its entry.
  ASSERT_TRUE(indice_.Anyade_Mapa(ruta.c_str()));
  EXPECT_EQ(indice_.Num_Mapas(), 5);
}

TEST_F(EleccionMapas, MapListIsMostDetailedFirstAndFiltersByFoldedName) {
  const struct {
    const char* filtro;
    bool remotos;
    std::vector<std::string> esperados;
  } casos[] = {
      {"", false, {"costa_10m.imp", "costa_20m.imp", "vall\xC3\xA9" "e 50m.imp"}},
      {"", true, {"remote_2m.imp", "costa_10m.imp", "costa_20m.imp", "vall\xC3\xA9" "e 50m.imp"}},
      {"costa-2", false, {"costa_20m.imp"}},
      {"VALLEE_5", false, {"vall\xC3\xA9" "e 50m.imp"}},
      {"vall\xC3\x89" "e", false, {"vall\xC3\xA9" "e 50m.imp"}},
      {"nowhere", true, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.filtro);
    VectorI<TMapa> lista(10, 10, false);
    indice_.Mapas_En_Punto(kCentro, lista, c.remotos, c.filtro, false);
    std::vector<std::string> nombres;
    for (int i = 0; i < lista.Count(); ++i) nombres.push_back(FileNameOf(lista.At(i)->Nombre().Text()).Text());
    EXPECT_EQ(nombres, c.esperados);
  }
}

// The quick box an entry keeps in front of its position test never changes a
// choice: just inside and just outside each side of every map (the widest,
// 1000 km across, has no box), the choice equals the entries' own tests.
TEST_F(EleccionMapas, TheQuickBoxBeforeThePositionTestChangesNoChoice) {
  const std::string ruta = raiz_ + "maps/mundo_1km.imp";
  Escribe(ruta, Definicion(0.001));
  ASSERT_TRUE(indice_.Anyade_Mapa(ruta.c_str()));
  int posiciones = 0;
  for (const double medio : {5000.0, 10000.0, 25000.0, 500000.0})
    for (const double d : {medio - 30, medio + 30})
      for (const auto& [sx, sy] : std::vector<std::pair<double, double>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}}) {
        const TPuntoCoord p = geotest::Utm31N(500000 + sx * d, 4600000 + sy * d);
        int esperado = -1;
        for (int i = 0; i < indice_.Num_Mapas(); ++i) {
          TMapa& m = *indice_.Mapa(i);
          if (m.remoto == 0 && m.Contiene_Punto(p, 0) && (esperado < 0 || m.Escala() > indice_.Mapa(esperado)->Escala()))
            esperado = i;
        }
        EXPECT_EQ(indice_.Busca_Mapa_Punto(p, true, 0.0, 1, 0xFFFF), esperado) << medio << " " << d << " " << sx;
        ++posiciones;
      }
  EXPECT_EQ(posiciones, 40);
}

// ---- Elevation models ----

// A 10 x 10 grid centred on kCentro with square samples of `celda` metres,
// 16-bit integers or 32-bit floats.
std::string Rejilla(const std::string& carpeta, const std::string& nombre, double celda, int bits) {
  const std::string base = carpeta + nombre;
  char hdr[400];
  std::snprintf(hdr, sizeof hdr,
                "BYTEORDER I\nLAYOUT BIL\nNROWS 10\nNCOLS 10\nNBANDS 1\nNBITS %d\nULXMAP %.3f\nULYMAP %.3f\n"
                "XDIM %.3f\nYDIM %.3f\nNODATA -9999\n",
                bits, 500000 - 4.5 * celda, 4600000 + 4.5 * celda, celda, celda);
  Escribe(base + ".hdr", hdr);
  Escribe(base + ".prj", "Projection UTM\nZone 31\nDatum WGS 84\nUnits METERS\n");
  std::string datos;
  for (int k = 0; k < 100; ++k) {
    if (bits == 16) {
      const int16_t v = static_cast<int16_t>(100 + k);
      datos.append(reinterpret_cast<const char*>(&v), 2);
    } else {
      const float v = 100.0f + static_cast<float>(k);
      datos.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  Escribe(base + ".bil", datos);
  return base + ".hdr";
}

// A model within 10 % of the best so far wins only with less data; one more
// than 10 % finer always wins; a coarser one never does.
TEST_F(IndiceMapas, ModelChoiceKeepsTheTenPercentRule) {
  const struct {
    double celda_b;
    int bits_a, bits_b;
    const char* esperado;
  } casos[] = {
      {91.0, 32, 16, "b"},   // within 10 %, less data
      {91.0, 16, 32, "a"},   // within 10 %, more data
      {105.0, 32, 16, "b"},  // coarser but within 10 %, less data
      {80.0, 16, 32, "b"},   // more than 10 % finer
      {111.0, 32, 16, "a"},  // more than 10 % coarser
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.celda_b);
    const std::string carpeta = raiz_ + "dem" + std::to_string(n++) + "/";
    TIndiceMapas indice("");
    ASSERT_TRUE(indice.Anyade_DEM(Rejilla(carpeta, "a", 100.0, c.bits_a).c_str()));
    ASSERT_TRUE(indice.Anyade_DEM(Rejilla(carpeta, "b", c.celda_b, c.bits_b).c_str()));
    TPuntoCoord centro;
    ASSERT_TRUE(indice.DEM(0)->Extension().Centro(centro));
    const int i = indice.Busca_DEM_Punto(centro);
    ASSERT_GE(i, 0);
    EXPECT_EQ(FileTitleOf(indice.DEM(i)->Nombre().Text()), c.esperado);
    TRectProy caja;
    caja.Extiende(centro, 50.0);
    EXPECT_EQ(indice.Busca_DEM_Rect(caja), i);
    // The list: finest first, the filter in any case.
    VectorI<Tdem> lista(4, 4, false);
    indice.DEMs_En_Punto(centro, lista, "");
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.At(0)->Tamanyo_Pixel() <= lista.At(1)->Tamanyo_Pixel(), true);
    lista.RemoveAll();
    indice.DEMs_En_Punto(centro, lista, "b.h");
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(FileTitleOf(lista.At(0)->Nombre().Text()), "b");
  }
}

}  // namespace
