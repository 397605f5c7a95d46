// Waypoints and routes made from the viewer on a scene of known pixels: the
// view shows UTM zone 31 at 10 m a pixel, (500000, 4600000) at the screen
// point (240, 320); a relief of 1234 m covers the 200 m square north-east of
// that point, and nothing else has one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "live/movil_moving_map.h"
#include "services/idioma.h"
#include "tests/app/dialogos_guion.h"
#include "tests/app/escena_edicion.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"

namespace {

using visortest::kNorte;
using visortest::Utm;

class VisorBalizas : public visortest::VisorPrueba {
 public:
  void Conmuta_MovingMap() override { ++moving_map; }
  int moving_map = 0;
};

class Balizas : public visortest::EscenaEdicion {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    Abre_Escena(v_);
    ASSERT_NE(v_.Carga_Relieve(visortest::Rejilla("balizas_dem", 500005, 4600195, 10, 1234).c_str(), false),
              nullptr);
  }
  TRuta* Ruta(int n, double norte) {
    auto* r = new TRuta(&v_.Coleccion_Rutas);
    for (int i = 0; i < n; ++i) {
      auto* b = new TBaliza(r);
      b->posicion = Utm(500000 + 1000.0 * i, norte);
      b->nombre = ("r" + std::to_string(i)).c_str();
      r->Anyade_Baliza(b, -1, false);
    }
    v_.Coleccion_Rutas.Anyade_Ruta(r);
    return r;
  }

  VisorBalizas v_;
  visortest::DialogosGuion dialogos_;
  TCreacionBalizas creacion_{v_, dialogos_};
};

// Three taps in edit mode 1 make wpt001, wpt002 and wpt003 (the numbering
// counts from the program's start, so the taps run in a fresh process): the
// first on the relief takes its altitude, the others none.
TEST_F(Balizas, TapsInModeOneMakeNumberedWaypointsWithTheReliefsAltitude) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto toques = [&] {
    v_.modo_edicion = 1;
    std::string linea;
    for (const PointI& p : {Punto(500100, 4600100), Punto(501000, 4600000), Punto(499000, 4599000)}) {
      const TBaliza* b = creacion_.Baliza_Tocada(p);
      if (b == nullptr) std::_Exit(1);
      char texto[64];
      std::snprintf(texto, sizeof texto, "%s %s %s;", b->nombre.Text(), b->nombre_simbolo.Text(),
                    b->Tiene_Altitud() ? std::to_string(static_cast<int>(b->posicion.altitud)).c_str() : "none");
      linea += texto;
    }
    TBalizas* balizas = v_.Retorna_Balizas_Actual();
    std::fprintf(stderr, "[%s %d %d]\n", linea.c_str(), balizas->Num_Balizas(), balizas->Esta_Modificado() ? 1 : 0);
    std::_Exit(0);
  };
  EXPECT_EXIT(toques(), ::testing::ExitedWithCode(0),
              "\\[wpt001 waypoint 1234;wpt002 waypoint none;wpt003 waypoint none; 3 1\\]");
}

// Command 450: each accepted waypoint lies under the last tap with the relief's
// altitude there and a new "wpt" number; a cancelled sheet leaves the file as
// it was.
TEST_F(Balizas, WaypointAtTheTapKeptOnlyWhenTheSheetIsAccepted) {
  TBalizas* balizas = v_.Retorna_Balizas_Actual();
  balizas->Desmarca_Modificado();
  v_.ultimo_toque = Punto(500150, 4600050);
  creacion_.Baliza_En_Punto();
  v_.ultimo_toque = Punto(502000, 4600050);
  creacion_.Baliza_En_Punto();
  ASSERT_EQ(balizas->Num_Balizas(), 2);
  EXPECT_TRUE(balizas->Esta_Modificado());
  const TBaliza& a = *balizas->Retorna_Baliza(0);
  const TBaliza& b = *balizas->Retorna_Baliza(1);
  EXPECT_NEAR(a.posicion.lat, Utm(500150, 4600050).lat, 1e-9);
  EXPECT_EQ(a.posicion.altitud, 1234.0f);
  EXPECT_FALSE(b.Tiene_Altitud());
  int na = 0, nb = 0;
  ASSERT_EQ(std::sscanf(a.nombre.Text(), "wpt%3d", &na), 1) << a.nombre.Text();
  ASSERT_EQ(std::sscanf(b.nombre.Text(), "wpt%3d", &nb), 1) << b.nombre.Text();
  EXPECT_EQ(a.nombre.Length(), 6);
  EXPECT_LT(na, nb);
  ASSERT_EQ(dialogos_.hojas.size(), 2u);
  EXPECT_EQ(dialogos_.hojas[0], std::string(a.nombre.Text()) + " new");

  balizas->Desmarca_Modificado();
  dialogos_.acepta = false;
  creacion_.Baliza_En_Punto();
  EXPECT_EQ(creacion_.Crea_Baliza(), -1);
  EXPECT_EQ(balizas->Num_Balizas(), 2);
  EXPECT_FALSE(balizas->Esta_Modificado());
  dialogos_.acepta = true;
  dialogos_.en_hoja = [](TBaliza& nueva) { nueva.nombre = "typed"; };
  EXPECT_EQ(creacion_.Crea_Baliza(), 2);
  EXPECT_STREQ(balizas->Retorna_Baliza(2)->nombre.Text(), "typed");
  // At the GPS position only while a mobile is active.
  creacion_.Baliza_Posicion_GPS();
  EXPECT_EQ(balizas->Num_Balizas(), 3);
}

// A route edited on the map: its last waypoint is the current one, and each
// tap goes in after the current waypoint and becomes the current one.
TEST_F(Balizas, RouteTapsInsertAfterTheCurrentWaypoint) {
  TRuta* ruta = Ruta(3, kNorte);
  TEdicionPolilineas edicion(v_, dialogos_);
  creacion_.Edita_Ruta(ruta);
  EXPECT_EQ(v_.elemento_actual, ruta);
  EXPECT_EQ(v_.modo_edicion, 4);
  EXPECT_EQ(v_.punto_actual, 2);
  ASSERT_TRUE(edicion.Inserta_Punto(Punto(503000, kNorte), nullptr));
  EXPECT_EQ(v_.punto_actual, 3);
  v_.punto_actual = 0;
  ASSERT_TRUE(edicion.Inserta_Punto(Punto(500100, kNorte), nullptr));
  EXPECT_EQ(v_.punto_actual, 1);
  ASSERT_TRUE(edicion.Inserta_Punto(Punto(500600, kNorte), nullptr));
  EXPECT_EQ(v_.punto_actual, 2);
  ASSERT_EQ(ruta->Num_Balizas(), 6);
  const double este[] = {500000, 500100, 500600, 501000, 502000, 503000};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(ruta->Retorna_Baliza(i)->posicion.lon, Utm(este[i], kNorte).lon, 1e-4) << i;
  EXPECT_EQ(ruta->Retorna_Baliza(1)->posicion.altitud, 1234.0f);
  // A waypoint tapped while editing goes in as a copy.
  TBaliza otra;
  otra.nombre = "tapped";
  otra.posicion = Utm(504000, kNorte);
  ASSERT_TRUE(edicion.Inserta_Punto(Punto(504000, kNorte), &otra));
  EXPECT_STREQ(ruta->Retorna_Baliza(3)->nombre.Text(), "tapped");
  EXPECT_NE(ruta->Retorna_Baliza(3), &otra);
}

// Action 868: a route from an existing waypoint starts with an independent
// copy of it; from an empty point with a "wpt" waypoint there. New routes are
// edited at once.
TEST_F(Balizas, RoutesFromAWaypointOrAPoint) {
  TBalizas* balizas = v_.Retorna_Balizas_Actual();
  auto* origen = new TBaliza(balizas);
  origen->nombre = "summit";
  origen->posicion = Utm(500100, 4600100);
  balizas->Anyade_Baliza(origen, -1, true);
  creacion_.Ruta_Desde_Baliza(origen);
  ASSERT_EQ(v_.Coleccion_Rutas.Num_Rutas(), 1);
  TRuta* ruta = v_.Coleccion_Rutas.Ruta(0);
  ASSERT_EQ(ruta->Num_Balizas(), 1);
  ruta->Retorna_Baliza(0)->nombre = "changed";
  EXPECT_STREQ(origen->nombre.Text(), "summit");
  EXPECT_EQ(v_.elemento_actual, ruta);
  EXPECT_EQ(v_.punto_actual, 0);

  v_.ultimo_toque = Punto(500050, 4600050);
  creacion_.Ruta_Desde_Baliza(nullptr);
  ASSERT_EQ(v_.Coleccion_Rutas.Num_Rutas(), 2);
  const TBaliza& b = *v_.Coleccion_Rutas.Ruta(1)->Retorna_Baliza(0);
  EXPECT_EQ(b.nombre.Text()[0], 'w');
  EXPECT_EQ(b.posicion.altitud, 1234.0f);

  creacion_.Nueva_Ruta();
  ASSERT_EQ(v_.Coleccion_Rutas.Num_Rutas(), 3);
  EXPECT_EQ(v_.elemento_actual, v_.Coleccion_Rutas.Ruta(2));
  EXPECT_EQ(v_.punto_actual, -1);
}

// Command 228 with two routes offers the chosen route's waypoints and sends the
// own mobile along it from the chosen one; 227 starts the GPS first when no
// mobile is active; without routes the user is offered a file first.
// With only a file read from OziExplorer open (written only as another
// file), a tapped waypoint goes to a new waypoint file, the program's own;
// the OziExplorer file stays as it was read.
TEST_F(Balizas, ATapWithOnlyAnOziExplorerFileOpenGoesToANewFile) {
  auto* ozi = new TBalizas(&v_.Coleccion_Balizas);
  DString error;
  ASSERT_TRUE(ozi->Lee((testenv::FixtureDir() + "elements/gpsbabel_wpt.wpt").c_str(), error, nullptr)) << error.Text();
  v_.Coleccion_Balizas.Vacia();
  v_.Coleccion_Balizas.Anyade_Balizas(ozi);
  const int leidas = ozi->Num_Balizas();
  const TBaliza* b = creacion_.Baliza_Tocada(Punto(500100, 4600100));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ozi->Num_Balizas(), leidas);
  ASSERT_EQ(v_.Coleccion_Balizas.Num_Balizas(), 2);
  TBalizas* nuevo = v_.Retorna_Balizas_Actual();
  EXPECT_NE(nuevo, ozi);
  EXPECT_EQ(b->Padre(), nuevo);
  EXPECT_FALSE(nuevo->Origen_Ozi());
  EXPECT_NE(nuevo->Nombre(), ozi->Nombre());
  EXPECT_EQ(nuevo->Num_Balizas(), 1);
  // The next tap goes to the same new file.
  creacion_.Baliza_Tocada(Punto(501000, 4600000));
  EXPECT_EQ(nuevo->Num_Balizas(), 2);
  EXPECT_EQ(v_.Coleccion_Balizas.Num_Balizas(), 2);
}

TEST_F(Balizas, NavigationGoesThroughTheFleet) {
  // The own mobile is the current one, not active.
  ASSERT_GE(v_.Flota.Num_Moviles(), 1);
  v_.Flota.Selecciona_Movil(v_.Flota.Retorna_Movil(0).get());
  creacion_.Sigue_Ruta();
  EXPECT_EQ(dialogos_.abre_rutas, 1);
  EXPECT_EQ(dialogos_.listas_rutas, 0);

  Ruta(2, kNorte);
  TRuta* segunda = Ruta(3, kNorte + 1000);
  dialogos_.ruta = 1;
  dialogos_.baliza = 1;
  creacion_.Sigue_Ruta();
  ASSERT_EQ(dialogos_.listas_balizas.size(), 1u);
  EXPECT_EQ(dialogos_.listas_balizas[0], segunda);
  ASSERT_GE(v_.Flota.Retorna_Indice_Actual(), 0);
  EXPECT_EQ(v_.Flota.Retorna_Movil_Actual()->ruta, segunda);

  dialogos_.baliza = -1;
  // No waypoint open: said so, nothing to choose, no open dialog.
  const size_t mensajes = v_.mensajes.size();
  creacion_.Ir_A_Baliza();
  ASSERT_EQ(v_.mensajes.size(), mensajes + 1);
  EXPECT_EQ(v_.mensajes.back().texto, LanguageText("Balizas", 57).Text());
  EXPECT_EQ(dialogos_.listas_balizas.size(), 1u);
  EXPECT_EQ(v_.moving_map, 0);
  TBalizas* balizas = v_.Retorna_Balizas_Actual();
  auto* b = new TBaliza(balizas);
  b->posicion = Utm(500000, kNorte);
  balizas->Anyade_Baliza(b, -1, true);
  dialogos_.baliza = 0;
  creacion_.Ir_A_Baliza();
  EXPECT_EQ(v_.moving_map, 1);
  EXPECT_EQ(v_.Flota.Retorna_Movil_Actual()->destino, b);
}

}  // namespace
