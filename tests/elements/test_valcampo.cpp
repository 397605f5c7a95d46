// Formatting field values: the same cases under two unit settings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "core/units.h"
#include "elements/campos.h"
#include "elements/valcampo.h"
#include "tests/elements/idioma_prueba.h"

namespace {

// Unit choices of a test: magnitude -> choice (absent: the default unit).
class Unidades : public TUnitSettings {
 public:
  explicit Unidades(std::map<int, int> elecciones) : elecciones_(std::move(elecciones)) {}
  // A magnitude without an entry gives -1, which selects the default unit. Zero cannot serve for
  // that because it is a real choice: g_otras uses it for distances in metres.
  int Choice(int magnitude) const override {
    auto it = elecciones_.find(magnitude);
    return it == elecciones_.end() ? -1 : it->second;
  }
  void SetChoice(int magnitude, int value) override { elecciones_[magnitude] = value; }
  // Needed for the map scale as a ratio: 0.5 m per pixel over 0.00048 m per pixel is 1041.67,
  // which the table expects as "1:1042".
  double ScreenMmPerPixel() const override { return 0.48; }

 private:
  std::map<int, int> elecciones_;
};

// The defaults: km, m, km/h, degrees, m/pixel, Celsius.
Unidades g_metricas({});
// Metres for distances, feet for short distances, miles per hour, map scale as a
// ratio, Fahrenheit.
Unidades g_otras({{kMagDistance, 0}, {kMagShortDistance, 4}, {kMagSpeed, 2}, {kMagMapScale, 1},
                  {kMagTemperature, 1}});

// One value with its expected text and unit code under both settings. Values go in as metres,
// metres per second, radians, seconds or kelvin, whatever unit is shown.
struct CasoCampo {
  const char* que;
  int campo;
  double valor;
  const char* texto_elemento;
  bool bruto;
  bool con_unidad;
  const char* metricas;  // expected text, default units
  int unidad_metricas;   // expected unit code afterwards
  const char* otras;
  int unidad_otras;
};

constexpr double kGrado = std::numbers::pi / 180.0;

// The colour 16744512 is 0xFF8040 with red in the lowest byte, hence 64,128,255. A speed of 3.0 /
// 3.6 m/s is 3 km/h, or 1.86 and so "1.9" in miles per hour. For field 300, 1500 m is 4921 feet,
// while 150 m in metres drops to a whole hundred and 99 m stays as it is. Field 301 keeps
// kilometres under both settings, and field 122 keeps metres although short distances are in feet.
const CasoCampo kCasos[] = {
    {"colour", 708, 16744512, "", false, false, "rgb=64,128,255", 0, "rgb=64,128,255", 0},
    {"yes/no at 0.5 is no", 5, 0.5, "", false, false, "No", 0, "No", 0},
    {"yes/no above 0.5", 5, 0.51, "", false, false, "Yes", 0, "Yes", 0},
    {"next waypoint 1500 m", 300, 1500, "", false, false, "1.5", 11, "4921", 14},
    {"next waypoint 99 m", 300, 99, "", false, false, "99", 10, "325", 14},
    {"next waypoint 150 m", 300, 150, "", false, false, "100", 10, "492", 14},
    {"route distance 12345.6 m", 301, 12345.6, "", false, false, "12", 11, "12", 11},
    {"route distance 1.5 km", 301, 1500, "", false, false, "1.5", 11, "1.5", 11},
    {"distance 12.3456 km", 14, 12345.6, "", false, false, "12.35", 11, "12346", 10},
    {"distance 0.5 km", 14, 500, "", false, false, "0.500", 11, "500", 10},
    {"angle 5.5 degrees", 9, 5.5 * kGrado, "", false, false, "005", 40, "005", 40},
    {"speed 3.0 shows 3", 3, 3.0 / 3.6, "", false, true, "3 Km/h", 21, "1.9 MPH", 22},
    {"raw leaves number and unit", 3, 12.34, "", true, false, "12.3", 0, "12.3", 0},
    {"text field keeps its text", 19, 7, "N 43 W 3", false, true, "N 43 W 3", 0, "N 43 W 3", 0},
    {"time of day keeps its text", 2, 7, "10:11:12", false, true, "10:11:12", 0, "10:11:12", 0},
    {"altitude with unit", 122, 1234.5, "", false, true, "1234.5 m", 10, "1234.5 m", 10},
    {"scale below 1", 706, 0.5, "", false, false, "0.50", 80, "1:1042", 81},
    {"minutes field", 828, 5400, "", false, true, "90 min", 101, "90 min", 101},
    {"HDOP without decimals", 152, 2.345, "", false, false, "2", 10, "8", 14},
    {"temperature", 11, 293.15, "", false, true, "20 \xC2\xBA" "C", 30, "68 \xC2\xBA" "F", 31},
};

class FormatoCampos : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { prueba::Carga_Idioma(); }
  // The installed settings are global, so they are removed before another test can format with
  // them.
  void TearDown() override { InstallUnitSettings(nullptr); }
};

TEST_P(FormatoCampos, PartCasesUnderTwoUnitSettings) {
  const bool otras = GetParam();
  InstallUnitSettings(otras ? &g_otras : &g_metricas);
  for (const CasoCampo& c : kCasos) {
    // Each case needs a fresh value, because formatting writes the text and the unit code into it.
    TValCampo v(c.valor, c.texto_elemento);
    FormatFieldValue(c.campo, v, c.bruto, c.con_unidad);
    EXPECT_STREQ(v.texto.Text(), otras ? c.otras : c.metricas) << c.que;
    EXPECT_EQ(v.unidad, otras ? c.unidad_otras : c.unidad_metricas) << c.que;
  }
}

// The parameter false runs the default units and is named "Metric"; true runs g_otras as "Other".
INSTANTIATE_TEST_SUITE_P(Unidades, FormatoCampos, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Other" : "Metric"; });

TEST(ValCampo, IntegerValueTruncates) {
  EXPECT_EQ(TValCampo(2.9, "").Valor_Entero(), 2);
  // Truncation goes towards zero: rounding down would give -3.
  EXPECT_EQ(TValCampo(-2.9, "").Valor_Entero(), -2);
}

// Texts from data may hold printf directives: they never reach a format.
TEST(ValCampo, NamedFieldTextsAreNotFormats) {
  // The directives are placed both in the field's registration and in the value's own text. In a
  // printf format, %s would read arguments that were not passed and %n would write through one, so
  // the text must come out unchanged.
  const int id = Registra_Campo("Trk:pct-test", "%s%n%d", 0);
  TValCampo v(1, "%s%s%n");
  FormatFieldValue(id, v, false, true);
  EXPECT_STREQ(v.texto.Text(), "%s%s%n");
}

}  // namespace
