// Glider polars: real WinPilot polar files give their points in m/s and a sink
// curve through them; every malformed file is refused with its reason and
// leaves the polar as it was; the current polar comes from the setting's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folders.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tracks/polar.h"

namespace {

// Loads polars from shared sample files and from small texts written on the spot, then checks the
// values read, the fitted sink curve and the reason given for a refusal. Speeds are in km/h in the
// files and m/s in the object, and sink rates are negative. The helper writes a text to the
// scratch folder, replacing any file of that name, and the stream closes before the path is
// returned, so the content is complete when it is loaded. The last test works on process-wide
// state, the current polar and its setting, and puts the setting back.
std::string Escribe(const std::string& nombre, const std::string& texto) {
  const std::string ruta = testenv::ScratchDir() + nombre;
  std::ofstream(ruta, std::ios::binary) << texto;
  return ruta;
}

TEST(Polar, RealPolarFilesGiveTheirPointsAndACurveThroughThem) {
  REQUIRE_SHARED_TESTDATA();
  const std::string datos = testenv::SharedTestdata();
  // The WinPilot example of another program's tests: 80, 120 and 160 km/h.
  TPolar p;
  DString error;
  ASSERT_TRUE(p.Carga((datos + "xcsoar/test.plr").c_str(), error)) << error.Text();
  EXPECT_EQ(p.Masa(), 318);
  EXPECT_EQ(p.Lastre(), 100);
  EXPECT_DOUBLE_EQ(p.Superficie(), 9.8);
  // 80 km/h / 3.6 is 22.2222 m/s. These speeds are rounded to four decimals, hence the 1e-4
  // tolerance, whereas the curve has to meet its own points to 1e-12.
  const double velocidades[] = {22.2222, 33.3333, 44.4444}, descensos[] = {-0.606, -0.99, -1.918};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(p.Velocidad(i), velocidades[i], 1e-4);
    EXPECT_DOUBLE_EQ(p.Descenso_Medido(i), descensos[i]);
    EXPECT_NEAR(p.Descenso(p.Velocidad(i)), descensos[i], 1e-12);
  }
  // Every polar shipped with the test data reads (tabs, long comment headers,
  // a flaps line after the polar, points out of order, a "//" note), and its
  // curve passes through its points.
  int leidos = 0;
  for (const auto& e : std::filesystem::directory_iterator(datos + "lk8000-polars")) {
    if (e.path().extension() != ".plr") continue;
    TPolar q;
    ASSERT_TRUE(q.Carga(e.path().c_str(), error)) << e.path() << ": " << error.Text();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(q.Descenso(q.Velocidad(i)), q.Descenso_Medido(i), 1e-12) << e.path();
    // Sink is negative, so a smaller value means sinking faster; a curve bending the wrong way
    // would fail here.
    EXPECT_LT(q.Descenso(q.Velocidad(2) * 1.5), q.Descenso_Medido(2)) << "sinks faster beyond the fastest point";
    ++leidos;
  }
  // Without the count, an empty folder would pass the loop unnoticed.
  EXPECT_EQ(leidos, 10);
  ASSERT_TRUE(p.Carga((datos + "lk8000-polars/Para_Competition.plr").c_str(), error));
  EXPECT_NEAR(p.Velocidad(0), 28 / 3.6, 1e-12);
  EXPECT_EQ(p.Descenso_Medido(0), -1.1);
}

TEST(Polar, MalformedFilesAreRefusedWithTheirReasonAndChangeNothing) {
  // motivo is only a part of the expected message. Line numbers in it count comment lines too. In
  // the last case the sink grows by 0.9 from 80 to 120 km/h but only by 0.4 from 120 to 160, so
  // the curve would bend upwards.
  const struct {
    const char* texto;
    const char* motivo;
  } casos[] = {
      {"", "no polar line"},
      {"* only a comment\n\n   \n", "no polar line"},
      {"318, 100, 80, -0.6, 120, -0.99, 160\n", "not 7 values"},
      {"318, 100, 80, -0.6, 120, -0.99, 160, -1.9, 9.8, 4\n", "not 10 values"},
      {"318, 100, 80, -0.6, 120, fast, 160, -1.9\n", "line 1: \"fast\" is not a number"},
      {"* c\n318, 100, 80, -0.6, 120, , 160, -1.9\n", "line 2: \"\" is not a number"},
      {"318, 100, 80, -0.6, 120, -0.99, 160, -1.9e999\n", "is not a number"},
      {"0, 100, 80, -0.6, 120, -0.99, 160, -1.9\n", "the mass must be above 0"},
      {"318, -1, 80, -0.6, 120, -0.99, 160, -1.9\n", "the mass must be above 0"},
      {"318, 100, -80, -0.6, 120, -0.99, 160, -1.9\n", "speeds must be above 0 and differ"},
      {"318, 100, 80, -0.6, 80, -0.99, 160, -1.9\n", "speeds must be above 0 and differ"},
      {"318, 100, 80, 0.6, 120, 0.99, 160, 1.9\n", "sink rates must be negative"},
      {"318, 100, 80, -0.6, 120, -1.5, 160, -1.9\n", "make no polar"},
  };
  for (const auto& c : casos) {
    TPolar p;
    DString error;
    // A good polar goes in first, so the refused load has something to damage: mass 100 and -1.3
    // m/s at 34 km/h must both still be there afterwards.
    ASSERT_TRUE(p.Carga(Escribe("polar_buena.pol", "100, 0, 29, -1.1, 34, -1.3, 44, -2.3, 28\n").c_str(), error));
    EXPECT_FALSE(p.Carga(Escribe("polar_mala.pol", c.texto).c_str(), error)) << c.texto;
    EXPECT_NE(std::string(error.Text()).find(c.motivo), std::string::npos) << c.texto << " -> " << error.Text();
    EXPECT_EQ(p.Masa(), 100) << c.texto;
    EXPECT_NEAR(p.Descenso(34 / 3.6), -1.3, 1e-12) << c.texto;
  }
  TPolar p;
  DString error;
  EXPECT_FALSE(p.Carga((testenv::ScratchDir() + "no_such.pol").c_str(), error));
  EXPECT_STREQ(error.Text(), "the file cannot be opened");
}

TEST(Polar, TheCurrentPolarIsTheSettingsFileAndABadChoiceKeepsIt) {
  const std::string carpeta = platform::UserFolder() + "polars/";
  std::filesystem::create_directories(carpeta);
  // Drops any polar held from before, so that the test starts with none.
  TPolar::Libera_Polar_Actual();
  const DString antes = Config().Default_Polar.Get();
  Config().Default_Polar.Set("mine.pol");
  EXPECT_EQ(TPolar::Polar_Actual(true), nullptr) << "no such file: no polar is kept";
  std::ofstream(carpeta + "Mine.POL") << "* mine\n330, 90, 75.0, -0.7, 93.0, -0.74, 185.00, -3.1, 10.6\n";
  std::ofstream(carpeta + "broken.pol") << "330, 90\n";
  // With false the call only returns the polar already held, so the file just written is not
  // noticed until the call with true loads it.
  EXPECT_EQ(TPolar::Polar_Actual(false), nullptr);
  TPolar* actual = TPolar::Polar_Actual(true);
  ASSERT_NE(actual, nullptr) << "found without case";
  EXPECT_EQ(actual->Masa(), 330);
  // The same object is returned, not a second load.
  EXPECT_EQ(TPolar::Polar_Actual(false), actual);
  DString error;
  EXPECT_FALSE(TPolar::Elige_Polar("broken.pol", error));
  EXPECT_FALSE(TPolar::Elige_Polar("absent.pol", error));
  // Neither the unreadable file nor the missing one replaces the polar in use.
  EXPECT_EQ(TPolar::Polar_Actual(false), actual);
  // From here on actual must not be used. The polar, the setting and the folder are all undone so
  // that later tests in the process do not see them.
  TPolar::Libera_Polar_Actual();
  Config().Default_Polar.Set(antes);
  std::filesystem::remove_all(carpeta);
}

}  // namespace
