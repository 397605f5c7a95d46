// A map of an image with an alpha channel keeps its own colours in every
// picture the program draws of it. The image (tests/data/raster/rgba_ozi.png,
// 96 x 64, every pixel opaque, written by ImageMagick:
//   convert -size 96x64 xc:black -channel R -fx 'i/w' -channel G -fx '0.55+0.45*j/h'
//     -channel B -fx '(i+j)/(w+h)' +channel -alpha set -channel A -evaluate set 100%
//     +channel -define png:color-type=6 rgba_ozi.png)
// has green at 140 or more in every pixel, and its OziExplorer map lies in
// degrees across the sample map's central meridian, so the view draws it
// upright through the blitter first. The pictures that come after (the view
// turned, the overview's miniature, the map opened again over another)
// must show it in its colours: none of them blue with no green, the colours
// of its pixels read in the blitter's own word layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/command_ids.h"
#include "app/interfaz_programas.h"
#include "graphics/memory_dc.h"
#include "graphics/rgb565.h"
#include "platform/clock.h"
#include "raster/mapa.h"
#include "tests/common/test_env.h"
#include "tests/ui/visor_con_dialogos.h"
#include "ui/peticiones_ventana.h"
#include "ui/ventana_vista_general.h"

namespace {

namespace fs = std::filesystem;

class MapaRgba : public uitest::VisorConDialogos {
 protected:
  MapaRgba() { Carga_PlugIns(); }
  ~MapaRgba() override { visor_.Cierra(false); }

  // How many pixels of a 16-bit picture show the map's image (green at 140 or
  // more, not the white of the background), and how many are blue without
  // green, which the image has none of.
  struct Cuenta {
    int del_mapa = 0, falsos = 0;
  };
  static Cuenta Cuenta_Colores(const TDibIG& imagen) {
    Cuenta c;
    for (int y = 0; y < std::abs(imagen.GetHeight()); ++y)
      for (int x = 0; x < imagen.GetWidth(); ++x) {
        const TColorIG p = imagen.GetPixel(x, y);
        if (p.green() < 8 && p.blue() > 200) ++c.falsos;
        else if (p.green() >= 136 && !(p.red() > 240 && p.green() > 240 && p.blue() > 240)) ++c.del_mapa;
      }
    return c;
  }

  // The view drawn as the map window draws it.
  Cuenta Dibuja_Vista() {
    MemoryDC destino;
    EXPECT_TRUE(destino.Create(240, 320));
    EXPECT_EQ(visor_.vista.BeginBackBuffer(destino.GetDC()), 1);
    visor_.Dibuja();
    visor_.vista.EndBackBuffer();
    return Cuenta_Colores(destino.Bitmap());
  }

  // The overview's miniature of everything open, as its window paints it.
  Cuenta Dibuja_Miniatura() {
    MemoryDC destino;
    EXPECT_TRUE(destino.Create(100, 70));
    ::Dibuja_Miniatura(visor_, *destino.GetDC(), RectI(0, 0, 100, 70));
    return Cuenta_Colores(destino.Bitmap());
  }

  // The fixture's map and image copied into the test's folder; the map's path.
  std::string Mapa() {
    for (const char* f : {"rgba_ozi.map", "rgba_ozi.png"})
      fs::copy_file(testenv::FixtureDir() + "raster/" + f, carpeta_ + f, fs::copy_options::overwrite_existing);
    return carpeta_ + "rgba_ozi.map";
  }
};

TEST_F(MapaRgba, AnRgbaMapKeepsItsColoursInEveryPicture) {
  const std::string muestra = testenv::SourceDir() + "/data/maps/sample_relief.imp";
  const std::string mapa = Mapa();
  TInterfazProgramas interfaz(visor_, Servicios_Peticiones_Ventana(visor_, windows_, 0, 0));
  ASSERT_NE(visor_.Abridor().Abre_Fichero(muestra.c_str(), TAbridorFicheros::kModoAbrir), nullptr);
  // Opened, replaced by another open of the same file and opened again after a
  // close, each time drawn upright first.
  for (const char* vez : {"first open", "opened again", "after a close"}) {
    SCOPED_TRACE(vez);
    if (std::string(vez) == "after a close") {
      TChartBase* abierto = visor_.Coleccion_Mapas.Busca_Mapa(mapa.c_str());
      ASSERT_NE(abierto, nullptr);
      visor_.Coleccion_Mapas.Cierra_Mapa(abierto);
    }
    bool termina = false;
    ASSERT_EQ(interfaz.Responde("D|" + mapa, termina), "A|");
    ASSERT_NE(visor_.Coleccion_Mapas.Busca_Mapa(mapa.c_str()), nullptr);
    visor_.vista.rotation = 0.0;
    visor_.vista.ZoomBy(1.0, nullptr);
    const Cuenta recta = Dibuja_Vista();
    EXPECT_GT(recta.del_mapa, 1000);
    EXPECT_EQ(recta.falsos, 0);
    const Cuenta miniatura = Dibuja_Miniatura();
    EXPECT_GT(miniatura.del_mapa, 0);
    EXPECT_EQ(miniatura.falsos, 0);
    // The user turns the view: the map is then drawn through the turned picture.
    ASSERT_TRUE(visor_.Ejecuta_Comando(kCmdGiraIzquierda, 0, ""));
    const Cuenta girada = Dibuja_Vista();
    EXPECT_GT(girada.del_mapa, 1000);
    EXPECT_EQ(girada.falsos, 0);
  }
}

}  // namespace
