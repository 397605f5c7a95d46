// Projections named by foreign map files: the name rules, the ECW projection tables,
// OziExplorer .map projection lines and elevation headers (fixtures in
// tests/data/proyecciones/).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/lambert.h"
#include "geodesy/proy_extranjeras.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/proyeccion_virtual.h"
#include "services/fichero.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"

namespace {

class Extranjeras : public ::testing::Test {
 protected:
  // The name rules fall back on the projection list, as "utm" shows below, so it has to be loaded
  // before each test.
  void SetUp() override { geotest::CargaProyecciones(); }
};

// No separator is added after FixtureDir, so that path must already end with one.
std::string Fixture(const char* nombre) { return testenv::FixtureDir() + "proyecciones/" + nombre; }

// The text starts with the projection's code, which lets one string comparison check kind, zone
// and parameters together. The string is returned by value, so its Text() pointer is good only
// within the calling expression.
DString Texto(const TProyeccion& h) {
  DString t;
  h.Escribe_Texto(t);
  return t;
}

// The rules proper compare case, and the list is tried ignoring it: "Geographic" is refused while
// "utm" is found. In the zoned names the digits give the zone and what follows them is ignored, so
// "SUTM17x" is zone 17 south, but 61 is refused because UTM zones end at 60.
TEST_F(Extranjeras, NameRules) {
  struct Caso {
    const char* nombre;
    const char* texto;  // the text form of what is held; null: refused
  } casos[] = {
      {"(UTM) Universal Transverse Mercator", "0,UTM,0,N,"},
      {"Universal Transverse Mercator", "0,UTM,0,N,"},
      {"(UTM) zone as the file says", "0,UTM,0,N,"},
      {"(utm) zone as the file says", nullptr},
      {"utm", "0,UTM,0,N,"},  // the projection list ignores case
      {"NUTM31", "0,UTM,31,N,"},
      {"NUTM 31", "0,UTM,31,N,"},
      {"MGA55", "0,UTM,55,S,"},
      {"SUTM", "0,UTM,0,S,"},
      {"SUTM17x", "0,UTM,17,S,"},
      {"NUTM61", nullptr},  // no such zone
      {"MGA-3", nullptr},
      {"Latitude/Longitude", "1,Lat/Long,"},
      {"GEODETIC", "1,Lat/Long,"},
      {"geographic", "1,Lat/Long,"},
      {"Geographic", nullptr},  // the rules compare exactly
      {"MERCATOR", "2,Mercator,"},
      {"TRANSVERSE MERCATOR", "3,Transversal Mercator,3.00000000,0.00000000,0.00000000,500000.00000000,0.99960000,"},
      {"LAMBERT CONFORMAL CONIC",
       "4,Lambert 2SP,10.00000000,20.00000000,15.00000000,0.00000000,0.00000000,0.00000000,"},
      {"(IG) Irish Grid", "7,Irish Grid,"},
      {"(IG)", "7,Irish Grid,"},
      {"TMOSGB", "6,BGN (British National Grid),"},
      {"(BNG) British National Grid", "6,BGN (British National Grid),"},
      {"(SUI) Swiss Grid", "14,Swiss Grid,"},
      {"Polyconic (American)", "18,Polyconic,0.00000000,"},
      {"(I) France Zone I", "8,France Lambert I,"},
      {"(II) France Zone II", "9,France Lambert II,"},
      {"(ii) France Zone II", nullptr},
      {"LM1FRA2D", "9,France Lambert II,"},
      {"(III) France Zone III", "10,France Lambert III,"},
      {"(IV) France Zone IV", "11,France Lambert IV,"},
      {"(SG) Swedish Grid", "15,Swedish Grid,"},
      {")UTM", nullptr},
      {"Van der Grinten", nullptr},
      {"", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TProyeccion h;
    // Starting from an Albers projection shows that an accepted name replaces what was held and a
    // refused one empties it, rather than leaving the old projection in place.
    h.Crea_Por_Tipo(kProyAlbers);
    const bool ok = h.Lee_Nombre(c.nombre);
    EXPECT_EQ(ok, c.texto != nullptr);
    if (c.texto != nullptr) EXPECT_STREQ(Texto(h).Text(), c.texto);
    else EXPECT_TRUE(h.Vacia());
  }
  TProyeccion g;
  ASSERT_TRUE(g.Lee_Nombre("Latitude/Longitude"));
  // Reading a latitude/longitude name also turns metres off, as its coordinates are degrees.
  EXPECT_FALSE(g.Unidades_Metros());
}

// The look-up has two steps: project.dat gives the kind of the projection, and the .dat file named
// after that kind gives its parameter line. The error tells which step failed: ORPHAN gets past
// the first and is missing from the second. Names compare with case, so "utm31" is not found.
TEST_F(Extranjeras, EcwTables) {
  const std::string dir = Fixture("ecw");
  struct Caso {
    const char* nombre;
    bool encontrado;
    const char* tipo_o_error;
    const char* linea;
  } casos[] = {
      {"UTM31", true, "tranmerc", "UTM31,  0, 3, 0.9996, 500000, 0"},
      {"LAMB93", true, "lamcon2", "LAMB93,46.5,3,44,49,700000,6600000"},
      {"NOKIND", false, "Projection not found in the ECW project.dat file", nullptr},
      {"EVIL", false, "Projection not found in the ECW project.dat file", nullptr},
      {"utm31", false, "Projection not found in the ECW project.dat file", nullptr},
      {"ORPHAN", false, "Projection not found in the ecw dat files", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    DString error, tipo, linea;
    EXPECT_EQ(Busca_Proyeccion_ECW(c.nombre, error, tipo, linea, dir.c_str()), c.encontrado);
    // The kind and the line are checked only on success; after a failure only the error text
    // counts.
    if (c.encontrado) {
      EXPECT_STREQ(tipo.Text(), c.tipo_o_error);
      EXPECT_STREQ(linea.Text(), c.linea);
    } else {
      EXPECT_STREQ(error.Text(), c.tipo_o_error);
    }
  }
  DString error, tipo, linea;
  // Here project.dat names a kind whose own file does not exist, and the message carries that
  // file's full path.
  EXPECT_FALSE(Busca_Proyeccion_ECW("GONE", error, tipo, linea, dir.c_str()));
  EXPECT_STREQ(error.Text(), ("File " + dir + "/nokindfile.dat not found").c_str());
  // This relies on the scratch folder holding no project.dat; its absence is reported without a
  // path.
  EXPECT_FALSE(Busca_Proyeccion_ECW("UTM31", error, tipo, linea, testenv::ScratchDir().c_str()));
  EXPECT_STREQ(error.Text(), "File project.dat not found");

  TProyeccion h;
  EXPECT_TRUE(Lee_Proyeccion_ECW(h, "Universal Transverse Mercator", error));
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(h.Tipo(), kProyUTM);
  EXPECT_FALSE(Lambert_ECW_Soportado());
  // Being listed in a table is not enough: LAMB93 is found by the look-up above but refused here,
  // with Lambert support reported as off. The UTM projection h held from the previous call is gone
  // afterwards.
  EXPECT_FALSE(Lee_Proyeccion_ECW(h, "LAMB93", error));
  EXPECT_STREQ(error.Text(), "Error reading ECW, projection not accepted: LAMB93");
  EXPECT_TRUE(h.Vacia());
}

TEST_F(Extranjeras, OziExplorerMapLines) {
  std::ifstream f(Fixture("mapas.txt"));
  std::vector<std::string> l;
  // Blank lines and those starting with a semicolon are skipped. The rest go in pairs, a
  // projection line and then its parameter line, so three projections make six lines.
  for (std::string s; std::getline(f, s);)
    if (!s.empty() && s[0] != ';') l.push_back(s);
  // Has to stop the test on a mismatch, since the lines are indexed from 0 to 5 below.
  ASSERT_EQ(l.size(), 6u);
  DString error;

  TProyeccion tm;
  ASSERT_TRUE(Lee_Proyeccion_MAP(tm, l[0].c_str(), l[1].c_str(), error)) << error.Text();
  ASSERT_EQ(tm.Tipo(), kProyTransversalMercator);
  // The cast holds because the type was asserted just before. The reference points into the object
  // owned by tm, so it must not be used after tm changes.
  const TParametrosTM& p = static_cast<const TProyeccionTransversalMercator*>(tm.Proyeccion())->param;
  EXPECT_EQ(p.lat_origin, 0);
  EXPECT_EQ(p.lon_origin, 9);
  EXPECT_EQ(p.scale_factor, 0.9996);
  EXPECT_EQ(p.false_easting, 500000);
  EXPECT_EQ(p.false_northing, 0);

  TProyeccion lcc;
  // The text form puts the two standard parallels first, 44 and 49, then the origin at latitude
  // 46.5 and longitude 3, then the false easting and northing.
  ASSERT_TRUE(Lee_Proyeccion_MAP(lcc, l[2].c_str(), l[3].c_str(), error)) << error.Text();
  EXPECT_STREQ(Texto(lcc).Text(),
               "4,Lambert 2SP,44.00000000,49.00000000,46.50000000,3.00000000,700000.00000000,6600000.00000000,");

  TProyeccion geo;
  ASSERT_TRUE(Lee_Proyeccion_MAP(geo, l[4].c_str(), l[5].c_str(), error));
  EXPECT_EQ(geo.Tipo(), kProyLatLon);

  // A line with an empty name gets the general message, while an unknown name is quoted at the end
  // of the longer one.
  EXPECT_FALSE(Lee_Proyeccion_MAP(geo, "Map Projection,", l[1].c_str(), error));
  EXPECT_STREQ(error.Text(), "Error reading MAP file.");
  EXPECT_FALSE(Lee_Proyeccion_MAP(geo, "Map Projection,Van der Grinten,PolyCal,No", l[1].c_str(), error));
  EXPECT_STREQ(error.Text(), "Error reading MAP file: projection not compatible with Tarvolin: Van der Grinten");
}

TEST_F(Extranjeras, ElevationHeaders) {
  struct Caso {
    const char* fichero;
    bool ok;
    int tipo;
    const char* datum;  // the datum the header names; null: left as it was
    double xshift, yshift;
    // A std::string because one of the expected messages is put together at run time from the
    // language table.
    std::string error;
  } casos[] = {
      {"latlon.hdr", true, kProyLatLon, "WGS 84", 500, 0, ""},
      {"utm.hdr", true, kProyUTM, "NTF France", 0, -100, ""},
      {"albers.hdr", true, kProyAlbers, nullptr, 0, 0, ""},
      {"datum_malo.hdr", false, -1, nullptr, 12, 0,
       std::string(Texto_Idioma("ZarerADE", 56).Text()) + "Nowhere Datum"},
      {"nombre_malo.hdr", false, -1, nullptr, 0, 0, "Error reading DEM, projection not accepted: Foo"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fichero);
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(Fixture("dem/").append(c.fichero).c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
    TProyeccion h;
    DString error;
    // -7 marks a datum the reader did not touch: the Albers header names none and must leave it,
    // and so must the refused headers.
    int datum = -7;
    EXPECT_EQ(Lee_Cabecera_Proyeccion(h, f, error, datum), c.ok);
    EXPECT_EQ(h.Tipo(), c.tipo);
    EXPECT_EQ(datum, c.datum != nullptr ? FindDatumByName(c.datum) : -7);
    // The shifts are compared for refused headers as well: datum_malo.hdr fails, yet its x shift
    // of 12 stays in the projection.
    EXPECT_EQ(h.offset.x, c.xshift);
    EXPECT_EQ(h.offset.y, c.yshift);
    EXPECT_STREQ(error.Text(), c.error.c_str());
  }
  // The zone line sets the zone of the UTM projection read before it, in its hemisphere.
  struct Zona {
    const char* fichero;
    const char* texto;
  } zonas[] = {{"dem/utm.hdr", "0,UTM,32,N,"}, {"dem/mga.hdr", "0,UTM,56,S,"}};
  for (const Zona& z : zonas) {
    // A file is opened anew for each header, since the reader advances through it.
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(Fixture(z.fichero).c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
    TProyeccion h;
    DString error;
    int datum = -1;
    ASSERT_TRUE(Lee_Cabecera_Proyeccion(h, f, error, datum));
    // The text shows zone and hemisphere together: 32 N for the first header and 56 S for the
    // second.
    EXPECT_STREQ(Texto(h).Text(), z.texto);
  }
}

}  // namespace
