// A mobile fed by a real-time thread while the interface thread reads its last
// position and draws its recording track: every read sees a whole point, in time
// order, and nothing is lost. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "elements/direccion.h"
#include "elements/fitxcont.h"
#include "elements/ruta.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"
#include "live/avisos_ruta.h"
#include "live/movil_moving_map.h"
#include "live/servicios_movil.h"
#include "platform/clock.h"
#include "services/config.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/ruta_prueba.h"
#include "tests/live/movil_util.h"

namespace {

TEST(MovilHilos, TheInterfaceReadsWholePointsWhileFixesArrive) {
  elemtest::CargaEntorno();
  Config().GravarTrack_MovingMap.Set(true);
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(2);
  Config().Mark_Home_WPT.Set(false);
  const double t0 = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  platform::ManualClock reloj(static_cast<int64_t>(t0 * 1000.0));
  platform::ScopedClock instalado(reloj);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("hilos.trk").c_str());
  movil.Inicia(0, track.get());
  constexpr int kFijas = 3000;
  // Latitude grows with time: a point whose latitude and time disagree was torn.
  auto lat = [](int i) { return 42.0 + i * 1e-5; };
  std::atomic<bool> fin{false};
  std::atomic<int> aceptadas{0};
  std::thread tiempo_real([&] {
    for (int i = 0; i < kFijas; ++i)
      if (movil.Anyade(moviltest::Fix(lat(i), 1.5, t0 + i))) aceptadas.fetch_add(1);
    fin = true;
  });
  int lecturas = 0;
  double ultima = 0;
  // At least one read, however late this thread is scheduled.
  do {
    TPuntoCoord p;
    movil.Retorna_Ultima_Posicion(p);
    if (p.Valida()) {
      EXPECT_GE(p.lat, ultima);
      ultima = p.lat;
    }
    TThreadBlockElem cerrojo(track.get(), false);
    ASSERT_TRUE(cerrojo.Adquirido());
    const int n = track->puntos.Count();
    for (int i = 1; i < n; ++i) {
      const TPuntVol& a = track->puntos[i - 1];
      const TPuntVol& b = track->puntos[i];
      ASSERT_LT(a.Segundos(), b.Segundos());
      ASSERT_NEAR(b.posicion.lat, lat(static_cast<int>(b.Segundos() - t0 + 0.5)), 1e-9);
    }
    ++lecturas;
  } while (!fin.load());
  tiempo_real.join();
  EXPECT_EQ(aceptadas.load(), kFijas);
  EXPECT_GT(lecturas, 0);
  EXPECT_DOUBLE_EQ(track->puntos[track->puntos.Count() - 1].Segundos(), t0 + kFijas - 1);
}

// The fields that read the recording track (points today, durations, maximum
// speed) take its lock: the real-time thread appends to it meanwhile, and an
// append may move the point list.
TEST(MovilHilos, TrackFieldsAreReadWhileTheTrackGrows) {
  elemtest::CargaEntorno();
  const double t0 = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  movil.Inicia(0, track.get());
  constexpr int kPuntos = 5000;
  std::atomic<bool> fin{false};
  std::thread tiempo_real([&] {
    for (int i = 0; i < kPuntos; ++i) {
      auto* p = new TPuntVol;
      p->Pon_Segundos(t0 + i);
      TThreadBlockElem cerrojo(track.get(), true);
      ASSERT_TRUE(cerrojo.Adquirido());
      track->Inserta_Punto(p, -1, true);
    }
    fin = true;
  });
  // Read until the track has all its points (at least once, however the two
  // threads are scheduled: no result depends on how the reads interleave).
  do {
    for (const int campo : {72, 79, 83, 84, 85, 110, 111, 1}) {  // 1: one the track answers
      TValCampo v;
      EXPECT_TRUE(movil.Retorna_Val_Campo_Global(campo, v, false, false)) << campo;
    }
  } while (!fin.load());
  tiempo_real.join();
  TValCampo v;
  ASSERT_TRUE(movil.Retorna_Val_Campo_Global(84, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "01:23:19");  // the whole track, 4,999 s
}

// The texts a fix brings (status, received fields, the fix's own texts, the place
// description) change while the interface thread shows them: each read is one
// whole text the real-time thread gave, never a text being replaced.
TEST(MovilHilos, TextsAreReadWholeWhileFixesReplaceThem) {
  elemtest::CargaEntorno();
  Config().GravarTrack_MovingMap.Set(false);
  struct Lugares : TModeloMovil {
    int n = 0;
    bool Coords_a_Geocode(const TPuntoCoord&, TDireccion& d) override {
      d.carretera = DString(++n % 2 ? "A" : "Camino de las casas de arriba");
      return true;
    }
  } lugares;
  const double t0 = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  TDatosMovilMovingMap movil(&lugares, nullptr);
  movil.nombre = "Otro";  // a mobile of the fleet: its short name is the received one
  movil.Inicia(0, nullptr);
  // Short and long texts by turns, so each replacement changes the text's buffer.
  auto texto = [](int i) { return std::string(i % 2 ? 1 : 40, static_cast<char>('a' + i % 2)); };
  constexpr int kFijas = 3000;
  std::atomic<bool> fin{false};
  std::thread tiempo_real([&] {
    for (int i = 0; i < kFijas; ++i) {
      TDatosGPSActual f = moviltest::Fix(42.0 + i * 1e-5, 1.5, t0 + i);
      f.status_text = texto(i).c_str();
      f.extra_text_1 = texto(i).c_str();
      f.field_text = ("PRMLP:X" + std::to_string(611 + 293 * (i % 2)) + "=" + texto(i)).c_str();
      movil.Anyade(f);
    }
    fin = true;
  });
  auto entero = [&](const TValCampo& v) {
    const std::string t = v.texto.Text();
    return t.empty() || t == texto(0) || t == texto(1) || t == "A" || t == "Camino de las casas de arriba";
  };
  do {
    for (const int campo : {606, 49, 611, 904, 95}) {
      TValCampo v;
      movil.Retorna_Val_Campo_Global(campo, v, false, false);
      EXPECT_TRUE(entero(v)) << campo << ": " << v.texto.Text();
    }
    DString nombre;
    movil.Retorna_Nombre(nombre);
  } while (!fin.load());
  tiempo_real.join();
  TValCampo v;
  ASSERT_TRUE(movil.Retorna_Val_Campo_Global(606, v, false, false));
  EXPECT_EQ(std::string(v.texto.Text()), texto(kFijas - 1));
}

// The route prompts drop a waypoint's announcement distances on the real-time
// thread while the interface thread shows that waypoint: both go through the
// waypoint's lock, so every read sees the list whole (what is left of 900, 300,
// 100 m, in that order) and each distance is still announced once.
TEST(MovilHilos, AWaypointIsReadWhileItsPromptsDropItsDistances) {
  elemtest::CargaEntorno();
  Config().Radio_Default_Balizas_Ruta.Set(30.0);
  Config().GravarTrack_MovingMap.Set(false);
  Config().Mark_Home_WPT.Set(false);
  Config().GPRS_Sending_Enabled.Set(false);
  Config().Nombre_Fitx_Alarma.Set("");
  constexpr double kLat = 42.5, kLon = 1.5;
  auto grados = [](double metros) { return metros / 111195.0; };
  TRuta r;
  rutatest::Llena(r, {{kLat, kLon}, {kLat + grados(1000), kLon}, {kLat + grados(2000), kLon}});
  TBaliza* w1 = r.Retorna_Baliza(1);
  w1->adjuntos = new TVecFitxCont(w1);
  w1->adjuntos->Anyade("/snd/w1.wav");
  const std::vector<double> distancias = {900, 300, 100};
  for (double d : distancias) w1->adjuntos->Tiempos().Add(d);
  struct Cuenta : TReproductorAvisos {
    void Anyade_Lista_Sonidos(const TListaSonidos&) override { ++avisos; }
    int avisos = 0;
  } cuenta;
  InstallReproductorAvisos(&cuenta);
  TAvisosRutaVoz voz;
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.avisos = &voz;
  movil.Inicia(0, nullptr);
  const double t0 = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  platform::ManualClock reloj;
  platform::ScopedClock instalado(reloj);
  std::atomic<bool> fin{false};
  std::thread tiempo_real([&] {
    for (int s = 0; s <= 100; ++s) {  // 10 m/s north, W1 passed at 1000 m
      std::string error;
      reloj.SetUtcMillis(static_cast<int64_t>((t0 + s) * 1000.0 + 500.0), error);
      movil.Anyade(moviltest::Fix(kLat + grados(5.0 + s * 10.0), kLon, t0 + s, 100.0));
      if (s == 1) movil.Fija_Ruta(&r, 0);
    }
    fin = true;
  });
  do {
    TThreadBlockElem cerrojo(w1, false);
    ASSERT_TRUE(cerrojo.Adquirido());
    const Vector<double>& quedan = w1->adjuntos->Tiempos();
    const int n = quedan.Count();
    ASSERT_LE(n, 3);
    for (int i = 0; i < n; ++i) ASSERT_EQ(*quedan.At(i), distancias[3 - n + i]) << i;
  } while (!fin.load());
  tiempo_real.join();
  InstallReproductorAvisos(nullptr);
  EXPECT_EQ(w1->adjuntos->Tiempos().Count(), 0);
  EXPECT_EQ(cuenta.avisos, 4);  // three announcements and the waypoint passed
}

}  // namespace
