// More of the viewer's services on the viewer tests' maps: a recalibrated map
// keeps the view on the same map pixel, the overlay and recording toggles, the
// map of the index for a zone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "elements/balizas.h"
#include "raster/indice_mapas.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tests/app/visor_prueba.h"

namespace {

using visortest::kNorte;
using visortest::Utm;
using visortest::VisorPrueba;

class VisorMapas : public visortest::PruebaVisor {
 protected:
  // The coarse map open, the view on (500000, kNorte) at 0.1 pixel a metre.
  TMapa* Abre_Grueso(VisorPrueba& v) {
    auto* mapa = dynamic_cast<TMapa*>(v.Abre_Mapa(grueso_.c_str(), 0, false, true));
    EXPECT_NE(mapa, nullptr);
    v.Coloca(Utm(500000, kNorte), 0.1);
    return mapa;
  }
};

// The calibration moved 1 km west under the same picture (the offset is added
// to the calibration positions): the picture stays where it was on screen, so
// the place at the centre is now 1 km further east.
TEST_F(VisorMapas, ARecalibratedMapKeepsItsPixelAtTheCentre) {
  VisorPrueba v;
  TMapa* mapa = Abre_Grueso(v);
  ASSERT_NE(mapa, nullptr);
  ASSERT_FALSE(mapa->Esta_Modificado());
  mapa->offset = vector2D(1000.0, 0.0);
  v.Recalibra_Mapa(mapa);
  const vector2D q = v.Pantalla(Utm(501000, kNorte));
  EXPECT_NEAR(q.x, VisorPrueba::kAncho / 2.0, 1.0);
  EXPECT_NEAR(q.y, VisorPrueba::kAlto / 2.0, 1.0);
  EXPECT_NEAR(v.vista.GetScale(), 0.1, 1e-6);
  EXPECT_TRUE(mapa->Esta_Modificado());
  EXPECT_TRUE(v.mensajes.empty());
}

TEST_F(VisorMapas, TheOverlayToggleMakesTheFirstMapHalfSeeThroughAndBack) {
  VisorPrueba v;
  v.Conmuta_Superposicion();  // no map: nothing
  EXPECT_EQ(v.vista.inmediatas, 0);
  TMapa* mapa = Abre_Grueso(v);
  ASSERT_NE(mapa, nullptr);
  const int antes = v.vista.inmediatas;
  v.Conmuta_Superposicion();
  EXPECT_TRUE(mapa->translucido);
  EXPECT_EQ(mapa->opacidad, 128);
  v.Conmuta_Superposicion();
  EXPECT_FALSE(mapa->translucido);
  EXPECT_EQ(v.vista.inmediatas, antes + 2);
}

// A viewer whose choice of the recording track is cancelled.
class VisorSinTrack : public VisorPrueba {
 public:
  TVolGPS* Elige_Track_Grabacion(bool& cancelado) override {
    ++preguntas;
    cancelado = true;
    return nullptr;
  }
  int preguntas = 0;
};

// Without a mobile the toggle is the setting's; with one the user is asked for
// the track, and a cancel changes nothing.
TEST_F(VisorMapas, TheRecordingToggleAsksForTheTrackOnlyWithAMobile) {
  VisorSinTrack v;
  v.Conmuta_Grabacion();
  EXPECT_TRUE(Config().GravarTrack_MovingMap);
  v.Conmuta_Grabacion();
  EXPECT_FALSE(Config().GravarTrack_MovingMap);
  EXPECT_EQ(v.preguntas, 0);
  v.Flota.Arranca_MovingMap();
  ASSERT_TRUE(v.Flota.Hay_Moviles_Activos());
  const int interfaz = v.interfaz;
  v.Conmuta_Grabacion();
  EXPECT_EQ(v.preguntas, 1);
  EXPECT_EQ(v.interfaz, interfaz) << "cancelled: nothing to refresh";
  EXPECT_FALSE(Config().GravarTrack_MovingMap);
  v.Flota.Vacia_Flota();
}

// The most detailed map of the index covering the zone opens once; a zone no
// map covers opens nothing; a map that fails to open leaves the index.
TEST_F(VisorMapas, TheIndexGivesTheMapOfAZone) {
  const std::string medio = visortest::Mapa_Utm("zona_medio", 500000, kNorte, 0.1);
  const std::string roto = visortest::Mapa_Utm("zona_roto", 530000, kNorte, 0.1);
  VisorPrueba v;
  v.Indice_Mapas = Indice();
  for (const std::string& m : {grueso_, medio, roto}) ASSERT_TRUE(v.Indice_Mapas->Anyade_Mapa(m.c_str())) << m;
  std::filesystem::remove(roto);
  const struct {
    const char* caso;
    double este1, este2;
    bool abre;
    std::vector<std::string> abiertos;
  } casos[] = {
      {"inside the medium map", 499000, 501000, true, {medio}},
      {"the same zone again", 499000, 501000, false, {}},
      {"wider than the medium map", 490000, 510000, true, {grueso_}},
      {"the broken map", 529000, 531000, false, {roto}},
      {"outside every map", 700000, 701000, false, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    v.abiertos.clear();
    EXPECT_EQ(v.Cambia_Mapa_Zona(Utm(c.este1, kNorte), Utm(c.este2, kNorte + 500), 2), c.abre);
    EXPECT_EQ(v.abiertos, c.abiertos);
  }
  EXPECT_EQ(v.Indice_Mapas->Num_Mapas(), 2);
}

}  // namespace

namespace {

// Command 407 saves the current waypoint file under a name the user gives; it
// was accepted by the command states and then did nothing.
TEST_F(VisorMapas, SaveAsTakesTheCurrentWaypointFileToTheNameQuestion) {
  struct Visor : VisorPrueba {
    bool Guarda_Elemento(TElementoGPS* elemento, bool como) override {
      guardados.emplace_back(elemento, como);
      return true;
    }
    std::vector<std::pair<TElementoGPS*, bool>> guardados;
  } v;
  TBalizas* actual = v.Retorna_Balizas_Actual();
  EXPECT_TRUE(visortest::Comando(v, 407));
  ASSERT_EQ(v.guardados.size(), 1u);
  EXPECT_EQ(v.guardados[0].first, actual);
  EXPECT_TRUE(v.guardados[0].second);
}

}  // namespace

namespace {

// A command the window offers that cannot act now says why in an information
// message and changes nothing; these passed over in silence before.
TEST_F(VisorMapas, ACommandThatCannotActSaysWhy) {
  const struct {
    int id;
    const char* dice;
  } casos[] = {
      {502, "Nothing to save"},                        // nothing changed
      {238, "at zero already"},                        // nothing travelled
      {323, "No other map of the map index covers"},   // the index has only the open map
      {330, "No other map of the map index covers"},
      {1006, "no open route"},
      {1014, "no open track"},
  };
  VisorPrueba v;
  ASSERT_NE(Abre_Grueso(v), nullptr);
  v.Indice_Mapas = Indice();
  ASSERT_TRUE(v.Indice_Mapas->Anyade_Mapa(grueso_.c_str()));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    v.mensajes.clear();
    v.abiertos.clear();
    EXPECT_TRUE(visortest::Comando(v, c.id, 1));
    ASSERT_EQ(v.mensajes.size(), 1u);
    EXPECT_NE(v.mensajes[0].texto.find(c.dice), std::string::npos) << v.mensajes[0].texto;
    EXPECT_EQ(v.mensajes[0].flags, kMensajeInformacion);
    EXPECT_TRUE(v.abiertos.empty());
  }
  // With a changed waypoint file, Save all asks about it instead.
  struct Visor : VisorPrueba {
    bool Pregunta_Guardar_Todo(bool) override {
      ++preguntas;
      return true;
    }
    int preguntas = 0;
  } w;
  TBalizas* balizas = w.Retorna_Balizas_Actual();
  auto* nueva = new TBaliza(balizas);
  nueva->nombre = "W1";
  balizas->Anyade_Baliza(nueva);
  ASSERT_TRUE(balizas->Esta_Modificado());
  EXPECT_TRUE(visortest::Comando(w, 502, 1));
  EXPECT_EQ(w.preguntas, 1);
  EXPECT_TRUE(w.mensajes.empty());
}

}  // namespace
