// The Magellan protocol against the scripted receiver (instrumentos.h) on a
// pseudo-terminal. The receiver serves what GPSBabel writes as Magellan sentences;
// GPSBabel first downloads it back from the receiver (the receiver is faithful),
// then the program's downloads must equal GPSBabel's, and GPSBabel must read the
// program's uploads as the sets they came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "services/idioma.h"
#include "services/numeros_puerto.h"
#include "tests/common/test_env.h"
#include "tests/devices/garmin_fixture.h"
#include "tests/devices/instrumentos.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

using devtest::ElementoGpx;
using devtest::GuionMagellan;
using devtest::MagellanPty;

// Waypoints, one route and a track whose pauses are 600 s (same segment) and 601 s
// (a new one).
const char* const kGpx = R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="48.117300" lon="11.516667"><ele>545</ele><name>CASA</name><cmt>Front door</cmt></wpt>
<wpt lat="-33.123450" lon="-70.654317"><ele>3000</ele><name>CIMA</name><cmt>Summit</cmt></wpt>
<wpt lat="46.500000" lon="7.250000"><ele>1200</ele><name>LAGO</name><cmt>Lake</cmt></wpt>
<rte><name>R1</name>
<rtept lat="48.117300" lon="11.516667"><name>CASA</name></rtept>
<rtept lat="46.500000" lon="7.250000"><name>LAGO</name></rtept>
<rtept lat="-33.123450" lon="-70.654317"><name>CIMA</name></rtept>
</rte>
<trk><name>T</name><trkseg>
<trkpt lat="46.000000" lon="7.000000"><ele>800</ele><time>2024-05-17T10:00:00Z</time></trkpt>
<trkpt lat="46.001000" lon="7.001000"><ele>810</ele><time>2024-05-17T10:10:00Z</time></trkpt>
<trkpt lat="46.002000" lon="7.002000"><ele>820</ele><time>2024-05-17T10:20:01Z</time></trkpt>
<trkpt lat="46.003000" lon="7.003000"><ele>830</ele><time>2024-05-17T10:20:11Z</time></trkpt>
</trkseg></trk>
</gpx>
)";

using devtest::De;

std::string Escribe(const std::string& nombre, const std::string& texto) {
  const std::string ruta = testenv::ScratchDir() + nombre;
  std::ofstream(ruta, std::ios::binary) << texto;
  return ruta;
}

// The sentence bodies of a Magellan file, by address.
std::vector<std::string> Cuerpos(const std::string& fichero, const char* direccion) {
  std::ifstream f(fichero);
  std::vector<std::string> out;
  std::string linea;
  while (std::getline(f, linea)) {
    const size_t a = linea.find('$'), b = linea.rfind('*');
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string cuerpo = linea.substr(a + 1, b - a - 1);
    if (cuerpo.rfind(direccion, 0) == 0) out.push_back(cuerpo);
  }
  return out;
}

class ProtocoloMagellan : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    DString error;
    Idioma().Configure(0, error);
  }

  // Opens the port and connects (the identification); the connection's result.
  int Conecta(const MagellanPty& r, TPuertoCom& puerto) {
    if (!puerto.Open_Device(r.Ruta().c_str(), 4800, false)) return -1;
    TErrorPr error;
    return mag_.ConectaP(nullptr, puerto, identificacion_, cancel_, nullptr, 4, otro_, otro_, otro_, 0, error);
  }

  TProtocoloMagellan mag_;
  TCancelacion cancel_{0};
  DString identificacion_, otro_;
};

TEST_F(ProtocoloMagellan, DescargasIgualesALasDeGpsbabel) {
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel";
  const std::string gpx = Escribe("mag-origen.gpx", kGpx);
  // GPSBabel writes one kind of data per Magellan file.
  const auto magellan = [&](const char* tipo) {
    const std::string mag = testenv::ScratchDir() + "mag-origen" + tipo + ".mag";
    EXPECT_EQ(devtest::Ejecuta("gpsbabel " + std::string(tipo) + " -i gpx -f '" + gpx + "' -o magellan -F '" + mag +
                               "'"),
              0);
    return mag;
  };
  GuionMagellan guion;
  guion.balizas = Cuerpos(magellan("-w"), "PMGNWPL");
  guion.rutas = Cuerpos(magellan("-r"), "PMGNRTE");
  guion.track = Cuerpos(magellan("-t"), "PMGNTRK");
  ASSERT_EQ(guion.balizas.size(), 3u);
  ASSERT_EQ(guion.rutas.size(), 2u);  // the three waypoints take two sentences
  ASSERT_EQ(guion.track.size(), 4u);

  // The receiver is faithful: GPSBabel downloads what it was given.
  const std::string babel_gpx = testenv::ScratchDir() + "mag-babel.gpx";
  {
    MagellanPty r(guion);
    ASSERT_EQ(devtest::Ejecuta("gpsbabel -w -r -t -i magellan -f '" + r.Ruta() + "' -o gpx -F '" + babel_gpx + "'"),
              0);
  }
  const std::vector<ElementoGpx> origen = devtest::LeeGpx(gpx), babel = devtest::LeeGpx(babel_gpx);
  for (const char* tipo : {"wpt", "rtept", "trkpt"}) {
    const auto a = De(origen, tipo), b = De(babel, tipo);
    ASSERT_EQ(a.size(), b.size()) << tipo;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].nombre, b[i].nombre) << tipo << i;
      EXPECT_NEAR(a[i].lat, b[i].lat, 1e-5) << tipo << i;
      EXPECT_NEAR(a[i].lon, b[i].lon, 1e-5) << tipo << i;
    }
  }

  // The program downloads the same from the same receiver.
  MagellanPty r(guion);
  TPuertoCom puerto;
  ASSERT_EQ(Conecta(r, puerto), 1);
  EXPECT_STREQ(identificacion_.Text(), "1.05 MERIDIAN GPS");
  TBalizas balizas;
  mag_.Descarga_Balizas(nullptr, balizas, puerto, cancel_);
  const auto wpt = De(babel, "wpt");
  ASSERT_EQ(balizas.Num_Balizas(), static_cast<int>(wpt.size()));
  for (int i = 0; i < balizas.Num_Balizas(); ++i) {
    const TBaliza& b = *balizas.Retorna_Baliza(i);
    EXPECT_EQ(b.nombre.Text(), wpt[static_cast<size_t>(i)].nombre);
    EXPECT_NEAR(b.posicion.lat, wpt[static_cast<size_t>(i)].lat, 1e-6);
    EXPECT_NEAR(b.posicion.lon, wpt[static_cast<size_t>(i)].lon, 1e-6);
    EXPECT_NEAR(b.posicion.altitud, wpt[static_cast<size_t>(i)].ele, 0.5);
  }
  VectorP<TRuta> rutas(2, 2, true);
  mag_.Descarga_Rutas(nullptr, rutas, puerto, cancel_);
  const auto rte = De(babel, "rtept");
  ASSERT_EQ(rutas.Count(), 1);
  ASSERT_EQ(rutas.At(0)->Num_Balizas(), static_cast<int>(rte.size()));
  for (int i = 0; i < rutas.At(0)->Num_Balizas(); ++i)
    EXPECT_EQ(rutas.At(0)->Retorna_Baliza(i)->nombre.Text(), rte[static_cast<size_t>(i)].nombre);
  VectorP<TVolGPS> tracks(1, 1, true);
  mag_.Descarga_Tracks(nullptr, tracks, puerto, cancel_);
  const auto trk = De(babel, "trkpt");
  ASSERT_EQ(tracks.Count(), 1);
  TVolGPS& t = *tracks.At(0);
  ASSERT_EQ(t.Num_Puntos(), static_cast<int>(trk.size()));
  for (int i = 0; i < t.Num_Puntos(); ++i) {
    const TPuntVol& p = t.puntos[i];
    EXPECT_NEAR(p.posicion.lat, trk[static_cast<size_t>(i)].lat, 1e-6);
    EXPECT_NEAR(p.posicion.lon, trk[static_cast<size_t>(i)].lon, 1e-6);
    EXPECT_DOUBLE_EQ(p.Segundos(), trk[static_cast<size_t>(i)].t);
  }
  // 600 s apart stays on the line; 601 s starts a segment.
  EXPECT_FALSE(t.puntos[1].Empieza_Tramo());
  EXPECT_TRUE(t.puntos[2].Empieza_Tramo());
  EXPECT_FALSE(t.puntos[3].Empieza_Tramo());
  // Handshaking was on for waypoints and routes: each sentence was acknowledged.
  EXPECT_EQ(r.Sin_Acuse(), 0);
}

TEST_F(ProtocoloMagellan, GpsbabelLeeLoQueElProgramaEnvia) {
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel";
  TBalizas balizas;
  const struct {
    const char* nombre;
    const char* comentario;
    double lat, lon;
  } kBalizas[] = {{"casa", "Front door", 48.1173, 11.516667},
                  // Text that would break the sentence reaches the receiver harmless.
                  {"A,B*C", "evil\r\n$PMGNCMD,DELETE,WAYPOINT", -33.12345, -70.654317}};
  for (const auto& k : kBalizas) {
    auto* b = new TBaliza();
    b->nombre = k.nombre;
    b->comentario = k.comentario;
    b->posicion.lat = k.lat;
    b->posicion.lon = k.lon;
    b->posicion.altitud = 100;
    balizas.Anyade_Baliza(b);
  }
  VectorP<TVolGPS> tracks(1, 1, true);
  auto* t = new TVolGPS(nullptr);
  for (int i = 0; i < 3; ++i) {
    auto* p = new TPuntVol();
    p->posicion.lat = 46.0 + 0.001 * i;
    p->posicion.lon = -7.0 - 0.001 * i;
    p->Pon_Segundos(1715940000.0 + 10 * i);
    t->Anyade_Punto(p, false);
  }
  tracks.Insert(t, -1);
  TRuta ruta;
  for (int i = 1; i >= 0; --i) {
    auto* b = new TBaliza();
    b->Copia(*balizas.Retorna_Baliza(i));
    ruta.Anyade_Baliza(b);
  }

  std::vector<std::string> recibidas;
  {
    MagellanPty r{GuionMagellan()};
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(r, puerto), 1);
    mag_.Envia_Balizas(nullptr, balizas, puerto, cancel_);
    mag_.Envia_Tracks(nullptr, tracks, puerto, cancel_);
    mag_.Envia_Rutas(nullptr, ruta, puerto, cancel_);
    mag_.Borra_Rutas(puerto);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    recibidas = r.Recibidas();
  }
  // The route upload sends its waypoints again: the receiver keeps one of each.
  std::string fichero;
  std::vector<std::string> vistas;
  for (const std::string& c : recibidas) {
    if (c.rfind("PMGNWPL", 0) != 0 && c.rfind("PMGNTRK", 0) != 0 && c.rfind("PMGNRTE", 0) != 0) continue;
    if (std::find(vistas.begin(), vistas.end(), c) != vistas.end()) continue;
    vistas.push_back(c);
    fichero += devtest::Sentencia(c);
  }
  EXPECT_EQ(std::count(recibidas.begin(), recibidas.end(), "PMGNCMD,DELETE,WAYPOINT"), 0);
  EXPECT_EQ(std::count(recibidas.begin(), recibidas.end(), "PMGNCMD,DELETE,ROUTE"), 1);
  const std::string mag = Escribe("mag-programa.mag", fichero);
  // GPSBabel reads one kind of data per pass over a Magellan file.
  const auto babel = [&](const char* tipo, const char* elemento) {
    const std::string gpx = testenv::ScratchDir() + "mag-programa" + tipo + ".gpx";
    EXPECT_EQ(devtest::Ejecuta("gpsbabel " + std::string(tipo) + " -i magellan -f '" + mag + "' -o gpx -F '" + gpx +
                               "'"),
              0);
    return De(devtest::LeeGpx(gpx), elemento);
  };
  const auto wpt = babel("-w", "wpt"), trk = babel("-t", "trkpt"), rte = babel("-r", "rtept");
  ASSERT_EQ(wpt.size(), 2u) << fichero;
  // The route's points, by name, in the route's order.
  ASSERT_EQ(rte.size(), 2u) << fichero;
  EXPECT_EQ(rte[0].nombre, "ABC");
  EXPECT_EQ(rte[1].nombre, "CASA");
  EXPECT_EQ(wpt[0].nombre, "CASA");
  EXPECT_EQ(wpt[1].nombre, "ABC");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(wpt[i].lat, kBalizas[i].lat, 2e-5);
    EXPECT_NEAR(wpt[i].lon, kBalizas[i].lon, 2e-5);
  }
  ASSERT_EQ(trk.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(trk[i].lat, t->puntos[static_cast<int>(i)].posicion.lat, 2e-5);
    EXPECT_NEAR(trk[i].lon, t->puntos[static_cast<int>(i)].posicion.lon, 2e-5);
    EXPECT_DOUBLE_EQ(trk[i].t, t->puntos[static_cast<int>(i)].Segundos());
  }
}

// The receiver's answers the dialogue must handle: its refusal, lines it does not
// expect (counted across the waypoints that come between), a route in two
// sentences, a short version sentence, the USB port.
TEST_F(ProtocoloMagellan, Dialogo) {
  const std::string wpl = "PMGNWPL,4807.038,N,01131.000,E,0000545,M,CASA,Front door,a";
  {
    GuionMagellan g;
    g.rehusa_balizas = true;
    MagellanPty r(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(r, puerto), 1);
    TBalizas b;
    EXPECT_EQ(devtest::Texto_Error([&] { mag_.Descarga_Balizas(nullptr, b, puerto, cancel_); }), "PMGNCMD,UNABLE");
  }
  // The receiver's acknowledgement of the request counts too: with one stray line
  // before each waypoint, 17 waypoints make 18 unexpected lines and 18 make 19.
  for (const int n : {17, 18}) {
    GuionMagellan g;
    g.balizas.assign(static_cast<size_t>(n), wpl);
    g.ruido_balizas = {"GPGSA,A,3,,,,,,,,,,,,,,,"};
    MagellanPty r(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(r, puerto), 1);
    TBalizas b;
    auto ev = std::make_shared<devtest::Grabador>();
    const std::string e = devtest::Texto_Error([&] { mag_.Descarga_Balizas(ev.get(), b, puerto, cancel_); });
    if (n == 17) {
      EXPECT_EQ(e, "");
      EXPECT_EQ(b.Num_Balizas(), 17);
      EXPECT_EQ(ev->De(MSG_COMM_AUTODETECCION).size(), 18u);
    } else {
      EXPECT_EQ(e, "Error reading waypoints, there are no messages of type PMGNWPL");
    }
  }
  {
    // A waypoint sentence damaged on the line is not taken.
    GuionMagellan g;
    g.balizas = {wpl};
    g.ruido_balizas = {"$PMGNWPL,4630.000,N,00715.000,E,0001200,M,LAGO,,a*00"};
    MagellanPty r(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(r, puerto), 1);
    TBalizas b;
    mag_.Descarga_Balizas(nullptr, b, puerto, cancel_);
    ASSERT_EQ(b.Num_Balizas(), 1);
    EXPECT_STREQ(b.Retorna_Baliza(0)->nombre.Text(), "CASA");
  }
  {
    GuionMagellan g;
    g.balizas = {wpl, "PMGNWPL,4630.000,N,00715.000,E,0001200,M,LAGO,,a",
                 "PMGNWPL,3307.407,S,07039.259,W,0003000,M,CIMA,,a"};
    g.rutas = {"PMGNRTE,2,1,c,1,CASA,a,LAGO,a", "PMGNRTE,2,2,c,1,CIMA,a"};
    g.baudios = 4800;  // a slow line: every sentence reaches the port in pieces
    MagellanPty r(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(r, puerto), 1);
    VectorP<TRuta> rutas(2, 2, true);
    const int lecturas = mag_.Lecturas(), lineas = mag_.Lineas();
    mag_.Descarga_Rutas(nullptr, rutas, puerto, cancel_);
    // The dialogue's line reads are the protocol's, counted: the receiver
    // answers each acknowledgement with a whole line.
    EXPECT_GE(mag_.Lineas() - lineas, 3);
    EXPECT_EQ(mag_.Lecturas() - lecturas, mag_.Lineas() - lineas);
    ASSERT_EQ(rutas.Count(), 1);
    ASSERT_EQ(rutas.At(0)->Num_Balizas(), 3);
    EXPECT_STREQ(rutas.At(0)->Retorna_Baliza(2)->nombre.Text(), "CIMA");
  }
  {
    GuionMagellan g;
    g.version = "PMGNVER,33";
    identificacion_.Clear();
    MagellanPty r(g);
    TPuertoCom puerto;
    EXPECT_EQ(devtest::Texto_Error([&] { Conecta(r, puerto); }), LanguageText("Comunicaciones", 1).Text());
    EXPECT_TRUE(identificacion_.IsEmpty());
  }
  TPuertoCom usb;
  usb.numero_puerto = PUERTO_USB;
  TErrorPr error;
  EXPECT_EQ(mag_.ConectaP(nullptr, usb, identificacion_, cancel_, nullptr, 4, otro_, otro_, otro_, 0, error), 0);
}

// A receiver that stops talking in the middle of a download ends it with the line
// reader's error; a cancel ends it with the user's.
TEST_F(ProtocoloMagellan, SilencioYCancelacion) {
  GuionMagellan g;
  g.track = {"PMGNTRK,4600.000,N,00700.000,E,00800,M,100000.00,A,,170524"};
  g.sin_fin = true;
  MagellanPty r(g);
  TPuertoCom puerto;
  ASSERT_EQ(Conecta(r, puerto), 1);
  VectorP<TVolGPS> tracks(1, 1, true);
  try {
    mag_.Descarga_Tracks(nullptr, tracks, puerto, cancel_);
    ADD_FAILURE() << "no error";
  } catch (const TErrorPr& e) {
    EXPECT_STREQ(e.message.Text(), LanguageText("Comunicaciones", 1).Text());
    EXPECT_STREQ(e.detail.Text(), LanguageText("Comunicaciones", 125).Text());
  }
  EXPECT_EQ(tracks.At(0)->Num_Puntos(), 1);
  TCancelacion cancelado{1};
  EXPECT_EQ(devtest::Texto_Error([&] { mag_.Descarga_Tracks(nullptr, tracks, puerto, cancelado); }),
            LanguageText("Comunicaciones", 8).Text());
  mag_.Borra_Tracks(puerto);
  mag_.Borra_Balizas(puerto);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto recibidas = r.Recibidas();
  EXPECT_EQ(std::count(recibidas.begin(), recibidas.end(), "PMGNCMD,DELETE,TRACK"), 1);
  EXPECT_EQ(std::count(recibidas.begin(), recibidas.end(), "PMGNCMD,DELETE,WAYPOINT"), 1);
}

}  // namespace
