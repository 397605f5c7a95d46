// The thermal-centring panel on a real glider flight (1 s fixes) fed fix by fix
// through the own mobile: where the flight circles, as found independently from
// the B records' positions (headings turning one way at 4-40 degrees a second),
// the panel circles the same way, and its aircraft sits on the ring near where
// it is as seen from the centre of the circle it flew (the mean of its
// positions over the last full turn): the sectors fill on the side of the turn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"
#include "core/vectores.h"
#include "devices/datos_gps_actual.h"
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

TEST(TermicaVuelo, ARealFlightsCirclingTurnsTheRingOnTheSideOfTheTurn) {
  REQUIRE_SHARED_TESTDATA();
  dlgtest::CargaEntorno();
  // Settings this test changes, put back for the tests after it.
  struct Guarda {
    bool graba = Config().GravarTrack_MovingMap.Value(), envia = Config().GPRS_Sending_Enabled.Value(),
         casa = Config().Mark_Home_WPT.Value();
    DString posicion = Config().LastGPSPosition.Get();
    double odometro = Config().Total_Odometer.Value();
    ~Guarda() {
      Config().LastGPSPosition.Set(posicion);
      Config().Total_Odometer.Set(odometro);
      Config().GravarTrack_MovingMap.Set(graba);
      Config().GPRS_Sending_Enabled.Set(envia);
      Config().Mark_Home_WPT.Set(casa);
    }
  } guarda;
  Config().GravarTrack_MovingMap.Set(false);
  Config().GPRS_Sending_Enabled.Set(false);
  Config().Mark_Home_WPT.Set(false);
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

  platform::ManualClock reloj(static_cast<int64_t>(vuelo.puntos[0].Segundos() * 1000.0));
  platform::ScopedClock instalado(reloj);
  ModeloTermicaVuelo modelo;
  modelo.Flota.Arranca_MovingMap();
  TFrameCenterThermals panel;
  panel.Attach(&modelo);
  int circulando = 0, mismo_sentido = 0, en_su_sitio = 0;
  double desvio_total = 0;
  for (int i = 0; i < n; ++i) {
    const TPuntVol& q = vuelo.puntos[i];
    std::string sin_error;
    reloj.SetUtcMillis(static_cast<int64_t>(q.Segundos() * 1000.0) + 1, sin_error);
    TDatosGPSActual fix;
    fix.position.lat = q.posicion.lat;
    fix.position.lon = q.posicion.lon;
    fix.altitude = q.Altura();
    fix.satellites = 7;
    fix.fix_valid = 1;
    fix.status = kEstadoRecibiendo;
    fix.time.FromSeconds(q.Segundos());
    modelo.Flota.Anyade_Punto(0, fix);
    panel.Refresh();
    const int l = lado(i);
    if (l == 0 || lado(i - 3) != l) continue;  // a few fixes into the circling
    ++circulando;
    if (panel.Modelo().Sentido() == l) ++mismo_sentido;
    // The centre of the last full turn.
    double vuelta = 0, cx = 0, cy = 0;
    int k = i, m = 0;
    for (; k > 1 && vuelta < 2 * kPi; --k, ++m) {
      vuelta += std::fabs(giro[k]);
      cx += p[k].x;
      cy += p[k].y;
    }
    const double angulo = std::atan2(p[i].y - cy / m, p[i].x - cx / m);
    const double desvio = std::fabs(std::remainder(angulo - panel.Modelo().Angulo_Circulo(), 2 * kPi));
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

}  // namespace
