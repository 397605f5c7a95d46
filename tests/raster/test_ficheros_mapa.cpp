// The map definition text, its older line format and the binary record: reading
// the keys and sections, the bounded chains of included files, writing and
// reading back, and binary records of every version from an encoder written
// apart (tests/data/imp_fixtures.py) read and written back byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/filenames.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "raster/mapa.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "tests/common/iconv_tool.h"
#include "tests/common/legacy_code_page.h"
#include "tests/common/test_env.h"
#include "tests/raster/mapas_util.h"

namespace {

using maptest::Pos;

// Feeds small map files to TMapa and checks either the fields it fills or the error text it
// leaves. The text tests put a definition together from strings, write it under the scratch folder
// and read it back through maptest::Lee, which returns null on failure with the reason in a
// DString that later reads in the same test reuse. The binary tests build on the same fixture: a
// Python script first generates the records, then the derived class opens them and hands them to
// the map. File names are reused within a test, so the order of writing and reading matters.
class FicherosMapa : public ::testing::Test {
 protected:
  void SetUp() override { maptest::Prepara(); }
};

// First line of the definitions in the keyed format. The older line format, as in FormatoAntiguo,
// starts directly with the image name instead.
const char* kCabecera = "Tarvolin MAP File\r\n";

// Builds a complete definition around a 1000 x 1000 pixel image. Both arguments must end their own
// lines with \r\n, or the closing tag would join the last key. The text ends with its calibration
// section closed, so a caller can append a further section to an otherwise valid map and know that
// a failure comes from that section.
std::string Definicion(const std::string& cabecera, const std::string& calibracion) {
  return std::string(kCabecera) + "<Header>\r\nProjection=1,Lat/Long,\r\nDatum=WGS 84\r\n" + cabecera +
         "</Header>\r\n<Map>\r\nBitmap=sheet.jpg\r\nBitmapWidth=1000\r\nBitmapHeight=1000\r\n</Map>\r\n"
         "<Calibration>\r\n" + calibracion + "</Calibration>\r\n";
}

TEST_F(FicherosMapa, LineasDePuntos) {
  DString error;
  // A point line holds pixel x, pixel y, zone, then the two coordinates. Here the zone is A and
  // 2.5,41.5 is longitude and latitude, which land unchanged in dada.p.
  auto geo = maptest::Lee(maptest::Escribe("geo.imp", Definicion("Coordinates=1\r\n", "P0=10,20,A,2.5,41.5\r\nP1=1000,1000,A,3.5,40.5\r\n")), error);
  ASSERT_NE(geo, nullptr) << error.Text();
  EXPECT_EQ(geo->puntos.At(0)->pixel.x, 10);
  EXPECT_EQ(geo->puntos.At(0)->pixel.y, 20);
  EXPECT_EQ(geo->puntos.At(0)->dada.p.x, 2.5);
  EXPECT_EQ(geo->puntos.At(0)->dada.p.y, 41.5);
  auto utm = std::make_unique<TMapa>();
  // Here Coordinates=0 goes with the zone 31T and metres. Both northings are negative, so both
  // points take the same shift and stay 1000 m apart.
  const std::string texto = std::string(kCabecera) +
                            "<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
                            "<Map>\r\nBitmap=a.jpg\r\n</Map>\r\n<Calibration>\r\nP0=10,20,31T,431000,-100\r\n"
                            "P1=500,500,31T,432000,-1100\r\n</Calibration>\r\n";
  ASSERT_TRUE(utm->Lee(maptest::Escribe("utm.imp", texto).c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(utm->puntos.At(0)->dada.tipo, 0);
  // A negative northing is counted from the 10,000,000 m false northing: 10,000,000 - 100 =
  // 9,999,900. The band letter T does not prevent this.
  EXPECT_EQ(utm->puntos.At(0)->dada.p.y, 9999900.0);
  // Fewer than five fields.
  EXPECT_EQ(maptest::Lee(maptest::Escribe("p4.imp", Definicion("", "P0=10,20,A,2.5\r\n")), error), nullptr);
  EXPECT_STREQ(error.Text(), "Error reading calibration point IMP2");
}

TEST_F(FicherosMapa, VersionRequeridaYSeccionesNoAdmitidas) {
  const std::string puntos = "P0=0,0,A,2,42\r\nP1=1000,1000,A,3,41\r\n";
  DString error;
  // 2.61 is accepted and 2.62 below is refused, so the two reads pin the limit to one step of the
  // last decimal.
  EXPECT_NE(maptest::Lee(maptest::Escribe("v261.imp", Definicion("ReqVersion=2.61\r\n", puntos)), error), nullptr)
      << error.Text();
  // The expected text comes from LanguageText, as a spelled-out message would tie the test to one
  // wording or language.
  DString esperado = "m2 ";
  esperado.Append(LanguageText("ZarerADE", 49));
  // A version beyond any integer is refused the same way, not converted.
  for (const char* version : {"2.62", "2822222222222222222222222222222220"}) {
    SCOPED_TRACE(version);
    const std::string linea = std::string("ReqVersion=") + version + "\r\n";
    EXPECT_EQ(maptest::Lee(maptest::Escribe("v262.imp", Definicion(linea, puntos)), error), nullptr);
    EXPECT_STREQ(error.Text(), esperado.Text());
  }
  // The rest of the definition is valid, so only the section name can cause the refusal, and the
  // error must quote it.
  EXPECT_EQ(maptest::Lee(maptest::Escribe("menu.imp", Definicion("", puntos) + "<ContextMenu>\r\nX=1\r\n"), error),
            nullptr);
  EXPECT_STREQ(error.Text(), "Err: <ContextMenu>");
  EXPECT_EQ(maptest::Lee(maptest::Escribe("datum.imp", std::string(kCabecera) +
                                                         "<Header>\r\nDatum=Nowhere 1900\r\n</Header>\r\n<Map>\r\n"
                                                         "Bitmap=a.jpg\r\n</Map>\r\n"),
                         error),
            nullptr);
  // FindText gives the position of the text, or -1 when it is absent. The error has to name the
  // unknown datum, not merely report a failure.
  EXPECT_NE(error.FindText("Nowhere 1900"), -1) << error.Text();
  // Layers need a vector map, which this map cannot create.
  EXPECT_EQ(maptest::Lee(maptest::Escribe("capas.imp", Definicion("", puntos) + "<Layers>\r\n</Layers>\r\n"), error),
            nullptr);
  EXPECT_FALSE(error.IsEmpty());
}

TEST_F(FicherosMapa, MapaVectorialSinImagenAbreConPuntosMalos) {
  DString error;
  // One calibration point, placed at -5,-5 and so outside any image, would not calibrate a raster
  // map. With a VectorMap line and no Bitmap line the read still succeeds.
  const std::string texto = std::string(kCabecera) +
                            "<Header>\r\nProjection=1,Lat/Long,\r\nDatum=WGS 84\r\n</Header>\r\n<Map>\r\n"
                            "VectorMap=roads.mpv\r\n</Map>\r\n<Calibration>\r\nP0=-5,-5,A,2,42\r\n</Calibration>\r\n";
  auto m = maptest::Lee(maptest::Escribe("vector.imp", texto), error);
  ASSERT_NE(m, nullptr) << error.Text();
  EXPECT_EQ(m->Tipo_Mapa() & kMapaVectorial, kMapaVectorial);
  // The kind is a set of bits, so each one is masked out and tested alone: the vector bit must be
  // on and the raster bit off.
  EXPECT_EQ(m->Tipo_Mapa() & kMapaRaster, 0u);
  // Neither an image nor a vector map.
  const std::string nada = std::string(kCabecera) + "<Header>\r\nDatum=WGS 84\r\n</Header>\r\n";
  EXPECT_EQ(maptest::Lee(maptest::Escribe("nada.imp", nada), error), nullptr);
  EXPECT_STREQ(error.Text(), "Map does not specify a image file name.");
}

// "File" lines read another definition into the same map: a chain that comes
// back to a file already read, or runs deeper than the limit, or names a file
// outside the map's folder, ends with an error text.
TEST_F(FicherosMapa, InclusionesAcotadas) {
  const std::string carpeta = testenv::ScratchDir() + "inc/";
  // The -p option creates the parent folder too and accepts folders left by an earlier run.
  // Everything below writes into them, so a failure here ends the test.
  ASSERT_EQ(std::system(("mkdir -p " + carpeta + "sub").c_str()), 0);
  const std::string puntos = Definicion("", "P0=0,0,A,2,42\r\nP1=1000,1000,A,3,41\r\n");
  maptest::Escribe("inc/sub/base.imp", puntos);
  DString error;
  // top.imp holds nothing but the first line and the File line, so the image name checked below
  // can only have come from sub/base.imp, found relative to the folder of top.imp.
  auto bien = maptest::Lee(maptest::Escribe("inc/top.imp", std::string(kCabecera) + "File=sub/base.imp\r\n"), error);
  ASSERT_NE(bien, nullptr) << error.Text();
  EXPECT_STREQ(bien->fichero_imagen.Text(), "sheet.jpg");

  // The file includes itself under another spelling, ./self.imp, so the loop has to be recognised
  // although the text differs from the name first opened.
  EXPECT_EQ(maptest::Lee(maptest::Escribe("inc/self.imp", std::string(kCabecera) + "File=./self.imp\r\n"), error),
            nullptr);
  EXPECT_NE(error.FindText("Error reading submap: "), -1) << error.Text();
  EXPECT_NE(error.FindText("through itself"), -1) << error.Text();

  // d0 includes d1 and so on up to d19, which includes d20. No file appears twice, so the check
  // for loops cannot be what stops this chain.
  for (int i = 0; i < 20; ++i)
    maptest::Escribe("inc/d" + std::to_string(i) + ".imp",
                     std::string(kCabecera) + "File=d" + std::to_string(i + 1) + ".imp\r\n");
  // The last link is a valid definition, so the read cannot fail merely because the chain ends in
  // nothing.
  maptest::Escribe("inc/d20.imp", puntos);
  EXPECT_EQ(maptest::Lee(carpeta + "d0.imp", error), nullptr);
  EXPECT_NE(error.FindText("nested too deep"), -1) << error.Text();

  // This file exists and is valid, so its refusal below depends on where it lies and not on what
  // it holds.
  maptest::Escribe("outside.imp", puntos);
  // Three ways out of the folder: straight up, an absolute path, and a path that first enters a
  // real subfolder. From inc/, sub/../../outside.imp goes down one level and up two, ending at the
  // outside.imp written above.
  for (const char* fuera : {"../outside.imp", "/etc/passwd.imp", "sub/../../outside.imp"}) {
    EXPECT_EQ(maptest::Lee(maptest::Escribe("inc/fuera.imp", std::string(kCabecera) + "File=" + fuera + "\r\n"), error),
              nullptr);
    EXPECT_NE(error.FindText("outside its folder"), -1) << fuera << ": " << error.Text();
  }
}

// A package: its definition names the maps, tracks and waypoint files that come
// with it; maps become sub-maps with their scale limits, the rest child elements.
TEST_F(FicherosMapa, CapasDePaquete) {
  const std::string carpeta = testenv::ScratchDir() + "pkg/";
  ASSERT_EQ(std::system(("mkdir -p " + carpeta).c_str()), 0);
  maptest::Escribe("pkg/a.imp", Definicion("", "P0=0,0,A,2,42\r\nP1=1000,1000,A,3,41\r\n"));
  maptest::Escribe("pkg/w.wpt", maptest::Bytes(testenv::FixtureDir() + "elements/gpsbabel_wpt.wpt"));
  // The package has neither a Bitmap nor a VectorMap line.
  // MapaVectorialSinImagenAbreConPuntosMalos shows such a map refused; here the layers make it
  // readable.
  const std::string paquete = std::string(kCabecera) +
                              "<Header>\r\nDatum=WGS 84\r\n</Header>\r\n<ZandomapLayers>\r\n"
                              "<ZLayer><File>a.imp</File><MaxZoomLevel>30</MaxZoomLevel><MinZoomLevel>2</MinZoomLevel></ZLayer>\r\n"
                              "<ZLayer><File>w.wpt</File></ZLayer>\r\n</ZandomapLayers>\r\n";
  DString error;
  auto m = maptest::Lee(maptest::Escribe("pkg/mainfile.imp", paquete), error);
  ASSERT_NE(m, nullptr) << error.Text();
  ASSERT_EQ(m->Num_Submapas(), 1);
  TMapa* sub = dynamic_cast<TMapa*>(m->Submapa(0));
  ASSERT_NE(sub, nullptr);
  // The zoom levels of the layer become limits in metres per pixel on the sub-map itself: 30 is
  // the coarse end and 2 the fine end.
  EXPECT_EQ(sub->max_metros_pixel, 30.0f);
  EXPECT_EQ(sub->min_metros_pixel, 2.0f);
  EXPECT_TRUE(sub->Tiene_Flag(0x10));
  // Only w.wpt is counted here, because a.imp went to the sub-maps.
  ASSERT_EQ(m->listas->hijos.Count(), 1);
  EXPECT_EQ(m->listas->hijos.At(0)->Tipo(), kTipoBalizas);
  EXPECT_TRUE(m->Contiene(m->listas->hijos.At(0)));
  // a.imp is calibrated from 2,42 to 3,41, so 2.5,41.5 is its centre. The package has no
  // calibration of its own and contains the point through its sub-map.
  EXPECT_TRUE(m->Contiene_Punto(Pos(2.5, 41.5), 0));
  const std::string raro = std::string(kCabecera) +
                           "<ZandomapLayers>\r\n<ZLayer><File>x.doc</File></ZLayer>\r\n</ZandomapLayers>\r\n";
  EXPECT_EQ(maptest::Lee(maptest::Escribe("pkg/raro.imp", raro), error), nullptr);
  EXPECT_NE(error.FindText(" unknown file type: "), -1) << error.Text();
}

// A GPX file of a package brings all it holds: its waypoints, routes and
// tracks, each a child element of the map; a GPX without any fails the read.
TEST_F(FicherosMapa, CapaDePaqueteGPX) {
  const std::string carpeta = testenv::ScratchDir() + "gpxpkg/";
  ASSERT_EQ(std::system(("mkdir -p " + carpeta).c_str()), 0);
  maptest::Escribe("gpxpkg/todo.gpx",
                   "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">"
                   "<wpt lat=\"41.5\" lon=\"2.5\"><name>A</name></wpt>"
                   "<rte><name>R</name><rtept lat=\"41.4\" lon=\"2.4\"/><rtept lat=\"41.6\" lon=\"2.6\"/></rte>"
                   "<trk><name>T</name><trkseg><trkpt lat=\"41.1\" lon=\"2.1\"/><trkpt lat=\"41.2\" lon=\"2.2\"/>"
                   "</trkseg></trk></gpx>\n");
  maptest::Escribe("gpxpkg/a.imp", Definicion("", "P0=0,0,A,2,42\r\nP1=1000,1000,A,3,41\r\n"));
  maptest::Escribe("gpxpkg/vacio.gpx", "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\"></gpx>\n");
  // Left open inside the layers section on purpose: each use below adds its own GPX layer and then
  // closes the section.
  const std::string cabecera = std::string(kCabecera) +
                               "<Header>\r\nDatum=WGS 84\r\n</Header>\r\n<ZandomapLayers>\r\n<ZLayer><File>a.imp</File></ZLayer>";
  DString error;
  auto m = maptest::Lee(
      maptest::Escribe("gpxpkg/p.imp", cabecera + "<ZLayer><File>todo.gpx</File></ZLayer>\r\n</ZandomapLayers>\r\n"),
      error);
  ASSERT_NE(m, nullptr) << error.Text();
  // One list of waypoints, one route and one track. The layer a.imp is a sub-map and does not
  // count among these children.
  ASSERT_EQ(m->listas->hijos.Count(), 3);
  // The children are checked by position, so the order waypoints, route, track is part of what the
  // test fixes.
  EXPECT_EQ(m->listas->hijos.At(0)->Tipo(), kTipoBalizas);
  EXPECT_NE(dynamic_cast<TRuta*>(m->listas->hijos.At(1)), nullptr);
  EXPECT_EQ(m->listas->hijos.At(2)->Tipo(), kTipoTrack);
  for (int i = 0; i < 3; ++i) {
    TElementoGPS* e = m->listas->hijos.At(i);
    EXPECT_TRUE(e->Tiene_Flag(0x10)) << i;
    EXPECT_EQ(e->Padre(), m.get()) << i;
  }
  // The a.imp layer is still good, so one empty GPX is enough to fail the whole package, and the
  // error must name that file.
  EXPECT_EQ(maptest::Lee(maptest::Escribe("gpxpkg/q.imp",
                                          cabecera + "<ZLayer><File>vacio.gpx</File></ZLayer>\r\n</ZandomapLayers>\r\n"),
                         error),
            nullptr);
  EXPECT_NE(error.FindText("vacio.gpx"), -1) << error.Text();
}

TEST_F(FicherosMapa, EscribeYLeeDeNuevo) {
  const std::string carpeta = testenv::ScratchDir();
  DString error;
  // The three points give 1000 pixels per degree both ways, which makes the later pixel values
  // easy to check by hand.
  const std::string texto = Definicion("Coordinates=1\r\nMaxZoomLevel=20\r\nMinZoomLevel=1.5\r\n",
                                       "P0=0,0,A,2,42\r\nP1=1000,0,A,3,42\r\nP2=1000,1000,A,3,41\r\nOffset=0.01,0\r\n") +
                            "<MainPolygonCoords>\r\nM0=2.1,41.9\r\nM1=2.9,41.9\r\nM2=2.9,41.1\r\nM3=2.1,41.1\r\n"
                            "</MainPolygonCoords>\r\n";
  auto m = maptest::Lee(maptest::Escribe("ida.imp", texto), error);
  ASSERT_NE(m, nullptr) << error.Text();
  EXPECT_EQ(m->borde.Num_Puntos(), 4);
  EXPECT_EQ(m->poligono_bitmap.Count(), 4);
  // The offset moves the image 0.01 degrees east of its points: 10 pixels.
  EXPECT_NEAR(m->poligono_bitmap.At(0)->x, 90, 1e-6);
  // A full path into the folder of the definition about to be written, so that saving has
  // something to shorten.
  m->fichero_imagen = (carpeta + "sheet.jpg").c_str();
  const std::string vuelta = carpeta + "vuelta.imp";
  ASSERT_TRUE(m->Guarda_Como(vuelta.c_str(), error, nullptr)) << error.Text();
  // The image beside the definition is written by its name, and the field follows.
  EXPECT_STREQ(m->fichero_imagen.Text(), "sheet.jpg");
  const std::string escrito = maptest::Bytes(vuelta);
  EXPECT_NE(escrito.find("\r\nBitmap=sheet.jpg\r\n"), std::string::npos) << escrito;
  // Fixes the written format: one decimal for pixels and eight for coordinates.
  EXPECT_NE(escrito.find("\r\nP1=1000.0,0.0,A,3.00000000,42.00000000\r\n"), std::string::npos) << escrito;
  EXPECT_NE(escrito.find("\r\nOffset=0.01000000,0.00000000\r\n"), std::string::npos) << escrito;
  auto otra = maptest::Lee(vuelta, error);
  ASSERT_NE(otra, nullptr) << error.Text();
  EXPECT_EQ(otra->puntos.Count(), 3);
  EXPECT_EQ(otra->max_metros_pixel, 20.0f);
  EXPECT_EQ(otra->min_metros_pixel, 1.5f);
  EXPECT_EQ(otra->offset.x, 0.01);
  // Compared with a tolerance, since the polygon has passed through decimal text on its way back.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(otra->poligono_bitmap.At(i)->y, m->poligono_bitmap.At(i)->y, 0.05);
  // Only ".imp" names are taken.
  EXPECT_FALSE(m->Guarda_Como((carpeta + "x.txt").c_str(), error, nullptr));
  // A group writes only its header.
  m->Listas().submapas.Insert(new TMapa(m.get()));
  ASSERT_TRUE(m->Guarda_Como((carpeta + "grupo.imp").c_str(), error, nullptr));
  const std::string grupo = maptest::Bytes(carpeta + "grupo.imp");
  // The closing tag and its line end are 9 + 2 = 11 characters. Finding them at the very end
  // proves that no map or calibration section follows.
  EXPECT_EQ(grupo.substr(grupo.size() - 11), "</Header>\r\n");
}

// The definition text and the OziExplorer calibration, each in the legacy code page
// and in UTF-8: the image named with letters beyond ASCII reads as its UTF-8 name
// (by iconv's conversion of the file's code page), and a definition is written back
// in the code page set while the name fits it, else in UTF-8.
TEST_F(FicherosMapa, NombresEnCadaCodificacion) {
  // The literal is split because a hex escape takes every hex digit after it: without the break,
  // the final a would be read as part of \xA7.
  const std::string placa = "Pla\xC3\xA7" "a";                       // Pla-c-cedilla-a
  const std::string karta = "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0";  // Karta in Cyrillic
  // The first three names fit the code page set, while the Cyrillic one under 1252 does not and so
  // exercises the fallback to UTF-8. The second case is a UTF-8 file whose name does fit, so it is
  // written back in another encoding than it was read in.
  const struct {
    const char* caso;
    std::string nombre;
    const char* pagina;     // the legacy code page set
    const char* cifrado;    // the file's charset for iconv; null: UTF-8
  } casos[] = {
      {"1252", placa, "1252", "CP1252"},
      {"utf-8", placa, "1252", nullptr},
      {"1251", karta, "1251", "CP1251"},
      {"utf-8, 1252 set", karta, "1252", nullptr},
  };
  // Turns UTF-8 text into the bytes of the file. A null charset copies the text as it is and
  // yields true through the comma operator; otherwise the result says whether iconv managed the
  // conversion.
  const auto en = [](const char* cifrado, const std::string& texto, std::string& bytes) {
    return cifrado == nullptr ? (bytes = texto, true) : testenv::IconvTool("UTF-8", cifrado, texto, bytes);
  };
  if (!testenv::HaveTool("iconv")) MISSING_REFERENCE() << "iconv";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Held for the whole pass of the loop, so that the reads and the write in between work under
    // the same code page.
    testenv::LegacyCodePageFor pagina(c.pagina);
    DString error;
    std::string imp = Definicion("", "P0=0,0,A,2,42\r\nP1=1000,1000,A,3,41\r\n"), bytes;
    // The name goes in while the text is still UTF-8, before the conversion, so that the whole
    // file ends up in one encoding.
    imp.replace(imp.find("sheet"), 5, c.nombre);
    ASSERT_TRUE(en(c.cifrado, imp, bytes));
    auto m = maptest::Lee(maptest::Escribe("nombre.imp", bytes), error);
    ASSERT_NE(m, nullptr) << error.Text();
    EXPECT_EQ(std::string(m->fichero_imagen.Text()), c.nombre + ".jpg");
    const std::string vuelta = testenv::ScratchDir() + "nombre_vuelta.imp";
    ASSERT_TRUE(m->Guarda_Como(vuelta.c_str(), error, nullptr)) << error.Text();
    std::string legado;
    const std::string cp = std::string("CP") + c.pagina;
    // Whether iconv can convert the name decides the expected bytes. For code page 1252 the
    // cedilla letter becomes the single byte E7; the Cyrillic name cannot be converted and is
    // expected as UTF-8.
    const std::string esperado = testenv::IconvTool("UTF-8", cp.c_str(), c.nombre, legado) ? legado : c.nombre;
    EXPECT_NE(maptest::Bytes(vuelta).find("\r\nBitmap=" + esperado + ".jpg\r\n"), std::string::npos);

    // The same name serves as title and image name. Two points suffice here: pixel 100,50 at 42 N
    // 2 E and pixel 300,250 at 41 N 3 E.
    const std::string ozi =
        "OziExplorer Map Data File Version 2.2\r\n" + c.nombre + "\r\n" + c.nombre + ".png\r\n"
        "1 ,Map Code,\r\nWGS 84,WGS 84,0,0,WGS 84\r\nReserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\n"
        "Map Projection,Latitude/Longitude,PolyCal,No\r\n"
        "Point01,xy,  100,  50,in, deg,  42,0,N,  2,0,E, grid,   ,           ,           ,N\r\n"
        "Point02,xy,  300,  250,in, deg,  41,0,N,  3,0,E, grid,   ,           ,           ,N\r\n"
        "IWH,Map Image Width/Height,400,300\r\n";
    ASSERT_TRUE(en(c.cifrado, ozi, bytes));
    auto o = maptest::Lee(maptest::Escribe("nombre.map", bytes), error);
    ASSERT_NE(o, nullptr) << error.Text();
    EXPECT_EQ(std::string(o->fichero_imagen.Text()), c.nombre + ".png");  // relative to the map, as named
  }
}

TEST_F(FicherosMapa, FormatoAntiguo) {
  // One value per line without keys, so position alone gives the meaning. After the count of 3
  // come three points of five lines each (pixel x and y, easting, northing, zone), and the final 8
  // is the bits per pixel. The image spans 10 km over 1000 pixels, and the third point at 500,500
  // lies exactly halfway, in agreement with the corners.
  const std::string texto =
      "sheet.bmp\r\n0\r\n0\r\n431000\r\n4651000\r\n1000\r\n1000\r\n441000\r\n4641000\r\nskipped\r\n"
      "1000\r\n1000\r\n31T\r\n0\r\n0,UTM,31,N,\r\n31T\r\n2\r\n3\r\n"
      "0\r\n0\r\n431000\r\n4651000\r\n31T\r\n1000\r\n1000\r\n441000\r\n4641000\r\n31T\r\n"
      "500\r\n500\r\n436000\r\n4646000\r\n31T\r\n8\r\n";
  DString error;
  auto m = maptest::Lee(maptest::Escribe("viejo.imp", texto), error);
  ASSERT_NE(m, nullptr) << error.Text();
  EXPECT_STREQ(m->fichero_imagen.Text(), "sheet.bmp");
  EXPECT_EQ(m->puntos.Count(), 3);
  EXPECT_EQ(m->bits_pixel, 8);
  EXPECT_EQ(m->ancho, 1000);
  vector2D px;
  TPuntoCoord c;
  // Converts a pixel to a coordinate and back, so an error in either direction of the calibration
  // shows up as a shifted pixel.
  ASSERT_TRUE(m->Pixel_a_Coord(vector2D(500, 500), c));
  ASSERT_TRUE(m->Coord_a_Pixel(c, px));
  EXPECT_NEAR(px.x, 500, 1e-4);
  // A format version above 2.
  std::string nueva = texto;
  nueva.replace(nueva.find("31T\r\n2\r\n3"), 10, "31T\r\n3\r\n3");
  EXPECT_EQ(maptest::Lee(maptest::Escribe("viejo3.imp", nueva), error), nullptr);
  // Position 0 means the error starts with this prefix. It differs from the m2 prefix given for a
  // ReqVersion that is too high.
  EXPECT_EQ(error.FindText("m1 "), 0) << error.Text();
}

// ---- The binary record ----

class RegistroBinario : public FicherosMapa {
 protected:
  // Runs before each binary test, after the base set-up, and generates the records afresh. It
  // needs python3 on the path; if the script fails, the assertion stops the test before it can
  // read missing records.
  void SetUp() override {
    FicherosMapa::SetUp();
    carpeta_ = testenv::ScratchDir() + "imb/";
    const std::string orden = "python3 " + testenv::FixtureDir() + "imp_fixtures.py " + carpeta_;
    ASSERT_EQ(std::system(orden.c_str()), 0);
  }
  // Reads one generated record into m. When a version pointer is given, the leading 32-bit number
  // is also returned so that the caller can write the record back in the same version. If the file
  // cannot be opened the result is false and error is left as it was.
  bool Lee(const std::string& nombre, TMapa& m, DString& error, int32_t* version = nullptr) {
    TFicheroQJX f;
    if (!f.Abre((carpeta_ + nombre).c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary)) return false;
    if (version != nullptr) {
      f.ReadInt32(*version);
      // The version belongs to the record, so the reader has to start again from the first byte
      // after this look ahead.
      f.Seek(0);
    }
    return m.Lee_IMP_Binario(f, error);
  }
  // Ends with a slash, as file names are appended to it directly.
  std::string carpeta_;
};

TEST_F(RegistroBinario, CadaVersionSeLeeYSeEscribeIgual) {
  for (const char* nombre : {"v1.imb", "v2.imb", "v3.imb", "v4.imb", "v5.imb", "v6.imb", "v7.imb", "v8.imb",
                             "utm.imb", "sub.imb", "p1000.imb"}) {
    SCOPED_TRACE(nombre);
    TMapa m;
    DString error;
    int32_t version = 0;
    ASSERT_TRUE(Lee(nombre, m, error, &version)) << error.Text();
    const std::string salida = carpeta_ + "out.imb";
    {
      TFicheroQJX f;
      ASSERT_TRUE(f.Abre(salida.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
      // Written in the version just read: the layout depends on it, so any other number would give
      // different bytes.
      ASSERT_TRUE(m.Escribe_IMP_Binario(f, version));
      // The file must be closed before the comparison below reads it, or data still buffered could
      // be missing.
      ASSERT_TRUE(f.Close());
    }
    EXPECT_EQ(maptest::Bytes(salida), maptest::Bytes(carpeta_ + nombre));
  }
}

TEST_F(RegistroBinario, CamposPorVersion) {
  TMapa v5, v7, v8, sub, utm;
  DString error;
  ASSERT_TRUE(Lee("v5.imb", v5, error)) << error.Text();
  ASSERT_TRUE(Lee("v7.imb", v7, error)) << error.Text();
  ASSERT_TRUE(Lee("v8.imb", v8, error)) << error.Text();
  EXPECT_STREQ(v5.fichero_imagen.Text(), "sheet.jpg");
  EXPECT_EQ(v5.Tipo_Mapa(), 0u);  // no kind bits before version 8
  EXPECT_EQ(v7.Tipo_Mapa(), 0u);
  // 0x09 is two bits, 8 + 1, so the field is seen to hold a combination and not a single kind.
  EXPECT_EQ(v8.Tipo_Mapa(), 0x09u);
  EXPECT_EQ(v8.borde.Num_Puntos(), 5);
  EXPECT_EQ(v8.borde.tipo, 6);
  EXPECT_EQ(v8.ancho, 4000);
  EXPECT_EQ(v8.flag_imp, 0x10);
  EXPECT_EQ(v8.puntos.Count(), 4);
  ASSERT_TRUE(Lee("sub.imb", sub, error)) << error.Text();
  ASSERT_EQ(sub.Num_Submapas(), 2);
  // Sub-maps read from a record must point back to the map that holds them, here the local object
  // itself.
  EXPECT_EQ(sub.Submapa(0)->Padre(), &sub);
  EXPECT_STREQ(sub.Submapa(1)->fichero_vectorial.Text(), "b.mpv");
  ASSERT_TRUE(Lee("utm.imb", utm, error)) << error.Text();
  // The same type 0 that the text format gives to points with a UTM zone, so both readers agree on
  // it.
  EXPECT_EQ(utm.puntos.At(0)->dada.tipo, 0);
  EXPECT_EQ(utm.puntos.At(0)->dada.letra, 'T');
  EXPECT_EQ(utm.remoto, 1);
}

TEST_F(RegistroBinario, LimitesDePuntosYAnidamiento) {
  TMapa mil, mas, hondo, muchos;
  DString error;
  // A record of 1000 points is accepted and one of 1001 refused, which fixes the limit from both
  // sides.
  EXPECT_TRUE(Lee("p1000.imb", mil, error)) << error.Text();
  EXPECT_EQ(mil.puntos.Count(), 1000);
  // Cleared so that the text looked for next can only come from the refused read. The later checks
  // each look for a different phrase, so an older message could not satisfy them.
  error.Clear();
  EXPECT_FALSE(Lee("p1001.imb", mas, error));
  EXPECT_NE(error.FindText("too many calibration points"), -1) << error.Text();
  EXPECT_FALSE(Lee("deep.imb", hondo, error));
  EXPECT_NE(error.FindText("nested too deep"), -1) << error.Text();
  EXPECT_FALSE(Lee("many.imb", muchos, error));
  EXPECT_NE(error.FindText("sub-map count"), -1) << error.Text();
}

}  // namespace
