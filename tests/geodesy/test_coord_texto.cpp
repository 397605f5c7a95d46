// Coordinate texts: screen formats with their carries, the file form, the typed readers
// and the IGC form. PROJ's cs2cs and gpsbabel are the independent references.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "geodesy/coord_texto.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/puntos.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"
#include "tests/geodesy/test_coord_util.h"

namespace {

class CoordTextoTest : public ::testing::Test {
 protected:
  void SetUp() override { geotest::PreparaTextos(); }
};

using geotest::Coord;

std::string S(const DString& d) { return d.Text(); }

// Whether a text has a shape: '#' stands for one digit, '*' for one or more digits,
// any other character for itself.
bool Forma(const char* t, const char* patron) {
  for (; *patron; ++patron) {
    if (*patron == '#' || *patron == '*') {
      if (!std::isdigit(static_cast<unsigned char>(*t))) return false;
      ++t;
      if (*patron == '*')
        while (std::isdigit(static_cast<unsigned char>(*t))) ++t;
    } else if (*t++ != *patron) {
      return false;
    }
  }
  return *t == '\0';
}

TEST_F(CoordTextoTest, LatitudeAndLongitudeFormats) {
  struct {
    bool latitud;
    double v;
    char letra;
    int formato;
    const char* texto;
  } casos[] = {
      {true, 41.5125, 'N', 0, "41.5125000\xC2\xBAN"},
      {true, 41.5125, 'N', 1, "41\xC2\xBA" "30.750'N"},
      {true, 41.5125, 'N', 2, "41\xC2\xBA" "30'45.0\"N"},
      {true, 41.5125, 'N', 3, "46.1250000gr N"},
      {true, 41.5125, 'N', 4, "41.5125000"},
      {false, 2.1, 'E', 1, "002\xC2\xBA" "06.000'E"},
      {false, 2.1, 'E', 2, "002\xC2\xBA" "06'00.0\"E"},
      {true, 5.25, 'S', 1, "05\xC2\xBA" "15.000'S"},
      // Minutes that round up to 60 carry into the degrees.
      {true, 41.999999, 'N', 1, "42\xC2\xBA" "00.000'N"},
      {true, 41.99999, 'N', 1, "41\xC2\xBA" "59.999'N"},
      {false, 179.9999999, 'W', 1, "180\xC2\xBA" "00.000'W"},
      // Seconds that round to 60.0 carry into the minutes, and from 60 minutes into the
      // degrees.
      {true, 41 + 10 / 60.0 + 59.96 / 3600, 'N', 2, "41\xC2\xBA" "11'00.0\"N"},
      {true, 41.9999999, 'N', 2, "42\xC2\xBA" "00'00.0\"N"},
      {true, 41 + 59 / 60.0 + 59.94 / 3600, 'N', 2, "41\xC2\xBA" "59'59.9\"N"},
      // Grads: longitudes from the Paris meridian, the letter from that side of Paris.
      {false, 1, 'W', 3, "3.7080324gr W"},
      {false, 3, 'E', 3, "0.7364120gr E"},
      {false, 2, 'E', 3, "0.3746991gr W"},
      {false, 3.5, 'W', 3, "6.4858102gr W"},
      {true, 41.5125, 'S', 3, "46.1250000gr S"},
      {false, 3.5, 'W', 4, "-3.5000000"},
      {true, 41.5125, 'N', 7, ""},
  };
  for (const auto& c : casos) {
    DString t;
    Texto_Grados(c.latitud, t, c.v, c.letra, c.formato);
    EXPECT_EQ(S(t), c.texto) << c.v << " format " << c.formato;
  }
  // Values that are no coordinates still give a text (and no undefined behaviour).
  for (int f = 0; f <= 4; ++f) {
    for (const double v : {std::nan(""), 1e300, 2147483647.9, -1e12}) {
      DString t;
      Texto_Grados(true, t, v, 'N', f);
      Texto_IGC_LatLon(TPuntoGrados(v, v), t);
      DString g, m, s;
      char letra;
      Campos_Grados(v, false, f, g, m, s, letra);
      double r;
      DString error;
      Lee_Campos_Grados("1e300", "30", "30", 1, false, f, r, error);
    }
  }
  // -1 takes the setting.
  Config().Modo_Grados_Min_Seg.Set(2);
  DString t;
  Texto_LatLon(TPuntoGrados(-2.1, 41.5125), t, false);
  EXPECT_EQ(S(t), "41\xC2\xBA" "30'45.0\"N 002\xC2\xBA" "06'00.0\"W");
  Texto_LatLon(TPuntoGrados(-2.1, 41.5125), t, true, 0);
  EXPECT_EQ(S(t), "41.5125000\xC2\xBAN\t2.1000000\xC2\xBAW");
}

TEST_F(CoordTextoTest, MinutesTextCarries) {
  struct {
    double v;
    int decimales, wrap;
    const char* texto;
    int carry;
  } casos[] = {{30.75, 3, 60, "30.750", 0}, {59.9996, 3, 60, "00.000", 1}, {5.99996, 3, 60, "06.000", 0},
               {59.94, 1, 60, "59.9", 0},   {59.96, 1, 60, "00.0", 1},     {7.125, 2, 100, "07.13", 0}};
  for (const auto& c : casos) {
    DString t;
    EXPECT_EQ(Texto_Grados_Minutos_IGC(t, c.v, c.decimales, c.wrap), c.carry) << c.v;
    EXPECT_EQ(S(t), c.texto) << c.v;
  }
}

TEST_F(CoordTextoTest, ScreenTextsInEachSystem) {
  REQUIRE_PROJ_TOOL("cs2cs");
  const auto ref = geotest::Ejecuta("cs2cs +proj=longlat +datum=WGS84 +to +proj=utm +zone=31 +datum=WGS84 -f %.4f",
                                    {geotest::Linea(2.1734, 41.3851)});
  ASSERT_EQ(ref.size(), 1u);
  const TPuntoCoord p = Coord(2.1734, 41.3851);
  DString t;
  Texto_Sistema(p, t, 0, false);
  char esperado[100];
  std::snprintf(esperado, sizeof esperado, "31T  x=%d  y=%d", static_cast<int>(ref[0][0] + 0.5),
                static_cast<int>(ref[0][1] + 0.5));
  EXPECT_EQ(S(t), esperado);
  Config().Precision_Display.Set(2);
  Texto_Sistema(p, t, 0, true);
  ASSERT_TRUE(Forma(t.Text(), "31T\t*.##\t*.##")) << t.Text();
  double x, y;
  ASSERT_EQ(std::sscanf(t.Text(), "31T\t%lf\t%lf", &x, &y), 2);
  EXPECT_NEAR(x, ref[0][0], 0.011);
  EXPECT_NEAR(y, ref[0][1], 0.011);

  // The setting chooses the system; an undefined position has no text.
  Config().Sistema.Set(1);
  Config().Modo_Grados_Min_Seg.Set(0);
  Texto(p, t, false);
  EXPECT_EQ(S(t), "41.3851000\xC2\xBAN 2.1734000\xC2\xBA" "E");
  Texto(TPuntoCoord(), t, false);
  EXPECT_EQ(S(t), "");
  Texto_Sistema(TPuntoCoord(), t, 0, false);
  EXPECT_EQ(S(t), "");

  // A grid with lettered squares: the letters, then the metres within the square.
  Texto_Sistema(Coord(-0.1276, 51.5072), t, kProyBNG, false);
  EXPECT_TRUE(Forma(t.Text(), "TQ  x=*  y=*")) << t.Text();
  int cx = 0;
  std::sscanf(t.Text(), "TQ  x=%d", &cx);
  EXPECT_LT(cx, 100000);
  Texto_Sistema(Coord(-0.1276, 51.5072), t, kProyBNG, true);
  EXPECT_TRUE(Forma(t.Text(), "TQ\t*\t*")) << t.Text();
  // A system that is not a registered projection cannot show the position.
  Texto_Sistema(p, t, 77, false);
  EXPECT_EQ(S(t), "---");
}

TEST_F(CoordTextoTest, UtmFieldTexts) {
  TPuntoUTM u;
  u.x = 430887.5643;
  u.y = 4581837.8534;
  DString t;
  Texto_UTM(u, t, ",");
  EXPECT_EQ(S(t), "00T,430888,4581838");
  u.zona = 31;
  u.letra = 'T';
  Config().Precision_Display.Set(2);
  Texto_UTM(u, t, " ");
  EXPECT_EQ(S(t), "31T 430887.56 4581837.85");

  Config().Sistema.Set(0);
  const TPuntoCoord p = Coord(2.1734, 41.3851);
  Texto_Campo_UTM_X(p, t);
  EXPECT_TRUE(Forma(t.Text(), "31  43088#")) << t.Text();
  Texto_Campo_UTM_Y(p, t);
  EXPECT_TRUE(Forma(t.Text(), "458183#")) << t.Text();
  Texto_Campo_UTM_X(Coord(-70.5, -0.01), t);
  EXPECT_TRUE(Forma(t.Text(), "19  ######")) << t.Text();
  Config().Sistema.Set(1);
  Config().Modo_Grados_Min_Seg.Set(1);
  Texto_Campo_UTM_X(p, t);
  EXPECT_EQ(S(t), "002\xC2\xBA" "10.404'E");
  Texto_Campo_UTM_Y(p, t);
  EXPECT_EQ(S(t), "41\xC2\xBA" "23.106'N");

  DString xy("at");
  xy.SetPrecision(2);
  Texto_XY(vector2D(1.5, -2.25), xy);
  EXPECT_EQ(S(xy), "at x=1.50y=-2.25");
}

TEST_F(CoordTextoTest, FileFormWritesAndReadsBack) {
  DString t;
  Texto_Grados(Coord(2.1, 41.5125), t, ",", 1);
  EXPECT_EQ(S(t), "A,41.5125000000\xC2\xBAN,2.1000000000\xC2\xBA" "E");
  Texto_Grados(Coord(-58.38, -34.6), t, "\t;", 1);
  EXPECT_EQ(S(t), "A\t34.6000000000\xC2\xBAS\t58.3800000000\xC2\xBAW");
  // A southern point in UTM: the northing carries a further 10,000,000 m.
  Texto_Grados(Coord(151.2093, -33.8688), t, " ", 0);
  ASSERT_TRUE(Forma(t.Text(), "56H *.# *.#")) << t.Text();
  double x, y;
  ASSERT_EQ(std::sscanf(t.Text(), "56H %lf %lf", &x, &y), 2);
  EXPECT_NEAR(x, 334368.6336, 0.06);  // cs2cs +proj=utm +zone=56 +south
  EXPECT_NEAR(y, 16250948.3454, 0.06);
  Texto_Grados(Coord(2.1, 41.5), t, ",", 2);
  EXPECT_EQ(S(t), "");

  // Round trips in both modes, across the hemispheres, with several separators.
  const double puntos[][2] = {{2.1, 41.5125}, {-58.38, -34.6}, {151.2093, -33.8688}, {-122.4, 37.8}, {18.4, -0.0001}};
  for (const char* sep : {",", " ", ";", "\t"}) {
    for (const auto& q : puntos) {
      for (int modo : {0, 1}) {
        Texto_Grados(Coord(q[0], q[1]), t, sep, modo);
        TPuntoCoord r;
        ASSERT_TRUE(Lee_Texto_Separado(r, t, sep, modo)) << t.Text();
        const double tol = modo == 1 ? 1e-10 : 1e-6;  // 0.1 m in UTM
        EXPECT_NEAR(r.lon, q[0], tol) << t.Text();
        EXPECT_NEAR(r.lat, q[1], tol) << t.Text();
      }
    }
  }
}

TEST_F(CoordTextoTest, FileFormFieldRules) {
  struct {
    const char* texto;
    int modo;
    bool ok;
    double lon, lat;
  } casos[] = {
      {"A,41.5N,2.1E", 1, true, 2.1, 41.5},
      {"A,2.1E,41.5N", 1, true, 2.1, 41.5},
      {"A,41.5S,2.1W", 1, true, -2.1, -41.5},
      {"A,-2.1,41.5", 1, true, -2.1, 41.5},  // bare numbers: longitude first
      {"A,S41.5,2.1", 1, true, 0, 2.1},      // a leading letter: 0, not negated, not a latitude
      {"A,41.5N", 1, false, 0, 0},
      {"A,41.5N,2.1E", 3, false, 0, 0},
      {"XX,430887.6,4581837.9", 0, false, 0, 0},  // no zone number
  };
  for (const auto& c : casos) {
    TPuntoCoord p = Coord(9, 9);
    EXPECT_EQ(Lee_Texto_Separado(p, c.texto, ",", c.modo), c.ok) << c.texto;
    if (c.ok) {
      EXPECT_NEAR(p.lon, c.lon, 1e-12) << c.texto;
      EXPECT_NEAR(p.lat, c.lat, 1e-12) << c.texto;
    } else {
      EXPECT_EQ(p.lon, 9) << c.texto;  // left as it was
    }
  }
  // From a token splitter at an index, as the file readers do.
  DString linea("W,name,31T,430887.6,4581837.9");
  TokenSplitter tok(linea, ",");
  TPuntoCoord p;
  ASSERT_TRUE(Lee_Campos(p, tok, 2, 0));
  EXPECT_NEAR(p.lon, 2.1734, 2e-6);
  EXPECT_NEAR(p.lat, 41.3851, 2e-6);
  EXPECT_FALSE(Lee_Campos(p, tok, 3, 0));
  Vector<DString> campos;
  SplitFields("31T 430887.6 4581837.9", " ", campos);
  ASSERT_TRUE(Lee_Lista_Campos(p, campos, 0, 0));
  EXPECT_FALSE(Lee_Lista_Campos(p, campos, 1, 0));
}

// What the reader takes the writer must be able to write back: a longitude past the
// antimeridian (a far easting, 200E) comes back within +-180 degrees, a northing beyond
// the pole is refused.
TEST_F(CoordTextoTest, FileFormLongitudeBeyondTheAntimeridianIsWrapped) {
  struct {
    const char* texto;
    int modo;
    bool ok;
    double lon;
  } casos[] = {
      {"A,41.5N,200E", 1, true, -160.0},
      {"A,41.5N,540W", 1, true, 180.0},
      // cs2cs from +proj=utm +zone=1 to +proj=longlat, which wraps too
      {"1N,0,0", 0, true, 178.5112561},
      {"1T,100000,4500000", 0, true, 178.2763696},
      {"31N,500000,99999999", 0, false, 0},
  };
  for (const auto& c : casos) {
    TPuntoCoord p = Coord(9, 9);
    ASSERT_EQ(Lee_Texto_Separado(p, c.texto, ",", c.modo), c.ok) << c.texto;
    if (!c.ok) continue;
    EXPECT_NEAR(p.lon, c.lon, 1e-5) << c.texto;
    DString t;
    Texto_Grados(p, t, ",", 1);
    TPuntoCoord back;
    ASSERT_TRUE(Lee_Texto_Separado(back, t, ",", 1)) << c.texto << " written as " << t.Text();
  }
}

TEST_F(CoordTextoTest, TypedLatitudesAndLongitudes) {
  struct {
    const char* texto;
    bool ok, latitud;
    double valor;
  } casos[] = {
      {"41\xC2\xBA" "30'45 N", true, true, 41.5125},
      {"41 30 45 N", true, true, 41.5125},  // no signs: still degrees, minutes and seconds
      {"41 30 N", true, true, 41.5},
      {"2.1E", true, false, 2.1},
      {"  3\xC2\xBA" "30'W ", true, false, -3.5},
      {"41\xC2\xBA" "30'N", true, true, 41.5},
      {"41\xC2\xBA" "30.5N", true, true, 41 + 30.5 / 60},
      {"41.5125\xC2\xBA s", true, true, -41.5125},
      {"0\xC2\xB0" "30'15\"w", true, false, -(30 / 60.0 + 15 / 3600.0)},
      {"-3.5", false, false, 0},
      {"N", false, false, 0},
      {"41 75 N", false, false, 0},
      {"41 30 45 12 N", false, false, 0},
      {"41x N", false, false, 0},
      {"41 -30 N", false, false, 0},
      // The letter first, then a blank; a sign and a southern letter together.
      {"N 41 30.75", true, true, 41.5125},
      {"W 3.5", true, false, -3.5},
      {"E 002 10.500'", true, false, 2.175},
      {"-41.5 S", true, true, -41.5},
      {"-3 W", true, false, -3},
      // Degrees beyond the poles or the antimeridian, and numbers too large for a double.
      {"90 S", true, true, -90},
      {"180 W", true, false, -180},
      {"90 0 1 N", false, false, 0},
      {"181 E", false, false, 0},
      {"9999999999999999999999 N", false, false, 0},
  };
  const std::string enorme = "1" + std::string(400, '0') + " E";
  DString error_enorme;
  bool lat_enorme = false;
  double v_enorme = 7;
  EXPECT_FALSE(Lee_Texto_Grados(enorme.c_str(), lat_enorme, v_enorme, error_enorme));
  EXPECT_EQ(v_enorme, 7);
  for (const auto& c : casos) {
    bool lat = !c.latitud;
    double v = 0;
    DString error;
    EXPECT_EQ(Lee_Texto_Grados(c.texto, lat, v, error), c.ok) << c.texto;
    if (c.ok) {
      EXPECT_EQ(lat, c.latitud) << c.texto;
      EXPECT_NEAR(v, c.valor, 1e-12) << c.texto;
    } else {
      EXPECT_FALSE(error.IsEmpty()) << c.texto;
    }
  }
  DString error;
  bool lat;
  double v;
  Lee_Texto_Grados("-3.5", lat, v, error);
  EXPECT_EQ(S(error), "Error in format lat/lon NO quadrant letter found: (N,S,E,W)");

  TPuntoGrados g;
  ASSERT_TRUE(Lee_Texto_LatLon(g, "2 6 0 W", "41 30 45 N", error));
  EXPECT_NEAR(g.x, -2.1, 1e-12);
  EXPECT_NEAR(g.y, 41.5125, 1e-12);
  EXPECT_FALSE(Lee_Texto_LatLon(g, "41N", "42N", error));

  ASSERT_TRUE(Lee_Texto_DMS_Puntos(g, "41.30.45N,2.6.0W"));
  EXPECT_NEAR(g.x, -2.1, 1e-12);
  EXPECT_NEAR(g.y, 41.5125, 1e-12);
  ASSERT_TRUE(Lee_Texto_DMS_Puntos(g, "2.6.0E, 41.30.45S"));
  EXPECT_NEAR(g.x, 2.1, 1e-12);
  EXPECT_NEAR(g.y, -41.5125, 1e-12);
  for (const char* malo : {"41.30N,2.6.0E", "41.30.45N,2.6.0N", "41.30.45N", "41.30.45X,2.6.0E", "91.0.0N,2.6.0E",
                           "41.30.45N,181.0.0E", "41.30.45N,99999999999.0.0E"})
    EXPECT_FALSE(Lee_Texto_DMS_Puntos(g, malo)) << malo;
}

// A value without letter typed where the axis is known, in decimal degrees or in
// degrees, minutes and seconds: its sign (a hyphen, the typographic minus, an en
// dash) gives the hemisphere and counts for the minutes and seconds too, and the
// axis's bounds hold. Lettered texts read as before whatever the axis.
TEST_F(CoordTextoTest, SignedValuesWithoutLetterOnAKnownAxis) {
  const TEjeSinLetra lat = TEjeSinLetra::kLatitud, lon = TEjeSinLetra::kLongitud;
  struct {
    const char* texto;
    TEjeSinLetra eje;
    bool ok, latitud;
    double valor;
  } casos[] = {
      {"57.55", lat, true, true, 57.55},
      {"11.52", lon, true, false, 11.52},
      {"-33.8688", lat, true, true, -33.8688},
      {" -151.2093 ", lon, true, false, -151.2093},
      {"+4", lon, true, false, 4},
      {"57.55\xC2\xBA", lat, true, true, 57.55},
      {"90", lat, true, true, 90},
      {"-90", lat, true, true, -90},
      {"-180", lon, true, false, -180},
      {"90.0001", lat, false, false, 0},
      {"-180.5", lon, false, false, 0},
      {"1" "000000000000000000000000000000000000000000000000000000000000000000000000", lon, false, false, 0},
      {"41 30 45", lat, true, true, 41.5125},
      {"-2 10 26", lon, true, false, -(2 + 10 / 60.0 + 26 / 3600.0)},
      {"-41\xC2\xB0" "30\xE2\x80\xB2" "45\xE2\x80\xB3", lat, true, true, -41.5125},
      {"\xE2\x88\x92" "33\xC2\xB0 52\xE2\x80\xB2 08\xE2\x80\xB3", lat, true, true, -(33 + 52 / 60.0 + 8 / 3600.0)},
      {"-41\xC2\xBA" "30'45\"", lat, true, true, -41.5125},
      {"-0 30", lat, true, true, -0.5},  // the sign of a zero degree still counts
      {"\xE2\x80\x93" "41.5", lat, true, true, -41.5},  // an en dash
      {"\xE2\x80\x93" "2 6", lon, true, false, -2.1},
      {"41\xC2\xB0" "30\xE2\x80\xB2" "45\xCB\x9D", lat, true, true, 41.5125},  // double acute as seconds
      {"-91 0 0", lat, false, false, 0},
      {"-179 60 1", lon, false, false, 0},  // seconds and minutes past 60
      {"-180 0 1", lon, false, false, 0},
      {"-2 -10 26", lon, false, false, 0},  // a sign on the minutes
      {"- 2 10", lon, false, false, 0},
      {"41 30 45 12", lat, false, false, 0},
      {"57,55", lat, true, true, 57.55},  // a decimal comma
      {"\xE2\x88\x92" "151,2093", lon, true, false, -151.2093},  // the typographic minus
      {"5x7", lat, false, false, 0},
      {"--5", lat, false, false, 0},
      {"-", lon, false, false, 0},
      {".", lon, false, false, 0},
      {"", lat, false, false, 0},
      {"2.1E", lat, true, false, 2.1},  // a letter wins over the axis (the caller sees it)
      {"41.5 S", lon, true, true, -41.5},
  };
  for (const auto& c : casos) {
    bool latitud = !c.latitud;
    double v = 7;
    DString error;
    EXPECT_EQ(Lee_Texto_Grados(c.texto, latitud, v, error, c.eje), c.ok) << c.texto;
    if (c.ok) {
      EXPECT_EQ(latitud, c.latitud) << c.texto;
      EXPECT_NEAR(v, c.valor, 1e-12) << c.texto;
    } else {
      EXPECT_FALSE(error.IsEmpty()) << c.texto;
      EXPECT_EQ(v, 7) << c.texto;
    }
  }
  // Two values: without letters the latitude comes first; one with a letter leaves
  // its axis to the other.
  const struct {
    const char *a, *b;
    double lon, lat;
  } pares[] = {
      {"57.55", "11.52", 11.52, 57.55},
      {"-33.8688", "-151.2093", -151.2093, -33.8688},
      {"2 6 0 W", "41.5", -2.1, 41.5},
      {"41.5", "2 6 0 W", -2.1, 41.5},
      {"-41.5", "2.1E", 2.1, -41.5},
  };
  for (const auto& p : pares) {
    TPuntoGrados g;
    DString error;
    ASSERT_TRUE(Lee_Texto_LatLon(g, p.a, p.b, error)) << p.a << " " << p.b << " " << error.Text();
    EXPECT_NEAR(g.x, p.lon, 1e-12) << p.a << " " << p.b;
    EXPECT_NEAR(g.y, p.lat, 1e-12) << p.a << " " << p.b;
  }
  TPuntoGrados g;
  DString error;
  EXPECT_FALSE(Lee_Texto_LatLon(g, "200", "10", error));  // no latitude of 200 degrees
  EXPECT_FALSE(Lee_Texto_LatLon(g, "41.5", "181 30", error));
  ASSERT_TRUE(Lee_Texto_LatLon(g, "-41 30 45", "-2 10 26", error)) << error.Text();
  EXPECT_NEAR(g.y, -41.5125, 1e-12);
  EXPECT_NEAR(g.x, -(2 + 10 / 60.0 + 26 / 3600.0), 1e-12);
}

// Coordinates as web pages, word processors and phones write them, pasted into a
// field: primes and double primes, typographic quotes, the acute accent and the
// ring above written for the signs, no-break and narrow spaces between the parts.
TEST_F(CoordTextoTest, CoordinatesPastedFromWebPagesAndPhonesRead) {
  const std::string grado = "\xC2\xB0", prima = "\xE2\x80\xB2", doble = "\xE2\x80\xB3";
  const std::string nbsp = "\xC2\xA0", estrecho = "\xE2\x80\xAF";
  const struct {
    std::string texto;
    bool latitud;
    double valor;
  } casos[] = {
      {"41" + grado + "30" + prima + "45" + doble + "N", true, 41.5125},
      {"41" + grado + "30\xE2\x80\x99" "45\xE2\x80\x9D" "N", true, 41.5125},   // right quotes
      {"41" + grado + "30\xE2\x80\x98" "45\xE2\x80\x9C" "N", true, 41.5125},   // left quotes
      {"41" + grado + "30\xC2\xB4" "45\xC2\xB4\xC2\xB4" "N", true, 41.5125},   // acute accents
      {"41\xCB\x9A" "30" + prima + "45" + doble + "N", true, 41.5125},           // ring above
      {"41" + grado + "30\xCA\xB9" "45\xCA\xBA" "N", true, 41.5125},  // modifier primes
      {"41" + grado + nbsp + "30" + prima + nbsp + "45" + doble + nbsp + "N", true, 41.5125},
      {nbsp + "N" + nbsp + "41" + grado + "30.75" + prima + nbsp, true, 41.5125},
      {"41" + grado + "30" + prima + "45" + doble + estrecho + "S", true, -41.5125},
      {"2" + grado + "10" + prima + "26.5" + doble + "\xE2\x80\x89" "E", false, 2.1740277777777778},  // thin space
      {"3" + grado + "42" + prima + "W", false, -3.7},
      {"\xE2\x88\x92" "3" + grado + "42" + prima + "W", false, -3.7},
  };
  for (const auto& c : casos) {
    bool latitud = !c.latitud;
    double v = 7;
    DString error;
    ASSERT_TRUE(Lee_Texto_Grados(c.texto.c_str(), latitud, v, error)) << c.texto << ": " << error.Text();
    EXPECT_EQ(latitud, c.latitud) << c.texto;
    EXPECT_NEAR(v, c.valor, 1e-12) << c.texto;
  }
  // A signed number alone, with no-break spaces about it, on the field's axis.
  bool latitud = false;
  double v = 0;
  DString error;
  ASSERT_TRUE(Lee_Texto_Grados((nbsp + "\xE2\x88\x92" "33.8688" + nbsp).c_str(), latitud, v, error,
                               TEjeSinLetra::kLatitud));
  EXPECT_NEAR(v, -33.8688, 1e-12);
  // Seconds beyond 60 are still refused, primes or not.
  EXPECT_FALSE(Lee_Texto_Grados(("41" + grado + "30" + prima + "61" + doble + "N").c_str(), latitud, v, error));
  // The pair a map page shows, and the entry dialogs' three fields.
  TPuntoGrados g;
  ASSERT_TRUE(Lee_Texto_LatLon(g, ("41" + grado + "24" + prima + "12.2" + doble + "N").c_str(),
                               ("2" + grado + "10" + prima + "26.5" + doble + "E").c_str(), error));
  EXPECT_NEAR(g.y, 41.40338888888889, 1e-12);
  EXPECT_NEAR(g.x, 2.1740277777777778, 1e-12);
  ASSERT_TRUE(Lee_Campos_Grados((nbsp + "41").c_str(), ("30" + prima).c_str(), (nbsp + "45" + doble).c_str(), 1, true,
                                2, v, error));
  EXPECT_NEAR(v, 41.5125, 1e-12);
}

TEST_F(CoordTextoTest, ScreenFormatsReadBack) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> lat(-89.99, 89.99), lon(-179.99, 179.99);
  // The resolution of each format, in degrees.
  const double resolucion[] = {1e-7, 0.001 / 60, 0.1 / 3600};
  for (int i = 0; i < 300; ++i) {
    const TPuntoGrados p(lon(rng), lat(rng));
    for (int f = 0; f <= 2; ++f) {
      DString tlat, tlon, error;
      Texto_Lat(p, tlat, f);
      Texto_Lon(p, tlon, f);
      TPuntoGrados r;
      ASSERT_TRUE(Lee_Texto_LatLon(r, tlon, tlat, error)) << tlat.Text() << " " << error.Text();
      EXPECT_NEAR(r.x, p.x, resolucion[f] * 0.51) << tlon.Text();
      EXPECT_NEAR(r.y, p.y, resolucion[f] * 0.51) << tlat.Text();
    }
  }
}

TEST_F(CoordTextoTest, EntryFieldsReadBack) {
  const double valores[][2] = {{-1, 41.5125}, {3, -0.25}, {2, 89.9999999}, {-179.5, -33.3}, {2.337229166666667, 0}};
  for (int f = 0; f <= 3; ++f) {
    for (const auto& v : valores) {
      DString campos[2][3];
      char letras[2];
      int signos[2];
      for (int k = 0; k < 2; ++k) {
        Campos_Grados(v[k], k == 1, f, campos[k][0], campos[k][1], campos[k][2], letras[k]);
        signos[k] = (letras[k] == 'S' || letras[k] == 'W') ? -1 : 1;
      }
      TPuntoGrados p;
      DString error;
      ASSERT_TRUE(Lee_Campos_LatLon(p, campos[0], signos[0], campos[1], signos[1], f, error)) << error.Text();
      const double tol = f == 1 ? 1e-5 : (f == 2 ? 2e-5 : 1e-7);
      EXPECT_NEAR(p.x, v[0], tol) << "format " << f;
      EXPECT_NEAR(p.y, v[1], tol) << "format " << f;
    }
  }
  // One degree west shows as grads west of Paris and reads back the same.
  DString g, m, s;
  char letra;
  Campos_Grados(-1, false, 3, g, m, s, letra);
  EXPECT_EQ(S(g), "3.7080324");
  EXPECT_EQ(letra, 'W');
  double v;
  DString error;
  ASSERT_TRUE(Lee_Campos_Grados("3.7080324", "", "", -1, false, 3, v, error));
  EXPECT_NEAR(v, -1, 1e-7);
  EXPECT_FALSE(Lee_Campos_Grados("41", "61", "", 1, true, 1, v, error));
  EXPECT_EQ(S(error), S(LanguageText("ZarerADE", 115)));
  EXPECT_FALSE(Lee_Campos_Grados("41", "30", "-1", 1, true, 2, v, error));
}

TEST_F(CoordTextoTest, IgcPositionForm) {
  struct {
    double lon, lat;
    const char* texto;
  } casos[] = {{2.1, 41.5125, "4130750N00206000E"},
               {-2.1, -0.5, "0030000S00206000W"},
               {-179.99999, 89.999999, "8959999N17959999W"},
               {0.9999999999, 0.99999999, "0100000N00100000E"},
               {0, 0, "0000000N00000000E"}};
  for (const auto& c : casos) {
    DString t;
    Texto_IGC_LatLon(TPuntoGrados(c.lon, c.lat), t);
    EXPECT_EQ(S(t), c.texto);
  }
  TPuntoGrados p;
  ASSERT_TRUE(Lee_IGC_LatLon(p, "4130750N00206000W"));
  EXPECT_NEAR(p.x, -2.1, 1e-12);
  EXPECT_NEAR(p.y, 41.5125, 1e-12);
  ASSERT_TRUE(Lee_IGC_LatLon(p, "4130750S00206000EA0028000421"));  // rest of a B record
  EXPECT_NEAR(p.y, -41.5125, 1e-12);
  // 60.000 minutes, as some loggers write them, are the next degree.
  ASSERT_TRUE(Lee_IGC_LatLon(p, "3630099S14560000E"));
  EXPECT_NEAR(p.x, 146.0, 1e-12);

  const char* malos[] = {"",
                         "4130750N0020600",     // short
                         "4130750X00206000E",   // hemisphere letters
                         "4130750N00206000Q",
                         "41 0750N00206000E",   // a blank for a digit
                         "4160001N00206000E",   // beyond 60 minutes
                         "4130750N00260001E",
                         "9130000N00206000E",   // beyond the pole
                         "4130750N18100000E"};
  for (const char* t : malos) {
    TPuntoGrados q(7, 7);
    EXPECT_FALSE(Lee_IGC_LatLon(q, t)) << t;
    EXPECT_EQ(q.x, 7);
  }
  EXPECT_FALSE(Lee_IGC_LatLon(p, nullptr));
}

// The points of the latitudes and longitudes of a B record, as gpsbabel reads them
// from an IGC file (the first track of its GPX output).
// Empty when gpsbabel refuses the file (it wants an A record first).
std::vector<std::pair<double, double>> Gpsbabel_Puntos(const std::string& igc) {
  const std::string gpx = testenv::ScratchDir() + "gpsbabel_out.gpx";
  const std::string orden = "gpsbabel -i igc -f '" + igc + "' -o gpx -F '" + gpx + "' 2>/dev/null";
  std::vector<std::pair<double, double>> out;
  if (std::system(orden.c_str()) != 0) return out;
  std::ifstream f(gpx);
  std::string linea;
  int pistas = 0;
  while (std::getline(f, linea)) {
    if (linea.find("<trk>") != std::string::npos && ++pistas > 1) break;
    const size_t a = linea.find("<trkpt lat=\""), b = linea.find(" lon=\"");
    if (a != std::string::npos && b != std::string::npos)
      out.emplace_back(std::stod(linea.substr(a + 12)), std::stod(linea.substr(b + 6)));
  }
  return out;
}

TEST_F(CoordTextoTest, IgcTextEqualsGpsbabelBRecords) {
  if (!geotest::HayHerramienta("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  // Points on whole thousandths of a minute, as IGC positions are, in every quadrant.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> lat(-89 * 60000, 89 * 60000), lon(-179 * 60000, 179 * 60000);
  std::vector<TPuntoGrados> puntos;
  for (int i = 0; i < 200; ++i) puntos.emplace_back(lon(rng) / 60000.0, lat(rng) / 60000.0);
  puntos.emplace_back(2.1, 41.5125);
  puntos.emplace_back(-2.1, -0.5);
  const std::string gpx = testenv::ScratchDir() + "igc_points.gpx", igc = testenv::ScratchDir() + "igc_points.igc";
  {
    std::ofstream f(gpx);
    f << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         "<trk><name>t</name><trkseg>\n";
    for (size_t i = 0; i < puntos.size(); ++i) {
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "<trkpt lat=\"%.9f\" lon=\"%.9f\"><ele>100</ele><time>2026-01-01T10:%02zu:%02zuZ</time></trkpt>\n",
                    puntos[i].y, puntos[i].x, i / 60, i % 60);
      f << buf;
    }
    f << "</trkseg></trk></gpx>\n";
  }
  ASSERT_EQ(std::system(("gpsbabel -i gpx -f '" + gpx + "' -o igc -F '" + igc + "' 2>/dev/null").c_str()), 0);
  std::ifstream f(igc);
  std::string linea;
  size_t n = 0;
  while (std::getline(f, linea)) {
    if (linea.empty() || linea[0] != 'B') continue;
    ASSERT_LT(n, puntos.size());
    DString t;
    Texto_IGC_LatLon(puntos[n], t);
    EXPECT_EQ(S(t), linea.substr(7, 17)) << n;
    TPuntoGrados r;
    ASSERT_TRUE(Lee_IGC_LatLon(r, linea.c_str() + 7));
    EXPECT_NEAR(r.x, puntos[n].x, 1e-9);
    EXPECT_NEAR(r.y, puntos[n].y, 1e-9);
    ++n;
  }
  EXPECT_EQ(n, puntos.size());
}

TEST_F(CoordTextoTest, IgcFilesReadAsGpsbabelReadsThem) {
  REQUIRE_SHARED_TESTDATA();
  if (!geotest::HayHerramienta("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  std::vector<std::string> ficheros;
  for (const auto& e : std::filesystem::recursive_directory_iterator(testenv::SharedTestdata()))
    if (e.is_regular_file() && e.path().extension() == ".igc") ficheros.push_back(e.path().string());
  std::sort(ficheros.begin(), ficheros.end());
  int comparados = 0;
  for (const std::string& ruta : ficheros) {
    const std::string nombre = ruta.substr(testenv::SharedTestdata().size());
    const auto ref = Gpsbabel_Puntos(ruta);
    if (ref.empty()) continue;
    ++comparados;
    std::ifstream f(ruta, std::ios::binary);
    std::string linea;
    size_t n = 0;
    while (std::getline(f, linea)) {
      if (linea.size() < 24 || linea[0] != 'B') continue;
      ASSERT_LT(n, ref.size()) << nombre;
      TPuntoGrados p;
      ASSERT_TRUE(Lee_IGC_LatLon(p, linea.c_str() + 7)) << nombre << ": " << linea;
      EXPECT_NEAR(p.y, ref[n].first, 1e-8) << nombre << ": " << linea;
      EXPECT_NEAR(p.x, ref[n].second, 1e-8) << nombre << ": " << linea;
      ++n;
    }
    EXPECT_EQ(n, ref.size()) << nombre;
  }
  EXPECT_GE(comparados, 5);
}

}  // namespace
