// Every format the program opens on its own, from every way a user hands it a
// file: the second start's argument (the opener with the other program's
// flag), another program's "D|" request, File > Open file's browser (a row
// picked, and a whole path typed in the Name box) and the dialog of the
// element's own kind (Map > Open map, the track dialog). Each case is a real
// file; after each open something of it is in the model, and the model is
// emptied again. A shapefile opens as a vector map where ogrinfo places it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/command_ids.h"
#include "app/edicion_polilineas.h"
#include "app/estado_comandos.h"
#include "app/estado_comandos_modelo.h"
#include "app/interfaz_programas.h"
#include "app/visor_pocket.h"
#include "app/visor_pocket_estado.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "devices/lista_protocolos.h"
#include "devices/track_sentencias.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/fichero_comun.h"
#include "elements/ruta.h"
#include "elements/tipos_fichero.h"
#include "graphics/canvas.h"
#include "graphics/font.h"
#include "graphics/gui_look.h"
#include "graphics/memory_dc.h"
#include "live/proceso_lento.h"
#include "platform/clock.h"
#include "platform/dialog_controls.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/app/anillo_ogrinfo.h"
#include "tests/common/dialog_script.h"
#include "tests/common/loaded_clock.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/file_browser_script.h"
#include "tests/ui/visor_con_dialogos.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_proceso_lento.h"
#include "ui/dialogos_pocket.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/peticiones_ventana.h"
#include "vector/cjto_polilineas.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/visor_plugin_rasters.h"

// The sanitizer's count of allocated bytes; null without a sanitizer.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

namespace fs = std::filesystem;
using platform::Dialog;

constexpr int kNavegador = 156, kNombre = 1053;

// One format and a real file of it (with the files beside it that it needs).
struct Formato {
  const char* que;
  std::vector<std::string> ficheros;  // the first is opened
  int dialogo;                        // the element's own open command, 0 when none is tried
};

class AbreFormatos : public uitest::VisorConDialogos {
 protected:
  AbreFormatos() {
    Carga_PlugIns();
    Instala_Lector_Track_Sentencias();
    multiples_ = Config().Multiples_WaypointFiles;
    Config().Multiples_WaypointFiles.Set(true);
    Config().Last_Open_Format.Set(1);
  }
  ~AbreFormatos() override {
    visor_.Cierra(false);
    Config().Multiples_WaypointFiles.Set(multiples_);
    Config().Last_Open_Format.Set(Config().Last_Open_Format.Default());
  }

  // Copies of the files into a folder of their own; the path of the first.
  std::string Copia(const std::vector<std::string>& ficheros, const std::string& sub) {
    const std::string destino = carpeta_ + sub + "/";
    fs::create_directories(destino);
    for (const std::string& f : ficheros)
      fs::copy_file(f, destino + fs::path(f).filename().string(), fs::copy_options::overwrite_existing);
    return destino + fs::path(ficheros.front()).filename().string();
  }

  // What the model holds of opened files.
  int Abiertos() {
    int n = visor_.Coleccion_Mapas.Num_Mapas() + visor_.Coleccion_Tracks.Num_Tracks() +
            visor_.Coleccion_Rutas.Num_Rutas();
    for (int i = 0; i < visor_.Coleccion_Balizas.Num_Balizas(); ++i)
      n += visor_.Coleccion_Balizas.Balizas(i)->Num_Balizas();
    return n;
  }

  bool Comando(int id) { return visor_.Ejecuta_Comando(id, 0, ""); }

  // Draws the view as the window does into `destino` (240 x 320): the most
  // common colour of the map's rows (40 to 279), its background, and how many
  // of those pixels have it.
  std::pair<int, int> Dibuja_Vista(MemoryDC& destino) {
    EXPECT_TRUE(destino.Create(240, 320));
    EXPECT_EQ(visor_.vista.BeginBackBuffer(destino.GetDC()), 1);
    visor_.Dibuja();
    visor_.vista.EndBackBuffer();
    std::map<int, int> colores;
    for (int y = 40; y < 280; ++y)
      for (int x = 0; x < 240; ++x) ++colores[destino.Bitmap().GetPixelValue(x, y)];
    return *std::max_element(colores.begin(), colores.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
  }

  // The file browser of command `id` answered with the file's row.
  void Elige(int id, int proposito, const std::string& path) {
    Fija_Ultima_Ruta_Tipo(proposito, fs::path(path).parent_path().string().c_str());
    guitest::DialogScript guion;
    guion.Act(kNavegador, guitest::ChooseRow(fs::path(path).filename().string()));
    EXPECT_TRUE(Comando(id));
  }

  // The same, the whole path typed into the Name box and OK pressed, the
  // browser started in another folder.
  void Teclea(const std::string& path) {
    Fija_Ultima_Ruta_Tipo(kFicherosDatos, carpeta_.c_str());
    guitest::DialogScript guion;
    guion.Type(kNavegador, kNombre, path);
    EXPECT_TRUE(Comando(554));
  }

  // The program's own kinds written by the program (no other writer makes them).
  std::string Ruta_Propia() {
    const std::string rte = carpeta_ + "propia.rte";
    TRuta ruta;
    for (int i = 0; i < 3; ++i) {
      auto* b = new TBaliza(&ruta);
      b->nombre = ("R" + std::to_string(i)).c_str();
      b->posicion.lat = 41.0 + i * 0.01;
      b->posicion.lon = 2.0;
      ruta.Anyade_Baliza(b);
    }
    DString error;
    EXPECT_TRUE(ruta.Guarda_Como(rte.c_str(), error, nullptr)) << error.Text();
    return rte;
  }
  std::string Track_Propio() {
    TVolGPS track(nullptr);
    DString error;
    EXPECT_TRUE(track.Lee((testenv::FixtureDir() + "tracks/gpsbabel_two_segments.plt").c_str(), error, nullptr));
    const std::string trk = carpeta_ + "propio.trk";
    EXPECT_TRUE(track.Guarda_Como(trk.c_str(), error, nullptr)) << error.Text();
    return trk;
  }
  // A KMZ made by zip from gpsbabel's KML of points.
  std::string Kmz() {
    const std::string dir = carpeta_ + "kmz/";
    fs::create_directories(dir);
    fs::copy_file(testenv::SharedTestdata() + "gpsbabel/kml-points.kml", dir + "doc.kml",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(std::system(("cd '" + dir + "' && zip -q track.kmz doc.kml").c_str()), 0) << "zip is needed";
    return dir + "track.kmz";
  }

  std::vector<Formato> Formatos() {
    const std::string c = testenv::SharedTestdata(), f = testenv::FixtureDir(), s = testenv::SourceDir();
    const std::string mx = c + "shapelib/mexico/rivers";
    return {
        {"map definition", {s + "/data/maps/sample_relief.imp", s + "/data/maps/sample_relief.png"}, 301},
        {"OziExplorer map", {c + "mapsoft2/ms2render/o37-122.map", c + "mapsoft2/ms2render/o37-122.jpg"}, 301},
        {"shapefile", {mx + ".shp", mx + ".shx", mx + ".dbf"}, 301},
        {"OziExplorer waypoints", {c + "gpsbabel/ozi.wpt"}, 402},
        {"route", {Ruta_Propia()}, 801},
        {"GPX", {f + "elements/gpsbabel_rte.gpx"}, 0},
        {"KML track", {c + "gpsbabel/track/skydrop.kml"}, 701},
        {"KMZ", {Kmz()}, 0},
        {"track", {Track_Propio()}, 701},
        {"IGC", {c + "gpsbabel/igc2.igc"}, 701},
        {"OziExplorer track", {f + "tracks/gpsbabel_two_segments.plt"}, 701},
        {"NMEA log", {c + "gpsbabel/track/nmeadate.nmea"}, 701},
    };
  }

  // An opened shapefile: a map whose points are `esperados` (GDAL's reading in
  // degrees of WGS 84; a longitude may come on the other side of 180 degrees,
  // as the map view shows it); when `enmarcado`, the view on all of them at a
  // scale that shows them apart, as it opened and (when it is the only map)
  // after View > Show all.
  void Comprueba_Shapefile(const std::string& shp, const std::vector<std::pair<double, double>>& esperados,
                           bool enmarcado = true) {
    TChartBase* mapa = visor_.Coleccion_Mapas.Busca_Mapa(shp.c_str());
    ASSERT_NE(mapa, nullptr);
    TCjtoPolilineasCoords* p = Polilineas_Mapa(mapa);
    ASSERT_NE(p, nullptr);
    std::vector<std::pair<double, double>> leidos;
    for (int i = 0; i < p->Num_Polilineas(); ++i)
      for (int j = 0; j < p->Polilinea(i)->Num_Puntos(); ++j)
        leidos.emplace_back(p->Polilinea(i)->Punto(j).lon, p->Polilinea(i)->Punto(j).lat);
    ASSERT_EQ(leidos.size(), esperados.size());
    for (size_t i = 0; i < leidos.size(); ++i) {
      EXPECT_NEAR(std::remainder(leidos[i].first - esperados[i].first, 360.0), 0.0, 1e-6) << i;
      EXPECT_NEAR(leidos[i].second, esperados[i].second, 1e-6) << i;
    }
    if (!enmarcado) return;
    // Once as the file opened, and, alone on view, after View > Show all.
    for (const char* cuando : {"first view", "View > Show all"}) {
      SCOPED_TRACE(cuando);
      if (std::string(cuando) != "first view") {
        if (visor_.Coleccion_Mapas.Num_Mapas() > 1) break;
        EXPECT_TRUE(Comando(kCmdMuestraTodo));
      }
      Comprueba_Vista(leidos);
    }
  }

  // The view shows every point of `leidos` (longitude, latitude), apart,
  // each drawn with its symbol.
  void Comprueba_Vista(const std::vector<std::pair<double, double>>& leidos) {
    // The view shows every point, apart: their box is at least a hundredth of
    // the view's width (a lone point: the view is less than 100 km wide),
    // measured on its plane (its corners may lie past a pole).
    TRectProy caja;
    std::vector<PointI> pixeles;
    for (const auto& [lon, lat] : leidos) {
      TPuntoCoord q;
      q.lon = lon, q.lat = lat;
      // Every place, at 0 degrees, 0 degrees too.
      caja.Extiende(q, 0, false);
      ASSERT_TRUE(visor_.vista.WorldToScreen(q, pixeles.emplace_back()));
      EXPECT_TRUE(pixeles.back().x >= 0 && pixeles.back().x < 240 && pixeles.back().y >= 0 && pixeles.back().y < 320)
          << lon << " " << lat << " at " << pixeles.back().x << "," << pixeles.back().y;
    }
    const double ancho_vista = 240 / visor_.vista.GetScale(), ancho_caja = caja.Ancho();
    EXPECT_LT(ancho_vista, std::max(100 * ancho_caja, 100000.0)) << ancho_vista << " m wide for " << ancho_caja;
    // The zoom box reads the view against the map's own scale: a plain figure.
    const double zoom = visor_.Escala_Relativa();
    EXPECT_TRUE(zoom > 0.01 && zoom < 100) << zoom * 100 << "%";
    // Drawn: ink where each point is (a point's mark, a line or area through it)
    // on the map's background, the most common colour of the view.
    MemoryDC destino;
    const int fondo = Dibuja_Vista(destino).first;
    for (const PointI& pixel : pixeles) {
      int tinta = 0;
      for (int y = pixel.y - 3; y <= pixel.y + 3; ++y)
        for (int x = pixel.x - 3; x <= pixel.x + 3; ++x)
          if (x >= 0 && y >= 0 && x < 240 && y < 320 && destino.Bitmap().GetPixelValue(x, y) != fondo) ++tinta;
      EXPECT_GT(tinta, 1) << "at " << pixel.x << "," << pixel.y;
    }
  }

  // The real ways a user hands the program a file: the second start, another
  // program's "D|" request and File > Open file's browser.
  struct Camino_Apertura {
    const char* que;
    std::function<void(const std::string&)> abre;
  };
  std::vector<Camino_Apertura> Caminos_Apertura(TInterfazProgramas& interfaz) {
    return {
        {"second start",
         [this](const std::string& p) {
           visor_.Abridor().Abre_Fichero(p.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
         }},
        {"D| request",
         [&interfaz](const std::string& p) {
           bool termina = false;
           EXPECT_EQ(interfaz.Responde("D|" + p, termina), "A|");
         }},
        {"File > Open file", [this](const std::string& p) { Elige(554, kFicherosDatos, p); }},
    };
  }

  bool multiples_ = false;
};

TEST_F(AbreFormatos, EveryFormatOpensFromEveryPath) {
  REQUIRE_SHARED_TESTDATA();
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  struct Camino {
    const char* que;
    std::function<void(const Formato&, const std::string&)> abre;
  };
  const std::vector<Camino> caminos = {
      {"second start", [&](const Formato&, const std::string& p) {
         visor_.Abridor().Abre_Fichero(p.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
       }},
      {"D| request", [&](const Formato&, const std::string& p) {
         bool termina = false;
         EXPECT_EQ(interfaz.Responde("D|" + p, termina), "A|");
       }},
      {"File > Open file", [&](const Formato&, const std::string& p) { Elige(554, kFicherosDatos, p); }},
      {"path typed in the browser", [&](const Formato&, const std::string& p) { Teclea(p); }},
      {"the kind's own dialog", [&](const Formato& f, const std::string& p) {
         const int proposito = f.dialogo == 301 ? kFicherosMapas
                               : f.dialogo == 402 ? kFicherosBalizas
                               : f.dialogo == 801 ? kFicherosRutas
                                                  : kFicherosTracks;
         Elige(f.dialogo, proposito, p);
       }},
  };
  int n = 0;
  for (const Formato& f : Formatos()) {
    for (const Camino& c : caminos) {
      if (f.dialogo == 0 && std::string(c.que) == "the kind's own dialog") continue;
      SCOPED_TRACE(std::string(f.que) + " through " + c.que);
      const std::string path = Copia(f.ficheros, std::to_string(n++));
      ASSERT_EQ(Abiertos(), 0);
      c.abre(f, path);
      EXPECT_GT(Abiertos(), 0);
      EXPECT_TRUE(visor_.Cierra(false));
    }
  }
}

// A flight on the other side of the world, brought while the sample map is on
// view, takes the view to it from every way a user brings it: the track
// dialog opens it as every other way does.
TEST_F(AbreFormatos, AFarFlightTakesTheViewToItFromEveryPath) {
  REQUIRE_SHARED_TESTDATA();
  const std::string s = testenv::SourceDir() + "/data/maps/";
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> caminos = {
      {"second start", [&](const std::string& p) {
         visor_.Abridor().Abre_Fichero(p.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
       }},
      {"File > Open file", [&](const std::string& p) { Elige(554, kFicherosDatos, p); }},
      {"Tracks > Open track", [&](const std::string& p) { Elige(701, kFicherosTracks, p); }},
  };
  int n = 0;
  for (const auto& [que, abre] : caminos) {
    SCOPED_TRACE(que);
    const std::string mapa = Copia({s + "sample_relief.imp", s + "sample_relief.png"}, "mapa" + std::to_string(n));
    ASSERT_NE(visor_.Abridor().Abre_Fichero(mapa.c_str(), TAbridorFicheros::kModoAbrir), nullptr);
    abre(Copia({testenv::SharedTestdata() + "xcsoar/0asljd01.igc"}, "vuelo" + std::to_string(n++)));
    ASSERT_EQ(visor_.Coleccion_Tracks.Num_Tracks(), 1);
    TRectProy caja, visible;
    ASSERT_TRUE(visor_.Coleccion_Tracks.Track(0)->Anyade_Limites(caja, 0));
    ASSERT_TRUE(visor_.Extension_Visible(visible, 1.0));
    EXPECT_TRUE(visible.Solapa(caja)) << "the view stayed on the map";
    EXPECT_TRUE(visor_.Cierra(false));
  }
}

// Opened by its own name, a shapefile is a map whose vector map is the file,
// loaded as it opens: every feature with its attributes, within ogrinfo's
// extent.
TEST_F(AbreFormatos, AShapefileOpensAsAVectorMapWhereOgrinfoPlacesIt) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("ogrinfo")) MISSING_REFERENCE() << "gdal-bin not installed";
  const std::string mx = testenv::SharedTestdata() + "shapelib/mexico/rivers";
  const std::string shp = Copia({mx + ".shp", mx + ".shx", mx + ".dbf"}, "shp");
  auto* mapa = dynamic_cast<TMapa*>(visor_.Abridor().Abre_Fichero(shp.c_str(), TAbridorFicheros::kModoAbrir));
  ASSERT_NE(mapa, nullptr) << "the map was not opened";
  TCjtoPolilineasCoords* c = Polilineas_Mapa(mapa);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Num_Polilineas(), 30);
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int i = 0; i < c->Num_Polilineas(); ++i)
    for (int j = 0; j < c->Polilinea(i)->Num_Puntos(); ++j) {
      const TPuntoCoord p = c->Polilinea(i)->Punto(j);
      x0 = std::min(x0, p.lon), x1 = std::max(x1, p.lon), y0 = std::min(y0, p.lat), y1 = std::max(y1, p.lat);
    }
  const std::string salida = carpeta_ + "ogrinfo.txt";
  ASSERT_EQ(std::system(("ogrinfo -so -al '" + shp + "' > '" + salida + "'").c_str()), 0);
  const std::string texto = testenv::FileText(salida);
  const size_t e = texto.find("Extent: (");
  ASSERT_NE(e, std::string::npos) << texto;
  double ex0, ey0, ex1, ey1;
  ASSERT_EQ(std::sscanf(texto.c_str() + e, "Extent: (%lf, %lf) - (%lf, %lf)", &ex0, &ey0, &ex1, &ey1), 4);
  EXPECT_NEAR(x0, ex0, 1e-6);
  EXPECT_NEAR(y0, ey0, 1e-6);
  EXPECT_NEAR(x1, ex1, 1e-6);
  EXPECT_NEAR(y1, ey1, 1e-6);
  // The attributes came with it (the rivers' names from the DBF).
  EXPECT_NE(texto.find("NAME: String"), std::string::npos) << texto;
  EXPECT_GT(c->Capas().Num_Capas(), 0);
  // The view is on it and draws its rivers: more than the background shows.
  MemoryDC destino;
  EXPECT_GT(240 * 240 - Dibuja_Vista(destino).second, 200) << "the rivers are not drawn";
}

// A small shapefile made by shapelib's tools: its kind ("point", "multipoint",
// "arc", "polygon"), its records (x y pairs; "+" between the parts of one) and
// its projection file ("" none).
struct Shapefile {
  const char* que;
  const char* tipo;
  std::vector<std::string> registros;
  std::string prj;
};

constexpr const char* kPrjWgs84 =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
constexpr const char* kPrjUtm30 =
    "PROJCS[\"WGS_1984_UTM_Zone_30N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-3.0],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

// The words of a text, split at blanks.
std::vector<std::string> Palabras(const std::string& texto) {
  std::vector<std::string> palabras;
  std::istringstream flujo(texto);
  for (std::string p; flujo >> p;) palabras.push_back(p);
  return palabras;
}

// Each shapefile through the opener's real ways (another program's "D|"
// request, the second start): a map whose points are those GDAL reads from it
// (in degrees of WGS 84), the view on all of them at a scale that shows them
// apart, and the points drawn with their symbol. A file in metres without a
// projection file says so.
TEST_F(AbreFormatos, EveryShapefileOpensWhereOgrinfoPlacesIt) {
  for (const char* herramienta : {"ogr2ogr", "shpcreate", "shpadd"})
    if (!testenv::HaveTool(herramienta)) MISSING_REFERENCE() << herramienta << " not installed";
  const std::vector<Shapefile> casos = {
      {"two points west of Greenwich", "point", {"-3.71 40.42", "-3.60 40.51"}, ""},
      {"two points east, south", "point", {"151.2093 -33.8688", "151.25 -33.80"}, ""},
      {"points in Europe with a .prj", "point", {"2.17 41.38", "2.27 41.48", "2.05 41.30"}, kPrjWgs84},
      {"one point", "point", {"-58.38 -34.60"}, ""},
      {"one multipoint record", "multipoint", {"-70.6 -33.4 -70.5 -33.5 -70.7 -33.45"}, ""},
      {"lines east, north", "arc", {"13.40 52.52 13.45 52.50 13.50 52.53", "13.38 52.49 13.41 52.47"}, ""},
      {"a polygon west, south", "polygon", {"-47.9 -15.8 -47.8 -15.8 -47.8 -15.7 -47.9 -15.7 -47.9 -15.8"}, ""},
      {"lines in UTM with a .prj", "arc", {"440000 4470000 441000 4471000 442500 4470500"}, kPrjUtm30},
      // Places across 180 degrees over 150 degrees and more, far north and
      // far south, and 85 degrees either side of the equator.
      {"two points 150 degrees apart across 180", "point", {"139.7 -10", "-70.7 10"}, ""},
      {"two points 170 degrees apart across 180", "point", {"95 -10", "-95 10"}, ""},
      {"Arctic stations", "point", {"-62.35 82.50", "11.93 78.92", "-16.67 81.60"}, ""},
      {"85 degrees north and south", "point", {"10 85", "-60 -85", "0 0"}, ""},
      {"Antarctic stations", "point", {"166.67 -77.85", "106.84 -78.46", "-68.13 -67.57"}, ""},
  };
  // Another program's request and the second start, on an empty view and on the
  // sample map (in Sweden) as the program shows it at its first start.
  struct Camino {
    const char* que;
    bool peticion, sobre_muestra;
  };
  const Camino caminos[] = {{"D| request", true, false},
                            {"second start", false, false},
                            {"D| request, the sample map on view", true, true},
                            {"second start, the sample map on view", false, true}};
  const std::string muestra = testenv::SourceDir() + "/data/maps/sample_relief.imp";
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  int n = 0;
  for (const Shapefile& c : casos) {
    const std::string dir = carpeta_ + "shp" + std::to_string(n++) + "/";
    fs::create_directories(dir);
    const std::string base = dir + "capa";
    ASSERT_EQ(std::system(("shpcreate '" + base + "' " + c.tipo).c_str()), 0);
    for (const std::string& r : c.registros) ASSERT_EQ(std::system(("shpadd '" + base + "' " + r).c_str()), 0);
    if (!c.prj.empty()) std::ofstream(base + ".prj") << c.prj;
    // GDAL's reading of the file in degrees (a file without projection file is in degrees).
    const std::string csv = carpeta_ + "ogr.csv";
    const std::string fuente = c.prj.empty() ? " -s_srs '+proj=longlat +datum=WGS84'" : "";
    ASSERT_EQ(std::system(("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT" + fuente + " -t_srs '+proj=longlat +datum=WGS84' '" +
                           csv + "' '" + base + ".shp'")
                              .c_str()),
              0);
    const std::vector<std::pair<double, double>> esperados = visortest::Pares_Wkt(testenv::FileText(csv));
    fs::remove(csv);
    ASSERT_FALSE(esperados.empty());
    for (const Camino& camino : caminos) {
      SCOPED_TRACE(std::string(c.que) + " through " + camino.que);
      if (camino.sobre_muestra)
        ASSERT_NE(visor_.Abridor().Abre_Fichero(muestra.c_str(), TAbridorFicheros::kModoAbrir), nullptr);
      if (camino.peticion) {
        bool termina = false;
        EXPECT_EQ(interfaz.Responde("D|" + base + ".shp", termina), "A|");
      } else {
        visor_.Abridor().Abre_Fichero((base + ".shp").c_str(),
                                      TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
      }
      Comprueba_Shapefile(base + ".shp", esperados);
      EXPECT_TRUE(visor_.Cierra(false));
    }
  }
}

// The shapefiles of tests/data/vector/world (written by world_shapefiles.py
// there): across 180 degrees and around the world, and with the projection
// files of ETRS89, GDA94, GDA2020, NAD83 and the national grids in ESRI's and
// OGC's spelling. Each opens through another program's "D|" request, the
// second start and File > Open file where ogr2ogr puts it in degrees of WGS 84,
// the file's datum taken to WGS 84 by the program's own shift (its datum
// list's three parameters, given to ogr2ogr), and the view goes to it. The
// datum and projection read are the file's: a national grid is that grid.
struct CasoMundo {
  const char* fichero;
  const char* datum;  // the program's datum the file is on
  int proyeccion;     // the map's projection type read from the .prj; -1 none (degrees)
  // Framed by the view: places round the world are wider than the test's
  // 240-pixel view shows at its smallest scale (a pixel for 100 km).
  bool enmarcado = true;
};
const CasoMundo kCasosMundo[] = {
    {"fiji_points", "WGS 84", -1},
    {"fiji_points_prj", "WGS 84", -1},
    {"world_cities", "WGS 84", -1, false},
    {"bering_line", "WGS 84", -1},
    {"aleutian_multipoint", "WGS 84", -1},
    {"line_270_degrees", "WGS 84", -1, false},
    {"polygons_either_side", "WGS 84", -1},
    // Its ring's sides run from 179.8 to -179.9 on the plane, as GDAL reads it:
    // a sliver round the world.
    {"taveuni_polygon_across", "WGS 84", -1, false},
    {"etrs89_points_esri", "ETRS89", -1},
    {"etrs89_points_ogc", "ETRS89", -1},
    {"etrs89_utm30_esri", "ETRS89", kProyUTM},
    {"etrs89_utm33_ogc", "ETRS89", kProyUTM},
    {"gda94_points_esri", "GDA94", -1},
    {"gda94_mga55_esri", "GDA94", kProyUTM},
    {"gda94_mga56_ogc", "GDA94", kProyUTM},
    {"gda2020_points_esri", "GDA2020", -1},
    {"gda2020_mga50_ogc", "GDA2020", kProyUTM},
    {"nad83_points_esri", "NAD83", -1},
    {"nad83_points_ogc", "NAD83", -1},
    {"nad83_utm17_esri", "NAD83", kProyUTM},
    {"bng_lines_esri", "Ord Srvy Grt Britn", kProyBNG},
    {"bng_polygon_ogc", "Ord Srvy Grt Britn", kProyBNG},
    {"ntf_lambert2e_esri", "NTF France", kProyLambertII},
    {"ntf_lambert2e_ogc", "NTF France", kProyLambertII},
    {"lambert93_esri", "RGF93", kProyLambert2SP},
    {"lambert93_ogc", "RGF93", kProyLambert2SP},
    {"irish_grid_esri", "Ireland 1965", kProyIrish},
    {"places_24_degrees", "WGS 84", -1},
    {"countries", "WGS 84", -1, false},
    {"countries_without_antarctica", "WGS 84", -1, false},
    {"antarctica", "WGS 84", -1, false},
    {"points_at_180_either_side", "WGS 84", -1, false},
    {"band_round_the_world", "WGS 84", -1, false},
    {"band_179_degrees_either_side", "WGS 84", -1, false},
    {"line_from_180_west_to_180_east", "WGS 84", -1, false},
    {"line_340_degrees", "WGS 84", -1, false},
    {"poles_and_origin", "WGS 84", -1, false},
    {"origin_and_10_degrees", "WGS 84", -1},
    {"points_across_180_far_apart", "WGS 84", -1, false},
};

// Where ogr2ogr puts the points of the table's file `c`, in degrees of WGS 84,
// its datum taken to WGS 84 by the program's own shift.
std::vector<std::pair<double, double>> Esperados_Mundo(const CasoMundo& c, const std::string& carpeta) {
  const std::string origen = testenv::FixtureDir() + "vector/world/" + c.fichero;
  const int datum = FindDatumByName(c.datum);
  EXPECT_GE(datum, 0);
  if (datum < 0) return {};
  // GDAL's reading, its datum shift replaced by the program's.
  std::string fuente = "+proj=longlat +datum=WGS84";
  if (fs::exists(origen + ".prj")) {
    const std::string proj4 = carpeta + "proj4.txt";
    EXPECT_EQ(std::system(("gdalsrsinfo -o proj4 '" + origen + ".prj' > '" + proj4 + "'").c_str()), 0);
    std::string texto = testenv::FileText(proj4), limpio;
    for (const std::string& t : Palabras(texto))
      if (t.rfind("+datum=", 0) != 0 && t.rfind("+towgs84=", 0) != 0 && t.rfind("+ellps=", 0) != 0) limpio += t + " ";
    const TDatum& d = DatumAt(datum);
    char cola[200];
    std::snprintf(cola, sizeof cola, "+a=%.17g +rf=%.17g +towgs84=%.17g,%.17g,%.17g", d.a, d.inv_aplanamiento, d.dx,
                  d.dy, d.dz);
    fuente = limpio + cola;
  }
  // A geometry's CSV gives the longitude first; ogr2ogr writes EPSG:4326 so.
  const std::string csv = carpeta + "ogr.csv";
  EXPECT_EQ(std::system(("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT -s_srs '" + fuente + "' -t_srs EPSG:4326 '" + csv +
                         "' '" + origen + ".shp'")
                            .c_str()),
            0)
      << fuente;
  std::vector<std::pair<double, double>> esperados = visortest::Pares_Wkt(testenv::FileText(csv));
  fs::remove(csv);
  EXPECT_FALSE(esperados.empty());
  return esperados;
}

class AbreFormatosMundo : public AbreFormatos, public testing::WithParamInterface<CasoMundo> {
 protected:
  // The table's file `c` opened by `abre` from a copy in its own folder, checked
  // against `esperados` and closed.
  void Abre_Caso(const CasoMundo& c, const std::vector<std::pair<double, double>>& esperados,
                 const std::function<void(const std::string&)>& abre) {
    const std::string origen = testenv::FixtureDir() + "vector/world/" + c.fichero;
    std::vector<std::string> ficheros = {origen + ".shp", origen + ".shx", origen + ".dbf"};
    if (fs::exists(origen + ".prj")) ficheros.push_back(origen + ".prj");
    const std::string shp = Copia(ficheros, "world" + std::to_string(copias_++));
    abre(shp);
    Comprueba_Shapefile(shp, esperados, c.enmarcado);
    if (auto* mapa = dynamic_cast<TMapa*>(visor_.Coleccion_Mapas.Busca_Mapa(shp.c_str()))) {
      TProyeccion proyeccion;
      if (mapa->adjunto) mapa->adjunto->Retorna_Proyeccion_Mapa(proyeccion);
      EXPECT_EQ(proyeccion.Tipo(), c.proyeccion);
      // The map's frame holds every place, also those at the corners of a
      // grid's box (whose parallels and meridians curve).
      for (const auto& [lon, lat] : esperados) {
        TPuntoCoord q;
        q.lon = lon, q.lat = lat;
        vector2D pixel;
        ASSERT_TRUE(mapa->Coord_a_Pixel(q, pixel));
        EXPECT_TRUE(pixel.x > -0.5 && pixel.y > -0.5 && pixel.x < mapa->ancho + 0.5 && pixel.y < mapa->alto + 0.5)
            << lon << " " << lat << " at " << pixel.x << "," << pixel.y << " of " << mapa->ancho << " x " << mapa->alto;
      }
    }
    EXPECT_TRUE(visor_.Cierra(false));
  }
  int copias_ = 0;
};

TEST_P(AbreFormatosMundo, LandsWhereOgr2ogrPutsIt) {
  for (const char* herramienta : {"ogr2ogr", "gdalsrsinfo"})
    if (!testenv::HaveTool(herramienta)) MISSING_REFERENCE() << herramienta << " not installed";
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  const std::vector<std::pair<double, double>> esperados = Esperados_Mundo(GetParam(), carpeta_);
  ASSERT_FALSE(esperados.empty());
  for (const Camino_Apertura& camino : Caminos_Apertura(interfaz)) {
    SCOPED_TRACE(camino.que);
    Abre_Caso(GetParam(), esperados, camino.abre);
  }
}

// The whole table in one viewer, one file after another through the three ways
// in turn, each framed as in a fresh viewer: the view's shift was kept from map
// to map without its scroll offset and grew with each zoom, until a dozen files
// on its rounding put the view off the map (and its extent past the int range).
TEST_F(AbreFormatosMundo, OneAfterAnotherInOneViewer) {
  for (const char* herramienta : {"ogr2ogr", "gdalsrsinfo"})
    if (!testenv::HaveTool(herramienta)) MISSING_REFERENCE() << herramienta << " not installed";
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  const std::vector<Camino_Apertura> caminos = Caminos_Apertura(interfaz);
  int n = 0;
  for (const CasoMundo& c : kCasosMundo) {
    SCOPED_TRACE(c.fichero);
    const std::vector<std::pair<double, double>> esperados = Esperados_Mundo(c, carpeta_);
    ASSERT_FALSE(esperados.empty());
    const Camino_Apertura& camino = caminos[n++ % caminos.size()];
    SCOPED_TRACE(camino.que);
    Abre_Caso(c, esperados, camino.abre);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapefiles, AbreFormatosMundo, testing::ValuesIn(kCasosMundo),
                         [](const testing::TestParamInfo<CasoMundo>& i) { return std::string(i.param.fichero); });

// A shapefile whose coordinates are not degrees and which has no projection
// file cannot be placed: the request is answered with that, and nothing opens.
TEST_F(AbreFormatos, AShapefileInMetresWithoutProjectionFileSaysSo) {
  if (!testenv::HaveTool("shpcreate") || !testenv::HaveTool("shpadd")) MISSING_REFERENCE() << "shapelib's tools";
  const std::string base = carpeta_ + "utm";
  ASSERT_EQ(std::system(("shpcreate '" + base + "' arc").c_str()), 0);
  ASSERT_EQ(std::system(("shpadd '" + base + "' 440000 4470000 441000 4471000 442500 4470500").c_str()), 0);
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  bool termina = false;
  EXPECT_EQ(interfaz.Responde("D|" + base + ".shp", termina),
            "G|Error:The coordinates of utm.shp are not degrees and it has no projection file (.prj)");
  EXPECT_EQ(visor_.Coleccion_Mapas.Num_Mapas(), 0);
}

// A compressed IGC file that inflates to far more than any flight log (a
// decompression bomb: 100 MB of one B record, 100 KB compressed) asked for by
// another program: the answer is the error naming the file, and nothing opens.
// It came after a minute and 2 GB of memory, without the file's name.
TEST_F(AbreFormatos, ACompressedBombIsRefusedNamingTheFile) {
  if (!testenv::HaveTool("gzip")) MISSING_REFERENCE() << "gzip not installed";
  const std::string bomba = carpeta_ + "bomba.igz";
  ASSERT_EQ(std::system(("yes B1038485346234N02025149EA0000000867000008 | head -c 100M | gzip -1 > '" + bomba + "'")
                            .c_str()),
            0);
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  bool termina = false;
  const std::string respuesta = interfaz.Responde("D|" + bomba, termina);
  EXPECT_EQ(respuesta.rfind("G|Error:" + bomba + ": Compressed file too large", 0), 0u) << respuesta;
  EXPECT_EQ(Abiertos(), 0);
}

// `origen` packed with gzip `veces` times over into `destino`, as the user's
// own gzip packs it.
void Empaqueta(const std::string& origen, const std::string& destino, int veces) {
  std::string orden = "gzip -c < '" + origen + "'";
  for (int i = 1; i < veces; ++i) orden += " | gzip -c";
  ASSERT_EQ(std::system((orden + " > '" + destino + "'").c_str()), 0);
}

// A KMZ of one member, doc.kml, with the bytes of `kml`, zipped by zip.
void Kmz_De(const std::string& kml, const std::string& kmz) {
  const fs::path dir = fs::path(kmz).parent_path() / "doc";
  fs::create_directories(dir);
  fs::copy_file(kml, dir / "doc.kml", fs::copy_options::overwrite_existing);
  ASSERT_EQ(std::system(("cd '" + dir.string() + "' && zip -q '" + kmz + "' doc.kml").c_str()), 0);
}

// Files packed once more than their kind says open as their unpacked selves
// from every path: a KMZ whose KML document was packed with gzip gives the
// places its KML gives, an IGC log packed twice every fix of the log. The KMZ
// was refused with a bare "Err6", the IGC opened without a single fix.
TEST_F(AbreFormatos, FilesPackedOnceMoreOpenFromEveryPathAsTheirUnpackedSelves) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gzip") || !testenv::HaveTool("zip")) MISSING_REFERENCE() << "gzip and zip are needed";
  const std::string c = testenv::SharedTestdata();
  // What the files give unpacked.
  ASSERT_EQ(visor_.Abridor().Abre_Fichero(Kmz().c_str(), TAbridorFicheros::kModoAbrir), nullptr);
  const int lugares = Abiertos();
  ASSERT_GT(lugares, 1);
  ASSERT_TRUE(visor_.Cierra(false));
  TVolGPS vuelo(nullptr);
  DString error;
  ASSERT_TRUE(vuelo.Lee((c + "xcsoar/0asljd01.igc").c_str(), error, nullptr)) << error.Text();
  ASSERT_GT(vuelo.Num_Puntos(), 100);

  Empaqueta(c + "gpsbabel/kml-points.kml", carpeta_ + "doc.kml.gz", 1);
  Kmz_De(carpeta_ + "doc.kml.gz", carpeta_ + "empaquetado.kmz");
  Empaqueta(c + "xcsoar/0asljd01.igc", carpeta_ + "dos_veces.igc", 2);
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> caminos = {
      {"second start", [&](const std::string& p) {
         visor_.Abridor().Abre_Fichero(p.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
       }},
      {"D| request", [&](const std::string& p) {
         bool termina = false;
         EXPECT_EQ(interfaz.Responde("D|" + p, termina), "A|");
       }},
      {"File > Open file", [&](const std::string& p) { Elige(554, kFicherosDatos, p); }},
  };
  int n = 0;
  for (const auto& [que, abre] : caminos) {
    SCOPED_TRACE(que);
    abre(Copia({carpeta_ + "empaquetado.kmz"}, "kmz" + std::to_string(n)));
    EXPECT_EQ(Abiertos(), lugares);
    ASSERT_TRUE(visor_.Cierra(false));
    abre(Copia({carpeta_ + "dos_veces.igc"}, "igc" + std::to_string(n++)));
    ASSERT_EQ(visor_.Coleccion_Tracks.Num_Tracks(), 1);
    TVolGPS* abierto = visor_.Coleccion_Tracks.Track(0);
    ASSERT_EQ(abierto->Num_Puntos(), vuelo.Num_Puntos());
    for (int i = 0; i < vuelo.Num_Puntos(); i += vuelo.Num_Puntos() / 7) {
      EXPECT_EQ(abierto->puntos[i].posicion.lat, vuelo.puntos[i].posicion.lat) << i;
      EXPECT_EQ(abierto->puntos[i].posicion.lon, vuelo.puntos[i].posicion.lon) << i;
      EXPECT_EQ(abierto->puntos[i].Segundos(), vuelo.puntos[i].Segundos()) << i;
    }
    ASSERT_TRUE(visor_.Cierra(false));
  }
}

// Two GPX files of waypoints, routes and tracks, whose routes and tracks go by
// the same names ("R0", "R1", "ACTIVE LOG", as receivers name them): the
// second file's open beside the first's, each still its own file's, from
// every way a user opens a file; only the same file opened again adds nothing.
TEST_F(AbreFormatos, RoutesAndTracksOfTheSameNamesFromAnotherFileOpenBesideTheFirst) {
  const auto Gpx = [&](const std::string& nombre, double lat) {
    std::ostringstream o;
    o.precision(9);
    o << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      << " <wpt lat=\"" << lat << "\" lon=\"2.0\"><name>W" << nombre << "</name></wpt>\n";
    for (int r = 0; r < 2; ++r) {
      o << " <rte><name>R" << r << "</name>\n";
      for (int i = 0; i < 2; ++i)
        o << "  <rtept lat=\"" << lat + 0.01 * r << "\" lon=\"" << 2.0 + 0.01 * i << "\"><name>P" << r << i << "</name></rtept>\n";
      o << " </rte>\n";
    }
    o << " <trk><name>ACTIVE LOG</name><trkseg>\n";
    for (int i = 0; i < 3; ++i)
      o << "  <trkpt lat=\"" << lat + 0.02 << "\" lon=\"" << 2.0 + 0.01 * i << "\"><time>2024-07-01T10:0" << i
        << ":00Z</time></trkpt>\n";
    o << " </trkseg></trk>\n</gpx>\n";
    const std::string path = carpeta_ + nombre + ".gpx";
    std::ofstream(path) << o.str();
    return path;
  };
  const std::string a = Gpx("alba", 41.0), b = Gpx("bruma", 41.5);
  // The file each open route and track was read from, in the collections' order.
  const auto Origenes = [&] {
    std::vector<std::string> o;
    for (int i = 0; i < visor_.Coleccion_Rutas.Num_Rutas(); ++i) {
      const TRuta* r = visor_.Coleccion_Rutas.Ruta(i);
      o.push_back(std::string(r->Nombre().Text()) + " " +
                  fs::path(r->Comun_Propio() != nullptr ? r->Comun_Propio()->Fichero().Text() : "?").stem().string());
    }
    for (int i = 0; i < visor_.Coleccion_Tracks.Num_Tracks(); ++i) {
      const TVolGPS* t = visor_.Coleccion_Tracks.Track(i);
      o.push_back(std::string(t->Nombre().Text()) + " " +
                  fs::path(t->Comun_Propio() != nullptr ? t->Comun_Propio()->Fichero().Text() : "?").stem().string());
    }
    return o;
  };
  const std::vector<std::string> esperados = {"R0 alba", "R1 alba", "R0 bruma", "R1 bruma",
                                              "ACTIVE LOG alba", "ACTIVE LOG bruma"};
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  for (const Camino_Apertura& camino : Caminos_Apertura(interfaz)) {
    SCOPED_TRACE(camino.que);
    camino.abre(a);
    camino.abre(b);
    EXPECT_EQ(Origenes(), esperados);
    camino.abre(a);
    EXPECT_EQ(Origenes(), esperados) << "the same file opened again adds nothing";
    int balizas = 0;
    for (int i = 0; i < visor_.Coleccion_Balizas.Num_Balizas(); ++i)
      balizas += visor_.Coleccion_Balizas.Balizas(i)->Num_Balizas();
    EXPECT_EQ(balizas, 2) << "nor its waypoints";
    ASSERT_TRUE(visor_.Cierra(false));
  }
}

// A packed file that cannot be read is refused with a text that names the file
// and says why: in the answer to another program's D|, and in the box of a
// second start and of File > Open file. Damaged and truncated gzip logs were
// refused without the file's name, a log packed five times over opened with no
// fix, and KMZ documents that are not KML were refused with a bare "Err6".
TEST_F(AbreFormatos, APackedFileThatCannotBeReadIsRefusedNamingTheFileAndTheReason) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gzip") || !testenv::HaveTool("zip")) MISSING_REFERENCE() << "gzip and zip are needed";
  Instala_Ficheros_Dialogos(visor_);
  const std::string c = testenv::SharedTestdata();
  // A gzip stream with bytes of its deflate data changed, and one cut in half.
  const auto estropea = [](const std::string& path, bool corta) {
    std::string b = testenv::FileText(path);
    ASSERT_GT(b.size(), 200u);
    if (corta) b.resize(b.size() / 2);
    else
      for (size_t i = 40; i < 60; ++i) b[i] = static_cast<char>(b[i] ^ 0x5A);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
  };
  Empaqueta(c + "gpsbabel/igc2.igc", carpeta_ + "danyado.igz", 1);
  estropea(carpeta_ + "danyado.igz", false);
  Empaqueta(c + "gpsbabel/igc2.igc", carpeta_ + "cortado.igz", 1);
  estropea(carpeta_ + "cortado.igz", true);
  Empaqueta(c + "gpsbabel/igc2.igc", carpeta_ + "cinco_veces.igc", 5);
  Empaqueta(c + "gpsbabel/kml-points.kml", carpeta_ + "doc.kml.gz", 1);
  estropea(carpeta_ + "doc.kml.gz", false);
  Kmz_De(carpeta_ + "doc.kml.gz", carpeta_ + "danyado.kmz");
  std::ofstream(carpeta_ + "texto.txt") << "Not a KML document at all\n";
  Kmz_De(carpeta_ + "texto.txt", carpeta_ + "texto.kmz");
  const std::vector<std::pair<std::string, std::string>> casos = {
      // The file, and what the refusal says after its path.
      {"danyado.igz", ": Damaged compressed file"},
      {"cortado.igz", ": Truncated compressed file"},
      {"cinco_veces.igc", ": packed with gzip more than 4 times over"},
      {"danyado.kmz", ": Damaged compressed file"},
      {"texto.kmz", " cannot be read: text before the document element (Err6)"},
  };
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  int n = 0;
  for (const auto& [fichero, motivo] : casos) {
    for (const char* camino : {"second start", "D| request", "File > Open file"}) {
      SCOPED_TRACE(fichero + " through " + camino);
      const std::string path = Copia({carpeta_ + fichero}, std::to_string(n++));
      // A KMZ names its document in the archive.
      const std::string texto = (fs::path(path).extension() == ".kmz" ? "doc.kml in " : "") + path + motivo;
      if (std::string(camino) == "D| request") {
        bool termina = false;
        const std::string respuesta = interfaz.Responde("D|" + path, termina);
        EXPECT_EQ(respuesta.rfind("G|Error:", 0), 0u) << respuesta;
        EXPECT_NE(respuesta.find(texto), std::string::npos) << respuesta;
      } else {
        guitest::DialogScript guion;
        if (std::string(camino) == "File > Open file") {
          Fija_Ultima_Ruta_Tipo(kFicherosDatos, fs::path(path).parent_path().string().c_str());
          guion.Act(kNavegador, guitest::ChooseRow(fs::path(path).filename().string()));
        }
        guion.Press(167, texto, platform::kIdOk);
        if (std::string(camino) == "File > Open file") EXPECT_TRUE(Comando(554));
        else visor_.Abridor().Abre_Fichero(path.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
      }
      EXPECT_EQ(Abiertos(), 0);
    }
  }
}

// While another program's request reads a long packed log behind the progress
// dialog, the user opens a KMZ that is no KML and a second request asks for a
// damaged log:
// the user is told in a box, the second program in its answer, and the first
// request's answer (cancelled here) holds neither. The first request's place for
// errors took the user's and lost its own after the second request.
std::function<void()> g_durante_el_progreso;
TEST_F(AbreFormatos, OpensTakenWhileARequestShowsItsProgressTellTheirOwnErrors) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gzip")) MISSING_REFERENCE() << "gzip not installed";
  Instala_Ficheros_Dialogos(visor_);
  const std::string largo = carpeta_ + "largo.igz", roto = carpeta_ + "roto.kmz", otro = carpeta_ + "otro.igz";
  ASSERT_EQ(std::system(("(printf 'AXXX\\r\\nHFDTE010724\\r\\n'; yes B1038485346234N02025149EA0000000867 | "
                         "head -n 1700000) | gzip -1 > '" + largo + "'").c_str()),
            0);
  std::ofstream(carpeta_ + "texto.txt") << "Not a KML document at all\n";
  Kmz_De(carpeta_ + "texto.txt", roto);
  Empaqueta(testenv::SharedTestdata() + "gpsbabel/igc2.igc", otro, 1);
  std::string b = testenv::FileText(otro);
  b.resize(b.size() / 2);
  std::ofstream(otro, std::ios::binary | std::ios::trunc) << b;
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  std::string segunda;
  g_durante_el_progreso = [&] {
    guitest::DialogScript guion;
    guion.Press(167, "doc.kml in " + roto + " cannot be read", platform::kIdOk);
    visor_.Abridor().Abre_Fichero(roto.c_str(), TAbridorFicheros::kModoAbrir);
    bool termina = false;
    segunda = interfaz.Responde("D|" + otro, termina);
  };
  // The progress dialog: runs the opens above, then cancels the reading and waits for its end.
  const DialogoProcesoLento antes = Instala_Dialogo_Proceso_Lento(+[](TMonitorProc* m, const char*, const char*,
                                                                      bool& abandonar) {
    abandonar = false;
    if (g_durante_el_progreso) std::exchange(g_durante_el_progreso, nullptr)();
    m->Cancel();
    return testenv::WaitUntil([m] { return m->IsFinished(); });
  });
  bool termina = false;
  const std::string primera = interfaz.Responde("D|" + largo, termina);
  Instala_Dialogo_Proceso_Lento(antes);
  EXPECT_FALSE(g_durante_el_progreso) << "no progress dialog";
  EXPECT_EQ(segunda, "G|Error:" + otro + ": Truncated compressed file");
  EXPECT_EQ(primera.rfind("G|Error:", 0), 0u) << primera;
  EXPECT_EQ(primera.find("Truncated"), std::string::npos) << primera;
  EXPECT_EQ(primera.find("doc.kml"), std::string::npos) << primera;
  EXPECT_EQ(Abiertos(), 0);
}

// The progress dialog of the tests below: it is given the monitor of the read.
std::function<void(TMonitorProc*)> g_progreso;

// The bytes the program's allocations hold now: the sanitizer's count where
// one runs (it keeps the memory itself), else the C library's.
size_t Memoria_En_Uso() {
  if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A KMZ whose document is one long element, opened by the user: the bar follows
// the bytes inflated inside the element, Cancel stops the reading there (a
// comment) or while the element becomes a track (a line), the read ends before
// the answer, nothing is opened, and the user is told once, as every cancelled
// operation tells it. A document that would build more than its bytes may hold
// is refused with its reason, the read ending there: what follows is not read,
// and what the read built is freed before the refusal shows. The bar stayed
// empty, Cancel was not heard until the runner gave up on the read 20 s later,
// and the file opened all the same; the refused read went on to the end of
// the document, holding what it had built.
TEST_F(AbreFormatos, AKmzOfOneLongElementShowsItsProgressAndStopsOnCancel) {
  if (!testenv::HaveTool("python3")) MISSING_REFERENCE() << "python3 not installed";
  Instala_Ficheros_Dialogos(visor_);
  static std::string mensaje;
  const DialogoProcesoLento antes = Instala_Dialogo_Proceso_Lento(+[](TMonitorProc* m, const char* texto, const char*,
                                                                      bool& abandonar) {
    abandonar = false;
    mensaje = texto;
    g_progreso(m);
    return true;
  });
  struct Caso {
    const char* tipo;
    int cuenta;       // MiB of comment or coordinates
    int cancela;      // cancel once the bar is this many bytes before the end; -1: never
    const char* dice;  // the box's text
    int cola;          // MiB of comment after the long element
  };
  constexpr int kBloque = 1 << 16;
  const std::string cancelado = LanguageText("ZarerADE", 81).Text();
  const Caso casos[] = {
      {"comment", 64, 32 << 20, cancelado.c_str(), 0},
      {"line", 600000, 2 * kBloque, cancelado.c_str(), 0},
      {"zeros", 6000000, -1, "its elements would take more than 512 MB of memory; it is not read", 64},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    const std::string kmz = carpeta_ + c.tipo + ".kmz";
    ASSERT_EQ(std::system(("python3 '" + testenv::FixtureDir() + "elements/make_long_kmz.py' '" + kmz + "' " +
                           c.tipo + " " + std::to_string(c.cuenta) + " " + std::to_string(c.cola))
                              .c_str()),
              0);
    int total = -1, visto = -1;
    bool terminado = false;
    g_progreso = [&](TMonitorProc* m) {
      if (c.cancela < 0) {
        // Read to its end, or to its refusal. Millions of points take a
        // minute or two on a busy machine: the bound only stops a read that
        // never ends.
        terminado = testenv::WaitUntil([m] { return m->IsFinished(); }, std::chrono::minutes(6));
        total = m->Total();
        visto = m->Position();
        return;
      }
      testenv::WaitUntil(
          [&] { return m->IsFinished() || (m->Total() > 10 && m->Position() >= m->Total() - c.cancela); });
      total = m->Total();
      visto = m->Position();
      m->Cancel();
      // Far less than the runner waits before it gives up on a read.
      terminado = testenv::WaitUntil([m] { return m->IsFinished(); }, std::chrono::milliseconds(15000));
    };
    guitest::DialogScript guion;
    const size_t antes_de_leer = Memoria_En_Uso();
    size_t en_la_caja = 0;
    guion.Act(167, [&](platform::Dialog& d) {
      en_la_caja = Memoria_En_Uso();
      d.Press(platform::kIdOk);
    }, c.dice);
    visor_.Abridor().Abre_Fichero(kmz.c_str(), TAbridorFicheros::kModoAbrir);
    guion.Verify();
    // The box names the file, not its whole path, which it cut.
    EXPECT_EQ(mensaje, std::string("Loading ") + c.tipo + ".kmz");
    EXPECT_TRUE(terminado) << "the read went on after Cancel";
    if (c.cancela >= 0) {
      EXPECT_GT(visto, 0) << "an empty bar";
      EXPECT_LT(visto, total) << "the bar moved only at the end";
    } else {
      EXPECT_LT(visto, total - (c.cola << 19)) << "the refused read went on over what follows the element";
    }
    // Less than the long element's text: nothing the read built waits with the box.
    EXPECT_LT(en_la_caja, antes_de_leer + (16u << 20)) << "held while the box shows: " << ((en_la_caja - antes_de_leer) >> 20) << " MB";
    EXPECT_EQ(Abiertos(), 0);
    EXPECT_EQ(Procesos_Lentos_Abandonados(), 0);
    std::remove(kmz.c_str());
  }
  Instala_Dialogo_Proceso_Lento(antes);
}

// A GPX file of a very long name (150 characters, the longest run without a
// blank as wide as the box several times over) handed to the opener (a second
// start's argument; a "D|" request holds 200 bytes, less than its path) on a
// clock on which every wait overruns, so the program's own progress
// box comes: its message names the file whole, wrapped in its box, every line
// inside the box's width and all of them inside its height, and the text,
// bar and Cancel below it inside the box. Before, the message was one line
// 16 pixels high that cut the name at the box's right edge.
TEST_F(AbreFormatos, AFileOfAVeryLongNameIsNamedWholeInItsProgressBox) {
  const DialogoProcesoLento anterior = Instala_Dialogo_Proceso_Lento(nullptr);
  Instala_Dialogos_Progreso();
  testenv::LoadedClock reloj;
  platform::ScopedClock cargado(reloj);
  const std::string sin_blancos =
      "Travesia_Pirenaica_GR11_etapa_03_de_Candanchu_a_Sallent_de_Gallego_por_el_Ibon_de_Estanes_y_el_Puerto_de_"
      "Somport_grabadas_con_el_GPS_del_club_2024.gpx";
  const std::string con_blancos =
      "Travesia Pirenaica GR11 etapa 03 de Candanchu a Sallent de Gallego por el Ibon de Estanes y el Puerto de "
      "Somport grabadas con el GPS del club 2024.gpx";
  for (const std::string& nombre : {sin_blancos, con_blancos}) {
    SCOPED_TRACE(nombre);
    ASSERT_EQ(nombre.size(), 150u);
    const std::string path = carpeta_ + nombre;
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<wpt lat=\"40.2\" lon=\"-105.2\">"
                           "<name>Somport</name></wpt>\n</gpx>\n";
    std::string mensaje;
    std::vector<std::string> lineas;
    guitest::DialogScript guion;
    guion.Act(
        kDialogoProgreso,
        [&](Dialog& d) {
          platform::WindowSystem& ws = d.Windows();
          mensaje = d.ItemText(kProgresoMensaje);
          const platform::Rect caja = ws.WindowRect(d.Item(kProgresoMensaje)), cliente = d.ClientRect();
          // The lines the box's text takes in the dialogs' font at its width.
          const auto letra = TFont::Create({"Arial", platform::kDialogFontHeight * d.Scale(), 400});
          ASSERT_NE(letra, nullptr);
          const int n = static_cast<int>(mensaje.size());
          for (const TextLine& l : LayOutText(*letra, mensaje.c_str(), n, caja.Width(), kDtWordBreak | kDtBreakWords)) {
            lineas.push_back(mensaje.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.length)));
            EXPECT_LE(letra->TextWidth(mensaje.c_str() + l.start, l.length), caja.Width()) << lineas.back();
          }
          EXPECT_GT(lineas.size(), 2u);
          EXPECT_LE(static_cast<int>(lineas.size()) * letra->Height(), caja.Height());
          int encima = caja.bottom;
          for (const int id : {static_cast<int>(kProgresoTexto), static_cast<int>(kProgresoBarra), platform::kIdCancel}) {
            const platform::Rect r = ws.WindowRect(d.Item(id));
            EXPECT_GE(r.top, encima) << id;
            EXPECT_LE(r.bottom, cliente.bottom) << id;
            EXPECT_GE(r.left, 0) << id;
            EXPECT_LE(r.right, cliente.right) << id;
            encima = r.bottom;
          }
        },
        "", true);
    visor_.Abridor().Abre_Fichero(path.c_str(), TAbridorFicheros::kModoAbrir);
    guion.Verify();
    EXPECT_EQ(mensaje, "Loading " + nombre);
    std::string junto;
    for (const std::string& l : lineas) junto += l;
    EXPECT_EQ(std::regex_replace(junto, std::regex(" "), ""), std::regex_replace(mensaje, std::regex(" "), ""));
    ASSERT_EQ(visor_.Coleccion_Balizas.Num_Balizas(), 1);
    EXPECT_STREQ(visor_.Coleccion_Balizas.Balizas(0)->Nombre().Text(), path.c_str());
    EXPECT_TRUE(visor_.Cierra(false));
  }
  Instala_Dialogo_Proceso_Lento(anterior);
}

// A receiver's log whose RMC date field is damaged ("23x394") or empty, asked
// for by another program: each point keeps its time of day, dated as the reader
// dates the points before the first date it reads (the next sentence's date)
// or, after one, on the date it read last, the day after it once the time of day
// passed midnight. The first point came with no time, the damaged date after
// midnight merged its point into the one before, and the first second after
// midnight whose date was damaged or missing went back a day. A date the
// calendar does not have (31 February, 31 April) is a damaged one.
TEST_F(AbreFormatos, AnRmcWithADamagedDateKeepsItsTimeDatedByTheSentencesAround) {
  const auto sentencia = [](const std::string& cuerpo) {
    unsigned char suma = 0;
    for (char ch : cuerpo) suma = static_cast<unsigned char>(suma ^ static_cast<unsigned char>(ch));
    char cola[8];
    std::snprintf(cola, sizeof cola, "*%02X\r\n", suma);
    return "$" + cuerpo + cola;
  };
  const std::vector<std::vector<const char*>> fechas = {
      {"23x394", "230394", "240394", "", "2403x4"},
      {"230394", "230394", "24x394", "240394", "240394"},
      {"230394", "230394", "", "2403x4", "240394"},
      {"230394", "230394", "310294", "240394", "310494"},
  };
  for (size_t caso = 0; caso < fechas.size(); ++caso) {
    SCOPED_TRACE(caso);
    const std::string log = carpeta_ + "fechas" + std::to_string(caso) + ".nmea";
    {
      std::ofstream f(log, std::ios::binary);
      const char* horas[] = {"235958", "235959", "000000", "000001", "000002"};
      for (int i = 0; i < 5; ++i)
        f << sentencia(std::string("GPRMC,") + horas[i] + ",A,4807.0" + std::to_string(38 + 2 * i) +
                       ",N,01131.000,E,022.4,084.4," + fechas[caso][i] + ",003.1,W");
    }
    TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
    bool termina = false;
    ASSERT_EQ(interfaz.Responde("D|" + log, termina), "A|");
    ASSERT_EQ(visor_.Coleccion_Tracks.Num_Tracks(), 1);
    TVolGPS& track = *visor_.Coleccion_Tracks.Track(0);
    ASSERT_EQ(track.Num_Puntos(), 5);
    // 1994-03-23 23:59:58 UTC and the four seconds after it.
    constexpr double kPrimero = 764467198.0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(track.puntos[i].Segundos(), kPrimero + i) << i;
      EXPECT_NEAR(track.puntos[i].posicion.lat, 48 + (7.038 + 0.002 * i) / 60, 1e-9) << i;
    }
    EXPECT_TRUE(visor_.Cierra(false));
  }
}

// Requests that would do nothing are answered with the error, never as done: an
// IGC file without a fix (empty, or a header alone) or a waypoint file without a
// waypoint opens nothing; a sentence the reader refuses (damaged, or without the
// checksum the setting asks for) or a fix of long ago reaches no mobile; a
// command id without an operation runs nothing; an address of a kind the opener
// does not have is a relative path.
TEST_F(AbreFormatos, RequestsThatDoNothingAreAnsweredWithTheError) {
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  const std::string vacio = carpeta_ + "vacio.igc", cabecera = carpeta_ + "cabecera.igc",
                    balizas = carpeta_ + "cabecera.wpt";
  std::ofstream(vacio).close();
  std::ofstream(cabecera) << "AXXX\r\nHFDTE010724\r\n";
  // A waypoint file of the header lines alone.
  std::ofstream(balizas) << "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n";
  for (const std::string& p : {vacio, cabecera, balizas}) {
    bool termina = false;
    const std::string respuesta = interfaz.Responde("D|" + p, termina);
    EXPECT_EQ(respuesta.rfind("G|Error:", 0), 0u) << p << ": " << respuesta;
    EXPECT_NE(respuesta.find(p), std::string::npos) << respuesta;
    EXPECT_EQ(Abiertos(), 0) << p;
    EXPECT_EQ(visor_.Coleccion_Balizas.Num_Balizas(), 0) << p;
  }
  bool termina = false;
  // Without a checksum while the setting asks for one.
  struct Restaura {
    bool antes = Config().Use_Checksum_NMEA.Value();
    ~Restaura() { Config().Use_Checksum_NMEA.Set(antes); }
  } restaura;
  Config().Use_Checksum_NMEA.Set(true);
  EXPECT_EQ(interfaz.Responde("E|$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", termina),
            "G|Error:Sentence refused: it has no checksum, and the setting Use_Checksum_NMEA asks for one");
  // The sentence of 1994 was once recorded as now, taken for a week rollover.
  EXPECT_EQ(interfaz.Responde("E|$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", termina)
                .rfind("G|Error:Position refused: its time, 1994-03-23 12:35:19 UTC, lies ", 0),
            0u);
  // A live one is the own mobile's; without an altitude its reply leaves the
  // field empty, as a waypoint's does.
  visor_.Flota.Arranca_MovingMap();
  TTempsUTC ahora;
  ahora.FromSeconds(static_cast<double>(platform::NowUtcMillis() / 1000 - 5));
  char rmc[96];
  std::snprintf(rmc, sizeof rmc, "GPRMC,%02d%02d%02d,A,4807.038,N,01131.000,E,022.4,084.4,%02d%02d%02d,003.1,W",
                ahora.hour, ahora.minute, static_cast<int>(ahora.seconds), ahora.day, ahora.month, ahora.year % 100);
  const std::string sentencia = trtest::Sentencia(rmc);
  EXPECT_EQ(interfaz.Responde("E|" + sentencia.substr(0, sentencia.size() - 2), termina), "A|");
  EXPECT_EQ(interfaz.Responde("F|3,0", termina).rfind("G|11.51666667,48.11730000,,", 0), 0u)
      << interfaz.Responde("F|3,0", termina);
  // A command the program has no operation for would be posted and do nothing.
  EXPECT_EQ(interfaz.Responde("I|65535", termina), "G|Error:No command 65535 in this program");
  // "a:/b.gpx" in the working folder was opened.
  EXPECT_EQ(interfaz.Responde("D|a://b.gpx", termina),
            "G|Error:Relative path refused, give the whole path from /: a://b.gpx");
  EXPECT_EQ(interfaz.Responde("D|https://example.org/b.gpx", termina),
            "G|Error:Files are opened from a folder, not from a web address: https://example.org/b.gpx");
}

// The open dialogs offer what their command opens: Map > Open map the
// OziExplorer maps and the plug-ins' shapefiles, File > Open file KML, KMZ
// and any file, the track dialog no kind its reader cannot read.
TEST_F(AbreFormatos, OpenDialogsOfferTheKindsTheirCommandOpens) {
  auto filtro = [](int proposito) {
    DString texto, extension, carpeta;
    TVecDatosSubtipo lista;
    int indice = 1;
    EXPECT_TRUE(Pide_Tipos_Fichero(proposito, texto, extension, carpeta, false, nullptr, lista, indice));
    return std::string(texto.Text());
  };
  const std::string mapas = filtro(kFicherosMapas), todos = filtro(kFicherosDatos), tracks = filtro(kFicherosTracks);
  for (const char* p : {"*.MAP", "*.IMP", "*.shp", "*.RMAP"}) EXPECT_NE(mapas.find(p), std::string::npos) << p << "\n" << mapas;
  for (const char* p : {"*.KML", "*.KMZ", "*.GPX", "*.MAP", "*.shp", "*.WPT", "*.IGC", "|*.*"})
    EXPECT_NE(todos.find(p), std::string::npos) << p << "\n" << todos;
  for (const char* p : {"*.KML", "*.KMZ", "*.IGC", "*.PLT", "*.TRK"})
    EXPECT_NE(tracks.find(p), std::string::npos) << p << "\n" << tracks;
  for (const char* p : {"*.CMP", "*.FPT", "*.TXT"}) EXPECT_EQ(tracks.find(p), std::string::npos) << p << "\n" << tracks;
}

}  // namespace
