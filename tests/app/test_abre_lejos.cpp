// Opening an element far from the map on view: a real flight on the other
// side of the world, opened while the sample map (or a map of another UTM
// zone) is open, is drawn and the view goes to it; a map there opened the
// same way shows its picture over the view.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/abridor_ficheros.h"
#include "graphics/memory_dc.h"
#include "services/config.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/graphics/map_view_util.h"
#include "tracks/vol_gps.h"

namespace {

using visortest::VisorPrueba;

// The sample map with its picture as a BMP (ImageMagick's copy) in the scratch
// folder; empty when convert failed.
std::string Muestra_Bmp() {
  const std::string dir = testenv::ScratchDir(), fuente = testenv::SourceDir() + "/data/maps/";
  if (std::system(("convert '" + fuente + "sample_relief.png' BMP3:'" + dir + "lejos_muestra.bmp'").c_str()) != 0)
    return "";
  std::ifstream en(fuente + "sample_relief.imp", std::ios::binary);
  std::string texto((std::istreambuf_iterator<char>(en)), std::istreambuf_iterator<char>());
  const size_t i = texto.find("sample_relief.png");
  if (i == std::string::npos) return "";
  texto.replace(i, 17, "lejos_muestra.bmp");
  std::ofstream(dir + "lejos_muestra.imp", std::ios::binary) << texto;
  return dir + "lejos_muestra.imp";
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

// The map on view first: the sample map (geographic) or a map of UTM zone 31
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

INSTANTIATE_TEST_SUITE_P(DesdeMapa, AbreLejos, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Muestra" : "Utm31"; });

}  // namespace
