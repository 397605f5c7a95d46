// Shapefiles through the program's own shapefile plug-in, opened as vector
// maps: every shape, part, vertex and attribute against GDAL's ogrinfo of the
// same file (the shapefile library's samples, a real OpenStreetMap extract,
// and files ogr2ogr writes with holes, islands and multipoints); the
// polygon-around-a-point filter; projection files in degrees and UTM zones;
// hostile files refused with their reason; one map drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/report.h"
#include "elements/valcampo.h"
#include "geodesy/datum.h"
#include "tests/common/golden.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/raster/dibujo_util.h"
#include "tests/raster/mapas_util.h"
#include "tests/vector/plugin_util.h"
#include "vector/cjto_polilineas.h"
#include "vector/mapa_vectorial.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/shapes_dbf.h"

namespace {

using Vertice = std::array<double, 3>;
using Parte = std::vector<Vertice>;

// One feature as ogrinfo prints it.
struct Rasgo {
  int fid = -1;
  std::string tipo;  // the geometry's WKT keyword ("POINT Z", "MULTIPOLYGON", ...)
  std::vector<Parte> partes;
  std::vector<std::array<std::string, 3>> campos;  // name, type, value
};

// The innermost coordinate lists of a WKT text, each a part.
std::vector<Parte> Partes_WKT(const std::string& wkt) {
  std::vector<Parte> partes;
  size_t inicio = std::string::npos;
  for (size_t i = 0; i < wkt.size(); ++i) {
    if (wkt[i] == '(') inicio = i + 1;
    if (wkt[i] != ')' || inicio == std::string::npos) continue;
    Parte parte;
    std::stringstream lista(wkt.substr(inicio, i - inicio));
    std::string coordenadas;
    while (std::getline(lista, coordenadas, ',')) {
      std::stringstream numeros(coordenadas);
      Vertice v{0, 0, 0};
      numeros >> v[0] >> v[1];
      if (!(numeros >> v[2])) v[2] = 0;
      parte.push_back(v);
    }
    partes.push_back(parte);
    inicio = std::string::npos;
  }
  return partes;
}

std::vector<Rasgo> Ogrinfo(const std::string& shp) {
  const std::string salida = testenv::ScratchDir() + "ogrinfo.txt";
  EXPECT_EQ(std::system(("ogrinfo -al -q '" + shp + "' > '" + salida + "' 2>/dev/null").c_str()), 0) << shp;
  std::vector<Rasgo> rasgos;
  std::stringstream texto(testenv::FileText(salida));
  std::string linea;
  while (std::getline(texto, linea)) {
    if (linea.rfind("OGRFeature(", 0) == 0) {
      rasgos.emplace_back();
      rasgos.back().fid = std::stoi(linea.substr(linea.rfind(':') + 1));
      continue;
    }
    if (rasgos.empty() || linea.rfind("  ", 0) != 0) continue;
    const size_t igual = linea.find(") = ");
    if (igual != std::string::npos) {
      const size_t parentesis = linea.find(" (");
      rasgos.back().campos.push_back({linea.substr(2, parentesis - 2),
                                      linea.substr(parentesis + 2, igual - parentesis - 2), linea.substr(igual + 4)});
    } else if (linea.find('(') != std::string::npos) {
      std::string tipo = linea.substr(2, linea.find('(') - 2);
      while (!tipo.empty() && tipo.back() == ' ') tipo.pop_back();
      rasgos.back().tipo = tipo;
      rasgos.back().partes = Partes_WKT(linea);
    }
  }
  return rasgos;
}

int8_t Tipo_Esperado(const std::string& wkt) {
  if (wkt.find("POINT") != std::string::npos) return kPolPunto;
  if (wkt.find("LINESTRING") != std::string::npos) return kPolLinea;
  return kPolArea;
}

std::string Sin_Blancos_Finales(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Shapefile : public plugtest::PlugInsPrograma {
 protected:
  void SetUp() override {
    PlugInsPrograma::SetUp();
    if (HasFatalFailure()) return;
    REQUIRE_SHARED_TESTDATA();
    if (!testenv::HaveTool("ogrinfo") || !testenv::HaveTool("ogr2ogr")) MISSING_REFERENCE() << "gdal-bin not installed";
    maptest::Prepara();
    geotest::CargaProyecciones();
    carpeta_ = testenv::ScratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    ASSERT_EQ(std::system(("rm -rf '" + carpeta_ + "' && mkdir -p '" + carpeta_ + "'").c_str()), 0);
  }

  static std::string Compartido(const std::string& nombre) { return testenv::SharedTestdata() + nombre; }

  // A shapefile ogr2ogr writes from GeoJSON (options before the names).
  std::string Ogr2ogr(const std::string& nombre, const std::string& geojson, const std::string& opciones = "") {
    const std::string origen = carpeta_ + nombre + ".geojson", destino = carpeta_ + nombre + ".shp";
    std::ofstream(origen) << geojson;
    EXPECT_EQ(std::system(("ogr2ogr -f 'ESRI Shapefile' " + opciones + " '" + destino + "' '" + origen + "'").c_str()),
              0);
    return destino;
  }

  // Copies a shapefile's files (every extension) into the scratch folder.
  std::string Copia(const std::string& shp) {
    const std::string base = shp.substr(0, shp.size() - 4);
    EXPECT_EQ(std::system(("cp '" + base + "'.* '" + carpeta_ + "' && chmod u+w '" + carpeta_ + "'*").c_str()), 0);
    return carpeta_ + shp.substr(shp.find_last_of('/') + 1);
  }

  static bool Abre(TMapaVectorial& m, const std::string& shp, DString& error, const char* filtro = nullptr) {
    return m.Abre(shp.c_str(), TProyeccion(), -1, error, nullptr, filtro);
  }

  // Every polyline against ogrinfo's feature of its record: kind, parts
  // (matched in any order: ogrinfo groups holes with their polygons),
  // vertices to 1e-9 in the file's datum, and every attribute.
  static void Compara(TMapaVectorial& m, const std::vector<Rasgo>& rasgos) {
    std::map<int, std::vector<Parte>> nuestras;
    std::map<int, TPolilineaVectorial*> primera;
    TCjtoPolilineasCoords& cjto = m.Polilineas();
    for (int i = 0; i < cjto.Num_Polilineas(); ++i) {
      TPolilineaVectorial* p = cjto.Polilinea(i);
      const std::vector<int> tamanyos = p->Tiene_Partes() ? p->Partes() : std::vector<int>{p->Num_Puntos()};
      int k = 0;
      for (int t : tamanyos) {
        Parte parte;
        for (int j = 0; j < t; ++j, ++k) {
          TPuntoCoord q = p->Punto(k);
          q.Cambia_Datum(-1, m.datum);
          parte.push_back({q.lon, q.lat, q.altitud});
        }
        nuestras[p->numero].push_back(parte);
      }
      primera.emplace(p->numero, p);
    }
    size_t con_forma = 0;
    for (const Rasgo& r : rasgos) {
      if (r.partes.empty()) continue;
      ++con_forma;
      SCOPED_TRACE("feature " + std::to_string(r.fid) + " " + r.tipo);
      ASSERT_EQ(primera.count(r.fid), 1u);
      EXPECT_EQ(primera[r.fid]->tipo, Tipo_Esperado(r.tipo));
      std::vector<Parte>& mias = nuestras[r.fid];
      ASSERT_EQ(mias.size(), r.partes.size());
      const bool con_z = r.tipo.find(" Z") != std::string::npos;
      for (const Parte& suya : r.partes) {
        auto igual = [&](const Parte& mia) {
          if (mia.size() != suya.size()) return false;
          for (size_t j = 0; j < mia.size(); ++j) {
            if (std::fabs(mia[j][0] - suya[j][0]) > 1e-9 || std::fabs(mia[j][1] - suya[j][1]) > 1e-9) return false;
            if (con_z && std::fabs(mia[j][2] - suya[j][2]) > 1e-6 * std::max(1.0, std::fabs(suya[j][2]))) return false;
          }
          return true;
        };
        const auto it = std::find_if(mias.begin(), mias.end(), igual);
        ASSERT_NE(it, mias.end()) << "a part of " << suya.size() << " vertices from (" << suya[0][0] << ", "
                                  << suya[0][1] << ") is not ours";
        mias.erase(it);
      }
      Compara_Campos(*primera[r.fid], r);
    }
    EXPECT_EQ(primera.size(), con_forma);
  }

  static void Compara_Campos(TPolilineaVectorial& p, const Rasgo& r) {
    ASSERT_NE(p.Datos_DBF(), nullptr);
    TShapesDBFParser* tabla = p.Datos_DBF()->Binder();
    ASSERT_NE(tabla, nullptr);
    for (const auto& [nombre, tipo, valor] : r.campos) {
      const int columna = tabla->Tabla()->Busca_Campo(nombre.c_str());
      ASSERT_GE(columna, 0) << nombre;
      TValCampo v;
      ASSERT_TRUE(p.Datos_DBF()->Retorna_Val_Campo(tabla->Campos()[static_cast<size_t>(columna)], v)) << nombre;
      std::string nuestro = v.texto.Text();
      nuestro.erase(0, nuestro.find_first_not_of(' '));
      nuestro = Sin_Blancos_Finales(nuestro);
      if (valor == "(null)") {
        EXPECT_EQ(nuestro, "") << nombre;
      } else if (tipo == "Integer" || tipo == "Real" || tipo == "Integer64") {
        EXPECT_NEAR(std::atof(nuestro.c_str()), std::atof(valor.c_str()),
                    1e-9 * std::max(1.0, std::fabs(std::atof(valor.c_str()))))
            << nombre;
      } else {
        EXPECT_EQ(nuestro, Sin_Blancos_Finales(valor)) << nombre;
      }
    }
  }

  std::string carpeta_;
};

const char* kAreas = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"square with a hole","n":1},"geometry":{"type":"Polygon","coordinates":[
 [[2.0,41.0],[2.0,41.1],[2.1,41.1],[2.1,41.0],[2.0,41.0]],[[2.04,41.04],[2.06,41.04],[2.06,41.06],[2.04,41.06],[2.04,41.04]]]}},
{"type":"Feature","properties":{"name":"null","n":2},"geometry":null},
{"type":"Feature","properties":{"name":"two islands, one with a lake","n":3},"geometry":{"type":"MultiPolygon","coordinates":[
 [[[2.2,41.0],[2.2,41.05],[2.25,41.05],[2.25,41.0],[2.2,41.0]]],
 [[[2.3,41.0],[2.3,41.1],[2.4,41.1],[2.4,41.0],[2.3,41.0]],[[2.32,41.02],[2.34,41.02],[2.34,41.04],[2.32,41.02]]]]}}]})";

const char* kLineas = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"one piece"},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4],[5,7]]}},
{"type":"Feature","properties":{"name":"three pieces"},"geometry":{"type":"MultiLineString","coordinates":[
 [[10,20],[11,21]],[[12,22],[13,23],[14,25]],[[10,20],[9,19]]]}}]})";

const char* kMultipuntos = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"a trio"},"geometry":{"type":"MultiPoint","coordinates":[[1,1],[2,2.5],[-3,4]]}},
{"type":"Feature","properties":{"name":"alone"},"geometry":{"type":"MultiPoint","coordinates":[[7,8]]}}]})";

// Every file of the shared samples and ogr2ogr's fixtures, whole.
TEST_F(Shapefile, EveryShapeVertexAndAttributeMatchesOgrinfo) {
  std::vector<std::string> ficheros = {Compartido("shapelib/mexico/cities.shp"),
                                       Compartido("shapelib/mexico/rivers.shp"), Compartido("shapelib/3dpoints.shp"),
                                       Compartido("shapelib/CoHI_GCS12.shp"),
                                       Compartido("gpsbabel/gis.osm_railways_free_1.shp")};
  ficheros.push_back(Ogr2ogr("areas", kAreas));
  ficheros.push_back(Ogr2ogr("lines", kLineas));
  ficheros.push_back(Ogr2ogr("multipoints", kMultipuntos));
  for (const std::string& f : ficheros) {
    SCOPED_TRACE(f);
    const std::vector<Rasgo> rasgos = Ogrinfo(f);
    ASSERT_FALSE(rasgos.empty());
    TMapaVectorial m;
    DString error;
    ASSERT_TRUE(Abre(m, f, error)) << error.Text();
    ASSERT_NO_FATAL_FAILURE(Compara(m, rasgos));
  }
}

// The first area has a hole: the point in the hole finds nothing, the point
// in its ring finds it alone, bound to its own record (the second area's
// record comes after a null shape).
TEST_F(Shapefile, TheInpointFilterKeepsThePolygonsAroundThePoint) {
  const std::string areas = Ogr2ogr("areas", kAreas);
  struct Caso {
    const char* filtro;
    int registro;  // -1: none found
  } casos[] = {{"inpoint=2.0100000,41.0100000;", 0}, {"inpoint=2.0500000,41.0500000;", -1},
               {"inpoint=2.3900000,41.0900000;", 2}, {"inpoint=2.3350000,41.0250000;", -1},
               {"inpoint=2.2200000,41.0200000;", 2}, {"inpoint=5,5;", -1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.filtro);
    TMapaVectorial m;
    DString error;
    ASSERT_TRUE(Abre(m, areas, error, c.filtro)) << error.Text();
    if (c.registro < 0) {
      EXPECT_EQ(m.Polilineas().Num_Polilineas(), 0);
      continue;
    }
    ASSERT_EQ(m.Polilineas().Num_Polilineas(), 1);
    TPolilineaVectorial* p = m.Polilineas().Polilinea(0);
    EXPECT_EQ(p->numero, c.registro);
    TShapesDBFParser* tabla = p->Datos_DBF() ? p->Datos_DBF()->Binder() : nullptr;
    ASSERT_NE(tabla, nullptr);
    TValCampo v;
    ASSERT_TRUE(p->Datos_DBF()->Retorna_Val_Campo(tabla->Campos()[0], v));
    EXPECT_STREQ(v.texto.Text(), c.registro == 0 ? "square with a hole" : "two islands, one with a lake");
  }
  TMapaVectorial m;
  DString error;
  EXPECT_FALSE(Abre(m, areas, error, "inpoint=2.01;"));
  EXPECT_STREQ(error.Text(), "Bad filter text: inpoint=2.01;");
}

// ogr2ogr writes the cities in UTM zones, north and south, and in a projection
// the program does not read from a projection file: the zones come back to
// the original degrees, the other is refused by its name.
TEST_F(Shapefile, ProjectionFilesInDegreesAndUtmZones) {
  const std::string cities = Compartido("shapelib/mexico/cities.shp");
  TMapaVectorial original;
  DString error;
  ASSERT_TRUE(Abre(original, cities, error)) << error.Text();
  for (const char* srs : {"EPSG:32614", "EPSG:32714", "EPSG:4326"}) {
    SCOPED_TRACE(srs);
    const std::string nombre = carpeta_ + "c" + std::string(srs).substr(5) + ".shp";
    ASSERT_EQ(
        std::system(
            ("ogr2ogr -s_srs EPSG:4326 -t_srs " + std::string(srs) + " '" + nombre + "' '" + cities + "'").c_str()),
        0);
    TMapaVectorial m;
    ASSERT_TRUE(Abre(m, nombre, error)) << error.Text();
    EXPECT_EQ(m.Polilineas().Proyeccion().Vacia(), std::string(srs) == "EPSG:4326");
    EXPECT_EQ(m.datum, FindDatumByName("WGS 84"));
    ASSERT_EQ(m.Polilineas().Num_Polilineas(), original.Polilineas().Num_Polilineas());
    int comparados = 0;
    for (int i = 0; i < m.Polilineas().Num_Polilineas(); ++i) {
      const TPuntoCoord& b = original.Polilineas().Polilinea(i)->Punto(0);
      // Within the zone (meridian 99 W) and its overlap, where UTM is used
      // (the program refuses points far beyond it).
      if (std::string(srs) != "EPSG:4326" && std::fabs(b.lon + 99.0) > 3.5) continue;
      ASSERT_EQ(m.Polilineas().Polilinea(i)->Num_Puntos(), 1) << i;
      const TPuntoCoord& a = m.Polilineas().Polilinea(i)->Punto(0);
      ++comparados;
      EXPECT_NEAR(a.lon, b.lon, 1e-8) << i;
      EXPECT_NEAR(a.lat, b.lat, 1e-8) << i;
    }
    EXPECT_GT(comparados, 10);
  }
  // NAD83 in degrees, as the county file says.
  TMapaVectorial hawaii;
  ASSERT_TRUE(Abre(hawaii, Compartido("shapelib/CoHI_GCS12.shp"), error)) << error.Text();
  EXPECT_EQ(hawaii.datum, FindDatumByName("NAD83"));
  const std::string mercator = carpeta_ + "mercator.shp";
  ASSERT_EQ(std::system(("ogr2ogr -s_srs EPSG:4326 -t_srs EPSG:3857 '" + mercator + "' '" + cities + "'").c_str()), 0);
  TMapaVectorial m;
  EXPECT_FALSE(Abre(m, mercator, error));
  EXPECT_STREQ(
      error.Text(),
      "The projection of the projection file is not one the program knows: WGS_1984_Web_Mercator_Auxiliary_Sphere "
      "(mercator.prj)");
}

// The layer property file beside a shapefile names its features.
TEST_F(Shapefile, ThePropertyFileBindsAsForAnyShapefileMap) {
  const std::string cities = Copia(Compartido("shapelib/mexico/cities.shp"));
  std::ofstream(carpeta_ + "cities.prt") << "Cities\n*.name=NAME\n";
  TMapaVectorial m;
  DString error;
  ASSERT_TRUE(Abre(m, cities, error)) << error.Text();
  ASSERT_EQ(m.Polilineas().Num_Polilineas(), 36);
  EXPECT_STREQ(m.Polilineas().Polilinea(0)->Nombre().Text(), "Monterrey");
  EXPECT_FALSE(m.Polilineas().Polilinea(35)->Nombre().IsEmpty());
}

// A map definition that names a shapefile as its vector map opens it with
// the projection file's datum, and the map covers the file's shapes.
TEST_F(Shapefile, AMapDefinitionNamingAShapefileOpensIt) {
  Instala_Mapas_Vectoriales();
  Copia(Compartido("shapelib/CoHI_GCS12.shp"));
  const std::string imp = carpeta_ + "hawaii.imp";
  std::ofstream(imp) << "Tarvolin MAP File\n<Header>\n</Header>\n<Map>\nVectorMap=CoHI_GCS12.shp\n</Map>\n";
  DString error;
  auto mapa = maptest::Lee(imp, error);
  ASSERT_NE(mapa, nullptr) << error.Text();
  bool falta = false;
  ASSERT_TRUE(mapa->Abre(1, nullptr, falta)) << mapa->error_carga.Text();
  auto* vectorial = dynamic_cast<TMapaVectorial*>(mapa->adjunto.get());
  ASSERT_NE(vectorial, nullptr);
  EXPECT_EQ(vectorial->Polilineas().Num_Polilineas(), 9);  // one area per island
  EXPECT_EQ(vectorial->datum, FindDatumByName("NAD83"));
  TPuntoCoord c;
  ASSERT_TRUE(mapa->Pixel_a_Coord(vector2D(0, 0), c));
  EXPECT_NEAR(c.lon, -160.555771, 0.01);
  EXPECT_NEAR(c.lat, 22.233170, 0.01);
}

// Bytes written into a copy of a file, at an offset (negative: from its end).
void Escribe_Bytes(const std::string& fichero, long offset, const std::string& bytes) {
  std::fstream f(fichero, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset, offset < 0 ? std::ios::end : std::ios::beg);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Grande(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Pequeno(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Damaged copies of the rivers: each refused with its reason, none read
// beyond what the files hold.
TEST_F(Shapefile, HostileFilesAreRefusedWithTheirReason) {
  struct Caso {
    const char* que;
    std::function<void(const std::string& shp, const std::string& shx)> dana;
    const char* error;
  } casos[] = {
      {"an index that states more bytes than it holds",
       [](const std::string&, const std::string& shx) { Escribe_Bytes(shx, 24, Grande(0x7FFFFFF0)); },
       "The shapefile's index states 4294967264 bytes but holds 340: rivers.shx"},
      {"an index of more records than the file could hold",
       [](const std::string& shp, const std::string& shx) {
         std::ofstream(shx, std::ios::app | std::ios::binary) << std::string(8 * 4000, '\0');
         Escribe_Bytes(shx, 24, Grande((340 + 8 * 4000) / 2));
         (void)shp;
       },
       "The shapefile's index lists 4030 records, more than the file holds: rivers.shp"},
      {"a record past the end of the file",
       [](const std::string&, const std::string& shx) { Escribe_Bytes(shx, 100 + 8 * 29, Grande(20000 / 2)); },
       "Shape 29 lies beyond the end of the file: rivers.shp"},
      {"a vertex count past the record",
       [](const std::string& shp, const std::string&) { Escribe_Bytes(shp, 100 + 8 + 40, Pequeno(0x7FFFFFFF)); },
       "Shape 0 cannot be read: "},
      {"a part count past the record",
       [](const std::string& shp, const std::string&) { Escribe_Bytes(shp, 100 + 8 + 36, Pequeno(9000000)); },
       "Shape 0 cannot be read: "},
      {"not a shapefile", [](const std::string& shp, const std::string&) { Escribe_Bytes(shp, 0, Grande(1234)); },
       "Not a shapefile: rivers.shp"},
      {"no index", [](const std::string&, const std::string& shx) { std::remove(shx.c_str()); },
       "The shapefile's index (.shx) is missing: rivers.shp"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    const std::string shp = Copia(Compartido("shapelib/mexico/rivers.shp"));
    const std::string shx = carpeta_ + "rivers.shx";
    c.dana(shp, shx);
    TMapaVectorial m;
    DString error;
    EXPECT_FALSE(Abre(m, shp, error));
    EXPECT_EQ(std::string(error.Text()).rfind(c.error, 0), 0u) << error.Text();
  }
}

// A shapefile whose attribute table is damaged opens with its shapes and no
// attributes, and the reason (the table and what is wrong) is said.
TEST_F(Shapefile, ADamagedTableOpensWithoutAttributesAndSaysWhy) {
  const std::string shp = Copia(Compartido("shapelib/mexico/rivers.shp"));
  std::ofstream(carpeta_ + "rivers.dbf", std::ios::binary | std::ios::trunc) << "not a table";
  std::string avisos;
  ReportSink::Install(
      [](void* contexto, int, const char* texto, int) {
        *static_cast<std::string*>(contexto) += std::string(texto) + "\n";
        return 0;
      },
      &avisos);
  TMapaVectorial m;
  DString error;
  const bool abierto = Abre(m, shp, error);
  ReportSink::Install(nullptr, nullptr);
  ASSERT_TRUE(abierto) << error.Text();
  ASSERT_GT(m.Polilineas().Num_Polilineas(), 0);
  EXPECT_EQ(m.Polilineas().Polilinea(0)->Datos_DBF(), nullptr);
  EXPECT_NE(avisos.find("rivers.dbf"), std::string::npos) << avisos;
  EXPECT_NE(avisos.find("too short for a DBF table"), std::string::npos) << avisos;
}

// A place of a point shapefile whose table names it is drawn with its mark
// and its name beside it: it was drawn as a name alone, with nothing at the
// place itself.
TEST_F(Shapefile, ANamedPlaceIsDrawnWithItsMarkAndItsName) {
  const std::string cities = Copia(Compartido("shapelib/mexico/cities.shp"));
  std::ofstream(carpeta_ + "cities.prt") << "Cities\n*.name=NAME\n";
  TMapaVectorial m;
  DString error;
  ASSERT_TRUE(Abre(m, cities, error)) << error.Text();
  const TPolilineaVectorial& monterrey = *m.Polilineas().Polilinea(0);
  ASSERT_STREQ(monterrey.Nombre().Text(), "Monterrey");
  IDC_Tarvolin vista;
  maptest::Coloca_Vista(vista, "0,UTM,14,N,", 200, 100, monterrey.Punto(0), 1.0 / 50.0);
  MemoryDC destino;
  ASSERT_NO_FATAL_FAILURE(maptest::Empieza_Dibujo(vista, destino));
  m.Polilineas().Dibuja_Polilineas(vista);
  vista.EndBackBuffer();
  const maptest::Imagen im = maptest::Captura(destino);
  maptest::Guarda_PPM(im, carpeta_ + "monterrey.ppm");
  const auto bajo = [&](int x, int y, int tope) {
    const size_t i = static_cast<size_t>(y * im.w + x) * 3;
    return im.rgb[i] < tope && im.rgb[i + 1] < tope && im.rgb[i + 2] < tope;
  };
  // The place is the view's centre: its 5 x 5 black square there, its name
  // (smoothed letters) to the right.
  int cuadrado = 0, nombre = 0;
  for (int y = 48; y <= 52; ++y)
    for (int x = 98; x <= 102; ++x) cuadrado += bajo(x, y, 64) ? 1 : 0;
  for (int y = 40; y < 70; ++y)
    for (int x = 110; x < 200; ++x) nombre += bajo(x, y, 160) ? 1 : 0;
  EXPECT_EQ(cuadrado, 25) << "look at " << carpeta_ << "monterrey.ppm";
  EXPECT_GT(nombre, 40) << "look at " << carpeta_ << "monterrey.ppm";
}

// A dense layer of named places (a NAME column): every place keeps its mark,
// and of names that would overlap the first drawn stays, so they stay
// readable; a name clear of the others is drawn as it always was.
TEST_F(Shapefile, GoldenDensePlacesLeaveOutOverlappingNames) {
  const char* nombres[] = {"Alba", "Bellver", "Cal Roig", "Dosrius", "Espinavell", "Fontanals", "Gombren",
                           "Horta", "Isil", "Jou", "Llavorsi", "Maia", "Nargo", "Olius", "Pinos", "Queralt",
                           "Rialp", "Sort", "Tost", "Ull", "Vilaller", "Xerta", "Ivars", "Oden"};
  std::string geojson = R"({"type":"FeatureCollection","features":[)";
  auto lugar = [&](const char* nombre, double lon, double lat) {
    if (geojson.back() == '}') geojson += ",";
    geojson += R"({"type":"Feature","properties":{"NAME":")" + std::string(nombre) +
               R"("},"geometry":{"type":"Point","coordinates":[)" + std::to_string(lon) + "," +
               std::to_string(lat) + "]}}";
  };
  // Six rows of four, about 24 pixels apart across and 8 down, every other row shifted.
  for (int i = 0; i < 24; ++i)
    lugar(nombres[i], 3.0 + 0.0006 * (i % 4) + 0.0003 * (i / 4 % 2), 45.0 + 0.00016 * (i / 4));
  lugar("Lone", 3.0035, 44.9993);
  geojson += "]}";
  TMapaVectorial m;
  DString error;
  ASSERT_TRUE(Abre(m, Ogr2ogr("lugares", geojson), error)) << error.Text();
  IDC_Tarvolin vista;
  maptest::Coloca_Vista(vista, "0,UTM,31,N,", 240, 160, maptest::Pos(3.0015, 45.0003), 0.5);
  MemoryDC destino;
  ASSERT_NO_FATAL_FAILURE(maptest::Empieza_Dibujo(vista, destino));
  m.Polilineas().Dibuja_Polilineas(vista);
  vista.EndBackBuffer();
  EXPECT_TRUE(golden::MatchesGolden(destino.Bitmap(), "vector/dense_places"));
}

// The Hawaiian counties (islands, several parts each) drawn through the map
// view on UTM zone 4.
TEST_F(Shapefile, GoldenCounties) {
  TMapaVectorial m;
  DString error;
  ASSERT_TRUE(Abre(m, Compartido("shapelib/CoHI_GCS12.shp"), error)) << error.Text();
  const uint32_t borde = 0x204060, tierra = 0x90D0B0;
  TCapaPolilineas* capa = m.Polilineas().Capas().Capa(0);
  capa->estilo.color = borde;
  capa->estilo.color_2 = tierra;
  IDC_Tarvolin vista;
  maptest::Coloca_Vista(vista, "0,UTM,4,N,", 400, 300, maptest::Pos(-157.7, 20.55), 400.0 / 640000.0);
  MemoryDC destino;
  ASSERT_NO_FATAL_FAILURE(maptest::Empieza_Dibujo(vista, destino));
  m.Polilineas().Dibuja_Polilineas(vista);
  vista.EndBackBuffer();
  EXPECT_TRUE(golden::MatchesGolden(destino.Bitmap(), "vector/shapefile_counties"));
}

}  // namespace
