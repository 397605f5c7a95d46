// The coordinate entry (dialog 145) driven as a person would: texts typed in UTM,
// in several degree formats and in a projected system are stored as the
// positions PROJ's cs2cs gives for the same texts; texts that do not read keep
// the dialog open with the message of their kind and leave the position alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/baliza.h"
#include "geodesy/puntos.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/common/dialog_script.h"
#include "tests/geodesy/referencia.h"
#include "tests/ui/dialogos_util.h"
#include "ui/dialogo_coordenadas.h"

namespace {

using platform::Dialog;

constexpr int kX = 1060, kY = 1061, kZona = 1055, kHemisferio = 1017, kAltitud = 1058;

class Coordenadas : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    Config().Datum.Set(0);
    Config().Precision_Display.Set(0);
  }
  void TearDown() override {
    Config().Sistema.Set(1);
    dlgtest::Restaura_Botones();
  }

  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
};

void Elige_Hemisferio(Dialog& d, int fila) {
  d.Control<platform::ComboBox>(kHemisferio)->SetCurSel(fila);
  d.Command(kHemisferio, platform::kCommandSelChange);
}

// What is typed: the system, the two fields, the zone and hemisphere row
// (-1: left as shown), and the cs2cs command that reads the same two numbers
// (or degree texts) into WGS 84 longitude and latitude.
struct Entrada {
  int sistema;
  std::string primero, segundo, zona;
  int hemisferio;
  std::string orden, linea;
};

TEST_F(Coordenadas, TypedTextsAreStoredAsCs2csReadsThem) {
  REQUIRE_PROJ_TOOL("cs2cs");
  const std::string a_grados = " +to +proj=longlat +datum=WGS84 -f %.12f";
  const std::string utm31 = "cs2cs +proj=utm +zone=31 +datum=WGS84" + a_grados;
  const std::string utm56s = "cs2cs +proj=utm +zone=56 +south +datum=WGS84" + a_grados;
  const std::string grados = "cs2cs +proj=longlat +datum=WGS84" + a_grados;
  const std::vector<Entrada> casos = {
      {0, "430124", "4581234", "31T", -1, utm31, "430124 4581234"},
      {0, "430124.75", "4581234.25", "31", 0, utm31, "430124.75 4581234.25"},  // zone number and N
      {0, "334369", "6250948", "56", 1, utm56s, "334369 6250948"},             // zone number and S
      {0, "334369", "6250948", "56H", -1, utm56s, "334369 6250948"},
      {0, "  950000", "0", "31N", -1, utm31, "950000 0"},                       // an edge of the zone
      {1, "41.5125N", "2.1734E", "", -1, grados, "2.1734E 41.5125N"},
      {1, "41 30 45 N", "2 6 0 W", "", -1, grados, "2d6'0\"W 41d30'45\"N"},
      {1, "41\xC2\xBA" "30.75'S", "W 2\xC2\xBA" "6'", "", -1, grados, "2d6'W 41d30.75'S"},
      {1, "-33.8688 S", "151.2093E", "", -1, grados, "151.2093E 33.8688S"},
      {1, "57.55", "11.52", "", -1, grados, "11.52 57.55"},  // signed numbers: the field gives the axis
      {1, "-33.8688", "-151.2093", "", -1, grados, "-151.2093 -33.8688"},
      // The typographic minus and decimal commas, as other programs copy them.
      {1, "\xE2\x88\x92" "33,8688", "\xE2\x88\x92" "151,2093", "", -1, grados, "-151.2093 -33.8688"},
      {1, "41,5125N", "2 6,5 W", "", -1, grados, "2d6.5'W 41.5125N"},
      // Pasted from a web page or a phone: primes, typographic quotes, no-break spaces.
      {1, "41\xC2\xB0" "30\xE2\x80\xB2" "45\xE2\x80\xB3" "N", "2\xC2\xB0" "6\xE2\x80\xB2" "30.5\xE2\x80\xB3" "W", "", -1,
       grados, "2d6'30.5\"W 41d30'45\"N"},
      {1, "41\xC2\xB0" "30\xE2\x80\x99" "45\xE2\x80\x9D" "N", "2\xC2\xB0\xC2\xA0" "6\xE2\x80\x99\xC2\xA0" "W\xC2\xA0", "",
       -1, grados, "2d6'W 41d30'45\"N"},
      // Signed degrees, minutes and seconds, with primes, the typographic minus, an
      // en dash or the double acute for the seconds.
      {1, "-41\xC2\xB0" "30\xE2\x80\xB2" "45\xE2\x80\xB3", "-2 10 26", "", -1, grados, "-2d10'26\" -41d30'45\""},
      {1, "\xE2\x88\x92" "33\xC2\xB0 52\xE2\x80\xB2 08\xE2\x80\xB3", "151\xC2\xB0 12\xE2\x80\xB2 33\xCB\x9D", "",
       -1, grados, "151d12'33\" -33d52'8\""},
      {1, "\xE2\x80\x93" "41.5", "\xE2\x80\x93" "2 6", "", -1, grados, "-2d6' -41.5"},
      {0, "430124\xC2\xA0", "\xE2\x80\xAF" "4581234", "31T", -1, utm31, "430124 4581234"},
      {2, "-1233456", "5012345", "", -1, "cs2cs +proj=merc +R=6378137" + a_grados, "-1233456 5012345"},
  };
  for (const Entrada& c : casos) {
    SCOPED_TRACE(c.primero + " / " + c.segundo + " / " + c.zona);
    const auto ref = geotest::Ejecuta(c.orden, {c.linea});
    ASSERT_EQ(ref.size(), 1u);
    Config().Sistema.Set(c.sistema);
    TPuntoCoord p;
    guitest::DialogScript guion;
    guion.Act(145, [&](Dialog& d) {
      EXPECT_EQ(d.Windows().IsVisible(d.Item(kZona)), c.sistema == 0);
      EXPECT_EQ(d.Windows().IsVisible(d.Item(kHemisferio)), c.sistema == 0);
      d.SetItemText(kX, c.primero);
      d.SetItemText(kY, c.segundo);
      if (c.sistema == 0) d.SetItemText(kZona, c.zona);
      if (c.hemisferio >= 0) d.Control<platform::ComboBox>(kHemisferio)->SetCurSel(c.hemisferio);
      d.SetItemText(kAltitud, "");
      d.Press(platform::kIdOk);
    });
    ASSERT_TRUE(Dialogo_Coordenadas(p));
    EXPECT_NEAR(p.lon, ref[0][0], 1e-7);
    EXPECT_NEAR(p.lat, ref[0][1], 1e-7);
    EXPECT_EQ(p.altitud, TBaliza::kSinAltitud);
  }
}

// A stored position comes back in the fields as the system shows it, so that
// OK without a change keeps it (to the whole metre the fields show).
TEST_F(Coordenadas, StoredPositionShowsInEachSystemAndReadsBack) {
  TPuntoCoord p;
  p.lon = 151.2093;
  p.lat = -33.8688;
  p.altitud = 12.0f;
  const struct {
    int sistema;
    std::string primero, segundo, zona;
    double tolerancia;
  } filas[] = {
      {0, "334369", "6250948", "56H", 1e-5},
      {1, "33\xC2\xBA" "52.128'S", "151\xC2\xBA" "12.558'E", "", 1e-5},
      {2, "16832542", "-4011198", "", 1e-5},
  };
  Config().Modo_Grados_Min_Seg.Set(1);
  for (const auto& f : filas) {
    SCOPED_TRACE(f.sistema);
    Config().Sistema.Set(f.sistema);
    TPuntoCoord q = p;
    guitest::DialogScript guion;
    guion.Act(145, [&](Dialog& d) {
      EXPECT_EQ(d.Caption(), "Coordinates");
      EXPECT_EQ(d.ItemText(kX), f.primero);
      EXPECT_EQ(d.ItemText(kY), f.segundo);
      if (f.sistema == 0) {
        EXPECT_EQ(d.ItemText(kZona), f.zona);
        EXPECT_EQ(d.Control<platform::ComboBox>(kHemisferio)->Text(), "S");
      }
      EXPECT_EQ(d.ItemText(kAltitud), "12.0");
      d.Press(platform::kIdOk);
    });
    ASSERT_TRUE(Dialogo_Coordenadas(q));
    EXPECT_NEAR(q.lon, p.lon, f.tolerancia);
    EXPECT_NEAR(q.lat, p.lat, f.tolerancia);
    EXPECT_EQ(q.altitud, 12.0f);
  }
}

// The altitude: none (-9999) shows an empty field and an empty field stores
// none; a number is metres in the metre unit.
TEST_F(Coordenadas, AltitudeEmptyMeansNone) {
  Config().Sistema.Set(1);
  TPuntoCoord p;
  p.lon = 2.0;
  p.lat = 41.0;
  p.altitud = TBaliza::kSinAltitud;
  guitest::DialogScript guion;
  guion.Act(145, [](Dialog& d) {
    EXPECT_EQ(d.ItemText(kAltitud), "");
    d.SetItemText(kAltitud, "1520.5");
    d.Press(platform::kIdOk);
  });
  ASSERT_TRUE(Dialogo_Coordenadas(p));
  EXPECT_FLOAT_EQ(p.altitud, 1520.5f);
  guion.Act(145, [](Dialog& d) {
    d.SetItemText(kAltitud, "");
    d.Press(platform::kIdOk);
  });
  ASSERT_TRUE(Dialogo_Coordenadas(p));
  EXPECT_EQ(p.altitud, TBaliza::kSinAltitud);
}

// Texts that do not read: the message of their kind, the dialog still open,
// and after Cancel the position as it was.
TEST_F(Coordenadas, BadTextsKeepTheDialogWithTheirMessage) {
  const struct {
    int sistema;
    std::string primero, segundo, zona, altitud, mensaje;
  } filas[] = {
      {0, "", "4581234", "31T", "", "Error in the X coordinate: it is empty"},
      {0, "430124", "", "31T", "", "Error in the Y coordinate: it is empty"},
      {0, "430124", "4581234", "3", "", "Error in the UTM zone"},
      {0, "430124", "4581234", "31TX", "", "Error in the UTM zone"},
      {0, "430124", "4581234", "61T", "", "Error in the coordinates: Error in the UTM zo"},
      {0, "12", "4581234", "31T", "", "Error in the coordinates: Error in the X Coordinate"},
      {0, "430124", "99999999", "31T", "", "Error in the coordinates: Error in the Y Coordinate"},
      {0, "430124m", "4581234", "31T", "", "Error in the coordinates: 430124m: not a number"},
      {1, "", "2.1E", "", "", "Error in the Y coordinate: it is empty"},
      {1, "41.5N", "", "", "", "Error in the X coordinate: it is empty"},
      {1, "41 30 45 12", "2.1E", "", "", "Error in the coordinates: "},  // four parts
      {1, "41.5x", "2.1", "", "", "Error in the coordinates: "},
      {1, "90.5", "2.1", "", "", "Error in the coordinates: "},       // a signed number beyond its axis
      {1, "41.5", "-180.25", "", "", "Error in the coordinates: "},
      {1, "2.1E", "41.5N", "", "", "N or S expected"},                // the axes swapped
      {1, "91N", "2.1E", "", "", "Error in the coordinates: "},
      {1, "41 61 0 N", "2.1E", "", "", "Error in the coordinates: "},
      {1, "41.5N", "2.1E", "", "high", "Error in the altitude"},
      {2, "1e999", "5012345", "", "", "1e999: not a number"},
      {2, "0", "1e300", "", "", "outside the projection"},
  };
  for (const auto& f : filas) {
    SCOPED_TRACE(f.primero + " / " + f.segundo + " / " + f.zona + " / " + f.altitud);
    Config().Sistema.Set(f.sistema);
    TPuntoCoord p;
    p.lon = 2.25;
    p.lat = 41.75;
    p.altitud = 100.0f;
    guitest::DialogScript guion;
    guion.Act(145, [&](Dialog& d) {
      d.SetItemText(kX, f.primero);
      d.SetItemText(kY, f.segundo);
      d.SetItemText(kZona, f.zona);
      d.SetItemText(kAltitud, f.altitud);
      d.Press(platform::kIdOk);
      EXPECT_FALSE(d.Ended());
      d.Press(platform::kIdCancel);
    });
    guion.Press(167, f.mensaje, platform::kIdOk);
    EXPECT_FALSE(Dialogo_Coordenadas(p));
    EXPECT_EQ(p.lon, 2.25);
    EXPECT_EQ(p.lat, 41.75);
    EXPECT_EQ(p.altitud, 100.0f);
  }
}

// A new hemisphere rewrites the zone's band letter from the northing.
TEST_F(Coordenadas, HemisphereChoiceRewritesTheBand) {
  Config().Sistema.Set(0);
  TPuntoCoord p;
  guitest::DialogScript guion;
  guion.Act(145, [](Dialog& d) {
    d.SetItemText(kX, "334369");
    d.SetItemText(kY, "6250948");
    d.SetItemText(kZona, "56T");
    Elige_Hemisferio(d, 1);
    EXPECT_EQ(d.ItemText(kZona), "56H");
    Elige_Hemisferio(d, 0);
    EXPECT_EQ(d.ItemText(kZona).substr(0, 2), "56");
    EXPECT_GE(d.ItemText(kZona)[2], 'N');
    Elige_Hemisferio(d, 1);
    d.Press(platform::kIdOk);
  });
  ASSERT_TRUE(Dialogo_Coordenadas(p));
  EXPECT_NEAR(p.lat, -33.8688, 1e-5);
}

}  // namespace
