// A real flight (IGC) and a real passage under way (NMEA) fed fix by fix into a
// mobile with every recording mode: the live-track file it saves holds the points
// the recording rules keep (the floating last point, segments on long gaps),
// appended as they become final (TRK, IGC) or saved whole at most once a minute
// (GPX); speeds and courses equal geod's over the same fixes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/report.h"
#include "services/config_puertos.h"
#include "devices/lector_nmea.h"
#include "devices/sentencia_nmea.h"
#include "geodesy/proyeccion.h"
#include "live/movil_moving_map.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/file_size_limit.h"
#include "tests/elements/elements_util.h"
#include "tests/live/movil_util.h"

namespace {

using moviltest::Fix_De_Punto;

// One recorded point as the recording rules keep it.
struct Punto {
  double t, lat, lon;
  bool unido;
};

double Haversine(double lat1, double lon1, double lat2, double lon2) {
  const double k = M_PI / 180.0;
  const double s1 = std::sin((lat2 - lat1) * k / 2), s2 = std::sin((lon2 - lon1) * k / 2);
  const double h = s1 * s1 + std::cos(lat1 * k) * std::cos(lat2 * k) * s2 * s2;
  return 2 * 6371000.0 * std::asin(std::sqrt(std::min(1.0, h)));
}

// The recording rules of time (0) and distance (1) mode written out over plain
// arrays, with what the file holds: in a log, every point before the last due
// one (the last point floats); else the snapshot of the last save (a due point
// inserted more than 60 s of clock after the previous save).
struct Modelo {
  int modo = 0;
  bool registro = true;
  double intervalo = 2.0, distancia = 100.0;
  std::vector<Punto> track, guardado;
  double ultimo_guardado = -1e18;
  bool inicio = true;

  void Anyade(const Punto& q, double ahora) {
    Punto p = q;
    p.unido = !inicio;
    inicio = false;
    if (track.empty()) {
      track.push_back(p);
      return;
    }
    const size_t n = track.size();
    const Punto* previo = n >= 2 ? &track[n - 2] : nullptr;
    bool debido;
    double hueco = 120.0;
    if (modo == 0) {
      debido = previo == nullptr || std::fabs(p.t - previo->t) > intervalo;
      hueco = 30 * intervalo;
    } else {
      debido = previo == nullptr || Haversine(previo->lat, previo->lon, p.lat, p.lon) > distancia;
    }
    if (debido) {
      p.unido = p.unido && p.t - track.back().t < hueco;
      track.push_back(p);
      if (registro) {
        guardado.assign(track.begin(), track.end() - 1);
      } else if (ahora - ultimo_guardado > 60.0) {
        guardado = track;
        ultimo_guardado = ahora;
      }
    } else if (p.t > track.back().t) {
      if (track.back().unido) track.pop_back();
      track.push_back(p);
    }
  }
};

class Grabacion : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    Config().GravarTrack_MovingMap.Set(true);
    Config().Use_GPS_bearing.Set(true);
    Config().Intervalo_Grabacion.Set(2);
    Config().Intervalo_Grabacion_Dist.Set(100.0);
    Config().GPRS_Sending_Enabled.Set(false);
    Config().Mark_Home_WPT.Set(false);
  }
  void TearDown() override {
    Config().Modo_Intervalo_Grabacion.Set(0);
    Config().Use_GPS_bearing.Set(true);
  }
  void Pon_Reloj(int64_t ms) {
    std::string error;
    reloj_.SetUtcMillis(ms, error);
  }
  platform::ManualClock reloj_;
  platform::ScopedClock instalado_{reloj_};
};

std::vector<TPuntVol> Lee_Vuelo(const std::string& fichero) {
  TVolGPS v(nullptr);
  DString error;
  EXPECT_TRUE(v.Lee_Fichero(fichero.c_str(), error, nullptr, false)) << error.Text();
  std::vector<TPuntVol> r;
  for (int i = 0; i < v.puntos.Count(); ++i) r.push_back(v.puntos[i]);
  return r;
}

// What a saved live track holds.
std::vector<Punto> Lee_Fichero_Track(const std::string& fichero) {
  TVolGPS v(nullptr);
  DString error;
  EXPECT_TRUE(v.Lee_Fichero(fichero.c_str(), error, nullptr, false)) << error.Text();
  std::vector<Punto> r;
  for (int i = 0; i < v.puntos.Count(); ++i) {
    const TPuntVol& p = v.puntos[i];
    r.push_back({p.Segundos(), p.posicion.lat, p.posicion.lon, p.conectado != 0});
  }
  return r;
}

// `tramos`: whether the file keeps segment breaks (GPX is written as one segment).
void Compara(const std::vector<Punto>& esperado, const std::vector<Punto>& leido, const char* que,
             bool tramos = true) {
  ASSERT_EQ(leido.size(), esperado.size()) << que;
  for (size_t i = 0; i < esperado.size(); ++i) {
    EXPECT_NEAR(leido[i].t, esperado[i].t, 0.01) << que << " point " << i;
    EXPECT_NEAR(leido[i].lat, esperado[i].lat, 1e-6) << que << " point " << i;
    EXPECT_NEAR(leido[i].lon, esperado[i].lon, 1e-6) << que << " point " << i;
    if (i > 0 && tramos) { EXPECT_EQ(leido[i].unido, esperado[i].unido) << que << " point " << i; }
  }
}

TEST_F(Grabacion, AFlightInEveryModeSavesWhatTheRulesKeepWithTheFloatingLastPoint) {
  REQUIRE_SHARED_TESTDATA();
  const std::vector<TPuntVol> vuelo = Lee_Vuelo(testenv::SharedTestdata() + "igc_lib/napret.igc");
  ASSERT_GT(vuelo.size(), 5000u);
  // A pause of three minutes in the middle: a gap beyond 30 x the interval.
  const size_t pausa = vuelo.size() / 2;
  // Every mode into the own format, which is appended; a format that is not
  // (GPX) in time mode, saved whole once a minute.
  const struct {
    const char* extension;
    int modo;
  } casos[] = {{"trk", 0}, {"trk", 1}, {"trk", 2}, {"trk", 3}, {"gpx", 0}};
  for (const auto& c : casos) {
    const int modo = c.modo;
    const bool registro = std::string(c.extension) != "gpx";
    SCOPED_TRACE(std::string(c.extension) + " mode " + std::to_string(modo));
    Config().Modo_Intervalo_Grabacion.Set(modo);
    const std::string fichero = elemtest::Temporal("vivo_" + std::to_string(modo) + "." + c.extension);
    std::remove(fichero.c_str());
    TDatosMovilMovingMap movil(nullptr, nullptr);
    auto* track = new TVolGPS(nullptr);
    std::unique_ptr<TVolGPS> dueno(track);
    track->Pon_Nombre(fichero.c_str());
    movil.Inicia(0, track);
    Modelo m;
    m.modo = modo;
    m.registro = registro;
    m.intervalo = 2.0;
    m.distancia = 100.0;
    size_t aceptados = 0;
    for (size_t i = 0; i < vuelo.size(); ++i) {
      if (i >= pausa && i < pausa + 180) continue;
      const TPuntVol& p = vuelo[i];
      Pon_Reloj(static_cast<int64_t>(p.Segundos() * 1000.0) + 1);
      const bool nuevo = movil.Anyade(Fix_De_Punto(p));
      if (!nuevo) continue;
      ++aceptados;
      if (modo <= 1) m.Anyade({p.Segundos(), p.posicion.lat, p.posicion.lon, true}, p.Segundos() + 0.001);
    }
    EXPECT_GT(aceptados, vuelo.size() - 200);
    movil.registro_vivo.Espera();
    if (modo == 3) {
      EXPECT_EQ(track->puntos.Count(), 0);
      EXPECT_FALSE(elemtest::Existe(fichero)) << "nothing recorded, nothing saved";
      continue;
    }
    // The floating last point holds the latest fix.
    const TPuntVol& ultimo = track->puntos[track->puntos.Count() - 1];
    EXPECT_DOUBLE_EQ(ultimo.Segundos(), vuelo.back().Segundos());
    ASSERT_TRUE(elemtest::Existe(fichero));
    const std::vector<Punto> leido = Lee_Fichero_Track(fichero);
    if (modo <= 1) {
      Compara(m.track, [&] {
        std::vector<Punto> r;
        for (int i = 0; i < track->puntos.Count(); ++i) {
          const TPuntVol& p = track->puntos[i];
          r.push_back({p.Segundos(), p.posicion.lat, p.posicion.lon, p.conectado != 0});
        }
        return r;
      }(), "track in memory");
      Compara(m.guardado, leido, "saved file", registro);
    }
    if (!registro) continue;
    // Every mode: the points are fixes in time order and a segment starts only
    // after a gap over the limit (60 s in time mode, 120 s otherwise). In time
    // mode the pause is always such a gap; in the other modes a point that is
    // not due replaces the floating point, joined whatever its gap.
    int segmentos = 0;
    for (size_t i = 1; i < leido.size(); ++i) {
      const double gap = leido[i].t - leido[i - 1].t;
      EXPECT_GT(gap, 0.0);
      const double limite = modo == 0 ? 60.0 : 120.0;
      if (!leido[i].unido) { EXPECT_GE(gap, limite) << "point " << i; }
      if (modo == 0) { EXPECT_EQ(leido[i].unido, gap < limite) << "point " << i << " gap " << gap; }
      if (!leido[i].unido) ++segmentos;
    }
    if (modo == 0) { EXPECT_EQ(segmentos, 1) << "the pause"; }
    EXPECT_LE(segmentos, 1);
    EXPECT_LT(leido.size(), aceptados / 2 + 2);
  }
}

// Fixes closer than the interval replace the floating last point: the live
// track's drawing follows every fix instead of projecting the whole track
// again at the next frame (50 ms at a million points), and ends as a fresh
// projection of the same points.
TEST_F(Grabacion, TheLiveTracksDrawingFollowsEveryRecordedAndReplacedPoint) {
  REQUIRE_SHARED_TESTDATA();
  const std::vector<TPuntVol> vuelo = Lee_Vuelo(testenv::SharedTestdata() + "igc_lib/napret.igc");
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(4);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("dibujo_vivo.trk").c_str());
  movil.Inicia(0, track.get());
  TProyeccion utm;
  utm.Crea_Por_Tipo(0);
  utm.Pon_Zona_Letra(33, 'N');
  track->Proyecta_Puntos(&utm);
  int seguidos = 0, reemplazos = 0;
  for (size_t i = 0; i < vuelo.size() && i < 3000; ++i) {
    Pon_Reloj(static_cast<int64_t>(vuelo[i].Segundos() * 1000.0) + 1);
    const int antes = track->puntos.Count();
    if (!movil.Anyade(Fix_De_Punto(vuelo[i]))) continue;
    const int n = track->puntos.Count();
    if (n == antes) ++reemplazos;
    vector2D p;
    ASSERT_TRUE(track->Proyectado(n - 1, p)) << "fix " << i;
    ++seguidos;
  }
  EXPECT_GT(seguidos, 2500);
  EXPECT_GT(reemplazos, seguidos / 2);
  TVolGPS fresco(nullptr);
  for (int i = 0; i < track->puntos.Count(); ++i) fresco.puntos.Insert(new TPuntVol(track->puntos[i]));
  fresco.Proyecta_Puntos(&utm);
  for (int i = 0; i < track->puntos.Count(); ++i) {
    vector2D a, b;
    ASSERT_TRUE(track->Proyectado(i, a));
    ASSERT_TRUE(fresco.Proyectado(i, b));
    EXPECT_EQ(a.x, b.x) << i;
    EXPECT_EQ(a.y, b.y) << i;
  }
}

TEST_F(Grabacion, FlightSpeedsAndCoursesEqualGeodOverTheSameFixes) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("geod");
  const std::vector<TPuntVol> vuelo = Lee_Vuelo(testenv::SharedTestdata() + "igc_lib/napret.igc");
  Config().Modo_Intervalo_Grabacion.Set(3);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  std::vector<std::pair<TPuntoCoord, TPuntoCoord>> pares;
  std::vector<double> dt, velocidad, rumbo;
  const TPuntVol* previo = nullptr;
  for (const TPuntVol& p : vuelo) {
    Pon_Reloj(static_cast<int64_t>(p.Segundos() * 1000.0) + 1);
    if (!movil.Anyade(Fix_De_Punto(p))) continue;
    if (previo != nullptr) {
      pares.emplace_back(previo->posicion, p.posicion);
      dt.push_back(p.Segundos() - previo->Segundos());
      velocidad.push_back(movil.velocidad);
      rumbo.push_back(movil.rumbo);
    }
    previo = &p;
  }
  ASSERT_GT(pares.size(), 5000u);
  const auto esfera = moviltest::Geod(pares, true);
  const auto elipsoide = moviltest::Geod(pares, false);
  int rumbos = 0;
  for (size_t i = 0; i < pares.size(); ++i) {
    const double v = esfera[i].distancia / dt[i];
    EXPECT_NEAR(velocidad[i], v, 0.01 + 1e-4 * v) << "fix " << i;
    // The course follows the leg while the glider moves faster than 0.2 m/s.
    if (v > 0.2 && esfera[i].distancia > 5.0) {
      double d = std::fabs(rumbo[i] * 180.0 / M_PI - elipsoide[i].az);
      d = std::min(d, 360.0 - d);
      EXPECT_LT(d, 0.01) << "fix " << i;
      ++rumbos;
    }
  }
  EXPECT_GT(rumbos, 4000);
  EXPECT_GT(movil.velocidad_maxima, 10.0);
  EXPECT_GT(movil.altitud_maxima, 1000.0);
}

// The capture's relayed sentences ("#ECRMC", a boat at 9.7 kn): each second's
// sentence comes twice, and the second only completes the first.
TEST_F(Grabacion, ADriveUnderWayFromNmeaKeepsTheReceiversSpeedAndGeodsCourses) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("geod");
  std::ifstream in(testenv::SharedTestdata() + "opencpn/stupan.se-10112-tcp.log", std::ios::binary);
  ASSERT_TRUE(in);
  Config().Use_GPS_bearing.Set(false);
  Config().Modo_Intervalo_Grabacion.Set(0);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("barco.trk").c_str());
  movil.Inicia(0, track.get());
  TLectorNMEA lector;
  TConfigPuerto config;
  std::string linea;
  int fijas = 0, duplicados = 0, nuevos = 0;
  std::vector<std::pair<TPuntoCoord, TPuntoCoord>> pares;
  std::vector<double> rumbos;
  TPuntoCoord previo;
  Pon_Reloj(moviltest::Ms(2020, 4, 6, 20, 2, 54));
  // One record the reader keeps merging into, as a link's.
  TDatosGPSActual fix;
  const auto usa = [&] {
    ++fijas;
    reloj_.Advance(500);
    const bool nuevo = movil.Anyade(fix);
    if (!nuevo) {
      ++duplicados;
      return;
    }
    ++nuevos;
    EXPECT_NEAR(movil.velocidad, 9.7 * 1852.0 / 3600.0, 1e-3) << "the receiver's speed";
    if (previo.Valida() && std::fabs(previo.lat - fix.position.lat) + std::fabs(previo.lon - fix.position.lon) > 1e-6) {
      pares.emplace_back(previo, fix.position);
      rumbos.push_back(movil.rumbo);
    }
    previo = fix.position;
  };
  while (std::getline(in, linea)) {
    if (linea.rfind("#ECRMC", 0) != 0) continue;
    linea[0] = '$';
    linea += "\r\n";
    lector.Anyade(linea.data(), linea.size());
    for (int r; (r = lector.Siguiente(fix, config, 20)) >= 0;)
      if (r == 1) usa();
  }
  // The log's end completes its last cycle.
  if (lector.Cierra_Ciclo()) usa();
  EXPECT_EQ(fijas, 100);
  EXPECT_GT(duplicados, 0);
  EXPECT_EQ(nuevos + duplicados, fijas);
  EXPECT_EQ(track->puntos[track->puntos.Count() - 1].Segundos(), movil.rastro.puntos[7].Segundos());
  ASSERT_GT(pares.size(), 10u);
  const auto g = moviltest::Geod(pares, false);
  for (size_t i = 0; i < pares.size(); ++i) {
    double d = std::fabs(rumbos[i] * 180.0 / M_PI - g[i].az);
    EXPECT_LT(std::min(d, 360.0 - d), 0.01) << "leg " << i;
  }
  // 51 s under way at about 5 m/s.
  EXPECT_NEAR(movil.odometro_parcial, 50 * 9.7 * 1852.0 / 3600.0, 30.0);
}

// A receiver log (2004) of GGA then RMC each second: each second is one fix, handed
// over once both came, with the GGA's altitude and the RMC's speed.
TEST_F(Grabacion, EachSecondOfARealLogIsOneFixWithItsGgaAltitudeAndRmcSpeed) {
  REQUIRE_SHARED_TESTDATA();
  std::ifstream in(testenv::SharedTestdata() + "gpsbabel/track/nmea", std::ios::binary);
  ASSERT_TRUE(in);
  Pon_Reloj(moviltest::Ms(2004, 8, 7, 3, 29, 0));
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  TLectorNMEA lector;
  TConfigPuerto config;
  config.opcion = false;  // the altitude as the sentence gives it
  std::string linea;
  // The altitude of each second's GGA, by its time of day.
  std::map<long, float> altitudes;
  std::vector<long> segundos;
  TDatosGPSActual fix;
  while (std::getline(in, linea)) {
    TSentenciaNMEA s;
    TErrorPr e;
    if (linea.find("GGA,") != std::string::npos && s.Lee(linea.c_str(), e) && !s.Campo_Vacio(9))
      altitudes[std::lround(std::atof(s.Campo(1)))] = static_cast<float>(std::atof(s.Campo(9)));
    linea += "\n";
    lector.Anyade(linea.data(), linea.size());
    for (int r; (r = lector.Siguiente(fix, config, 20)) >= 0;) {
      if (r != 1 || !fix.fix_valid) continue;
      reloj_.Advance(500);
      movil.Anyade(fix);
      const long t = fix.time.hour * 10000L + fix.time.minute * 100L + std::lround(fix.time.seconds);
      ASSERT_TRUE(segundos.empty() || segundos.back() != t) << "second " << t << " twice";
      segundos.push_back(t);
      ASSERT_TRUE(altitudes.count(t)) << t;
      ASSERT_TRUE(fix.altitude.has_value()) << t;
      EXPECT_FLOAT_EQ(*fix.altitude, altitudes.at(t));
      EXPECT_FLOAT_EQ(movil.rastro.puntos[7].Altitud_GPS().value_or(0), altitudes.at(t));
      EXPECT_TRUE(movil.rastro.puntos[7].Velocidad().has_value()) << "the RMC's speed is in the second's point";
    }
  }
  EXPECT_GT(segundos.size(), 100u);
}

}  // namespace

namespace {

// A save on the worker (close all tracks, the periodic save) while the live
// log appends: the save may rename the track and replaces its file, so the log
// waits for it, and once the saves stop the file is again a log of every final
// point, never points appended after a signed file's G record.
TEST_F(Grabacion, TheLiveLogAndASaveOnAnotherThreadTakeTheFileInTurn) {
  REQUIRE_SHARED_TESTDATA();
  const std::vector<TPuntVol> vuelo = Lee_Vuelo(testenv::SharedTestdata() + "igc_lib/napret.igc");
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(1);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  const std::string ruta = elemtest::Temporal("turnos_vivo.igc");
  std::remove(ruta.c_str());
  track->Pon_Nombre(ruta.c_str());
  movil.Inicia(0, track.get());
  std::atomic<bool> fin{false};
  std::atomic<int> guardados{0};
  std::thread guardador([&] {
    while (!fin.load()) {
      DString error;
      if (track->Guarda(error, nullptr)) ++guardados;
    }
  });
  size_t i = 0;
  for (; i < vuelo.size() && i < 1500; ++i) {
    Pon_Reloj(static_cast<int64_t>(vuelo[i].Segundos() * 1000.0) + 1);
    movil.Anyade(Fix_De_Punto(vuelo[i]));
  }
  fin = true;
  guardador.join();
  EXPECT_GT(guardados.load(), 0);
  for (const size_t hasta = i + 60; i < vuelo.size() && i < hasta; ++i) {
    Pon_Reloj(static_cast<int64_t>(vuelo[i].Segundos() * 1000.0) + 1);
    movil.Anyade(Fix_De_Punto(vuelo[i]));
  }
  movil.registro_vivo.Espera();
  const std::string bytes = elemtest::LeeBytes(ruta);
  EXPECT_EQ(bytes.find("\nG"), std::string::npos) << "a signed file was taken for the log";
  TVolGPS leido(nullptr);
  DString error;
  ASSERT_TRUE(leido.Lee(ruta.c_str(), error, nullptr)) << error.Text();
  // The last point floats with the position; every one before it is in the file.
  ASSERT_EQ(leido.puntos.Count(), track->puntos.Count() - 1);
  for (int k = 0; k < leido.puntos.Count(); ++k) ASSERT_EQ(leido.puntos[k].Segundos(), track->puntos[k].Segundos()) << k;
}

int Anota_Aviso(void* contexto, int codigo, const char* texto, int) {
  static_cast<std::vector<std::string>*>(contexto)->push_back(std::to_string(codigo) + " " + texto);
  return 0;
}

// The disk fills up while a flight is recorded (a file size limit cuts the
// appends short): the window is told once, naming the file and why, that the
// live track is not written, while the file keeps reading whole; once there is
// room again it is told once that the track is written, and the file holds
// every final point. A GPX file, saved whole every minute instead of appended
// to, is told the same way (its failed saves went to the log only).
TEST_F(Grabacion, AFullDiskIsToldOnceAndTheFileStaysWhole) {
  REQUIRE_SHARED_TESTDATA();
  const std::vector<TPuntVol> vuelo = Lee_Vuelo(testenv::SharedTestdata() + "igc_lib/napret.igc");
  ASSERT_GT(vuelo.size(), 400u);
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(1);
  std::vector<std::string> avisos;
  ReportSink::Install(Anota_Aviso, &avisos);
  struct Quita {
    ~Quita() { ReportSink::Install(nullptr, nullptr); }
  } quita;
  for (const char* extension : {"igc", "trk", "gpx"}) {
    SCOPED_TRACE(extension);
    avisos.clear();
    TDatosMovilMovingMap movil(nullptr, nullptr);
    auto track = std::make_unique<TVolGPS>(nullptr);
    const std::string ruta = elemtest::Temporal(std::string("disco_lleno.") + extension);
    std::remove(ruta.c_str());
    track->Pon_Nombre(ruta.c_str());
    movil.Inicia(0, track.get());
    size_t i = 0;
    const auto Anyade = [&](size_t n) {
      for (const size_t hasta = i + n; i < hasta; ++i) {
        Pon_Reloj(static_cast<int64_t>(vuelo[i].Segundos() * 1000.0) + 1);
        movil.Anyade(Fix_De_Punto(vuelo[i]));
      }
    };
    const auto Puntos_Fichero = [&] {
      movil.registro_vivo.Espera();
      TVolGPS leido(nullptr);
      DString error;
      EXPECT_TRUE(leido.Lee(ruta.c_str(), error, nullptr)) << error.Text();
      EXPECT_TRUE(error.IsEmpty()) << error.Text();
      return leido.puntos.Count();
    };
    Anyade(150);
    const int escritos = Puntos_Fichero();
    ASSERT_GT(escritos, 100);
    {
      testenv::FileSizeLimit lleno(elemtest::LeeBytes(ruta).size() + 20);
      Anyade(100);
      ASSERT_EQ(avisos.size(), 1u);
      // The test's language file gives each text its section and number.
      EXPECT_EQ(avisos[0].rfind("13001 DaviriRev 125\n", 0), 0u) << avisos[0];
      // Each says the system's reason; the whole save names the file and says
      // what failed in the language's words too.
      if (std::string(extension) == "gpx")
        EXPECT_NE(avisos[0].find(ruta + ": " + LanguageText("ZarerADE", 339).Text()), std::string::npos) << avisos[0];
      EXPECT_NE(avisos[0].find("File too large"), std::string::npos) << avisos[0];
      EXPECT_EQ(Puntos_Fichero(), escritos);
    }
    Anyade(100);
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[1], "13001 DaviriRev 126");
    if (std::string(extension) == "gpx")
      EXPECT_GT(Puntos_Fichero(), escritos + 100);
    else
      EXPECT_EQ(Puntos_Fichero(), track->puntos.Count() - 1);
  }
}

}  // namespace
