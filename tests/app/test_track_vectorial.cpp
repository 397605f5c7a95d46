// The mobile's journey into the vector map of the open maps: the first press
// of 265 starts a copy of the live track, the second turns what was recorded
// meanwhile into a line of the vector map; 266 puts a named point feature at
// the mobile's position. Without a vector map both say so and add nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/mapa.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/app/escena_edicion.h"
#include "tests/app/visor_prueba.h"
#include "tests/live/movil_util.h"
#include "vector/cjto_polilineas.h"
#include "vector/mapa_vectorial.h"
#include "vector/polilinea.h"

namespace {

using visortest::kNorte;
using visortest::Utm;

class VisorVectorial : public visortest::VisorPrueba {
 public:
  int Muestra_Puntos(TElementoGPS* elemento, int flag, int indice) override {
    mostrados.push_back({elemento, flag, indice});
    return 0;
  }
  struct Mostrado {
    TElementoGPS* elemento;
    int flag, indice;
  };
  std::vector<Mostrado> mostrados;
};

class TrackVectorial : public visortest::EscenaEdicion {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    Abre_Escena(v_);
    v_.Flota.Arranca_MovingMap();
  }
  // An open map that is only its vector map (an empty one in memory).
  TCjtoPolilineasCoords& Abre_Vectorial() {
    auto* mapa = new TMapa(&v_.Coleccion_Mapas);
    mapa->Pon_Nombre("calles.mpv");
    auto* vectorial = new TMapaVectorial(mapa);
    mapa->adjunto.reset(vectorial);
    bool marca = false;
    EXPECT_TRUE(v_.Coleccion_Mapas.Anyade_Mapa(mapa, 0, nullptr, marca));
    EXPECT_EQ(v_.Coleccion_Mapas.Busca_Mapa_Delegado(), mapa);
    return vectorial->Polilineas();
  }
  // Fixes of the own mobile eastward from `este`, 100 m and one second apart.
  void Fijos(double este, int n, int t) {
    for (int i = 0; i < n; ++i) {
      const TPuntoCoord p = Utm(este + 100 * i, kNorte);
      v_.Nuevo_Punto_Moving_Map(0, moviltest::Fix(p.lat, p.lon, t0_ + t + i), false);
    }
  }
  // Read once the scene has loaded the language its texts come from.
  static std::string Sin_Mapa() { return LanguageText("ZarerADE", 305).Text(); }

  VisorVectorial v_;
};

TEST_F(TrackVectorial, WithoutAVectorMapBothCommandsSaySoAndAddNothing) {
  Fijos(500000, 3, 0);
  for (int id : {265, 267, 266}) {
    v_.mensajes.clear();
    EXPECT_TRUE(visortest::Comando(v_, id, 0, "PK 12"));
    ASSERT_EQ(v_.mensajes.size(), 1u) << id;
    EXPECT_EQ(v_.mensajes[0].texto, Sin_Mapa());
    EXPECT_EQ(v_.mensajes[0].flags, kMensajeError);
  }
  // The refusal started no copy: a vector map opened now still needs two presses.
  TCjtoPolilineasCoords& cjto = Abre_Vectorial();
  v_.mensajes.clear();
  visortest::Comando(v_, 265);
  EXPECT_EQ(cjto.Num_Polilineas(), 0);
  EXPECT_TRUE(v_.mensajes.empty());
}

TEST_F(TrackVectorial, TheSecondPressTurnsWhatWasRecordedIntoALine) {
  TCjtoPolilineasCoords& cjto = Abre_Vectorial();
  Fijos(490000, 2, 0);
  visortest::Comando(v_, 265);
  EXPECT_EQ(cjto.Num_Polilineas(), 0);
  EXPECT_TRUE(v_.mostrados.empty());
  Fijos(490200, 4, 2);
  visortest::Comando(v_, 267);
  ASSERT_EQ(cjto.Num_Polilineas(), 1);
  const TPolilineaVectorial* p = cjto.Polilinea(0);
  EXPECT_EQ(p->tipo, kPolLinea);
  EXPECT_EQ(p->Padre(), &cjto);
  // The last fix before the first press, then the four after it.
  ASSERT_EQ(p->Num_Puntos(), 5);
  const TPuntoCoord antes = Utm(490100, kNorte);
  EXPECT_NEAR(p->Punto(0).lat, antes.lat, 1e-9);
  EXPECT_NEAR(p->Punto(0).lon, antes.lon, 1e-9);
  for (int i = 0; i < 4; ++i) {
    const TPuntoCoord q = Utm(490200 + 100 * i, kNorte);
    EXPECT_NEAR(p->Punto(i + 1).lat, q.lat, 1e-9) << i;
    EXPECT_NEAR(p->Punto(i + 1).lon, q.lon, 1e-9) << i;
  }
  ASSERT_EQ(v_.mostrados.size(), 1u);
  EXPECT_EQ(v_.mostrados[0].elemento, p);
  EXPECT_EQ(v_.mostrados[0].flag, 1);
  EXPECT_EQ(v_.mostrados[0].indice, -1);
  EXPECT_TRUE(v_.mensajes.empty());
  // The next press starts a new copy: no second line yet.
  visortest::Comando(v_, 265);
  EXPECT_EQ(cjto.Num_Polilineas(), 1);
}

TEST_F(TrackVectorial, AKilometrePointIsANamedPointFeatureAtTheMobile) {
  TCjtoPolilineasCoords& cjto = Abre_Vectorial();
  Fijos(500300, 1, 0);
  visortest::Comando(v_, 266, 0, "PK 12");
  ASSERT_EQ(cjto.Num_Polilineas(), 1);
  const TPolilineaVectorial* p = cjto.Polilinea(0);
  EXPECT_EQ(p->tipo, kPolPunto);
  EXPECT_STREQ(p->Nombre().Text(), "PK 12");
  ASSERT_EQ(p->Num_Puntos(), 1);
  const TPuntoCoord q = Utm(500300, kNorte);
  EXPECT_NEAR(p->Punto(0).lat, q.lat, 1e-9);
  EXPECT_NEAR(p->Punto(0).lon, q.lon, 1e-9);
  ASSERT_EQ(v_.mostrados.size(), 1u);
  EXPECT_EQ(v_.mostrados[0].elemento, p);
}

}  // namespace
