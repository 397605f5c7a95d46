// The Garmin protocol against the scripted receiver (garmin_device.py) on a
// pseudo-terminal. GPSBabel first downloads from the same receiver, which shows the
// receiver faithful to the protocol; the program's downloads must then equal
// GPSBabel's, and both hosts' uploads must leave equivalent records in it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/devices/garmin_fixture.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

using devtest::ElementoGpx;
using devtest::ReceptorGarmin;

// An eTrex-like receiver: waypoints D108, routes D202/D108/D210, tracks D310/D301.
const char* const kCapacidades =
    "L001 A010 A100 D108 A201 D202 D108 D210 A301 D310 D301 A500 D501 A600 D600 A700 D700 A800 D800";

std::string Guion_Receptor(const std::string& caps = kCapacidades, const std::string& mas = "") {
  return R"({"product": 130, "version": 300, "description": "eTrex Legend Software Version 3.00",
 "extra": ["VERBMAP Americas"], "serial": 3456789012, "caps": ")" +
         caps + R"(",
 "waypoints": [{"name": "HOME", "lat": 46.5, "lon": 7.25, "alt": 1234.5, "cmt": "Front door", "sym": 10},
               {"name": "Cima d'Asta", "lat": -33.123456, "lon": -70.654321, "alt": 3000, "cmt": "", "sym": 18}],
 "routes": [{"name": "WALK", "waypoints": [{"name": "R1", "lat": 46.1, "lon": 7.1, "alt": 500},
                                          {"name": "R2", "lat": 46.2, "lon": 7.2, "alt": 600},
                                          {"name": "R3", "lat": 46.3, "lon": 7.3, "alt": 700}]},
            {"name": "SHORT", "waypoints": [{"name": "S1", "lat": 1.5, "lon": -1.5}]}],
 "tracks": [{"name": "ACTIVE LOG", "color": 255, "points": [
     {"lat": 46.0, "lon": 7.0, "alt": 800.5, "time": 1700000000, "new_seg": 1},
     {"lat": 46.001, "lon": 7.001, "alt": 801.5, "time": 1700000010},
     {"lat": 46.002, "lon": 7.002, "alt": 802.5, "time": 1700000020},
     {"lat": 46.003, "lon": 7.003, "alt": 803.5, "time": 1700000030}]},
   {"name": "SAVED 2", "color": 9, "points": [
     {"lat": -12.5, "lon": 130.25, "alt": 5, "time": 1600000000, "new_seg": 1},
     {"lat": -12.51, "lon": 130.26, "alt": 6, "time": 1600000060}]}],
 "laps": [{"start": 1700000020, "calories": 12}],
 "position": {"lat": 52.25, "lon": 21.5}, "date": [2024, 5, 17, 10, 30, 15],
 "pvt": [{"lat": 40.25, "lon": -3.75, "alt": 700, "msl": -50, "tow": 36000.5, "days": 12345, "leap": 18,
          "ve": 0, "vn": -1, "fix": 3,
          "sats": [{"prn": 5, "snr": 2560, "elev": 45, "azim": 90, "status": 4}]}])" +
         mas + "}";
}

class ProtocoloGarmin : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    rapido_ = ::Config().Comm_Fast_Garmin.Value();
  }
  void TearDown() override { ::Config().Comm_Fast_Garmin.Set(rapido_); }

  // Opens the port to the receiver and identifies it.
  bool Conecta(const ReceptorGarmin& r, TPuertoCom& puerto) {
    if (!puerto.Open_Device(r.Ruta().c_str(), 9600, false)) return false;
    garmin_.Identifica(nullptr, identificacion_, puerto, &producto_, cancel_, 0, serie_, otro_, extra_, 4);
    return true;
  }

  TProtocoloGarmin garmin_;
  TCancelacion cancel_{0};
  DString identificacion_, serie_, otro_, extra_;
  int producto_ = 0;
  bool rapido_ = true;
};

#define REQUIERE_RECEPTOR(r)                                                  \
  do {                                                                        \
    if (!(r).Listo()) MISSING_REFERENCE() << "python3 for the scripted receiver"; \
  } while (0)

// Field c of a '|'-separated store line.
std::string Campo(const std::string& s, int c) {
  size_t a = 0;
  for (int i = 0; i < c && a != std::string::npos; ++i) a = s.find('|', a) + 1;
  if (a == std::string::npos || (a == 0 && c > 0)) return "";
  return s.substr(a, s.find('|', a) - a);
}

using devtest::De;

TEST_F(ProtocoloGarmin, DescargasIgualesALasDeGpsbabel) {
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel";
  const std::string gpx = testenv::ScratchDir() + "garmin-babel.gpx";
  std::vector<ElementoGpx> babel;
  {
    ReceptorGarmin r(Guion_Receptor());
    REQUIERE_RECEPTOR(r);
    ASSERT_EQ(devtest::Ejecuta("gpsbabel -w -r -t -i garmin -f '" + r.Ruta() + "' -o gpx -F '" + gpx + "'"), 0);
    babel = devtest::LeeGpx(gpx);
  }
  // The receiver is faithful: GPSBabel reads what it was given.
  const auto wpt = De(babel, "wpt"), rte = De(babel, "rtept"), trk = De(babel, "trkpt");
  ASSERT_EQ(wpt.size(), 2u);
  ASSERT_EQ(rte.size(), 4u);
  ASSERT_EQ(trk.size(), 6u);
  EXPECT_EQ(wpt[1].nombre, "Cima d'Asta");
  EXPECT_NEAR(wpt[1].lat, -33.123456, 1e-6);
  EXPECT_NEAR(wpt[0].ele, 1234.5, 1e-3);
  EXPECT_EQ(rte[3].nombre_grupo, "SHORT");
  EXPECT_EQ(trk[4].nombre_grupo, "SAVED 2");
  EXPECT_EQ(trk[3].t, 1700000030.0);

  // The program's downloads from the same receiver.
  ReceptorGarmin r(Guion_Receptor());
  TPuertoCom puerto;
  ASSERT_TRUE(Conecta(r, puerto));
  EXPECT_STREQ(identificacion_.Text(), "id=130  eTrex Legend Software Version 3.00");
  EXPECT_EQ(producto_, 130);
  EXPECT_STREQ(serie_.Text(), "3456789012");
  EXPECT_NE(extra_.FindText("VERBMAP Americas\r\n"), -1);
  EXPECT_NE(extra_.FindText("A201 D202 D108 D210 A301 D310 D301"), -1);

  TBalizas balizas;
  garmin_.Descarga_Balizas(nullptr, balizas, puerto, cancel_);
  ASSERT_EQ(balizas.Num_Balizas(), 2);
  for (int i = 0; i < 2; ++i) {
    const TBaliza& b = *balizas.Retorna_Baliza(i);
    EXPECT_EQ(b.nombre.Text(), wpt[i].nombre);
    EXPECT_NEAR(b.posicion.lat, wpt[i].lat, 1e-6);
    EXPECT_NEAR(b.posicion.lon, wpt[i].lon, 1e-6);
    EXPECT_NEAR(b.posicion.altitud, wpt[i].ele, 1e-3);
  }
  EXPECT_EQ(balizas.Retorna_Baliza(0)->simbolo, 10);

  VectorP<TRuta> rutas(5, 5, true);
  garmin_.Descarga_Rutas(nullptr, rutas, puerto, cancel_);
  ASSERT_EQ(rutas.Count(), 2);
  EXPECT_STREQ(rutas.At(0)->Nombre().Text(), "WALK");
  ASSERT_EQ(rutas.At(0)->Num_Balizas() + rutas.At(1)->Num_Balizas(), 4);
  for (int i = 0; i < 4; ++i) {
    const TBaliza& b = *(i < 3 ? rutas.At(0)->Retorna_Baliza(i) : rutas.At(1)->Retorna_Baliza(0));
    EXPECT_EQ(b.nombre.Text(), rte[i].nombre);
    EXPECT_NEAR(b.posicion.lat, rte[i].lat, 1e-6);
    EXPECT_NEAR(b.posicion.lon, rte[i].lon, 1e-6);
  }

  for (bool rapido : {true, false}) {
    ::Config().Comm_Fast_Garmin.Set(rapido);
    VectorP<TVolGPS> tracks(5, 5, true);
    tracks.Insert(new TVolGPS(nullptr), -1);  // what the download order hands over
    garmin_.Descarga_Tracks(nullptr, tracks, puerto, cancel_);
    ASSERT_EQ(tracks.Count(), 2) << rapido;
    EXPECT_STREQ(tracks.At(0)->nombre_track_dispositivo.Text(), "ACTIVE LOG");
    EXPECT_STREQ(tracks.At(1)->Nombre().Text(), "SAVED 2");
    EXPECT_EQ(tracks.At(1)->Color(), 0x0000FFu);
    int k = 0;
    for (int t = 0; t < 2; ++t) {
      ASSERT_EQ(tracks.At(t)->puntos.Count(), t == 0 ? 4 : 2);
      for (int i = 0; i < tracks.At(t)->puntos.Count(); ++i, ++k) {
        const TPuntVol& p = tracks.At(t)->puntos[i];
        EXPECT_NEAR(p.posicion.lat, trk[k].lat, 1e-6);
        EXPECT_NEAR(p.posicion.lon, trk[k].lon, 1e-6);
        EXPECT_NEAR(p.Altura(), trk[k].ele, 1e-3);
        EXPECT_EQ(p.Segundos(), trk[k].t);
      }
    }
  }
}

TEST_F(ProtocoloGarmin, SubidasComoLasDeGpsbabel) {
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel";
  const std::string gpx = testenv::ScratchDir() + "garmin-subida.gpx";
  ReceptorGarmin origen(Guion_Receptor());
  REQUIERE_RECEPTOR(origen);
  ASSERT_EQ(devtest::Ejecuta("gpsbabel -w -r -t -i garmin -f '" + origen.Ruta() + "' -o gpx -F '" + gpx + "'"), 0);
  ReceptorGarmin babel(Guion_Receptor());
  ASSERT_EQ(devtest::Ejecuta("gpsbabel -w -r -t -i gpx -f '" + gpx + "' -o garmin -F '" + babel.Ruta() + "'"), 0);

  // The same elements, downloaded by the program, go up to another receiver.
  TBalizas balizas;
  VectorP<TRuta> rutas(5, 5, true);
  VectorP<TVolGPS> tracks(5, 5, true);
  {
    ReceptorGarmin r(Guion_Receptor());
    TPuertoCom puerto;
    ASSERT_TRUE(Conecta(r, puerto));
    garmin_.Descarga_Balizas(nullptr, balizas, puerto, cancel_);
    garmin_.Descarga_Rutas(nullptr, rutas, puerto, cancel_);
    garmin_.Descarga_Tracks(nullptr, tracks, puerto, cancel_);
  }
  ReceptorGarmin nuestro(Guion_Receptor());
  TPuertoCom puerto;
  ASSERT_TRUE(Conecta(nuestro, puerto));
  garmin_.Envia_Balizas(nullptr, balizas, puerto, cancel_);
  garmin_.Envia_Rutas(nullptr, *rutas.At(0), puerto, cancel_);
  VectorP<TVolGPS> uno(1, 1, false);
  uno.Insert(tracks.At(0), -1);
  garmin_.Envia_Tracks(nullptr, uno, puerto, cancel_);

  // Waypoints: name|comment|lat|lon|alt|depth|symbol. GPSBabel shortens names to six
  // characters and leaves the depth unknown where the program writes 0; the rest
  // must agree.
  const auto wb = babel.Almacen("W "), wn = nuestro.Almacen("W ");
  ASSERT_EQ(wb.size(), 2u);
  ASSERT_EQ(wn.size(), 2u);
  for (int c : {1, 2, 3, 4, 6}) EXPECT_EQ(Campo(wn[0], c), Campo(wb[0], c)) << c;
  // GPSBabel's GPX gave the second one its name as comment.
  for (int c : {2, 3, 4, 6}) EXPECT_EQ(Campo(wn[1], c), Campo(wb[1], c)) << c;
  EXPECT_EQ(Campo(wn[0], 0), "HOME");
  EXPECT_EQ(Campo(wn[1], 0), "Cima d'Asta");
  // The first route: its waypoints and the links between them (GPSBabel's GPX has
  // no route altitudes to send).
  const auto rb = babel.Almacen("RW "), rn = nuestro.Almacen("RW ");
  ASSERT_GE(rb.size(), 3u);
  ASSERT_EQ(rn.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (int c : {0, 1, 2, 3}) EXPECT_EQ(Campo(rn[i], c), Campo(rb[i], c)) << i << " " << c;
  EXPECT_EQ(nuestro.Almacen("R ")[0], babel.Almacen("R ")[0]);  // "WALK"
  EXPECT_EQ(nuestro.Almacen("L ")[0], "3") << "a link after every route waypoint";
  // Track points: lat|lon|time|alt|new segment. Times are not sent in D301.
  const auto pb = babel.Almacen("P "), pn = nuestro.Almacen("P ");
  ASSERT_EQ(pn.size(), 4u);
  for (size_t i = 0; i < pn.size(); ++i) {
    auto sin_tiempo = [](const std::string& s) {
      const size_t a = s.find('|', s.find('|') + 1), b = s.find('|', a + 1);
      return s.substr(0, a) + s.substr(b);
    };
    EXPECT_EQ(sin_tiempo(pn[i]), sin_tiempo(pb[i]));
    EXPECT_EQ(pn[i].substr(pn[i].find('|', pn[i].find('|') + 1), 3), "|0|");
  }
  const auto cabecera = nuestro.Almacen("T ");
  ASSERT_EQ(cabecera.size(), 1u);
  EXPECT_EQ(cabecera[0].substr(4), "4143544956452" "04c4f4700");  // "ACTIVE LOG"
  EXPECT_EQ(nuestro.Almacen("N "), (std::vector<std::string>{"2", "4", "5"}));
  EXPECT_EQ(nuestro.Almacen("X ").size(), 3u);
}

TEST_F(ProtocoloGarmin, TiempoRealConYSinPVT) {
  ReceptorGarmin r(Guion_Receptor());
  REQUIERE_RECEPTOR(r);
  TPuertoCom puerto;
  ASSERT_TRUE(Conecta(r, puerto));
  LoteDatosGPSActual lote;
  TErrorPr error;
  bool posicion = false, satelites = false;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(garmin_.Pregunta_Datos_Actual(lote, puerto, cancel_, 0, error), 1) << error.message.Text();
    satelites |= lote.Actual().satellites == 1;
    posicion |= lote.Actual().fix_valid != 0;
  }
  const TDatosGPSActual& fix = lote.Actual();
  EXPECT_TRUE(posicion && satelites);
  EXPECT_NEAR(fix.position.lat, 40.25, 1e-9);
  EXPECT_NEAR(*fix.course, M_PI, 1e-6);
  EXPECT_NEAR(fix.time.ToSeconds(), 631065600.0 + 12345 * 86400.0 + 36000.5 - 18, 1e-3);
  EXPECT_NE(fix.gsv_text.FindText("$QJXSIRFGSV,0,12,5,45,90,"), -1);

  // Without A800 the position and the date are asked for.
  ReceptorGarmin viejo(Guion_Receptor("L001 A010 A100 D100 A600 D600"));
  TPuertoCom puerto2;
  ASSERT_TRUE(Conecta(viejo, puerto2));
  LoteDatosGPSActual lote2;
  ASSERT_EQ(garmin_.Pregunta_Datos_Actual(lote2, puerto2, cancel_, 0, error), 1) << error.message.Text();
  EXPECT_NEAR(lote2.Actual().position.lat, 52.25, 1e-9);
  EXPECT_NEAR(lote2.Actual().position.lon, 21.5, 1e-9);
  EXPECT_TRUE(lote2.Actual().time == TTemps(2024, 5, 17, 10, 30, 15));
  EXPECT_EQ(viejo.Almacen("K "), (std::vector<std::string>{"14", "2", "5"}));
}

TEST_F(ProtocoloGarmin, EcoNoIdentifica) {
  ReceptorGarmin r(Guion_Receptor(kCapacidades, R"(, "echo": true)"));
  REQUIERE_RECEPTOR(r);
  TPuertoCom puerto;
  ASSERT_TRUE(puerto.Open_Device(r.Ruta().c_str(), 9600, false));
  try {
    garmin_.Identifica(nullptr, identificacion_, puerto, nullptr, cancel_, 0, serie_, otro_, extra_, 4);
    ADD_FAILURE() << "an echo identified";
  } catch (const TErrorPr& e) {
    EXPECT_EQ(e.message, LanguageText("Comunicaciones", 19));
  }
}

// Records the messages posted; cancels the transfer at the first text shown.
class Sumidero : public TEventoGPS {
 public:
  explicit Sumidero(TCancelacion& cancel) : cancel_(cancel) {}
  using TEventoGPS::Envia;
  int Envia(uint32_t code, uintptr_t, intptr_t, std::unique_ptr<platform::Payload>) override {
    codigos.push_back(code);
    if (code == 5689) cancel_ = 1;
    return 1;
  }
  void Envia_Si_No_Pendiente(uint32_t code, uintptr_t w, intptr_t l,
                             std::unique_ptr<platform::Payload> p) override {
    Envia(code, w, l, std::move(p));
  }
  std::vector<uint32_t> codigos;

 private:
  TCancelacion& cancel_;
};

TEST_F(ProtocoloGarmin, EcoConPersistencia) {
  // Echo after echo: from the fourth on the user is told, and a cancel ends it.
  ReceptorGarmin r(Guion_Receptor(kCapacidades, R"(, "echo": true)"));
  REQUIERE_RECEPTOR(r);
  TPuertoCom puerto;
  ASSERT_TRUE(puerto.Open_Device(r.Ruta().c_str(), 9600, false));
  int estado = kEstadoRecibiendo;
  puerto.estado = [&estado](int e) { estado = e; };
  Sumidero sumidero(cancel_);
  try {
    garmin_.Identifica(&sumidero, identificacion_, puerto, nullptr, cancel_, 1, serie_, otro_, extra_, 4);
    ADD_FAILURE() << "an echo identified";
  } catch (const TErrorPr& e) {
    EXPECT_EQ(e.code, TErrorPr::kNotOffered);
    EXPECT_EQ(e.message, LanguageText("Comunicaciones", 8));
  }
  EXPECT_EQ(sumidero.codigos, (std::vector<uint32_t>{5202, 5202, 5202, 5202, 5689}));
  EXPECT_EQ(estado, kEstadoSinDatos);
  puerto.estado = nullptr;
}

TEST_F(ProtocoloGarmin, TrackConErroresYVueltas) {
  // A corrupted point the host must refuse and get again, an unknown packet among
  // the points, and a lap that starts a segment at the third point.
  for (bool rapido : {true, false}) {
    ::Config().Comm_Fast_Garmin.Set(rapido);
    ReceptorGarmin r(Guion_Receptor(std::string(kCapacidades) + " A906 D1001",
                            R"(, "nak_track_point": 1, "garbage_track": 2)"));
    REQUIERE_RECEPTOR(r);
    TPuertoCom puerto;
    ASSERT_TRUE(Conecta(r, puerto));
    VectorP<TVolGPS> tracks(5, 5, true);
    garmin_.Descarga_Tracks(nullptr, tracks, puerto, cancel_);
    ASSERT_EQ(tracks.Count(), 2);
    const TVolGPS& t = *tracks.At(0);
    // The lap's start begins a segment: the track repeats that point there.
    ASSERT_EQ(t.puntos.Count(), 5) << rapido;
    const double esperados[] = {46.0, 46.001, 46.002, 46.002, 46.003};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(t.puntos[i].posicion.lat, esperados[i], 1e-6) << i;
    EXPECT_TRUE(t.puntos[3].Empieza_Tramo());
    EXPECT_FALSE(t.puntos[2].Empieza_Tramo());
    EXPECT_NEAR(t.energia_reportada, 12 * 1000 * 4.186, 1e-2);
    EXPECT_EQ(r.Almacen("K ").back(), "117");
  }
}

TEST_F(ProtocoloGarmin, TrackSinFijoYDuracionDeLaDescarga) {
  // Points logged without a fix (void positions) before, between and after the
  // located ones take positions from them; the first track keeps how long the
  // download took.
  ReceptorGarmin r(std::string(R"({"product": 130, "version": 300, "description": "eTrex", "serial": 1, "caps": ")") +
                   kCapacidades + R"(", "tracks": [
     {"name": "ACTIVE LOG", "points": [
       {"lat": null, "lon": null, "time": 1700000000, "new_seg": 1},
       {"lat": 46.0, "lon": 7.0, "time": 1700000010},
       {"lat": null, "lon": null, "time": 1700000020},
       {"lat": null, "lon": null, "time": 1700000030},
       {"lat": 46.003, "lon": 7.006, "time": 1700000040},
       {"lat": null, "lon": null, "time": 1700000050}]},
     {"name": "SAVED", "points": [{"lat": -12.5, "lon": 130.25, "time": 1600000000, "new_seg": 1}]}]})");
  REQUIERE_RECEPTOR(r);
  TPuertoCom puerto;
  ASSERT_TRUE(Conecta(r, puerto));
  VectorP<TVolGPS> tracks(5, 5, true);
  const auto antes = std::chrono::steady_clock::now();
  garmin_.Descarga_Tracks(nullptr, tracks, puerto, cancel_);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - antes);
  ASSERT_EQ(tracks.Count(), 2);
  const TVolGPS& t = *tracks.At(0);
  ASSERT_EQ(t.puntos.Count(), 6);
  const double lat[] = {46.0, 46.0, 46.001, 46.002, 46.003, 46.003};
  const double lon[] = {7.0, 7.0, 7.002, 7.004, 7.006, 7.006};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(t.puntos[i].posicion.lat, lat[i], 1e-6) << i;
    EXPECT_NEAR(t.puntos[i].posicion.lon, lon[i], 1e-6) << i;
  }
  EXPECT_FALSE(t.Necesita_Recalculo());
  EXPECT_FALSE(tracks.At(1)->Necesita_Recalculo());
  // Commands and the receiver's answers cross a pseudo-terminal: more than nothing.
  EXPECT_GT(t.valor_reportado, 0);
  EXPECT_LE(t.valor_reportado, ms.count() + 1);
  EXPECT_EQ(tracks.At(1)->valor_reportado, 0);
}

TEST_F(ProtocoloGarmin, FechaYApagado) {
  ReceptorGarmin r(Guion_Receptor());
  REQUIERE_RECEPTOR(r);
  TPuertoCom puerto;
  ASSERT_TRUE(Conecta(r, puerto));
  TTemps t(2025, 12, 31, 23, 59, 30);
  garmin_.Envia_Fecha_Hora(puerto, &t);
  garmin_.Apaga_Dispositivo(puerto);
  EXPECT_EQ(r.Almacen("D "), (std::vector<std::string>{"2025|12|31|23|59|30"}));
  // Nothing answers the power-off: wait (bounded) until the receiver has it.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (r.Almacen("K ").back() != "8" && std::chrono::steady_clock::now() < fin)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(r.Almacen("K ").back(), "8");
}

}  // namespace
