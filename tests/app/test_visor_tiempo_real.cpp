// The moving map: fixes of the own mobile on a 480 x 640 view over UTM zone 31
// maps, the view placed by each centre mode, track-up and the north-up
// look-ahead, autozoom by speed, the automatic map choice from a map index of
// three maps (one of which fails to open), proximity announced once, the end
// of a source, a message arriving while one is handled, and a scripted source
// on its real-time thread posting to the interface queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/interfaz_programas.h"
#include "elements/balizas.h"
#include "elements/fitxcont.h"
#include "devices/protocolos.h"
#include "elements/valcampo.h"
#include "live/avisos_ruta.h"
#include "live/sonido_estado_gps.h"
#include "live/thread_tiempo_real.h"
#include "platform/clock.h"
#include "platform/evento_gps.h"
#include "platform/serial.h"
#include "platform/ui_queue.h"
#include "raster/indice_mapas.h"
#include "core/filenames.h"
#include "services/config.h"
#include "services/registra.h"
#include "tests/app/receptor_pty.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/live/movil_util.h"
#include "tests/live/thread_tiempo_real_util.h"

namespace {

using visortest::ReceptorPty;
using visortest::Rejilla;
using visortest::Utm;
using visortest::VisorPrueba;

using visortest::kNorte;
constexpr double kCentroX = VisorPrueba::kAncho / 2.0;
constexpr double kCentroY = VisorPrueba::kAlto / 2.0;

struct Sonidos : TReproductorAvisos {
  void Anyade_Lista_Sonidos(const TListaSonidos& lista) override {
    for (int i = 0; i < lista.Count(); ++i) tocados.push_back(lista.At(i)->Text());
  }
  std::vector<std::string> tocados;
};

struct SonidosEstado : TSonidoEstadoGPS {
  void Sonido_Estado_GPS(int tipo) override { tipos.push_back(tipo); }
  std::vector<int> tipos;
};

class MovingMap : public visortest::PruebaVisor {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    InstallReproductorAvisos(&sonidos_);
    TSonidoEstadoGPS::Instala(&estado_);
  }
  void TearDown() override {
    InstallReproductorAvisos(nullptr);
    TSonidoEstadoGPS::Instala(nullptr);
    PruebaVisor::TearDown();
  }

  // A viewer with the coarse map open, the view centred on `este` at 0.1
  // pixels per metre, and the own mobile active.
  std::unique_ptr<VisorPrueba> Visor(double este = 500000) {
    auto v = std::make_unique<VisorPrueba>();
    v->Indice_Mapas = Indice();
    if (v->Abre_Mapa(grueso_.c_str(), 0, false, true) == nullptr) ADD_FAILURE() << grueso_;
    v->Coloca(Utm(este, kNorte), 0.1);
    v->Flota.Arranca_MovingMap();
    return v;
  }
  // One fix of the own mobile at a UTM point and time.
  static void Fija(VisorPrueba& v, double este, double norte, double t) {
    const TPuntoCoord p = Utm(este, norte);
    v.Nuevo_Punto_Moving_Map(0, moviltest::Fix(p.lat, p.lon, PruebaVisor::t0_ + t), true);
  }
  // `n` fixes eastward at `velocidad` m/s, one a second from `este`.
  static void Vuela(VisorPrueba& v, double este, double velocidad, int n) {
    for (int i = 0; i < n; ++i) Fija(v, este + velocidad * i, kNorte, i);
  }

  Sonidos sonidos_;
  SonidosEstado estado_;
};

TEST_F(MovingMap, EachCentreModePutsTheMobileWhereItsAnchorIs) {
  const struct {
    const char* caso;
    int modo;
    bool track_up, perspectiva;
    double velocidad;
    double x, y;  // the mobile's pixel after the last fix
  } casos[] = {
      {"mode 3 centres", 3, false, false, 20, kCentroX, kCentroY},
      {"track-up: three quarters down", 2, true, false, 20, kCentroX, 0.75 * VisorPrueba::kAlto},
      {"track-up in perspective: five sixths down", 2, true, true, 20, kCentroX, VisorPrueba::kAlto * 5.0 / 6.0},
      // North-up looks ahead 0.75 of the smaller half extent (240 px): the
      // mobile sits behind the centre.
      {"north-up look-ahead", 2, false, false, 20, kCentroX - 0.75 * kCentroX, kCentroY},
      {"north-up standing", 2, false, false, 0, kCentroX, kCentroY},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Config().CenterMode_MovingMap.Set(c.modo);
    Config().TrackUp_MovingMap.Set(c.track_up);
    auto v = Visor(499000);
    if (c.perspectiva) {
      v->vista.SetPerspective(true);
      v->vista.tilt = 0.5;
      v->vista.ZoomBy(1.0, nullptr);
    }
    Vuela(*v, 500000, c.velocidad, 6);
    const double este = 500000 + c.velocidad * 5;
    const vector2D p = v->Pantalla(Utm(este, kNorte));
    EXPECT_NEAR(p.x, c.x, 2.0);
    EXPECT_NEAR(p.y, c.y, 2.0);
    // Track-up turns the course (east) up the screen; north-up keeps north up.
    const vector2D adelante = v->Pantalla(Utm(este + 100, kNorte));
    if (c.perspectiva) {
      EXPECT_NEAR(adelante.x, p.x, 1.0);
      EXPECT_LT(adelante.y, p.y - 1.0);
    } else if (c.track_up) {
      EXPECT_NEAR(adelante.x, p.x, 1.0);
      EXPECT_NEAR(adelante.y, p.y - 10.0, 1.0);
    } else {
      EXPECT_NEAR(adelante.x, p.x + 10.0, 1.0);
      EXPECT_NEAR(adelante.y, p.y, 1.0);
    }
    // The view repaints through the throttled record.
    EXPECT_GT(v->vista.limitadas, 0);
  }
}

TEST_F(MovingMap, ModeOneMovesOnlyWhenTheMobileLeavesTheCentralSeventyPercent) {
  Config().CenterMode_MovingMap.Set(1);
  auto v = Visor();
  const TPuntoCoord inicio = Utm(500000, kNorte);
  // 10 px a fix: the box reaches 168 px right of the centre.
  for (int i = 0; i <= 16; ++i) {
    Fija(*v, 500000 + 100.0 * i, kNorte, i);
    const vector2D p = v->Pantalla(inicio);
    ASSERT_NEAR(p.x, kCentroX, 1.0) << i;
    ASSERT_NEAR(p.y, kCentroY, 1.0) << i;
  }
  Fija(*v, 501700, kNorte, 17);
  const vector2D p = v->Pantalla(Utm(501700, kNorte));
  EXPECT_NEAR(p.x, kCentroX, 1.0);
  EXPECT_NEAR(p.y, kCentroY, 1.0);
}

TEST_F(MovingMap, ModeZeroNeverMovesTheViewByItself) {
  Config().CenterMode_MovingMap.Set(0);
  auto v = Visor();
  Vuela(*v, 500000, 100, 30);
  const vector2D p = v->Pantalla(Utm(500000, kNorte));
  EXPECT_NEAR(p.x, kCentroX, 1.0);
  EXPECT_NEAR(p.y, kCentroY, 1.0);
  // The mobile has left the screen.
  EXPECT_GT(v->Pantalla(Utm(502900, kNorte)).x, VisorPrueba::kAncho);
}

TEST_F(MovingMap, AutozoomShowsMoreGroundAbove100MetresASecond) {
  Config().Autozoom_MovingMap.Set(1);
  const struct {
    double velocidad, escala;
  } casos[] = {{50, 1.0}, {100, 1.0}, {200, 0.5}, {400, 0.25}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.velocidad);
    auto v = Visor();
    Vuela(*v, 500000, c.velocidad, 7);
    // The mobile measures its speed on the sphere, the fixes are laid out on
    // the UTM plane: a few tenths of a percent apart.
    EXPECT_NEAR(v->vista.GetScale(), c.escala, 5e-3 * c.escala);
    const vector2D p = v->Pantalla(Utm(500000 + 6 * c.velocidad, kNorte));
    EXPECT_NEAR(p.x, kCentroX, 1.0);
  }
}

TEST_F(MovingMap, TheIndexGivesTheFinestMapAndDropsOneThatDoesNotOpen) {
  Config().CambioMapa_MovingMap.Set(1);
  const std::string fino = visortest::Mapa_Utm("fino", 520000, kNorte, 0.1);
  const std::string roto = visortest::Mapa_Utm("roto", 516000, kNorte, 1.0);
  VisorPrueba v;
  v.Indice_Mapas = Indice();
  for (const std::string& m : {grueso_, fino, roto}) ASSERT_TRUE(v.Indice_Mapas->Anyade_Mapa(m.c_str())) << m;
  std::filesystem::remove(roto);
  v.Flota.Arranca_MovingMap();
  // Every 2 km eastward, ten seconds apart: coarse only, then the broken
  // map's kilometre inside the fine map, then past the fine map.
  for (int i = 0; i <= 23; ++i) Fija(v, 480000 + 2000.0 * i, kNorte, 10.0 * i);
  EXPECT_EQ(v.abiertos, (std::vector<std::string>{grueso_, roto, fino, grueso_}));
  EXPECT_EQ(v.Indice_Mapas->Num_Mapas(), 2);
  ASSERT_TRUE(v.Coleccion_Mapas.Hay_Mapas());
  EXPECT_EQ(std::string(v.Coleccion_Mapas.Ultimo_Mapa()->Nombre().Text()), grueso_);
  // The first map replaced no map: the view shows it pixel for pixel.
  EXPECT_GT(v.vista.GetScale(), 0.0);
}

TEST_F(MovingMap, AFinerOpenMapStaysWhileItCoversTheMobile) {
  Config().CambioMapa_MovingMap.Set(1);
  const std::string fino = visortest::Mapa_Utm("fino", 520000, kNorte, 0.1);
  auto v = Visor(520000);
  ASSERT_TRUE(v->Indice_Mapas->Anyade_Mapa(grueso_.c_str()));
  ASSERT_NE(v->Abre_Mapa(fino.c_str(), 0, false, true), nullptr);
  v->abiertos.clear();
  for (int i = 0; i < 4; ++i) Fija(*v, 518000 + 1000.0 * i, kNorte, 10.0 * i);
  EXPECT_TRUE(v->abiertos.empty());
  Fija(*v, 527000, kNorte, 60);
  EXPECT_EQ(v->abiertos, std::vector<std::string>{grueso_});
}

// Mode 3 asks for the finest map finer than the open one, mode 4 for the
// nearest coarser one, with the maps closed first.
TEST_F(MovingMap, ModesThreeAndFourStepToAFinerOrACoarserMap) {
  const std::string medio = visortest::Mapa_Utm("medio", 500000, kNorte, 0.1);
  const std::string fino = visortest::Mapa_Utm("fino1", 500000, kNorte, 1.0);
  auto v = Visor();
  for (const std::string& m : {grueso_, medio, fino}) ASSERT_TRUE(v->Indice_Mapas->Anyade_Mapa(m.c_str())) << m;
  const TPuntoCoord aqui = Utm(500100, kNorte);
  v->abiertos.clear();
  EXPECT_TRUE(v->Cambia_Mapa_Posicion(aqui, 2, false, nullptr, 3));
  EXPECT_EQ(v->abiertos, std::vector<std::string>{fino});
  EXPECT_EQ(v->Coleccion_Mapas.Num_Mapas(), 2);
  // The finest is open: mode 1 does not open it again.
  EXPECT_FALSE(v->Cambia_Mapa_Posicion(aqui, 2, false, nullptr, 1));
  EXPECT_EQ(v->abiertos.size(), 1u);
  DString elegido;
  EXPECT_TRUE(v->Cambia_Mapa_Posicion(aqui, 2, false, &elegido, 4));
  EXPECT_EQ(std::string(elegido.Text()), medio);
  EXPECT_EQ(v->Coleccion_Mapas.Num_Mapas(), 1);
}

TEST_F(MovingMap, AWaypointInProximityIsAnnouncedOnceAndAgainAfterLeavingIt) {
  const std::string imagen = testenv::ScratchDir() + "visor_foto.png";
  std::ofstream(imagen) << "x";
  auto v = Visor();
  TBalizas* set = v->Retorna_Balizas_Actual();
  auto* w = new TBaliza(set);
  w->posicion = Utm(505000, kNorte);
  w->radio = 300;
  w->adjuntos = new TVecFitxCont(w);
  for (const std::string& f : {std::string("/snd/ding.wav"), imagen, std::string("/doc/nota.html"),
                               std::string("/bin/programa.exe")})
    w->adjuntos->Anyade(f.c_str());
  set->Anyade_Baliza(w);
  auto* sin = new TBaliza(set);
  sin->posicion = Utm(510000, kNorte);
  sin->radio = 300;
  sin->adjuntos = new TVecFitxCont(sin);
  set->Anyade_Baliza(sin);
  Config().Nombre_Fitx_Alarma.Set("/snd/Alarma.WAV");

  const double paso[] = {503000, 504900, 505000, 505100, 506000, 505000, 510000};
  for (int i = 0; i < 7; ++i) Fija(*v, paso[i], kNorte, 10.0 * i);
  // Sound and picture only: the document and the program are never opened.
  EXPECT_EQ(sonidos_.tocados,
            (std::vector<std::string>{"/snd/ding.wav", "/snd/ding.wav", "/snd/Alarma.WAV"}));
  EXPECT_EQ(v->imagenes, (std::vector<std::string>{imagen, imagen}));
  EXPECT_EQ(v->sin_proximidad, 1);
  EXPECT_EQ(v->ultima_baliza_proximidad, sin);

  // An alarm that is no WAV file is not played.
  Config().Nombre_Fitx_Alarma.Set("/snd/programa.exe");
  Fija(*v, 507500, kNorte, 80);
  Fija(*v, 510000, kNorte, 90);
  EXPECT_EQ(sonidos_.tocados.size(), 3u);
}

TEST_F(MovingMap, ASourceEndShowsItsTextAndStopsTheSource) {
  const struct {
    int fuente;
    const char* texto;
    const char* mostrado;
  } casos[] = {{0, "lost", "lost"}, {2, "cut", "GPS #3 cut"}, {1, "", "GPS #2 "}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mostrado);
    auto v = Visor();
    estado_.tipos.clear();
    ASSERT_TRUE(v->Flota.Hay_Moviles_Activos());
    const TEstadoFuente fin{c.fuente, c.texto};
    EXPECT_EQ(v->MsgTiempoReal(kFuenteTerminada, &fin), 0);
    ASSERT_EQ(v->mensajes.size(), 1u);
    EXPECT_EQ(v->mensajes[0].texto, c.mostrado);
    EXPECT_EQ(v->mensajes[0].flags, kMensajeError);
    EXPECT_EQ(estado_.tipos, std::vector<int>{kSonidoError});
    EXPECT_EQ(v->Flota.Hay_Moviles_Activos(), c.fuente != 0);
  }
}

// A message box of the outer call pumps the queue: what arrives meanwhile is
// handled after it, a pile of change notices once.
TEST_F(MovingMap, AMessageArrivingWhileOneIsHandledWaitsForIt) {
  auto v = Visor();
  v->al_mostrar = [&] {
    // The box stays open while the source changes every second: logged once.
    for (int segundo = 0; segundo < 5; ++segundo) EXPECT_EQ(v->MsgTiempoReal(kFuenteNuevoEstado, nullptr), 0);
    const TEstadoFuente otra{1, "cut"};
    EXPECT_EQ(v->MsgTiempoReal(kFuenteTerminada, &otra), 0);
    EXPECT_EQ(v->ventana_activa, 0);
    EXPECT_EQ(v->mensajes.size(), 1u);
  };
  const TEstadoFuente fin{0, "lost"};
  DString log_path("reentra_log.txt");
  PathInProgramDir(log_path, true);
  std::remove(log_path.Text());
  {
    TRegistraGPS log("reentra_log.txt");
    v->MsgTiempoReal(kFuenteTerminada, &fin);
  }
  const std::string log = testenv::FileText(log_path.Text());
  size_t veces = 0;
  for (size_t p = log.find("Reentra en"); p != std::string::npos; p = log.find("Reentra en", p + 1)) ++veces;
  EXPECT_EQ(veces, 1u) << log;
  ASSERT_EQ(v->mensajes.size(), 2u);
  EXPECT_EQ(v->mensajes[0].texto, "lost");
  EXPECT_EQ(v->mensajes[1].texto, "GPS #2 cut");
  EXPECT_EQ(v->ventana_activa, 1);
  // The next message is handled at once again.
  v->MsgTiempoReal(kFuenteNuevoEstado, nullptr);
  EXPECT_EQ(v->ventana_activa, 2);
}

// The index's finest elevation model under the mobile is loaded while none is;
// one that fails to load leaves the index.
TEST_F(MovingMap, TheElevationModelUnderTheMobileIsLoadedOnce) {
  auto v = Visor();
  const std::string grueso = Rejilla("visor_dem90", 500045, 4600555, 90, 222);
  const std::string roto = Rejilla("visor_dem30", 500015, 4600585, 30, 111);
  ASSERT_TRUE(v->Indice_Mapas->Anyade_DEM(grueso.c_str()));
  ASSERT_TRUE(v->Indice_Mapas->Anyade_DEM(roto.c_str()));
  std::filesystem::remove(testenv::ScratchDir() + "visor_dem30.bil");
  Fija(*v, 500300, 4600300, 0);
  EXPECT_EQ(v->Coleccion_Relieves.Num_Relieves(), 0);
  EXPECT_EQ(v->Indice_Mapas->Num_DEMs(), 1);
  Fija(*v, 500310, 4600300, 1);
  ASSERT_EQ(v->Coleccion_Relieves.Num_Relieves(), 1);
  EXPECT_NEAR(v->Retorna_Altura_DEM(Utm(500300, 4600300)).value_or(-1.0), 222.0, 1e-9);
  // Loaded, the model stays the only one.
  Fija(*v, 500320, 4600300, 2);
  EXPECT_EQ(v->Coleccion_Relieves.Num_Relieves(), 1);
}

// "$" + body + "*" + its checksum, as another program hands a sentence in.
DString Con_Suma(const std::string& cuerpo) {
  const std::string linea = trtest::Sentencia(cuerpo);
  return DString(linea.substr(0, linea.size() - 2).c_str());
}

// An RMC at 48.1173 N 11.516667 E, `antes` whole seconds before `t0` (seconds
// since 1970).
DString Rmc_Antes(double t0, int antes) {
  TTempsUTC t;
  t.FromSeconds(t0 - antes);
  char campos[64];
  std::snprintf(campos, sizeof campos, "%02d%02d%02d,A,4807.038,N,01131.000,E,022.4,084.4,%02d%02d%02d,003.1,W", t.hour,
                t.minute, static_cast<int>(t.seconds), t.day, t.month, t.year % 100);
  return Con_Suma(std::string("GPRMC,") + campos);
}

// Another program's sentences feed the own mobile: with the moving map on the
// fix enters its trail, with it off it only becomes the mobile's last fix.
TEST_F(MovingMap, ASentenceOfAnotherProgramFeedsTheOwnMobile) {
  const DString rmc = Rmc_Antes(t0_, 30);
  auto v = Visor();
  DString motivo;
  TPuntoCoord p;
  EXPECT_TRUE(v->Procesa_Sentencia_NMEA(rmc, motivo)) << motivo.Text();
  EXPECT_EQ(std::string(v->ultima_sentencia_nmea.Text()), rmc.Text());
  v->Flota.Retorna_Movil(0)->Retorna_Ultima_Posicion(p);
  ASSERT_TRUE(p.Valida());
  EXPECT_NEAR(p.lat, 48.1173, 1e-6);
  EXPECT_NEAR(p.lon, 11.516667, 1e-6);

  VisorPrueba apagado;
  EXPECT_TRUE(apagado.Procesa_Sentencia_NMEA(rmc, motivo)) << motivo.Text();
  ASSERT_EQ(apagado.Flota.Num_Moviles(), 1);
  const auto estado = apagado.Flota.Retorna_Movil(0)->Instantanea();
  EXPECT_FALSE(estado.tiene_posicion);
  EXPECT_NEAR(estado.fix.position.lat, 48.1173, 1e-6);
}

// A sentence of another program that takes nothing says why, and the trail
// stays as it was: one that does not parse, a damaged one, one without the
// checksum the settings ask for, a kind the reader has no row for, and fixes
// an hour or thirty years before the clock (the reader once took the 1994 one
// for a receiver's week rollover and recorded it as now). Ten minutes is
// still a live sender's.
TEST_F(MovingMap, AnotherProgramsSentenceThatTakesNothingSaysWhy) {
  struct Restaura {
    bool antes = Config().Use_Checksum_NMEA.Value();
    ~Restaura() { Config().Use_Checksum_NMEA.Set(antes); }
  } restaura;
  Config().Use_Checksum_NMEA.Set(true);
  const struct {
    DString sentencia;
    const char* motivo;
  } casos[] = {
      {"no sentence", "Sentence refused: it does not read as NMEA"},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*00",
       "Sentence refused: its checksum does not match"},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
       "Sentence refused: it has no checksum, and the setting Use_Checksum_NMEA asks for one"},
      {Con_Suma("GPXYZ,1,2,3"), "Sentence not read: this program does not read XYZ sentences"},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
       "Position refused: its time, 1994-03-23 12:35:19 UTC, lies 11028 days before this computer's clock"},
      {Rmc_Antes(t0_, 3600), "Position refused: its time, 2024-06-01 09:00:00 UTC, lies 60 minutes before this computer's clock"},
  };
  auto v = Visor();
  const int puntos = v->Flota.Retorna_Movil(0)->rastro.puntos.Count();
  for (const auto& c : casos) {
    DString motivo;
    EXPECT_FALSE(v->Procesa_Sentencia_NMEA(c.sentencia, motivo)) << c.sentencia.Text();
    EXPECT_STREQ(motivo.Text(), c.motivo) << c.sentencia.Text();
    EXPECT_EQ(v->Flota.Retorna_Movil(0)->rastro.puntos.Count(), puntos) << c.sentencia.Text();
  }
  DString motivo;
  EXPECT_TRUE(v->Procesa_Sentencia_NMEA(Rmc_Antes(t0_, 600), motivo)) << motivo.Text();
  TPuntoCoord p;
  v->Flota.Retorna_Movil(0)->Retorna_Ultima_Posicion(p);
  EXPECT_NEAR(p.lat, 48.1173, 1e-6) << v->Flota.Retorna_Movil(0)->rastro.puntos.Count();
}

// Another program's sentences are read with the settings of source 0, as its
// receiver's are: with the geoid correction off and an altitude offset of
// 25 m, a GGA at 900 m is 925 m, not 900 m less the geoid.
TEST_F(MovingMap, AnotherProgramsSentencesAreReadWithTheReceiversSettings) {
  TConfigPuerto& puerto = Config().Puertos.At(0);
  struct Restaura {
    TConfigPuerto& p;
    TConfigPuerto antes{nullptr};
    ~Restaura() { p.Copia(antes); }
  } restaura{puerto};
  restaura.antes.Copia(puerto);
  puerto.opcion = false;
  puerto.valor_protocolo = 25.0;
  auto v = Visor();
  for (const int s : {0, 1}) {
    char hora[8];
    std::snprintf(hora, sizeof hora, "09595%d", s);
    DString motivo;
    EXPECT_TRUE(v->Procesa_Sentencia_NMEA(
        Con_Suma(std::string("GPGGA,") + hora + ",4807.038,N,01131.000,E,1,08,0.9,900.0,M,46.9,M,,"), motivo))
        << motivo.Text();
    EXPECT_TRUE(v->Procesa_Sentencia_NMEA(
        Con_Suma(std::string("GPRMC,") + hora + ",A,4807.038,N,01131.000,E,022.4,084.4,010624,,"), motivo))
        << motivo.Text();
  }
  const auto fix = v->Flota.Retorna_Movil(0)->Instantanea().fix;
  ASSERT_TRUE(fix.altitude);
  EXPECT_NEAR(*fix.altitude, 925.0f, 1e-3);
}

// While source 0's receiver, on a pseudo-terminal through the NMEA protocol,
// sends fixes of its own, another program's sentence takes nothing and says
// why (the two would zigzag one trail); once the receiver falls silent the
// sentence is the receiver's again.
TEST_F(MovingMap, AnotherProgramsSentenceWaitsWhileTheReceiverSendsItsOwn) {
  ReceptorPty receptor;
  auto v = Visor();
  ASSERT_NO_FATAL_FAILURE(receptor.Arranca(*v, 500.0f));
  TThreadTiempoReal* hilo = receptor.hilo;
  const int64_t base = receptor.base;
  const int s = receptor.s;
  // A second after the receiver's last, 200 m north of it.
  TTempsUTC t;
  t.FromSeconds(static_cast<double>(base) / 1000.0 + s);
  char campos[64];
  std::snprintf(campos, sizeof campos, "%02d%02d%02d,A,4806.108,N,01130.000,E,022.4,000.0,%02d%02d%02d,,", t.hour,
                t.minute, static_cast<int>(t.seconds), t.day, t.month, t.year % 100);
  const DString ajena = Con_Suma(std::string("GPRMC,") + campos);
  const auto latitud = [&] { return v->Flota.Retorna_Movil(0)->Instantanea().posicion.lat; };
  DString motivo;
  EXPECT_FALSE(v->Procesa_Sentencia_NMEA(ajena, motivo));
  EXPECT_STREQ(motivo.Text(),
               "The receiver is sending its own positions: another program's are taken only while it is silent");
  EXPECT_NEAR(latitud(), 48.1, 1e-6);
  // Silent, the source says so after its read time-out; the sentence then goes in.
  ASSERT_TRUE(testenv::WaitUntil([&] { return hilo->Actual().status != kEstadoRecibiendo; }));
  EXPECT_TRUE(v->Procesa_Sentencia_NMEA(ajena, motivo)) << motivo.Text();
  EXPECT_NEAR(latitud(), 48.1018, 1e-6);
  v->Flota.Para_Fuentes(0);
}

// The receiver stops; another program's first second then comes as E| RMC
// before E| GGA. The RMC, handed over at once, borrowed the receiver's last
// altitude (2,300 m) and kept it when its GGA brought 900 m: the trail and
// F|3 answered 2,300. The GGA's altitude now replaces the borrowed one.
TEST_F(MovingMap, AnotherProgramsFirstFixAfterTheReceiverHasItsOwnAltitude) {
  ReceptorPty receptor;
  auto v = Visor();
  ASSERT_NO_FATAL_FAILURE(receptor.Arranca(*v, 2300.0f));
  const int64_t base = receptor.base;
  const int s = receptor.s;
  ASSERT_TRUE(testenv::WaitUntil([&] { return receptor.hilo->Actual().status != kEstadoRecibiendo; }));
  TServiciosPeticiones servicios;
  servicios.Sentencia_GPS = [&](const DString& sentencia, DString& motivo) {
    return v->Procesa_Sentencia_NMEA(sentencia, motivo);
  };
  TInterfazProgramas interfaz(*v, servicios);
  TTempsUTC t;
  t.FromSeconds(static_cast<double>(base) / 1000.0 + s);
  char hora[8], fecha[8];
  std::snprintf(hora, sizeof hora, "%02d%02d%02d", t.hour, t.minute, static_cast<int>(t.seconds));
  std::snprintf(fecha, sizeof fecha, "%02d%02d%02d", t.day, t.month, t.year % 100);
  const auto pide = [&](const std::string& cuerpo) {
    bool termina = false;
    return interfaz.Responde(std::string("E|") + Con_Suma(cuerpo).Text(), termina);
  };
  ASSERT_EQ(pide(std::string("GPRMC,") + hora + ",A,4806.108,N,01130.000,E,022.4,000.0," + fecha + ",,"), "A|");
  ASSERT_EQ(pide(std::string("GPGGA,") + hora + ",4806.108,N,01130.000,E,1,08,0.9,900.0,M,46.9,M,,"), "A|");
  const TVolGPS& rastro = v->Flota.Retorna_Movil(0)->rastro;
  ASSERT_GT(rastro.puntos.Count(), 0);
  const TPuntVol& ultimo = rastro.puntos[rastro.puntos.Count() - 1];
  EXPECT_NEAR(ultimo.posicion.lat, 48.1018, 1e-6);
  ASSERT_TRUE(ultimo.Altitud_GPS());
  EXPECT_NEAR(*ultimo.Altitud_GPS(), 900.0f - 46.9f, 1e-3);
  EXPECT_NEAR(ultimo.Altura(), 900.0f - 46.9f, 1e-3);
  bool termina = false;
  const std::string f3 = interfaz.Responde("F|3,0", termina);
  EXPECT_NE(f3.find(",853.1,"), std::string::npos) << f3;
  v->Flota.Para_Fuentes(0);
}

// Another program hands a receiver's sentences over one request each, RMC and GGA
// in either order: once its cycle is known (after its first second, which goes at
// the end of its request) every second enters the trail once, with its own GGA's
// altitude, never the previous second's.
TEST_F(MovingMap, AnotherProgramsSentencesMakeOneFixASecondInEitherOrder) {
  const auto con_suma = Con_Suma;
  for (const bool rmc_primero : {true, false}) {
    SCOPED_TRACE(rmc_primero ? "RMC then GGA" : "GGA then RMC");
    // The mobile starts ten seconds before the sender's first second, whose
    // requests come, as every second's, 0.4 s into it.
    std::string no;
    reloj_.SetUtcMillis(static_cast<int64_t>(PruebaVisor::t0_ * 1000.0) - 10000, no);
    auto v = Visor();
    for (int s = 0; s < 4; ++s) {
      reloj_.SetUtcMillis(static_cast<int64_t>(PruebaVisor::t0_ * 1000.0) + s * 1000 + 400, no);
      char hora[8], alt[8], lat[16];
      std::snprintf(hora, sizeof hora, "1000%02d", s);
      std::snprintf(alt, sizeof alt, "%d.0", 700 + 5 * s);
      std::snprintf(lat, sizeof lat, "4807.%03d", 38 + 10 * s);
      const DString rmc = con_suma(std::string("GPRMC,") + hora + ",A," + lat + ",N,01131.000,E,022.4,084.4,010624,,");
      const DString gga = con_suma(std::string("GPGGA,") + hora + "," + lat + ",N,01131.000,E,1,08,0.9," + alt + ",M,46.9,M,,");
      DString motivo;
      EXPECT_TRUE(v->Procesa_Sentencia_NMEA(rmc_primero ? rmc : gga, motivo)) << motivo.Text();
      EXPECT_TRUE(v->Procesa_Sentencia_NMEA(rmc_primero ? gga : rmc, motivo)) << motivo.Text();
    }
    const TVolGPS& rastro = v->Flota.Retorna_Movil(0)->rastro;
    std::vector<double> tiempos;
    for (int i = 0; i < rastro.puntos.Count(); ++i) {
      const TPuntVol& p = rastro.puntos[i];
      if (!p.Valida() || p.Segundos() < PruebaVisor::t0_) continue;  // not the sender's
      tiempos.push_back(p.Segundos());
      const int s = static_cast<int>(std::lround(p.Segundos() - PruebaVisor::t0_));
      ASSERT_TRUE(p.Altitud_GPS()) << "second " << s;
      // Above the geoid, as the port of other programs asks.
      EXPECT_NEAR(*p.Altitud_GPS(), 700.0f + 5.0f * static_cast<float>(s) - 46.9f, 1e-3) << "second " << s;
    }
    for (double& t : tiempos) t -= PruebaVisor::t0_;
    // Every second once, in order, the first too.
    EXPECT_EQ(tiempos, (std::vector<double>{0, 1, 2, 3}));
  }
}

// A fix handed in by the viewer (a replay, another program's sentence) is a
// fix for the fleet's "time since the last fix" field too: it once stayed
// "--:--:--" however many fixes the viewer handed to the mobiles.
TEST_F(MovingMap, AFixHandedInStampsTheFleetsLastFixTime) {
  auto v = Visor();
  TValCampo desde;
  ASSERT_TRUE(v->Flota.Retorna_Val_Campo_Global(601, desde, false, false));
  EXPECT_STREQ(desde.texto.Text(), "--:--:--");
  const TPuntoCoord p = Utm(500000, kNorte);
  v->Nuevo_Punto_Moving_Map(0, moviltest::Fix(p.lat, p.lon, PruebaVisor::t0_), false);
  ASSERT_TRUE(v->Flota.Retorna_Val_Campo_Global(601, desde, false, false));
  EXPECT_STRNE(desde.texto.Text(), "--:--:--");
  EXPECT_EQ(desde.texto.Text()[0], '0') << desde.texto.Text();
}

// The real-time thread of source 0 on a scripted protocol posts 5202 to the
// interface queue; the viewer follows the mobile and reports the end.
TEST_F(MovingMap, AScriptedSourceDrivesTheViewThroughTheQueue) {
  trtest::Pty pty;
  const auto guardados = platform::SerialDevicePatterns();
  platform::SetSerialDevicePatterns({pty.ruta});
  auto v = Visor();
  const TPuntoCoord a = Utm(500000, kNorte), b = Utm(500020, kNorte), c = Utm(500040, kNorte);
  // Starting a source leaves the fleet without a current mobile: the most
  // recent one, by fix times before the clock's now, becomes it.
  trtest::Guion guion(false, {trtest::Paso::Ok(moviltest::Fix(a.lat, a.lon, t0_ - 3)),
                              trtest::Paso::Ok(moviltest::Fix(b.lat, b.lon, t0_ - 2)),
                              trtest::Paso::Ok(moviltest::Fix(c.lat, c.lon, t0_ - 1)),
                              trtest::Paso::Falla(0, "sin datos")});
  auto cola = std::make_shared<platform::UiQueue>();
  cola->OpenWindow(1);
  TConfigPuerto config;
  config.puerto = 0;
  v->Flota.Arranca_Fuente(std::make_unique<TThreadTiempoReal>(0, &v->Flota, config, &guion),
                          std::make_shared<TEventoGPShWin>(cola, 1));
  bool fin = false;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    platform::Message m;
    while (cola->TakePosted(m)) {
      v->MsgTiempoReal(m.wparam, m.PayloadAs<TEstadoFuente>());
      fin = fin || m.wparam == kFuenteTerminada;
    }
    return fin;
  }));
  platform::SetSerialDevicePatterns(guardados);
  const vector2D p = v->Pantalla(c);
  EXPECT_NEAR(p.x, kCentroX, 1.0);
  EXPECT_NEAR(p.y, kCentroY, 1.0);
  ASSERT_EQ(v->mensajes.size(), 1u);
  EXPECT_EQ(v->mensajes[0].texto, "sin datos");
  EXPECT_FALSE(v->Flota.Hay_Moviles_Activos());
}

}  // namespace
