// The small dialogs, the projection dialog and the About box on the headless
// screen: each driven as a person would (typing, ticking, pressing OK or
// Cancel), and pictured at 96 and 192 DPI against golden PNGs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/acerca_de.h"
#include "core/color.h"
#include "elements/alarma_campo.h"
#include "geodesy/proyeccion.h"
#include "graphics/dib.h"
#include "graphics/gui_look.h"
#include "graphics/screen_snapshot.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/common/dialog_script.h"
#include "tests/common/golden.h"
#include "tests/ui/dialogos_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_color.h"
#include "ui/dialogo_proyeccion.h"
#include "ui/dialogos_simples.h"
#include "ui/visor_imagen.h"

namespace {

using platform::Dialog;

// A headless screen of the handheld at a resolution.
class Pantalla {
 public:
  explicit Pantalla(int dpi)
      : windows_(dpi == 192 ? platform::ScreenModel{480, 640, 192} : platform::ScreenModel{240, 320, 96}, display_),
        dpi_(dpi) {
    InstallGuiLook();
  }

  platform::WindowSystem& Windows() { return windows_; }

  // The screen as it is, against tests/data/ui/pequenyos/<nombre>_<dpi>.png.
  void Foto(const std::string& nombre) {
    windows_.RunUntilIdle();
    TDibIG foto;
    ASSERT_TRUE(ScreenToBitmap(windows_.ScreenSurface(), foto));
    EXPECT_TRUE(golden::MatchesGolden(foto, "ui/pequenyos/" + nombre + "_" + std::to_string(dpi_)));
  }

 private:
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_;
  int dpi_;
};

// The pictures show this in place of the machine's own system version.
constexpr const char* kSistemaFijo = "Linux Ver:6.1  0-18-amd64";

class Pequenyos : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::CargaEntorno(); }
  void TearDown() override { dlgtest::Restaura_Botones(); }
};

TEST_F(Pequenyos, TextInputTakesTheTypedTextAndRefusesAnEmptyOne) {
  Pantalla p(96);
  guitest::DialogScript guion;
  DString texto = "3";
  guion.Act(125, [](Dialog& d) {
    EXPECT_EQ(d.Id(), 125);
    EXPECT_EQ(d.Caption(), "Width");
    EXPECT_EQ(d.ItemText(1038), "3");
    d.SetItemText(1038, "10");
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(InputTextDialog("Line width", "Width", texto));
  EXPECT_EQ(texto, "10");
  // An empty OK keeps the dialog; the Cancel that follows leaves that empty text.
  guion.Act(125, [](Dialog& d) {
    d.SetItemText(1038, "");
    d.Press(platform::kIdOk);
    EXPECT_FALSE(d.Ended());
    d.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(InputTextDialog("Line width", "Width", texto));
  EXPECT_EQ(texto, "");
  texto = "7";
  guion.Act(125, [](Dialog& d) {
    d.SetItemText(1038, "8");
    d.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(InputTextDialog("Line width", "Width", texto));
  EXPECT_EQ(texto, "7");
}

TEST_F(Pequenyos, ThreeOptionsAnswerTheCheckedOne) {
  Pantalla p(96);
  guitest::DialogScript guion;
  Vector<DString> textos;
  textos.Add("First map");
  textos.Add("Second map");
  int eleccion = 1;
  guion.Act(188, [](Dialog& d) {
    EXPECT_TRUE(d.IsChecked(1143));
    EXPECT_FALSE(d.Windows().IsVisible(d.Item(1144)));
    d.Press(1142);
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Tres_Opciones(textos, eleccion, "Vector maps", "Which map?"));
  EXPECT_EQ(eleccion, 0);
  guion.Act(188, [](Dialog& d) {
    d.Press(1143);
    d.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(Dialogo_Tres_Opciones(textos, eleccion, "Vector maps", "Which map?"));
  EXPECT_EQ(eleccion, 0);
}

TEST_F(Pequenyos, TrackChoiceNamesTheFileOrTheActiveLog) {
  Pantalla p(96);
  guitest::DialogScript guion;
  TVolGPS track(nullptr);
  track.Pon_Nombre("/tmp/tracks/Morning climb.trk");
  DString nombre;
  guion.Act(160, [](Dialog& d) { d.Press(platform::kIdOk); });
  EXPECT_TRUE(Dialogo_Elige_Track(track, nombre));
  EXPECT_EQ(nombre, "Morning climb");
  guion.Act(160, [](Dialog& d) {
    d.Press(1116);
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Elige_Track(track, nombre));
  EXPECT_EQ(nombre, "ACTIVE LOG");
}

TEST_F(Pequenyos, MapShiftShowsWholeNumbersAndWritesBothBack) {
  Pantalla p(96);
  guitest::DialogScript guion;
  vector2D desplazamiento(12.7, -3.9);
  guion.Act(159, [](Dialog& d) {
    EXPECT_EQ(d.ItemText(1046), "12");
    EXPECT_EQ(d.ItemText(1053), "-3");
    d.SetItemText(1046, "100.5");
    d.SetItemText(1053, "x");
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Desplaza_Mapa(desplazamiento));
  EXPECT_DOUBLE_EQ(desplazamiento.x, 100.5);
  EXPECT_DOUBLE_EQ(desplazamiento.y, 0);
  guion.Act(159, [](Dialog& d) {
    d.SetItemText(1046, "5");
    d.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(Dialogo_Desplaza_Mapa(desplazamiento));
  EXPECT_DOUBLE_EQ(desplazamiento.x, 100.5);
}

TEST_F(Pequenyos, AboutBoxClosesOnATapAndTheSplashComesAndGoes) {
  Pantalla p(96);
  guitest::DialogScript guion;
  guion.Act(103, [](Dialog& d) {
    EXPECT_EQ(d.Id(), 103);
    EXPECT_EQ(d.ItemText(1015), "Version 2.61");
    EXPECT_EQ(d.ItemText(1145), Texto_Sistema().Text());
    const platform::Point centro = d.Windows().ClientToScreen(d.Handle(), {100, 200});
    d.Windows().InjectStylus(platform::InputKind::kStylusDown, centro.x, centro.y);
    d.Windows().RunUntilIdle();
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), platform::kIdCancel);
  });
  AcercaDe(0);
  platform::WinHandle splash = 0;
  CreateSplash(splash);
  ASSERT_NE(splash, 0u);
  Dialog* d = platform::DialogOf(p.Windows(), splash);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Caption(), "Tarvolin");
  d->SetItemText(1145, kSistemaFijo);
  p.Foto("splash");
  const platform::WinHandle ventana = splash;
  DestroySplash(splash);
  EXPECT_EQ(splash, 0u);
  p.Windows().RunUntilIdle();
  EXPECT_FALSE(p.Windows().IsWindow(ventana));
}

// Every dialog as it opens, at both resolutions.
class PequenyosFotos : public Pequenyos, public ::testing::WithParamInterface<int> {
 protected:
  // The next dialog `id` is pictured as `nombre`, then cancelled.
  void Foto_Y_Cancela(int id, const char* nombre) {
    guion_.Act(id, [this, nombre](Dialog& d) {
      pantalla_.Foto(nombre);
      d.Press(platform::kIdCancel);
    });
  }

  Pantalla pantalla_{GetParam()};
  guitest::DialogScript guion_;
};

TEST_P(PequenyosFotos, GoldenTextInput) {
  DString texto = "Morning";
  Foto_Y_Cancela(125, "texto");
  InputTextDialog("Name of the new waypoint:", "Tarvolin", texto);
}

TEST_P(PequenyosFotos, GoldenThreeOptions) {
  Vector<DString> textos;
  textos.Add("Roads");
  textos.Add("Rivers");
  textos.Add("Borders");
  int eleccion = 1;
  Foto_Y_Cancela(188, "tres_opciones");
  Dialogo_Tres_Opciones(textos, eleccion, "Tarvolin", "Vector map to edit:");
}

TEST_P(PequenyosFotos, GoldenTrackChoice) {
  TVolGPS track(nullptr);
  track.Pon_Nombre("/tmp/t.trk");
  DString nombre;
  Foto_Y_Cancela(160, "track");
  Dialogo_Elige_Track(track, nombre);
}

TEST_P(PequenyosFotos, GoldenMapShift) {
  vector2D d(120, -45);
  Foto_Y_Cancela(159, "desplaza");
  Dialogo_Desplaza_Mapa(d);
}

TEST_P(PequenyosFotos, GoldenAbout) {
  guion_.Act(103, [this](Dialog& d) {
    d.SetItemText(1145, kSistemaFijo);
    pantalla_.Foto("acerca_de");
    d.Press(platform::kIdCancel);
  });
  AcercaDe(0);
}

INSTANTIATE_TEST_SUITE_P(Dpi, PequenyosFotos, ::testing::Values(96, 192));

}  // namespace
