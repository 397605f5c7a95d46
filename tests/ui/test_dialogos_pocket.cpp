// The handheld viewer's commands that open a dialog, run on the real viewer
// with this layer's dialogs (scripted): each id shows its dialog, the file
// commands open what the browser gives, calibrating an image writes and opens
// its calibration file, a map shift is applied and saved under a calibration
// of its own, and a shapefile's layer goes to the field editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/command_catalogue.h"
#include "app/command_ids.h"
#include "app/edicion_polilineas.h"
#include "app/estado_comandos.h"
#include "app/estado_comandos_modelo.h"
#include "app/visor_pocket.h"
#include "app/visor_pocket_estado.h"
#include "core/report.h"
#include "devices/lista_protocolos.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "elements/tipos_fichero.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "geodesy/zona_utm.h"
#include "graphics/gui_look.h"
#include "platform/combo_box.h"
#include "platform/display_headless.h"
#include "platform/list_view.h"
#include "platform/window_system.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tests/app/anillo_ogrinfo.h"
#include "tests/app/dialogos_guion.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/visor_con_dialogos.h"
#include "tests/ui/file_browser_script.h"
#include "tests/ui/idioma_prueba.h"
#include "tracks/vol_gps.h"
#include "ui/dialogos_pocket.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "vector/cjto_polilineas.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/polilinea.h"
#include "vector/visor_plugin_rasters.h"

namespace {

namespace fs = std::filesystem;
using platform::Dialog;

constexpr int kDlgListaPocket = 112, kDlgElectorPocket = 114, kDlgCamposPocket = 143;
constexpr int kDlgNavegadorPocket = 156, kDlgDesplazamientoPocket = 159, kDlgSatelitesPocket = 131;
constexpr int kDlgProyeccionPocket = 185;

class DialogosPocket : public uitest::VisorConDialogos {
 protected:
  ~DialogosPocket() override { visor_.edicion = nullptr; }

  // A copy of a file (and, for a shapefile, its sibling files) in the test's folder.
  std::string Copia(const std::string& origen) {
    const fs::path o(origen);
    for (const char* ext : {"", ".shx", ".dbf", ".prj"}) {
      fs::path f = ext[0] == '\0' ? o : fs::path(o).replace_extension(ext);
      if (fs::exists(f)) fs::copy_file(f, carpeta_ + f.filename().string(), fs::copy_options::overwrite_existing);
    }
    return carpeta_ + o.filename().string();
  }
  // A map definition naming a copy of the shapefile as its vector map.
  // Opened through the viewer and loaded, as its first drawing does.
  TMapa* Abre_Shapefile(const std::string& shp) {
    auto* mapa = dynamic_cast<TMapa*>(visor_.Abre_Mapa(Mapa_Shapefile(shp).c_str(), 0, true, false));
    bool falta = false;
    if (mapa == nullptr || !mapa->Abre(1, nullptr, falta)) return nullptr;
    visor_.Coloca_Vista_Mapa(false, TRectProy(), 0.0);
    return mapa;
  }
  std::string Mapa_Shapefile(const std::string& shp) {
    Copia(testenv::SharedTestdata() + shp);
    const std::string imp = carpeta_ + "vectorial.imp";
    std::ofstream(imp) << "Tarvolin MAP File\n<Header>\n</Header>\n<Map>\nVectorMap="
                       << fs::path(shp).filename().string() << "\n</Map>\n";
    return imp;
  }
  // The sample map's calibration and image.
  std::string Copia_Mapa() {
    Copia(testenv::SourceDir() + "/data/maps/sample_relief.png");
    return Copia(testenv::SourceDir() + "/data/maps/sample_relief.imp");
  }
  // A route file of the program's own kind, of three waypoints.
  std::string Ruta_RTE() {
    TRuta ruta;
    for (int i = 0; i < 3; ++i) {
      auto* b = new TBaliza(&ruta);
      b->nombre = ("R" + std::to_string(i)).c_str();
      b->posicion.lat = 41.0 + i * 0.01;
      b->posicion.lon = 2.0;
      ruta.Anyade_Baliza(b);
    }
    DString error;
    const std::string rte = carpeta_ + "ruta.rte";
    EXPECT_TRUE(ruta.Guarda_Como(rte.c_str(), error, nullptr)) << error.Text();
    return rte;
  }
  bool Comando(int id, const char* texto = "") { return visor_.Ejecuta_Comando(id, 0, texto); }
  // Polyline editing through the commands, its questions scripted apart: 318
  // starts it on the open map's set, which is answered (null when none).
  TCjtoPolilineasCoords* Edita_Polilineas() {
    edicion_ = std::make_unique<TEdicionPolilineas>(visor_, guion_edicion_);
    visor_.edicion = edicion_.get();
    EXPECT_TRUE(Comando(318));
    return edicion_->Conjunto();
  }

  visortest::DialogosGuion guion_edicion_;
  std::unique_ptr<TEdicionPolilineas> edicion_;
};

// The projection dialog: UTM zone `zona`, OK.
guitest::DialogScript::Action Zona_UTM_Pocket(int zona) {
  return [zona](Dialog& d) {
    platform::ComboBox* proyecciones = d.Control<platform::ComboBox>(1018);
    for (int i = 0; i < proyecciones->Count(); ++i)
      if (proyecciones->ItemData(i) == kProyUTM) proyecciones->SetCurSel(i);
    d.Command(1018, platform::kCommandSelChange);
    d.SetItemText(3001, std::to_string(zona));
    d.Press(platform::kIdOk);
  };
}

int Columnas_Pocket(Dialog& d) { return d.Control<platform::ListView>(1052)->ColumnCount(); }

// Each id shows its dialog; Cancel leaves the model and settings as they were.
TEST_F(DialogosPocket, EachDialogCommandShowsItsDialog) {
  struct Caso {
    int id;
    int dialogo;
    int columnas;  // of a list form, else -1
  } casos[] = {
      {230, kDlgElectorPocket, -1}, {2509, kDlgElectorPocket, -1}, {232, kDlgSatelitesPocket, -1},
      {247, kDlgListaPocket, 4}, {303, kDlgListaPocket, 2}, {342, kDlgListaPocket, 3}, {405, kDlgListaPocket, 3},
      {602, kDlgListaPocket, 1}, {702, kDlgListaPocket, 3}, {802, kDlgListaPocket, 2}, {340, kDlgCamposPocket, -1},
      {301, kDlgNavegadorPocket, -1}, {402, kDlgNavegadorPocket, -1}, {554, kDlgNavegadorPocket, -1},
      {601, kDlgNavegadorPocket, -1}, {701, kDlgNavegadorPocket, -1}, {801, kDlgNavegadorPocket, -1},
      {316, kDlgNavegadorPocket, -1},
  };
  const std::string campos = Config().Campos_Status_MovingMap.Get().Text();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.id);
    {
      guitest::DialogScript guion;
      guion.Act(c.dialogo, [&](Dialog& d) {
        if (c.columnas >= 0) EXPECT_EQ(Columnas_Pocket(d), c.columnas);
        d.Press(platform::kIdCancel);
      });
      EXPECT_TRUE(Comando(c.id));
    }
    EXPECT_EQ(visor_.Coleccion_Mapas.Num_Mapas(), 0);
    EXPECT_EQ(visor_.Coleccion_Tracks.Num_Tracks(), 0);
    EXPECT_EQ(visor_.Coleccion_Rutas.Num_Rutas(), 0);
  }
  EXPECT_EQ(Config().Campos_Status_MovingMap.Get().Text(), campos);
  // Without the window's dialogs the commands are taken and do nothing.
  visor_.dialogos = nullptr;
  guitest::DialogScript nada;
  for (const Caso& c : casos) EXPECT_TRUE(Comando(c.id)) << c.id;
}

// The open commands open the file the browser gives, each as its kind.
TEST_F(DialogosPocket, BrowserCommandsOpenTheChosenFile) {
  REQUIRE_SHARED_TESTDATA();
  Carga_PlugIns();
  struct Caso {
    int id, proposito;
    std::string fichero;
    std::function<int()> cuenta;
  } casos[] = {
      {301, kFicherosMapas, Copia_Mapa(), [&] { return visor_.Coleccion_Mapas.Num_Mapas(); }},
      {701, kFicherosTracks, Copia(testenv::FixtureDir() + "tracks/gpsbabel_two_segments.plt"),
       [&] { return visor_.Coleccion_Tracks.Num_Tracks(); }},
      {801, kFicherosRutas, Ruta_RTE(),
       [&] { return visor_.Coleccion_Rutas.Num_Rutas(); }},
      {402, kFicherosBalizas, Copia(testenv::FixtureDir() + "elements/gpsbabel_wpt.wpt"),
       [&] { return visor_.Retorna_Balizas_Actual()->Num_Balizas(); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.id);
    Fija_Ultima_Ruta_Tipo(c.proposito, carpeta_.c_str());
    const int antes = c.cuenta();
    {
      guitest::DialogScript guion;
      guion.Act(kDlgNavegadorPocket, guitest::ChooseRow(fs::path(c.fichero).filename().string()));
      EXPECT_TRUE(Comando(c.id));
    }
    EXPECT_GT(c.cuenta(), antes);
  }
  EXPECT_EQ(visor_.Retorna_Balizas_Actual()->Nombre().Text(), casos[3].fichero);
}

// 316: an image, its projection, the calibration file's name; the file is
// written with the image, projection and datum, and opened.
TEST_F(DialogosPocket, CalibratingAnImageWritesItsCalibration) {
  Carga_PlugIns();
  const std::string imagen = carpeta_ + "vista.bmp";
  ASSERT_EQ(std::system(("convert -size 64x48 xc:green '" + imagen + "'").c_str()), 0)
      << "ImageMagick's convert is needed";
  Fija_Ultima_Ruta_Tipo(kFicherosRaster, carpeta_.c_str());
  Fija_Ultima_Ruta_Tipo(kFicherosMapas, carpeta_.c_str());
  {
    guitest::DialogScript guion;
    guion.Act(kDlgNavegadorPocket, guitest::ChooseRow("vista.bmp"))
        .Act(kDlgProyeccionPocket, Zona_UTM_Pocket(31))
        .Act(kDlgNavegadorPocket, [](Dialog& d) {
          EXPECT_EQ(d.ItemText(1053), "vista");  // the proposed name, its kind preselected
          d.Press(platform::kIdOk);
        });
    EXPECT_TRUE(Comando(316));
  }
  ASSERT_TRUE(fs::exists(carpeta_ + "vista.IMP"));
  const std::string imp = testenv::FileText(carpeta_ + "vista.IMP");
  EXPECT_NE(imp.find("vista.bmp"), std::string::npos) << imp;
  EXPECT_NE(imp.find("UTM,31,N"), std::string::npos) << imp;
  // The file is opened at once; without calibration points yet, the map
  // reader refuses it with its reason (told through the model's dialogs).
  TMapa leido;
  DString error;
  EXPECT_FALSE(leido.Lee((carpeta_ + "vista.IMP").c_str(), error, nullptr));
  EXPECT_EQ(error, "Map with wrong calibration points");
  EXPECT_EQ(visor_.Coleccion_Mapas.Num_Mapas(), 0);
}

// 316 cancelled at each step writes nothing.
TEST_F(DialogosPocket, CalibrationCancelledWritesNothing) {
  const std::string imagen = carpeta_ + "vista.bmp";
  ASSERT_EQ(std::system(("convert -size 64x48 xc:green '" + imagen + "'").c_str()), 0);
  Fija_Ultima_Ruta_Tipo(kFicherosRaster, carpeta_.c_str());
  for (int paso = 0; paso < 3; ++paso) {
    SCOPED_TRACE(paso);
    guitest::DialogScript guion;
    guion.Act(kDlgNavegadorPocket, [paso](Dialog& d) {
      if (paso == 0) d.Press(platform::kIdCancel);
      else guitest::ChooseRow("vista.bmp")(d);
    });
    if (paso == 1) guion.Press(kDlgProyeccionPocket, "", platform::kIdCancel);
    if (paso == 2) guion.Act(kDlgProyeccionPocket, Zona_UTM_Pocket(31));
    if (paso == 2) guion.Press(kDlgNavegadorPocket, "", platform::kIdCancel);
    EXPECT_TRUE(Comando(316));
  }
  EXPECT_FALSE(fs::exists(carpeta_ + "vista.IMP"));
  EXPECT_EQ(visor_.Coleccion_Mapas.Num_Mapas(), 0);
}

// A shapefile in UTM metres without its projection file, opened through the
// opener: its error offers the projection dialog. No writes nothing; the
// projection given goes into a map definition beside the file, which opens
// with every place where ogr2ogr puts it with that projection. A definition
// already there is kept: the next one takes a name of its own.
TEST_F(DialogosPocket, AShapefileInMetresWithoutProjectionTakesTheOneTheUserGives) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("ogr2ogr")) MISSING_REFERENCE() << "gdal-bin not installed";
  Carga_PlugIns();
  // The model's messages in the program's boxes, as the start installs them.
  Instala_Ficheros_Dialogos(visor_);
  const std::string utm = carpeta_ + "ciudades.shp", csv = carpeta_ + "referencia.csv";
  const std::string cities = testenv::SharedTestdata() + "shapelib/mexico/cities.shp";
  ASSERT_EQ(std::system(("ogr2ogr -s_srs EPSG:4326 -t_srs EPSG:32614 '" + utm + "' '" + cities + "'").c_str()), 0);
  fs::remove(carpeta_ + "ciudades.prj");
  ASSERT_EQ(std::system(("ogr2ogr -s_srs EPSG:32614 -t_srs EPSG:4326 -f CSV -lco GEOMETRY=AS_XY '" + csv + "' '" +
                         utm + "'").c_str()),
            0);
  std::vector<std::pair<double, double>> referencia;  // lon, lat
  {
    std::ifstream f(csv);
    std::string linea;
    std::getline(f, linea);
    ASSERT_EQ(linea.rfind("X,Y,", 0), 0u) << linea;
    while (std::getline(f, linea)) {
      const size_t coma = linea.find(',');
      referencia.emplace_back(std::stod(linea.substr(0, coma)), std::stod(linea.substr(coma + 1)));
    }
  }
  ASSERT_EQ(referencia.size(), 36u);
  const std::string no_grados = "ciudades.shp are not degrees and it has no projection file (.prj)";
  {
    guitest::DialogScript guion;
    guion.Press(167, no_grados, 1013);  // No
    EXPECT_EQ(visor_.Abridor().Abre_Fichero(utm.c_str(), TAbridorFicheros::kModoAbrir), nullptr);
  }
  EXPECT_FALSE(fs::exists(carpeta_ + "ciudades.IMP"));
  EXPECT_EQ(visor_.Coleccion_Mapas.Num_Mapas(), 0);
  std::ofstream(carpeta_ + "ciudades.IMP") << "a file of the user's\n";
  {
    guitest::DialogScript guion;
    guion.Press(167, no_grados, 1012).Act(kDlgProyeccionPocket, Zona_UTM_Pocket(14));  // Yes, UTM zone 14
    EXPECT_NE(visor_.Abridor().Abre_Fichero(utm.c_str(), TAbridorFicheros::kModoAbrir), nullptr);
  }
  EXPECT_EQ(testenv::FileText(carpeta_ + "ciudades.IMP"), "a file of the user's\n");
  const std::string imp = testenv::FileText(carpeta_ + "ciudades-2.IMP");
  EXPECT_NE(imp.find("VectorMap=ciudades.shp"), std::string::npos) << imp;
  EXPECT_NE(imp.find("UTM,14,N"), std::string::npos) << imp;
  ASSERT_EQ(visor_.Coleccion_Mapas.Num_Mapas(), 1);
  auto* mapa = dynamic_cast<TMapa*>(visor_.Coleccion_Mapas.Mapa(0));
  ASSERT_NE(mapa, nullptr);
  auto* vectorial = dynamic_cast<TMapaVectorial*>(mapa->adjunto.get());
  ASSERT_NE(vectorial, nullptr);
  TCjtoPolilineasCoords* cjto = &vectorial->Polilineas();
  ASSERT_EQ(cjto->Num_Polilineas(), static_cast<int>(referencia.size()));
  int comparados = 0;
  for (int i = 0; i < cjto->Num_Polilineas(); ++i) {
    const auto [lon, lat] = referencia[static_cast<size_t>(i)];
    // Within the zone (meridian 99 W) and its overlap, where UTM is used (the
    // program refuses points far beyond it).
    if (std::fabs(lon + 99.0) > 3.5) continue;
    ASSERT_EQ(cjto->Polilinea(i)->Num_Puntos(), 1) << i;
    const TPuntoCoord& p = cjto->Polilinea(i)->Punto(0);
    ++comparados;
    EXPECT_NEAR(p.lon, lon, 1e-6) << i;  // 0.1 m
    EXPECT_NEAR(p.lat, lat, 1e-6) << i;
  }
  EXPECT_GT(comparados, 10);
}

// The projection dialog: the projection of type `tipo` (its datum as the
// dialog proposes it, which must be `propuesto`), UTM zone `zona` when given,
// then the datum named `datum` when given, OK.
guitest::DialogScript::Action Proyeccion_Pocket(int tipo, const char* propuesto, int zona, const char* datum) {
  return [=](Dialog& d) {
    platform::ComboBox* proyecciones = d.Control<platform::ComboBox>(1018);
    for (int i = 0; i < proyecciones->Count(); ++i)
      if (proyecciones->ItemData(i) == tipo) proyecciones->SetCurSel(i);
    d.Command(1018, platform::kCommandSelChange);
    platform::ComboBox* datums = d.Control<platform::ComboBox>(1026);
    EXPECT_EQ(datums->Text(), propuesto);
    if (zona > 0) d.SetItemText(3001, std::to_string(zona));
    if (datum != nullptr) datums->SetCurSel(datums->FindStringExact(datum));
    d.Press(platform::kIdOk);
  };
}

// A shapefile on a national grid or on another datum than the program's,
// without its projection file or with one the program cannot use: the
// projection and datum the user gives in the dialog place it where ogr2ogr
// puts it (EPSG:27700 for the British grid, ETRS89 / UTM 30 N), its
// coordinates taken from that datum to the current one by the program's own
// shift (given to ogr2ogr), within 1e-6 degree. The definition written is on
// the current datum and names the shapefile's.
TEST_F(DialogosPocket, AShapefileOnAGridOrDatumOfItsOwnLandsWhereTheUserPlacesIt) {
  if (!testenv::HaveTool("ogr2ogr")) MISSING_REFERENCE() << "gdal-bin not installed";
  Carga_PlugIns();
  Instala_Ficheros_Dialogos(visor_);
  const char* kSuizo =
      "PROJCS[\"CH1903_LV03\",GEOGCS[\"GCS_CH1903\",DATUM[\"D_CH1903\",SPHEROID[\"Bessel_1841\",6377397.155,"
      "299.1528128]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
      "PROJECTION[\"Hotine_Oblique_Mercator_Azimuth_Center\"],PARAMETER[\"False_Easting\",600000.0],"
      "PARAMETER[\"False_Northing\",200000.0],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Azimuth\",90.0],"
      "PARAMETER[\"Longitude_Of_Center\",7.439583333333333],PARAMETER[\"Latitude_Of_Center\",46.95240555555556],"
      "UNIT[\"Meter\",1.0]]";
  struct Caso {
    const char* fichero;
    const char* prj;  // the projection file put beside it; null none
    const char* pregunta;
    int tipo, zona;
    const char* propuesto;  // the datum the dialog proposes
    const char* datum;      // the datum chosen, null: the proposed one
    const char* referencia;  // the file's coordinate system for ogr2ogr, our shift added
  } casos[] = {
      {"bng_lines_esri", nullptr, "are not degrees and it has no projection file (.prj)", kProyBNG, 0,
       "Ord Srvy Grt Britn", nullptr,
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +units=m"},
      {"bng_lines_esri", kSuizo, "The projection of the projection file is not one the program knows: CH1903_LV03",
       kProyBNG, 0, "Ord Srvy Grt Britn", nullptr,
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +units=m"},
      {"etrs89_utm30_esri", nullptr, "are not degrees and it has no projection file (.prj)", kProyUTM, 30, "WGS 84",
       "ETRS89", "+proj=utm +zone=30 +units=m"},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.fichero) + (c.prj != nullptr ? " with a projection file it cannot use" : ""));
    const std::string dir = carpeta_ + "p" + std::to_string(n++) + "/";
    fs::create_directories(dir);
    const std::string origen = testenv::FixtureDir() + "vector/world/" + c.fichero, shp = dir + c.fichero + ".shp";
    for (const char* ext : {".shp", ".shx", ".dbf"}) fs::copy_file(origen + ext, dir + c.fichero + ext);
    if (c.prj != nullptr) std::ofstream(dir + c.fichero + ".prj") << c.prj;
    const int datum = FindDatumByName(c.datum != nullptr ? c.datum : c.propuesto);
    ASSERT_GE(datum, 0);
    const TDatum& d = DatumAt(datum);
    char fuente[400];
    std::snprintf(fuente, sizeof fuente, "%s +a=%.17g +rf=%.17g +towgs84=%.17g,%.17g,%.17g", c.referencia, d.a,
                  d.inv_aplanamiento, d.dx, d.dy, d.dz);
    const std::string csv = carpeta_ + "referencia" + std::to_string(n) + ".csv";
    ASSERT_EQ(std::system(("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT -s_srs '" + std::string(fuente) +
                           "' -t_srs EPSG:4326 '" + csv + "' '" + origen + ".shp'")
                              .c_str()),
              0);
    const std::vector<std::pair<double, double>> referencia = visortest::Pares_Wkt(testenv::FileText(csv));  // lon, lat
    ASSERT_FALSE(referencia.empty());
    {
      guitest::DialogScript guion;
      guion.Press(167, c.pregunta, 1012).Act(kDlgProyeccionPocket, Proyeccion_Pocket(c.tipo, c.propuesto, c.zona, c.datum));
      EXPECT_NE(visor_.Abridor().Abre_Fichero(shp.c_str(), TAbridorFicheros::kModoAbrir), nullptr);
    }
    const std::string imp = testenv::FileText(dir + c.fichero + ".IMP");
    EXPECT_NE(imp.find("Datum=WGS 84"), std::string::npos) << imp;
    EXPECT_NE(imp.find(std::string("VectorMapDatum=") + d.nombre.Text()), std::string::npos) << imp;
    ASSERT_EQ(visor_.Coleccion_Mapas.Num_Mapas(), 1);
    auto* mapa = dynamic_cast<TMapa*>(visor_.Coleccion_Mapas.Mapa(0));
    ASSERT_NE(mapa, nullptr);
    auto* vectorial = dynamic_cast<TMapaVectorial*>(mapa->adjunto.get());
    ASSERT_NE(vectorial, nullptr);
    std::vector<TPuntoCoord> leidos;
    for (int i = 0; i < vectorial->Polilineas().Num_Polilineas(); ++i)
      for (int j = 0; j < vectorial->Polilineas().Polilinea(i)->Num_Puntos(); ++j)
        leidos.push_back(vectorial->Polilineas().Polilinea(i)->Punto(j));
    ASSERT_EQ(leidos.size(), referencia.size());
    for (size_t i = 0; i < leidos.size(); ++i) {
      EXPECT_NEAR(leidos[i].lon, referencia[i].first, 1e-6) << i;
      EXPECT_NEAR(leidos[i].lat, referencia[i].second, 1e-6) << i;
    }
    EXPECT_TRUE(visor_.Cierra(false));
  }
}

// A shapefile in metres without its projection file cannot tell its zone: the
// projection dialog proposes the UTM zone of the place on view (the sample
// map, in Sweden), as it opens and when UTM is chosen again, not zone 0. With
// nothing open no place is known, and the automatic default projection has no
// zone: the zone is left for the user to fill, where it showed 0. (A zone the
// user gave last time, kept as the default projection, is proposed as it is.)
TEST_F(DialogosPocket, TheProjectionDialogProposesTheZoneOfThePlaceOnView) {
  Carga_PlugIns();
  Instala_Ficheros_Dialogos(visor_);
  const std::string origen = testenv::FixtureDir() + "vector/world/etrs89_utm30_esri";
  for (const char* ext : {".shp", ".shx", ".dbf"}) fs::copy_file(origen + ext, carpeta_ + "sin_prj" + ext);
  for (const bool con_mapa : {false, true}) {
    SCOPED_TRACE(con_mapa ? "the sample map" : "nothing open");
    std::string zona;
    if (con_mapa) {
      ASSERT_NE(visor_.Abre_Mapa(Copia_Mapa().c_str(), 0, true, false), nullptr);
      TPuntoCoord centro;
      ASSERT_TRUE(visor_.Posicion_Centro(centro));
      zona = std::to_string(Zona_De_Longitud(centro.lon));
      ASSERT_NE(zona, "0");
    }
    auto propuesta = [&](Dialog& d, const char* cuando) {
      SCOPED_TRACE(cuando);
      EXPECT_EQ(d.Control<platform::ComboBox>(1018)->Text(), "Universal Transverse Mercator");
      EXPECT_EQ(d.ItemText(3001), zona);
      EXPECT_EQ(d.Control<platform::ComboBox>(3003)->Text(), "N");
    };
    guitest::DialogScript guion;
    guion.Press(167, "are not degrees and it has no projection file (.prj)", 1012)
        .Act(kDlgProyeccionPocket, [&](Dialog& d) {
          propuesta(d, "as the dialog opens");
          platform::ComboBox* proyecciones = d.Control<platform::ComboBox>(1018);
          for (int tipo : {kProyBNG, kProyUTM}) {
            for (int i = 0; i < proyecciones->Count(); ++i)
              if (proyecciones->ItemData(i) == tipo) proyecciones->SetCurSel(i);
            d.Command(1018, platform::kCommandSelChange);
          }
          propuesta(d, "the British grid chosen, then UTM");
          d.Press(platform::kIdCancel);
        });
    EXPECT_EQ(visor_.Abridor().Abre_Fichero((carpeta_ + "sin_prj.shp").c_str(), TAbridorFicheros::kModoAbrir),
              nullptr);
    EXPECT_FALSE(fs::exists(carpeta_ + "sin_prj.IMP"));
  }
}

// 365: the shift the user gives goes into the map's calibration offset; the
// map is then to be saved under a calibration of its own. Cancel changes
// nothing. 327 offers the index's maps under the view's centre.
TEST_F(DialogosPocket, MapShiftAndAvailableMaps) {
  Carga_PlugIns();
  auto* mapa = dynamic_cast<TMapa*>(visor_.Abre_Mapa(Copia_Mapa().c_str(), 0, true, false));
  ASSERT_NE(mapa, nullptr);
  const vector2D antes = mapa->offset;
  {
    guitest::DialogScript guion;
    guion.Press(kDlgDesplazamientoPocket, "", platform::kIdCancel);
    EXPECT_TRUE(Comando(365));
  }
  EXPECT_EQ(mapa->offset.x, antes.x);
  EXPECT_FALSE(mapa->Tiene_Flag(kFlagSinFichero));
  {
    guitest::DialogScript guion;
    guion.Act(kDlgDesplazamientoPocket, [](Dialog& d) {
      d.SetItemText(1046, "120");
      d.SetItemText(1053, "-45");
      d.Press(platform::kIdOk);
    });
    EXPECT_TRUE(Comando(365));
  }
  EXPECT_EQ(mapa->offset.x, 120);
  EXPECT_EQ(mapa->offset.y, -45);
  EXPECT_TRUE(mapa->Tiene_Flag(kFlagSinFichero));
  EXPECT_EQ(fs::path(mapa->Nombre().Text()).extension(), ".imp");
  {
    guitest::DialogScript guion;
    guion.Press(kDlgListaPocket, "", platform::kIdCancel);
    EXPECT_TRUE(Comando(327));
  }
}

// 322 on a shapefile map: its one layer in the field editor. Open while the
// maps are closed (302, as another program's request closes them), the editor
// ends as on Cancel, reading and writing nothing of the layer gone with its map.
TEST_F(DialogosPocket, AShapefilesLayerGoesToTheFieldEditor) {
  REQUIRE_SHARED_TESTDATA();
  Carga_PlugIns();
  TChartBase* mapa = Abre_Shapefile("shapelib/mexico/rivers.shp");
  ASSERT_NE(mapa, nullptr);
  visor_.elemento_actual = mapa;
  guitest::DialogScript guion;
  guion.Press(kDlgCamposPocket, "", platform::kIdCancel);
  EXPECT_TRUE(Comando(322));
  // The same as the element actions 364 (layers) and 354 (the map's fields),
  // and nothing for an element of no open map.
  guion.Press(kDlgCamposPocket, "", platform::kIdCancel).Press(kDlgCamposPocket, "", platform::kIdCancel);
  EXPECT_EQ(visor_.Accion_Elemento(364, mapa, 0), 1);
  EXPECT_EQ(visor_.Accion_Elemento(354, mapa, 0), 1);
  TBalizas suelta;
  EXPECT_EQ(visor_.Accion_Elemento(364, &suelta, 0), 1);
  const std::string nombre = mapa->Nombre().Text();
  guion.Act(kDlgCamposPocket, [&](Dialog& d) {
    EXPECT_TRUE(Comando(302));
    d.Windows().Invalidate(d.Handle());
    d.Windows().RunUntilIdle();
    EXPECT_TRUE(d.Ended());
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Comando(322));
  for (int i = 0; i < visor_.Coleccion_Mapas.Num_Mapas(); ++i)
    EXPECT_NE(visor_.Coleccion_Mapas.Mapa(i)->Nombre().Text(), nombre);
}

// A shapefile opened as a vector map and edited through the polyline editing
// (318, a vertex moved, another deleted with 1609). Until the save its files
// are byte for byte the originals; the save writes them whole, no temporary
// file left: ogrinfo reads the 30 features with their fields as they were,
// every line as it was but the first, which has lost a vertex.
TEST_F(DialogosPocket, AnEditedShapefileIsNeverHalfWritten) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("ogrinfo")) MISSING_REFERENCE() << "gdal-bin not installed";
  Carga_PlugIns();
  const std::string shp = carpeta_ + "rivers.shp";
  TMapa* mapa = Abre_Shapefile("shapelib/mexico/rivers.shp");
  ASSERT_NE(mapa, nullptr);
  const auto ogrinfo = [&] {
    const std::string salida = carpeta_ + "ogrinfo.txt";
    EXPECT_EQ(std::system(("ogrinfo -al -q '" + shp + "' > '" + salida + "'").c_str()), 0);
    return testenv::FileText(salida);
  };
  const std::string original = ogrinfo();
  ASSERT_NE(original.find("OGRFeature(rivers):29"), std::string::npos);
  ASSERT_NE(original.find("NAME (String) = "), std::string::npos);
  std::map<std::string, std::string> bytes;
  for (const char* ext : {".shp", ".shx", ".dbf"}) bytes[ext] = testenv::FileText(carpeta_ + "rivers" + ext);

  TCjtoPolilineasCoords* c = Edita_Polilineas();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Num_Polilineas(), 30);
  TPolilineaVectorial* p = c->Polilinea(0);
  const int n = p->Num_Puntos();
  ASSERT_GE(n, 4);
  const TPuntoCoord antes = p->Punto(1);
  edicion_->Mueve_Punto(p, 1, PointI(120, 160));
  EXPECT_NE(p->Punto(1).lon, antes.lon);
  visor_.elemento_actual = p;
  visor_.punto_actual = 2;
  EXPECT_TRUE(Comando(1609));
  EXPECT_EQ(p->Num_Puntos(), n - 1);

  for (const auto& [ext, contenido] : bytes) EXPECT_EQ(testenv::FileText(carpeta_ + "rivers" + ext), contenido) << ext;
  DString error;
  ASSERT_TRUE(mapa->Guarda(error, nullptr)) << error.Text();
  // Each feature's lines, its geometry apart.
  const auto Rasgos = [](const std::string& texto) {
    std::vector<std::pair<std::string, std::string>> rasgos;
    std::istringstream lineas(texto);
    for (std::string linea; std::getline(lineas, linea);) {
      if (linea.rfind("OGRFeature(", 0) == 0) rasgos.emplace_back();
      else if (rasgos.empty()) continue;
      else if (linea.find("LINESTRING") != std::string::npos) rasgos.back().second = linea;
      else rasgos.back().first += linea + "\n";
    }
    return rasgos;
  };
  const auto antes_rasgos = Rasgos(original), despues = Rasgos(ogrinfo());
  ASSERT_EQ(despues.size(), 30u);
  for (size_t k = 0; k < despues.size(); ++k) {
    EXPECT_EQ(despues[k].first, antes_rasgos[k].first) << "fields of feature " << k;
    if (k > 0) EXPECT_EQ(despues[k].second, antes_rasgos[k].second) << "line of feature " << k;
  }
  EXPECT_NE(despues[0].second, antes_rasgos[0].second);
  EXPECT_EQ(std::count(despues[0].second.begin(), despues[0].second.end(), ','),
            std::count(antes_rasgos[0].second.begin(), antes_rasgos[0].second.end(), ',') - 1);
  for (const auto& f : fs::directory_iterator(carpeta_))
    EXPECT_TRUE(f.path().extension() != ".tmp" && f.path().filename().string().find("~") == std::string::npos)
        << f.path();
}

// A vector map's layer list open while the maps are closed (302, as another
// program's request closes them): the list ends, its rows (the layers, gone
// with the map) read no more.
TEST_F(DialogosPocket, TheLayerListEndsWhenItsMapCloses) {
  REQUIRE_SHARED_TESTDATA();
  Carga_PlugIns();
  TMapa* mapa = Abre_Shapefile("shapelib/mexico/rivers.shp");
  ASSERT_NE(mapa, nullptr);
  ASSERT_NE(mapa->adjunto, nullptr);
  guitest::DialogScript guion;
  guion.Act(kDlgListaPocket, [&](Dialog& d) {
    EXPECT_TRUE(Comando(302));
    EXPECT_TRUE(d.Ended());
  });
  visor_.dialogos->Muestra_Capas(*mapa->adjunto);
}

// The polylines of a shapefile edited on the map (318) while the maps are
// closed (302, as another program's request closes them): the editing ends as
// its end command ends it; it stayed on with no set to edit.
TEST_F(DialogosPocket, ThePolylineEditingEndsWhenItsMapCloses) {
  REQUIRE_SHARED_TESTDATA();
  Carga_PlugIns();
  ASSERT_NE(Abre_Shapefile("shapelib/mexico/rivers.shp"), nullptr);
  ASSERT_NE(Edita_Polilineas(), nullptr);
  ASSERT_TRUE(visor_.Editando_Puntos());
  EXPECT_TRUE(Comando(302));
  EXPECT_FALSE(visor_.Editando_Puntos());
  EXPECT_EQ(visor_.polilineas_editadas, nullptr);
}

// A polyline deleted (1607, as another program's request can while the stylus
// holds one of its vertices) or a created one undone (1901) leaves through the
// model's one delete: what holds it hears first, so the stylus lets go and its
// release moves nothing freed.
TEST_F(DialogosPocket, ADeletedPolylineLeavesThroughTheModelsDelete) {
  REQUIRE_SHARED_TESTDATA();
  Carga_PlugIns();
  // The model's questions in boxes, as the program asks them.
  Instala_Ficheros_Dialogos(visor_);
  ASSERT_NE(Abre_Shapefile("shapelib/mexico/rivers.shp"), nullptr);
  TCjtoPolilineasCoords* c = Edita_Polilineas();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Num_Polilineas(), 30);
  auto avisados = std::make_shared<std::vector<const TElementoGPS*>>();
  visor_.Suscribe_Antes_De_Quitar([avisados](const TElementoGPS* e) { avisados->push_back(e); });

  // The stylus goes down on a vertex of the current polyline: it drags it.
  TPolilineaVectorial* p = nullptr;
  PointI vertice;
  for (int i = 0; i < c->Num_Polilineas() && p == nullptr; ++i) {
    TPolilineaVectorial* q = c->Polilinea(i);
    if (q->Num_Puntos() > 2 && visor_.vista.WorldToScreen(q->Punto(1), vertice) && vertice.x > 20 &&
        vertice.x < 220 && vertice.y > 20 && vertice.y < 300)
      p = q;
  }
  ASSERT_NE(p, nullptr);
  visor_.elemento_actual = visor_.elemento_seleccionado = p;
  c->polilinea_sel = c->Indice_Polilinea(p);
  visor_.Pulsa_Lapiz(vertice.x, vertice.y, 0);
  ASSERT_EQ(visor_.elemento_arrastrado, p);
  {
    guitest::DialogScript guion;
    guion.Press(platform::kMessageBoxId, "", platform::kIdYes);
    EXPECT_TRUE(Comando(1607));
  }
  EXPECT_EQ(c->Num_Polilineas(), 29);
  EXPECT_EQ(*avisados, (std::vector<const TElementoGPS*>{p}));
  EXPECT_EQ(visor_.elemento_arrastrado, nullptr);
  EXPECT_EQ(visor_.elemento_actual, nullptr);
  visor_.Mueve_Lapiz(vertice.x + 30, vertice.y + 30);
  visor_.Suelta_Lapiz(vertice.x + 30, vertice.y + 30);
  EXPECT_EQ(c->Num_Polilineas(), 29);

  // A line created and undone.
  EXPECT_TRUE(Comando(1606));
  ASSERT_EQ(c->Num_Polilineas(), 30);
  const TElementoGPS* nueva = c->Polilinea(29);
  EXPECT_EQ(visor_.elemento_actual, nueva);
  EXPECT_TRUE(Comando(1901));
  EXPECT_EQ(c->Num_Polilineas(), 29);
  EXPECT_EQ(*avisados, (std::vector<const TElementoGPS*>{p, nueva}));
  EXPECT_EQ(visor_.elemento_actual, nullptr);
}

// New area (1605) and New line (1606) through the viewer's dispatch: each
// creates the polyline its caption names.
TEST_F(DialogosPocket, NewAreaAndNewLineCreateWhatTheirCaptionsSay) {
  REQUIRE_SHARED_TESTDATA();
  Carga_PlugIns();
  const uitest::IdiomaCargado idioma;
  ASSERT_NE(Abre_Shapefile("shapelib/mexico/rivers.shp"), nullptr);
  TCjtoPolilineasCoords* c = Edita_Polilineas();
  ASSERT_NE(c, nullptr);
  const struct {
    int id;
    int tipo;
    const char* rotulo;
  } casos[] = {{kCmdNuevaArea, kPolArea, "New area"}, {kCmdNuevaLinea, kPolLinea, "New line"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.id);
    const int antes = c->Num_Polilineas();
    EXPECT_TRUE(Comando(caso.id));
    ASSERT_EQ(c->Num_Polilineas(), antes + 1);
    EXPECT_EQ(c->Polilinea(antes)->tipo, caso.tipo);
    DString rotulo;
    CommandCaption(caso.id, rotulo);
    EXPECT_EQ(std::string(rotulo.Text()), caso.rotulo);
  }
}

// 1649 while a shapefile's areas are edited: the file browser (GIS files) is
// answered with another copy of the shapefile, and the area under the last tap
// joins the edited set as the current polyline, with the ring ogrinfo reads for
// that county; undo takes it away. A tap at sea imports nothing and says so.
TEST_F(DialogosPocket, TheAreaUnderTheTapIsImportedFromTheChosenShapefile) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("ogrinfo")) MISSING_REFERENCE() << "gdal-bin not installed";
  Carga_PlugIns();
  ASSERT_NE(Abre_Shapefile("shapelib/CoHI_GCS12.shp"), nullptr);
  TCjtoPolilineasCoords* c = Edita_Polilineas();
  ASSERT_NE(c, nullptr);
  const int antes = c->Num_Polilineas();
  // The file to import from, alone in the folder the browser starts in.
  const std::string origen = carpeta_ + "origen/";
  fs::create_directories(origen);
  for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
    fs::copy_file(testenv::SharedTestdata() + "shapelib/CoHI_GCS12" + ext, origen + "CoHI_GCS12" + ext);
  Fija_Ultima_Ruta_Tipo(kFicherosSIG, origen.c_str());
  const auto toca = [&](double lon, double lat) {
    TPuntoCoord p;
    p.lon = lon;
    p.lat = lat;
    ASSERT_TRUE(visor_.vista.WorldToScreen(p, visor_.ultimo_toque));
  };

  toca(-155.5, 19.6);
  {
    guitest::DialogScript guion;
    guion.Act(kDlgNavegadorPocket, guitest::ChooseRow("CoHI_GCS12.shp"));
    EXPECT_TRUE(Comando(1649));
  }
  ASSERT_EQ(c->Num_Polilineas(), antes + 1);
  TPolilineaVectorial* p = c->Polilinea(antes);
  EXPECT_EQ(visor_.elemento_actual, p);
  EXPECT_EQ(p->tipo, kPolArea);
  const std::vector<std::pair<double, double>> esperado = visortest::Anillo_Ogrinfo(origen + "CoHI_GCS12.shp", 0);
  ASSERT_GT(esperado.size(), 100u);
  ASSERT_EQ(p->Num_Puntos(), static_cast<int>(esperado.size()));
  for (int i = 0; i < p->Num_Puntos(); ++i) {
    EXPECT_NEAR(p->Punto(i).lon, esperado[i].first, 1e-6) << i;
    EXPECT_NEAR(p->Punto(i).lat, esperado[i].second, 1e-6) << i;
  }
  edicion_->Deshaz_Edicion();
  EXPECT_EQ(c->Num_Polilineas(), antes);

  // The model's messages go to the notices here (no dialog-showing file service).
  std::vector<std::string> avisos;
  ReportSink::Install(
      [](void* lista, int, const char* texto, int) {
        static_cast<std::vector<std::string>*>(lista)->emplace_back(texto);
        return 1;
      },
      &avisos);
  toca(-156.0, 21.5);
  {
    guitest::DialogScript guion;
    guion.Act(kDlgNavegadorPocket, guitest::ChooseRow("CoHI_GCS12.shp"));
    EXPECT_TRUE(Comando(1649));
  }
  ReportSink::Install(nullptr, nullptr);
  EXPECT_EQ(c->Num_Polilineas(), antes);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_NE(avisos[0].find("No area of this file lies under the position"), std::string::npos) << avisos[0];
}

}  // namespace
