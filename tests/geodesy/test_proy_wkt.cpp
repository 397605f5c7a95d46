// Projection files of shapefiles (well-known text): the forms the program
// knows, as GDAL and ESRI write them, and the refusals that name what is not
// known. Whole readings against ogr2ogr's files are in the vector tests.
#include <gtest/gtest.h>

#include <string>

#include "geodesy/datum.h"
#include "geodesy/proy_wkt.h"
#include "geodesy/proyeccion.h"
#include "tests/geodesy/proyecciones_util.h"

namespace {

const char* kWgs84 =
    R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
    R"(UNIT["Degree",0.017453292519943295]])";

std::string Utm(const char* nombre, const char* datum, double meridiano, double falso_norte,
                const char* unidad = R"(UNIT["Meter",1.0])") {
  return std::string(R"(PROJCS[")") + nombre + R"(",GEOGCS["GCS",DATUM[")" + datum +
         R"(",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],)"
         R"(PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",)" +
         std::to_string(falso_norte) + R"(],PARAMETER["Central_Meridian",)" + std::to_string(meridiano) +
         R"(],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],)" + unidad + "]";
}

TEST(ProyeccionWKT, KnownFormsAndRefusals) {
  geotest::CargaProyecciones();
  const int wgs84 = FindDatumByName("WGS 84"), nad83 = FindDatumByName("NAD83"), ed50 = FindDatumByName("ED50");
  struct Caso {
    std::string wkt;
    const char* proyeccion;  // text form held; "" empty (degrees); null: refused
    int datum;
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
      // A transverse Mercator whose meridian is no zone's, or in feet.
      {Utm("Custom_TM", "D_WGS_1984", 16, 0), nullptr, -1,
       "The projection of the projection file is not one the program knows: Custom_TM"},
      {Utm("NAD_1983_UTM_Zone_17N_Feet", "D_North_American_1983", -81, 0, R"(UNIT["Foot_US",0.3048006096012192])"),
       nullptr, -1, "The projection of the projection file is not one the program knows: NAD_1983_UTM_Zone_17N_Feet"},
      {R"(GEOGCS["GCS_Mars_2000",DATUM["D_Mars_2000",SPHEROID["Mars_2000_IAU_IAG",3396190.0,169.89444722361179]],)"
       R"(UNIT["Degree",0.0174532925199433]])",
       nullptr, -1, "The datum of the projection file is not one the program knows: D_Mars_2000"},
      {R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984"],UNIT["Grad",0.01570796326794897]])", nullptr, -1,
       "The geographic coordinates of the projection file are not in degrees: Grad"},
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
    ASSERT_TRUE(h.Lee_Texto("0,UTM,5,N,", nada));
    int datum = -7;
    DString error;
    const bool ok = Lee_Proyeccion_WKT(DString(c.wkt.c_str()), h, datum, error);
    DString texto;
    h.Escribe_Texto(texto);
    if (c.proyeccion == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_STREQ(error.Text(), c.error);
      EXPECT_STREQ(texto.Text(), "0,UTM,5,N,");  // untouched
      EXPECT_EQ(datum, -7);
      continue;
    }
    ASSERT_TRUE(ok) << error.Text();
    EXPECT_STREQ(texto.Text(), c.proyeccion);
    EXPECT_EQ(datum, c.datum);
  }
}

}  // namespace
