// The polyline binary record: the style fields each version carries, the
// presence byte from version 23, and points written and read back.
#include <gtest/gtest.h>

#include <string>

#include "elements/polilinea_binario.h"
#include "elements/polilinea_coords.h"
#include "services/fichero.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

class PolilineaBinario : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }

  // Writes the record and gives its size; `leida` receives it read back.
  int64_t Ida_Y_Vuelta(const TPolilineaCoords& p, int version, TPolilineaCoords& leida) {
    const std::string ruta = testenv::ScratchDir() + "pl.bin";
    {
      TFicheroQJX f;
      EXPECT_TRUE(f.Abre(ruta.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
      Guarda_Binario(p, f, true, version);
      EXPECT_TRUE(f.Close());
    }
    TFicheroQJX f;
    EXPECT_TRUE(f.Abre(ruta.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
    EXPECT_TRUE(Lee_Binario(leida, f, true, version));
    return f.Size();
  }
};

TEST_F(PolilineaBinario, CamposPorVersion) {
  TPolilineaCoords p;
  p.Pon_Nombre("river");
  p.tipo = 2;
  TEstiloPolilinea* e = p.Retorna_Atributos();
  e->color = 0x0000FF;
  e->ancho_minimo = 200;
  e->estilo_linea = 3;
  for (int i = 0; i < 3; ++i) {
    TPuntoCoord c;
    c.lon = 2.0 + i;
    c.lat = 41.0;
    p.Inserta_Punto(c);
  }
  const int64_t puntos = 8 + 3 * 24;  // kind, count and three geographic points
  struct Caso {
    int version;
    int64_t bytes;
  };
  // 1: colours and an int fill style; 11: width, layer, limit, name; 15:
  // opacity, one-way; 16: elevations; 18: pen style; 20: a reserved double;
  // 21: value kind; 22: symbol flag; 23: the presence byte and the short forms.
  const Caso casos[] = {
      {1, 12 + puntos},
      {11, 12 + 4 + 4 + 8 + 8 + puntos},
      {18, 12 + 4 + 4 + 8 + 8 + 9 + 12 + 2 + puntos},
      {20, 12 + 4 + 4 + 8 + 8 + 9 + 12 + 2 + 8 + puntos},
      {22, 12 + 4 + 4 + 8 + 8 + 9 + 12 + 2 + 2 + puntos},
      {23, 1 + 4 + 8 + 1 + 1 + 4 + 4 + 1 + 1 + 16 + 1 + 2 + puntos},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.version);
    TPolilineaCoords leida;
    EXPECT_EQ(Ida_Y_Vuelta(p, c.version, leida), c.bytes);
    ASSERT_EQ(leida.Num_Puntos(), 3);
    EXPECT_EQ(leida.Punto(2).lon, 4.0);
    EXPECT_EQ(leida.tipo, 2);
    EXPECT_EQ(leida.Estilo()->color, 0x0000FFu);
    if (c.version >= 11) {
      EXPECT_STREQ(leida.Nombre().Text(), "river");
      // The minimum width keeps only its low byte from version 23 on.
      EXPECT_EQ(leida.Estilo()->ancho_minimo, c.version >= 23 ? -56 : 200);
    }
  }
}

TEST_F(PolilineaBinario, CuentaMasAllaDelFicheroFalla) {
  const std::string ruta = testenv::ScratchDir() + "corto.bin";
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(ruta.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
    f.WriteUInt(0).WriteUInt(0).WriteInt(0).WriteInt(6).WriteInt(1000000);
    ASSERT_TRUE(f.Close());
  }
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(ruta.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  TPolilineaCoords p;
  EXPECT_FALSE(Lee_Binario(p, f, true, 1));
  EXPECT_EQ(p.Num_Puntos(), 0);
}

}  // namespace
