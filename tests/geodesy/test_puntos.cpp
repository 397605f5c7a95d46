// The position records: validity rules, clamps, orderings and binary forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "geodesy/puntos.h"
#include "services/fichero.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"

namespace {

// Checks the limits, defaults and stored bytes of the geographic, UTM, degree and projected point
// records. Each test builds its own points and shares nothing with the others. Values move between
// the records through Desde_Grados, A_Grados, Desde_UTM and a constructor, and the checks follow
// which fields change and which stay. Only the last test uses a file: it writes two records,
// compares the raw bytes, then reads them back in the same order.
TEST(Puntos, CoordValidity) {
  // Defined is the wider test: 189.9 and 99.9 pass, -190 and -100 fail. Valid stops at 182 and 92,
  // both included, and also refuses points close to 0,0: 0.0000009 on both axes fails, but 0.00001
  // on one is enough.
  struct {
    double lon, lat;
    bool definida, valida;
  } casos[] = {
      {200, 0, false, false},         {189.9, 99.9, true, false}, {182, 92, true, true},
      {182.0001, 0, true, false},     {0, 0, true, false},        {0.0000009, -0.0000009, true, false},
      {0.00001, 0, true, true},       {0, 0.00001, true, true},   {-190, 0, false, false},
      {10, -100, false, false},       {-3.7, 40.4, true, true},
  };
  for (const auto& c : casos) {
    TPuntoCoord p;
    p.lon = c.lon;
    p.lat = c.lat;
    EXPECT_EQ(p.Definida(), c.definida) << c.lon << "," << c.lat;
    EXPECT_EQ(p.Valida(), c.valida) << c.lon << "," << c.lat;
  }
  const TPuntoCoord nueva;
  // Latitude starts at 0, so it is the initial longitude that marks a new point as undefined.
  EXPECT_FALSE(nueva.Definida());
  EXPECT_EQ(nueva.altitud, 0);
  EXPECT_EQ(nueva.lat, 0);
  // Keeps the record copyable as raw bytes: a virtual method or a string member would stop the
  // build.
  static_assert(std::is_trivially_copyable_v<TPuntoCoord> && !std::is_polymorphic_v<TPuntoCoord>);
}

TEST(Puntos, CoordValuesAndOrderings) {
  TPuntoCoord p;
  p.Pon_Valor_Extra(2, 12.5);
  EXPECT_EQ(p.Valor_Extra(2), 12.5);
  EXPECT_EQ(p.Valor_Extra(1), -1.0);
  // Index 3 is ignored and must not overwrite the value stored under 2.
  p.Pon_Valor_Extra(3, 99);
  EXPECT_EQ(p.Valor_Extra(2), 12.5);

  TPuntoGrados g(1.5, 2.5, 3.25);
  p.Desde_Grados(g);
  EXPECT_EQ(p.lon, 1.5);
  // Altitude is a float here and a double in TPuntoGrados; 3.25 is exact in both, so the way back
  // can be compared exactly.
  EXPECT_EQ(p.altitud, 3.25f);
  EXPECT_EQ(p.Valor_Extra(2), 12.5);  // the extra value stays
  TPuntoGrados h;
  EXPECT_EQ(p.A_Grados(h), 1);
  EXPECT_EQ(h.x, 1.5);
  EXPECT_EQ(h.y, 2.5);
  EXPECT_EQ(h.altitud, 3.25);

  TPuntoCoord a, b;
  a.lon = 1;
  a.lat = 5;
  // The altitudes 1 and 2 act as tags that show which point the functions below return.
  a.altitud = 1;
  b.lon = 1;
  b.lat = 7;
  b.altitud = 2;
  EXPECT_EQ(a.Compara_Lon(b), 0);
  EXPECT_EQ(a.Compara_Lat(b), -1);
  EXPECT_EQ(b.Compara_Lat(a), 1);
  EXPECT_EQ(a.Min_Lat(b), 5);
  EXPECT_EQ(a.Max_Lat(b), 7);
  EXPECT_EQ(TPuntoCoord::Menor_Lon(a, b).altitud, 2);  // ties give the second
  EXPECT_EQ(TPuntoCoord::Mayor_Lon(a, b).altitud, 2);
  b.lon = 0;
  EXPECT_EQ(TPuntoCoord::Menor_Lon(a, b).altitud, 2);
  EXPECT_EQ(TPuntoCoord::Mayor_Lon(a, b).altitud, 1);

  TPuntoCoord c;
  c.lon = -200;
  c.lat = 95;
  // Out-of-range values are clamped, not wrapped: -200 becomes -180, not 160.
  c.Limita_Lat();
  c.Limita_Lon();
  EXPECT_EQ(c.lat, 90);
  EXPECT_EQ(c.lon, -180);
}

TEST(Puntos, UtmOperations) {
  TPuntoUTM a, b;
  a.x = 500000;
  a.y = 4000000;
  a.zona = 30;
  a.letra = 'S';
  b = a;
  b.letra = 'T';
  EXPECT_TRUE(a.Igual(b));  // letters are not compared
  b.zona = 31;
  b.x = 100000;
  EXPECT_TRUE(a.Distinto(b));
  // Zone 30 sorts before zone 31 although its x is larger, 500000 against 100000.
  EXPECT_EQ(a.Compara_X(b), -1);  // zone first
  EXPECT_EQ(b.Compara_X(a), 1);
  // Unlike the x ordering, this one ignores the zone: equal northings give 0.
  EXPECT_EQ(a.Compara_Y(b), 0);
  a.y = 9900000;
  a.Limita();
  EXPECT_EQ(a.y, 9886785);
  a.altitud = 100;
  // The vector moves x and y and the second argument raises the altitude: 9886785 - 20 = 9886765.
  a.Suma(vector2D(10, -20), 0.5);
  EXPECT_EQ(a.x, 500010);
  EXPECT_EQ(a.y, 9886765);
  EXPECT_EQ(a.altitud, 100.5f);
  const TPuntoUTM nuevo;
  // A new UTM point starts at altitude -9999, where a new TPuntoCoord has 0.
  EXPECT_EQ(nuevo.altitud, -9999.0f);
  EXPECT_EQ(nuevo.zona, 0);
}

TEST(Puntos, ProyClampsAndPlausibility) {
  TPuntoProy g;
  EXPECT_EQ(g.tipo, 1);
  EXPECT_EQ(g.p.x, 200.0);
  // The initial longitude of 200 is out of range, which makes a new point implausible.
  EXPECT_FALSE(g.Es_Plausible());
  g.p = vector2D(10, 95);
  // Limits the latitude; the longitude is limited by Limita_Geografico below.
  g.Limita();
  EXPECT_EQ(g.p.y, 90);
  g.p.x = 185;
  g.Limita_Geografico();
  EXPECT_EQ(g.p.x, 180);
  EXPECT_TRUE(g.Es_Plausible());
  EXPECT_FALSE(g.Es_Vacio());

  TPuntoProy u;
  u.tipo = 0;
  u.p = vector2D(300000, 9900000);
  u.zona = 61;
  u.Limita();
  EXPECT_EQ(u.p.y, 9886785);
  // A zone past either end is brought to the nearest one and x is moved to a fixed easting: 61
  // gives 60 and 750000, -3 gives 1 and 250000. Zone 0 is left alone together with its x.
  u.Limita_Geografico();
  EXPECT_EQ(u.zona, 60);
  EXPECT_EQ(u.p.x, 750000);
  u.zona = -3;
  u.Limita_Geografico();
  EXPECT_EQ(u.zona, 1);
  EXPECT_EQ(u.p.x, 250000);
  u.zona = 0;
  u.p.x = 123;
  u.Limita_Geografico();
  EXPECT_EQ(u.zona, 0);
  EXPECT_EQ(u.p.x, 123);
  EXPECT_TRUE(u.Es_Plausible());
  // A UTM point within a millimetre of 0,0 counts as unset.
  u.p = vector2D(0.0005, -0.0005);
  EXPECT_FALSE(u.Es_Plausible());

  TPuntoProy l;
  l.tipo = 4;  // Lambert: left alone
  l.p = vector2D(1, 99999999);
  l.Limita();
  EXPECT_EQ(l.p.y, 99999999);

  TPuntoCoord c;
  c.lon = 2;
  c.lat = 41;
  c.altitud = 7;
  TPuntoProy d(c);
  EXPECT_EQ(d.tipo, 1);
  EXPECT_EQ(d.p.x, 2);
  EXPECT_EQ(d.altitud, 7);
  TPuntoUTM w;
  w.x = 1;
  w.y = 2;
  w.zona = 31;
  w.letra = 'T';
  w.altitud = 3;
  // Overwrites the type as well, turning the geographic point into a UTM one.
  d.Desde_UTM(w);
  EXPECT_EQ(d.tipo, 0);
  EXPECT_EQ(d.zona, 31);
  EXPECT_EQ(d.letra, 'T');
  EXPECT_EQ(d.altitud, 3);
}

// The binary forms, compared with bytes laid out by hand.
TEST(Puntos, BinaryForms) {
  const std::string path = testenv::ScratchDir() + "puntos.bin";
  TPuntoUTM u;
  u.x = 431234.5;
  u.y = -2.25;
  u.altitud = 12.5f;
  u.zona = 30;
  u.letra = 'S';
  TPuntoGrados g(-3.5, 40.25, 655.125);
  {
    // The inner block ends this object's life before the file is opened again for reading.
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
    u.Guarda(f);
    g.Guarda(f);
  }
  std::string esperado;
  // Appends the bytes as they lie in memory, field by field, so struct padding stays out: 22 bytes
  // for the UTM point and 24 for the degrees, 46 in all.
  auto pon = [&](const void* v, size_t n) { esperado.append(static_cast<const char*>(v), n); };
  pon(&u.x, 8);
  pon(&u.y, 8);
  pon(&u.altitud, 4);
  esperado += char(30);
  esperado += 'S';
  pon(&g.x, 8);
  pon(&g.y, 8);
  pon(&g.altitud, 8);
  std::ifstream in(path, std::ios::binary);
  const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(real.size(), 46u);
  EXPECT_EQ(real, esperado);

  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  TPuntoUTM u2;
  TPuntoGrados g2;
  // Nothing in the file tells the records apart, so they must be read in the order they were
  // written.
  ASSERT_TRUE(u2.Lee(f));
  ASSERT_TRUE(g2.Lee(f));
  EXPECT_EQ(u2.x, u.x);
  EXPECT_EQ(u2.y, u.y);
  EXPECT_EQ(u2.altitud, u.altitud);
  EXPECT_EQ(u2.zona, 30);
  EXPECT_EQ(u2.letra, 'S');
  EXPECT_EQ(g2.x, g.x);
  EXPECT_EQ(g2.altitud, g.altitud);
  // A truncated record is refused and leaves the point as it was.
  TPuntoUTM u3;
  // Both records have been read, so no bytes are left for a third.
  EXPECT_FALSE(u3.Lee(f));
  EXPECT_EQ(u3.zona, 0);
}

}  // namespace
