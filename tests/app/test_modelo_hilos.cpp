// The data model as the real-time threads meet it while the interface works on
// it: tracks listed while the fleet makes and fills its recording tracks, the
// recording track saved while points are added, tracks looked up by name
// while one is saved under another, the place of each fix named from a vector
// map the window draws, and Close all in a viewer whose receiver sends
// meanwhile (the place named from maps being closed is with the model's
// operations). Run under ThreadSanitizer (./test.sh thread) these show the
// races themselves; every build checks what the user would lose.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "app/estado_comandos_modelo.h"
#include "devices/datos_gps_actual.h"
#include "devices/lista_protocolos.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"
#include "geodesy/rect_proy.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "live/movil_moving_map.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tests/app/guion_usuario.h"
#include "tests/app/receptor_pty.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/live/movil_util.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/graphics/map_view_util.h"
#include "tracks/vol_gps.h"
#include "vector/cjto_polilineas.h"
#include "vector/mapa_vectorial.h"

namespace {

class ModeloHilos : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
  double Retorna_Zoom() override { return 1.0; }
  double Retorna_Escala() override { return 1.0; }
};

TPuntVol* Punto(int i) {
  auto* p = new TPuntVol;
  p->posicion.lat = 45.0 + i * 1e-4;
  p->posicion.lon = 3.0;
  p->Pon_Segundos(1719792000.0 + i);
  return p;
}

class ModeloConHilos : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaProyecciones();
    elemtest::CargaEntorno();
    Config().Datum.Set(0);
    modelo.Pon_Ficheros(&guion);
    carpeta = testenv::ScratchDir() + "modelo_hilos/";
    std::filesystem::remove_all(carpeta);
    std::filesystem::create_directories(carpeta);
  }
  void TearDown() override {
    Config().Vuelos_moving_map.Set(Config().Vuelos_moving_map.Default());
    Config().AskMovingMapTrackName.Set(Config().AskMovingMapTrackName.Default());
    std::filesystem::remove_all(carpeta);
  }
  apptest::GuionUsuario guion;
  ModeloHilos modelo;
  std::string carpeta;
};

// Mobiles of a broadcast make their recording tracks on their thread as the
// interface computes the extent, asks whether the model is empty, counts the
// tracks for the command states, looks a track up and asks to save the tracks
// (the user says No): each track it finds is already set up (the live colour),
// and the extent covers the points.
TEST_F(ModeloConHilos, TracksListedWhileTheFleetRecords) {
  Config().Vuelos_moving_map.Set(carpeta.c_str());
  Config().AskMovingMapTrackName.Set(false);
  const uint32_t color_vivo = static_cast<uint32_t>(Config().ColorInicial__Movingmap.Value());
  constexpr int kMoviles = 40;
  std::atomic<bool> fin{false};
  std::thread flota([&] {
    for (int i = 0; i < kMoviles; ++i) {
      const int k = modelo.Flota.Anyade_Movil(1000 + i, DString(("movil" + std::to_string(i)).c_str()));
      TVolGPS* track = modelo.Flota.Retorna_Movil(k)->vuelo;
      if (track == nullptr) continue;
      for (int j = 0; j < 20; ++j) track->Anyade_Punto(Punto(j), true);
    }
    fin = true;
  });
  TListaProtocolos protocolos;
  const TEstadoComandosModelo estados(modelo, protocolos);
  int vueltas = 0;
  while (!fin.load() || vueltas == 0) {
    ++vueltas;
    TRectProy caja;
    modelo.Calcula_Limites(caja, false);
    (void)modelo.Esta_Vacio();  // as the command states ask it
    guion.respuestas.push_back(platform::kIdNo);
    (void)modelo.Pregunta_Guardar_Tracks(true);  // as "save all" asks it
    EXPECT_GE(estados.Num_Tracks(), 0);  // as the states of the track commands ask it
    EXPECT_EQ(modelo.Busca_Track(static_cast<TElementoGPS*>(&modelo.Coleccion_Balizas)), nullptr);
    std::lock_guard<std::recursive_mutex> tracks(modelo.Cerrojo_Tracks());
    for (int i = 0; i < modelo.Coleccion_Tracks.Num_Tracks(); ++i) {
      TVolGPS* t = modelo.Coleccion_Tracks.Track(i);
      TThreadBlockElem lectura(t, false);
      ASSERT_TRUE(lectura.Adquirido());
      EXPECT_EQ(t->Color(), color_vivo) << i;
      EXPECT_EQ(t->en_vivo, 1) << i;
    }
  }
  flota.join();
  EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), kMoviles);
  EXPECT_FALSE(modelo.Esta_Vacio());
  TRectProy caja;
  modelo.Calcula_Limites(caja, false);
  EXPECT_TRUE(caja.valida);
}

// The fleet's thread makes mobiles whose tracks of the day the model has open
// already (opened by the user, or by a start's workspace) or reads from their
// files, while the window draws the model again and again: each track is set
// up once, where the draw cannot be at it, and is then the mobile's live track
// in the live colour with every point it had.
TEST_F(ModeloConHilos, AMobilesTrackIsSetUpWhileTheWindowDrawsTheModel) {
  Config().Vuelos_moving_map.Set(carpeta.c_str());
  Config().AskMovingMapTrackName.Set(false);
  const uint32_t color_vivo = static_cast<uint32_t>(Config().ColorInicial__Movingmap.Value());
  constexpr int kMoviles = 64, kPuntos = 2;
  auto nombre = [](int i) { return DString(("movil" + std::to_string(i)).c_str()); };
  for (int i = 0; i < kMoviles; ++i) {
    TDatosMovilMovingMap para_nombre(&modelo, &modelo.Flota);
    para_nombre.nombre = nombre(i);
    DString fichero;
    para_nombre.Nombre_Track_Movil(fichero);
    auto* track = new TVolGPS(&modelo.Coleccion_Tracks);
    track->Pon_Nombre(fichero.Text());
    for (int j = 0; j < kPuntos; ++j) track->Anyade_Punto(Punto(j), true);
    if (i % 2 == 0) {
      modelo.Coleccion_Tracks.Anyade_Track(track);
      continue;
    }
    DString error;
    ASSERT_TRUE(track->Guarda(error, nullptr)) << error.Text();
    delete track;
  }
  IDC_Tarvolin vista;
  viewtest::PlaceUtmView(vista, RectI(0, 0, 240, 320));
  MemoryDC destino;
  ASSERT_TRUE(destino.Create(240, 320));
  std::atomic<bool> fin{false};
  std::thread flota([&] {
    for (int i = 0; i < kMoviles; ++i) modelo.Flota.Anyade_Movil(1000 + i, nombre(i));
    fin = true;
  });
  int dibujos = 0;
  while (!fin.load() || dibujos == 0) {
    ASSERT_EQ(vista.BeginBackBuffer(destino.GetDC()), 1);
    modelo.Dibuja_Elementos(vista, false);
    vista.EndBackBuffer();
    ++dibujos;
  }
  flota.join();
  ASSERT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), kMoviles);
  int con_track = 0;
  for (const TControlFlota::Movil& movil : modelo.Flota.Moviles()) {
    if (movil->nombre.IsEmpty()) continue;  // the own receiver
    ++con_track;
    ASSERT_NE(movil->vuelo, nullptr) << movil->nombre.Text();
    EXPECT_EQ(movil->vuelo->movil, movil.get()) << movil->nombre.Text();
    EXPECT_EQ(movil->vuelo->en_vivo, 1) << movil->nombre.Text();
    EXPECT_EQ(movil->vuelo->Color(), color_vivo) << movil->nombre.Text();
    EXPECT_EQ(movil->vuelo->puntos.Count(), kPuntos) << movil->nombre.Text();
  }
  EXPECT_EQ(con_track, kMoviles);
  RecordProperty("dibujos", dibujos);
}

// A track saved under new names (Save as, on the save worker) while the fleet's
// thread makes mobiles, each looking its track of the day up among the open
// tracks by file name (as a source does when it makes its track anew after
// Close all): each mobile gets a track of its own, and the saved one ends with
// the last file's name.
TEST_F(ModeloConHilos, TracksLookedUpByNameWhileOneIsSavedUnderAnother) {
  Config().Vuelos_moving_map.Set(carpeta.c_str());
  Config().AskMovingMapTrackName.Set(false);
  auto* guardado = new TVolGPS(&modelo.Coleccion_Tracks);
  guardado->Pon_Nombre((carpeta + "guardado.trk").c_str());
  for (int i = 0; i < 20; ++i) guardado->Anyade_Punto(Punto(i), true);
  modelo.Coleccion_Tracks.Anyade_Track(guardado);
  constexpr int kMoviles = 40;
  std::atomic<bool> fin{false};
  std::thread flota([&] {
    for (int i = 0; i < kMoviles; ++i) modelo.Flota.Anyade_Movil(1000 + i, DString(("movil" + std::to_string(i)).c_str()));
    fin = true;
  });
  std::string ultimo;
  int guardados = 0;
  while (!fin.load() || guardados == 0) {
    ultimo = carpeta + "guardado" + std::to_string(++guardados % 2) + ".trk";
    DString error;
    ASSERT_TRUE(guardado->Guarda_Como(ultimo.c_str(), error, nullptr)) << error.Text();
  }
  flota.join();
  EXPECT_STREQ(guardado->Nombre().Text(), ultimo.c_str());
  ASSERT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), kMoviles + 1);
  for (const TControlFlota::Movil& movil : modelo.Flota.Moviles()) {
    if (movil->nombre.IsEmpty()) continue;  // the own receiver
    ASSERT_NE(movil->vuelo, nullptr) << movil->nombre.Text();
    EXPECT_NE(movil->vuelo, guardado) << movil->nombre.Text();
  }
  RecordProperty("guardados", guardados);
}

// "Close all tracks" saves the recording track on the save worker while the
// receiver adds points: whenever the saved mark is clear, the file holds every
// point the track has, so nothing recorded is left unsaved at exit.
TEST_F(ModeloConHilos, RecordingTrackSavedWhilePointsAreAdded) {
  auto* track = new TVolGPS(&modelo.Coleccion_Tracks);
  const std::string fichero = carpeta + "vivo.trk";
  track->Pon_Nombre(fichero.c_str());
  for (int i = 0; i < 10; ++i) track->Anyade_Punto(Punto(i), true);
  modelo.Coleccion_Tracks.Anyade_Track(track);
  // Each save writes the whole track while the receiver waits for its next
  // point: a thousand points give a thousand saves to check, in a time that
  // grows with the square of the points.
  constexpr int kPuntos = 1000;
  std::atomic<bool> fin{false};
  // Points come apart, as a receiver's do: added back to back, each with the
  // track's recalculation under the lock, they keep the lock taken nearly all the
  // time, and the lock lets a waiting writer in before a waiting reader.
  std::thread receptor([&] {
    for (int i = 10; i < kPuntos; ++i) {
      ASSERT_TRUE(track->Anyade_Punto(Punto(i), true));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    fin = true;
  });
  int comprobados = 0;
  while (!fin.load()) {
    DString error;
    ASSERT_TRUE(track->Guarda(error, nullptr)) << error.Text();
    int en_memoria = -1;
    {
      TThreadBlockElem lectura(track, false);
      ASSERT_TRUE(lectura.Adquirido());
      if (!track->Esta_Modificado()) en_memoria = track->puntos.Count();
    }
    if (en_memoria < 0) continue;
    TVolGPS leido(nullptr);
    ASSERT_TRUE(leido.Lee(fichero.c_str(), error, nullptr)) << error.Text();
    EXPECT_EQ(leido.puntos.Count(), en_memoria);
    ++comprobados;
  }
  receptor.join();
  // The last points came after the last save: the track says so.
  DString error;
  if (track->Esta_Modificado()) ASSERT_TRUE(track->Guarda(error, nullptr)) << error.Text();
  EXPECT_FALSE(track->Esta_Modificado());
  TVolGPS leido(nullptr);
  ASSERT_TRUE(leido.Lee(fichero.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(leido.puntos.Count(), kPuntos);
  RecordProperty("comprobados", comprobados);
}

// A vector map under the receiver. Its real-time thread names the place of
// every fix from the map, in the map's own projection (degrees), while the
// window draws the map again and again on UTM and asks whether the map's
// border holds a tapped place: the lookup reads nothing the window builds
// (under ThreadSanitizer the race, and the segment tree the drawing freed
// under the lookup's walk), and every place it names is the one under the
// fix, the road or, away from it, the lake.
TEST_F(ModeloConHilos, PlacesAreNamedFromAVectorMapTheWindowDraws) {
  Config().GravarTrack_MovingMap.Set(false);
  auto* mapa = new TMapa(&modelo.Coleccion_Mapas);
  mapa->Pon_Nombre("lugares.shp");
  mapa->proyeccion.Crea_Por_Tipo(1);
  mapa->proyeccion.Pon_Unidades_Metros(false);
  auto* vectorial = new TMapaVectorial(mapa);
  mapa->adjunto.reset(vectorial);
  TCjtoPolilineasCoords& cjto = vectorial->Polilineas();
  cjto.Proyeccion().Crea_Por_Tipo(1);
  cjto.Proyeccion().Pon_Unidades_Metros(false);
  // Many vertices each, so that a rebuild takes a while: a road along 45N and
  // a lake from 150 m south of it.
  constexpr int kVertices = 2000;
  auto* carretera = new TPolilineaVectorial(&cjto);
  carretera->tipo = kPolLinea;
  carretera->Pon_Nombre("Road");
  for (int i = 0; i < kVertices; ++i) carretera->Inserta_Punto(viewtest::Pos(2.9 + 0.2 * i / kVertices, 45.0));
  cjto.Anyade_Polilinea(carretera);
  auto* lago = new TPolilineaVectorial(&cjto);
  lago->tipo = kPolArea;
  lago->Pon_Nombre("Lake");
  for (int i = 0; i < kVertices; ++i) lago->Inserta_Punto(viewtest::Pos(2.9 + 0.2 * i / kVertices, 44.9986));
  for (const TPuntoCoord& q : {viewtest::Pos(3.1, 44.99), viewtest::Pos(2.9, 44.99), viewtest::Pos(2.9, 44.9986)})
    lago->Inserta_Punto(q);
  cjto.Anyade_Polilinea(lago);
  // A border, which decides whether the map holds a position.
  for (const TPuntoCoord& q : {viewtest::Pos(2.8, 44.9), viewtest::Pos(3.2, 44.9), viewtest::Pos(3.2, 45.1),
                               viewtest::Pos(2.8, 45.1), viewtest::Pos(2.8, 44.9)})
    vectorial->Borde().Inserta_Punto(q);
  vectorial->Calcula_Rects();
  // 10 metres a pixel: the lookup reaches 100 m.
  vectorial->Pon_Escala_Etiquetas(10.0);
  bool marca = false;
  ASSERT_TRUE(modelo.Coleccion_Mapas.Anyade_Mapa(mapa, 0, nullptr, marca));

  IDC_Tarvolin vista;
  viewtest::PlaceUtmView(vista, RectI(0, 0, 240, 320));
  MemoryDC destino;
  ASSERT_TRUE(destino.Create(240, 320));
  // A fix a minute, on the road and 200 m south in the lake by turns, to and
  // fro along the road, until the window has drawn a few times: each taken,
  // and named.
  constexpr double kT0 = 1717236000.0;
  platform::ManualClock reloj(static_cast<int64_t>(kT0 * 1000.0));
  platform::ScopedClock instalado(reloj);
  TDatosMovilMovingMap movil(&modelo, nullptr);
  movil.Inicia(0, nullptr);
  constexpr int kFijos = 200, kDibujos = 3;
  auto en_lago = [](int i) { return i % 2 == 1; };
  std::atomic<bool> fin{false};
  std::atomic<int> errados{0}, dibujos{0};
  std::thread tiempo_real([&] {
    for (int i = 0; i < kFijos || dibujos.load() < kDibujos; ++i) {
      const int k = i % (2 * kFijos);
      const double lon = 2.95 + 0.0002 * (k < kFijos ? k : 2 * kFijos - k);
      if (!movil.Anyade(moviltest::Fix(en_lago(i) ? 44.9982 : 45.0, lon, kT0 + 60.0 * i))) {
        errados.fetch_add(1);
        continue;
      }
      TValCampo v;
      movil.Retorna_Val_Campo_Global(95, v, false, false);
      if (std::string(v.texto.Text()) != (en_lago(i) ? "Lake" : "Road")) errados.fetch_add(1);
    }
    fin = true;
  });
  while (!fin.load()) {
    // A tap asks which map holds its place.
    EXPECT_TRUE(mapa->Contiene_Punto(viewtest::kCentre, 0));
    if (vista.BeginBackBuffer(destino.GetDC()) != 1) {
      ADD_FAILURE() << "no back buffer to draw into";
      dibujos = kDibujos;  // the receiver ends all the same
      break;
    }
    modelo.Dibuja_Elementos(vista, false);
    vista.EndBackBuffer();
    dibujos.fetch_add(1);
  }
  tiempo_real.join();
  EXPECT_EQ(errados.load(), 0);
  // The window drew the map from its own points.
  EXPECT_EQ(carretera->Proyeccion_Proyectados(), vista.GetProyeccion());
  RecordProperty("dibujos", dibujos.load());
}

}  // namespace

namespace {

// The save questions as a user sees them: one per element asked about, and the
// messages (Yes to each).
class GuionContado : public apptest::GuionUsuario {
 public:
  bool Pregunta_Guardar(TElementoGPS* e, bool) override {
    if (!e->Esta_Modificado()) return true;
    ++preguntas;
    DString error;
    return e->Guarda(error, nullptr);
  }
  int preguntas = 0;
};

// A broadcast's many mobiles each record a live track; closing asks one question
// for all of them, and Yes saves every one.
TEST_F(ModeloConHilos, ClosingAsksOnceForTheLiveTracksOfEveryMobile) {
  Config().Vuelos_moving_map.Set(carpeta.c_str());
  Config().AskMovingMapTrackName.Set(false);
  GuionContado usuario;
  usuario.respuestas = {platform::kIdYes};
  modelo.Pon_Ficheros(&usuario);
  constexpr int kMoviles = 12;
  for (int i = 0; i < kMoviles; ++i) {
    TDatosGPSActual fix = moviltest::Fix(45.0 + i * 1e-3, 3.0, 1717236000.0 + i);
    fix.mobile_name = ("movil" + std::to_string(i)).c_str();
    modelo.Flota.Anyade_Punto(2, fix);
  }
  ASSERT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), kMoviles);
  for (int i = 0; i < kMoviles; ++i) modelo.Coleccion_Tracks.Track(i)->Anyade_Punto(Punto(i), true);
  modelo.Flota.Vacia_Flota();
  EXPECT_TRUE(modelo.Pregunta_Guardar_Tracks(true));
  EXPECT_EQ(usuario.preguntas, 0);
  ASSERT_EQ(usuario.vistos.size(), 1u);
  EXPECT_EQ(usuario.vistos[0].texto, "Save the live tracks of " + std::to_string(kMoviles) + " mobiles?");
  for (int i = 0; i < kMoviles; ++i) {
    TVolGPS* t = modelo.Coleccion_Tracks.Track(i);
    EXPECT_FALSE(t->Esta_Modificado()) << t->Nombre().Text();
    EXPECT_TRUE(std::filesystem::exists(t->Nombre().Text())) << t->Nombre().Text();
  }
  modelo.Pon_Ficheros(&guion);
}

}  // namespace

namespace {

// The viewer's own receiver on a pseudo-terminal, read by its real-time thread,
// while the viewer runs the user's commands.
class VisorConReceptor : public visortest::PruebaVisor {};

// Close all tracks (the menu's command; another program's I|709 posts the same)
// while the own receiver on its pseudo-terminal sends. Each holder of the
// closing track is told before it goes, and one of them (an open list, say)
// takes its time: meanwhile the receiver's next fix makes the mobile's track
// anew, under the name of the day's first file not yet written - the closing
// track's own while nothing was recorded into it. The mobile's track is then
// one the model holds, never the one being deleted, and recording, switched
// on, goes into it; a second Close all meets the mobile again.
TEST_F(VisorConReceptor, ClosingAllTracksWhileTheReceiverSendsLeavesItATrackOfItsOwn) {
  visortest::ReceptorPty receptor;
  auto v = std::make_unique<visortest::VisorPrueba>();
  v->Flota.Arranca_MovingMap();
  // The user answers No to saving the live track.
  struct SinGuardar : TFicherosSinDialogos {
    bool Pregunta_Guardar(TElementoGPS*, bool) override { return true; }
  } usuario;
  v->Pon_Ficheros(&usuario);
  ASSERT_NO_FATAL_FAILURE(receptor.Arranca(*v, 500.0f));
  // The receiver goes on sending, a second of fixes every 20 ms.
  struct Envio {
    visortest::ReceptorPty& r;
    std::atomic<bool> fin{false};
    std::thread hilo{[this] {
      for (int s = r.s; !fin.load(); ++s) {
        const std::string t = trtest::Segundo_NMEA(r.base + 1000 * s, 48.1 + 1e-5 * s, 11.5, 500.0f, true);
        if (::write(r.pty.master, t.data(), t.size()) < 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }};
    ~Envio() {
      fin = true;
      hilo.join();
    }
  } envio{receptor};
  const auto movil = v->Flota.Retorna_Movil(0);
  TVolGPS* cerrado = nullptr;
  bool retomado = false;
  struct Aviso {
    visortest::VisorPrueba& v;
    int numero;
    ~Aviso() { v.Anula_Antes_De_Quitar(numero); }
  } aviso{*v, v->Suscribe_Antes_De_Quitar([&](const TElementoGPS* e) {
    if (e == cerrado) retomado = testenv::WaitUntil([&] { return movil->Track_Grabacion() != nullptr; });
  })};
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE("Close all " + std::to_string(vez));
    ASSERT_TRUE(testenv::WaitUntil([&] { return (cerrado = movil->Track_Grabacion()) != nullptr; }));
    retomado = false;
    ASSERT_TRUE(visortest::Comando(*v, 709));
    ASSERT_TRUE(retomado) << "the receiver made no track while the closed one was let go";
    const TVolGPS* nuevo = movil->Track_Grabacion();
    ASSERT_NE(nuevo, nullptr);
    ASSERT_TRUE(v->Busca_Track(nuevo)) << "the mobile keeps a track the model let go";
    Config().GravarTrack_MovingMap.Set(true);
    const auto puntos = [&] {
      TThreadBlockElem lectura(const_cast<TVolGPS*>(nuevo), false);
      return lectura.Adquirido() ? nuevo->puntos.Count() : -1;
    };
    const int antes = puntos();
    EXPECT_TRUE(testenv::WaitUntil([&] { return puntos() > antes; }));
  }
  v->Flota.Para_Fuentes(0);
}


}  // namespace
