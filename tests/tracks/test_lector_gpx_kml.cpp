// GPX and KML files holding several elements: GPX waypoints, routes and tracks
// in their order; KML documents and nested folders as tracks then waypoint sets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "services/monitor.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tracks/lector_gpx_kml.h"
#include "tracks/vol_gps.h"

namespace {

using elemtest::EscribeBytes;
using elemtest::Temporal;

class LectorGPXKMLTest : public testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
  void TearDown() override {
    for (int i = 0; i < lista.Count(); ++i) delete lista.At(i);
  }
  // Kinds and names of the list: "track:name" or "set:name(count)".
  std::vector<std::string> Resumen() {
    std::vector<std::string> out;
    for (int i = 0; i < lista.Count(); ++i) {
      TElementoGPS* e = lista.At(i);
      if (dynamic_cast<TRuta*>(e) != nullptr) {
        out.push_back(std::string("route:") + e->Nombre().Text());
      } else if (e->Tipo() == kTipoTrack) {
        out.push_back(std::string("track:") + e->Nombre().Text());
      } else if (e->Tipo() == kTipoBalizas) {
        out.push_back(std::string("set:") + e->Nombre().Text() + "(" +
                      std::to_string(static_cast<TBalizas*>(e)->Num_Balizas()) + ")");
      } else {
        out.push_back("kind " + std::to_string(e->Tipo()));
      }
    }
    return out;
  }
  TListaElementos lista;
  DString error;
};

TEST_F(LectorGPXKMLTest, GpxWaypointsThenRoutesAndTracksInOrder) {
  REQUIRE_SHARED_TESTDATA();
  const std::string ruta = testenv::SharedTestdata() + "gpsbabel/basecamp.gpx";
  ASSERT_TRUE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr)) << error.Text();
  // The file holds its route before its track.
  const std::vector<std::string> r = Resumen();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], "set:" + ruta + "(2)");
  EXPECT_EQ(r[1], "route:Hwy 119 to Hwy 72");
  EXPECT_EQ(r[2], "track:Hwy 119 to Hwy 72");
  EXPECT_GT(static_cast<TRuta*>(lista.At(1))->Num_Balizas(), 1);
  const TVolGPS* t = static_cast<TVolGPS*>(lista.At(lista.Count() - 1));
  EXPECT_GT(t->puntos.Count(), 1);
  EXPECT_TRUE(t->Tiene_Flag(kFlagSinFichero));
}

TEST_F(LectorGPXKMLTest, GpxWithNothingUsefulIsAnError) {
  const std::string ruta = Temporal("vacio.gpx");
  EscribeBytes(ruta, "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk></trk></gpx>");
  EXPECT_FALSE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr));
  EXPECT_EQ(std::string(error.Text()), "Tarvolin could not read any useful data from " + ruta);
}

TEST_F(LectorGPXKMLTest, GpsbabelKmlGivesTracksThenSetsWithColours) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("gpsbabel");
  const std::string ruta = Temporal("babel.kml");
  int rc = 0;
  elemtest::Ejecuta("gpsbabel -i gpx -f '" + testenv::SharedTestdata() + "gpsbabel/basecamp.gpx' -o kml -F '" + ruta +
                        "'",
                    &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr)) << error.Text();
  const std::vector<std::string> r = Resumen();
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[0], "set:Waypoints(2)");
  EXPECT_EQ(r[1], "track:Path");
  EXPECT_EQ(r[2].rfind("set:Points(", 0), 0u) << r[2];
  // "ffa9a9a9": an opaque colour is applied.
  EXPECT_EQ(static_cast<TVolGPS*>(lista.At(1))->Color(), 0xA9A9A9u);
}

TEST_F(LectorGPXKMLTest, NestedFolders) {
  const std::string ruta = Temporal("carpetas.kml");
  EscribeBytes(ruta, R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>Doc</name>
<Placemark><name>line</name><Style><LineStyle><color>7f0000ff</color></LineStyle></Style>
  <LineString><coordinates>2.0,41.0,100 2.1,41.1,200 2.2,41.2 </coordinates></LineString></Placemark>
<Placemark><name>both</name><Point><coordinates>3,42</coordinates></Point>
  <LineString><coordinates>3,42 3.1,42.1</coordinates></LineString></Placemark>
<Placemark><name>p1</name><Point><coordinates>1.5,40.5,12</coordinates></Point></Placemark>
<Placemark><name>late</name><Point><extrude>1</extrude><coordinates>1,40</coordinates></Point></Placemark>
<Folder><name>A</name>
  <Placemark><name>a1</name><Point><coordinates>1,1</coordinates></Point></Placemark>
  <Placemark><name>a2</name><Point><coordinates>2,2</coordinates></Point></Placemark>
  <Folder><name>ignored</name><name>B</name>
    <Placemark><name>b1</name><Point><coordinates>3,3</coordinates></Point></Placemark>
  </Folder>
</Folder>
<Folder><name>empty</name></Folder>
</Document></kml>)");
  ASSERT_TRUE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr)) << error.Text();
  const std::vector<std::string> esperado = {"track:line", "track:both", "set:" + ruta + "(1)", "set:A(2)", "set:B(1)"};
  EXPECT_EQ(Resumen(), esperado);
  const TVolGPS* t = static_cast<TVolGPS*>(lista.At(0));
  EXPECT_EQ(t->Color(), 0x0000FFu);  // red, 0x00BBGGRR
  ASSERT_EQ(t->puntos.Count(), 3);
  EXPECT_DOUBLE_EQ(t->puntos[1].posicion.lon, 2.1);
  EXPECT_FLOAT_EQ(t->puntos[1].Altitud_GPS().value_or(kAltitudSinDato), 200);
  const TBaliza* p1 = static_cast<TBalizas*>(lista.At(2))->Retorna_Baliza(0);
  EXPECT_STREQ(p1->nombre.Text(), "p1");
  EXPECT_DOUBLE_EQ(p1->posicion.lat, 40.5);
  EXPECT_FLOAT_EQ(p1->posicion.altitud, 12);
}

// The open command's reader and the waypoint set's reader agree: a Point
// without altitude has none, and Placemarks count wherever they stand (in the
// document element, a Document, a Folder outside any Document, a Document in a
// Folder).
TEST_F(LectorGPXKMLTest, BothKmlReadersAgree) {
  const std::string ruta = Temporal("sueltos.kml");
  EscribeBytes(ruta, R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
<Placemark><name>top</name><Point id="p"><coordinates> 1.5 , 40.5 </coordinates></Point></Placemark>
<Folder><name>F</name>
  <Placemark><name>high</name><Point><coordinates>2,41,250</coordinates></Point></Placemark>
  <Document><name>inner</name>
    <Placemark><name>deep</name><Point><coordinates>3,42</coordinates></Point></Placemark>
  </Document>
</Folder>
<Placemark><name>line</name><LineString><coordinates>2,41 2.1,41.1,30</coordinates></LineString></Placemark>
</kml>)");
  ASSERT_TRUE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr)) << error.Text();
  // name -> has altitude, altitude
  std::map<std::string, std::pair<bool, float>> abiertos, conjunto;
  for (int i = 0; i < lista.Count(); ++i) {
    if (lista.At(i)->Tipo() != kTipoBalizas) continue;
    auto* s = static_cast<TBalizas*>(lista.At(i));
    for (int k = 0; k < s->Num_Balizas(); ++k) {
      const TBaliza* b = s->Retorna_Baliza(k);
      abiertos[b->nombre.Text()] = {b->Tiene_Altitud(), b->posicion.altitud};
    }
  }
  TBalizas set(nullptr);
  ASSERT_TRUE(set.Lee(ruta.c_str(), error, nullptr)) << error.Text();
  for (int k = 0; k < set.Num_Balizas(); ++k) {
    const TBaliza* b = set.Retorna_Baliza(k);
    conjunto[b->nombre.Text()] = {b->Tiene_Altitud(), b->posicion.altitud};
  }
  EXPECT_EQ(abiertos.size(), 3u);
  EXPECT_EQ(abiertos, conjunto);
  EXPECT_FALSE(abiertos["top"].first);
  EXPECT_FALSE(abiertos["deep"].first);
  EXPECT_TRUE(abiertos["high"].first);
  EXPECT_FLOAT_EQ(abiertos["high"].second, 250);
  // The line: the first point has no altitude, the second 30 m.
  const TVolGPS* t = nullptr;
  for (int i = 0; i < lista.Count(); ++i)
    if (lista.At(i)->Tipo() == kTipoTrack) t = static_cast<TVolGPS*>(lista.At(i));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->puntos.Count(), 2);
  EXPECT_LE(t->puntos[0].Altura(), kAltitudNinguna);
  EXPECT_FLOAT_EQ(t->puntos[1].Altura(), 30);
}

// A GPX whose first track is empty: the open command takes the track that
// holds points, and ignores the empty one.
TEST_F(LectorGPXKMLTest, GpxEmptyTrackBeforeAFullOne) {
  const std::string ruta = Temporal("primero_vacio.gpx");
  EscribeBytes(ruta, "<gpx><wpt lat=\"1\" lon=\"2\"><name>w</name></wpt><trk><name>e</name><trkseg/></trk>"
                     "<trk><name>f</name><trkseg><trkpt lat=\"42\" lon=\"1\"/></trkseg>"
                     "<trkseg><trkpt lat=\"43\" lon=\"1\"/><trkpt lat=\"44\" lon=\"1\"/></trkseg></trk></gpx>");
  ASSERT_TRUE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr)) << error.Text();
  const std::vector<std::string> esperado = {"set:" + ruta + "(1)", "track:f"};
  EXPECT_EQ(Resumen(), esperado);
  const TVolGPS* t = static_cast<TVolGPS*>(lista.At(1));
  ASSERT_EQ(t->puntos.Count(), 3);
  EXPECT_EQ(t->puntos[1].conectado, 0);  // the second segment starts a new line
  EXPECT_EQ(t->puntos[2].conectado, 1);
}

// Read as it streams, a folder still gives its own tracks and set before its
// sub-folders' elements, however they interleave in the file, and a name that
// comes after the content still names the set (of the Document inside, too).
TEST_F(LectorGPXKMLTest, FolderOrderAndLateNames) {
  const std::string ruta = Temporal("tarde.kml");
  EscribeBytes(ruta, R"(<kml><Folder>
<Placemark><name>t1</name><LineString><coordinates>1,1 2,2</coordinates></LineString></Placemark>
<Folder><Placemark><name>g</name><Point><coordinates>5,5</coordinates></Point></Placemark><name>G</name></Folder>
<Placemark><name>w</name><Point><coordinates>3,3</coordinates></Point></Placemark>
<Placemark><name>t2</name><LineString><coordinates>3,3 4,4</coordinates></LineString></Placemark>
<Document><Placemark><name>d</name><Point><coordinates>6,6</coordinates></Point></Placemark>
  <Document><Placemark><name>dd</name><Point><coordinates>7,7</coordinates></Point></Placemark></Document>
</Document>
<name>F</name></Folder>
<Placemark><name>top</name><Point><coordinates>8,8</coordinates></Point></Placemark></kml>)");
  ASSERT_TRUE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr)) << error.Text();
  const std::vector<std::string> esperado = {"set:" + ruta + "(1)", "track:t1", "track:t2", "set:F(1)", "set:G(1)",
                                             "set:F(1)", "set:F(1)"};
  EXPECT_EQ(Resumen(), esperado);
}

// The parts of the first WKT geometry of `tipo` ("MULTILINESTRING Z") in
// ogrinfo's report: each part its (lon, lat, alt) triples.
std::vector<std::vector<std::vector<double>>> Partes_Ogrinfo(const std::string& salida, const std::string& tipo) {
  std::vector<std::vector<std::vector<double>>> partes;
  const size_t i = salida.find(tipo + " ((");
  if (i == std::string::npos) return partes;
  const size_t fin = salida.find("))", i);
  std::string cuerpo = salida.substr(i + tipo.size() + 3, fin - i - tipo.size() - 3);
  size_t desde = 0;
  while (desde <= cuerpo.size()) {
    size_t corte = cuerpo.find("),(", desde);
    if (corte == std::string::npos) corte = cuerpo.size();
    std::vector<std::vector<double>> parte;
    std::string punto;
    std::istringstream tramo(cuerpo.substr(desde, corte - desde));
    while (std::getline(tramo, punto, ',')) {
      std::istringstream p(punto);
      std::vector<double> v(3, 0.0);
      p >> v[0] >> v[1] >> v[2];
      parte.push_back(v);
    }
    partes.push_back(parte);
    desde = corte + 3;
  }
  return partes;
}

// A MultiGeometry's lines and points read as they read alone, where ogrinfo
// puts them: the two-part line is one track of two segments, each point a
// waypoint of the placemark's name.
TEST_F(LectorGPXKMLTest, MultiGeometryLinesAndPointsReadAsOgrinfoReadsThem) {
  if (!elemtest::HayHerramienta("ogrinfo")) MISSING_REFERENCE() << "gdal-bin not installed";
  const std::string ruta = testenv::SourceDir() + "/tests/data/tracks/multi_geometry.kml";
  const std::string ogr = elemtest::Ejecuta("ogrinfo -ro -al -q '" + ruta + "'");
  const auto lineas = Partes_Ogrinfo(ogr, "MULTILINESTRING Z");
  const auto puntos = Partes_Ogrinfo(ogr, "MULTIPOINT Z");
  ASSERT_EQ(lineas.size(), 2u) << ogr;
  ASSERT_EQ(puntos.size(), 2u) << ogr;

  ASSERT_TRUE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr)) << error.Text();
  const std::vector<std::string> esperado = {"track:two parts", "set:" + ruta + "(2)"};
  ASSERT_EQ(Resumen(), esperado);
  const TVolGPS* t = static_cast<TVolGPS*>(lista.At(0));
  ASSERT_EQ(t->puntos.Count(), static_cast<int>(lineas[0].size() + lineas[1].size()));
  int k = 0;
  for (size_t parte = 0; parte < lineas.size(); ++parte) {
    for (size_t j = 0; j < lineas[parte].size(); ++j, ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(t->puntos[k].posicion.lon, lineas[parte][j][0], 1e-9);
      EXPECT_NEAR(t->puntos[k].posicion.lat, lineas[parte][j][1], 1e-9);
      // Each part starts a segment of its own; the first is the track's start.
      EXPECT_EQ(t->puntos[k].conectado != 0, j != 0 || parte == 0);
    }
  }
  const auto* set = static_cast<TBalizas*>(lista.At(1));
  for (int i = 0; i < set->Num_Balizas(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(set->Retorna_Baliza(i)->nombre.Text()), "huts");
    EXPECT_NEAR(set->Retorna_Baliza(i)->posicion.lon, puntos[i][0][0], 1e-9);
    EXPECT_NEAR(set->Retorna_Baliza(i)->posicion.lat, puntos[i][0][1], 1e-9);
  }
  EXPECT_FLOAT_EQ(set->Retorna_Baliza(0)->posicion.altitud, 1200.0f);
}

// A MultiGeometry inside a MultiGeometry still gives its line; one holding
// nothing readable leaves the file without data, said as such.
TEST_F(LectorGPXKMLTest, NestedAndEmptyMultiGeometry) {
  const std::string ruta = Temporal("multi.kml");
  EscribeBytes(ruta, "<kml><Placemark><name>n</name><MultiGeometry><MultiGeometry><LineString><coordinates>"
                     "1,1 2,2</coordinates></LineString></MultiGeometry></MultiGeometry></Placemark></kml>");
  ASSERT_TRUE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr)) << error.Text();
  EXPECT_EQ(Resumen(), std::vector<std::string>{"track:n"});
  EscribeBytes(ruta, "<kml><Placemark><name>n</name><MultiGeometry><Polygon/></MultiGeometry></Placemark></kml>");
  TListaElementos vacia;
  EXPECT_FALSE(Lee_GPX_KML(ruta.c_str(), vacia, error, nullptr));
  EXPECT_NE(std::string(error.Text()).find("could not read any"), std::string::npos) << error.Text();
}

TEST_F(LectorGPXKMLTest, BadCoordinateTupleFails) {
  const std::string ruta = Temporal("malo.kml");
  EscribeBytes(ruta, "<kml><Document><Placemark><LineString><coordinates>2,41 7 </coordinates>"
                     "</LineString></Placemark></Document></kml>");
  EXPECT_FALSE(Lee_GPX_KML(ruta.c_str(), lista, error, nullptr));
  EXPECT_STREQ(error.Text(), "Error in <coordinates> tag");
}

// A Placemark's line hears Cancel while it becomes a track, and stops at the
// bound of what a document may build: either way nothing is left built and
// the limit says which stopped it.
TEST_F(LectorGPXKMLTest, APlacemarkStopsOnCancelAndAtWhatItMayBuild) {
  TItemXML placemark("Placemark");
  auto* linea = new TItemXML("LineString");
  auto* coordenadas = new TItemXML("coordinates");
  std::string texto;
  for (int i = 0; i < 20000; ++i) texto += std::to_string(11 + i * 1e-5) + ",57.5,10 ";
  coordenadas->texto = DString(texto.c_str());
  linea->Anyade_Hijo(coordenadas);
  placemark.Anyade_Hijo(linea);
  std::vector<std::unique_ptr<TBaliza>> balizas;
  std::unique_ptr<TVolGPS> track;
  TLimiteKML libre;
  ASSERT_TRUE(Lee_Placemark_KML(placemark, balizas, track, error, libre)) << error.Text();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->Num_Puntos(), 20000);

  TMonitorProc monitor;
  monitor.Start(1);
  monitor.Cancel();
  TLimiteKML cancelado;
  cancelado.monitor = &monitor;
  EXPECT_FALSE(Lee_Placemark_KML(placemark, balizas, track, error, cancelado));
  EXPECT_EQ(track, nullptr);
  EXPECT_TRUE(cancelado.cancelado);
  EXPECT_FALSE(cancelado.agotado);

  // 20,000 points take more than a megabyte once built.
  TLimiteKML corto;
  corto.restante = 1 << 20;
  EXPECT_FALSE(Lee_Placemark_KML(placemark, balizas, track, error, corto));
  EXPECT_EQ(track, nullptr);
  EXPECT_TRUE(corto.agotado);
  EXPECT_FALSE(corto.cancelado);
}

}  // namespace
