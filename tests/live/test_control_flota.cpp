// The fleet: fixes routed by (source, name) to their mobiles, each named mobile
// with its live track in the live tracks' folder whatever its name holds; the
// current mobile; the fleet's fields and the commands of other programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "elements/baliza.h"
#include "elements/ruta.h"
#include "elements/valcampo.h"
#include "geodesy/rect_proy.h"
#include "live/control_flota.h"
#include "live/thread_tiempo_real.h"
#include "live/tracks_propios.h"
#include "core/filenames.h"
#include "services/config.h"
#include "services/registra.h"
#include "tests/common/test_env.h"
#include "tests/common/golden.h"
#include "tests/common/wait.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/pantalla_prueba.h"
#include "tests/live/movil_util.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tracks/distancia_track.h"
#include "tracks/vol_gps.h"

namespace {

namespace fs = std::filesystem;
using prueba::PantallaPrueba;

class Flota : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    carpeta_ = elemtest::Temporal("vuelos_flota");
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    TConfig& c = Config();
    c.Vuelos_moving_map.Set(carpeta_.c_str());
    c.GravarTrack_MovingMap.Set(true);
    c.Modo_Intervalo_Grabacion.Set(0);
    c.Intervalo_Grabacion.Set(1);
    c.AskMovingMapTrackName.Set(false);
    c.LastGPSPosition.Set("");
    c.Mark_Home_WPT.Set(false);
    c.GPRS_Sending_Enabled.Set(false);
  }
  TDatosGPSActual Fix(const char* nombre, int i) {
    TDatosGPSActual f = moviltest::Fix(42.0 + i * 1e-4, 1.5 + i * 1e-4, t0_ + i);
    f.mobile_name = nombre;
    return f;
  }
  // The file names in the live tracks' folder, sorted.
  std::vector<std::string> Ficheros() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta_)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  struct Esperado {
    int fuente;
    const char* nombre;
  };
  static void Comprueba(TControlFlota& flota, const std::vector<Esperado>& esperados) {
    ASSERT_EQ(flota.Num_Moviles(), static_cast<int>(esperados.size()));
    for (size_t i = 0; i < esperados.size(); ++i) {
      const auto s = flota.Retorna_Movil(static_cast<int>(i))->Instantanea();
      EXPECT_EQ(s.fuente, esperados[i].fuente) << i;
      EXPECT_STREQ(s.nombre.Text(), esperados[i].nombre) << i;
    }
  }

  const double t0_ = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  platform::ManualClock reloj_{static_cast<int64_t>(t0_ * 1000.0) + 500};
  platform::ScopedClock instalado_{reloj_};
  std::string carpeta_;
};

// Batch A: the own GPS on source 0, an unnamed receiver on source 1 and two
// named mobiles on source 2; batch B: the same again, "B" now from source 1.
TEST_F(Flota, BatchesFromThreeSourcesMakeTheMobilesAndTheirLiveTracks) {
  TControlFlota flota(nullptr, nullptr);
  Comprueba(flota, {{0, ""}});
  const struct {
    int fuente;
    const char* nombre;
  } lote_a[] = {{0, ""}, {1, ""}, {2, "A"}, {2, "B"}}, lote_b[] = {{0, ""}, {1, ""}, {2, "A"}, {1, "B"}};
  for (const auto& f : lote_a) EXPECT_TRUE(flota.Anyade_Punto(f.fuente, Fix(f.nombre, 0)));
  const std::vector<std::shared_ptr<TDatosMovilMovingMap>> tras_a = flota.Moviles();
  for (const auto& f : lote_b) EXPECT_TRUE(flota.Anyade_Punto(f.fuente, Fix(f.nombre, 1)));
  Comprueba(flota, {{0, ""}, {1, ""}, {2, "A"}, {2, "B"}});
  // The same mobiles took batch B: none was made anew.
  EXPECT_EQ(flota.Moviles(), tras_a);
  for (const auto& m : flota.Moviles()) {
    EXPECT_NE(m->Track_Grabacion(), nullptr) << m->nombre.Text();
    EXPECT_EQ(m->Instantanea().posicion.lat, 42.0 + 1e-4) << m->nombre.Text();
  }
  // Each mobile its own file; the unnamed ones by the long track name of the
  // day, the second (which got the same name before the first had saved) with
  // its source added.
  const std::string largo = "2024-06-01-QVP-" + std::string(Config().Default_IGC_Name.Get().Text()) + "-01";
  const std::string ext = Config().Default_Track_Format.Value() == 1 ? ".TRK" : ".IGC";
  EXPECT_EQ(Ficheros(), (std::vector<std::string>{largo + "-1" + ext, largo + ext, "TrackMovingMap- A-2024-06-01.trk",
                                                   "TrackMovingMap- B-2024-06-01.trk"}));
}

TEST_F(Flota, EdgeCasesOfRoutingAndTheCurrentMobile) {
  {
    // The first unnamed fix of source 1 makes a second unnamed mobile.
    TControlFlota flota(nullptr, nullptr);
    ASSERT_TRUE(flota.Anyade_Punto(1, Fix("", 0)));
    Comprueba(flota, {{0, ""}, {1, ""}});
  }
  {
    // Without live tracks a named mobile is kept, never made anew at each fix:
    // the interface may hold it.
    Config().AskMovingMapTrackName.Set(true);
    TControlFlota flota(nullptr, nullptr);
    ASSERT_TRUE(flota.Anyade_Punto(2, Fix("A", 0)));
    const auto primero = flota.Retorna_Movil(1);
    ASSERT_TRUE(flota.Anyade_Punto(2, Fix("A", 1)));
    EXPECT_EQ(flota.Retorna_Movil(1), primero);
    EXPECT_EQ(primero->Track_Grabacion(), nullptr);
    EXPECT_EQ(primero->Instantanea().posicion.lat, 42.0 + 1e-4);
    EXPECT_TRUE(Ficheros().empty());
    Config().AskMovingMapTrackName.Set(false);
  }
  {
    // Two mobiles and no current index: the one with the most recent point.
    TControlFlota flota(nullptr, nullptr);
    ASSERT_TRUE(flota.Anyade_Punto(2, Fix("A", 5)));
    ASSERT_TRUE(flota.Anyade_Punto(2, Fix("B", 3)));
    reloj_.Advance(10000);
    flota.Arranca_Fuente(-1, nullptr);
    ASSERT_EQ(flota.Num_Moviles(), 3);
    EXPECT_EQ(flota.Retorna_Movil_Actual(), flota.Retorna_Movil(1));
    // After Vacia only the own mobile is left.
    flota.Vacia();
    Comprueba(flota, {{0, ""}});
  }
}

TEST_F(Flota, CommandsOfOtherProgramsAndTheFleetFields) {
  TControlFlota flota(nullptr, nullptr);
  TDatosGPSActual f = Fix("A", 0);
  f.status_text = "en ruta";
  ASSERT_TRUE(flota.Anyade_Punto(2, f));
  ASSERT_TRUE(flota.Anyade_Punto(2, Fix("B", 0)));
  const struct {
    const char* peticion;
    const char* respuesta;
  } casos[] = {
      {"2", "3"},
      {"3,7", "Error:No existe el movil"},
      {"3,-1", "Error:No existe el movil"},
      {"3", "Error:No existe el movil"},
      {"3,1", "1.50000000,42.00000000,500.0,A,en ruta"},
      {"5", "Error: command unknown:5"},
      {"5,1,2", "Error: command unknown:5,1,2"},
  };
  for (const auto& c : casos) {
    DString r("antes");
    flota.Comando_Externo(DString(c.peticion), r);
    EXPECT_STREQ(r.Text(), c.respuesta) << c.peticion;
  }
  TValCampo v;
  ASSERT_TRUE(flota.Retorna_Val_Campo_Global(601, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "00:00:00");
  reloj_.Advance(3723000);
  ASSERT_TRUE(flota.Retorna_Val_Campo_Global(601, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "01:02:03");
  TControlFlota nueva(nullptr, nullptr);
  ASSERT_TRUE(nueva.Retorna_Val_Campo_Global(601, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "--:--:--");
  // Status code: nothing active 0; a moving map selected 6; else from the fix.
  EXPECT_EQ(nueva.Estado_GPS(), 0);
  nueva.Arranca_MovingMap();
  EXPECT_EQ(nueva.Estado_GPS(), 6);
  nueva.Para_MovingMap();
  nueva.Retorna_Movil(0)->activo = 1;
  const struct {
    int enlace;
    bool posicion;
    int codigo;
  } estados[] = {{kEstadoSinDatos, true, 3}, {kEstadoConectando, true, 2}, {kEstadoRecibiendo, true, 5},
                 {kEstadoRecibiendo, false, 4}};
  for (const auto& e : estados) {
    TDatosGPSActual fix = Fix("", 0);
    fix.status = e.enlace;
    fix.fix_valid = e.posicion;
    nueva.Actualiza_GPS_Actual(fix);
    EXPECT_EQ(nueva.Estado_GPS(), e.codigo) << e.enlace << e.posicion;
  }
}

// A name from the network names a file in the live tracks' folder and nowhere
// else; names that differ only in what had to be replaced or cut get files of
// their own; a link planted under the name is never written through.
TEST_F(Flota, MobileNamesStayInsideTheLiveTracksFolder) {
  const std::string largo(300, 'n');
  const std::string largo2 = std::string(299, 'n') + "m";
  const std::vector<std::string> nombres = {"../x", "/etc/passwd", largo, largo2, "a\nb\x01", "a\rb\x02",
                                            "..", "C:\\x\\y", "Jos\xC3\xA9", "bad\xFF\xFE"};
  TControlFlota flota(nullptr, nullptr);
  // Two fixes each: the second saves the live track.
  for (size_t i = 0; i < nombres.size(); ++i)
    for (int k = 0; k < 2; ++k)
      ASSERT_TRUE(flota.Anyade_Punto(2, Fix(nombres[i].c_str(), static_cast<int>(2 * i) + k)));
  ASSERT_EQ(flota.Num_Moviles(), static_cast<int>(nombres.size()) + 1);
  std::vector<std::string> vistos;
  for (int i = 1; i < flota.Num_Moviles(); ++i) {
    const TVolGPS* t = flota.Retorna_Movil(i)->Track_Grabacion();
    ASSERT_NE(t, nullptr) << i;
    const fs::path ruta(t->Nombre().Text());
    EXPECT_EQ(ruta.parent_path(), fs::path(carpeta_)) << ruta;
    const std::string base = ruta.filename().string();
    EXPECT_EQ(base.rfind("TrackMovingMap- ", 0), 0u) << base;
    EXPECT_LE(base.size(), 16u + 64u + 9u + 15u) << base;
    for (const char c : base) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != '\\') << base;
    EXPECT_TRUE(fs::exists(ruta)) << ruta;
    vistos.push_back(base);
  }
  std::sort(vistos.begin(), vistos.end());
  EXPECT_EQ(std::unique(vistos.begin(), vistos.end()), vistos.end());
  EXPECT_NE(std::find(vistos.begin(), vistos.end(), "TrackMovingMap- Jos\xC3\xA9-2024-06-01.trk"), vistos.end());
  // Only the live tracks' folder was written.
  EXPECT_FALSE(fs::exists(fs::path(carpeta_).parent_path() / "x"));

  // A link under a mobile's file name: no live track, the link's target untouched.
  const std::string objetivo = elemtest::Temporal("objetivo_enlace.txt");
  std::ofstream(objetivo) << "intacto";
  fs::create_symlink(objetivo, fs::path(carpeta_) / "TrackMovingMap- Z-2024-06-01.trk");
  ASSERT_TRUE(flota.Anyade_Punto(2, Fix("Z", 20)));
  EXPECT_EQ(flota.Retorna_Movil(flota.Num_Moviles() - 1)->Track_Grabacion(), nullptr);
  std::ifstream leido(objetivo);
  std::string contenido;
  std::getline(leido, contenido);
  EXPECT_EQ(contenido, "intacto");
}

// A live tracks' folder setting left empty, or still at its "." default, never
// puts a track into the working folder: the own and a named mobile record into
// the data folder under the documents folder, as the start-up would set it.
TEST_F(Flota, LiveTracksWithoutAFolderGoToTheDataFolderNotTheWorkingOne) {
  const fs::path base = fs::path(elemtest::Temporal("flota_sin_carpeta"));
  fs::remove_all(base);
  fs::create_directories(base / "trabajo");
  fs::create_directories(base / "casa");
  const testenv::ScopedEnv casa("HOME", (base / "casa").c_str());
  const testenv::ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  const fs::path datos = base / "casa" / "Documents" / "tarvo-data";
  for (const char* ajuste : {"", "."}) {
    SCOPED_TRACE(ajuste);
    fs::remove_all(datos);
    Config().Vuelos_moving_map.Set(ajuste);
    {
      const testenv::WorkingFolder trabajo((base / "trabajo").string());
      TControlFlota flota(nullptr, nullptr);
      for (const char* nombre : {"", "A"})
        for (int k = 0; k < 2; ++k) ASSERT_TRUE(flota.Anyade_Punto(nombre[0] ? 2 : 0, Fix(nombre, k)));
      for (int i = 0; i < flota.Num_Moviles(); ++i) {
        const TVolGPS* t = flota.Retorna_Movil(i)->Track_Grabacion();
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(fs::path(t->Nombre().Text()).parent_path(), datos) << t->Nombre().Text();
        EXPECT_TRUE(fs::exists(t->Nombre().Text())) << t->Nombre().Text();
      }
    }
    EXPECT_TRUE(fs::is_empty(base / "trabajo")) << fs::directory_iterator(base / "trabajo")->path();
  }
}

}  // namespace

namespace {

// Navigation goes to the own mobile whichever is current; deleting the element a
// mobile navigates to or records into makes it forget it; the fleet's extent of
// one point is grown to a box a map can show; the data-field cells ask which
// alarms apply.
TEST_F(Flota, NavigationForgettingTheExtentAndTheAllowedFields) {
  TControlFlota flota(nullptr, nullptr);
  ASSERT_TRUE(flota.Anyade_Punto(0, Fix("", 0)));
  ASSERT_TRUE(flota.Anyade_Punto(2, Fix("A", 0)));
  const auto propio = flota.Retorna_Movil(0), otro = flota.Retorna_Movil(1);
  flota.Selecciona_Movil(otro.get());
  TBaliza destino;
  destino.posicion = Fix("", 50).position;
  flota.Navega_a_Baliza(&destino);
  EXPECT_EQ(propio->destino, &destino);
  EXPECT_EQ(otro->destino, nullptr);
  TRuta ruta;
  ruta.Anyade_Baliza_En(Fix("", 10).position, "R1");
  ruta.Anyade_Baliza_En(Fix("", 20).position, "R2");
  flota.Navega_Ruta(&ruta, 0, 3);
  EXPECT_EQ(propio->ruta, &ruta);
  EXPECT_EQ(propio->opcion_ruta, 3);
  flota.Olvida_Elemento(&ruta);
  EXPECT_EQ(propio->ruta, nullptr);
  EXPECT_FALSE(propio->Navegando());
  TVolGPS* track = otro->Track_Grabacion();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(flota.Busca_Movil_Track(track), 1);
  flota.Olvida_Elemento(track);
  EXPECT_EQ(otro->Track_Grabacion(), nullptr);
  EXPECT_EQ(flota.Busca_Movil_Track(track), -1);

  // Both mobiles at one place: the box grows by 500 m on every side (as the
  // box measures it on its sphere).
  TRectProy caja;
  ASSERT_TRUE(flota.Anyade_Limites(caja, 0));
  EXPECT_GT(caja.Ancho(), 500.0);
  EXPECT_GT(caja.Alto(), 500.0);

  // Fields 48 and 49 always; navigation fields (300-399) only while navigating.
  flota.Selecciona_Movil(propio.get());
  const struct {
    int campo;
    bool sin_navegar, navegando;
  } casos[] = {{48, true, true}, {49, true, true}, {21, true, true}, {300, false, true}, {399, false, true},
               {400, true, true}};
  for (const auto& c : casos) EXPECT_EQ(flota.Comando_Permitido(c.campo), c.sin_navegar) << c.campo;
  flota.Navega_a_Baliza(&destino);
  for (const auto& c : casos) EXPECT_EQ(flota.Comando_Permitido(c.campo), c.navegando) << c.campo;
  flota.Cancela_Navegacion();
  EXPECT_FALSE(flota.Comando_Permitido(300));
  TControlFlota vacia(nullptr, nullptr);
  EXPECT_FALSE(vacia.Comando_Permitido(48));  // nothing active
}

// A live-position sender that only has a status word.
class EmisorConEstado : public TEmisorPosiciones {
 public:
  static inline std::string estado;
  bool Puede_Enviar() override { return false; }
  void Envia(const TMLP_data*, int) override {}
  DString Estado() override { return DString(estado.c_str()); }
};

struct EmisorInstalado {
  EmisorInstalado() {
    EmisorConEstado::estado.clear();
    TEmisorPosiciones::Instala_Fabrica([]() -> TEmisorPosiciones* { return new EmisorConEstado; });
  }
  ~EmisorInstalado() {
    TEmisorPosiciones::Libera();
    TEmisorPosiciones::Instala_Fabrica(nullptr);
  }
};

// The sender's status text shows only when a sender was made (drawing never
// makes one) and sending is on or it has a status word.
// A server naming more mobiles than the setting allows: the rest are refused,
// logged once for the run of refusals, and the status cell says the fleet is
// full; a fleet emptied takes mobiles again.
// The last known position shows the own mobile before the first fix; the first
// fix, however far from it, is no step of the trail: the next fixes' speeds are
// those of their own steps, not rounded by a distance of thousands of kilometres.
TEST_F(Flota, TheLastKnownPositionIsNoStepOfTheTrail) {
  for (const char* ultima : {"", "56.49,36.74", "-33.9,151.2"}) {
    SCOPED_TRACE(ultima);
    Config().LastGPSPosition.Set(ultima);
    TControlFlota flota(nullptr, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(flota.Anyade_Punto(0, Fix("", i)));
    auto movil = flota.Retorna_Movil(0);
    ASSERT_NE(movil, nullptr);
    const TPuntoCoord a = moviltest::Fix(42.0 + 1e-4, 1.5 + 1e-4, 0).position;
    const TPuntoCoord b = moviltest::Fix(42.0 + 2e-4, 1.5 + 2e-4, 0).position;
    EXPECT_NEAR(movil->velocidad, Distancia_Track(a, b), 1e-3);
  }
}

TEST_F(Flota, MobilesBeyondTheLimitAreRefusedWithALogLineAndAStatusText) {
  Config().Max_Moviles_Flota.Set(3);
  TControlFlota flota(nullptr, nullptr);
  flota.Retorna_Movil(0)->activo = 1;
  DString log_path("flota_log.txt");
  PathInProgramDir(log_path, true);
  std::remove(log_path.Text());
  {
    TRegistraGPS log("flota_log.txt");
    for (const char* nombre : {"A", "B", "C", "D", "A"}) flota.Anyade_Punto(2, Fix(nombre, 0));
  }
  Comprueba(flota, {{0, ""}, {2, "A"}, {2, "B"}});
  EXPECT_FALSE(flota.Anyade_Punto(2, Fix("E", 1)));
  EXPECT_TRUE(flota.Anyade_Punto(2, Fix("A", 1)));
  const std::string log = testenv::FileText(log_path.Text());
  EXPECT_NE(log.find("Fleet full: new mobiles refused, the first C; the most is the setting Max_Moviles_Flota, 3"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Fleet full", log.find("Fleet full") + 1), std::string::npos) << log;
  const TControlFlota::TEstadoCelda e = flota.Estado_Celda();
  EXPECT_TRUE(e.con_texto);
  EXPECT_STREQ(e.texto.Text(), "Fleet full: 3 mobiles");
  flota.Vacia();
  EXPECT_STREQ(flota.Estado_Celda().texto.Text(), "");
  Config().Max_Moviles_Flota.Set(Config().Max_Moviles_Flota.Default());
}

TEST_F(Flota, TheStatusCellShowsTheSendersTextOnlyWhenThereIsASenderToShow) {
  EmisorInstalado instalado;
  TControlFlota flota(nullptr, nullptr);
  flota.Actualiza_GPS_Actual(Fix("", 0));
  flota.Retorna_Movil(0)->activo = 1;
  Config().GPRS_Sending_Enabled.Set(true);
  EmisorConEstado::estado = "TX";
  EXPECT_FALSE(flota.Estado_Celda().con_texto);
  EXPECT_EQ(TEmisorPosiciones::Existente(), nullptr);
  ASSERT_NE(TEmisorPosiciones::Emisor(), nullptr);
  const struct {
    bool envio;
    const char* estado;
    bool con_texto;
  } casos[] = {{false, "", false}, {true, "", true}, {false, "TX 3", true}, {true, "TX 3", true}};
  for (const auto& c : casos) {
    Config().GPRS_Sending_Enabled.Set(c.envio);
    EmisorConEstado::estado = c.estado;
    const TControlFlota::TEstadoCelda e = flota.Estado_Celda();
    EXPECT_EQ(e.con_texto, c.con_texto) << c.envio << " " << c.estado;
    EXPECT_STREQ(e.texto.Text(), c.estado);
    EXPECT_TRUE(e.primero);
  }
}

// The cell (36 by 42 pixels, as the view draws it) in its states, left to right:
// a moving map selected; no source, the fleet's fix with a position; the same
// fix lost with the sender's status word; source 0 connecting and source 1
// receiving a differential fix, sending on without a status word; source 1
// alone (no first status).
TEST_F(Flota, GoldenGpsStatusCellInItsStates) {
  EmisorInstalado instalado;
  PantallaPrueba v(196, 42, 0.1);
  IDC& dc = v.Contexto();
  const auto celda = [](int i) { return RectI(i * 40, 0, i * 40 + 36, 42); };

  TControlFlota moving_map(nullptr, nullptr);
  moving_map.Arranca_MovingMap();
  moving_map.Dibuja_Estado(dc, celda(0));

  TControlFlota sin_fuentes(nullptr, nullptr);
  TDatosGPSActual fix = Fix("", 0);
  fix.protocol_code = "NMEA";
  sin_fuentes.Actualiza_GPS_Actual(fix);
  sin_fuentes.Retorna_Movil(0)->activo = 1;
  sin_fuentes.Dibuja_Estado(dc, celda(1));
  fix.status = kEstadoSinDatos;
  sin_fuentes.Actualiza_GPS_Actual(fix);
  ASSERT_NE(TEmisorPosiciones::Emisor(), nullptr);
  EmisorConEstado::estado = "TX 3";
  sin_fuentes.Dibuja_Estado(dc, celda(2));

  TDatosGPSActual diferencial = Fix("", 1);
  diferencial.protocol_code = "NMEA";
  diferencial.differential = 1;
  diferencial.satellites = 9;
  trtest::Guion vacio(false, {}), uno(false, {trtest::Paso::Ok(diferencial)});
  trtest::GuionPausado nunca(vacio), una_vez(uno);
  una_vez.Permite();
  TConfigPuerto config;
  TControlFlota con_fuentes(nullptr, nullptr);
  con_fuentes.Arranca_Fuente(std::make_unique<TThreadTiempoReal>(0, &con_fuentes, config, &nunca), nullptr);
  con_fuentes.Arranca_Fuente(std::make_unique<TThreadTiempoReal>(1, &con_fuentes, config, &una_vez), nullptr);
  // Source 0 never receives: its band shows the protocol once its thread has started.
  ASSERT_TRUE(testenv::WaitUntil([&] {
    return con_fuentes.Hilo(1)->Actual().status == kEstadoRecibiendo &&
           !con_fuentes.Hilo(0)->Actual().protocol_code.IsEmpty();
  }));
  EmisorConEstado::estado.clear();
  Config().GPRS_Sending_Enabled.Set(true);
  con_fuentes.Dibuja_Estado(dc, celda(3));
  con_fuentes.Para_Fuentes(0);
  con_fuentes.Dibuja_Estado(dc, celda(4));
  con_fuentes.Para_Fuentes(-1);
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "live/gps_status_cell"));
}

}  // namespace
