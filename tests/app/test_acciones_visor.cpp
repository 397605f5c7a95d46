// The element actions through the viewer's own adapter: a closed element is
// let go of wherever the viewer held it, a chosen mobile comes to the centre
// unless the view is locked, the own mobile navigates to another one, a
// message to a mobile is asked and told unsent, and the uploads of a track,
// a waypoint and a waypoint file run with GPS source 0 stopped; the base
// context menu of the map and of an element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/acciones_elemento.h"
#include "devices/dialogo_transferencia.h"
#include "devices/orden_gps.h"
#include "elements/balizas.h"
#include "elements/vector_comandas.h"
#include "live/movil_moving_map.h"
#include "services/idioma.h"
#include "tests/app/guion_usuario.h"
#include "tests/app/escena_edicion.h"
#include "tests/app/visor_prueba.h"
#include "tests/live/movil_util.h"
#include "tracks/vol_gps.h"

namespace {

using visortest::kNorte;
using visortest::Utm;

// The transfers asked, and whether a mobile was active meanwhile; none runs.
struct AnfitrionEspia : TAnfitrionTransferencia {
  explicit AnfitrionEspia(TVisor_Tarvolin_Comun& v) : visor(v) {}
  int Ejecuta(TDialogoTransferencia& dialogo) override {
    ordenes.push_back(dialogo.Orden());
    activos.push_back(visor.Flota.Hay_Moviles_Activos());
    return 0;
  }
  TVisor_Tarvolin_Comun& visor;
  std::vector<int> ordenes;
  std::vector<bool> activos;
};

class AccionesVisor : public visortest::EscenaEdicion {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    Abre_Escena(v_);
    v_.Pon_Ficheros(&guion_);
  }
  void TearDown() override {
    v_.Pon_Ficheros(nullptr);
    Instala_Anfitrion_Transferencia(nullptr);
    PruebaVisor::TearDown();
  }
  bool Accion(int id, TElementoGPS* e) { return despacho_(id, e, -1); }
  // A mobile of source 1 named `nombre` with one fix at a UTM point.
  TDatosMovilMovingMap& Movil(const char* nombre, double este) {
    bool creado = false;
    const int i = v_.Flota.Busca_o_Crea_Movil(1, nombre, creado);
    const TPuntoCoord p = Utm(este, kNorte);
    v_.Nuevo_Punto_Moving_Map(i, moviltest::Fix(p.lat, p.lon, t0_), false);
    return *v_.Flota.Retorna_Movil(i);
  }

  visortest::VisorPrueba v_;
  apptest::GuionUsuario guion_;
  TAccionesElemento acciones_{v_, v_.Vista_Abridor(), v_.Abridor()};
  visortest::DespachoAcciones despacho_{acciones_};
};

// Closing a track the viewer held as selected, current and dragged once left
// the viewer pointing at a deleted track.
TEST_F(AccionesVisor, AClosedTrackIsLetGoOfWhereverTheViewerHeldIt) {
  auto* t = new TVolGPS(&v_.Coleccion_Tracks);
  t->Pon_Nombre("/tmp/suelta.trk");
  t->Nuevo_Punto()->posicion = Utm(500000, kNorte);
  v_.Coleccion_Tracks.Anyade_Track(t);
  v_.elemento_seleccionado = v_.elemento_actual = v_.elemento_arrastrado = t;
  v_.punto_actual = 0;
  EXPECT_TRUE(Accion(750, t));
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 0);
  EXPECT_EQ(v_.elemento_seleccionado, nullptr);
  EXPECT_EQ(v_.elemento_actual, nullptr);
  EXPECT_EQ(v_.elemento_arrastrado, nullptr);
  EXPECT_EQ(v_.punto_actual, -1);
}

TEST_F(AccionesVisor, AChosenMobileComesToTheCentreUnlessTheViewIsLocked) {
  v_.Flota.Arranca_MovingMap();
  TDatosMovilMovingMap& otro = Movil("otro", 497000);
  const TPuntoCoord p = Utm(497000, kNorte);
  v_.bloqueo_vista = true;
  const vector2D antes = v_.Pantalla(p);
  EXPECT_TRUE(Accion(280, &otro));
  EXPECT_NEAR(v_.Pantalla(p).x, antes.x, 1e-6);
  EXPECT_TRUE(Accion(280, v_.Flota.Retorna_Movil(0).get()));
  v_.bloqueo_vista = false;
  EXPECT_TRUE(Accion(280, &otro));
  EXPECT_NEAR(v_.Pantalla(p).x, visortest::VisorPrueba::kAncho / 2.0, 1.0);
  EXPECT_NEAR(v_.Pantalla(p).y, visortest::VisorPrueba::kAlto / 2.0, 1.0);
}

TEST_F(AccionesVisor, TheOwnMobileNavigatesToAnotherMobilesPositionWaypoint) {
  v_.Flota.Arranca_MovingMap();
  TDatosMovilMovingMap& otro = Movil("otro", 503000);
  EXPECT_TRUE(Accion(286, &otro));
  ASSERT_TRUE(otro.baliza_posicion);
  TBaliza* baliza = otro.baliza_posicion.get();
  EXPECT_STREQ(baliza->nombre.Text(), "otro");
  EXPECT_NEAR(baliza->posicion.lat, Utm(503000, kNorte).lat, 1e-9);
  EXPECT_EQ(v_.Flota.Retorna_Movil(0)->destino, baliza);
  // Made once: a second press keeps the same waypoint, which follows the mobile.
  EXPECT_TRUE(Accion(286, &otro));
  EXPECT_EQ(otro.baliza_posicion.get(), baliza);
}

TEST_F(AccionesVisor, AMessageToAMobileIsAskedForItsContactAndToldUnsent) {
  TDatosMovilMovingMap& sin = Movil("sin contacto", 499000);
  EXPECT_TRUE(Accion(285, &sin));
  EXPECT_TRUE(guion_.iniciales.empty());  // no contact: nothing asked
  TDatosMovilMovingMap& con = Movil("con contacto", 501000);
  con.texto_907 = "amigo@example.org";
  guion_.textos = {"<cancel>", "hola"};
  const DString antes = LanguageText("ZarerADE", 309);
  SetText("ZarerADE", 309, "to %s: not sent");
  EXPECT_TRUE(Accion(285, &con));
  EXPECT_TRUE(v_.mensajes.empty());
  EXPECT_TRUE(Accion(285, &con));
  EXPECT_EQ(guion_.iniciales.size(), 2u);
  ASSERT_EQ(v_.mensajes.size(), 1u);
  // The language's text with the contact in it.
  EXPECT_EQ(v_.mensajes[0].texto, "to amigo@example.org: not sent");
  SetText("ZarerADE", 309, antes.Text());
}

TEST_F(AccionesVisor, UploadsRunWithTheGpsSourceStopped) {
  AnfitrionEspia anfitrion(v_);
  Instala_Anfitrion_Transferencia(&anfitrion);
  auto* t = new TVolGPS(&v_.Coleccion_Tracks);
  t->Nuevo_Punto()->posicion = Utm(500000, kNorte);
  v_.Coleccion_Tracks.Anyade_Track(t);
  TBalizas* set = v_.Retorna_Balizas_Actual();
  TBaliza* baliza = set->Crea_Baliza(nullptr, Utm(500100, kNorte));
  ASSERT_NE(baliza, nullptr);
  for (TElementoGPS* e : {static_cast<TElementoGPS*>(t), static_cast<TElementoGPS*>(baliza),
                          static_cast<TElementoGPS*>(set)}) {
    v_.Flota.Arranca_MovingMap();
    ASSERT_TRUE(v_.Flota.Hay_Moviles_Activos());
    EXPECT_TRUE(Accion(e == t ? 756 : 454, e));
  }
  EXPECT_EQ(anfitrion.ordenes, (std::vector<int>{kOrdenEnviaTracks, kOrdenEnviaBalizas, kOrdenEnviaBalizas}));
  EXPECT_EQ(anfitrion.activos, (std::vector<bool>{false, false, false}));
}

}  // namespace

namespace {

// The ids of a menu, a submenu as -1 followed by its ids in brackets (-2 ... -3).
std::vector<int> Ids(const TVectorComandas& lista) {
  std::vector<int> ids;
  for (int i = 0; i < lista.Count(); ++i) {
    const TComanda& c = *lista.At(i);
    ids.push_back(c.id);
    if (c.submenu == nullptr) continue;
    ids.push_back(-2);
    for (int id : Ids(*c.submenu)) ids.push_back(id);
    ids.push_back(-3);
  }
  return ids;
}

TEST_F(AccionesVisor, TheContextMenuOfTheMapAndOfAnElement) {
  TVectorComandas lista;
  lista.Anyade_Comando(999, false, nullptr);  // emptied first
  v_.Menu_Contextual(lista, 0, false, nullptr);
  EXPECT_EQ(Ids(lista), (std::vector<int>{-1, -2, 450, 868, -3, 352, 351, 10, 805, 235, 128, 10, 329}));
  EXPECT_STREQ(lista.At(0)->texto.Text(), (LanguageText("Windows", 2) + "..").Text());
  // A waypoint of a list form: nothing to make at a waypoint but a route, 651
  // for the form, then the waypoint's own commands.
  TBaliza* baliza = v_.Retorna_Balizas_Actual()->Crea_Baliza(nullptr, Utm(500000, kNorte));
  TVectorComandas propios;
  baliza->Construye_Menu(propios, 1);
  v_.Menu_Contextual(lista, 1, false, baliza);
  std::vector<int> esperado{-1, -2, 868, -3, 352, 651, 351, 10, 805, 235, 128, 10};
  for (int id : Ids(propios)) esperado.push_back(id);
  EXPECT_EQ(Ids(lista), esperado);
  // Any other element: 805 and its own; its own alone when only the element is asked.
  auto* t = new TVolGPS(&v_.Coleccion_Tracks);
  v_.Coleccion_Tracks.Anyade_Track(t);
  propios.Clear(true);
  t->Construye_Menu(propios, 0);
  ASSERT_GT(propios.Count(), 0);
  v_.Menu_Contextual(lista, 0, false, t);
  esperado = {805};
  for (int id : Ids(propios)) esperado.push_back(id);
  EXPECT_EQ(Ids(lista), esperado);
  v_.Menu_Contextual(lista, 0, true, t);
  EXPECT_EQ(Ids(lista), Ids(propios));
  // An empty view offers nothing of the map.
  visortest::VisorPrueba vacio;
  vacio.Menu_Contextual(lista, 0, false, nullptr);
  EXPECT_EQ(lista.Count(), 0);
}

}  // namespace
