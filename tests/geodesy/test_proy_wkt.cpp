// Projection files of shapefiles (well-known text): the forms the program
// knows, as GDAL and ESRI write them, and the refusals that name what is not
// known. Whole readings against ogr2ogr's files are in the vector tests.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/proy_wkt.h"
#include "geodesy/proyeccion.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"

namespace {

// Feeds projection texts to Lee_Proyeccion_WKT and checks the three things it fills in: the
// projection holder, the datum index and the error text. One test runs a table of hand-written
// texts, accepted and refused; the other takes its texts from a tab-separated fixture. Both load
// the projection lists first, because datums are identified by their index in the loaded list,
// found by name or turned back into one. The constants and Utm supply the longer inputs of the
// table.
const char* kWgs84 =
    R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
    R"(UNIT["Degree",0.017453292519943295]])";

// PROJECTION says only Transverse_Mercator, yet the table expects the named grid of type 6 and not
// the general type 3, so the reader has to recognise the grid from the rest of the text.
const char* kBng =
    R"(PROJCS["British_National_Grid",GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",SPHEROID["Airy_1830",6377563.396,)"
    R"(299.3249646]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
    R"(PARAMETER["False_Easting",400000.0],PARAMETER["False_Northing",-100000.0],PARAMETER["Central_Meridian",-2.0],)"
    R"(PARAMETER["Scale_Factor",0.9996012717],PARAMETER["Latitude_Of_Origin",49.0],UNIT["Meter",1.0]])";
// Angles are in grads (0.01570796... is pi/200) and longitudes count from Paris: the parallel 52
// is 52 * 0.9 = 46.8 degrees, and the central meridian 0 lies at 2.33722917 degrees east of
// Greenwich. The same geographic system is refused when it stands alone in the table.
const char* kLambertIIEsri =
    R"(PROJCS["NTF_Paris_Lambert_Zone_II",GEOGCS["GCS_NTF_Paris",DATUM["D_NTF",SPHEROID["Clarke_1880_IGN",6378249.2,)"
    R"(293.466021293627]],PRIMEM["Paris",2.33722917],UNIT["Grad",0.0157079632679489]],)"
    R"(PROJECTION["Lambert_Conformal_Conic"],PARAMETER["False_Easting",600000.0],PARAMETER["False_Northing",2200000.0],)"
    R"(PARAMETER["Central_Meridian",0.0],PARAMETER["Standard_Parallel_1",52.0],PARAMETER["Scale_Factor",0.99987742],)"
    R"(PARAMETER["Latitude_Of_Origin",52.0],UNIT["Meter",1.0]])";
// Parameter names are lower case here and capitalised in the constants above; both spellings have
// to be read.
const char* kLambert93 =
    R"(PROJCS["RGF93 v1 / Lambert-93",GEOGCS["RGF93 v1",DATUM["Reseau_Geodesique_Francais_1993_v1",)"
    R"(SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
    R"(PROJECTION["Lambert_Conformal_Conic_2SP"],PARAMETER["latitude_of_origin",46.5],PARAMETER["central_meridian",3],)"
    R"(PARAMETER["standard_parallel_1",49],PARAMETER["standard_parallel_2",44],PARAMETER["false_easting",700000],)"
    R"(PARAMETER["false_northing",6600000],UNIT["metre",1]])";
// Well formed, but its oblique projection is refused. The expected error quotes the PROJCS name,
// not the projection method.
const char* kSuizo =
    R"(PROJCS["CH1903_LV03",GEOGCS["GCS_CH1903",DATUM["D_CH1903",SPHEROID["Bessel_1841",6377397.155,299.1528128]],)"
    R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Hotine_Oblique_Mercator_Azimuth_Center"],)"
    R"(PARAMETER["False_Easting",600000.0],PARAMETER["False_Northing",200000.0],PARAMETER["Scale_Factor",1.0],)"
    R"(PARAMETER["Azimuth",90.0],PARAMETER["Longitude_Of_Center",7.439583333333333],)"
    R"(PARAMETER["Latitude_Of_Center",46.95240555555556],UNIT["Meter",1.0]])";

// Builds a transverse Mercator text with UTM's scale and false easting. The spheroid stays GRS
// 1980 even when the datum is D_WGS_1984, so those rows pass only if the datum is taken from its
// name. The zone has to follow from the meridian, (meridiano + 183) / 6: 15 gives 33, -75 gives
// 18, and 177 gives 60 although that row is merely called "zone 60".
std::string Utm(const char* nombre, const char* datum, double meridiano, double falso_norte,
                const char* unidad = R"(UNIT["Meter",1.0])") {
  // std::to_string writes six decimals, so 15 goes in as 15.000000 and the reader must compare
  // values, not spellings. The leading std::string makes each + a string concatenation, since two
  // char pointers cannot be added.
  return std::string(R"(PROJCS[")") + nombre + R"(",GEOGCS["GCS",DATUM[")" + datum +
         R"(",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],)"
         R"(PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",)" +
         std::to_string(falso_norte) + R"(],PARAMETER["Central_Meridian",)" + std::to_string(meridiano) +
         R"(],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],)" + unidad + "]";
}

TEST(ProyeccionWKT, KnownFormsAndRefusals) {
  geotest::CargaProyecciones();
  const int wgs84 = FindDatumByName("WGS 84"), nad83 = FindDatumByName("NAD83"), ed50 = FindDatumByName("ED50");
  const int etrs89 = FindDatumByName("ETRS89"), gda94 = FindDatumByName("GDA94"), gda2020 = FindDatumByName("GDA2020");
  const int osgb = FindDatumByName("OSGB36"), ntf = FindDatumByName("NTF"), rgf93 = FindDatumByName("RGF93");
  struct Caso {
    std::string wkt;
    const char* proyeccion;  // text form held; "" empty (degrees); null: refused
    // Compared only for accepted rows; the -1 of the refused rows is a filler.
    int datum;
    // Compared only for refused rows, and in full, including the name quoted at its end.
    const char* error;
  } casos[] = {
      {kWgs84, "", wgs84, ""},
      {R"(GEOGCS["GCS_North_American_1983",DATUM["D_North_American_1983",SPHEROID["GRS_1980",6378137.0,298.257222101]],)"
       R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])",
       "", nad83, ""},
      // The geographic system's own name is not known, its datum's is.
      {R"(GEOGCS["unnamed", DATUM["D_European_1950", SPHEROID["International_1924",6378388,297]], UNIT["Degree",0.0174532925199433]])",
       "", ed50, ""},
      {Utm("WGS_1984_UTM_Zone_33N", "D_WGS_1984", 15, 0), "0,UTM,33,N,", wgs84, ""},
      {Utm("WGS_1984_UTM_Zone_18S", "D_WGS_1984", -75, 10000000), "0,UTM,18,S,", wgs84, ""},
      {Utm("NAD_1983_UTM_Zone_1N", "D_North_American_1983", -177, 0), "0,UTM,1,N,", nad83, ""},
      {Utm("zone 60", "D_WGS_1984", 177, 0), "0,UTM,60,N,", wgs84, ""},
      // A transverse Mercator whose meridian is no zone's is the general one; in
      // feet it is refused.
      {Utm("Custom_TM", "D_WGS_1984", 16, 0), "3,Transversal Mercator,16.00000000,0.00000000,0.00000000,500000.00000000,0.99960000,",
       wgs84, ""},
      // The ESRI spellings of ETRS89, GDA94 and GDA2020 (GDAL's shapefile writer).
      {R"(GEOGCS["GCS_ETRS_1989",DATUM["D_ETRS_1989",SPHEROID["GRS_1980",6378137.0,298.257222101]],)"
       R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])",
       "", etrs89, ""},
      {R"(GEOGCS["GCS_GDA_1994",DATUM["D_GDA_1994",SPHEROID["GRS_1980",6378137.0,298.257222101]],)"
       R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])",
       "", gda94, ""},
      {R"(GEOGCS["GCS_GDA2020",DATUM["GDA2020",SPHEROID["GRS_1980",6378137.0,298.257222101]],)"
       R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])",
       "", gda2020, ""},
      // The national grids: the British one, NTF Lambert II in grads from Paris
      // (ESRI's one-parallel form), Lambert-93 (two parallels on RGF93).
      {kBng, "6,BGN (British National Grid),", osgb, ""},
      {kLambertIIEsri, "9,France Lambert II,", ntf, ""},
      {kLambert93, "4,Lambert 2SP,49.00000000,44.00000000,46.50000000,3.00000000,700000.00000000,6600000.00000000,",
       rgf93, ""},
      {R"(GEOGCS["GCS_NTF_Paris",DATUM["D_NTF",SPHEROID["Clarke_1880_IGN",6378249.2,293.466021293627]],)"
       R"(PRIMEM["Paris",2.33722917],UNIT["Grad",0.0157079632679489]])",
       nullptr, -1, "The geographic coordinates of the projection file are not degrees from Greenwich: GCS_NTF_Paris"},
      {kSuizo, nullptr, -1, "The projection of the projection file is not one the program knows: CH1903_LV03"},
      {Utm("NAD_1983_UTM_Zone_17N_Feet", "D_North_American_1983", -81, 0, R"(UNIT["Foot_US",0.3048006096012192])"),
       nullptr, -1, "The projection of the projection file is not one the program knows: NAD_1983_UTM_Zone_17N_Feet"},
      {R"(GEOGCS["GCS_Mars_2000",DATUM["D_Mars_2000",SPHEROID["Mars_2000_IAU_IAG",3396190.0,169.89444722361179]],)"
       R"(UNIT["Degree",0.0174532925199433]])",
       nullptr, -1, "The datum of the projection file is not one the program knows: D_Mars_2000"},
      {R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984"],UNIT["Grad",0.01570796326794897]])", nullptr, -1,
       "The geographic coordinates of the projection file are not degrees from Greenwich: GCS_WGS_1984"},
      {R"(GEOCCS["WGS 84",DATUM["WGS_1984"]])", nullptr, -1,
       "The projection file holds no coordinate system the program knows: GEOCCS"},
      {R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984")", nullptr, -1, "The projection file is not well-known text"},
      {std::string(40, 'A') + std::string(40, '[') + std::string(40, ']'), nullptr, -1,
       "The projection file is not well-known text"},
      {"", nullptr, -1, "The projection file is not well-known text"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.wkt);
    TProyeccion h;
    DString nada;
    // The holder starts with a projection that no row expects. A refusal can then be seen to leave
    // it alone, and an accepted text must replace it, or empty it for plain degrees.
    ASSERT_TRUE(h.Lee_Texto("0,UTM,5,N,", nada));
    // Differs from the -1 in the refused rows, so a reader that set the datum to -1 on refusal
    // would be caught.
    int datum = -7;
    DString error;
    const bool ok = Lee_Proyeccion_WKT(DString(c.wkt.c_str()), h, datum, error);
    DString texto;
    // Written before the branch because both outcomes are judged by the holder's text form.
    h.Escribe_Texto(texto);
    if (c.proyeccion == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_STREQ(error.Text(), c.error);
      EXPECT_STREQ(texto.Text(), "0,UTM,5,N,");  // untouched
      EXPECT_EQ(datum, -7);
      continue;
    }
    // A failure here ends the whole test, so later rows do not run; the trace shows the text that
    // was being read.
    ASSERT_TRUE(ok) << error.Text();
    EXPECT_STREQ(texto.Text(), c.proyeccion);
    EXPECT_EQ(datum, c.datum);
  }
}

// Every datum of the list with an EPSG transformation in its source is read
// from the .prj files of the geographic system that transformation starts
// from, as PROJ's projinfo writes them in ESRI's spelling and in GDAL's OGC one
// (tests/data/proyecciones/prj_datum_names.py): the datum read is a row that
// starts from that same system (regional rows share their system's names; the
// first such row takes them).
TEST(ProyeccionWKT, EveryListedDatumIsReadUnderItsPrjNames) {
  geotest::CargaProyecciones();
  std::ifstream f(testenv::FixtureDir() + "proyecciones/prj_datum_names.tsv");
  std::map<std::string, std::string> sistema;  // row name -> EPSG system
  std::vector<std::vector<std::string>> filas;
  for (std::string linea; std::getline(f, linea);) {
    std::vector<std::string> campos;
    std::istringstream l(linea);
    // A trailing empty field is not returned by getline, so a line ending in a tab gives three
    // fields and stops at the count check.
    for (std::string c; std::getline(l, c, '\t');) campos.push_back(c);
    ASSERT_EQ(campos.size(), 4u) << linea;
    // The map is completed before any text is read, because the datum found for one row may be
    // another row further down the file.
    sistema[campos[0]] = campos[1];
    filas.push_back(campos);
  }
  // A missing or cut fixture gives few rows or none, and the loop below would then pass without
  // testing anything.
  EXPECT_GT(filas.size(), 120u);
  for (const auto& fila : filas) {
    // Fields 2 and 3 hold the two spellings of the same system; each is read into a fresh holder.
    for (size_t k : {2u, 3u}) {
      SCOPED_TRACE(fila[0] + ": " + fila[k]);
      TProyeccion h;
      int datum = -1;
      DString error;
      ASSERT_TRUE(Lee_Proyeccion_WKT(DString(fila[k].c_str()), h, datum, error)) << error.Text();
      DString nombre;
      ListaDatums().Nombre(nombre, datum);
      // Compares systems, not row names: if rows A and B share a system, B's text may come back as
      // A and still pass. A name that is not in the fixture gets an empty entry from operator[],
      // which does not match a filled-in system.
      EXPECT_EQ(sistema[nombre.Text()], fila[1]) << nombre.Text();
    }
  }
}

}  // namespace
