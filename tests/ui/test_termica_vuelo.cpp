// The thermal-centring panel on a real glider flight (fixes 4 s apart) fed fix
// by fix through the own mobile: where the flight circles, as found
// independently from the B records' positions (headings turning one way at
// 4-40 degrees a second), the panel circles the same way, and its aircraft
// sits on the ring near where it is as seen from the centre of the circle it
// flew (the mean of its positions over the last full turn): the sectors fill on
// the side of the turn. And the climb each sector holds equals the one
// computed here from the B records read by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"
#include "core/vectores.h"
#include "devices/datos_gps_actual.h"
#include "live/movil_moving_map.h"
#include "platform/clock.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "ui/frame_termica.h"

namespace {

class ModeloTermicaVuelo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

struct Plano {
  double x, y;  // metres east and north of the first fix
};

// The settings the flight changes, put back for the tests after it, and the
// fleet and panel the fixes are fed through.
class TermicaVuelo : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    graba_ = Config().GravarTrack_MovingMap.Value();
    envia_ = Config().GPRS_Sending_Enabled.Value();
    casa_ = Config().Mark_Home_WPT.Value();
    posicion_ = Config().LastGPSPosition.Get();
    odometro_ = Config().Total_Odometer.Value();
    Config().GravarTrack_MovingMap.Set(false);
    Config().GPRS_Sending_Enabled.Set(false);
    Config().Mark_Home_WPT.Set(false);
  }
  void TearDown() override {
    Config().LastGPSPosition.Set(posicion_);
    Config().Total_Odometer.Set(odometro_);
    Config().GravarTrack_MovingMap.Set(graba_);
    Config().GPRS_Sending_Enabled.Set(envia_);
    Config().Mark_Home_WPT.Set(casa_);
  }
  // Starts the fleet with the clock at `segundos` (since 1970) and attaches the panel.
  void Arranca(double segundos) {
    reloj_ = std::make_unique<platform::ManualClock>(static_cast<int64_t>(segundos * 1000.0));
    instalado_ = std::make_unique<platform::ScopedClock>(*reloj_);
    modelo_.Flota.Arranca_MovingMap();
    panel_.Attach(&modelo_);
  }
  // One fix to the own mobile, then one refresh of the panel.
  void Fija(double lat, double lon, double altitud, double segundos) {
    std::string sin_error;
    reloj_->SetUtcMillis(static_cast<int64_t>(segundos * 1000.0) + 1, sin_error);
    TDatosGPSActual fix;
    fix.position.lat = lat;
    fix.position.lon = lon;
    fix.altitude = altitud;
    fix.satellites = 7;
    fix.fix_valid = 1;
    fix.status = kEstadoRecibiendo;
    fix.time.FromSeconds(segundos);
    modelo_.Flota.Anyade_Punto(0, fix);
    panel_.Refresh();
  }

  ModeloTermicaVuelo modelo_;
  TFrameCenterThermals panel_;

 private:
  std::unique_ptr<platform::ManualClock> reloj_;
  std::unique_ptr<platform::ScopedClock> instalado_;
  bool graba_ = false, envia_ = false, casa_ = false;
  DString posicion_;
  double odometro_ = 0;
};

TEST_F(TermicaVuelo, ARealFlightsCirclingTurnsTheRingOnTheSideOfTheTurn) {
  REQUIRE_SHARED_TESTDATA();
  TVolGPS vuelo(nullptr);
  DString error;
  ASSERT_TRUE(vuelo.Lee((testenv::SharedTestdata() + "xcsoar/0asljd01.igc").c_str(), error, nullptr)) << error.Text();
  const int n = vuelo.Num_Puntos();
  ASSERT_GT(n, 3000);

  // The independent reading of the B records: plane positions, headings
  // (clockwise from north) and the turn of each step.
  const double lat0 = vuelo.puntos[0].posicion.lat, lon0 = vuelo.puntos[0].posicion.lon;
  const double kx = 111320.0 * std::cos(lat0 * kPi / 180.0), ky = 110540.0;
  std::vector<Plano> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    p[i] = {(vuelo.puntos[i].posicion.lon - lon0) * kx, (vuelo.puntos[i].posicion.lat - lat0) * ky};
  std::vector<double> rumbo(static_cast<size_t>(n), 0.0), giro(static_cast<size_t>(n), 0.0);
  for (int i = 1; i < n; ++i) rumbo[i] = std::atan2(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  for (int i = 2; i < n; ++i) giro[i] = std::remainder(rumbo[i] - rumbo[i - 1], 2 * kPi);
  // Circling at i: the ten steps around it turn one way at 4-40 degrees a
  // second; +1 left (anticlockwise), -1 right, 0 not circling.
  const auto lado = [&](int i) {
    if (i < 8 || i + 5 >= n) return 0;
    int izquierda = 0, derecha = 0;
    for (int k = i - 5; k <= i + 5; ++k) {
      const double dt = vuelo.puntos[k].Segundos() - vuelo.puntos[k - 1].Segundos();
      const double grados = std::fabs(giro[k]) * 180.0 / kPi / (dt > 0 ? dt : 1e9);
      if (grados < 4 || grados > 40) return 0;
      (giro[k] < 0 ? izquierda : derecha)++;
    }
    return izquierda == 11 ? 1 : derecha == 11 ? -1 : 0;
  };

  Arranca(vuelo.puntos[0].Segundos());
  int circulando = 0, mismo_sentido = 0, en_su_sitio = 0;
  double desvio_total = 0;
  for (int i = 0; i < n; ++i) {
    const TPuntVol& q = vuelo.puntos[i];
    Fija(q.posicion.lat, q.posicion.lon, q.Altura(), q.Segundos());
    const int l = lado(i);
    if (l == 0 || lado(i - 3) != l) continue;  // a few fixes into the circling
    ++circulando;
    if (panel_.Modelo().Sentido() == l) ++mismo_sentido;
    // The centre of the last full turn.
    double vuelta = 0, cx = 0, cy = 0;
    int k = i, m = 0;
    for (; k > 1 && vuelta < 2 * kPi; --k, ++m) {
      vuelta += std::fabs(giro[k]);
      cx += p[k].x;
      cy += p[k].y;
    }
    const double angulo = std::atan2(p[i].y - cy / m, p[i].x - cx / m);
    const double desvio = std::fabs(std::remainder(angulo - panel_.Modelo().Angulo_Circulo(), 2 * kPi));
    if (desvio < kPi / 2) ++en_su_sitio;
    desvio_total += desvio;
  }
  EXPECT_GT(circulando, 200);
  EXPECT_GT(mismo_sentido, circulando * 9 / 10) << circulando;
  // The ring's aircraft trails its true place by about 30 degrees (the course
  // is the leg into the fix, a second or two of turn behind); on the wrong
  // side of the turn it would be half a turn off.
  EXPECT_GT(en_su_sitio, circulando * 95 / 100) << circulando;
  EXPECT_LT(desvio_total / circulando, kPi / 4);
}

// One B record read by hand: seconds since 1970, degrees, metres.
struct RegistroTermica {
  double segundos, lat, lon, altitud;
};

// The B records of an IGC file, with the date of its HFDTE line; the GNSS
// altitude, or the pressure one where the receiver gave none.
std::vector<RegistroTermica> Lee_Registros_B(const std::string& ruta) {
  std::ifstream f(ruta);
  std::vector<RegistroTermica> r;
  std::tm fecha{};
  std::string l;
  const auto num = [&l](size_t a, size_t n) { return std::stod(l.substr(a, n)); };
  while (std::getline(f, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.rfind("HFDTE", 0) == 0 && l.size() >= 11) {
      fecha.tm_mday = static_cast<int>(num(5, 2));
      fecha.tm_mon = static_cast<int>(num(7, 2)) - 1;
      fecha.tm_year = static_cast<int>(num(9, 2)) + 100;
    }
    if (l.size() < 35 || l[0] != 'B' || l[24] != 'A') continue;
    std::tm t = fecha;
    t.tm_hour = static_cast<int>(num(1, 2));
    t.tm_min = static_cast<int>(num(3, 2));
    t.tm_sec = static_cast<int>(num(5, 2));
    double s = static_cast<double>(timegm(&t));
    if (!r.empty() && s < r.back().segundos) s += 86400;  // past midnight
    const double lat = (num(7, 2) + num(9, 5) / 60000.0) * (l[14] == 'S' ? -1 : 1);
    const double lon = (num(15, 3) + num(18, 5) / 60000.0) * (l[23] == 'W' ? -1 : 1);
    const double gnss = num(30, 5);
    r.push_back({s, lat, lon, gnss != 0 ? gnss : num(25, 5)});
  }
  return r;
}

// The course from a to b, clockwise from north, on the WGS 84 ellipsoid's
// local plane (legs of a few tens of metres).
double Rumbo_Local(const RegistroTermica& a, const RegistroTermica& b) {
  const double semieje = 6378137.0, e2 = 6.69437999014e-3;
  const double f = (a.lat + b.lat) / 2 * kPi / 180.0, w = 1 - e2 * std::sin(f) * std::sin(f);
  const double meridiano = semieje * (1 - e2) / (w * std::sqrt(w)), normal = semieje / std::sqrt(w);
  const double este = (b.lon - a.lon) * kPi / 180.0 * normal * std::cos(f);
  const double norte = (b.lat - a.lat) * kPi / 180.0 * meridiano;
  return std::atan2(este, norte);
}

// Where a sector's last visit is: the fix, its circle angle, its climb, and the
// accumulated turn then.
struct VisitaSector {
  int fix = -1;
  double angulo = 0, vario = 0, giro = 0;
  bool dudosa = false;  // on a sector's edge
};

// Every refresh while the panel circles: each sector that a fix passed within
// the last full turn holds that fix's climb (altitude step over time step) and
// circle angle. The fix's circle angle is the course into it (the leg from the
// fix before) turned a quarter turn away from the turn's side. The turn
// direction is the panel's input, the one the mobile reports, kept through up
// to five refreshes without one (mid-turn a few fixes often report none); a
// change clears the ring.
TEST_F(TermicaVuelo, EachSectorHoldsTheClimbOfTheLastFixThatPassedIt) {
  REQUIRE_SHARED_TESTDATA();
  const std::vector<RegistroTermica> b = Lee_Registros_B(testenv::SharedTestdata() + "xcsoar/0asljd01.igc");
  ASSERT_GT(b.size(), 3000u);
  Arranca(b[0].segundos);
  const auto movil = modelo_.Flota.Retorna_Movil_Actual();
  ASSERT_TRUE(movil);

  std::array<VisitaSector, 16> visitas{};
  int guardado = 0, sin_giro = 0;
  double rumbo = 0, angulo = 0, giro = 0;
  double giro_maximo[16] = {}, giro_minimo[16] = {};  // turn extremes since each visit
  int comparados = 0, iguales = 0, refrescos = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    Fija(b[i].lat, b[i].lon, b[i].altitud, b[i].segundos);
    if (i == 0) continue;
    const double dt = b[i].segundos - b[i - 1].segundos;
    // The mobile keeps its course while it stands still.
    const double lat_m = 111320.0, lon_m = 111320.0 * std::cos(b[i].lat * kPi / 180.0);
    if (std::hypot((b[i].lat - b[i - 1].lat) * lat_m, (b[i].lon - b[i - 1].lon) * lon_m) / dt > 0.2)
      rumbo = Rumbo_Local(b[i - 1], b[i]);
    const int sentido = movil->sentido_giro;
    bool borra = false;
    if (sentido != 0) {
      sin_giro = 0;
      borra = sentido != guardado;
      guardado = sentido;
    } else if (++sin_giro > 5) {
      guardado = 0;
      borra = true;
    }
    const double anterior = angulo;
    angulo = std::fmod(kPi / 2 - rumbo - guardado * kPi / 2 + 4 * kPi, 2 * kPi);
    giro += std::remainder(angulo - anterior, 2 * kPi);
    if (borra) visitas.fill(VisitaSector{});
    if (guardado == 0) continue;
    const int k = static_cast<int>(angulo * 8 / kPi);
    visitas[static_cast<size_t>(k)] = {static_cast<int>(i), angulo, (b[i].altitud - b[i - 1].altitud) / dt, giro};
    giro_maximo[k] = giro_minimo[k] = giro;
    // On a sector's edge (a leg due east, say: its two fixes on one latitude)
    // the panel's course, of another formula, may fall either side: neither
    // sector is compared until its next visit.
    const double borde = angulo * 8 / kPi - k;
    if (borde < 1e-4 || borde > 1 - 1e-4) {
      visitas[static_cast<size_t>(k)].dudosa = true;
      visitas[static_cast<size_t>((k + (borde < 0.5 ? 15 : 1)) % 16)].dudosa = true;
    }
    ++refrescos;
    const auto& sectores = panel_.Modelo().Sectores();
    for (size_t s = 0; s < 16; ++s) {
      const VisitaSector& v = visitas[s];
      if (v.fix < 0 || v.dudosa) continue;
      giro_maximo[s] = std::max(giro_maximo[s], giro);
      giro_minimo[s] = std::min(giro_minimo[s], giro);
      // Passed within the last full turn at every refresh since (a margin
      // either side of the turn, where the course's rounding decides).
      const double vuelta = guardado > 0 ? giro_maximo[s] - v.giro : v.giro - giro_minimo[s];
      if (vuelta > 2 * kPi - 0.05) continue;
      ++comparados;
      if (std::fabs(sectores[s].valor - v.vario) < 1e-3 && std::fabs(sectores[s].angulo - v.angulo) < 0.01) {
        ++iguales;
      } else if (comparados - iguales <= 5) {
        ADD_FAILURE() << "fix " << i << " (turn " << sentido << ", kept " << guardado << ") sector " << s
                      << " (visited at fix " << v.fix << "): panel " << sectores[s].valor << " at "
                      << sectores[s].angulo << ", here " << v.vario << " at " << v.angulo;
      }
    }
  }
  EXPECT_GT(refrescos, 500);
  EXPECT_GT(comparados, 2000);
  EXPECT_EQ(iguales, comparados);
}

}  // namespace
