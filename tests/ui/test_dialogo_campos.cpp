// The element field editor (dialog 143) on a waypoint file of three waypoints:
// each value kind edited as a person would (the text input, the yes/no and
// choice drop-downs, the colour chooser, the coordinate entry) goes into the
// waypoint at once; the sibling bar steps through the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "elements/balizas.h"
#include "elements/baliza.h"
#include "elements/fitxcont.h"
#include "graphics/rgb565.h"
#include "tests/common/test_env.h"
#include <fstream>
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/list_view.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/common/dialog_script.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/file_browser_script.h"
#include "ui/dialogo_campos.h"

namespace {

using platform::Dialog;

constexpr int kLista = 1045, kOpciones = 1018, kSiguiente = 1164, kAnterior = 1165, kPosicion = 1166;

class Campos : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    for (const char* nombre : {"Alpha", "Bravo", "Charlie"}) {
      auto* b = new TBaliza(&fichero_);
      b->nombre = nombre;
      b->posicion.lon = 2.0;
      b->posicion.lat = 41.0;
      fichero_.Anyade_Baliza(b);
    }
    fichero_.Desmarca_Modificado();
  }
  void TearDown() override { dlgtest::Restaura_Botones(); }

  TBaliza* Baliza(int i) { return fichero_.Retorna_Baliza(i); }

  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
  TBalizas fichero_;
};

// The row of a field id, -1 when the list has none.
int Fila(Dialog& d, int campo) { return d.Control<platform::ListView>(kLista)->FindParam(campo); }

std::string Valor(Dialog& d, int campo) { return d.Control<platform::ListView>(kLista)->ItemText(Fila(d, campo), 1); }

void Doble_Toque(Dialog& d, int campo) {
  platform::ListViewNotify n;
  n.header = {d.Item(kLista), kLista, platform::kNotifyDoubleClick};
  n.row = Fila(d, campo);
  d.Windows().Send(d.Handle(), platform::kMsgNotify, kLista, reinterpret_cast<intptr_t>(&n));
}

void Elige(Dialog& d, const std::string& texto) {
  platform::ComboBox* combo = d.Control<platform::ComboBox>(kOpciones);
  ASSERT_TRUE(d.Windows().IsVisible(d.Item(kOpciones)));
  combo->SetCurSel(combo->FindStringExact(texto));
  d.Command(kOpciones, platform::kCommandSelChange);
}

TEST_F(Campos, EachValueKindEditsTheWaypointAtOnce) {
  TBaliza* b = Baliza(1);
  b->color_texto = 0x0000FF;
  guitest::DialogScript guion;
  guion.Act(143, [&](Dialog& d) {
    EXPECT_EQ(d.ItemText(platform::kIdCancel), "&Close");
    EXPECT_EQ(Valor(d, 701), "Bravo");
    // Text (701): the input dialog proposes the value; Cancel changes nothing.
    Doble_Toque(d, 701);
    EXPECT_EQ(b->nombre, "Bravo");
    Doble_Toque(d, 701);
    EXPECT_EQ(b->nombre, "Bravo Two");
    EXPECT_EQ(Valor(d, 701), "Bravo Two");
    // Yes/no (718): the drop-down opens on No for 0, a choice is stored at once.
    b->etiqueta = 0;
    Doble_Toque(d, 718);
    EXPECT_EQ(d.Control<platform::ComboBox>(kOpciones)->Text(), "No");
    Elige(d, "Yes");
    EXPECT_EQ(b->etiqueta & TBaliza::kVerNombre, TBaliza::kVerNombre);
    EXPECT_EQ(Valor(d, 718), "Yes");
    // The list getting the focus back ends the drop-down.
    platform::ListViewNotify foco;
    foco.header = {d.Item(kLista), kLista, platform::kNotifySetFocus};
    d.Windows().Send(d.Handle(), platform::kMsgNotify, kLista, reinterpret_cast<intptr_t>(&foco));
    EXPECT_FALSE(d.Windows().IsVisible(d.Item(kOpciones)));
    // A choice list (711, label placement): the current entry selected, another stored.
    Doble_Toque(d, 711);
    EXPECT_EQ(d.Control<platform::ComboBox>(kOpciones)->CurSel(), b->posicion_texto);
    Elige(d, d.Control<platform::ComboBox>(kOpciones)->ItemText(3));
    EXPECT_EQ(b->posicion_texto, 3);
    // Colour (708): the chooser's Cancel keeps the colour.
    Doble_Toque(d, 708);
    EXPECT_EQ(b->color_texto, 0x0000FFu);
    // Position (705): the coordinate entry writes the waypoint's position.
    Doble_Toque(d, 705);
    EXPECT_DOUBLE_EQ(b->posicion.lat, -12.5);
    d.Press(platform::kIdCancel);
  });
  guion.Act(125, [](Dialog& d) { d.Press(platform::kIdCancel); });
  guion.Type(125, 1038, "Bravo Two");
  guion.Act(152, [](Dialog& d) { d.Press(platform::kIdCancel); });
  guion.Act(145, [](Dialog& d) {
    d.SetItemText(1060, "12.5S");
    d.SetItemText(1061, "2E");
    d.Press(platform::kIdOk);
  });
  Config().Sistema.Set(1);
  EXPECT_FALSE(Dialogo_Puntos_Track(b, nullptr, {}));
  // Close ends the dialog; the edits stand.
  EXPECT_EQ(b->nombre, "Bravo Two");
  EXPECT_TRUE(fichero_.Esta_Modificado());
}

// Attachments (717) go through their own dialog: the first one added makes
// the waypoint's list, a deleted one leaves it; the row shows the names.
TEST_F(Campos, AttachmentsAreAddedAndDeletedInTheirDialog) {
  TBaliza* b = Baliza(0);
  const std::string foto = testenv::ScratchDir() + "cairn.jpg";
  std::ofstream(foto) << "jpeg";
  fichero_.Pon_Nombre((testenv::ScratchDir() + "campos.wpt").c_str());
  guitest::DialogScript guion;
  guion.Act(143, [&](Dialog& d) {
    EXPECT_EQ(Valor(d, 717), "");
    Doble_Toque(d, 717);
    EXPECT_NE(Valor(d, 717).find("cairn.jpg"), std::string::npos);
    Doble_Toque(d, 717);
    EXPECT_EQ(Valor(d, 717), "");
    d.Press(platform::kIdOk);
  });
  guion.Act(169, [&](Dialog& d) {
    d.Command(2002);
    EXPECT_EQ(d.Control<platform::ListView>(kLista)->ItemText(0), "cairn.jpg");
    d.Press(platform::kIdOk);
  });
  guion.Act(156, guitest::ChooseRow("cairn.jpg"));
  guion.Act(169, [&](Dialog& d) {
    d.Control<platform::ListView>(kLista)->Select(0);
    d.Command(2001);
    EXPECT_EQ(d.Control<platform::ListView>(kLista)->ItemCount(), 0);
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Puntos_Track(b, nullptr, {}));
  ASSERT_NE(b->adjuntos, nullptr);
  EXPECT_EQ(b->adjuntos->Count(), 0);
  EXPECT_TRUE(fichero_.Esta_Modificado());
}

// A colour field's value cell shows the colour; a transparent background its word.
TEST_F(Campos, ColourCellsShowTheirColour) {
  TBaliza* b = Baliza(0);
  b->color_texto = 0x00FF00;  // green, 0x00BBGGRR
  b->texto_transparente = 1;
  guitest::DialogScript guion;
  guion.Act(143, [&](Dialog& d) {
    platform::ListView* lista = d.Control<platform::ListView>(kLista);
    const auto pixel = [&](int campo) {
      lista->EnsureVisible(Fila(d, campo));
      d.Windows().RunUntilIdle();
      const platform::Rect c = lista->SubItemRect(Fila(d, campo), 1);
      const platform::Point p = d.Windows().ClientToScreen(d.Item(kLista), {c.left + 4, c.top + 4});
      return d.Windows().ScreenSurface().At(p.x, p.y);
    };
    EXPECT_EQ(pixel(708), Rgb565(0x00FF00u));
    EXPECT_EQ(Valor(d, 709), "Transparent");
    EXPECT_NE(pixel(709), Rgb565(0u));
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Puntos_Track(b, nullptr, {}));
}

// A symbol cell shows the symbol's picture at its left, scaled down to the
// cell's height with its proportions, and the file's title beside it, over the
// editor's background colour.
TEST_F(Campos, SymbolCellsShowTheSymbolsPictureAndTitle) {
  const std::string carpeta = testenv::ScratchDir() + "simbolos_campos/";
  std::filesystem::create_directories(carpeta);
  // Blue left half; the orange right half is the symbol's transparent colour.
  dlgtest::Escribe_Bmp(carpeta + "Cumbre.bmp", 20, 80);
  const DString antes = Config().IconosBalizas_Combo_2.Get();
  Config().IconosBalizas_Combo_2.Set(carpeta.c_str());
  TBaliza* b = Baliza(0);
  b->nombre_simbolo = "Cumbre";
  guitest::DialogScript guion;
  guion.Act(143, [&](Dialog& d) {
    platform::ListView* lista = d.Control<platform::ListView>(kLista);
    lista->EnsureVisible(Fila(d, 703));
    d.Windows().RunUntilIdle();
    const platform::Rect c = lista->SubItemRect(Fila(d, 703), 1);
    const auto pixel = [&](int x, int y) {
      const platform::Point p = d.Windows().ClientToScreen(d.Item(kLista), {c.left + x, c.top + y});
      return d.Windows().ScreenSurface().At(p.x, p.y);
    };
    const int alto = c.Height(), ancho = 20 * alto / 80;
    EXPECT_EQ(pixel(2 + 1, 0), platform::MakeRgb565(0x20, 0x60, 0xC0)) << "the whole height";
    EXPECT_EQ(pixel(2 + 1, alto - 1), platform::MakeRgb565(0x20, 0x60, 0xC0));
    EXPECT_EQ(pixel(2 + ancho + 1, alto / 2), Rgb565(12500670u)) << "the picture is no wider than its proportion";
    EXPECT_EQ(pixel(c.Width() - 2, 1), Rgb565(12500670u));
    int tinta = 0;  // the title's dark pixels right of the picture
    for (int x = ancho + 4; x < c.Width(); ++x)
      for (int y = 0; y < alto; ++y) tinta += pixel(x, y) == platform::MakeRgb565(0, 0, 0);
    EXPECT_GT(tinta, 10);
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Puntos_Track(b, nullptr, {}));
  Config().IconosBalizas_Combo_2.Set(antes);
  std::filesystem::remove_all(carpeta);
}

// The sibling bar: position and count, previous disabled on the first, next
// on the last; each step selects the waypoint shown.
TEST_F(Campos, SiblingBarStepsThroughTheFile) {
  std::vector<TElementoGPS*> seleccionados;
  guitest::DialogScript guion;
  const struct {
    int boton;
    std::string posicion, nombre;
    bool anterior, siguiente;
  } pasos[] = {
      {0, "1/3", "Alpha", false, true},
      {kSiguiente, "2/3", "Bravo", true, true},
      {kSiguiente, "3/3", "Charlie", true, false},
      {kSiguiente, "3/3", "Charlie", true, false},  // nothing past the end
      {kAnterior, "2/3", "Bravo", true, true},
  };
  guion.Act(143, [&](Dialog& d) {
    for (const auto& p : pasos) {
      SCOPED_TRACE(p.posicion + " " + p.nombre);
      if (p.boton != 0) d.Command(p.boton);
      EXPECT_EQ(d.ItemText(kPosicion), p.posicion);
      EXPECT_EQ(Valor(d, 701), p.nombre);
      EXPECT_EQ(d.Windows().IsEnabled(d.Item(kAnterior)), p.anterior);
      EXPECT_EQ(d.Windows().IsEnabled(d.Item(kSiguiente)), p.siguiente);
    }
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Puntos_Track(Baliza(0), nullptr, [&](TElementoGPS* e) { seleccionados.push_back(e); }));
  EXPECT_EQ(seleccionados, (std::vector<TElementoGPS*>{Baliza(1), Baliza(2), Baliza(1)}));
}

// Without a parent, or as the only child, there is no sibling bar.
TEST_F(Campos, NoSiblingBarAloneOrOnlyChild) {
  TBaliza suelta;
  suelta.nombre = "Loose";
  TBalizas uno;
  auto* unica = new TBaliza(&uno);
  uno.Anyade_Baliza(unica);
  for (TBaliza* b : {&suelta, unica}) {
    guitest::DialogScript guion;
    guion.Act(143, [](Dialog& d) {
      for (int id : {kPosicion, kAnterior, kSiguiente}) EXPECT_FALSE(d.Windows().IsVisible(d.Item(id))) << id;
      d.Press(platform::kIdOk);
    });
    EXPECT_TRUE(Dialogo_Puntos_Track(b, nullptr, {}));
  }
}

}  // namespace
