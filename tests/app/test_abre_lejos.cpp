// Opening an element far from the map on view: a real flight on the other
// side of the world, opened while the sample map (or a map of another UTM
// zone) is open, is drawn and the view goes to it; a map there opened the
// same way shows its picture over the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/abridor_ficheros.h"
#include "geodesy/conversiones.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_virtual.h"
#include "graphics/memory_dc.h"
#include "services/config.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/graphics/map_view_util.h"
#include "tracks/vol_gps.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/visor_plugin_rasters.h"

namespace {

using visortest::VisorPrueba;

// A copy in the scratch folder of the map definition `mapa` (in folder
// `fuente`) whose picture `imagen` becomes a BMP (ImageMagick's copy) named
// `nombre`.bmp; the copy's path, empty when convert failed.
std::string Copia_Con_Bmp(const std::string& fuente, const std::string& mapa, const std::string& imagen,
                          const std::string& nombre) {
  const std::string dir = testenv::ScratchDir(), extension = mapa.substr(mapa.rfind('.'));
  if (std::system(("convert '" + fuente + imagen + "' BMP3:'" + dir + nombre + ".bmp'").c_str()) != 0) return "";
  std::ifstream en(fuente + mapa, std::ios::binary);
  std::string texto((std::istreambuf_iterator<char>(en)), std::istreambuf_iterator<char>());
  const size_t i = texto.find(imagen);
  if (i == std::string::npos) return "";
  texto.replace(i, imagen.size(), nombre + ".bmp");
  std::ofstream(dir + nombre + extension, std::ios::binary) << texto;
  return dir + nombre + extension;
}

// The sample map, and the shared sheet o37-122 (transverse Mercator, central
// meridian 39 E), with their pictures as BMPs.
std::string Muestra_Bmp() {
  return Copia_Con_Bmp(testenv::SourceDir() + "/data/maps/", "sample_relief.imp", "sample_relief.png", "lejos_muestra");
}
std::string Hoja_Tm_Bmp() {
  return Copia_Con_Bmp(testenv::SharedTestdata() + "mapsoft2/ms2render/", "o37-122.map", "o37-122.jpg", "lejos_o37");
}

// A map of one colour in a UTM zone ("55,S" with letter 'H', "31,N" with 'T'),
// 400 pixels on a side over 40 km around (lat, lon); empty when convert failed.
std::string Mapa_Color(const std::string& nombre, const std::string& zona, char letra, double lat, double lon) {
  const std::string dir = testenv::ScratchDir();
  if (std::system(("convert -size 400x400 xc:'#3060c0' BMP3:'" + dir + nombre + ".bmp'").c_str()) != 0) return "";
  TPuntoCoord centro;
  centro.lat = lat;
  centro.lon = lon;
  vector2D c;
  if (!viewtest::Projection(("0,UTM," + zona + ",").c_str()).Proyecta(centro, c, -1)) return "";
  const std::string huso = zona.substr(0, zona.find(',')) + letra;
  char puntos[240];
  std::snprintf(puntos, sizeof puntos, "P0=0,0,%s,%.1f,%.1f\r\nP1=400,400,%s,%.1f,%.1f\r\n", huso.c_str(),
                c.x - 20000, c.y + 20000, huso.c_str(), c.x + 20000, c.y - 20000);
  const std::string ruta = dir + nombre + ".imp";
  std::ofstream(ruta, std::ios::binary)
      << "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM," << zona
      << ",\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n<Map>\r\nBitmap=" << nombre
      << ".bmp\r\nBitmapWidth=400\r\nBitmapHeight=400\r\nBitsPerPixel=24\r\n</Map>\r\n<Calibration>\r\n"
      << puntos << "</Calibration>\r\n";
  return ruta;
}

// The map on view first: the sample map (UTM zone 32) or a map of UTM zone 31
// north, whose projection the far flight lies well outside of.
class AbreLejos : public visortest::PruebaVisor, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    v_.abridor_real = true;
    v_.con_imagenes = true;
    v_.Indice_Mapas = Indice();
    const std::string muestra = GetParam() ? Muestra_Bmp() : Mapa_Color("lejos_31", "31,N", 'T', 41.5, 3.0);
    ASSERT_FALSE(muestra.empty()) << "ImageMagick's convert";
    ASSERT_NE(v_.Abridor().Abre_Fichero(muestra.c_str(), TAbridorFicheros::kModoAbrir), nullptr)
        << (v_.mensajes.empty() ? "" : v_.mensajes.back().texto);
  }

  // The pixels of the view's picture that the element draws on a white one.
  void Dibuja(TElementoGPS& e, int& tinta) {
    MemoryDC dc;
    ASSERT_TRUE(dc.Create(VisorPrueba::kAncho, VisorPrueba::kAlto));
    dc.GetDC()->FillRect(RectI(0, 0, VisorPrueba::kAncho, VisorPrueba::kAlto), TColorIG::White);
    const TColorIG fondo = dc.GetDC()->GetPixel(0, 0);
    v_.vista.PushDC(dc.GetDC());
    v_.vista.UpdateTransform();
    e.Dibuja(&v_.vista, 4);
    v_.vista.PopDC();
    tinta = 0;
    for (int y = 0; y < VisorPrueba::kAlto; ++y)
      for (int x = 0; x < VisorPrueba::kAncho; ++x)
        if (dc.GetDC()->GetPixel(x, y) != fondo) ++tinta;
  }

  VisorPrueba v_;
};

TEST_P(AbreLejos, AFarTrackIsDrawnAndTheViewGoesToIt) {
  REQUIRE_SHARED_TESTDATA();
  const std::string igc = testenv::SharedTestdata() + "xcsoar/0asljd01.igc";
  TElementoGPS* e = v_.Abridor().Abre_Fichero(igc.c_str(), TAbridorFicheros::kModoAbrir);
  ASSERT_NE(e, nullptr);
  auto* track = dynamic_cast<TVolGPS*>(e);
  ASSERT_NE(track, nullptr);
  TPuntoCoord centro;
  ASSERT_TRUE(v_.Posicion_Centro(centro));
  TRectProy caja;
  ASSERT_TRUE(track->Anyade_Limites(caja, 0));
  TRectProy visible;
  ASSERT_TRUE(v_.Extension_Visible(visible, 1.0));
  EXPECT_TRUE(visible.Solapa(caja)) << centro.lat << " " << centro.lon;
  int tinta = 0;
  Dibuja(*track, tinta);
  EXPECT_GT(tinta, 100);
}

// A map there opened the same way shows its picture over the view, where it
// kept the earlier extent (the other side of the world) in the new map's zone.
TEST_P(AbreLejos, AFarMapShowsItsPictureOverTheView) {
  // Around the flight's start.
  const std::string mapa = Mapa_Color("lejos_vuelo", "55,S", 'H', -36.0, 146.345);
  ASSERT_FALSE(mapa.empty()) << "ImageMagick's convert";
  TElementoGPS* e = v_.Abridor().Abre_Fichero(mapa.c_str(), TAbridorFicheros::kModoAbrir);
  ASSERT_NE(e, nullptr) << (v_.mensajes.empty() ? "" : v_.mensajes.back().texto);
  int tinta = 0;
  Dibuja(*e, tinta);
  EXPECT_GT(tinta, VisorPrueba::kAncho * VisorPrueba::kAlto / 4);
}

// A shapefile there (the rivers of Mexico, geographic) draws its lines over the
// view it takes to its own extent.
TEST_P(AbreLejos, AFarShapefileDrawsItsLinesOverTheView) {
  REQUIRE_SHARED_TESTDATA();
  const std::string shp = testenv::SharedTestdata() + "shapelib/mexico/rivers.shp";
  DString error;
  ListaPlugIns().Carga_PlugIns(error);
  Instala_Lectores_PlugIn();
  Instala_Mapas_Vectoriales();
  TElementoGPS* e = v_.Abridor().Abre_Fichero(shp.c_str(), TAbridorFicheros::kModoAbrir);
  ASSERT_NE(e, nullptr) << (v_.mensajes.empty() ? "" : v_.mensajes.back().texto);
  int tinta = 0;
  Dibuja(*e, tinta);
  // The map's border crosses the view in two rows (2 x kAncho pixels): the
  // rivers add as much again at least.
  EXPECT_GT(tinta, 4 * VisorPrueba::kAncho);
}

// A map in a transverse Mercator zone of central meridian 39 E on view: a GPX
// track near 13.7 E, 25 degrees beyond the zone's reach, asked for by another
// program comes into view; Show all (its command id) then frames the map and the
// track together in a projection that reaches both.
class AbreLejosTm : public visortest::PruebaVisor {};

TEST_F(AbreLejosTm, ATrackBeyondTheMapsZoneComesIntoViewAndShowAllFramesBoth) {
  REQUIRE_SHARED_TESTDATA();
  VisorPrueba v;
  v.Indice_Mapas = Indice();
  v.abridor_real = true;
  v.con_imagenes = true;
  const std::string mapa = Hoja_Tm_Bmp();
  ASSERT_FALSE(mapa.empty()) << "ImageMagick's convert";
  TElementoGPS* m = v.Abridor().Abre_Fichero(mapa.c_str(), TAbridorFicheros::kModoAbrir);
  ASSERT_NE(m, nullptr) << (v.mensajes.empty() ? "" : v.mensajes.back().texto);
  TRectProy caja_mapa;
  ASSERT_TRUE(m->Anyade_Limites(caja_mapa, 0));
  TPuntoCoord centro_mapa;
  ASSERT_TRUE(caja_mapa.Centro(centro_mapa));
  v.Coloca(centro_mapa, 1.0 / 42.48);
  ASSERT_EQ(v.Vista()->GetProyeccion()->Tipo(), kProyTransversalMercator);

  const std::string gpx = testenv::ScratchDir() + "lejos_tm.gpx";
  std::ofstream(gpx, std::ios::binary)
      << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
         "<trk><name>Soca</name><trkseg><trkpt lat=\"46.40\" lon=\"13.70\"/><trkpt lat=\"46.42\" lon=\"13.72\"/>"
         "<trkpt lat=\"46.44\" lon=\"13.71\"/></trkseg></trk></gpx>\n";
  v.Abridor().Abre_Fichero(gpx.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
  ASSERT_EQ(v.Coleccion_Tracks.Num_Tracks(), 1) << (v.mensajes.empty() ? "" : v.mensajes.back().texto);
  TElementoGPS* t = v.Coleccion_Tracks.Track(0);
  TRectProy caja_track, visible;
  ASSERT_TRUE(t->Anyade_Limites(caja_track, 0));
  ASSERT_TRUE(v.Extension_Visible(visible, 1.0));
  EXPECT_TRUE(visible.Solapa(caja_track));

  // Back on the sheet in its own projection, Show all frames both.
  v.Coloca(centro_mapa, 1.0 / 42.48);
  ASSERT_TRUE(visortest::Comando(v, 106));
  TRectProy ambas = caja_mapa;
  ambas.Extiende_Rect(caja_track);
  TPuntoCoord esquinas[4];
  ambas.Esquinas(esquinas);
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const TPuntoCoord& p : esquinas) {
    const vector2D q = v.Pantalla(p);
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  }
  EXPECT_GE(x0, -1.0);
  EXPECT_LE(x1, VisorPrueba::kAncho + 1.0);
  EXPECT_GE(y0, -1.0);
  EXPECT_LE(y1, VisorPrueba::kAlto + 1.0);
  // Framed, not a speck: both fill most of one side of the view.
  EXPECT_GT(std::max((x1 - x0) / VisorPrueba::kAncho, (y1 - y0) / VisorPrueba::kAlto), 0.8)
      << x0 << " " << x1 << " " << y0 << " " << y1;
}

INSTANTIATE_TEST_SUITE_P(DesdeMapa, AbreLejos, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Muestra" : "Utm31"; });

}  // namespace
