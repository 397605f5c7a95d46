// The viewer without its window: closing the work in its order (the sources
// before the save question, the tracks before the workspace), the redraw
// request, the view after the data changed with its empty placeholder map, the
// track-point search, the perspective toggle, the pause of source 0, and a
// mobile that is not the current one drawn alone on an in-memory picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/abridor_ficheros.h"
#include "elements/balizas.h"
#include "elements/valcampo.h"
#include "graphics/memory_dc.h"
#include "live/movil_moving_map.h"
#include "raster/indice_mapas.h"
#include "services/config.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/live/movil_util.h"
#include "tracks/vol_gps.h"

namespace {

using visortest::Utm;
using visortest::VisorPrueba;

using visortest::kNorte;

class Visor : public visortest::PruebaVisor {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    v_.Indice_Mapas = Indice();
    v_.nombre_espacio_trabajo = (testenv::ScratchDir() + "default.cjt").c_str();
  }
  void Abre_Mapa() {
    ASSERT_NE(v_.Abre_Mapa(grueso_.c_str(), 0, false, true), nullptr);
    v_.Coloca(Utm(500000, kNorte), 0.1);
  }
  // A track of points eastward every `paso` metres from `este`, in the model.
  TVolGPS* Track(double este, double paso, int n) {
    auto* t = new TVolGPS(&v_.Coleccion_Tracks);
    for (int i = 0; i < n; ++i) {
      TPuntVol* p = t->Nuevo_Punto();
      p->posicion = Utm(este + paso * i, kNorte);
      p->conectado = i == 0 ? 0 : 1;
    }
    t->Pon_Flag(kFlagVisible);
    t->Recalculate();
    v_.Coleccion_Tracks.Anyade_Track(t);
    return t;
  }

  VisorPrueba v_;
};

TEST_F(Visor, ClosingWithASourceRunningAsksAndNoKeepsEverything) {
  Abre_Mapa();
  Track(500000, 100, 3);
  v_.Flota.Arranca_MovingMap();
  v_.respuestas = {platform::kIdNo};
  EXPECT_FALSE(v_.Cierra(true));
  ASSERT_EQ(v_.mensajes.size(), 1u);
  EXPECT_EQ(v_.mensajes[0].flags, kMensajeYesNo | kMensajePregunta);
  EXPECT_TRUE(v_.Flota.Hay_Moviles_Activos());
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 1);
  EXPECT_TRUE(v_.espacios.empty());
}

TEST_F(Visor, ClosingStopsTheSourcesAndReleasesTheTracksBeforeTheWorkspace) {
  Abre_Mapa();
  Track(500000, 100, 3);
  v_.Flota.Arranca_MovingMap();
  const TPuntoCoord p = Utm(500000, kNorte);
  v_.Nuevo_Punto_Moving_Map(0, moviltest::Fix(p.lat, p.lon, t0_ - 1), true);
  EXPECT_TRUE(v_.Cierra(true));
  ASSERT_EQ(v_.espacios.size(), 1u);
  EXPECT_EQ(v_.espacios[0].fichero, testenv::ScratchDir() + "default.cjt");
  EXPECT_EQ(v_.espacios[0].tracks, 0);
  EXPECT_EQ(v_.espacios[0].moviles, 0);
  EXPECT_EQ(v_.espacios[0].mapas, 1);
  // Everything is gone and the viewer is ready for new work.
  EXPECT_FALSE(v_.Coleccion_Mapas.Hay_Mapas());
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 0);
  EXPECT_EQ(v_.vista.GetProyeccion(), nullptr);
  EXPECT_EQ(v_.ultima_baliza_proximidad, nullptr);
  EXPECT_TRUE(v_.Vista_Vacia());
}

TEST_F(Visor, CancellingTheSaveQuestionKeepsTheElementsWithTheSourcesStopped) {
  Abre_Mapa();
  Track(500000, 100, 3);
  v_.Flota.Arranca_MovingMap();
  v_.guardar_cancela = true;
  EXPECT_FALSE(v_.Cierra(true));
  EXPECT_FALSE(v_.Flota.Hay_Moviles_Activos());
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 1);
  EXPECT_TRUE(v_.Coleccion_Mapas.Hay_Mapas());
  EXPECT_TRUE(v_.espacios.empty());
}

TEST_F(Visor, AWorkspaceIsWrittenOnlyWithAMapAndWhenAsked) {
  const struct {
    const char* caso;
    bool mapa, guarda, ajuste;
    size_t escritos;
  } casos[] = {{"no map", false, true, true, 0},
               {"not asked", true, false, true, 0},
               {"setting off", true, true, false, 0},
               {"map, asked", true, true, true, 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    VisorPrueba v;
    Config().Cargar_Ultimos_Objetos.Set(c.ajuste);
    if (c.mapa) {
      ASSERT_NE(v.Abre_Mapa(grueso_.c_str(), 0, false, true), nullptr);
    }
    EXPECT_TRUE(v.Cierra(c.guarda));
    EXPECT_EQ(v.espacios.size(), c.escritos);
  }
}

// The view placement services on the coarse map, view at 0.1 pixel a metre.
TEST_F(Visor, ThePlacementServicesPutThePlaceAskedForWhereTheyShould) {
  Abre_Mapa();
  const vector2D centro(VisorPrueba::kAncho / 2.0, VisorPrueba::kAlto / 2.0);
  auto en_centro = [&](const TPuntoCoord& p) {
    const vector2D q = v_.Pantalla(p);
    EXPECT_NEAR(q.x, centro.x, 1.0);
    EXPECT_NEAR(q.y, centro.y, 1.0);
  };
  EXPECT_NEAR(v_.Escala_Relativa(), 10.0, 1e-6);
  TPuntoCoord c;
  ASSERT_TRUE(v_.Posicion_Centro(c));
  en_centro(c);

  const TPuntoCoord lejos = Utm(503000, kNorte + 2000);
  v_.Centra_En_Posicion(lejos);
  en_centro(lejos);

  // The standard steps in and out about a point that keeps its pixel.
  const PointI punto(100, 200);
  TPuntoCoord bajo;
  ASSERT_TRUE(v_.vista.ScreenToWorld(punto, bajo));
  v_.Zoom_Entra(punto, true, -1.0);
  EXPECT_NEAR(v_.vista.GetScale(), 0.125, 1e-9);
  EXPECT_NEAR(v_.Pantalla(bajo).x, punto.x, 1.5);
  v_.Zoom_Sale(punto, true, 0.0);
  EXPECT_NEAR(v_.vista.GetScale(), 0.1, 1e-9);
  v_.Zoom_Entra(punto, false, 0.5);
  EXPECT_NEAR(v_.vista.GetScale(), 0.2, 1e-9);

  // A box under 50 m grows by the margin on every side: 210 m from north to
  // south, all of it in view.
  TRectProy caja;
  caja.Extiende(Utm(501000, kNorte));
  caja.Extiende(Utm(501010, kNorte + 10));
  v_.Zoom_Caja(caja, 100.0);
  en_centro(Utm(501005, kNorte + 5));
  for (const double norte : {kNorte - 99, kNorte + 109}) {
    const vector2D q = v_.Pantalla(Utm(501005, norte));
    EXPECT_GT(q.y, 0.0);
    EXPECT_LT(q.y, VisorPrueba::kAlto);
  }
  EXPECT_LT(v_.vista.GetScale(), 0.9 * VisorPrueba::kAlto / 200.0);

  // Show all: the data (a track) fills the view, north up.
  Track(495000, 1000, 11);
  v_.vista.rotation = 0.3;
  v_.Muestra_Todo(0);
  EXPECT_EQ(v_.vista.rotation, 0.0);
  EXPECT_TRUE(v_.vista.IsBoxVisible(v_.vista.data_box));

  // Another mobile selected comes to the centre, unless the view is locked.
  v_.Flota.Arranca_MovingMap();
  bool creado = false;
  const int otro = v_.Flota.Busca_o_Crea_Movil(1, "otro", creado);
  const TPuntoCoord a = Utm(498000, kNorte - 1000);
  v_.Nuevo_Punto_Moving_Map(otro, moviltest::Fix(a.lat, a.lon, t0_ - 1), false);
  v_.bloqueo_vista = true;
  const vector2D antes = v_.Pantalla(a);
  v_.Selecciona_Movil(v_.Flota.Retorna_Movil(otro).get());
  EXPECT_NEAR(v_.Pantalla(a).x, antes.x, 1e-6);
  EXPECT_EQ(v_.elemento_actual, v_.Flota.Retorna_Movil(otro).get());
  v_.Selecciona_Movil(v_.Flota.Retorna_Movil(0).get());
  v_.bloqueo_vista = false;
  v_.Selecciona_Movil(v_.Flota.Retorna_Movil(otro).get());
  en_centro(a);

  // A waypoint at the current mobile's position.
  v_.Baliza_En_Posicion();
  TBalizas* set = v_.Retorna_Balizas_Actual();
  ASSERT_EQ(set->Num_Balizas(), 1);
  EXPECT_NEAR(set->Retorna_Baliza(0)->posicion.lat, a.lat, 1e-6);

  // Closing the maps leaves the empty placeholder.
  EXPECT_TRUE(v_.Cierra_Mapas());
  EXPECT_TRUE(v_.Coleccion_Mapas.Solo_Mapa_Vacio());
}

TEST_F(Visor, ARedrawMarksTheTransformOnlyOnceTheViewerHasDrawn) {
  v_.vista.needs_redraw = 0;
  v_.RedrawView(nullptr);
  EXPECT_EQ(v_.vista.needs_redraw, 0);
  EXPECT_EQ(v_.vista.inmediatas, 1);
  v_.dibujado = 1;
  const TRedrawOptions limitado{0, 1};
  v_.RedrawView(&limitado);
  EXPECT_EQ(v_.vista.needs_redraw, 1);
  EXPECT_EQ(v_.vista.limitadas, 1);
}

TEST_F(Visor, WithoutAMapTheDataGetAnEmptyPlaceholderMapAndALoadOnScreenKeepsTheView) {
  Track(500000, 1000, 5);
  v_.ApplyAction(0, nullptr);
  ASSERT_EQ(v_.Coleccion_Mapas.Num_Mapas(), 1);
  EXPECT_TRUE(v_.Coleccion_Mapas.Ultimo_Mapa()->Es_Vacio());
  ASSERT_NE(v_.vista.GetProyeccion(), nullptr);
  // The whole track is in view.
  for (double este : {500000.0, 504000.0}) {
    const vector2D p = v_.Pantalla(Utm(este, kNorte));
    EXPECT_GE(p.x, 0.0);
    EXPECT_LE(p.x, VisorPrueba::kAncho);
  }
  const double escala = v_.vista.GetScale();
  const vector2D antes = v_.Pantalla(Utm(502000, kNorte));
  // A second track inside the view changes nothing.
  Track(501000, 100, 5);
  v_.ApplyAction(0, nullptr);
  EXPECT_EQ(v_.Coleccion_Mapas.Num_Mapas(), 1);
  EXPECT_DOUBLE_EQ(v_.vista.GetScale(), escala);
  const vector2D despues = v_.Pantalla(Utm(502000, kNorte));
  EXPECT_NEAR(despues.x, antes.x, 1e-6);
  EXPECT_NEAR(despues.y, antes.y, 1e-6);
  // A real map replaces the placeholder.
  ASSERT_NE(v_.Abre_Mapa(grueso_.c_str(), 0, false, true), nullptr);
  EXPECT_EQ(v_.Coleccion_Mapas.Num_Mapas(), 1);
  EXPECT_FALSE(v_.Coleccion_Mapas.Ultimo_Mapa()->Es_Vacio());
}

// Points 500 m (50 px) apart; the search takes a point within 10 px
// (Manhattan) in its first pass, else the nearest segment's far point.
TEST_F(Visor, TheTrackPointSearchTakesAPointWithinTenPixelsElseASegment) {
  Abre_Mapa();
  Track(499000, 500, 4);
  const vector2D p1 = v_.Pantalla(Utm(499500, kNorte));
  const PointI q1(static_cast<int>(std::lround(p1.x)), static_cast<int>(std::lround(p1.y)));
  double d = 0;
  int track = -2, punto = -2;
  // 9 px from point 1 and 3 px from its segment: the first pass takes the point.
  EXPECT_FALSE(v_.Busca_Punto_Track(PointI(q1.x + 6, q1.y + 3), d, track, punto));
  EXPECT_NEAR(d, 9.0, 1e-3);
  EXPECT_EQ(track, 0);
  EXPECT_EQ(punto, 1);
  // 11 px from point 1 and 5 px from its segment to point 2: the segment, its
  // far point.
  const PointI medio(q1.x + 6, q1.y + 5);
  EXPECT_TRUE(v_.Busca_Punto_Track(medio, d, track, punto));
  EXPECT_NEAR(d, 5.0, 1e-3);
  EXPECT_EQ(track, 0);
  EXPECT_EQ(punto, 2);
  // A hidden track is not searched.
  v_.Coleccion_Tracks.Track(0)->Pon_Flag(kFlagVisible, false);
  EXPECT_TRUE(v_.Busca_Punto_Track(medio, d, track, punto));
  EXPECT_EQ(track, -1);
}

TEST_F(Visor, ThePerspectiveToggleReversesItsAnimationOrSwitchesAtOnce) {
  Abre_Mapa();
  v_.con_timer = true;
  v_.Conmuta_Perspectiva();
  EXPECT_TRUE(v_.vista.IsPerspective());
  EXPECT_DOUBLE_EQ(v_.vista.tilt, 0.0);
  EXPECT_DOUBLE_EQ(v_.paso_inclinacion, 0.1);
  v_.Conmuta_Perspectiva();
  EXPECT_DOUBLE_EQ(v_.paso_inclinacion, -0.1);

  VisorPrueba sin_timer;
  sin_timer.Conmuta_Perspectiva();
  EXPECT_TRUE(sin_timer.vista.IsPerspective());
  EXPECT_DOUBLE_EQ(sin_timer.vista.tilt, IDC_Tarvolin::kMaxTilt);
  EXPECT_DOUBLE_EQ(sin_timer.paso_inclinacion, 0.0);
  sin_timer.Conmuta_Perspectiva();
  EXPECT_FALSE(sin_timer.vista.IsPerspective());
}

TEST_F(Visor, PausingTheGpsStopsSourceZeroOnlyWhenItRuns) {
  EXPECT_FALSE(v_.Pausa_GPS());
  v_.Flota.Arranca_MovingMap();
  EXPECT_TRUE(v_.Pausa_GPS());
  EXPECT_FALSE(v_.Flota.Hay_Moviles_Activos());
  EXPECT_EQ(v_.interfaz, 1);
}

// A fix of a mobile that is not the current one draws that mobile where it is
// and leaves the view alone.
TEST_F(Visor, AnotherMobileIsDrawnAloneAndNeverMovesTheView) {
  Abre_Mapa();
  MemoryDC dc;
  ASSERT_TRUE(dc.Create(VisorPrueba::kAncho, VisorPrueba::kAlto));
  dc.GetDC()->FillRect(RectI(0, 0, VisorPrueba::kAncho, VisorPrueba::kAlto), TColorIG::White);
  const TColorIG fondo = dc.GetDC()->GetPixel(0, 0);
  v_.vista.PushDC(dc.GetDC());
  v_.Flota.Arranca_MovingMap();
  const vector2D antes = v_.Pantalla(Utm(500000, kNorte));
  bool creado = false;
  const int otro = v_.Flota.Busca_o_Crea_Movil(1, "otro", creado);
  ASSERT_TRUE(creado);
  ASSERT_NE(otro, v_.Flota.Retorna_Indice_Actual());
  const TPuntoCoord a = Utm(501000, kNorte + 500), b = Utm(501050, kNorte + 500);
  v_.Nuevo_Punto_Moving_Map(otro, moviltest::Fix(a.lat, a.lon, t0_ - 2), true);
  const int limitadas = v_.vista.limitadas;
  v_.Nuevo_Punto_Moving_Map(otro, moviltest::Fix(b.lat, b.lon, t0_ - 1), true);
  EXPECT_EQ(v_.vista.limitadas, limitadas + 1);
  const vector2D centro = v_.Pantalla(Utm(500000, kNorte));
  EXPECT_NEAR(centro.x, antes.x, 1e-6);
  EXPECT_NEAR(centro.y, antes.y, 1e-6);
  const vector2D p = v_.Pantalla(b);
  int tinta = 0, lejos = 0;
  for (int y = 0; y < VisorPrueba::kAlto; ++y)
    for (int x = 0; x < VisorPrueba::kAncho; ++x) {
      if (dc.GetDC()->GetPixel(x, y) == fondo) continue;
      (std::abs(x - p.x) < 40 && std::abs(y - p.y) < 40 ? tinta : lejos)++;
    }
  EXPECT_GT(tinta, 20);
  EXPECT_EQ(lejos, 0);
  v_.vista.PopDC();
}

}  // namespace

namespace {

// The viewer is an element of kind 24, the parent of the open-map set, and
// answers the set's field 831 with the map index's memory; the set once asked
// a parent it did not have and showed nothing.
TEST_F(Visor, TheViewerAsAnElementAnswersTheMapIndexMemory) {
  EXPECT_EQ(v_.elemento_visor.Tipo(), kTipoVisor);
  EXPECT_TRUE(v_.elemento_visor.Es_Visible());
  EXPECT_TRUE(v_.elemento_visor.Nombre().IsEmpty());
  EXPECT_EQ(v_.Coleccion_Mapas.Padre(), &v_.elemento_visor);
  ASSERT_TRUE(v_.Indice_Mapas->Anyade_Mapa(grueso_.c_str()));
  const int64_t bytes = v_.Indice_Mapas->Memoria_Usada();
  ASSERT_GT(bytes, 0);
  char esperado[64];
  std::snprintf(esperado, sizeof esperado, "%.1f kB", static_cast<double>(bytes) * 0.001);
  TValCampo valor;
  ASSERT_TRUE(v_.Coleccion_Mapas.Retorna_Val_Campo_Global(831, valor, false, true));
  EXPECT_STREQ(valor.texto.Text(), esperado);
  EXPECT_EQ(valor.valor, 0.0);
  EXPECT_FALSE(v_.elemento_visor.Retorna_Val_Campo_Global(2101, valor, false, true));
  EXPECT_TRUE(valor.texto.IsEmpty());
}

// Another program's request for an elevation model that does not read is
// answered with the file's error and shows no box: nobody is there to close it.
TEST_F(Visor, ARequestForAnElevationModelThatDoesNotReadIsAnsweredWithItsError) {
  const std::string hdr = testenv::ScratchDir() + "visor_dem_roto.hdr";
  std::ofstream(hdr, std::ios::binary) << "not a header\n";
  DString error;
  EXPECT_EQ(v_.Abridor().Abre_Fichero_Peticion(hdr.c_str(), error), nullptr);
  EXPECT_NE(std::string(error.Text()).find(hdr + ": "), std::string::npos) << error.Text();
  EXPECT_TRUE(v_.mensajes.empty()) << v_.mensajes[0].texto;
  EXPECT_EQ(v_.Coleccion_Relieves.Num_Relieves(), 0);
}

}  // namespace
