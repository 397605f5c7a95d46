// The waypoint property sheet driven page by page: the style page stores name
// and comment, the coordinate page the typed position (only on OK), the general
// page the proximity radius; a waypoint with a database id has its file saved
// at once, one without none; the attachments page opens an attachment through
// the viewer's opener and its rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/visor_base.h"
#include "elements/baliza.h"
#include "elements/fitxcont.h"
#include "graphics/map_view.h"
#include "elements/balizas.h"
#include "platform/clock.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/list_view.h"
#include "platform/popup_menu.h"
#include "platform/property_sheet.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/ui/file_browser_script.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/textos_idioma.h"
#include "ui/hoja_baliza.h"

namespace {

using platform::Dialog;

constexpr int kPaginaEstilo = 0, kPaginaCoordenadas = 1, kPaginaGeneral = 2;

class HojaBaliza : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    Config().Sistema.Set(1);
    ruta_ = testenv::ScratchDir() + "hoja_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wpt";
    fichero_.Pon_Nombre(ruta_.c_str());
    baliza_ = new TBaliza(&fichero_);
    baliza_->nombre = "Summit";
    baliza_->posicion.lon = 2.0;
    baliza_->posicion.lat = 41.0;
    baliza_->radio = 0;
    fichero_.Anyade_Baliza(baliza_);
    fichero_.Desmarca_Modificado();
  }
  void TearDown() override { dlgtest::Restaura_Botones(); }

  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
  TBalizas fichero_;
  TBaliza* baliza_ = nullptr;
  std::string ruta_;
};

// Types a position on the coordinate page and leaves it for the general page.
void Escribe_Posicion(Dialog& hoja, const char* lat, const char* lon) {
  ASSERT_TRUE(platform::SheetSelectPage(hoja, kPaginaCoordenadas));
  Dialog* p = platform::SheetPage(hoja, kPaginaCoordenadas);
  p->SetItemText(1060, lat);
  p->SetItemText(1061, lon);
  p->SetItemText(1058, "");
}

TEST_F(HojaBaliza, OkStoresEveryPageAndSavesNoFileWithoutDatabaseId) {
  guitest::DialogScript guion;
  guion.Act(platform::kPropertySheetId, [&](Dialog& hoja) {
    EXPECT_EQ(hoja.Caption(), "Waypoint properties");
    EXPECT_EQ(platform::SheetPageCount(hoja), 4);
    Dialog* estilo = platform::SheetPage(hoja, kPaginaEstilo);
    EXPECT_EQ(estilo->ItemText(1041), "Summit");
    estilo->SetItemText(1041, "North summit");
    estilo->SetItemText(1042, "cairn");
    Escribe_Posicion(hoja, "41.25N", "2.5E");
    ASSERT_TRUE(platform::SheetSelectPage(hoja, kPaginaGeneral));
    Dialog* general = platform::SheetPage(hoja, kPaginaGeneral);
    EXPECT_EQ(general->ItemText(1046), "") << "a radius of 0 shows empty";
    general->SetItemText(1046, "25");
    hoja.Press(platform::kIdOk);
  });
  EXPECT_TRUE(ShowElementProperties(baliza_, false, nullptr));
  EXPECT_EQ(baliza_->nombre, "North summit");
  EXPECT_EQ(baliza_->comentario, "cairn");
  EXPECT_DOUBLE_EQ(baliza_->posicion.lat, 41.25);
  EXPECT_DOUBLE_EQ(baliza_->posicion.lon, 2.5);
  EXPECT_EQ(baliza_->posicion.altitud, TBaliza::kSinAltitud);
  EXPECT_FLOAT_EQ(baliza_->radio, 25.0f);
  EXPECT_TRUE(fichero_.Esta_Modificado());
  EXPECT_FALSE(std::filesystem::exists(ruta_));
}

// Cancel keeps the old position; an emptied radius stores -1 (none).
TEST_F(HojaBaliza, CancelKeepsThePositionAndAnEmptyRadiusIsNone) {
  baliza_->radio = 40;
  guitest::DialogScript guion;
  guion.Act(platform::kPropertySheetId, [&](Dialog& hoja) {
    // A new waypoint's sheet names the file it goes to.
    EXPECT_EQ(hoja.Caption(), "New waypoint: hoja_CancelKeepsThePositionAndAnEmptyRadiusIsNone.wpt");
    Escribe_Posicion(hoja, "10N", "10E");
    ASSERT_TRUE(platform::SheetSelectPage(hoja, kPaginaGeneral));
    Dialog* general = platform::SheetPage(hoja, kPaginaGeneral);
    EXPECT_EQ(general->ItemText(1046), "40.0");
    general->SetItemText(1046, "");
    ASSERT_TRUE(platform::SheetSelectPage(hoja, kPaginaEstilo));
    hoja.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(ShowElementProperties(baliza_, true, nullptr));
  EXPECT_DOUBLE_EQ(baliza_->posicion.lat, 41.0);
  EXPECT_FLOAT_EQ(baliza_->radio, -1.0f);
}

// Numbers and degrees, minutes and seconds typed as users type them, without
// hemisphere letter: each field's own axis, the sign giving the hemisphere.
TEST_F(HojaBaliza, SignedNumbersAreReadOnTheirFieldsAxis) {
  const struct {
    const char *lat, *lon;
    double latitud, longitud;
  } filas[] = {{"57.55", "11.52", 57.55, 11.52},
               {"-33.8688", "-151.2093", -33.8688, -151.2093},
               {"\xE2\x88\x92" "33\xC2\xB0 52\xE2\x80\xB2 08\xE2\x80\xB3", "-2 10 26", -(33 + 52 / 60.0 + 8 / 3600.0),
                -(2 + 10 / 60.0 + 26 / 3600.0)}};
  for (const auto& f : filas) {
    SCOPED_TRACE(f.lat);
    guitest::DialogScript guion;
    guion.Act(platform::kPropertySheetId, [&](Dialog& hoja) {
      Escribe_Posicion(hoja, f.lat, f.lon);
      ASSERT_TRUE(platform::SheetSelectPage(hoja, kPaginaGeneral));
      hoja.Press(platform::kIdOk);
    });
    EXPECT_TRUE(ShowElementProperties(baliza_, false, nullptr));
    EXPECT_NEAR(baliza_->posicion.lat, f.latitud, 1e-9);
    EXPECT_NEAR(baliza_->posicion.lon, f.longitud, 1e-9);
  }
}

// A position that does not read keeps the coordinate page.
TEST_F(HojaBaliza, BadCoordinatesKeepTheirPage) {
  guitest::DialogScript guion;
  guion.Act(platform::kPropertySheetId, [&](Dialog& hoja) {
    Escribe_Posicion(hoja, "41.25x", "2.5E");
    EXPECT_FALSE(platform::SheetSelectPage(hoja, kPaginaGeneral));
    EXPECT_EQ(platform::SheetCurrentPage(hoja), kPaginaCoordenadas);
    hoja.Press(platform::kIdCancel);
  });
  guion.Press(167, "Error in the coordinates", platform::kIdOk);
  EXPECT_FALSE(ShowElementProperties(baliza_, false, nullptr));
  EXPECT_DOUBLE_EQ(baliza_->posicion.lat, 41.0);
}

// The style page: a symbol chosen in the combo is the waypoint's at once, the
// "no symbol" entry clears it, and on leaving the page the style becomes the
// one new waypoints get.
TEST_F(HojaBaliza, ChosenSymbolBecomesTheDefaultForNewWaypoints) {
  const std::string carpeta = testenv::ScratchDir() + "simbolos_hoja/";
  std::filesystem::create_directories(carpeta);
  for (const char* f : {"Flag.bmp", "Star.bmp"}) std::ofstream(carpeta + f) << "x";
  Config().IconosBalizas_Combo_2.Set(carpeta.c_str());
  baliza_->Pon_Simbolo("Flag");
  baliza_->color_texto = 0x123456;
  const auto elige = [](Dialog& estilo, const char* simbolo) {
    platform::ComboBox* c = estilo.Control<platform::ComboBox>(1017);
    c->SetCurSel(c->FindStringExact(simbolo));
    estilo.Command(1017, platform::kCommandSelChange);
  };
  guitest::DialogScript guion;
  guion.Act(platform::kPropertySheetId, [&](Dialog& hoja) {
    Dialog* estilo = platform::SheetPage(hoja, kPaginaEstilo);
    EXPECT_EQ(estilo->Control<platform::ComboBox>(1017)->Text(), "Flag");
    elige(*estilo, "(no symbol)");
    EXPECT_EQ(baliza_->nombre_simbolo, "");
    elige(*estilo, "Star");
    EXPECT_EQ(baliza_->nombre_simbolo, "Star");
    ASSERT_TRUE(platform::SheetSelectPage(hoja, kPaginaGeneral));
    hoja.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(ShowElementProperties(baliza_, false, nullptr));
  EXPECT_EQ(Config().Simbolo.Get(), "Star");
  EXPECT_EQ(Config().Color.Value(), 0x123456);
  Config().Simbolo.Set("Waypoint");
  Config().Color.Set(0x0000FF);
  Config().IconosBalizas_Combo_2.Set(".");
}

// A database waypoint: its file is saved at once, whatever the sheet's answer.
TEST_F(HojaBaliza, DatabaseWaypointSavesItsFileAtOnce) {
  baliza_->id_base_datos = "wp-17";
  guitest::DialogScript guion;
  guion.Act(platform::kPropertySheetId, [&](Dialog& hoja) {
    Escribe_Posicion(hoja, "41.5N", "2.75E");
    ASSERT_TRUE(platform::SheetSelectPage(hoja, kPaginaEstilo));
    hoja.Press(platform::kIdCancel);
  });
  EXPECT_TRUE(ShowElementProperties(baliza_, false, nullptr));
  EXPECT_DOUBLE_EQ(baliza_->posicion.lat, 41.5);
  ASSERT_TRUE(std::filesystem::exists(ruta_));
  EXPECT_NE(testenv::FileText(ruta_).find("Summit"), std::string::npos);
  EXPECT_FALSE(fichero_.Esta_Modificado());
}

// The viewer of the attachment tests: pictures it is asked to show and the
// questions it is asked are recorded; every question is answered Yes.
class VisorAdjuntos : public TVisor_Tarvolin_Comun {
 public:
  VisorAdjuntos() : TVisor_Tarvolin_Comun(&vista_) {
    Abridor().lanzador = [this](const std::string& path, DString&) {
      lanzados.push_back(path);
      return true;
    };
  }
  void Quita_Elemento(TElementoGPS*) override {}
  void Actualiza_Interfaz() override {}
  void Dibuja() override {}
  int Mensaje(const DString& texto, const DString&, int) override {
    mensajes.push_back(texto.Text());
    return platform::kIdYes;
  }
  TChartBase* Abre_Mapa(const char*, int, bool, bool) override { return nullptr; }
  bool Guarda_Espacio_Trabajo(const DString&) override { return true; }
  void Muestra_Imagen_Adjunta(TVecFitxCont*, const DString& fichero, int, const DString& nombre) override {
    imagenes.push_back(std::string(fichero.Text()) + "|" + nombre.Text());
  }
  std::vector<std::string> lanzados;  // the files handed to the desktop
  std::vector<std::string> mensajes, imagenes;

 private:
  IDC_Tarvolin vista_;
};

TEST_F(HojaBaliza, TheAttachmentsPageOpensAnAttachmentThroughTheViewersOpenerAndItsRules) {
  const std::string carpeta = testenv::ScratchDir() + "adjuntos_hoja/";
  std::filesystem::create_directories(carpeta);
  std::ofstream(carpeta + "foto.png") << "png";
  std::ofstream(carpeta + "plano.pdf") << "%PDF-1.4";
  std::ofstream(carpeta + "plano2.pdf") << "#!/bin/sh\necho run\n";  // a script under a document's name
  baliza_->adjuntos = new TVecFitxCont(baliza_);
  for (const char* f : {"foto.png", "plano.pdf", "plano2.pdf"}) baliza_->adjuntos->Anyade((carpeta + f).c_str());
  VisorAdjuntos visor;
  platform::ManualClock reloj;
  platform::ScopedClock con_reloj(reloj);
  int menus = 0;
  std::vector<std::string> captions;
  guitest::DialogScript guion;
  guion.Act(platform::kPropertySheetId, [&](Dialog& hoja) {
    ASSERT_TRUE(platform::SheetSelectPage(hoja, 3));
    Dialog& p = *platform::SheetPage(hoja, 3);
    auto* lista = p.Control<platform::ListView>(1045);
    ASSERT_EQ(lista->ItemCount(), 3);
    // A double tap on the picture: the viewer shows it, named by the waypoint.
    const platform::Rect r = lista->SubItemRect(0, 0);
    const platform::Point punto = windows_.ClientToScreen(lista->handle, {r.left + 20, (r.top + r.bottom) / 2});
    for (int i = 0; i < 2; ++i) {
      windows_.InjectStylus(platform::InputKind::kStylusDown, punto.x, punto.y);
      windows_.InjectStylus(platform::InputKind::kStylusUp, punto.x, punto.y);
      windows_.RunUntilIdle();
    }
    EXPECT_EQ(visor.imagenes, std::vector<std::string>{carpeta + "foto.png|Summit"});
    // 2000 on the document: asked first, then handed to the desktop.
    lista->Select(1);
    p.Command(2000);
    ASSERT_EQ(visor.lanzados.size(), 1u);
    EXPECT_EQ(visor.lanzados[0], carpeta + "plano.pdf");
    // The script is refused whatever its name says, and nothing is started.
    lista->Select(2);
    p.Command(2000);
    EXPECT_EQ(visor.lanzados.size(), 1u);
    ASSERT_EQ(visor.mensajes.size(), 2u);
    EXPECT_NE(visor.mensajes[1].find("plano2.pdf"), std::string::npos) << visor.mensajes[1];
    // A hold on a row opens the page's menu (its captions read, then dismissed).
    display_.SetIdleHook([&] {
      for (platform::WinHandle h : windows_.TopLevelWindows())
        if (const platform::MenuRef menu = platform::ShownPopupMenu(windows_, h)) {
          ++menus;
          for (size_t i = 0; i < menu->Count(); ++i)
            captions.push_back(platform::DrawnMenuCaption(menu->Item(i).text).text);
          windows_.InjectKey(platform::kKeyEscape, true);
          windows_.InjectKey(platform::kKeyEscape, false);
          return;
        }
      reloj.Advance(50);
    });
    windows_.InjectStylus(platform::InputKind::kStylusDown, punto.x, punto.y);
    windows_.RunUntilIdle();
    windows_.InjectStylus(platform::InputKind::kStylusUp, punto.x, punto.y);
    windows_.RunUntilIdle();
    display_.SetIdleHook(nullptr);
    hoja.Press(platform::kIdOk);
  });
  EXPECT_TRUE(ShowElementProperties(baliza_, false, &visor));
  EXPECT_EQ(menus, 1);
  // Open, add and delete, each captioned with a text of the language file.
  EXPECT_EQ(captions.size(), 3u);
  const std::set<std::string> textos = uitest::Textos_Idioma();
  for (const std::string& c : captions) EXPECT_TRUE(uitest::Del_Idioma(textos, c)) << "\"" << c << "\"";
  std::filesystem::remove_all(carpeta);
}

}  // namespace

// The attachments page of a waypoint without attachments shows a button that
// adds one: a tap on it asks for the file beside the waypoint's file, and the
// chosen file is listed and kept, the waypoint modified.
TEST_F(HojaBaliza, TheAttachmentsPageAddsAFileByItsButton) {
  const std::string nombre = "hoja_plano_nuevo.txt";
  std::ofstream(testenv::ScratchDir() + nombre) << "plan";
  VisorAdjuntos visor;
  std::string boton;
  guitest::DialogScript guion;
  guion.Act(platform::kPropertySheetId, [&](Dialog& hoja) {
    ASSERT_TRUE(platform::SheetSelectPage(hoja, 3));
    Dialog& p = *platform::SheetPage(hoja, 3);
    ASSERT_EQ(p.Control<platform::ListView>(1045)->ItemCount(), 0);
    const platform::WinHandle h = p.Item(2002);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(windows_.IsVisible(h));
    boton = windows_.Text(h);
    const platform::Rect r = windows_.ScreenRect(h);
    const platform::Point centro{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    windows_.InjectStylus(platform::InputKind::kStylusDown, centro.x, centro.y);
    windows_.InjectStylus(platform::InputKind::kStylusUp, centro.x, centro.y);
    windows_.RunUntilIdle();
    auto* lista = p.Control<platform::ListView>(1045);
    ASSERT_EQ(lista->ItemCount(), 1);
    EXPECT_EQ(lista->ItemText(0), nombre);
    hoja.Press(platform::kIdOk);
  });
  guion.Act(156, guitest::ChooseRow(nombre));
  EXPECT_TRUE(ShowElementProperties(baliza_, false, &visor));
  EXPECT_EQ(boton, "Add...");
  ASSERT_NE(baliza_->adjuntos, nullptr);
  ASSERT_EQ(baliza_->adjuntos->Count(), 1);
  EXPECT_EQ(baliza_->adjuntos->At(0)->Ruta(), (testenv::ScratchDir() + nombre).c_str());
  EXPECT_TRUE(baliza_->Esta_Modificado());
}
