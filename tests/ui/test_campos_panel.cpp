// The data-field panel: the grid rule, value texts fitted by FreeType's
// measures of Liberation Sans, alarms gated by the fleet that queue their sound,
// the panel's menu, and its pictures at 96 and 192 DPI.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"
#include "devices/datos_gps_actual.h"
#include "elements/baliza.h"
#include "platform/clock.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "elements/vector_comandas.h"
#include "graphics/dib.h"
#include "graphics/font.h"
#include "graphics/idc_var.h"
#include "graphics/screen_snapshot.h"
#include "live/avisos_ruta.h"
#include "live/thread_pitidos.h"
#include "services/config.h"
#include "tests/common/ajustes_guardados.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/fijos_prueba.h"
#include "ui/frame_campos.h"
#include "ui/visor_campo.h"
#include "ui/ventana_paneles.h"

namespace {

using namespace platform;

constexpr int kMemoriaLibre = 80;  // a field whose value the test model gives

class Modelo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
  uint64_t memoria = 0;

 protected:
  bool Memoria_Libre(uint64_t& bytes) override {
    bytes = memoria;
    return true;
  }
};

class Permiso : public TPermisoCampos {
 public:
  bool Comando_Permitido(int) override { return permitido; }
  bool permitido = true;
};

// Counts the sounds the sound thread opens the output for.
class Captura : public AudioOut {
 public:
  explicit Captura(std::atomic<int>& abiertos) : abiertos_(abiertos) {}
  bool Open(const AudioFormat&, std::string&) override {
    ++abiertos_;
    return true;
  }
  bool Write(const int16_t*, size_t) override { return true; }
  size_t Pending() override { return 0; }
  void Discard() override {}
  void Close() override {}

 private:
  std::atomic<int>& abiertos_;
};

class CamposPanel : public ::testing::Test {
 protected:
  // The panels' field lists these tests set go back for the tests after them.
  testenv::AjustesGuardados ajustes_;
  void SetUp() override {
    dlgtest::CargaEntorno();
    Config().Vision_Nocturna.Set(false);
    Config().GPRS_Sending_Config_Ok.Set(false);
  }
  // The dialogs' tests expect the built-in button texts back.
  void TearDown() override { dlgtest::Restaura_Botones(); }
  void Tres_Fijos(double t0) { uitest::Tres_Fijos(modelo_, t0); }
  TServiciosPanelesBasicos servicios_;
  Modelo modelo_;
};

TEST_F(CamposPanel, CellsShareTheRowOrTheGridByTheRule) {
  struct Caso {
    bool rejilla;
    int n;
    RectI area;
    std::vector<int> por_fila;
  } const casos[] = {
      {true, 8, {0, 0, 320, 160}, {3, 3, 2}},      // landscape: 3 rows below 10 cells
      {true, 10, {0, 0, 320, 160}, {3, 3, 2, 2}},  // from 10 on, 4 rows; the first rows take the extra
      {true, 9, {0, 0, 320, 160}, {3, 3, 3}},
      {true, 7, {0, 0, 160, 320}, {3, 2, 2}},      // portrait: 3 rows below 8 cells
      {true, 8, {0, 0, 160, 320}, {2, 2, 2, 2}},
      {true, 2, {0, 0, 320, 160}, {1, 1}},
      {false, 5, {0, 0, 240, 34}, {5}},
      {false, 0, {0, 0, 240, 34}, {}},
  };
  for (const Caso& c : casos) {
    const std::vector<RectI> r = Distribuye_Celdas(c.rejilla, c.n, c.area);
    ASSERT_EQ(static_cast<int>(r.size()), c.n);
    std::vector<int> por_fila;
    for (size_t i = 0; i < r.size(); ++i) {
      if (i == 0 || r[i].top != r[i - 1].top) por_fila.push_back(0);
      ++por_fila.back();
    }
    EXPECT_EQ(por_fila, c.por_fila) << c.n << " cells in " << c.area.Width() << "x" << c.area.Height();
    // The cells tile the area: rows end to end, cells in a row end to end.
    for (size_t i = 0; i < r.size(); ++i) {
      const bool empieza_fila = i == 0 || r[i].top != r[i - 1].top;
      EXPECT_EQ(r[i].left, empieza_fila ? c.area.left : r[i - 1].right);
      if (i + 1 == r.size() || r[i + 1].top != r[i].top) EXPECT_EQ(r[i].right, c.area.right);
    }
    if (!r.empty()) EXPECT_EQ(r.back().bottom, c.area.bottom);
  }
  // Truncated edges: 3 rows of 160 pixels at 53.33 each.
  const std::vector<RectI> r = Distribuye_Celdas(true, 3, {0, 0, 320, 160});
  EXPECT_EQ(r[1], (RectI{0, 53, 320, 106}));
  EXPECT_EQ(r[2], (RectI{0, 106, 320, 160}));
}

// The font drawn is one step below the first that fits, and every text drawn
// fits its box as FreeType measures it.
TEST_F(CamposPanel, ValueTextsFitTheirCellsByFreeTypesMeasures) {
  struct Caso {
    const char* texto;
    int ancho, alto;
    unsigned formato;
    bool pequenya;
  } const casos[] = {
      {"1234", 106, 42, kDtBottom, false}, {"1234", 320, 160, kDtBottom, false}, {"88.5", 40, 20, kDtBottom, false},
      {"12:34:56", 80, 30, kDtBottom, true}, {"N 42.000\nE 1.500", 106, 50, 0, false},
      {"E 1\nN 42.00012345", 106, 50, 0, false},  // the second line is the wider one
      {"A very long text!", 100, 40, kDtWordBreak, true}, {"W", 8, 8, kDtBottom, false},  // nothing fits
  };
  TFrame_Visor_Campo celda(nullptr, kMemoriaLibre, nullptr);
  for (const Caso& c : casos) {
    TFrame_Visor_Campo nueva(nullptr, kMemoriaLibre, nullptr);
    DString texto = c.texto;
    const TAjusteTexto a = nueva.Ajusta(texto, RectI(0, 0, c.ancho, c.alto), c.formato, c.pequenya);
    ASSERT_GE(a.indice, 0);
    EXPECT_GE(a.indice, c.pequenya ? 4 : 0);
    const int siguiente = kAlturasValor[a.indice + 1];
    EXPECT_EQ(a.altura, siguiente != 0 ? siguiente : kAlturasValor[a.indice]) << c.texto;
    EXPECT_EQ(a.peso, a.altura >= 12 ? 700 : 400);
    const auto fuente = TFont::Create(FontRequest{"Arial", a.altura, a.peso});
    ASSERT_TRUE(fuente);
    int ancho = 0, lineas = 1;
    for (const char *p = texto.Text(), *q = p;; ++q)
      if (*q == '\n' || *q == '\0') {
        ancho = std::max(ancho, fuente->TextWidth(p, static_cast<int>(q - p)));
        if (*q == '\0') break;
        ++lineas;
        p = q + 1;
      }
    if (std::string(c.texto) == "W") {
      // Too small for any height: the smallest one, not the larger default.
      EXPECT_EQ(a.altura, 10);
      continue;
    }
    EXPECT_LE(ancho, a.rect.Width()) << c.texto;
    EXPECT_LE(lineas * fuente->Height(), a.rect.Height()) << c.texto;
    EXPECT_TRUE(RectI(0, 0, c.ancho, c.alto).Contains(a.rect)) << c.texto;
  }
  // A 20-character line with a blank at 12 goes on two lines.
  DString largo = "abcdefghijkl mnopqrs";
  TFrame_Visor_Campo c308(nullptr, 308, nullptr);
  EXPECT_EQ(c308.Ajusta(largo, RectI(0, 0, 200, 60), kDtWordBreak, false).lineas, 2);
  EXPECT_STREQ(largo.Text(), "abcdefghijkl\nmnopqrs");
}

TEST_F(CamposPanel, TheFitStartsFromTheLastHeightAndSearchesAllEveryFiftieth) {
  TFrame_Visor_Campo celda(nullptr, kMemoriaLibre, nullptr);
  const RectI caja(0, 0, 100, 60);
  DString largo = "123456789", corto = "1";
  const int pequenya = celda.Ajusta(largo, caja, kDtBottom, false).indice;
  const int grande = TFrame_Visor_Campo(nullptr, kMemoriaLibre, nullptr).Ajusta(corto, caja, kDtBottom, false).indice;
  ASSERT_GT(pequenya, grande);
  // A shorter text keeps the smaller height until the 50th fit starts from the top.
  for (int i = 1; i < kAjustesPorBusqueda; ++i) EXPECT_EQ(celda.Ajusta(corto, caja, kDtBottom, false).indice, pequenya) << i;
  EXPECT_EQ(celda.Ajusta(corto, caja, kDtBottom, false).indice, grande);
}

TEST_F(CamposPanel, AValueOutsideAnEnabledLimitTurnsTheCellRedAndQueuesItsSoundOnce) {
  std::atomic<int> abiertos{0};
  TThreadPitidos pitidos(std::make_unique<Captura>(abiertos));
  InstallReproductorAvisos(&pitidos);
  Permiso permiso;
  modelo_.memoria = 500 * 1024;  // the field reads 500
  TFrame_Visor_Campo celda(&modelo_, kMemoriaLibre, &permiso);
  EXPECT_EQ(celda.Fondo(), TColorIG::White);
  TAlarmaCampo& l = celda.Limites();
  l.inferior_activo = true;
  l.limite_inferior = 1000;
  l.sonido_activo = true;
  l.sonido = (testenv::SourceDir() + "/data/symbols/sounds/conngps_uk.wav").c_str();
  celda.Refresh();
  EXPECT_EQ(celda.Fondo(), TColorIG::Red);
  EXPECT_EQ(celda.Tinta(), TColorIG::White);
  ASSERT_TRUE(testenv::WaitUntil([&] { return abiertos.load() == 1 && pitidos.Listas_Empezadas() == 1; }));
  // The fleet (here its stand-in) refusing the field keeps the cell plain.
  permiso.permitido = false;
  celda.Refresh();
  EXPECT_EQ(celda.Fondo(), TColorIG::White);
  // The limit switched off: white again, black under night vision.
  permiso.permitido = true;
  l.inferior_activo = false;
  celda.Refresh();
  EXPECT_EQ(celda.Fondo(), TColorIG::White);
  EXPECT_EQ(celda.Tinta(), TColorIG::Black);
  Config().Vision_Nocturna.Set(true);
  celda.Refresh();
  EXPECT_EQ(celda.Fondo(), TColorIG::Black);
  EXPECT_EQ(celda.Tinta(), TColorIG::White);
  Config().Vision_Nocturna.Set(false);
  // Without a stand-in the model's fleet decides: no mobile, no alarm.
  l.inferior_activo = true;
  TFrame_Visor_Campo sin_movil(&modelo_, kMemoriaLibre, nullptr);
  sin_movil.Limites() = l;
  sin_movil.Refresh();
  EXPECT_EQ(sin_movil.Fondo(), TColorIG::White);
  pitidos.Termina();
  EXPECT_EQ(abiertos.load(), 1);
  InstallReproductorAvisos(nullptr);
}

TEST_F(CamposPanel, TheMenuNamesTheCellUnderThePointAndRemovingKeepsOneField) {
  Config().Campos_Status_MovingMap.Set("41,65,");
  TFrameCamposMovingMap panel(false, servicios_);
  panel.Attach(&modelo_);
  ASSERT_EQ(panel.Num_Celdas(), 2);
  TDibIG dib;
  ASSERT_TRUE(dib.Create(240, 34, 16));
  Canvas lienzo;
  lienzo.Bind(&dib);
  IDCdir dc;
  dc.PushDC(&lienzo);
  panel.Paint(dc, RectI(0, 0, 240, 34), 1);
  dc.PopDC();
  auto ids = [](const TVectorComandas& l) {
    std::vector<int> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l[i].id);
    return v;
  };
  TVectorComandas menu;
  panel.GetContextMenu(150, 20, menu);  // the odometer cell offers its reset
  EXPECT_EQ(ids(menu), (std::vector<int>{230, 234, 238, 10, 240}));
  TVectorComandas fuera;
  Config().GPRS_Sending_Config_Ok.Set(true);
  panel.GetContextMenu(500, 500, fuera);  // outside every cell: the first cell's menu
  EXPECT_EQ(panel.Celda_Menu(), 0);
  EXPECT_EQ(ids(fuera), (std::vector<int>{230, 234, 10, 240, 10, 247}));
  // Choosing fields runs the chooser on the strip's setting and rebuilds the cells.
  struct Elige : TServiciosPanelesBasicos {
    bool Elige_Campos(TstringConfig& campos) override { return campos.Set("41,65,19,"); }
  } elige;
  TFrameCamposMovingMap otro(false, elige);
  otro.Attach(&modelo_);
  otro.GetContextMenu(0, 0, fuera);
  EXPECT_TRUE(otro.OnCommand(230, 0));
  EXPECT_EQ(otro.Num_Celdas(), 3);
  Config().Campos_Status_MovingMap.Set("41,65,");
  // The reset is the viewer's; removing a field rewrites the setting.
  EXPECT_FALSE(panel.OnCommand(238, 0));
  EXPECT_TRUE(panel.OnCommand(TFrameCamposMovingMap::kCmdQuitaCampo, 0));
  EXPECT_STREQ(Config().Campos_Status_MovingMap.Get().Text(), "65,");
  EXPECT_EQ(panel.Num_Celdas(), 1);
  EXPECT_TRUE(panel.OnCommand(TFrameCamposMovingMap::kCmdQuitaCampo, 0));
  EXPECT_STREQ(Config().Campos_Status_MovingMap.Get().Text(), "65,");  // the last field stays
  // An empty list draws nothing and takes no command.
  Config().Campos_Status_MovingMap.Set("");
  panel.Attach(&modelo_);
  EXPECT_EQ(panel.Num_Celdas(), 0);
  EXPECT_FALSE(panel.OnCommand(TFrameCamposMovingMap::kCmdQuitaCampo, 0));
  EXPECT_EQ(panel.GetHeight(), 34);
  EXPECT_FALSE(panel.Next());
  EXPECT_FALSE(panel.Previous());
}

// A cell writes its unit under the value: the value's text carries none,
// while the model's answer for others (the thermal panel's texts) keeps it.
TEST_F(CamposPanel, ACellShowsItsUnitOnceUnderTheValue) {
  const double t0 = 1717236000;
  ManualClock reloj(static_cast<int64_t>(t0 * 1000) + 2500);
  ScopedClock instalado(reloj);
  Tres_Fijos(t0);
  const struct {
    int campo;
    const char* unidad;
  } casos[] = {{41, "m"}, {62, "m/s"}};
  for (const auto& c : casos) {
    TFrame_Visor_Campo celda(&modelo_, c.campo, nullptr);
    EXPECT_STREQ(celda.Unidad().Text(), c.unidad) << c.campo;
    const std::string valor = celda.Valor().texto.Text();
    EXPECT_FALSE(valor.empty()) << c.campo;
    EXPECT_EQ(valor.find(c.unidad), std::string::npos) << c.campo << ": \"" << valor << "\"";
    TValCampo completo;
    modelo_.Retorna_Val_Campo_Global(c.campo, completo);
    EXPECT_EQ(std::string(completo.texto.Text()), valor + " " + c.unidad) << c.campo;
  }
}

// The grid panel of eight cells over a scripted state, as the panels window
// shows it on a landscape strip.
class CamposPanelGolden : public CamposPanel, public ::testing::WithParamInterface<int> {};

TEST_P(CamposPanelGolden, GoldenGridOfEightCells) {
  const int dpi = GetParam(), s = dpi / 96;
  HeadlessDisplay display;
  WindowSystem windows({320 * s, 160 * s, dpi}, display);
  windows.RegisterClass({"host", [](WindowSystem& ws, Message& m) { return WindowSystem::DefaultProc(ws, m); }});
  const WinHandle host = windows.CreateWindow("host", "", kStyleVisible, {0, 0, 320 * s, 160 * s});
  // The own mobile after three fixes a second apart, heading for a waypoint.
  const double t0 = 1717236000;  // 2024-06-01 10:00 UTC
  ManualClock reloj(static_cast<int64_t>(t0 * 1000) + 2500);
  ScopedClock instalado(reloj);
  Tres_Fijos(t0);
  TBaliza destino;
  destino.posicion.lat = 42.01;
  destino.posicion.lon = 1.51;
  destino.nombre = "Summit";
  modelo_.Flota.Navega_a_Baliza(&destino);
  Config().Campos_Status_MovingMap2__Air.Set("80,41,313,308,47,65,19,21,");
  modelo_.memoria = 123456 * 1024;
  TVentanaPaneles paneles(windows, servicios_);
  std::vector<std::unique_ptr<TFramePoliv>> frames;
  Permiso permiso;
  frames.push_back(std::make_unique<TFrameCamposMovingMap>(true, servicios_, &permiso));
  ASSERT_TRUE(paneles.CreaVentanaPaneles(host, &modelo_, std::move(frames)));
  // The first cell is in alarm: free memory below its lower limit.
  auto& panel = static_cast<TFrameCamposMovingMap&>(*paneles.Actual());
  panel.Celda(0).Limites().inferior_activo = true;
  panel.Celda(0).Limites().limite_inferior = 200000;
  paneles.RefrescaPanel();
  paneles.ColocaVentanaPaneles(0, 160 * s);
  windows.RunUntilIdle();
  TDibIG foto;
  ASSERT_TRUE(ScreenToBitmap(windows.ScreenSurface(), foto));
  EXPECT_TRUE(golden::MatchesGolden(foto, "ui/campos_panel_" + std::to_string(dpi)));
  modelo_.Flota.Cancela_Navegacion();
}

INSTANTIATE_TEST_SUITE_P(Resoluciones, CamposPanelGolden, ::testing::Values(96, 192));

}  // namespace
