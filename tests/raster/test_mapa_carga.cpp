// Opening maps by their kind, loading their images, the paths a map names
// (kept inside its folder tree), the display-scale limits, groups, the redraw
// notice of a threaded read, the border and the transparent colour.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/filenames.h"
#include "graphics/dib_format.h"
#include "graphics/memory_dc.h"
#include "graphics/raster_reader.h"
#include "platform/files.h"
#include "raster/abre_mapa.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/script_server.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/raster/dibujo_util.h"
#include "tests/raster/mapas_util.h"

namespace {

using maptest::Pos;

// A black 16 x 16 BMP of 24 or 32 bits per pixel.
std::string Bmp16(int bits) {
  const int bytes = 16 * 16 * bits / 8;
  std::string bmp(54 + bytes, '\0');
  const unsigned char cabecera[] = {'B', 'M', static_cast<unsigned char>(54 + bytes), static_cast<unsigned char>((54 + bytes) >> 8),
                                    0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 1, 0,
                                    static_cast<unsigned char>(bits)};
  std::copy(std::begin(cabecera), std::end(cabecera), bmp.begin());
  return bmp;
}

class CargaMapa : public ::testing::Test {
 protected:
  void SetUp() override {
    maptest::Prepara();
    geotest::CargaProyecciones();
    raiz_ = testenv::ScratchDir() + "carga_mapa/";
    std::filesystem::remove_all(raiz_);  // the links and FIFOs of a test made before
    for (const char* c : {"", "mapas", "mapas/sub", "fuera"}) platform::CreateDirectoryNarrow((raiz_ + c).c_str());
  }
  std::string Fichero(const std::string& relativa, const std::string& texto = "x") {
    std::ofstream(raiz_ + relativa, std::ios::binary) << texto;
    return raiz_ + relativa;
  }
  // A map file at mapas/m.imp naming `imagen`, with a 16 x 16 BMP calibration.
  std::unique_ptr<TMapa> Mapa(const std::string& imagen, const std::string& ruta = "mapas/m.imp") {
    const std::string texto =
        "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
        "<Map>\r\nBitmap=" + imagen + "\r\nBitmapWidth=16\r\nBitmapHeight=16\r\n</Map>\r\n<Calibration>\r\n"
        "P0=0,0,31T,500000,4983000\r\nP1=16,0,31T,500160,4983000\r\nP2=0,16,31T,500000,4982840\r\n</Calibration>\r\n";
    DString error;
    auto mapa = maptest::Lee(Fichero(ruta, texto), error);
    EXPECT_NE(mapa, nullptr) << error.Text();
    return mapa;
  }
  std::string raiz_;
};

TEST_F(CargaMapa, TheReaderFollowsTheExtensionInAnyCase) {
  const std::pair<const char*, TLectorMapa> casos[] = {
      {"a.imp", TLectorMapa::kDefinicion},   {"A.IMP", TLectorMapa::kDefinicion},
      {"b.map", TLectorMapa::kOzi},          {"c.ZMAP", TLectorMapa::kPaquete},
      {"d.rmap", TLectorMapa::kContenedor},  {"e.mpv", TLectorMapa::kVectorial},
      {"f.MPVF", TLectorMapa::kVectorial},   {"g.vmap", TLectorMapa::kVectorial},
      {"h.gml", TLectorMapa::kVectorial},    {"i.txt", TLectorMapa::kNinguno},  // text is no map format
      {"j.dbx", TLectorMapa::kVectorial},    {"k.jpg", TLectorMapa::kNinguno},
      {"l", TLectorMapa::kNinguno},          {"", TLectorMapa::kNinguno},
  };
  for (const auto& [ruta, lector] : casos) EXPECT_EQ(Lector_Mapa(ruta), lector) << ruta;
  DString error;
  EXPECT_EQ(Abre_Mapa("/nowhere/k.jpg", error), nullptr);
  EXPECT_STREQ(error.Text(), (LanguageText("Mapas", 24) + " /nowhere/k.jpg").Text());
  // With no vector map element installed a vector map file is refused with
  // the reason, never opened as an empty map.
  EXPECT_EQ(Abre_Mapa(Fichero("v.mpv").c_str(), error), nullptr);
  EXPECT_STREQ(error.Text(), "Format not supported: v.mpv");
}

// Definitions written with bare line feeds read as those written with CR LF.
TEST_F(CargaMapa, DefinitionsWithEitherLineEndOpen) {
  std::string texto =
      "Tarvolin MAP File\r\n<Header>\r\nProjection=1,Lat/Long,\r\nDatum=WGS 84\r\nCoordinates=1\r\n</Header>\r\n"
      "<Map>\r\nBitmap=a.bmp\r\nBitmapWidth=200\r\nBitmapHeight=100\r\n</Map>\r\n<Calibration>\r\n"
      "P0=0,0,A,2.0,42.0\r\nP1=200,100,A,3.0,41.5\r\n</Calibration>\r\n";
  for (int lf = 0; lf < 2; ++lf) {
    if (lf == 1)
      for (size_t i; (i = texto.find('\r')) != std::string::npos;) texto.erase(i, 1);
    DString error;
    auto mapa = Abre_Mapa(Fichero("mapas/finales.imp", texto).c_str(), error);
    ASSERT_NE(mapa, nullptr) << lf << ": " << error.Text();
    TPuntoCoord c;
    ASSERT_TRUE(mapa->Pixel_a_Coord(vector2D(100, 50), c));
    EXPECT_NEAR(c.lon, 2.5, 1e-9) << lf;
  }
}

// A map package's main map is its member "mainfile.imp"; its folder is the
// package, and with map lists it takes the package's name.
TEST_F(CargaMapa, APackagesMainMapLivesInsideThePackage) {
  TMapa mapa;
  DString error;
  const std::string paquete = Fichero("Alps.zmap", "not a package");
  EXPECT_FALSE(mapa.Lee(paquete.c_str(), error, nullptr));
  EXPECT_STREQ(error.Text(),
               FormatLanguageText(LanguageText("ZarerADE", 50).Text(), (paquete + "/mainfile.imp").c_str()).Text());
  mapa.Pon_Nombre((paquete + "/mainfile.imp").c_str());
  DString nombre;
  EXPECT_STREQ(mapa.Retorna_Nombre(nombre).Text(), "mainfile.imp");
  mapa.Listas();
  EXPECT_STREQ(mapa.Retorna_Nombre(nombre).Text(), "Alps.zmap");
  // Its relative image names resolve inside the package.
  DString ruta;
  ASSERT_TRUE(mapa.Resuelve_Ruta("sheet.bmp", ruta, error)) << error.Text();
  EXPECT_EQ(std::string(ruta.Text()), paquete + "/sheet.bmp");
}

// Paths named inside a map file: the map's folder tree, and for the image also
// a plain image file elsewhere that the user can read (a user's own map naming
// a sibling folder or an absolute path, or a link to one); never a device, a
// FIFO, a hidden folder or a link of the tree that leads out of it to anything
// else.
TEST_F(CargaMapa, NamedPathsStayInsideTheMapsFolderTreeExceptPlainImages) {
  for (const char* c : {"imagenes", ".oculta"}) platform::CreateDirectoryNarrow((raiz_ + c).c_str());
  const std::string dentro = Fichero("mapas/sub/a.bmp", Bmp16(24));
  const std::string hermana = Fichero("imagenes/x.bmp", Bmp16(24));
  Fichero("mapas/c.bmp", Bmp16(24));
  Fichero("imagenes/notas.txt");
  Fichero(".oculta/x.bmp", Bmp16(24));
  namespace fs = std::filesystem;
  fs::create_directory_symlink(raiz_ + ".oculta", raiz_ + "visible");
  fs::create_symlink(hermana, raiz_ + "mapas/enlace.bmp");
  fs::create_symlink("c.bmp", raiz_ + "mapas/alias.bmp");
  fs::create_directory_symlink("../imagenes", raiz_ + "mapas/afuera");
  fs::create_symlink("/dev/zero", raiz_ + "mapas/cero.bmp");
  fs::create_symlink(raiz_ + ".oculta/x.bmp", raiz_ + "mapas/oculto.bmp");
  fs::create_symlink(raiz_ + "imagenes/notas.txt", raiz_ + "mapas/texto.bmp");
  ASSERT_EQ(::mkfifo((raiz_ + "mapas/tubo.bmp").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((raiz_ + "imagenes/tubo.bmp").c_str(), 0600), 0);
  auto mapa = Mapa("a.bmp");
  ASSERT_NE(mapa, nullptr);
  struct Caso {
    std::string ruta;
    const char* esperada;  // under the test's root; null: refused
    const char* motivo;    // part of the refusal's text
  };
  const Caso casos[] = {
      {"sub/a.bmp", "mapas/sub/a.bmp", nullptr},
      {"./sub/../c.bmp", "mapas/c.bmp", nullptr},
      {dentro, "mapas/sub/a.bmp", nullptr},              // absolute, inside, present: kept
      {raiz_ + "gone/c.bmp", "mapas/c.bmp", nullptr},   // absolute and gone: its name beside the map
      {"D:\\old maps\\c.bmp", "mapas/c.bmp", nullptr},  // a drive of another system
      {"sub\\a.bmp", "mapas/sub/a.bmp", nullptr},
      {"alias.bmp", "mapas/alias.bmp", nullptr},        // a link within the tree
      {"../imagenes/x.bmp", "imagenes/x.bmp", nullptr},  // a sibling folder
      {"sub/../../imagenes/x.bmp", "imagenes/x.bmp", nullptr},
      {hermana, "imagenes/x.bmp", nullptr},             // absolute, outside
      {"afuera/x.bmp", "mapas/afuera/x.bmp", nullptr},  // a plain image through a linked folder
      {"../imagenes/notas.txt", nullptr, "no plain image"},
      {"/etc/passwd", nullptr, "no plain image"},
      {"/dev/zero", nullptr, "no plain image"},
      {"..", nullptr, "no plain image"},
      {"../imagenes/tubo.bmp", nullptr, "no plain image"},  // a FIFO outside
      {"tubo.bmp", nullptr, "not a file"},                  // a FIFO inside
      {"cero.bmp", nullptr, "not a file"},                  // a link to a device
      {"../.oculta/x.bmp", nullptr, "no plain image"},      // a hidden folder
      {raiz_ + ".oculta/x.bmp", nullptr, "no plain image"},
      {"../visible/x.bmp", nullptr, "no plain image"},      // a hidden folder reached through a link
      // A link of the tree to a plain image elsewhere is taken as that image.
      {"enlace.bmp", "mapas/enlace.bmp", nullptr},
      {"oculto.bmp", nullptr, "link that leads outside"},  // a link to a hidden folder's image
      {"texto.bmp", nullptr, "link that leads outside"},   // a link to a file that is no image
  };
  for (const Caso& c : casos) {
    DString out, error;
    const bool ok = mapa->Resuelve_Ruta(c.ruta.c_str(), out, error);
    auto con_ella = Mapa(c.ruta);
    bool falta = true;
    DString error_carga;
    const bool cargada = con_ella->Carga(1, error_carga, falta, false, nullptr);
    if (c.esperada == nullptr) {
      EXPECT_FALSE(ok) << c.ruta << " -> " << out.Text();
      EXPECT_NE(std::string(error.Text()).find(c.ruta), std::string::npos) << error.Text();
      EXPECT_NE(std::string(error.Text()).find(c.motivo), std::string::npos) << error.Text();
      // A refused image is not opened and says why.
      EXPECT_FALSE(cargada) << c.ruta;
      EXPECT_FALSE(falta) << c.ruta;
      EXPECT_STREQ(error_carga.Text(), error.Text());
      EXPECT_EQ(con_ella->visor, nullptr);
    } else {
      EXPECT_TRUE(ok) << c.ruta << ": " << error.Text();
      EXPECT_EQ(std::string(out.Text()), raiz_ + c.esperada) << c.ruta;
      EXPECT_TRUE(cargada) << c.ruta << ": " << error_carga.Text();
      ASSERT_NE(con_ella->visor, nullptr) << c.ruta;
      EXPECT_EQ(con_ella->visor->GetWidth(), 16) << c.ruta;
    }
  }
  // What else a map names (a sub-map, a vector map) stays inside its tree.
  const std::string m = raiz_ + "mapas/m.imp";
  for (const char* ruta : {"../imagenes/x.bmp", "afuera/x.bmp", "tubo.bmp"}) {
    DString out, error;
    EXPECT_FALSE(TMapa::Resuelve_Ruta_Interna(m.c_str(), ruta, out, error)) << ruta << " -> " << out.Text();
  }
}

// A map opened by a relative path with a folder in it finds its image beside
// it, for loading and for its bits per pixel, whatever the working folder
// holds: a path is joined with the map's folder once, and never looked for in
// the working folder.
TEST_F(CargaMapa, AMapOpenedByARelativePathFindsItsImageBesideIt) {
  platform::CreateDirectoryNarrow((raiz_ + "trabajo").c_str());
  platform::CreateDirectoryNarrow((raiz_ + "trabajo/maps").c_str());
  Fichero("trabajo/maps/hoja.bmp", Bmp16(24));
  Fichero("trabajo/hoja.bmp", Bmp16(32));  // a picture of the same name in the working folder
  Fichero("trabajo/maps/hoja.map",
          "OziExplorer Map Data File Version 2.2\r\nhoja\r\nhoja.bmp\r\n1 ,Map Code,\r\nWGS 84,WGS 84,0,0,WGS 84\r\n"
          "Reserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\nMap Projection,Latitude/Longitude,PolyCal,No\r\n"
          "Point01,xy,    0,    0,in, deg,  42,0,N,  2,0,E, grid,   ,           ,           ,N\r\n"
          "Point02,xy,   16,   16,in, deg,  41,0,N,  3,0,E, grid,   ,           ,           ,N\r\n"
          "IWH,Map Image Width/Height,16,16\r\n");
  Mapa("hoja.bmp", "trabajo/maps/hoja.imp");
  testenv::WorkingFolder trabajo(raiz_ + "trabajo");
  for (const char* fichero : {"maps/hoja.imp", "maps/hoja.map"}) {
    DString error;
    auto mapa = Abre_Mapa(fichero, error);
    ASSERT_NE(mapa, nullptr) << fichero << ": " << error.Text();
    mapa->visor.reset();
    mapa->bits_pixel = 0;
    mapa->Completa_Bits_Pixel();
    EXPECT_EQ(mapa->bits_pixel, 24) << fichero;
    DString ruta;
    ASSERT_TRUE(mapa->Ruta_Imagen(ruta, &error)) << fichero << ": " << error.Text();
    EXPECT_STREQ(ruta.Text(), "maps/hoja.bmp") << fichero;
    bool falta = true;
    EXPECT_TRUE(mapa->Carga(1, error, falta, false, nullptr)) << fichero << ": " << error.Text();
    ASSERT_NE(mapa->visor, nullptr) << fichero;
    EXPECT_EQ(mapa->visor->GetBitsPerPixel(), 24) << fichero;
  }
}

// An image a map names by an http address is fetched only while the setting
// for online map images, off by default, is on.
TEST_F(CargaMapa, OnlineImagesAreFetchedOnlyWhenTheSettingAllowsIt) {
  platform::CreateDirectoryNarrow((raiz_ + "imagenes").c_str());
  Fichero("imagenes/x.bmp", Bmp16(24));
  testenv::ScriptServer servidor({"--root", raiz_ + "imagenes"});
  ASSERT_GT(servidor.port(), 0) << "the test server did not start: " << servidor.why();
  const std::string url = servidor.Url("/file/x.bmp");
  EXPECT_FALSE(Config().Allow_Online_Map_Images.Default());
  for (const bool permitido : {false, true}) {
    Config().Allow_Online_Map_Images.Set(permitido);
    auto mapa = Mapa(url);
    bool falta = true;
    DString error;
    EXPECT_EQ(mapa->Carga(1, error, falta, false, nullptr), permitido) << error.Text();
    EXPECT_FALSE(falta);
    if (permitido) {
      ASSERT_NE(mapa->visor, nullptr);
      EXPECT_EQ(mapa->visor->GetWidth(), 16);
    } else {
      EXPECT_EQ(mapa->visor, nullptr);
      EXPECT_STREQ(error.Text(),
                   ("Online map images are switched off (setting Allow_Online_Map_Images): " + url).c_str());
    }
  }
  Config().Allow_Online_Map_Images.Set(false);
}

TEST_F(CargaMapa, AnImageIsLookedForOnlyWhereItCanBe) {
  struct Caso {
    const char* imagen;
    bool falta;          // the missing-image flag
    const char* error;   // language text, or null for the open's own error
  };
  Fichero("mapas/paquete.zmap");
  const Caso casos[] = {
      {"gone.bmp", true, "ZarerADE 50"},             // missing, folder exists
      {"nofolder/gone.bmp", true, "ZarerADE 50"},    // missing, folder missing
      {"sheet.top50", false, "Mapas 138"},           // counts as present, no viewer here
      {"paquete.zmap/member.bmp", false, nullptr},   // handed to the package
  };
  for (const Caso& c : casos) {
    auto mapa = Mapa(c.imagen);
    bool falta = !c.falta;
    DString error;
    EXPECT_FALSE(mapa->Carga(1, error, falta, false, nullptr)) << c.imagen;
    EXPECT_EQ(falta, c.falta) << c.imagen;
    if (c.error != nullptr && std::string(c.error) == "ZarerADE 50") {
      EXPECT_STREQ(error.Text(), FormatLanguageText(LanguageText("ZarerADE", 50).Text(), c.imagen).Text());
    } else if (c.error != nullptr) {
      EXPECT_STREQ(error.Text(), LanguageText("Mapas", 138).Text()) << c.imagen;
    } else {
      EXPECT_FALSE(error.IsEmpty()) << c.imagen;
    }
  }
}

TEST_F(CargaMapa, ScaleLimitsOfMinusOneOrZeroAreNone) {
  struct Caso {
    float maximo, minimo;
    double mpp;
    bool visible;
  };
  const Caso casos[] = {
      {-1, -1, 1e-3, true}, {-1, -1, 1e6, true}, {10, -1, 10.0, true}, {10, -1, 10.5, false},
      {0, 0, 1e6, true},    {-1, 5, 4.9, false}, {-1, 5, 5.0, true},  {10, 5, 7, true},
  };
  TMapa mapa;
  for (const Caso& c : casos) {
    mapa.max_metros_pixel = c.maximo;
    mapa.min_metros_pixel = c.minimo;
    EXPECT_EQ(mapa.Visible_A_Escala(c.mpp), c.visible) << c.maximo << " " << c.minimo << " " << c.mpp;
  }
  mapa.Pon_Flag(kFlagVisible, false);
  EXPECT_FALSE(mapa.Visible_A_Escala(1.0));
}

// A group loads every sub-map and is calibrated on their joint extent; one
// sub-map that cannot load fails the group and clears the missing-image flag.
TEST_F(CargaMapa, AGroupLoadsAllItsSubMapsOrFails) {
  auto grupo = std::make_unique<TMapa>();
  auto uno = Mapa("gone_a.bmp", "mapas/uno.imp");
  auto dos = Mapa("gone_b.bmp", "mapas/dos.imp");
  grupo->Listas().submapas.Insert(uno.release());
  grupo->Listas().submapas.Insert(dos.release());
  bool falta = true;
  DString error;
  EXPECT_FALSE(grupo->Carga(1, error, falta, false, nullptr));
  EXPECT_FALSE(falta);
  // Sub-maps without an image (vector-less, image-less) load, and the group
  // takes their extent as a 10000-pixel rectangle.
  for (int i = 0; i < 2; ++i) static_cast<TMapa*>(grupo->Submapa(i))->fichero_imagen.Clear();
  EXPECT_TRUE(grupo->Carga(1, error, falta, false, nullptr)) << error.Text();
  EXPECT_EQ(std::max(grupo->ancho, grupo->alto), 10000);
  EXPECT_EQ(grupo->mapa_rectangulo, 0);
}

// A view that records what is posted to its window.
class VistaAvisos : public IDC_Tarvolin {
 public:
  void PostToWindow(int mensaje, std::intptr_t parametro) override { avisos.push_back({mensaje, parametro}); }
  std::vector<std::pair<int, std::intptr_t>> avisos;
};

TEST_F(CargaMapa, TheEndOfAThreadedReadPostsARedrawToTheView) {
  TMapa mapa;
  TMapa::Fin_Lectura(reinterpret_cast<std::intptr_t>(&mapa), 0.25f);  // no view: nothing
  EXPECT_DOUBLE_EQ(mapa.progreso_carga, 1.0);
  VistaAvisos vista;
  mapa.vista_avisar = &vista;
  TMapa::Fin_Lectura(reinterpret_cast<std::intptr_t>(&mapa), 0.25f);
  TMapa::Fin_Lectura(reinterpret_cast<std::intptr_t>(&mapa), -1.0f);  // progress kept
  EXPECT_DOUBLE_EQ(mapa.progreso_carga, 0.25);
  ASSERT_EQ(vista.avisos.size(), 2u);
  EXPECT_EQ(vista.avisos[0].first, 4);
  EXPECT_EQ(*reinterpret_cast<const std::atomic<float>*>(vista.avisos[1].second), -1.0f);
}

// Reader threads end their reads while the user-interface thread reads the
// progress and moves the map to another view.
TEST_F(CargaMapa, EndOfReadNoticesFromSeveralThreads) {
  TMapa mapa;
  // Each view counts on its own: the threads post to whichever view is set.
  struct Vista : IDC_Tarvolin {
    std::atomic<int> avisos{0};
    void PostToWindow(int, std::intptr_t) override { ++avisos; }
  } a, b;
  mapa.vista_avisar = &a;
  // Thread t reports the progress values (t * 500 + i) / 2000, i = 0..499.
  const auto progreso = [](int t, int i) { return static_cast<double>((t * 500 + i) / 2000.0f); };
  std::vector<std::thread> hilos;
  for (int t = 0; t < 4; ++t)
    hilos.emplace_back([&mapa, &progreso, t] {
      for (int i = 0; i < 500; ++i)
        TMapa::Fin_Lectura(reinterpret_cast<std::intptr_t>(&mapa), static_cast<float>(progreso(t, i)));
    });
  std::vector<double> leidos;
  for (int i = 0; i < 500; ++i) {
    leidos.push_back(mapa.progreso_carga);
    if (i == 250) mapa.vista_avisar = &b;
  }
  for (auto& h : hilos) h.join();
  EXPECT_EQ(a.avisos + b.avisos, 2000);
  // Every progress the interface read is the start's (1) or one a reader gave;
  // at the end it is the last one of some reader.
  std::set<double> dados{1.0};
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 500; ++i) dados.insert(progreso(t, i));
  for (const double p : leidos) EXPECT_EQ(dados.count(p), 1u) << p;
  const double fin = mapa.progreso_carga;
  EXPECT_TRUE(fin == progreso(0, 499) || fin == progreso(1, 499) || fin == progreso(2, 499) || fin == progreso(3, 499))
      << fin;
}

// The border in red (flag 1) round a map; the transparent colour leaves the
// picture's pixels of that colour undrawn; a turned map on a view that cannot
// turn pictures is skipped.
TEST_F(CargaMapa, BorderColourKeyAndTurnedMapWithoutSoftwareSurface) {
  // A 16 x 16 BMP: left half black, right half green.
  std::string bmp = Bmp16(24);
  for (int i = 0; i < 256; ++i)
    if (i % 16 >= 8) bmp[54 + i * 3 + 1] = static_cast<char>(0xFF);
  Fichero("mapas/dos_colores.bmp", bmp);
  auto mapa = Mapa("dos_colores.bmp");
  bool falta = false;
  DString error;
  ASSERT_TRUE(mapa->Carga(1, error, falta, false, nullptr)) << error.Text();
  IDC_Tarvolin vista;
  maptest::Coloca_Vista(vista, "0,UTM,31,N,", 64, 64, Pos(3.001015, 44.999726), 0.25);
  MemoryDC destino;
  ASSERT_NO_FATAL_FAILURE(maptest::Empieza_Dibujo(vista, destino));
  TParamsLeeRaster peticion;
  const TColorIG negro(0, 0, 0);
  peticion.transparent = &negro;
  DString texto;
  EXPECT_TRUE(mapa->Dibuja_Contenido(&vista, texto, -1, -1, nullptr, &peticion, 0));
  mapa->Dibuja_Borde(&vista, 1);
  vista.EndBackBuffer();
  vector2D izquierda, derecha, esquina;
  ASSERT_TRUE(mapa->Pixel_a_Pantalla(&vista, vector2D(4, 8), izquierda));
  ASSERT_TRUE(mapa->Pixel_a_Pantalla(&vista, vector2D(12, 8), derecha));
  ASSERT_TRUE(mapa->Pixel_a_Pantalla(&vista, vector2D(8, 0), esquina));
  EXPECT_EQ(destino.GetDC()->GetPixel(int(izquierda.x), int(izquierda.y)), TColorIG(0xF8, 0xFC, 0xF8));  // white in 16 bits
  EXPECT_EQ(destino.GetDC()->GetPixel(int(derecha.x), int(derecha.y)), TColorIG(0, 0xFC, 0));
  EXPECT_EQ(destino.GetDC()->GetPixel(int(esquina.x), int(esquina.y)), TColorIG(0xF8, 0, 0));  // the red border
  // Turned without a software surface: answered, nothing drawn.
  IDC_Tarvolin girada;
  maptest::Coloca_Vista(girada, "0,UTM,31,N,", 64, 64, Pos(3.001015, 44.999726), 0.25, 0.7);
  EXPECT_FALSE(girada.HasSurface565());
  EXPECT_TRUE(mapa->Dibuja_Imagen(&girada, nullptr, 0, nullptr));
}

}  // namespace
