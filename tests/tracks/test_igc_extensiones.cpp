// IGC logs with extension records: every extension value of every B record comes
// back when the log is read and saved again, whether the program knows the
// instrument code or not; gpsbabel reads the same fixes from the saved log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geodesy/distancias.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/tracks/igc_util.h"
#include "tests/tracks/track_util.h"
#include "tracks/vol_gps.h"

namespace {

// The B records of an IGC text, without their line ends.
std::vector<std::string> Registros_B(const std::string& texto) {
  std::vector<std::string> b;
  size_t i = 0;
  while (i < texto.size()) {
    size_t fin = texto.find_first_of("\r\n", i);
    if (fin == std::string::npos) fin = texto.size();
    if (fin > i && texto[i] == 'B') b.push_back(texto.substr(i, fin - i));
    i = fin + 1;
  }
  return b;
}

// Logs of several makers whose I records name codes the program keeps (GSP,
// TAS, SIU, ACZ) beside ones it has no field for (FXA, ENL, TRT, VAT, OAT, GFO,
// LAD, LOD, IAS twice wide).
class IGCExtensionesReales : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

TEST_P(IGCExtensionesReales, ExtensionBytesAndFixesSurviveASave) {
  REQUIRE_SHARED_TESTDATA();
  const std::string fuente = testenv::SharedTestdata() + GetParam();
  const std::vector<std::string> antes = Registros_B(elemtest::LeeBytes(fuente));
  ASSERT_FALSE(antes.empty());
  TVolGPS t(nullptr);
  ASSERT_TRUE(igctest::Lee(t, fuente));
  ASSERT_EQ(t.Num_Puntos(), static_cast<int>(antes.size()));
  // An edit of the header: the track is written from memory, not from the kept text.
  t.lugar = "Elsewhere";
  t.Marca_Modificado();
  const std::string ruta = elemtest::Temporal("extensiones_guardadas.igc");
  const std::vector<std::string> despues = Registros_B(igctest::Escribe(t, ruta, false));
  ASSERT_EQ(despues.size(), antes.size());
  int distintos = 0;
  for (size_t i = 0; i < antes.size(); ++i) {
    // Columns 36 on: the extension values as the I record places them.
    const std::string a = antes[i].substr(35), d = despues[i].size() > 35 ? despues[i].substr(35) : std::string();
    if (a != d && ++distintos <= 3) ADD_FAILURE() << "B record " << i << ": read " << a << ", saved " << d;
  }
  EXPECT_EQ(distintos, 0);

  REQUIRE_TOOL("gpsbabel");
  std::vector<igctest::FijoBabel> p0, g0, p1, g1;
  ASSERT_TRUE(igctest::Lee_Con_Gpsbabel(fuente, p0, g0));
  ASSERT_TRUE(igctest::Lee_Con_Gpsbabel(ruta, p1, g1));
  for (auto [a, b] : {std::pair{&p0, &p1}, std::pair{&g0, &g1}}) {
    ASSERT_EQ(a->size(), b->size());
    for (size_t i = 0; i < a->size(); ++i) {
      ASSERT_EQ((*a)[i].lat, (*b)[i].lat) << i;
      ASSERT_EQ((*a)[i].lon, (*b)[i].lon) << i;
      ASSERT_EQ((*a)[i].segundos, (*b)[i].segundos) << i;
      if ((*a)[i].alt == (*a)[i].alt) ASSERT_EQ((*a)[i].alt, (*b)[i].alt) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ficheros, IGCExtensionesReales,
                         testing::Values("gpsbabel/track/92GV66G1.igc", "gpsbabel/track/27GLQKF3.igc",
                                         "gpsbabel/igc2.igc", "aerofiles/xctrack-2022-04-07.igc",
                                         "xcsoar/01lz1hq1.igc", "xcsoar/0asljd01.igc"));

// Loggers that write a speed five characters wide put hundredths of km/h in the
// last two; three characters are whole km/h. The speed of a fix read from the log
// matches the one its neighbours' positions give.
TEST(IGCVelocidadesReales, GroundSpeedsMatchThePositions) {
  REQUIRE_SHARED_TESTDATA();
  elemtest::CargaEntorno();
  struct Caso {
    const char* fichero;
    int fijo;
  };
  const Caso casos[] = {
      {"xcsoar/0asljd01.igc", 321},         {"xcsoar/0asljd01.igc", 1921},
      {"xcsoar/0asljd01.igc", 3841},        {"gpsbabel/track/92GV66G1.igc", 57},
      {"gpsbabel/track/92GV66G1.igc", 393}, {"gpsbabel/track/92GV66G1.igc", 617},
      {"gpsbabel/track/27GLQKF3.igc", 211}, {"gpsbabel/track/27GLQKF3.igc", 253},
      {"gpsbabel/track/27GLQKF3.igc", 841},
  };
  for (const Caso& c : casos) {
    TVolGPS t(nullptr);
    ASSERT_TRUE(igctest::Lee(t, testenv::SharedTestdata() + c.fichero)) << c.fichero;
    ASSERT_LT(c.fijo + 1, t.Num_Puntos()) << c.fichero;
    const TPuntVol &a = t.puntos[c.fijo - 1], &p = t.puntos[c.fijo], &b = t.puntos[c.fijo + 1];
    const double kmh = Distancia(a.posicion, b.posicion, 3) / (b.Segundos() - a.Segundos()) * 3.6;
    ASSERT_TRUE(p.Velocidad().has_value()) << c.fichero << " " << c.fijo;
    EXPECT_NEAR(*p.Velocidad() * 3.6, kmh, 3.0) << c.fichero << " " << c.fijo;
  }
}

// A speed given anew to a point is written in the log's own widths and read back.
TEST(IGCVelocidadesReales, WideSpeedsWrittenAnewKeepTheirHundredths) {
  elemtest::CargaEntorno();
  const std::string fuente = elemtest::Temporal("anchas.igc");
  elemtest::EscribeBytes(fuente,
                         "AXXXtest\r\nHFDTE120305\r\nI023640TAS4145GSP\r\n"
                         "B1010004530500N00611000EA01234012501004512450\r\n"
                         "B1010014530510N00611010EA01235012511013212457\r\n");
  TVolGPS t(nullptr);
  ASSERT_TRUE(igctest::Lee(t, fuente));
  ASSERT_EQ(t.Num_Puntos(), 2);
  EXPECT_NEAR(t.puntos[1].Velocidad().value_or(0) * 3.6, 124.57, 1e-4);
  EXPECT_NEAR(t.puntos[1].Velocidad_Aire() * 3.6, 101.32, 1e-4);
  t.puntos[1].Pon_Velocidad(static_cast<float>(87.65 / 3.6));
  t.puntos[1].Pon_Velocidad_Aire(static_cast<float>(93.07 / 3.6));
  t.Marca_Modificado();
  const std::string ruta = elemtest::Temporal("anchas_guardadas.igc");
  const std::vector<std::string> b = Registros_B(igctest::Escribe(t, ruta, false));
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].substr(35), "1004512450");
  EXPECT_EQ(b[1].substr(35), "0930708765");
  TVolGPS leida(nullptr);
  ASSERT_TRUE(igctest::Lee(leida, ruta));
  ASSERT_EQ(leida.Num_Puntos(), 2);
  EXPECT_NEAR(leida.puntos[1].Velocidad().value_or(0) * 3.6, 87.65, 0.01);
  EXPECT_NEAR(leida.puntos[1].Velocidad_Aire() * 3.6, 93.07, 0.01);
}

// A log of three fixes: airspeed (TAS, which the point answers), engine noise and
// vertical acceleration (ENL, ACZ: the point has no place for either).
const char kLogTres[] =
    "AXXXtest\r\nHFDTE120305\r\nI033638TAS3941ENL4243ACZ\r\n"
    "B1010004530500N00611000EA0123401250100020-9\r\n"
    "B1010014530510N00611010EA0123501251101021-8\r\n"
    "B1010024530520N00611020EA0123601252102999-7\r\n";

TEST(IGCExtensionesFilas, EditsAreWrittenAndCopiesKeepTheirRowsAfterTheLogCloses) {
  elemtest::CargaEntorno();
  const std::string fuente = elemtest::Temporal("tres.igc");
  elemtest::EscribeBytes(fuente, kLogTres);
  auto t = std::make_unique<TVolGPS>(nullptr);
  ASSERT_TRUE(igctest::Lee(*t, fuente));
  ASSERT_EQ(t->Num_Puntos(), 3);
  EXPECT_NEAR(t->puntos[1].Velocidad_Aire(), 101 / 3.6, 1e-5);
  // An edited airspeed is written in its columns; the codes the point has no
  // place for keep their text.
  t->puntos[1].Pon_Velocidad_Aire(50 / 3.6f);
  t->Marca_Modificado();
  std::vector<std::string> b = Registros_B(igctest::Escribe(*t, elemtest::Temporal("editado.igc"), false));
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].substr(35), "100020-9");
  EXPECT_EQ(b[1].substr(35), "050021-8");
  EXPECT_EQ(b[2].substr(35), "102999-7");

  // A copy of the track, and a point copied into a hand-made track, outlive the
  // track that read the log.
  TVolGPS copia(nullptr);
  copia.Copia_Datos(*t, 0, 2);
  TVolGPS propia(nullptr);
  TCampoPuntVol tas;
  tas.campo = 4;
  tas.col_inicio = 36;
  tas.col_fin = 38;
  propia.extensiones.Add(tas);
  *propia.Nuevo_Punto() = t->puntos[2];
  t.reset();
  b = Registros_B(igctest::Escribe(copia, elemtest::Temporal("copia.igc"), false));
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].substr(35), "050021-8");
  EXPECT_EQ(b[2].substr(35), "102999-7");
  EXPECT_NEAR(propia.puntos[0].Velocidad_Aire(), 102 / 3.6, 1e-5);
  b = Registros_B(igctest::Escribe(propia, elemtest::Temporal("propia.igc"), false));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].substr(35), "102");
}

}  // namespace
