// Digifly flights: records and flights from an encoder written from the format
// tables (digifly_sim.h), memory dumps with chained rings, and the instrument's
// dialogue on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "devices/evento_gps.h"
#include "devices/graviter.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "digifly_sim.h"
#include "geodesy/datum.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "transferencia.h"

namespace {

using digisim::Muestra;

const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The flight decoded from memory into a new track.
std::unique_ptr<TVolGPS> Decodifica(const std::string& vuelo) {
  auto t = std::make_unique<TVolGPS>(nullptr);
  digisim::Fuente_Bytes fuente(vuelo);
  TCancelacion cancel{0};
  Decodifica_Vuelo_Graviter(fuente, static_cast<long>(vuelo.size()), *t, nullptr, cancel);
  return t;
}

std::string Hora(const TPuntVol& p) {
  const platform::CivilTime c = platform::CivilFromUtcMillis(p.Milisegundos());
  char s[40];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return s;
}

// Degrees in the current datum of a position the instrument gives in radians.
TPuntoGrados Grados(double lat, double lon) {
  TPuntoGrados g(lon * 57.295779, lat * 57.295779);
  DString e;
  EXPECT_TRUE(Transforma_Grados_Datum(g, 0, -1, e));
  return g;
}

class Digifly : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaDatums(); }
};

// Whatever mixture of deltas and absolute fields, signs and kinds the encoder
// chooses, the reader takes each record's exact length and ends with its values.
TEST_F(Digifly, RecordsReadBackAsEncoded) {
  std::mt19937 azar(7);
  const auto u = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(azar); };
  for (int tipo : {1, 3}) {
    digisim::Codificador cod(tipo);
    TValoresGraviter v;
    Muestra m;
    for (int i = 0; i < 3000; ++i) {
      const bool salto = u(0, 4) == 0;
      m.altitud = salto ? u(-500, 9000) : std::clamp(m.altitud + u(-7, 7), -65535, 65535);
      m.vario = salto ? u(-255, 255) : std::clamp(m.vario + u(-15, 15), -255, 255);
      m.aire = salto ? u(0, 255) : std::clamp(m.aire + u(-7, 7), 0, 255);
      m.rumbo = salto ? u(0, 63) : std::clamp(m.rumbo + u(-3, 3), 0, 63);
      m.tiempo = salto ? u(0, 131071) : std::min(m.tiempo + u(0, 7), 131071);
      m.velocidad = salto ? u(0, 255) : std::clamp(m.velocidad + u(-7, 7), 0, 255);
      m.lat = salto ? u(-1500000, 1500000) * 1e-6 : m.lat + u(-127, 127) * 1e-7;
      m.lon = salto ? u(-3000000, 3000000) * 1e-6 : m.lon + u(-127, 127) * 1e-7;
      m.posicion = u(0, 3) != 0;
      m.dos = u(0, 5) == 0;
      const std::string r = cod.Registro(m, u(0, 20) == 0);
      ASSERT_LE(r.size(), static_cast<size_t>(kRegistroMaximoGraviter));
      ASSERT_EQ(Longitud_Registro_Graviter(U(r), static_cast<int>(r.size()), tipo), static_cast<int>(r.size()))
          << "record " << i << " kind " << tipo;
      Decodifica_Registro_Graviter(U(r), tipo, v);
      ASSERT_EQ(v.altitud, m.altitud);
      ASSERT_EQ(v.vario, m.vario);
      ASSERT_EQ(v.velocidad_aire, m.aire);
      ASSERT_EQ(v.rumbo, m.rumbo);
      ASSERT_EQ(v.tiempo, m.tiempo);
      ASSERT_EQ(v.posicion, tipo == 3 && m.posicion);
      if (v.posicion) {
        ASSERT_EQ(v.velocidad, m.velocidad);
        ASSERT_EQ(v.lat, cod.Lat());
        ASSERT_EQ(v.lon, cod.Lon());
        ASSERT_EQ(v.dos_puntos, m.dos);
      }
      ASSERT_EQ(v.dos_puntos, cod.Puntos() == 2);
    }
  }
}

TEST_F(Digifly, RecordLengths) {
  struct Caso {
    std::string bytes;
    int tipo, longitud;
  } casos[] = {
      {std::string(3, '\0'), 1, 3},                        // flags 0, deltas only: 24 bits
      {std::string(3, '\0'), 2, 3},
      {std::string(4, '\0'), 3, 4},                        // no position: 10 + 15 bits
      {std::string("\x1F\x01\x00", 3), 1, (9 + 16 + 8 + 8 + 6 + 17 + 7) / 8},  // all absolute
      {std::string("\x1F\x3B\x03", 3), 3, 19},             // position, all absolute: 145 bits
      {std::string("\x00\x02\x00", 3), 3, (18 + 15 + 3 + 14 + 7) / 8},  // position, all deltas
  };
  for (const Caso& c : casos) EXPECT_EQ(Longitud_Registro_Graviter(U(c.bytes), 3, c.tipo), c.longitud) << c.tipo;
  // The flags of a kind-3 record are not known from its first byte.
  EXPECT_EQ(Longitud_Registro_Graviter(U(casos[4].bytes), 1, 3), 0);
}

TEST_F(Digifly, TimesOfTheDay) {
  const auto vuelo = [](std::vector<int> tiempos, int hora_inicio) {
    std::vector<Muestra> m = digisim::Muestras(static_cast<int>(tiempos.size()));
    for (size_t i = 0; i < m.size(); ++i) m[i].tiempo = tiempos[i];
    return digisim::Vuelo(m, 3, 31, 12, 2023, hora_inicio, 50);
  };
  struct Caso {
    std::vector<int> tiempos;
    int hora_inicio;
    std::vector<std::string> horas;
  } casos[] = {
      // Past midnight the date moves on and stays moved on.
      {{86399, 5, 10}, 23, {"2023-12-31 23:59:59", "2024-01-01 00:00:05", "2024-01-01 00:00:10"}},
      // Hours beyond 23 are taken modulo 24 (and here not moved to the next day:
      // the flight started in the morning).
      {{90000}, 10, {"2023-12-31 01:00:00"}},
      // A flight started just before midnight whose first point is after it.
      {{30}, 23, {"2024-01-01 00:00:30"}},
  };
  for (const Caso& c : casos) {
    auto t = Decodifica(vuelo(c.tiempos, c.hora_inicio));
    ASSERT_EQ(t->puntos.Count(), static_cast<int>(c.horas.size()));
    for (int i = 0; i < t->puntos.Count(); ++i) EXPECT_EQ(Hora(t->puntos[i]), c.horas[i]) << i;
  }
}

TEST_F(Digifly, PointsOfAFlight) {
  std::vector<Muestra> m = digisim::Muestras(5);
  m[0].posicion = m[1].posicion = false;  // before the first fix
  m[4].dos = true;
  m[4].tiempo = m[3].tiempo + 6;
  // What the records stand for, as the encoder counts it (a record without a
  // position may still have its bit 17 set).
  digisim::Codificador cod(3);
  std::vector<int> registro;  // the record of each point
  TPuntoGrados primero;  // the first fix, as the instrument holds it
  for (size_t i = 0; i < m.size(); ++i) {
    cod.Registro(m[i]);
    for (int k = 0; k < cod.Puntos(); ++k) registro.push_back(static_cast<int>(i));
    if (i == 2) primero = Grados(cod.Lat(), cod.Lon());
  }
  auto t = Decodifica(digisim::Vuelo(m));
  ASSERT_EQ(t->puntos.Count(), static_cast<int>(registro.size()));
  for (int i = 0; registro[static_cast<size_t>(i)] <= 2; ++i) {
    const TPuntVol& p = t->puntos[i];
    const int r = registro[static_cast<size_t>(i)];
    EXPECT_NEAR(p.posicion.lat, primero.y, 1e-9) << i;
    EXPECT_NEAR(p.posicion.lon, primero.x, 1e-9) << i;
    EXPECT_EQ((p.flags & TPuntVol::kFijaPosicion) != 0, r == 2) << i;
    EXPECT_EQ(p.posicion.altitud, static_cast<float>(m[static_cast<size_t>(r)].altitud));
    EXPECT_EQ(p.Altitud_Baro().value_or(-1), static_cast<float>(m[static_cast<size_t>(r)].altitud));
  }
  // A record of two points: halfway in time and place, then its own.
  const int n = t->puntos.Count();
  const TPuntVol& medio = t->puntos[n - 2];
  const TPuntoGrados g = Grados((m[3].lat + m[4].lat) / 2, (m[3].lon + m[4].lon) / 2);
  EXPECT_NEAR(medio.posicion.lat, g.y, 1e-5);
  EXPECT_NEAR(medio.posicion.lon, g.x, 1e-5);
  EXPECT_EQ(medio.Milisegundos() + 3000, t->puntos[n - 1].Milisegundos());
  EXPECT_EQ(t->puntos[n - 3].Milisegundos() + 3000, medio.Milisegundos());
  const TPuntVol& p = t->puntos[n - 1];
  EXPECT_NEAR(p.Velocidad().value_or(-1), m[4].velocidad / 3.6, 1e-4);
  EXPECT_NEAR(p.Velocidad_Aire(), m[4].aire / 3.6, 1e-4);
  EXPECT_NEAR(p.vario, m[4].vario * 0.1, 1e-6);
  EXPECT_EQ(p.Rumbo().value_or(-1), static_cast<float>(m[4].rumbo));
  // Variometer, airspeed, heading and ground speed are the flight's extensions.
  EXPECT_EQ(t->extensiones.Count(), 4);

  // A flight of kind 2 gives no points; one of another kind gives no positions.
  EXPECT_EQ(Decodifica(digisim::Vuelo(digisim::Muestras(5), 2))->puntos.Count(), 0);
  auto sin = Decodifica(digisim::Vuelo(digisim::Muestras(5), 1));
  ASSERT_EQ(sin->puntos.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sin->puntos[i].flags & TPuntVol::kFijaPosicion, 0);
}

TEST_F(Digifly, DamagedFlights) {
  const std::string bueno = digisim::Vuelo(digisim::Muestras(20));
  // Cut inside the header: refused.
  EXPECT_EQ(devtest::Texto_Error([&] { Decodifica(bueno.substr(0, 9)); }), "Error Graviter 1");
  std::string fecha = bueno;
  fecha[1] = 13;
  EXPECT_EQ(devtest::Texto_Error([&] { Decodifica(fecha); }), "Error Graviter 1");
  // Cut inside a record: the records before it stand.
  auto t = Decodifica(bueno.substr(0, bueno.size() - 2));
  EXPECT_EQ(t->puntos.Count(), 19);
  // More records announced than the bytes hold.
  std::string largo = bueno;
  largo[9] = 100;
  EXPECT_EQ(Decodifica(largo)->puntos.Count(), 20);
}

// ------------------------------------------------------------------ memory chain

TEST_F(Digifly, ChainOfAWrappedRing) {
  // A small ring whose third flight runs over its end.
  digisim::Memoria mem(4000, 1700 + 2500);
  std::vector<std::string> vuelos;
  for (int n : {40, 60, 120}) vuelos.push_back(digisim::Vuelo(digisim::Muestras(n)));
  for (const auto& v : vuelos) mem.Anyade(v);
  const std::string volcado = mem.Volcado();
  const std::string imagen = volcado.substr(3, volcado.size() - 7);
  TMemoriaGraviter m(U(imagen), imagen.size(), 1700 + 2500);
  const std::vector<TVueloGraviter> cadena = m.Cadena();
  ASSERT_EQ(cadena.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.bytes.data()) + cadena[i].inicio, cadena[i].longitud),
              vuelos[i]);
}

TEST_F(Digifly, BrokenChains) {
  const std::string v = digisim::Vuelo(digisim::Muestras(30));
  const auto puntero = [](uint32_t p) {
    return std::string{static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
  };
  const uint32_t segundo = 1800 + 3 + static_cast<uint32_t>(v.size());  // the second record
  struct Caso {
    const char* nombre;
    uint32_t d;
    uint32_t donde;
    uint32_t valor;
    const char* error;
  } casos[] = {
      {"backwards", 1800, segundo, 1850, "Error Graviter 15"},
      {"into itself", 1800, segundo, segundo + 1, "Error Graviter 15"},
      {"below the memory", 1800, segundo, 1000, "Error Graviter 18 "},
      {"round to just before the start", 1800, segundo, 1799, "Error Graviter 18 "},
      {"write address below the memory", 1600, 0, 0, "Error Graviter 18 "},
      {"write address past the end", 1700 + 1001, 0, 0, "Error Graviter 18 "},
  };
  for (const Caso& c : casos) {
    digisim::Memoria mem(1000, 1800);
    mem.Anyade(v);
    mem.Anyade(v);
    std::string volcado = mem.Volcado();
    std::string imagen = volcado.substr(3, volcado.size() - 7);
    if (c.donde) imagen.replace(c.donde - 1700, 3, puntero(c.valor));
    EXPECT_EQ(devtest::Texto_Error([&] { TMemoriaGraviter(U(imagen), imagen.size(), c.d).Cadena(); }), c.error) << c.nombre;
  }
  // A chain that never ends within the image.
  std::string todo(1000, '\0');
  for (uint32_t a = 1700; a + 3 <= 2700; a += 3) todo.replace(a - 1700, 3, puntero(a + 3));
  EXPECT_EQ(devtest::Texto_Error([&] { TMemoriaGraviter(U(todo), todo.size(), 1700).Cadena(); }), "Error Graviter 18 ");
}

// ------------------------------------------------------------------ the instrument

class InstrumentoDigifly : public Digifly {
 protected:
  bool Abre(const digisim::Instrumento& d) { return puerto_.Open_Device(d.Ruta().c_str(), 38400, false); }
  std::string Identifica() {
    return devtest::Texto_Error([&] {
      proto_.Identifica(nullptr, id_, puerto_, nullptr, cancel_, 0, serie_, otro_, extra_, 2);
    });
  }
  std::string Descarga(int eleccion, uint8_t flag = 0) {
    return devtest::Texto_Error([&] { proto_.Descarga_Tracks_Elegido(&grabador_, tracks_, puerto_, cancel_, flag, eleccion); });
  }

  TProtocoloGraviter proto_;
  TPuertoCom puerto_;
  TCancelacion cancel_{0};
  DString id_, serie_, otro_, extra_;
  VectorI<TVolGPS> tracks_{5, 5, true};
  devtest::Grabador grabador_;
};

TEST_F(InstrumentoDigifly, Identification) {
  struct Caso {
    std::string linea;
    const char* error;
    const char* id;
    int elecciones;
  } casos[] = {
      {digisim::Linea_V("DIGIFLY RUNNER"), "", "DIGIFLY RUNNER           ", 0},
      {digisim::Linea_V("DIGIFLY LEONARDO PRO"), "", "DIGIFLY LEONARDO PRO     ", 2},
      {digisim::Linea_V("DIGIFLY AIR VARIOMETER 12"), "", "DIGIFLY AIR VARIOMETER 12", 2},
      {digisim::Linea_V("DIGIFLY AIR VARIOMETER 123"), "", "DIGIFLY AIR VARIOMETER 123", 2},
      {std::string(41, 'x'), "Error Graviter 4", "", 0},
      {std::string(50, 'x'), "Error Graviter 10", "", 0},
  };
  for (const Caso& c : casos) {
    digisim::Instrumento d(c.linea, "", "");
    puerto_.Cierra_Puerto();
    ASSERT_TRUE(Abre(d));
    id_.Clear();
    EXPECT_EQ(Identifica(), c.error) << c.linea;
    if (*c.error) continue;
    EXPECT_STREQ(id_.Text(), c.id);
    EXPECT_STREQ(serie_.Text(), "01234");
    EXPECT_EQ(std::string(otro_.Text()).rfind("FW 2.31 build 77", 0), 0u);
    TVectorTracksDisp lista;
    proto_.Lista_Tracks(puerto_, lista);
    ASSERT_EQ(lista.Count(), c.elecciones);
    if (c.elecciones) {
      EXPECT_EQ(lista.At(0)->clave, 1);
      EXPECT_EQ(lista.At(1)->clave, 0);
    }
  }
}

TEST_F(InstrumentoDigifly, LastFlightAndModels) {
  const std::vector<Muestra> m = digisim::Muestras(300);
  digisim::Instrumento runner(digisim::Linea_V("DIGIFLY RUNNER"), digisim::Vuelo(m), "");
  ASSERT_TRUE(Abre(runner));
  ASSERT_EQ(Identifica(), "");
  TVectorTracksDisp lista;
  proto_.Lista_Tracks(puerto_, lista);
  ASSERT_EQ(lista.Count(), 0);
  ASSERT_EQ(Descarga(-1), "");
  EXPECT_EQ(runner.Ordenes(), "Vz");
  ASSERT_EQ(tracks_.Count(), 1);
  const TVolGPS& t = *tracks_.At(0);
  ASSERT_EQ(t.puntos.Count(), 300);
  for (int i = 0; i < 300; i += 37) {
    const TPuntoGrados g = Grados(m[i].lat, m[i].lon);
    // Within the single-precision float the instrument keeps a position in.
    EXPECT_NEAR(t.puntos[i].posicion.lat, g.y, 1e-5);
    EXPECT_NEAR(t.puntos[i].posicion.lon, g.x, 1e-5);
    EXPECT_EQ(Hora(t.puntos[i]).substr(11), (std::ostringstream() << "10:" << (i / 60 < 10 ? "0" : "")
                                                                   << i / 60 << ":" << (i % 60 < 10 ? "0" : "")
                                                                   << i % 60).str());
  }
  EXPECT_TRUE(grabador_.Hay(MSG_COMM_PROGRESO_RANGO));

  // An instrument that keeps no flights says so.
  puerto_.Cierra_Puerto();
  digisim::Instrumento flyer(digisim::Linea_V("DIGIFLY FLYER"), digisim::Vuelo(m), "");
  ASSERT_TRUE(Abre(flyer));
  ASSERT_EQ(Identifica(), "");
  EXPECT_EQ(Descarga(-1), "NOP");
  EXPECT_EQ(flyer.Ordenes(), "V");
}

TEST_F(InstrumentoDigifly, WholeMemoryOneTrackPerFlight) {
  digisim::Memoria mem(131996, 1700 + 131996 - 2000);  // the newest flights wrap round
  const std::vector<int> puntos = {500, 80, 1200};
  for (int n : puntos) mem.Anyade(digisim::Vuelo(digisim::Muestras(n)));
  digisim::Instrumento d(digisim::Linea_V("DIGIFLY LEONARDO"), "", mem.Volcado());
  ASSERT_TRUE(Abre(d));
  ASSERT_EQ(Identifica(), "");
  ASSERT_EQ(Descarga(0, 1), "");
  ASSERT_EQ(tracks_.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tracks_.At(i)->puntos.Count(), puntos[static_cast<size_t>(i)]);
  // The dump is kept as it came, after 'y' and the write address.
  std::ifstream f(platform::UserFolder() + "graviter.dat", std::ios::binary);
  std::stringstream guardado;
  guardado << f.rdbuf();
  EXPECT_EQ(guardado.str(), "y" + mem.Volcado());

  // Without the flag every flight goes into the first track.
  tracks_.RemoveAll();
  ASSERT_EQ(Descarga(0, 0), "");
  ASSERT_EQ(tracks_.Count(), 1);
  EXPECT_EQ(tracks_.At(0)->puntos.Count(), 500 + 80 + 1200);
}

// A flight download posts the expected track size, 32000 points, as its
// progress range at once, before the instrument's own count replaces it: the
// flight header's record count (the last flight) or the dump's size in bytes
// (the whole memory of a Runner).
TEST_F(InstrumentoDigifly, TheExpectedTrackSizeIsTheRangeUntilTheInstrumentsCountComes) {
  digisim::Memoria mem(63996, 1700);
  mem.Anyade(digisim::Vuelo(digisim::Muestras(40)));
  struct Caso {
    const char* nombre;
    int eleccion;
    std::string volcado;
    uintptr_t cuenta;
  } const casos[] = {{"the last flight", -1, "", 40}, {"the whole memory", 0, mem.Volcado(), 64000}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    digisim::Instrumento d(digisim::Linea_V("DIGIFLY RUNNER"), digisim::Vuelo(digisim::Muestras(40)), c.volcado);
    puerto_.Cierra_Puerto();
    ASSERT_TRUE(Abre(d));
    ASSERT_EQ(Identifica(), "");
    tracks_.RemoveAll();
    const size_t antes = grabador_.De(MSG_COMM_PROGRESO_RANGO).size();
    ASSERT_EQ(Descarga(c.eleccion), "");
    std::vector<devtest::Grabador::Mensaje> rangos = grabador_.De(MSG_COMM_PROGRESO_RANGO);
    rangos.erase(rangos.begin(), rangos.begin() + static_cast<std::ptrdiff_t>(antes));
    // (the whole memory's flights then post their own counts as they are read)
    ASSERT_GE(rangos.size(), 2u);
    EXPECT_EQ(rangos[0].wparam, 32000u);
    EXPECT_EQ(rangos[1].wparam, c.cuenta);
  }
}

TEST_F(InstrumentoDigifly, DamagedDumps) {
  digisim::Memoria mem;
  mem.Anyade(digisim::Vuelo(digisim::Muestras(50)));
  const std::string bueno = mem.Volcado();
  std::string suma = bueno;
  suma[suma.size() - 3] = static_cast<char>(suma[suma.size() - 3] ^ 0x5A);
  std::string sin_fin = bueno;
  sin_fin[sin_fin.size() - 4] = '#';
  struct Caso {
    std::string volcado;
    const char* error;
  } casos[] = {
      {suma, "Error Graviter 14"},
      {sin_fin, "Error Graviter 17 "},
      {bueno.substr(0, 2), "Error Graviter 7"},
      // Shorter than expected yet complete: taken.
      {bueno.substr(0, 3) + bueno.substr(3, 5000) + bueno.substr(bueno.size() - 4), ""},
  };
  for (const Caso& c : casos) {
    const std::string ruta = platform::UserFolder() + "graviter.dat";
    std::remove(ruta.c_str());
    digisim::Instrumento d(digisim::Linea_V("DIGIFLY LEONARDO"), "", c.volcado);
    puerto_.Cierra_Puerto();
    ASSERT_TRUE(Abre(d));
    ASSERT_EQ(Identifica(), "");
    tracks_.RemoveAll();
    EXPECT_EQ(Descarga(0).substr(0, std::strlen(c.error)), c.error);
    // A dump that arrived whole is kept even when its check byte is wrong.
    std::ifstream f(ruta, std::ios::binary);
    EXPECT_EQ(f.good(), c.volcado.size() > 4 && c.volcado[c.volcado.size() - 4] == '*') << c.error;
  }
}

}  // namespace
