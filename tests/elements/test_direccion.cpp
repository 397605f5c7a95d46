// The place record's line and kilometre texts.
#include <gtest/gtest.h>

#include <string>

#include "elements/direccion.h"

namespace {

// One row of the table: the record's fields, then the two texts they must give. An empty linea
// also means that Texto must return false.
struct Caso {
  const char* carretera;
  int kilometro;
  double distancia;
  int numero;
  const char* extra;
  const char* km;    // kilometre text; null when there is none
  const char* linea;
};

TEST(Direccion, LineAndKilometreTexts) {
  // Whole metres are cut, not rounded, so 45.9 gives 12+045. They are padded to three digits but
  // never carried into the kilometre: 3 and 1200 give 3+1200. With kilometre 0 or -1 the distance
  // is shown in kilometres, so 2500 gives 2.5. A numero of -1 is left out.
  const Caso casos[] = {
      {"N-340", 12, 45, -1, "", "12+045", "N-340  12+045"},
      {"N-340", 12, 45.9, -1, "", "12+045", "N-340  12+045"},
      {"N-340", -1, 2500, -1, "", "2.5", "N-340  2.5"},
      {"N-340", 0, 30, -1, "", "0.0", "N-340  0.0"},
      {"N-340", -1, -1.0, -1, "", nullptr, "N-340  "},
      {"N-340", 3, 1200, 7, "", "3+1200", "N-340  7  3+1200"},
      {"", 12, 45, -1, "", "12+045", ""},
      {"", -1, -1.0, -1, "solo", nullptr, "solo"},
      {"Calle", -1, 0.00001, -1, "mas", nullptr, "Calle   mas"},
  };
  for (const Caso& c : casos) {
    TDireccion d;
    d.carretera = c.carretera;
    d.kilometro = c.kilometro;
    d.distancia = c.distancia;
    d.numero = c.numero;
    d.extra = c.extra;
    DString km, linea;
    EXPECT_EQ(d.Texto_Punto_Kilometrico(km), c.km != nullptr) << c.linea;
    EXPECT_EQ(std::string(km.Text()), c.km ? c.km : "") << c.linea;
    // The return value must agree with the text. A kilometre alone makes no line: the row with an
    // empty carretera and 12+045 expects an empty line and false.
    EXPECT_EQ(d.Texto(linea), *c.linea != '\0');
    EXPECT_EQ(std::string(linea.Text()), c.linea);
  }
}

TEST(Direccion, FreshEmptiedAndCopiedRecords) {
  TDireccion d;
  DString linea;
  EXPECT_FALSE(d.Texto(linea));
  EXPECT_FALSE(d.posicion.Definida());
  d.texto1 = "Uno";
  d.texto2 = "Dos";
  d.carretera = "Via";
  d.mapa = "red.mpvf";
  d.kilometro = 4;
  d.distancia = 7;
  d.velocidad_maxima = 25;
  d.reserva1 = 9;
  d.posicion.lat = 41;
  d.posicion.lon = 2;
  ASSERT_TRUE(d.Texto(linea));
  EXPECT_EQ(std::string(linea.Text()), "Uno  Dos  Via  4+007");

  TDireccion copia;
  copia.Copia(d);
  DString otra;
  copia.Texto(otra);
  EXPECT_EQ(std::string(otra.Text()), "Uno  Dos  Via  4+007");
  // The map name and the spare integer do not show in the line, so the copy is checked for them
  // separately.
  EXPECT_EQ(std::string(copia.mapa.Text()), "red.mpvf");
  EXPECT_EQ(copia.reserva1, 9);

  d.Vacia();
  EXPECT_FALSE(d.Texto(linea));
  EXPECT_EQ(d.kilometro, -1);
  EXPECT_EQ(d.velocidad_maxima, -1.0);
  EXPECT_EQ(d.reserva1, 9) << "the spare integers stay";
  EXPECT_EQ(d.posicion.lat, 41) << "the position stays";
}

}  // namespace
