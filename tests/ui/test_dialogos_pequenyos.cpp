// The small dialogs, the projection dialog and the About box on the headless
// screen: each driven as a person would (typing, ticking, pressing OK or
// Cancel), and pictured at 96 and 192 DPI against golden PNGs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
#include "geodesy/datum.h"
#include "geodesy/proyeccion_virtual.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/list_view.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/ajustes_guardados.h"
#include "tests/common/dialog_script.h"
#include "tests/common/golden.h"
#include "tests/ui/file_browser_script.h"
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
  // Only 192 picks the doubled screen, 480 by 640; another value gets the 240 by 320 one at 96
  // DPI. dpi_ keeps the number passed, because Foto puts it in the golden's file name.
  explicit Pantalla(int dpi)
      : windows_(dpi == 192 ? platform::ScreenModel{480, 640, 192} : platform::ScreenModel{240, 320, 96}, display_),
        dpi_(dpi) {
    InstallGuiLook();
  }

  platform::WindowSystem& Windows() { return windows_; }

  // The screen as it is, against tests/data/ui/pequenyos/<nombre>_<dpi>.png.
  void Foto(const std::string& nombre) {
    // Drains the queued messages first, so that pending painting reaches the screen surface before
    // it is copied.
    windows_.RunUntilIdle();
    TDibIG foto;
    // A fatal assertion in a helper returns from the helper alone. When the copy fails the calling
    // script goes on, and can still cancel its dialog instead of leaving it open.
    ASSERT_TRUE(ScreenToBitmap(windows_.ScreenSurface(), foto));
    // The DPI suffix keeps the two resolutions apart: Foto("texto") compares with texto_96 on the
    // small screen and with texto_192 on the large one.
    EXPECT_TRUE(golden::MatchesGolden(foto, "ui/pequenyos/" + nombre + "_" + std::to_string(dpi_)));
  }

 private:
  // Must stay declared before windows_, which is constructed with it: members are built in
  // declaration order and destroyed in reverse, so the window system goes first.
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_;
  int dpi_;
};

// The pictures show this in place of the machine's own system version.
constexpr const char* kSistemaFijo = "Linux Ver:6.1  0-18-amd64";

// Base of the tests below. The environment is loaded before each test and the buttons are restored
// after it. As a member, ajustes_ is constructed before SetUp and destroyed after TearDown, so it
// spans both.
class Pequenyos : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::CargaEntorno(); }
  void TearDown() override { dlgtest::Restaura_Botones(); }
  // The projection dialog's OK stores the default projection.
  testenv::AjustesGuardados ajustes_;
};

// The pattern of these tests: a script is registered for a dialog number first, then the modal
// call is made, and the script runs inside that call. Registering it afterwards would be too late,
// since the call returns only once the dialog has ended.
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
    // The refused OK is what changes the caller's text: texto ends as "" although the call answers
    // false. In the next case a Cancel with no OK before it leaves "7" alone.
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
  // The proposed text comes all selected: what is typed replaces it.
  guion.Act(125, [](Dialog& d) {
    // The characters go to the window system and not to control 1038, so they land where the
    // keyboard focus is. Without the initial selection the "7" would survive beside the "12". The
    // cast keeps a char above 127 from turning negative.
    for (const char c : std::string("12")) d.Windows().InjectChar(static_cast<unsigned char>(c));
    // The injected characters wait in the queue; they must be in the field before OK reads it.
    d.Windows().RunUntilIdle();
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(InputTextDialog("Line width", "Width", texto));
  EXPECT_EQ(texto, "12");
}

// The choice is a zero-based index over the buttons 1142, 1143 and 1144. Starting at 1 checks
// 1143, and pressing 1142 gives 0. With two texts the third button has nothing to offer and is
// hidden.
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
  // Cancel drops the press on 1143, so the index stays at the 0 of the confirmed round.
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
  // The name offered is the file's own, without folder and extension: "/tmp/tracks/Morning
  // climb.trk" gives "Morning climb". A plain OK takes it, and pressing 1116 first switches to the
  // active log.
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
  // The signs differ to show how decimals are dropped: the cut is towards zero, so 12.7 shows as
  // 12 and -3.9 as -3, where rounding down would give -4.
  vector2D desplazamiento(12.7, -3.9);
  guion.Act(159, [](Dialog& d) {
    EXPECT_EQ(d.ItemText(1046), "12");
    EXPECT_EQ(d.ItemText(1053), "-3");
    // Display and reading differ: the fields show whole numbers but accept decimals, so 100.5
    // comes back complete. Text that is no number, such as "x", is read as 0 and does not block
    // OK.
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

// A number beyond the range of a double (read as infinite) is no shift: the
// dialog stays open rather than move a map's calibration to infinity.
TEST_F(Pequenyos, MapShiftRefusesANumberBeyondRange) {
  Pantalla p(96);
  guitest::DialogScript guion;
  vector2D desplazamiento(1, 2);
  guion.Act(159, [](Dialog& d) {
    // Each value is tried in one field while the other holds a good number, then the other way
    // round, so that a check on a single field would not pass. Both signs are covered, since minus
    // infinity is no shift either.
    for (const char* fuera : {"1e999", "-1e999"}) {
      d.SetItemText(1046, "3");
      d.SetItemText(1053, fuera);
      d.Press(platform::kIdOk);
      EXPECT_FALSE(d.Ended()) << fuera;
      d.SetItemText(1046, fuera);
      d.SetItemText(1053, "4");
      d.Press(platform::kIdOk);
      EXPECT_FALSE(d.Ended()) << fuera;
    }
    // Only 1046 is set again. 1053 still holds the "4" of the loop's last half, which is why the
    // result is (5, 4) and not the initial (1, 2).
    d.SetItemText(1046, "5");
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Desplaza_Mapa(desplazamiento));
  EXPECT_DOUBLE_EQ(desplazamiento.x, 5);
  EXPECT_DOUBLE_EQ(desplazamiento.y, 4);
}

TEST_F(Pequenyos, SegmentDialogEditsTheRecordOfTheSegmentsFirstPoint) {
  Pantalla p(96);
  guitest::DialogScript guion;
  TVolGPS track(nullptr);
  for (int i = 0; i < 4; ++i) track.Nuevo_Punto();
  // Gives point 2 a segment record. The dialog is then asked about point 3 and must find this
  // record, because the values of a segment live in its first point and not in the point asked
  // about.
  track.puntos[2].Crea_Tramo();
  track.ancho = 3;
  // Creating points and changing the track may mark it as modified; clearing the mark makes the
  // later check prove that the dialog's OK set it.
  track.Desmarca_Modificado();
  // The segment has no width of its own: the field shows the track's, the one it is drawn with.
  guion.Act(165, [](Dialog& d) {
    EXPECT_EQ(d.ItemText(1046), "3");
    EXPECT_EQ(d.ItemText(1042), "");
    d.SetItemText(1046, "4");
    d.SetItemText(1042, "Glide");
    d.Press(platform::kIdOk);
  });
  ASSERT_TRUE(Dialogo_Tramo_Track(track, 3));
  ASSERT_NE(track.puntos[2].Tramo(), nullptr);
  EXPECT_EQ(track.puntos[2].Tramo()->ancho, 4);
  EXPECT_EQ(track.puntos[2].Tramo()->nombre, "Glide");
  EXPECT_TRUE(track.Esta_Modificado());
  // The first segment gets a record of its own when asked about; Cancel keeps it unset.
  guion.Act(165, [](Dialog& d) {
    d.SetItemText(1046, "9");
    d.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(Dialogo_Tramo_Track(track, 1));
  ASSERT_NE(track.puntos[0].Tramo(), nullptr);
  // -1 is the width of a segment that has none of its own and follows the track's. The typed 9 is
  // lost with the Cancel, although the record created on opening stays.
  EXPECT_EQ(track.puntos[0].Tramo()->ancho, -1);
  // OK on the width shown keeps the segment following the track's width.
  guion.Act(165, [](Dialog& d) {
    EXPECT_EQ(d.ItemText(1046), "3");
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Tramo_Track(track, 1));
  // The field showed 3, the track's width, and OK confirmed it unchanged. Storing that 3 would cut
  // the segment off from later changes of the track's width, so the record must keep -1.
  EXPECT_EQ(track.puntos[0].Tramo()->ancho, -1);
}

// The track may change while the dialog is open (a live track replaces its
// floating last point, which drops that point's segment record): what the
// user confirms goes into the segment as it is when the dialog ends.
TEST_F(Pequenyos, SegmentDialogWritesIntoTheSegmentAsItIsWhenItEnds) {
  Pantalla p(96);
  guitest::DialogScript guion;
  TVolGPS track(nullptr);
  for (int i = 0; i < 4; ++i) track.Nuevo_Punto();
  track.puntos[2].Crea_Tramo()->nombre = "Old";
  guion.Act(165, [&](Dialog& d) {
    EXPECT_EQ(d.ItemText(1042), "Old");
    // A pointer to the record taken when the dialog opened would now dangle, so the dialog has to
    // look the segment up again on OK. With no record left at point 2, the segment of point 3
    // begins at point 0, and "Glide" is written there.
    track.puntos[2] = TPuntVol();  // the segment's first point replaced, its record gone
    d.SetItemText(1042, "Glide");
    d.Press(platform::kIdOk);
  });
  ASSERT_TRUE(Dialogo_Tramo_Track(track, 3));
  ASSERT_NE(track.puntos[0].Tramo(), nullptr);
  EXPECT_EQ(track.puntos[0].Tramo()->nombre, "Glide");
  // A point that is gone when the dialog ends has no segment to take the values.
  guion.Act(165, [&](Dialog& d) {
    // Removes points 2 and 3 of the four, so index 3 no longer exists when OK is pressed. The call
    // must answer false in spite of the OK, and must not put "Lost" into the segment that remains.
    track.puntos.RemoveWhere([](int i, const TPuntVol&) { return i >= 2; });
    d.SetItemText(1042, "Lost");
    d.Press(platform::kIdOk);
  });
  EXPECT_FALSE(Dialogo_Tramo_Track(track, 3));
  EXPECT_EQ(track.puntos[0].Tramo()->nombre, "Glide");
}

// Boxes 1066, 1067 and 1077 switch the upper limit, the lower limit and the sound; 1070 and 1071
// are the edits of the two limits. The sound button 1012 is disabled while the sound is off.
TEST_F(Pequenyos, LimitsDialogSavesOnlyWhatIsSwitchedOn) {
  Pantalla p(96);
  guitest::DialogScript guion;
  TAlarmaCampo limites("Alarms");
  limites.campo = 4;
  limites.superior_activo = true;
  limites.limite_superior = 2500;
  limites.inferior_activo = true;
  limites.limite_inferior = 100;
  guion.Act(147, [](Dialog& d) {
    EXPECT_TRUE(d.IsChecked(1066));
    EXPECT_TRUE(d.IsChecked(1067));
    EXPECT_FALSE(d.IsChecked(1077));
    EXPECT_FALSE(d.Windows().IsEnabled(d.Item(1012)));
    // Turning the lower limit off disables its edit and empties nothing.
    d.Press(1067);
    EXPECT_FALSE(d.Windows().IsEnabled(d.Item(1071)));
    EXPECT_FALSE(d.ItemText(1071).empty());
    // A limit beyond the range of a double (read as infinite) is not stored:
    // the settings could not read it back as what was typed.
    d.SetItemText(1070, "1e999");
    d.Press(platform::kIdOk);
    EXPECT_FALSE(d.Ended());
    // The refused OK left the dialog open, so the same script can correct the value. The upper
    // limit is still switched on, which is why its number is checked.
    d.SetItemText(1070, "3000");
    d.Press(platform::kIdOk);
  });
  EXPECT_EQ(Dialogo_Limites_Campo(limites, 4), platform::kIdOk);
  EXPECT_TRUE(limites.superior_activo);
  EXPECT_FALSE(limites.inferior_activo);
  // Switching a limit off keeps its number in the object: inferior_activo is false but the 100
  // remains, ready for when the limit is switched on again.
  EXPECT_DOUBLE_EQ(limites.limite_inferior, 100);
  // A second object with the same name reads field 4 back from the settings. Equal texts show that
  // OK stored the alarm and did not merely change the object in memory.
  TAlarmaCampo leido("Alarms");
  leido.Lee_Alarma(4);
  EXPECT_EQ(leido.Texto(), limites.Texto());
  // Cancel saves nothing.
  guion.Act(147, [](Dialog& d) {
    d.SetItemText(1070, "1");
    d.Press(platform::kIdCancel);
  });
  EXPECT_EQ(Dialogo_Limites_Campo(limites, 4), platform::kIdCancel);
  EXPECT_NE(limites.limite_superior, 1);
}

TEST_F(Pequenyos, LimitsSoundIsChosenAmongSoundFilesOnly) {
  Pantalla p(96);
  guitest::DialogScript guion;
  const std::string carpeta = testenv::ScratchDir() + "sonidos/";
  std::filesystem::create_directories(carpeta);
  // The files hold a single letter and no sound, so the browser must choose what it lists by file
  // name. The script file is there to be left out.
  for (const char* f : {"beep.ogg", "alarm.wav", "run.sh"}) std::ofstream(carpeta + f) << "x";
  TAlarmaCampo limites("Alarms");
  limites.campo = 4;
  limites.sonido = (carpeta + "alarm.wav").c_str();
  guion.Act(147, [](Dialog& d) {
    EXPECT_EQ(d.ItemText(1069), "alarm.wav");
    d.Press(1077);  // sound on: a file is set already, nothing is asked
    // Opens the file browser, dialog 156, on top of this one, and returns when that has closed.
    // The script for 156 below runs inside this press, so the new file name can be checked on the
    // next line.
    d.Press(1012);
    EXPECT_EQ(d.ItemText(1069), "beep.ogg");
    d.Press(platform::kIdOk);
  });
  guion.Act(156, [](Dialog& d) {
    // A negative row means that the name is not in the list.
    EXPECT_LT(guitest::FileRow(d, "run.sh"), 0);
    guitest::ChooseRow("beep.ogg")(d);
  });
  EXPECT_EQ(Dialogo_Limites_Campo(limites, 4), platform::kIdOk);
  EXPECT_TRUE(limites.sonido_activo);
  // The field shows the bare file name, but the alarm keeps the full path, as it was given at the
  // start.
  EXPECT_EQ(limites.sonido, (carpeta + "beep.ogg").c_str());
}

TEST_F(Pequenyos, ProjectionDialogRefusesZonesOutsideTheirLimitsAndCancelKeepsTheHolder) {
  Pantalla p(96);
  guitest::DialogScript guion;
  TProyeccion holder;
  DString error;
  ASSERT_TRUE(holder.Lee_Texto("0,UTM,30,N,", error));
  int datum = 0;
  // Runs one refusal from start to end: OK brings up the message box, which the second script
  // entry answers, the dialog is still open after it, and Cancel closes it. The holder is then
  // written out as text to show that zone 30 survived.
  const auto refused = [&](const char* zona) {
    guion.Act(185, [zona](Dialog& d) {
      EXPECT_EQ(d.Id(), 185);
      d.SetItemText(3001, zona);
      d.Press(platform::kIdOk);
      EXPECT_FALSE(d.Ended());
      d.Press(platform::kIdCancel);
    });
    guion.Press(platform::kMessageBoxId, "Wrong value for Zone", platform::kIdOk);
    EXPECT_FALSE(Dialogo_Parametros_Proyeccion("Projection", holder, datum));
    DString t;
    holder.Escribe_Texto(t);
    EXPECT_EQ(t, "0,UTM,30,N,");
  };
  // UTM zones run from 1 to 60, so 0 and 61 are the nearest values outside on either side, and the
  // 60 below is the last one accepted.
  refused("0");
  refused("61");
  guion.Act(185, [](Dialog& d) {
    d.SetItemText(3001, "60");
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Parametros_Proyeccion("Projection", holder, datum));
  DString t;
  holder.Escribe_Texto(t);
  EXPECT_EQ(t, "0,UTM,60,N,");
}

TEST_F(Pequenyos, ProjectionChosenMeanwhileSelectsItsDatumAndCancelForgetsIt) {
  Pantalla p(96);
  guitest::DialogScript guion;
  TProyeccion holder;
  DString error;
  ASSERT_TRUE(holder.Lee_Texto("0,UTM,30,N,", error));
  int datum = 0;
  guion.Act(185, [](Dialog& d) {
    platform::ComboBox* proyecciones = d.Control<platform::ComboBox>(1018);
    ASSERT_NE(proyecciones, nullptr);
    // Rows are identified by their item data, the projection type, and not by position, so the
    // order of the list may change without breaking the test. For the same reason the grid is
    // searched for below.
    EXPECT_EQ(proyecciones->ItemData(proyecciones->CurSel()), kProyUTM);
    EXPECT_EQ(d.ItemText(3000), "Zone");
    int bng = -1;
    for (int i = 0; i < proyecciones->Count(); ++i)
      if (proyecciones->ItemData(i) == kProyBNG) bng = i;
    ASSERT_GE(bng, 0);
    proyecciones->SetCurSel(bng);
    // Setting the selection from code is followed here by the notification that a user's choice
    // would send; the dialog fills in the datum and rebuilds its rows in answer to it.
    d.Command(1018, platform::kCommandSelChange);
    EXPECT_EQ(d.Control<platform::ComboBox>(1026)->Text(), "Ord Srvy Grt Britn");
    // Item answers 0 for a control that does not exist: the zone's edit, 3001, was there for UTM
    // and is gone for the grid.
    EXPECT_EQ(d.Item(3001), 0u);  // the grid has no rows
    d.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(Dialogo_Parametros_Proyeccion("Projection", holder, datum));
  // The dialog had already switched its lists to the grid, so this shows that it works on values
  // of its own and hands the projection and datum over on OK.
  EXPECT_EQ(holder.Tipo(), kProyUTM);
  EXPECT_EQ(datum, 0);
  // The same with OK: the grid and its datum reach the caller.
  guion.Act(185, [](Dialog& d) {
    platform::ComboBox* proyecciones = d.Control<platform::ComboBox>(1018);
    for (int i = 0; i < proyecciones->Count(); ++i)
      if (proyecciones->ItemData(i) == kProyBNG) proyecciones->SetCurSel(i);
    d.Command(1018, platform::kCommandSelChange);
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Parametros_Proyeccion("Projection", holder, datum));
  EXPECT_EQ(holder.Tipo(), kProyBNG);
  DString nombre;
  // The datum comes back as an index into the list of datums, so it is turned into a name to
  // compare it with what the combo showed.
  ListaDatums().Nombre(nombre, datum);
  EXPECT_EQ(nombre, "Ord Srvy Grt Britn");
}

// Replaces the palette by three known colours, so that row numbers can be worked out from it. The
// palette outlives the fixture, so TearDown puts back the configured one; otherwise later tests
// would see these three colours.
class ColorChooser : public Pequenyos {
 protected:
  void SetUp() override {
    Pequenyos::SetUp();
    SetPalette("0000FF,00FF00,FF0000");
  }
  void TearDown() override {
    SetPalette(Config().Basic_Colors.Get().Text());
    Pequenyos::TearDown();
  }
};

TEST_F(ColorChooser, SegmentColourIsChosenFromThePaletteAtOnce) {
  Pantalla p(96);
  guitest::DialogScript guion;
  TVolGPS track(nullptr);
  for (int i = 0; i < 3; ++i) track.Nuevo_Punto();
  track.Pon_Color(0xFF0000);
  track.Desmarca_Modificado();
  guion.Act(165, [](Dialog& d) {
    // The press opens the colour chooser, dialog 152, whose script is registered below; the Cancel
    // on the next line is reached once the chooser has closed.
    d.Press(1138);
    d.Press(platform::kIdCancel);
  });
  guion.Act(152, [](Dialog& d) {
    // The segment has no colour of its own: it is drawn in the track's, which the chooser shows.
    EXPECT_EQ(d.Control<platform::ListView>(1045)->SelectedRow(), 2);
    // With no transparent row here, the rows are the palette's in order: the track's FF0000 is row
    // 2, and row 1 is 00FF00, the colour expected in the record.
    d.Control<platform::ListView>(1045)->Select(1);
    d.Press(platform::kIdOk);
  });
  // The colour stays although the segment dialog was cancelled: it was taken on the chooser's OK.
  EXPECT_FALSE(Dialogo_Tramo_Track(track, 1));
  ASSERT_NE(track.puntos[0].Tramo(), nullptr);
  EXPECT_EQ(track.puntos[0].Tramo()->color, 0x00FF00);
  EXPECT_TRUE(track.Esta_Modificado());
}

TEST_F(Pequenyos, ListChooserStaysOpenWithoutAChoice) {
  Pantalla p(96);
  guitest::DialogScript guion;
  Vector<DString> canales;
  canales.Add("Alps");
  canales.Add("Pyrenees");
  canales.Add("Rockies");
  guion.Act(187, [](Dialog& d) {
    platform::ComboBox* c = d.Control<platform::ComboBox>(1017);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CurSel(), -1);
    d.Press(platform::kIdOk);
    EXPECT_FALSE(d.Ended());
    c->SetCurSel(2);
    d.Press(platform::kIdOk);
  });
  // The answer is the zero-based index of the chosen text. The -1 passed in means that nothing is
  // selected at first, and OK is refused until something is.
  EXPECT_EQ(Dialogo_Elige_Lista(canales, "Channel:", "Tarvolin", -1), 2);
  guion.Act(187, [](Dialog& d) {
    EXPECT_EQ(d.Control<platform::ComboBox>(1017)->Text(), "Pyrenees");
    d.Press(platform::kIdCancel);
  });
  // Cancel answers -1 and not the preselected 1, so a caller cannot mistake it for a confirmed
  // choice.
  EXPECT_EQ(Dialogo_Elige_Lista(canales, "Channel:", "Tarvolin", 1), -1);
}

TEST_F(ColorChooser, RowsSelectTheColourOrTransparentAndOkWritesTheChoice) {
  Pantalla p(96);
  guitest::DialogScript guion;
  int color = 0x00FF00;
  uint8_t transparente = 0;
  guion.Act(152, [](Dialog& d) {
    platform::ListView* lista = d.Control<platform::ListView>(1045);
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->ItemCount(), 4);
    // Passing the transparent flag adds a row on top and moves the colours down by one: three
    // colours make four rows, and 00FF00, second in the palette, is row 2. Without the flag,
    // further down, rows and palette match again.
    EXPECT_EQ(lista->SelectedRow(), 2);
    lista->Select(0);
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Color(color, &transparente));
  EXPECT_EQ(transparente, 1);
  // Choosing transparent sets the flag and leaves the colour as it was.
  EXPECT_EQ(color, 0x00FF00);
  // A colour outside the palette selects no row, and OK then does nothing.
  color = 0x123456;
  guion.Act(152, [](Dialog& d) {
    platform::ListView* lista = d.Control<platform::ListView>(1045);
    EXPECT_EQ(lista->ItemCount(), 3);
    EXPECT_EQ(lista->SelectedRow(), -1);
    d.Press(platform::kIdOk);
    EXPECT_FALSE(d.Ended());
    lista->Select(2);
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Color(color, nullptr));
  EXPECT_EQ(color, 0xFF0000);
}


TEST_F(Pequenyos, PictureViewerFitsItsWindowToThePictureAndATapClosesIt) {
  Pantalla p(96);
  guitest::DialogScript guion;
  const std::string ancha = testenv::ScratchDir() + "ancha.bmp", chica = testenv::ScratchDir() + "chica.bmp";
  dlgtest::Escribe_Bmp(ancha, 1000, 500);
  dlgtest::Escribe_Bmp(chica, 20, 20);
  guion.Act(173, [&](Dialog& d) {
    platform::WindowSystem& ws = d.Windows();
    // The picture is scaled down to a width of 230 with its proportions kept: 1000 by 500 gives
    // 230 by 115.
    EXPECT_EQ(ws.ClientRect(d.Handle()), (platform::Rect{0, 0, 230, 115}));
    // Showing another picture while it is open reloads the open viewer.
    Muestra_Imagen(chica.c_str());
    // A small picture does not shrink the window to its own 20 by 20; the client area stays at 50
    // by 50, enough to be tapped.
    EXPECT_EQ(ws.ClientRect(d.Handle()), (platform::Rect{0, 0, 50, 50}));
    // Stylus input is given in screen coordinates, so the middle of the 50 by 50 client area has
    // to be converted first.
    const platform::Point punto = ws.ClientToScreen(d.Handle(), {25, 25});
    ws.InjectStylus(platform::InputKind::kStylusDown, punto.x, punto.y);
    ws.RunUntilIdle();
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), platform::kIdCancel);
  });
  Muestra_Imagen(ancha.c_str());
  // A file that is no picture shows why instead.
  guion.Act(173, [](Dialog& d) { d.Press(platform::kIdOk); }, "");
  Muestra_Imagen((testenv::ScratchDir() + "no_such.bmp").c_str());
}

TEST_F(Pequenyos, SymbolComboListsTheFolderByTitleAndSelectsTheNamedOne) {
  Pantalla p(96);
  guitest::DialogScript guion;
  const std::string carpeta = testenv::ScratchDir() + "simbolos/";
  std::filesystem::create_directories(carpeta);
  // The names test the filter and the titles: an extension in capitals still counts, a text file
  // is left out, and only the last extension is cut, so "Flag.old.bmp" becomes "Flag.old".
  for (const char* f : {"Flag.BMP", "anchor.bmp", "note.txt", "Flag.old.bmp"}) std::ofstream(carpeta + f) << "x";
  // A minimal dialog of the test's own with a single combo, so that the filling and reading of the
  // list are tested apart from the program's dialogs.
  const platform::DialogTemplate t{9001, "", {0, 0, 200, 80}, platform::kDialogDoneButton,
                                   {{platform::ControlKind::kComboList, 1017, {8, 8, 192, 30}, ""}}};
  guion.Act(9001, [](Dialog& d) { d.Press(platform::kIdOk); });
  DString leido;
  std::vector<std::string> filas;
  platform::DialogBox(p.Windows(), t, 0, [&](Dialog& d, platform::Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) Llena_Combo_Simbolos(d, 1017, carpeta.c_str(), "Flag.bmp", true);
    if (m.code == platform::kMsgCommand && platform::CommandId(m) == platform::kIdOk) {
      // The choice and the rows are copied while handling OK, when the combo still exists; after
      // DialogBox returns there is no control to read.
      Lee_Combo(d, 1017, leido);
      platform::ComboBox* c = d.Control<platform::ComboBox>(1017);
      for (int i = 0; i < c->Count(); ++i) filas.push_back(c->ItemText(i));
    }
    return 0;
  });
  // The order ignores case: a plain byte comparison would put "Flag" before "anchor". The
  // selection ignores it too, since "Flag.bmp" was asked for and the file is "Flag.BMP".
  EXPECT_EQ(filas, (std::vector<std::string>{"(no symbol)", "anchor", "Flag", "Flag.old"}));
  EXPECT_EQ(leido, "Flag");
}

TEST_F(Pequenyos, AboutBoxClosesOnATapAndTheSplashComesAndGoes) {
  Pantalla p(96);
  guitest::DialogScript guion;
  guion.Act(103, [](Dialog& d) {
    EXPECT_EQ(d.Id(), 103);
    // The about box says "Version" and names the system in the language's words.
    EXPECT_EQ(d.ItemText(1015), FormatLanguageText(LanguageText("ZarerADE", 353).Text(), "2.61").Text());
    EXPECT_EQ(d.ItemText(1145), FormatLanguageText(LanguageText("ZarerADE", 354).Text(), Texto_Sistema().Text()).Text());
    const platform::Point centro = d.Windows().ClientToScreen(d.Handle(), {100, 200});
    d.Windows().InjectStylus(platform::InputKind::kStylusDown, centro.x, centro.y);
    d.Windows().RunUntilIdle();
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), platform::kIdCancel);
  });
  AcercaDe(0);
  platform::WinHandle splash = 0;
  // Unlike the dialogs above, the splash does not block: the call returns with the window open and
  // its handle in the variable, so it is inspected directly and needs no script.
  CreateSplash(splash);
  ASSERT_NE(splash, 0u);
  Dialog* d = platform::DialogOf(p.Windows(), splash);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Caption(), "Tarvolin");
  // DestroySplash sets the caller's handle to 0, so a copy is needed to ask afterwards whether the
  // window has really gone.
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
    // The script runs later, inside the modal call, so it captures the name pointer by value; the
    // text itself must live until then, which the literals passed here do. The Cancel ends the
    // dialog, letting the modal call return.
    guion_.Act(id, [this, nombre](Dialog& d) {
      pantalla_.Foto(nombre);
      d.Press(platform::kIdCancel);
    });
  }

  // The screen is built from the test's parameter, 96 or 192, so one test body serves both
  // resolutions.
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
  // A third text brings the third button into the picture, which the two-text test above expects
  // hidden.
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

TEST_P(PequenyosFotos, GoldenListChooser) {
  Vector<DString> canales;
  canales.Add("Alps");
  canales.Add("Pyrenees");
  Foto_Y_Cancela(187, "lista");
  Dialogo_Elige_Lista(canales, "Select Language:", "Tarvolin", 1);
}

TEST_P(PequenyosFotos, GoldenSegment) {
  TVolGPS track(nullptr);
  for (int i = 0; i < 2; ++i) track.Nuevo_Punto();
  // The segment asked about, that of point 1, begins at point 0, so the name and width are put
  // there for the dialog to show.
  track.puntos[0].Crea_Tramo()->nombre = "Final glide";
  track.puntos[0].Tramo()->ancho = 3;
  Foto_Y_Cancela(165, "tramo");
  Dialogo_Tramo_Track(track, 1);
}

TEST_P(PequenyosFotos, GoldenProjection) {
  TProyeccion holder;
  DString error;
  ASSERT_TRUE(holder.Lee_Texto("0,UTM,30,S,", error));
  int datum = 0;
  Foto_Y_Cancela(185, "proyeccion");
  Dialogo_Parametros_Proyeccion("Map projection", holder, datum);
}

TEST_P(PequenyosFotos, GoldenColourChooser) {
  // This class does not derive from ColorChooser, so the test sets a palette itself and restores
  // the configured one at its end. A fixed palette keeps the golden independent of the settings.
  SetPalette("0000FF,00FF00,FF0000,00FFFF,FF00FF,777777");
  int color = 0x00FF00;
  uint8_t transparente = 0;
  Foto_Y_Cancela(152, "color");
  Dialogo_Color(color, &transparente);
  SetPalette(Config().Basic_Colors.Get().Text());
}

TEST_P(PequenyosFotos, GoldenPictureViewer) {
  const std::string ancha = testenv::ScratchDir() + "foto_ancha.bmp";
  dlgtest::Escribe_Bmp(ancha, 400, 200);
  Foto_Y_Cancela(173, "visor");
  Muestra_Imagen(ancha.c_str());
}

TEST_P(PequenyosFotos, GoldenFieldLimits) {
  TAlarmaCampo limites("Alarms");
  limites.superior_activo = true;
  limites.limite_superior = 1500;
  limites.sonido_activo = true;
  limites.sonido = "/sounds/alarm.wav";
  Foto_Y_Cancela(147, "limites");
  Dialogo_Limites_Campo(limites, 4);
}

TEST_P(PequenyosFotos, GoldenAbout) {
  // Foto_Y_Cancela is not used because the system's name has to be replaced before the picture is
  // taken: it differs between machines, and the golden would match on just one of them.
  guion_.Act(103, [this](Dialog& d) {
    d.SetItemText(1145, kSistemaFijo);
    pantalla_.Foto("acerca_de");
    d.Press(platform::kIdCancel);
  });
  AcercaDe(0);
}

TEST_P(PequenyosFotos, GoldenSplash) {
  platform::WinHandle splash = 0;
  CreateSplash(splash);
  Dialog* d = platform::DialogOf(pantalla_.Windows(), splash);
  ASSERT_NE(d, nullptr);
  d->SetItemText(1145, kSistemaFijo);
  // The splash is pictured from outside, while it is open; Foto drains the queue itself, so the
  // text just set is already drawn.
  pantalla_.Foto("splash");
  DestroySplash(splash);
}

// Runs each picture test at both resolutions that Pantalla knows. A further value here would need
// a screen size of its own there, as well as goldens with its suffix.
INSTANTIATE_TEST_SUITE_P(Dpi, PequenyosFotos, ::testing::Values(96, 192));

}  // namespace
