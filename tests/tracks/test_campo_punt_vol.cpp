// Point extensions: column allocation, I-entry columns and B-record values.
#include <gtest/gtest.h>

#include "core/units.h"
#include "tracks/campo_punt_vol.h"

namespace {

TEST(CampoPuntVol, ColumnsAreAllocatedAfterTheLastEntry) {
  Vector<TCampoPuntVol> l;
  EXPECT_EQ(Busca_o_Anyade_Campo(l, 8, 3), 0);
  EXPECT_EQ(Busca_o_Anyade_Campo(l, 9, 3), 1);
  EXPECT_EQ(Busca_o_Anyade_Campo(l, 14, -1), 2);
  EXPECT_EQ(Busca_o_Anyade_Campo(l, 8, 5), 0);   // existing entry as it is
  EXPECT_EQ(Busca_o_Anyade_Campo(l, 10, -1), -1);  // no default width
  ASSERT_EQ(l.Count(), 3);
  const int esperado[3][3] = {{8, 36, 38}, {9, 39, 41}, {14, 42, 49}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l[i].campo, esperado[i][0]);
    EXPECT_EQ(l[i].col_inicio, esperado[i][1]);
    EXPECT_EQ(l[i].col_fin, esperado[i][2]);
  }
  EXPECT_EQ(Busca_Campo_Punto(l, 9), 1);
  EXPECT_EQ(Busca_Campo_Punto(l, 99), -1);
}

TEST(CampoPuntVol, IEntryColumnsAreCheckedBeforeUse) {
  struct Caso {
    const char* entrada;
    bool ok;
    int ini, fin;
  };
  const Caso casos[] = {
      {"3638FXA", true, 36, 38},
      {"3939TAS", true, 39, 39},
      {"4038GSP", false, 0, 0},  // last before first
      {"0103XXX", false, 0, 0},  // inside the fixed fields
      {"3x38FXA", false, 0, 0},
      {"36", false, 0, 0},
  };
  for (const Caso& c : casos) {
    TCampoPuntVol e;
    EXPECT_EQ(e.Lee_Columnas_I(c.entrada), c.ok) << c.entrada;
    if (c.ok) {
      EXPECT_EQ(e.col_inicio, c.ini);
      EXPECT_EQ(e.col_fin, c.fin);
    } else {
      EXPECT_EQ(e.col_inicio, -1);
    }
  }
}

TEST(CampoPuntVol, BValuesInIgcUnitsRoundTrip) {
  const DString fijo("B1101355206343N00006198WA0058700558");
  ASSERT_EQ(fijo.Length(), 35);
  struct Caso {
    int campo, tipo, ancho;
    double valor;        // base unit
    const char* texto;   // as written
    double leido;        // read back
  };
  const Caso casos[] = {
      {10, kMagVario, 4, -1.25, "-012", -1.2},
      {10, kMagVario, 4, 2.0, "+020", 2.0},
      {10, kMagVario, 3, 150.0, "+99", 9.9},    // saturated to the width
      {3, kMagSpeed, 3, 10.5, "037", 37.0 / 3.6},
      {3, kMagSpeed, 3, 500.0, "999", 999.0 / 3.6},
      // Wider speeds carry decimals past the third digit; a float's m/s keeps them.
      {3, kMagSpeed, 5, 124.5 / 3.6, "12450", 124.5 / 3.6},
      {3, kMagSpeed, 5, static_cast<float>(134.75 / 3.6), "13475", 134.75 / 3.6},
      {4, kMagSpeed, 4, 10.5, "0378", 37.8 / 3.6},
      {3, kMagSpeed, 5, 500.0, "99999", 999.99 / 3.6},
      {3, kMagSpeed, 5, -1.0, "-0360", -3.6 / 3.6},
      {14, kMagDistance, 8, 12345.6, "00012345", 12345.0},
      {14, kMagDistance, 20, 1e30, "00900000000000000000", 9e17},  // wider than a 64-bit count
      {9, kMagAngle, 3, 275.0, "275", 275.0},
      {11, kMagTemperature, 3, -5.0, "-05", -5.0},
      {11, kMagTemperature, 2, -25.0, "-9", -9.0},
  };
  for (const Caso& c : casos) {
    TCampoPuntVol e;
    e.campo = c.campo;
    e.col_inicio = 36;
    e.col_fin = 36 + c.ancho - 1;
    DString linea(fijo);
    linea += "XYZ";  // the line ends after the written entry
    e.Escribe_Valor_B(c.valor, c.tipo, linea);
    EXPECT_STREQ(linea.Text() + 35, c.texto) << c.campo << " " << c.valor;
    EXPECT_EQ(linea.Length(), 35 + c.ancho);
    EXPECT_NEAR(e.Lee_Valor_B(linea, c.tipo), c.leido, 1e-9) << c.texto;
  }
}

TEST(CampoPuntVol, BValuesAreReadOnlyInsideTheLine) {
  TCampoPuntVol e;
  e.campo = 3;
  e.col_inicio = 36;
  e.col_fin = 60;  // beyond every line below
  EXPECT_EQ(e.Lee_Valor_B(DString("B1101355206343N00006198WA0058700558"), kMagSpeed), 0.0);
  EXPECT_NEAR(e.Lee_Valor_B(DString("B1101355206343N00006198WA005870055836"), kMagSpeed), 10.0, 1e-12);
  EXPECT_EQ(e.Lee_Valor_B(DString("B11"), kMagSpeed), 0.0);
  // A short line is padded with blanks up to the entry's columns.
  DString corta("B11");
  e.col_fin = 38;
  e.Escribe_Valor_B(1.0, kMagSpeed, corta);
  EXPECT_EQ(corta.Length(), 38);
  EXPECT_STREQ(corta.Text() + 35, "003");
}

TEST(CampoPuntVol, BValueOutOfRangeReadsAsZero) {
  TCampoPuntVol e;
  e.campo = 3;
  e.col_inicio = 36;
  e.col_fin = 45;
  for (const char* valor : {"1E888     ", "-9e999    ", "9E400     "}) {
    const DString linea = DString("B1101355206343N00006198WA0058700558") + valor;
    EXPECT_EQ(e.Lee_Valor_B(linea, kMagSpeed), 0.0) << valor;
    EXPECT_EQ(e.Lee_Valor_B(linea, kMagVario), 0.0) << valor;
  }
}

}  // namespace
