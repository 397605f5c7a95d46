// Latitude bands, zone numbers, zone texts and the typed UTM check.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "geodesy/puntos.h"
#include "geodesy/zona_utm.h"

namespace {

// Checks, mostly with small value tables, how a UTM zone pair is derived, read, written and
// compared: two chars, the zone number as a value and then the band letter. LetraLat and
// LetraNorte seed a pair with a previous letter and return what the call left there, so a test can
// tell a computed letter from an untouched one. The later tests cover zone numbers, zone texts,
// typed positions and the ordering of points by zone and x, with no state shared between them.
char LetraLat(double lat, char previa = '?') {
  char zl[2] = {31, previa};
  Letra_Banda_Latitud(zl, lat);
  return zl[1];
}

char LetraNorte(double y, bool norte, char previa = '?') {
  char zl[2] = {31, previa};
  Letra_Banda_UTM(zl, y, norte);
  return zl[1];
}

// A border belongs to the band below it: 72 is still W and 0.0 is M, while 1e-12 is already N. The
// exception is -80, which opens C because only latitudes below it give A.
TEST(ZonaUtm, BandLetterFromLatitude) {
  struct {
    double lat;
    char letra;
  } casos[] = {{90, 'Z'},   {84.5, 'Z'},  {84.0, 'X'},      {72.0001, 'X'}, {72, 'W'},
               {56, 'U'},   {48.5, 'U'},  {8.000001, 'P'},  {8.0, 'N'},     {1e-12, 'N'},
               {0.0, 'M'},  {-0.5, 'M'},  {-8.0, 'L'},      {-7.99, 'M'},   {-40, 'G'},  {-39.9, 'H'},
               {-72, 'C'},  {-79.99, 'C'}, {-80, 'C'},      {-80.5, 'A'},   {-90, 'A'}};
  for (const auto& c : casos) EXPECT_EQ(LetraLat(c.lat), c.letra) << c.lat;
  // Not-a-number keeps the previous letter.
  EXPECT_EQ(LetraLat(NAN, 'Q'), 'Q');
  // Every band of eight degrees, just inside each border.
  const char* bandas = "CDEFGHJKLMNPQRSTUVW";
  // W is the last band of eight degrees, since X runs on to 84. For i = 18 the checks fall just
  // above 64 and exactly on 72, and both must give W.
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(LetraLat(-80 + 8 * i + 1e-9), bandas[i]);
    EXPECT_EQ(LetraLat(-72 + 8 * i), bandas[i]);
  }
}

// The band letter against the plain scan of the borders, beside every border
// (one step of the double either way) and over a sweep of latitudes.
TEST(ZonaUtm, BandLetterEqualsTheScanOfTheBordersAtEveryBorder) {
  // The early returns leave -80 to 72, so the scan stops at index 18 at the latest and stays
  // inside the 19 letters. Latitude 0 stops at i = 9, which is M.
  const auto escaneo = [](double lat) {
    if (lat > 84) return 'Z';
    if (lat > 72) return 'X';
    if (lat < -80) return 'A';
    int i = 0;
    while (lat > -72.0 + 8.0 * i) ++i;
    return "CDEFGHJKLMNPQRSTUVW"[i];
  };
  std::vector<double> lats;
  for (int i = 0; i <= 20; ++i) {
    const double borde = -80.0 + 8.0 * i;
    // Around 0 the neighbouring doubles are the smallest subnormals, so even the tiniest positive
    // latitude must come out as N.
    for (double l : {borde, std::nextafter(borde, -1e9), std::nextafter(borde, 1e9), borde - 1e-12, borde + 1e-12})
      lats.push_back(l);
  }
  for (double l = -90.0; l <= 90.0; l += 0.013) lats.push_back(l);
  // Seventeen digits keep adjacent doubles apart in a failure message.
  for (double l : lats) EXPECT_EQ(LetraLat(l), escaneo(l)) << std::setprecision(17) << l;
}

// Southern northings are judged by v = 10000000 - y, the distance from the equator: 9115693 gives
// v = 884307 and M, 9115692 gives 884308 and L.
TEST(ZonaUtm, BandLetterFromNorthing) {
  struct {
    double y;
    bool norte;
    char letra;
  } casos[] = {
      {4500000, true, 'T'},   {1, true, 'N'},         {884308, true, 'N'},    {884309, true, 'P'},
      {7989151, true, 'W'},   {7989152, true, 'X'},   {9328381, true, 'X'},   {9328382, true, 'Z'},
      {6000000, false, 'H'},  {10000000, false, 'M'}, {9115692, false, 'L'},  {9115693, false, 'M'},
      {1118152, false, 'C'},  {1118150, false, 'A'},  {-5, false, 'T'},
  };
  for (const auto& c : casos) EXPECT_EQ(LetraNorte(c.y, c.norte), c.letra) << c.y << " " << c.norte;
  // Northing 0 in the north has no band and keeps the old letter, whereas the equator counted from
  // the south, y = 10000000, is M.
  EXPECT_EQ(LetraNorte(0, true, 'Q'), 'Q');
  EXPECT_EQ(LetraNorte(-1, true, 'Q'), 'Q');
  EXPECT_EQ(LetraNorte(NAN, true, 'Q'), 'Q');
  EXPECT_EQ(LetraNorte(NAN, false, 'Q'), 'Q');
  EXPECT_EQ(LetraNorte(10000000 - 8881849, false, 'Q'), 'C');  // v exactly at 80 S: band C
  EXPECT_EQ(LetraNorte(10000001, false, 'Q'), 'Q');            // v below 0
}

// Away from the antimeridian, a border goes to the zone farther from Greenwich: 6 is in 32, but -6
// is in 29 and -174 in 1. Longitudes outside the range wrap first, so 359.5 counts as -0.5 and
// gives 30.
TEST(ZonaUtm, ZoneOfLongitudeWrapsAtTheAntimeridian) {
  struct {
    double lon;
    int zona;
  } casos[] = {{0, 31},   {6, 32},   {-0.5, 30},  {-6, 29},     {-5.999, 30}, {179.999, 60},
               {180, 1},  {-180, 1}, {-179.9, 1}, {540, 1},     {-181, 60},   {359.5, 30},
               {177, 60}, {-174, 1}, {-173.9, 2}};
  for (const auto& c : casos) EXPECT_EQ(Zona_De_Longitud(c.lon), c.zona) << c.lon;
  EXPECT_EQ(Normaliza_Longitud(180), -180);
  EXPECT_EQ(Normaliza_Longitud(-180), -180);
  EXPECT_DOUBLE_EQ(Normaliza_Longitud(190), -170);
}

TEST(ZonaUtm, ZonePairQuestions) {
  const char sur[2] = {30, 'M'}, norte[2] = {31, 'N'}, nada[2] = {0, 0};
  EXPECT_TRUE(Es_Banda_Sur(sur));
  EXPECT_FALSE(Es_Banda_Sur(norte));
  EXPECT_FALSE(Es_Letra_Valida(nada));
  EXPECT_EQ(Letra_NS(sur), 'S');
  EXPECT_EQ(Letra_NS(norte), 'N');
  EXPECT_EQ(Letra_EW(sur), 'W');
  EXPECT_EQ(Letra_EW(norte), 'E');
  EXPECT_FALSE(Es_Zona_Este(sur));
  EXPECT_TRUE(Es_Zona_Este(norte));
  EXPECT_EQ(Meridiano_Oeste_Zona(norte), 0);
  EXPECT_EQ(Meridiano_Este_Zona(norte), 6);
  EXPECT_TRUE(Zona_Distinta(sur, norte));
  // Same number, other hemisphere: zones compare equal by number alone, whatever the letter.
  const char otra[2] = {31, 'C'};
  EXPECT_TRUE(Zona_Igual(otra, norte));
  char zl[2] = {31, 'X'};
  // A hemisphere is stored as one fixed band, T for north and G for south, so the X held before is
  // lost.
  Pon_Letra_Hemisferio(zl, 'n');
  EXPECT_EQ(zl[1], 'T');
  Pon_Letra_Hemisferio(zl, 's');
  EXPECT_EQ(zl[1], 'G');
}

// Two digits are required, so "7" fails; a missing letter becomes T and lower case is raised. A
// refused text must leave both halves of the pair at 12 and Q.
TEST(ZonaUtm, ZoneTexts) {
  struct {
    const char* texto;
    bool leida;
    int zona;
    char letra;
  } casos[] = {{"31", true, 31, 'T'},   {"31t", true, 31, 'T'}, {"05G", true, 5, 'G'},
               {"7", false, 12, 'Q'},   {"", false, 12, 'Q'},   {"99Z", false, 12, 'Q'},
               {"00N", false, 12, 'Q'}, {"60X", true, 60, 'X'}, {"01c", true, 1, 'C'}};
  for (const auto& c : casos) {
    char zl[2] = {12, 'Q'};
    EXPECT_EQ(Lee_Zona_UTM(zl, c.texto), c.leida) << c.texto;
    EXPECT_EQ(zl[0], c.zona) << c.texto;
    EXPECT_EQ(zl[1], c.letra) << c.texto;
  }
  TPuntoUTM p;
  DString t;
  p.Texto_Zona(t);
  EXPECT_STREQ(t.Text(), "");
  p.zona = 5;
  p.letra = 'G';
  p.Texto_Zona(t);
  EXPECT_STREQ(t.Text(), "05G");
  p.zona = 31;
  p.letra = 'T';
  p.Texto_Zona(t);
  EXPECT_STREQ(t.Text(), "31T");
  // Desde_Texto: numbers, the zone as given and the hemisphere letter.
  EXPECT_EQ(p.Desde_Texto("431000.5", "4580000", 30, 's'), 1);
  EXPECT_EQ(p.x, 431000.5);
  EXPECT_EQ(p.y, 4580000);
  EXPECT_EQ(p.zona, 30);
  EXPECT_EQ(p.letra, 'G');
}

TEST(ZonaUtm, TypedUtmPosition) {
  // Compared in full with the reader's message, so a change of wording there has to be made here
  // too.
  const std::string kZona = "Error in the UTM zome. It must be a value between 1 and 60";
  const std::string kX = "Error in the X Coordinate: In UTM, the x value must be between 100 000 and 900 000";
  struct {
    const char *x, *y, *zona;
    bool ok;
    std::string error;
  } casos[] = {
      {"500000", "4500000", "31T", true, ""},
      {"60000", "4500000", "31T", true, ""},      // accepted down to 50,000
      {"950000", "-9886785", "31T", true, ""},
      {"500000", "9944428", "31M", true, ""},     // a southern point half a degree from the equator
      {"500000", "113214", "31C", false, "Error in the Y Coordinate(113214.0)"},
      {"40000", "4500000", "31T", false, kX},
      {"950001", "4500000", "31T", false, kX},
      {"500000", "4500000", "99Z", false, kZona},  // zones outside 1..60 are refused
      {"500000", "4500000", "00T", false, kZona},
      {"500000", "4500000", "31#", false, kZona},
      {"500000", "-9900000", "31T", false, "Error in the Y Coordinate(-9900000.0)"},
  };
  for (const auto& c : casos) {
    TPuntoUTM p;
    p.x = 1;
    DString error;
    EXPECT_EQ(Lee_UTM_Texto(p, c.x, c.y, c.zona, error), c.ok) << c.x << " " << c.y << " " << c.zona;
    EXPECT_EQ(std::string(error.Text()), c.error);
    if (c.ok) {
      EXPECT_EQ(p.x, DString(c.x).ToDouble());
      EXPECT_EQ(p.y, DString(c.y).ToDouble());  // taken as typed
    } else {
      EXPECT_EQ(p.x, 1);  // a refused text leaves the point as it was
    }
  }
  // A zone text too short to read keeps the point's own (checked) zone pair.
  TPuntoUTM p;
  p.zona = 30;
  p.letra = 'S';
  DString error;
  EXPECT_TRUE(Lee_UTM_Texto(p, "400000", "4400000", "", error));
  EXPECT_EQ(p.zona, 30);
  EXPECT_EQ(p.letra, 'S');
  // With no zone text the point's own pair is checked instead, and zone 0 fails.
  p.zona = 0;
  EXPECT_FALSE(Lee_UTM_Texto(p, "400000", "4400000", "", error));
}

TEST(ZonaUtm, FalseNorthingAndExtremes) {
  TPuntoUTM s;
  s.y = 8900000;
  s.zona = 30;
  s.letra = 'K';
  Quita_Falso_Norte(s);
  EXPECT_EQ(s.y, -1100000);
  EXPECT_EQ(s.letra, 'T');
  // The first call changed K to T, so the point now reads as northern and a second call must not
  // subtract again.
  Quita_Falso_Norte(s);
  EXPECT_EQ(s.y, -1100000);

  // The zone ranks before x: b is the easternmost although its x of 200000 is below a's 700000.
  TPuntoUTM a, b;
  a.x = 700000;
  a.y = 4000000;
  a.zona = 30;
  a.letra = 'S';
  b.x = 200000;
  b.y = 4100000;
  b.zona = 31;
  b.letra = 'T';
  TPuntoUTM r;
  Maximo_X_UTM(r, a, b);
  EXPECT_EQ(r.zona, 31);
  EXPECT_EQ(r.x, 200000);
  EXPECT_EQ(r.letra, 'T');
  EXPECT_EQ(r.y, 4000000);  // the first point's northing
  Minimo_X_UTM(r, a, b);
  EXPECT_EQ(r.zona, 30);
  EXPECT_EQ(r.x, 700000);

  TPuntoUTM c = a;
  c.x = 300000;
  c.y = 3900000;
  const TPuntoUTM todos[3] = {a, b, c};
  TPuntoUTM mn, mx;
  // Here the extremes are whole points with their own northings, unlike Maximo_X_UTM above; c
  // beats a within zone 30 by its smaller x.
  Extremos_X_UTM(todos, 3, mn, mx);
  EXPECT_EQ(mn.zona, 30);
  EXPECT_EQ(mn.x, 300000);
  EXPECT_EQ(mn.y, 3900000);
  EXPECT_EQ(mx.zona, 31);
  EXPECT_EQ(mx.x, 200000);
  EXPECT_EQ(mx.y, 4100000);
}

}  // namespace
