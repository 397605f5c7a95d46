// Fix intake of a mobile: plausibility (a jump dropped once, accepted at its second
// consistent fix), duplicate times, the RMC altitude, the 93-day rule, odometers,
// the live-sender batches, received field assignments and the segment operations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "graphics/dib_format.h"
#include "live/movil_moving_map.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/live/movil_util.h"
#include "tracks/vol_gps.h"

namespace {

using moviltest::Fix;

constexpr double kLat = 42.5, kLon = 1.5;
// Degrees of latitude for a distance in metres (near enough for choosing fixes).
double Grados(double metros) { return metros / 111195.0; }

class Fijas : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    Config().GravarTrack_MovingMap.Set(true);
    Config().Modo_Intervalo_Grabacion.Set(0);
    Config().Intervalo_Grabacion.Set(2);
    Config().GPRS_Sending_Enabled.Set(false);
    Config().Mark_Home_WPT.Set(false);
    Config().Total_Odometer.Set(0.0);
    Pon_Reloj(t0_ * 1000.0 + 500.0);
  }
  void TearDown() override {
    Config().GPRS_Sending_Enabled.Set(false);
    TEmisorPosiciones::Instala_Fabrica(nullptr);
    TEmisorPosiciones::Libera();
  }
  void Pon_Reloj(double ms) {
    std::string error;
    reloj_.SetUtcMillis(static_cast<int64_t>(ms), error);
  }
  // A fix `s` seconds after t0, `norte` metres north of the start.
  TDatosGPSActual En(double s, double norte, double alt = 500.0) {
    Pon_Reloj((t0_ + s) * 1000.0 + 500.0);
    return Fix(kLat + Grados(norte), kLon, t0_ + s, alt);
  }
  const double t0_ = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  platform::ManualClock reloj_;
  platform::ScopedClock instalado_{reloj_};
};

TEST_F(Fijas, AJumpIsDroppedOnceAndItsSecondConsistentFixIsAccepted) {
  struct Caso {
    const char* que;
    std::vector<double> norte;        // metres north of the start, one fix a second
    std::vector<bool> aceptado;
  };
  const Caso casos[] = {
      {"a single spike 150 km away is dropped, the track goes on", {0, 10, 150000, 20, 30}, {1, 1, 0, 1, 1}},
      {"a real jump is accepted at its second consistent fix", {0, 10, 150000, 150010, 150020}, {1, 1, 0, 1, 1}},
      {"two inconsistent jumps are both dropped", {0, 10, 150000, 300000, 10}, {1, 1, 0, 0, 1}},
      {"600 m in one second (above 500 m/s) is a jump", {0, 10, 610, 620}, {1, 1, 0, 1}},
      {"the first fix is always accepted", {150000, 150010}, {1, 1}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TDatosMovilMovingMap movil(nullptr, nullptr);
    auto track = std::make_unique<TVolGPS>(nullptr);
    track->Pon_Nombre(elemtest::Temporal("salto.trk").c_str());
    movil.Inicia(0, track.get());
    double ultimo_aceptado = 0;
    for (size_t i = 0; i < c.norte.size(); ++i) {
      EXPECT_EQ(movil.Anyade(En(static_cast<double>(i), c.norte[i])), c.aceptado[i]) << "fix " << i;
      if (c.aceptado[i]) ultimo_aceptado = c.norte[i];
    }
    TPuntoCoord p;
    movil.Retorna_Ultima_Posicion(p);
    EXPECT_NEAR(p.lat, kLat + Grados(ultimo_aceptado), 1e-9);
    // What was refused never reaches the recording.
    const TPuntVol& u = track->puntos[track->puntos.Count() - 1];
    EXPECT_NEAR(u.posicion.lat, kLat + Grados(ultimo_aceptado), 1e-9);
  }
}

TEST_F(Fijas, ASecondFixWithTheSameTimeOnlyCompletesTheFirst) {
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("doble.trk").c_str());
  movil.Inicia(0, track.get());
  ASSERT_TRUE(movil.Anyade(En(0, 0, -9999)));
  TDatosGPSActual a = En(1, 10, -9999);
  a.satellites = -1;
  ASSERT_TRUE(movil.Anyade(a));
  const int n = track->puntos.Count();
  // The same second again, with what the first message lacked.
  TDatosGPSActual b = En(1, 12, 640);
  b.speed = 7.5;
  b.satellites = 9;
  EXPECT_FALSE(movil.Anyade(b));
  EXPECT_EQ(track->puntos.Count(), n);
  for (const TPuntVol* u : {&movil.rastro.puntos[7], &track->puntos[n - 1]}) {
    EXPECT_NEAR(u->posicion.lat, kLat + Grados(10), 1e-9) << "the position stays the first's";
    EXPECT_FLOAT_EQ(u->Velocidad().value_or(0), 7.5f);
    EXPECT_FLOAT_EQ(u->Altitud_GPS().value_or(0), 640.0f);
    EXPECT_EQ(u->satelites, 9);
  }
}

TEST_F(Fijas, AnRmcAfterAGgaKeepsTheAltitudeAndAFixFromLongAgoGetsTheClocksTime) {
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  TDatosGPSActual gga = En(0, 0, 812.5);
  gga.sentence_text = "$GPGGA,100000.00,4230.0000,N,00130.0000,E,1,07,1.0,812.5,M,,,,*00";
  ASSERT_TRUE(movil.Anyade(gga));
  for (const char* rmc : {"$GPRMC,100001.00,A,...", "$GNRMC,100002.00,A,..."}) {
    const double s = rmc[2] == 'P' ? 1 : 2;
    TDatosGPSActual f = En(s, 10 * s, -9999);
    f.sentence_text = rmc;
    ASSERT_TRUE(movil.Anyade(f));
    EXPECT_FLOAT_EQ(movil.rastro.puntos[7].Altitud_GPS().value_or(0), 812.5f) << rmc;
  }
  // A GLL without altitude is not an RMC: the point still takes the trail's.
  TDatosGPSActual gll = En(3, 30, -9999);
  gll.sentence_text = "$GPGLL,...";
  ASSERT_TRUE(movil.Anyade(gll));
  EXPECT_FALSE(movil.actual.altitude.has_value());
  EXPECT_FLOAT_EQ(movil.rastro.puntos[7].Altura(), 812.5f);

  // 100 days behind the clock (a receiver's week roll-over): the clock's time.
  TDatosGPSActual viejo = Fix(kLat + Grados(40), kLon, t0_ + 4 - 100 * 86400.0, 800);
  Pon_Reloj((t0_ + 4) * 1000.0);
  ASSERT_TRUE(movil.Anyade(viejo));
  EXPECT_NEAR(movil.rastro.puntos[7].Segundos(), t0_ + 4, 1e-3);
  // 90 days behind is kept as it came.
  TDatosGPSActual reciente = Fix(kLat + Grados(50), kLon, t0_ + 5 - 90 * 86400.0, 800);
  movil.tiene_posicion = 0;  // the time goes backwards: start afresh
  ASSERT_TRUE(movil.Anyade(reciente));
  EXPECT_NEAR(movil.rastro.puntos[7].Segundos(), t0_ + 5 - 90 * 86400.0, 1e-3);
}

TEST_F(Fijas, OdometersCountMovingStepsAndTheSettingFollowsEvery5Km) {
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  // 20 m/s for 300 s: 6 km. A step counts by the speed known when it is made
  // (the previous fix's): the first step, from standing, does not.
  for (int i = 0; i <= 300; ++i) ASSERT_TRUE(movil.Anyade(En(i, 20.0 * i)));
  EXPECT_NEAR(movil.odometro_parcial, 5980.0, 0.5);
  EXPECT_NEAR(movil.odometro_total, 5980.0, 0.5);
  EXPECT_NEAR(Config().Total_Odometer.Value(), 5000.0, 25.0) << "written once past 5 km";
  // Creeping at 0.1 m/s adds only the first step, made at the old speed.
  const double antes = movil.odometro_parcial;
  for (int i = 301; i < 320; ++i) ASSERT_TRUE(movil.Anyade(En(i, 6000.0 + 0.1 * (i - 300))));
  EXPECT_NEAR(movil.odometro_parcial, antes + 0.1, 1e-3);
  EXPECT_NEAR(movil.velocidad_maxima, 20.0, 0.05);
  movil.Reinicia_Odometro_Total();
  EXPECT_EQ(movil.odometro_total, 0.0);
  EXPECT_EQ(Config().Total_Odometer.Value(), 0.0);
}

// The sender that captures the batches.
class Emisor : public TEmisorPosiciones {
 public:
  static inline std::vector<std::vector<TMLP_data>> lotes;
  static inline bool libre = true;
  bool Puede_Enviar() override { return libre; }
  void Envia(const TMLP_data* r, int n) override { lotes.emplace_back(r, r + n); }
};

TEST_F(Fijas, TheSenderGetsTheRecordedPointsSinceTheLastBatchThinnedToThePacketSize) {
  Emisor::lotes.clear();
  Emisor::libre = false;
  TEmisorPosiciones::Instala_Fabrica([]() -> TEmisorPosiciones* { return new Emisor; });
  Config().GPRS_Sending_Enabled.Set(true);
  Config().GPRS_Sending_PointsPerPacket.Set(4);
  Config().Intervalo_Grabacion.Set(0);  // every fix becomes a recorded point
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("envio.trk").c_str());
  movil.Inicia(0, track.get());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(movil.Anyade(En(i, 10.0 * i, 100 + i)));
  EXPECT_TRUE(Emisor::lotes.empty()) << "the sender was busy";
  Emisor::libre = true;
  ASSERT_TRUE(movil.Anyade(En(20, 200, 120)));
  // 20 recorded points none sent: step 20 / 4 = 5, 4 of them and the new point.
  ASSERT_EQ(Emisor::lotes.size(), 1u);
  const std::vector<TMLP_data>& l = Emisor::lotes[0];
  ASSERT_EQ(l.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(l[i].latitud, static_cast<int32_t>((kLat + Grados(10.0 * 5 * i)) * 100000.0)) << i;
    EXPECT_EQ(l[i].longitud, 150000);
    EXPECT_EQ(l[i].altitud, 100 + 5 * i);
    EXPECT_EQ(l[i].tiempo, static_cast<uint32_t>(t0_ + 5 * i - 946684800.0));
  }
  EXPECT_EQ(l[4].tiempo, static_cast<uint32_t>(t0_ + 20 - 946684800.0)) << "the new point last";
  // Next fix: only what was recorded after the last batch, then the new point.
  ASSERT_TRUE(movil.Anyade(En(21, 210, 121)));
  ASSERT_EQ(Emisor::lotes.size(), 2u);
  EXPECT_EQ(Emisor::lotes[1].size(), 1u);
  EXPECT_EQ(Emisor::lotes[1][0].tiempo, static_cast<uint32_t>(t0_ + 21 - 946684800.0));
  // A packet size of 0 would divide by zero: one point a packet at least.
  Config().GPRS_Sending_PointsPerPacket.Set(0);
  ASSERT_TRUE(movil.Anyade(En(22, 220, 122)));
  EXPECT_EQ(Emisor::lotes.size(), 3u);
  // Another mobile's fixes, or another source's, are never sent.
  TDatosMovilMovingMap otro(nullptr, nullptr);
  otro.nombre = "ALFA";
  otro.Inicia(0, nullptr);
  ASSERT_TRUE(otro.Anyade(En(23, 230)));
  EXPECT_EQ(Emisor::lotes.size(), 3u);
}

TEST_F(Fijas, ReceivedFieldAssignmentsSetTheMobilesTextsAndNeverAPath) {
  // The icon folder (the scratch folder) holds coche.bmp, not ninguno.bmp.
  elemtest::EscribeBytes(testenv::ScratchDir() + "coche.bmp", "BM");
  Config().dir_icons__movingmap_2.Set(testenv::ScratchDir().c_str());
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.nombre = "ALFA";
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("campos.trk").c_str());
  movil.Inicia(1, track.get());
  const struct {
    const char* texto;
    const DString* campo;
    const char* valor;
  } casos[] = {
      {"PRMLP:X904=Alfa One", &movil.nombre_corto, "Alfa One"},
      {"PRMLP:X905=texto 905", &movil.texto_905, "texto 905"},
      {"PRMLP:X907=a=b", &movil.texto_907, "a=b"},
      {"PRMLP:X611=canal", &movil.texto_611, "canal"},
      {"PRMLP:X612=grupo", &movil.texto_612, "grupo"},
      {"PRMLP:X903=../../etc/coche.bmp", &movil.fichero_icono, "coche.bmp"},
      {"PRMLP:X903=ninguno.bmp", &movil.fichero_icono, "coche.bmp"},  // not in the icon folder
      {"PRMLP:X999=nada", &movil.texto_905, "texto 905"},
      {"PRMLP", &movil.texto_905, "texto 905"},
  };
  for (const auto& c : casos) {
    TDatosGPSActual f = En(0, 0);
    f.field_text = c.texto;
    movil.Anyade(f);
    EXPECT_STREQ(c.campo->Text(), c.valor) << c.texto;
  }
  EXPECT_STREQ(track->segundo_texto.Text(), "Alfa One");
  DString nombre;
  EXPECT_STREQ(movil.Retorna_Nombre(nombre).Text(), "Alfa One");
  TDatosGPSActual f = En(1, 10);
  f.field_text = "PRMLP:X906=255";
  f.status_text = "parado";
  movil.Anyade(f);
  EXPECT_EQ(track->Color(), 255u);
  EXPECT_STREQ(movil.texto_estado.Text(), "parado");
}

// A picture another mobile names (data field 87) is taken by its file name from
// the folder of mobiles' pictures, and looked for nowhere else: not in the
// working folder, not where a path it sends points. Without that folder set
// up, no received picture is read at all; a path the user types is the user's.
TEST_F(Fijas, AReceivedPictureIsReadOnlyFromTheFolderOfMobilesPictures) {
  namespace fs = std::filesystem;
  const std::string raiz = elemtest::Temporal("fotos_moviles/");
  fs::remove_all(raiz);
  for (const char* c : {"fotos", "trabajo", "fuera"}) fs::create_directories(raiz + c);
  const std::string bmp = testenv::FixtureDir() + "tracks/pk.bmp";
  fs::copy_file(bmp, raiz + "fotos/foto.bmp");
  fs::copy_file(bmp, raiz + "trabajo/solo_aqui.bmp");
  fs::copy_file(bmp, raiz + "fuera/fuera.bmp");
  testenv::WorkingFolder trabajo(raiz + "trabajo");
  const DString antes = Config().Fotos_Moviles.Get();
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.nombre = "ALFA";
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("fotos.trk").c_str());
  movil.Inicia(1, track.get());
  const struct {
    const char* carpeta;  // the setting, under the test's folder unless it is "."
    const char* valor;    // as received
    const char* nombre;   // field 87 afterwards
    bool leida;
  } casos[] = {
      {"fotos", "foto.bmp", "foto.bmp", true},
      {"fotos", "/elsewhere/foto.bmp", "foto.bmp", true},
      {"fotos", "C:\\fotos\\foto.bmp", "foto.bmp", true},
      {"fotos", "solo_aqui.bmp", "solo_aqui.bmp", false},  // only in the working folder
      {"fotos", "../fuera/fuera.bmp", "fuera.bmp", false},
      {"fotos", "..", "", false},
      {".", "foto.bmp", "foto.bmp", false},           // the folder never set up
      {".", "solo_aqui.bmp", "solo_aqui.bmp", false},
  };
  for (const auto& c : casos) {
    Config().Fotos_Moviles.Set(std::string(c.carpeta) == "." ? DString(".") : DString((raiz + c.carpeta).c_str()));
    TDatosGPSActual f = En(0, 0);
    f.field_text = (std::string("PRMLP:X87=") + c.valor).c_str();
    movil.Anyade(f);
    EXPECT_STREQ(movil.fichero_adjunto.Text(), c.nombre) << c.valor;
    EXPECT_EQ(movil.imagen_adjunta != nullptr, c.leida) << c.carpeta << " " << c.valor;
  }
  // The user's own edit of the field may name a picture anywhere.
  movil.Asigna_Val_Campo_Texto(87, (raiz + "fuera/fuera.bmp").c_str(), 0);
  ASSERT_NE(movil.imagen_adjunta, nullptr);
  EXPECT_EQ(movil.imagen_adjunta->GetWidth(), 11);
  Config().Fotos_Moviles.Set(antes);
}

TEST_F(Fijas, SegmentOperationsOnTheRecordingTrack) {
  Config().Intervalo_Grabacion.Set(0);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("tramos.trk").c_str());
  movil.Inicia(0, track.get());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(movil.Anyade(En(i, 10.0 * i)));
  ASSERT_EQ(track->puntos.Count(), 10);
  // A new segment at the last point (the point is doubled to start it).
  movil.Nuevo_Tramo();
  EXPECT_EQ(track->puntos.Count(), 11);
  EXPECT_TRUE(track->puntos[10].Empieza_Tramo());
  for (int i = 10; i < 15; ++i) ASSERT_TRUE(movil.Anyade(En(i, 10.0 * i)));
  // Width cycles 1..10 and back to 1.
  const int inicio = track->Inicio_Tramo(track->puntos.Count() - 1);
  std::vector<int> anchos;
  for (int k = 0; k < 11; ++k) {
    movil.Grosor_Tramo();
    anchos.push_back(track->puntos[inicio].Tramo()->ancho);
  }
  EXPECT_EQ(anchos, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}));
  movil.Color_Tramo();
  EXPECT_NE(track->puntos[inicio].Tramo()->color, -1);
  EXPECT_EQ(track->estadisticas.ultimo_dibujado, inicio);
  // Closing the segment deletes it; the last point survives and starts a new one.
  const double ultimo = track->puntos[track->puntos.Count() - 1].Segundos();
  movil.Cierra_Tramo();
  EXPECT_EQ(track->puntos.Count(), 11);
  EXPECT_EQ(track->puntos[10].Segundos(), ultimo);
  EXPECT_TRUE(track->puntos[10].Empieza_Tramo());
  // Recording off: the next recorded point starts a segment.
  Config().Modo_Intervalo_Grabacion.Set(3);
  ASSERT_TRUE(movil.Anyade(En(15, 150)));
  Config().Modo_Intervalo_Grabacion.Set(0);
  ASSERT_TRUE(movil.Anyade(En(16, 160)));
  EXPECT_EQ(track->puntos.Count(), 12);
  EXPECT_EQ(track->puntos[11].conectado, 0);
}

TEST_F(Fijas, NamesLookAheadAndTheCopyTrack) {
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  DString s;
  EXPECT_STREQ(movil.Retorna_Nombre(s).Text(), "GPS");
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(movil.Anyade(En(i, 10.0 * i)));
  EXPECT_NEAR(std::cos(movil.rumbo), 1.0, 1e-9) << "north";
  EXPECT_NEAR(movil.velocidad, 10.0, 0.01);
  EXPECT_NEAR(movil.Punto_Hace(), 10.0, 0.01);
  TPuntoCoord a, b;
  movil.Retorna_Ultima_Posicion(a);
  movil.Desplaza_Vista(b, 1000.0);
  EXPECT_NEAR(b.lat - a.lat, Grados(1000), Grados(5));
  movil.Desplaza_Vista(b, 0.05);
  EXPECT_EQ(b.lat, a.lat);
  // The copy track follows every accepted point until it is handed over.
  EXPECT_EQ(movil.Copia_Track(), nullptr);
  for (int i = 10; i < 15; ++i) ASSERT_TRUE(movil.Anyade(En(i, 10.0 * i)));
  std::unique_ptr<TVolGPS> copia(movil.Copia_Track());
  ASSERT_NE(copia, nullptr);
  EXPECT_EQ(copia->puntos.Count(), 6);
  EXPECT_EQ(copia->ancho, 2);
  EXPECT_EQ(movil.copia_track, nullptr);
  // A named mobile's live track stays in the folder, whatever its name holds.
  Config().Vuelos_moving_map.Set(testenv::ScratchDir().c_str());
  movil.nombre = "../x/y";
  DString fichero;
  movil.Nombre_Track_Movil(fichero);
  EXPECT_EQ(std::string(fichero.Text()).find(testenv::ScratchDir() + "TrackMovingMap- ___x_y~"), 0u)
      << fichero.Text();
}

TEST_F(Fijas, RecordingIsSwitchedOnAndOffAndTheLastPositionIsStoredOnceAMinute) {
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  Config().LastGPSPosition.Set("");
  ASSERT_TRUE(movil.Anyade(En(0, 0)));
  const DString primera = Config().LastGPSPosition.Get();
  EXPECT_FALSE(primera.IsEmpty());
  ASSERT_TRUE(movil.Anyade(En(30, 100)));
  EXPECT_STREQ(Config().LastGPSPosition.Get().Text(), primera.Text()) << "the same minute";
  ASSERT_TRUE(movil.Anyade(En(60, 200)));
  EXPECT_STRNE(Config().LastGPSPosition.Get().Text(), primera.Text());

  // Switching on with a track: it becomes the recording track, the live mark and
  // the back link set, an OziExplorer name turned into the own format.
  Config().GravarTrack_MovingMap.Set(false);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(elemtest::Temporal("vivo.plt").c_str());
  movil.Track_Resumen(track.get());
  EXPECT_EQ(movil.vuelo, track.get());
  EXPECT_TRUE(Config().GravarTrack_MovingMap.Value());
  EXPECT_EQ(track->en_vivo, 1);
  EXPECT_EQ(track->movil, &movil);
  EXPECT_TRUE(HasExtension(track->Nombre().Text(), "trk"));
  ASSERT_EQ(track->puntos.Count(), 1) << "the current position starts it";
  EXPECT_EQ(track->puntos[0].conectado, 0);
  ASSERT_TRUE(movil.Anyade(En(62, 210)));
  EXPECT_EQ(track->puntos.Count(), 2);
  // Off (the current position closes the recording): nothing more is recorded;
  // on again: the current position starts a segment.
  movil.Track_Resumen(nullptr);
  EXPECT_FALSE(Config().GravarTrack_MovingMap.Value());
  const int cerrado = track->puntos.Count();
  ASSERT_TRUE(movil.Anyade(En(64, 220)));
  EXPECT_EQ(track->puntos.Count(), cerrado);
  movil.Track_Resumen(nullptr);
  EXPECT_TRUE(Config().GravarTrack_MovingMap.Value());
  EXPECT_EQ(track->puntos[track->puntos.Count() - 1].conectado, 0);
  Config().GravarTrack_MovingMap.Set(true);
}

// After thousands of kilometres the trail's cumulative distances are large;
// speeds at 10 Hz come from steps of a metre and must not lose them.
// The B records of a live track's IGC: the seconds of this receiver of 10
// fixes a second each once, in order, up to its last fix's (the floating last
// point once made a second record of the second before it); the fixes without
// an altitude (a receiver sending RMC alone) are 'V', those with one 'A'.
TEST_F(Fijas, ALiveIgcHasOneBRecordASecondAndAFixWithoutAltitudeIsNotValid) {
  Config().Intervalo_Grabacion.Set(1);
  Config().Vuelos_moving_map.Set(testenv::ScratchDir().c_str());  // the live track's own files
  const std::string ruta = elemtest::Temporal("diez_hz.igc");
  TDatosMovilMovingMap movil(nullptr, nullptr);
  auto track = std::make_unique<TVolGPS>(nullptr);
  track->Pon_Nombre(ruta.c_str());
  movil.Inicia(0, track.get());
  for (int i = 0; i <= 93; ++i) {
    TDatosGPSActual f = En(0.1 * i, 1.3 * i);
    if (i < 50) f.altitude.reset();
    movil.Anyade(f);
  }
  DString error;
  ASSERT_TRUE(track->Guarda(error, nullptr)) << error.Text();
  std::vector<int> segundos;
  std::string validez;
  std::istringstream igc(testenv::FileText(ruta));
  for (std::string l; std::getline(igc, l);) {
    if (l.size() < 25 || l[0] != 'B') continue;
    segundos.push_back(std::stoi(l.substr(5, 2)));
    validez += l[24];
  }
  ASSERT_FALSE(segundos.empty());
  for (size_t i = 1; i < segundos.size(); ++i) EXPECT_LT(segundos[i - 1], segundos[i]) << "record " << i;
  EXPECT_EQ(segundos.back(), 9);
  EXPECT_EQ(validez, std::string(5, 'V') + std::string(validez.size() - 5, 'A'));
}

TEST_F(Fijas, SpeedsAt10HzStayExactAfterALongTrip) {
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  ASSERT_TRUE(movil.Anyade(En(0, 0)));
  for (int i = 0; i < movil.rastro.puntos.Count(); ++i) movil.rastro.puntos[i].distancia = 5.0e6f;
  for (int i = 1; i <= 40; ++i) {
    ASSERT_TRUE(movil.Anyade(En(0.1 * i, 1.3 * i)));
    if (i > 1) { EXPECT_NEAR(movil.velocidad, 13.0, 0.05) << "fix " << i; }
  }
}

}  // namespace
