// The Brauniger/Flytec protocol against the scripted instrument (instrumentos.h) on
// a pseudo-terminal. Real flights from tests/testdata are served as IGC text
// with flow-control bytes slipped in; the tracks must equal GPSBabel's reading of
// the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/evento_gps.h"
#include "devices/galileo_flujo.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/devices/garmin_fixture.h"
#include "tests/devices/instrumentos.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

using devtest::GalileoPty;
using devtest::GuionGalileo;

std::string Lee_Fichero(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A short flight of whole B records.
std::string Vuelo_Corto(int puntos) {
  std::string t = "AXXX001 test\r\nHFDTE170524\r\n";
  for (int i = 0; i < puntos; ++i) {
    char b[64];
    std::snprintf(b, sizeof b, "B10%02d%02d4600%03dN00700%03dEA0080000850\r\n", i / 60, i % 60, i % 1000, i % 1000);
    t += b;
  }
  return t;
}

// Cancels the transfer once that many chunks have come.
class Cancelador : public devtest::Grabador {
 public:
  Cancelador(TCancelacion& cancel, int pasos) : cancel_(cancel), pasos_(pasos) {}
  using devtest::Grabador::Envia;
  int Envia(uint32_t code, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) override {
    if (code == MSG_COMM_PROGRESO_PASO && --pasos_ == 0) cancel_.store(1);
    return devtest::Grabador::Envia(code, wparam, lparam, std::move(payload));
  }

 private:
  TCancelacion& cancel_;
  int pasos_;
};

class ProtocoloGalileo : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    DString error;
    Idioma().Configure(0, error);
  }

  int Conecta(const GalileoPty& d, TPuertoCom& puerto) {
    if (!puerto.Open_Device(d.Ruta().c_str(), 57600, false)) return -1;
    TErrorPr error;
    identificacion_.Clear();
    return bra_.ConectaP(nullptr, puerto, identificacion_, cancel_, nullptr, 2, serie_, otro_, extra_, 0, error);
  }

  TProtocoloGalileo bra_;
  TCancelacion cancel_{0};
  DString identificacion_, serie_, otro_, extra_;
};

TEST_F(ProtocoloGalileo, VuelosIgualesALosDeGpsbabel) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel";
  for (const char* nombre : {"igc_lib/napret.igc", "xcsoar/01lz1hq1.igc"}) {
    SCOPED_TRACE(nombre);
    const std::string igc = testenv::SharedTestdata() + nombre;
    const std::string gpx = testenv::ScratchDir() + "galileo-babel.gpx";
    ASSERT_EQ(devtest::Ejecuta("gpsbabel -i igc -f '" + igc + "' -o gpx -F '" + gpx + "'"), 0);
    std::vector<devtest::ElementoGpx> babel;
    for (const devtest::ElementoGpx& e : devtest::LeeGpx(gpx))
      if (e.tipo == "trkpt" && e.grupo == 0) babel.push_back(e);
    ASSERT_GT(babel.size(), 1000u);

    GuionGalileo g;
    g.vuelos = {Lee_Fichero(igc)};
    g.xonxoff_cada = 37;  // flow-control bytes fall anywhere, inside records too
    GalileoPty d(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(d, puerto), 1);
    VectorP<TVolGPS> tracks(1, 1, true);
    bra_.Descarga_Tracks(nullptr, tracks, puerto, cancel_);
    ASSERT_EQ(tracks.Count(), 1);
    TVolGPS& t = *tracks.At(0);
    ASSERT_EQ(t.Num_Puntos(), static_cast<int>(babel.size()));
    for (int i = 0; i < t.Num_Puntos(); ++i) {
      const devtest::ElementoGpx& b = babel[static_cast<size_t>(i)];
      ASSERT_NEAR(t.puntos[i].posicion.lat, b.lat, 1e-6) << i;
      ASSERT_NEAR(t.puntos[i].posicion.lon, b.lon, 1e-6) << i;
      ASSERT_DOUBLE_EQ(t.puntos[i].Segundos(), b.t) << i;
    }
    // The flight's copy is the instrument's text, in the user's private folder.
    EXPECT_EQ(Lee_Fichero(platform::UserFolder() + "galileo.igc"), g.vuelos[0]);
  }
}

TEST(FiltroFlujo, QuitaCadaXonYXoff) {
  const std::string igc = Vuelo_Corto(3);
  // One flow-control byte before every position, two together, and the chunk split
  // at every position.
  for (size_t i = 0; i <= igc.size(); ++i) {
    for (const std::string& bytes : {std::string("\x11"), std::string("\x13"), std::string("\x13\x11")}) {
      const std::string con = igc.substr(0, i) + bytes + igc.substr(i);
      TFiltroFlujo f;
      f.Anyade(con.data(), i);
      f.Anyade(con.data() + i, con.size() - i);
      ASSERT_EQ(f.Texto(), igc) << i;
    }
  }
  TFiltroFlujo solo;
  solo.Anyade("\x11\x13\x11\x13", 4);
  EXPECT_TRUE(solo.Texto().empty());
}

TEST_F(ProtocoloGalileo, Identificacion) {
  const struct {
    std::vector<std::string> snp;
    const char* identificacion;
    const char* serie;
    const char* otro;
    const char* error;
  } kCasos[] = {
      {{"PBRSNP,GALILEO,x,123,1.20"}, "Brauniger Compeo 1.20", "123", "x", ""},
      {{"PBRSNP,5030,Flytec,4711,2.31"}, "Flytech 5030 2.31", "4711", "Flytec", ""},
      // Other sentences before the answer are passed over.
      {{"GPGGA,1,2", "PBRSNP,COMPETINO,y,9,1.14"}, "COMPETINO 1.14", "9", "y", ""},
      {{"PBRSNP,GALILEO,x,123"}, "", "", "", "Error Galileo-2"},
  };
  for (const auto& c : kCasos) {
    SCOPED_TRACE(c.identificacion);
    GuionGalileo g;
    g.snp = c.snp;
    GalileoPty d(g);
    TPuertoCom puerto;
    ASSERT_TRUE(puerto.Open_Device(d.Ruta().c_str(), 57600, false));
    identificacion_.Clear();
    serie_.Clear();
    otro_.Clear();
    const int lecturas = bra_.Lecturas(), lineas = bra_.Lineas();
    const std::string e = devtest::Texto_Error(
        [&] { bra_.Identifica(nullptr, identificacion_, puerto, nullptr, cancel_, 1, serie_, otro_, extra_, 2); });
    EXPECT_EQ(e, c.error);
    // The protocol's line reads are counted: at least the answer's line came
    // after a wait (a line already received when it is asked for is not).
    EXPECT_GE(bra_.Lineas() - lineas, 1);
    EXPECT_LE(bra_.Lineas() - lineas, static_cast<int>(c.snp.size()));
    EXPECT_EQ(bra_.Lecturas() - lecturas, bra_.Lineas() - lineas) << "a whole line counted as cut";
    if (*c.error != '\0') continue;
    EXPECT_STREQ(identificacion_.Text(), c.identificacion);
    EXPECT_STREQ(serie_.Text(), c.serie);
    EXPECT_STREQ(otro_.Text(), c.otro);
  }
}

TEST_F(ProtocoloGalileo, PeticionesDeVuelo) {
  const std::string vuelo = Vuelo_Corto(200);
  {
    // No flight in memory at first: the request is repeated until one comes.
    GuionGalileo g;
    g.vuelos = {vuelo};
    g.pedidos_sin_vuelo = 1;
    GalileoPty d(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(d, puerto), 1);
    VectorP<TVolGPS> tracks(1, 1, true);
    bra_.Descarga_Tracks(nullptr, tracks, puerto, cancel_);
    EXPECT_EQ(tracks.At(0)->Num_Puntos(), 200);
    const auto r = d.Recibidas();
    EXPECT_EQ(std::count(r.begin(), r.end(), "PBRIGC,"), 2);
  }
  {
    // A numbered flight goes as asked (the protocol gives no flight count to
    // renumber it by).
    GuionGalileo g;
    g.vuelos = {Vuelo_Corto(5), vuelo};
    g.snp = {"PBRSNP,COMPETINO,y,9,1.14"};
    GalileoPty d(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(d, puerto), 1);
    VectorP<TVolGPS> tracks(1, 1, true);
    bra_.Descarga_Tracks_Elegido(nullptr, tracks, puerto, cancel_, 0, 1);
    EXPECT_EQ(tracks.At(0)->Num_Puntos(), 200);
    const auto r = d.Recibidas();
    EXPECT_EQ(std::count(r.begin(), r.end(), "PBRTR,01"), 1);
  }
}

TEST_F(ProtocoloGalileo, VueloDanyadoOCancelado) {
  std::string cortado = Vuelo_Corto(300);
  cortado.erase(cortado.rfind("N007"), 1);  // one byte of the last fix lost
  {
    GuionGalileo g;
    g.vuelos = {cortado};
    GalileoPty d(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(d, puerto), 1);
    VectorP<TVolGPS> tracks(1, 1, true);
    auto* previo = new TVolGPS(nullptr);
    previo->Anyade_Punto(new TPuntVol(), false);
    tracks.Insert(previo, -1);
    EXPECT_EQ(devtest::Texto_Error([&] { bra_.Descarga_Tracks(nullptr, tracks, puerto, cancel_); }),
              "Error Downloading the track. Some characters have been lost. Please retry");
    EXPECT_EQ(tracks.At(0)->Num_Puntos(), 1);  // the track keeps what it had
  }
  {
    // Cancelled before 5000 characters came: nothing is kept.
    GuionGalileo g;
    g.vuelos = {Vuelo_Corto(300)};
    GalileoPty d(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(d, puerto), 1);
    VectorP<TVolGPS> tracks(1, 1, true);
    TCancelacion cancelado{1};
    EXPECT_EQ(devtest::Texto_Error([&] { bra_.Descarga_Tracks(nullptr, tracks, puerto, cancelado); }),
              LanguageText("Comunicaciones", 8).Text());
  }
  {
    // Cancelled later: the whole records that came make the track, marked incomplete.
    GuionGalileo g;
    g.vuelos = {Vuelo_Corto(20000)};
    g.baudios = 115200;
    g.trozo = 64;
    GalileoPty d(g);
    TPuertoCom puerto;
    ASSERT_EQ(Conecta(d, puerto), 1);
    VectorP<TVolGPS> tracks(1, 1, true);
    TCancelacion cancel{0};
    auto ev = std::make_shared<Cancelador>(cancel, 300);
    EXPECT_EQ(devtest::Texto_Error([&] { bra_.Descarga_Tracks(ev.get(), tracks, puerto, cancel); }), "");
    const TVolGPS& t = *tracks.At(0);
    EXPECT_GT(t.puntos.Count(), 100);
    EXPECT_LT(t.puntos.Count(), 20000);
    EXPECT_NE(t.descripcion.FindText("Incomplete flight"), -1);
  }
}

TEST_F(ProtocoloGalileo, BalizasYRutas) {
  GuionGalileo g;
  g.balizas = {"PBRWPS,4807.038,N,01131.000,E,CASA,Front door   ,0545",
               "PBRWPS,4630.000,N,00715.000,E,LAGO,Lake,1200",
               "PBRWPS,4630.100,N,00715.100,E,LAGO,Other lake,1210",
               // Damaged on the line: not taken.
               "$PBRWPS,4500.000,N,00700.000,E,BAD,Bad,0100*00"};
  g.rutas = {"PBRRTS,01,02,01,CASA",  // a point before any header goes nowhere
             "PBRRTS,01,03,00,TOUR ",  "PBRRTS,01,03,01,CASA", "PBRRTS,01,03,02,LAGO",
             "PBRRTS,02,01,00,EMPTY"};
  g.baudios = 9600;  // every sentence reaches the port in pieces
  GalileoPty d(g);
  TPuertoCom puerto;
  ASSERT_EQ(Conecta(d, puerto), 1);
  TBalizas balizas;
  bra_.Descarga_Balizas(nullptr, balizas, puerto, cancel_);
  ASSERT_EQ(balizas.Num_Balizas(), 3);
  const TBaliza& casa = *balizas.Retorna_Baliza(0);
  EXPECT_STREQ(casa.nombre.Text(), "CASA");
  EXPECT_STREQ(casa.comentario.Text(), "Front door");
  EXPECT_NEAR(casa.posicion.lat, 48.1173, 1e-6);
  EXPECT_NEAR(casa.posicion.lon, 11.516667, 1e-6);
  EXPECT_FLOAT_EQ(casa.posicion.altitud, 545.0f);

  VectorP<TRuta> rutas(2, 2, true);
  bra_.Descarga_Rutas(nullptr, rutas, puerto, cancel_);
  ASSERT_EQ(rutas.Count(), 1);  // the route without points is dropped
  const TRuta& tour = *rutas.At(0);
  EXPECT_STREQ(tour.Nombre().Text(), "TOUR");
  // The instrument holds two waypoints named LAGO: both join the route.
  ASSERT_EQ(tour.Num_Balizas(), 3);
  EXPECT_STREQ(tour.Retorna_Baliza(2)->comentario.Text(), "Other lake");
}

TEST_F(ProtocoloGalileo, EnviosConControlDeFlujo) {
  GuionGalileo g;
  g.xoff_ms = 300;
  GalileoPty d(g);
  TPuertoCom puerto;
  ASSERT_EQ(Conecta(d, puerto), 1);
  ::Config().Mode_Sending_Names.Set(1);
  TRuta ruta;
  ruta.Pon_Nombre("/data/routes/A twenty char route.rte");  // 19 characters
  ruta.numero_ruta = 3;
  for (const char* nombre : {"ABC", "A,B*C$D\r\nE"}) {
    auto* b = new TBaliza();
    b->nombre = nombre;
    b->posicion.lat = 46.5;
    b->posicion.lon = -7.25;
    b->posicion.altitud = 1234;
    ruta.Anyade_Baliza(b);
  }
  bra_.Envia_Rutas(nullptr, ruta, puerto, cancel_);
  bra_.Borra_Balizas(puerto);
  bra_.Borra_Rutas(puerto);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::Config().Mode_Sending_Names.Set(0);
  // Nothing was sent while the instrument held the line.
  EXPECT_EQ(d.Durante_XOFF(), 0);
  const std::vector<std::string> r = d.Recibidas();
  const std::vector<std::string> esperado = {
      "PBRSNP,",
      "PBRWPR,4630.000,N,00715.000,W,,ABC              ,1234",
      "PBRWPR,4630.000,N,00715.000,W,,ABCDE            ,1234",
      "PBRRTR,03,03,00,A twenty char rou",
      "PBRRTR,03,03,01,,ABC              ",
      "PBRRTR,03,03,02,,ABCDE            ",
      "PBRWPX,,",
      "PBRRTX,,"};
  EXPECT_EQ(r, esperado);

  VectorP<TVolGPS> tracks(1, 1, true);
  EXPECT_EQ(devtest::Texto_Error([&] { bra_.Envia_Tracks(nullptr, tracks, puerto, cancel_); }),
            "It is not possible to send tracks to this GPS.");
  DString instrucciones;
  EXPECT_EQ(bra_.Texto_Instrucciones(nullptr, 2, instrucciones), 1);
  EXPECT_NE(instrucciones.FindText(LanguageText("Comunicaciones", 11).Text()), -1);
}

}  // namespace
