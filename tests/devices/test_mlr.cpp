// MLR receivers and track loggers against a scripted logger on a pseudo-terminal
// whose packets come from the encoder of the protocol tables
// (codificador_instrumentos.h): the "$PMLR" dialogue, binary track and waypoint
// transfers, the NMEA forms, the loggers' commands; and the packet reader on bytes
// in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/evento_gps.h"
#include "devices/mlr_paquetes.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "services/idioma.h"
#include "tests/devices/codificador_instrumentos.h"
#include "tests/devices/transferencia.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

using devtest::PuntoMLR;

// Seconds since 1970 of the receivers' epoch, 1980-01-06.
constexpr double kEpoca = 315964800.0;

// "$" + body + its NMEA checksum + CR LF.
std::string Nmea(const std::string& cuerpo) {
  // The checksum XORs the characters of the body alone, without the "$" put in front later, and is
  // printed as two upper-case hexadecimal digits.
  uint8_t x = 0;
  for (char c : cuerpo) x ^= static_cast<uint8_t>(c);
  char cs[8];
  std::snprintf(cs, sizeof cs, "*%02X\r\n", x);
  return "$" + cuerpo + cs;
}

// The scripted logger: answers the commands it is sent, serves its tracks and
// waypoints as binary transfers, keeps every line it received.
class LoggerMLR {
 public:
  // Sent as the answer to "$PMLR,26,01,01," with a fixed "*00" behind it instead of a computed
  // checksum. Tests replace it to try other answers.
  std::string id = "$PMLR,IDGPS,01,SP24XC 2.70,VOL LIBRE,12345,VL1,21/01/02";
  // Starts with one empty track, because Responde reads tracks[0] without checking that it exists.
  // A test that replaces the list must keep at least one entry.
  std::vector<std::vector<PuntoMLR>> tracks{{}};
  std::string balizas;  // waypoint records
  int num_balizas = 0;
  std::string antes;    // bytes sent before a transfer
  std::string tras_primer_paquete;  // bytes slipped in after the first data packet
  std::vector<std::string> sentencias_nmea;  // served after "$PMLR,06" (NMEA modes)
  // Number of the track picked with "$PMLR,58,03,", counted from 1. Zero means none was picked,
  // and the download then serves the first track.
  int elegido = 0;

  // The script reads this logger's state: it stops before the logger goes, whatever
  // the order the test declared them in.
  ~LoggerMLR() {
    if (dispositivo_ != nullptr) dispositivo_->Para();
  }

  // Fill in the public fields before calling this: from here on the script reads them without a
  // lock. Only the list of received lines is guarded.
  void Arranca(devtest::DispositivoPty& d) {
    dispositivo_ = &d;
    d.Ejecuta([this](devtest::DispositivoPty& dev) {
      std::string l;
      while (!dev.Fin()) {
        // The read gives up after a short wait, so the loop returns to Fin() and can stop even
        // when the host sends nothing.
        if (!dev.Lee_Linea(l, 100)) continue;
        {
          // The line is recorded before it is answered, so a host that has received the answer can
          // count on finding its command in Recibidas(). The lock ends before Responde, which may
          // sleep 300 ms and would otherwise hold up the test's reads.
          std::lock_guard<std::mutex> lock(mutex_);
          recibidas_.push_back(l);
        }
        Responde(dev, l);
      }
    });
  }
  std::vector<std::string> Recibidas() {
    std::lock_guard<std::mutex> lock(mutex_);
    return recibidas_;
  }

 private:
  void Responde(devtest::DispositivoPty& d, const std::string& l) {
    const auto empieza = [&](const char* p) { return l.rfind(p, 0) == 0; };
    // A transfer starts once the host has had time to switch its rate.
    if (empieza("$PMLR,24,")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A valid GPGSA sentence goes first, so the host has to read past a sentence it did not ask
    // for before it meets the identification.
    if (empieza("$PMLR,26,01,01,")) d.Escribe(Nmea("GPGSA,A,3") + id + "*00\r\n");
    else if (empieza("$PMLR,58,00,")) d.Escribe(Nmea("PMLR,NUMTRACKPOINTS," + std::to_string(tracks[0].size())));
    else if (empieza("$PMLR,58,01,")) d.Escribe(Nmea("PMLR,NUMTRACKS," + std::to_string(tracks.size())));
    else if (empieza("$PMLR,58,02,")) {
      // The prefix "$PMLR,58,02," is 12 characters long, so the track number starts at index 12.
      // It counts from 1, hence the j - 1 below. The date is built around it: track 2 gives
      // "020314101530", read as 2002-03-14 10:15:30. This holds for single-digit track numbers.
      const int j = std::stoi(l.substr(12, 4));
      d.Escribe(Nmea("PMLR,TRACKINFO," + std::to_string(j) + "," + std::to_string(tracks[j - 1].size()) + ",0" +
                     std::to_string(j) + "0314101530"));
    } else if (empieza("$PMLR,58,03,")) elegido = std::stoi(l.substr(12));
    else if (empieza("$PMLR,24,02,01")) {
      const auto& pts = tracks[elegido > 0 ? elegido - 1 : 0];
      std::string t = devtest::TransferenciaTrackMLR(pts, 30);
      if (!tras_primer_paquete.empty()) {
        // Finds the end of the first data packet: the start packet, then 6 bytes, 30 records of 18
        // bytes and 4 closing bytes, 550 in all after the start packet. The sum assumes a full
        // packet, so the track needs at least 30 points when tras_primer_paquete is used.
        const size_t corte = devtest::InicioMLR('T').size() + 6 + 30 * 18 + 4;
        t.insert(corte, tras_primer_paquete);
      }
      d.Escribe(antes + t);
    } else if (empieza("$PMLR,24,02,03")) {
      d.Escribe(antes + devtest::InicioMLR('W') + devtest::DatosMLR(1, 'W', balizas, num_balizas) +
                devtest::FinMLR(2, 'W'));
    } else if (empieza("$PMLR,06,00,02A9") && !sentencias_nmea.empty()) {
      // Back in NMEA mode the receiver talks again, after the host's pause.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (const std::string& s : sentencias_nmea) d.Escribe(s);
    }
  }

  // Guards recibidas_, which the script appends to while the test copies it.
  std::mutex mutex_;
  std::vector<std::string> recibidas_;
  // Not owned. The destructor calls Para() through it, so the device has to be still alive then;
  // the tests declare the device before its logger.
  devtest::DispositivoPty* dispositivo_ = nullptr;
};

class MLR : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaDatums(); }
  // Opens the port at `baudios`, as the configuration would.
  void Abre(devtest::DispositivoPty& d, int baudios) {
    // Closing first lets one test call this again for a new device, as the NMEA track test does in
    // its loop. The port itself opens at 4800; `baudios` is only stored as the configured rate
    // that a transfer may switch to. A failed ASSERT leaves this helper but not the calling test.
    puerto_.Cierra_Puerto();
    ASSERT_TRUE(puerto_.Open_Device(d.Ruta().c_str(), 4800, true));
    puerto_.baudios_config = baudios;
  }
  // Compares whole lines, checksum included and without the line end, so a command sent with a
  // wrong sum is not found.
  static bool Contiene(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
      if (x == s) return true;
    return false;
  }

  TPuertoCom puerto_;
  TCancelacion cancel_{0};
  devtest::Grabador grabador_;
};

TEST(PaquetesMLR, TheFixedSentencesCarryTheirCharacterSum) {
  // The literal sentences of the command table, each split at its last comma.
  const char* const tabla[] = {"$PMLR,06,00,02A9",      "$PMLR,26,01,01,0339",   "$PMLR,24,02,0100,0398",
                               "$PMLR,24,02,0101,0399", "$PMLR,24,02,0102,039A", "$PMLR,24,02,0103,039B",
                               "$PMLR,24,02,0300,039A", "$PMLR,24,02,0301,039B", "$PMLR,99,00,02B5",
                               "$PMLR,58,01,0000,039D"};
  for (const char* s : tabla) {
    const std::string t(s);
    // The sum covers everything up to and including the last comma, the "$" too. For
    // "$PMLR,06,00," the character codes add up to 681, which is 02A9 in hexadecimal.
    const std::string cuerpo = t.substr(0, t.rfind(',') + 1);
    EXPECT_EQ(Checksum_PMLR(cuerpo.c_str()).Text(), t.substr(t.rfind(',') + 1)) << s;
    // The test encoder's own sum is held to the same literals, so an error shared by encoder and
    // reader cannot hide here.
    EXPECT_EQ(devtest::SumaPMLR(cuerpo), t.substr(t.rfind(',') + 1)) << s;
  }
  EXPECT_EQ(std::string(Sentencia_PMLR("$PMLR,58,01,0000,").Text()), "$PMLR,58,01,0000,039D\r\n");
  // The 4800-baud literal does not follow the rule; it is sent as the receivers know it.
  EXPECT_EQ(std::string(Checksum_PMLR("$PMLR,24,02,0110,").Text()), "0399");
}

// Bytes in memory as the packet source; the end of the bytes is a cancel.
class Memoria : public TFuenteMLR {
 public:
  explicit Memoria(std::string b) : b_(std::move(b)) {}
  // Hands over at most what is left and returns 0 at the end. Cancelado() is true by then, so a
  // reader that wants more bytes than the case holds stops instead of waiting for ever.
  int Lee(uint8_t* d, int n) override {
    const int k = std::min<int>(n, static_cast<int>(b_.size() - i_));
    std::memcpy(d, b_.data() + i_, static_cast<size_t>(k));
    i_ += static_cast<size_t>(k);
    return k;
  }
  bool Cancelado() const override { return i_ >= b_.size(); }

 private:
  std::string b_;
  size_t i_ = 0;
};

TEST(PaquetesMLR, DamagedPacketsAreRefusedByTheirNumber) {
  const std::string punto = devtest::RegistroTrackMLR(0, {100, 1, 2, 3, 0});
  struct Caso {
    const char* que;
    std::string bytes;
    bool primero;
    const char* error;
  } casos[] = {
      {"sub-kind 3", devtest::CabeceraMLR(1, 'T', 3) + std::string(2, '\0'), true, "MLR-4: npaq=1 TX=T tipoMsg=3"},
      {"record count byte 4 not 0", devtest::CabeceraMLR(1, 'T', 2) + "\x01\x01" + punto + "1234", true, "MLR-5: "},
      {"records cut short", devtest::CabeceraMLR(1, 'T', 2) + std::string("\0\x02", 2) + punto, true, "MLR-10: "},
      {"end mark FX", devtest::CabeceraMLR(1, 'T', 1) + "FXN", true, "MLR-7"},
      {"start mark DEBXT", devtest::CabeceraMLR(1, 'T', 1) + "DEBXT", true, "MLR-9"},
      {"start mark cut", devtest::CabeceraMLR(1, 'T', 1) + "DEB", true, "MLR-8"},
      {"stray bytes mid-transfer", "\x01\x02" + devtest::InicioMLR('T'), false, "MLR-1: 01 02"},
  };
  for (const Caso& c : casos) {
    Memoria m(c.bytes);
    TPaqueteMLR p;
    try {
      // `primero` tells the reader that this is the first header of a transfer, where it may
      // search for the start. The stray-bytes case passes false and must fail with MLR-1, while
      // the binary download test gets past two stray bytes at the start.
      Lee_Paquete_MLR(m, c.primero, p);
      ADD_FAILURE() << c.que << ": accepted";
    } catch (const TErrorPr& e) {
      // The language's message; which check failed stays as the detail.
      EXPECT_EQ(e.message, LanguageText("Comunicaciones", 152)) << c.que;
      // Only the start of the detail is compared, so a case may give just the check's number and
      // leave out the values printed after it.
      EXPECT_EQ(std::string(e.detail.Text()).rfind(c.error, 0), 0u) << c.que << ": " << e.detail.Text();
    }
  }
}

TEST(PaquetesMLR, RecordsDecodeAsTheTableSays) {
  // This is a plain TEST without the MLR fixture, so its SetUp does not load the datums here.
  geotest::CargaDatums();
  // FF FF 9C is -10.0 m; 0x50 a valid fix of status 5; 0x51 a fix marked not valid.
  struct Caso {
    PuntoMLR p;
    float alt;
    char validez;
    int estado;
  } casos[] = {{{1000, 46.5, 7.25, -100, 0x50}, -10.0f, 'A', 5},
               {{86400, -33.125, -70.5, 12345, 0x51}, 1234.5f, 'V', 5},
               {{0, 0.5, 179.5, 0, 0x00}, 0.0f, 'A', 0}};
  for (const Caso& c : casos) {
    TDatoMLR d;
    const std::string r = devtest::RegistroTrackMLR(7, c.p);
    std::memcpy(d.bytes, r.data(), r.size());
    TPuntVol punto;
    // The last argument chooses where the one altitude in the record goes: false stores it as GPS
    // altitude, true as barometric, and the other one stays without a value. The same bytes are
    // decoded both ways.
    Lee_Punto_MLR(d, punto, false);
    EXPECT_FLOAT_EQ(*punto.Altitud_GPS(), c.alt);
    EXPECT_FALSE(punto.Altitud_Baro().has_value());
    EXPECT_EQ(punto.validez, c.validez);
    EXPECT_EQ(punto.estado, c.estado);
    EXPECT_NEAR(punto.posicion.lat, c.p.lat, 1e-7);
    EXPECT_NEAR(punto.posicion.lon, c.p.lon, 1e-7);
    // The record counts seconds from 1980-01-06 and the point from 1970, so the second case,
    // 86400, must come out exactly one day after kEpoca.
    EXPECT_DOUBLE_EQ(punto.Segundos(), kEpoca + c.p.segundos);
    TPuntVol baro;
    Lee_Punto_MLR(d, baro, true);
    EXPECT_FLOAT_EQ(*baro.Altitud_Baro(), c.alt);
    EXPECT_FALSE(baro.Altitud_GPS().has_value());
  }
  const std::string b = devtest::RegistroBalizaMLR("A B", -12.5, 130.25, 55);
  TDatoMLR d;
  std::memcpy(d.bytes, b.data(), b.size());
  TBaliza baliza;
  Lee_Baliza_MLR(d, baliza);
  EXPECT_STREQ(baliza.nombre.Text(), "A B");
  EXPECT_NEAR(baliza.posicion.lat, -12.5, 1e-7);
  EXPECT_NEAR(baliza.posicion.lon, 130.25, 1e-7);
  // Waypoint altitudes are in tenths of a metre like those of the track points: 55 gives 5.5 m.
  EXPECT_FLOAT_EQ(baliza.posicion.altitud, 5.5f);
}

TEST_F(MLR, IdentifiesTheReceiverPastOtherSentences) {
  devtest::DispositivoPty d;
  LoggerMLR logger;
  // The field between model and serial number holds unprintable bytes. They must neither shift the
  // fields after it nor turn up in the identification, which is put together from the model, VL1
  // and the date.
  logger.id = "$PMLR,IDGPS,01,SP24XC 2.70,\xFF\x01,12345,VL1,21/01/02";
  logger.Arranca(d);
  Abre(d, 38400);
  TProtocoloMLR mlr;
  DString id, serie, otro, extra;
  mlr.Identifica(&grabador_, id, puerto_, nullptr, cancel_, 1, serie, otro, extra, 4);
  EXPECT_STREQ(id.Text(), "SP24XC 2.70 VL1 21/01/02");
  EXPECT_STREQ(serie.Text(), "12345");
  EXPECT_STREQ(otro.Text(), "");
  // The sentence before the answer was announced as a foreign one.
  EXPECT_TRUE(grabador_.Hay(MSG_COMM_AUTODETECCION));
  const auto r = logger.Recibidas();
  ASSERT_GE(r.size(), 3u);
  // The order matters: the receiver is put in NMEA mode, then asked who it is, and NMEA mode is
  // asked for again at the end.
  EXPECT_EQ(r[0], "$PMLR,06,00,02A9");
  EXPECT_EQ(r[1], "$PMLR,26,01,01,0339");
  EXPECT_EQ(r.back(), "$PMLR,06,00,02A9");

  devtest::DispositivoPty d2;
  LoggerMLR otro_logger;
  otro_logger.id = "$PMLR,SOMETHING,01";
  otro_logger.Arranca(d2);
  TPuertoCom puerto2;
  ASSERT_TRUE(puerto2.Open_Device(d2.Ruta().c_str(), 4800, true));
  // Texto_Error joins message and detail with "|". The detail quotes the refused line as it was
  // read, with its carriage return.
  EXPECT_EQ(devtest::Texto_Error([&] { mlr.Identifica(nullptr, id, puerto2, nullptr, cancel_, 1, serie, otro, extra, 4); }, true),
            std::string(LanguageText("Comunicaciones", 153).Text()) + "|MLR-16: $PMLR,SOMETHING,01*00\r");
}

TEST_F(MLR, BinaryTrackDownloadRealignsItsFirstHeaderAndDecodesEveryPoint) {
  devtest::DispositivoPty d;
  LoggerMLR logger;
  // At 30 records a packet, 95 points take four data packets, the last with 5 records. Points 3, 4
  // and 6 stand out: a negative altitude, a fix marked not valid, and a status of 3 instead of 5.
  for (int i = 0; i < 95; ++i)
    logger.tracks[0].push_back({1000000000u + static_cast<uint32_t>(i), 46.0 + i * 1e-4, 7.0 - i * 1e-4,
                                i == 3 ? -100 : 5000 + i, static_cast<uint8_t>(i == 4 ? 0x51 : i == 6 ? 0x30 : 0x50)});
  logger.antes = "\x13\x37";  // two stray bytes before the start packet
  logger.Arranca(d);
  Abre(d, 57600);
  TProtocoloMLR mlr;
  VectorI<TVolGPS> tracks(1, 1, true);
  mlr.Descarga_Tracks(&grabador_, tracks, puerto_, cancel_);
  ASSERT_EQ(tracks.Count(), 1);
  TVolGPS& t = *tracks.At(0);
  ASSERT_EQ(t.Num_Puntos(), 95);
  const TPuntVol& p3 = *t.puntos.At(3);
  EXPECT_FLOAT_EQ(*p3.Altitud_GPS(), -10.0f);
  EXPECT_EQ(t.puntos.At(4)->validez, 'V');
  EXPECT_EQ(t.puntos.At(5)->validez, 'A');
  // The receiver's status value stays with each point, and with its copies.
  EXPECT_EQ(t.puntos.At(4)->estado, 5);
  EXPECT_EQ(t.puntos.At(5)->estado, 5);
  // The high half of the status byte is the value kept: 0x30 gives 3. The point is copied first
  // because a copy that lost the field would otherwise go unnoticed.
  EXPECT_EQ(TPuntVol(*t.puntos.At(6)).estado, 3);
  EXPECT_NEAR(t.puntos.At(94)->posicion.lat, 46.0094, 1e-7);
  EXPECT_DOUBLE_EQ(t.puntos.At(94)->Segundos(), kEpoca + 1000000094.0);
  // 57600 is not an MLR rate: the default 38400 is asked for; NMEA mode follows.
  const auto r = logger.Recibidas();
  EXPECT_TRUE(Contiene(r, "$PMLR,24,02,0101,0399"));
  EXPECT_EQ(r.back(), "$PMLR,06,00,02A9");
  // The transfer ran at another rate, so the port has to come back to the one it was opened at for
  // later NMEA dialogue to be readable.
  EXPECT_EQ(puerto_.BaudRate(), 4800);
  // The progress range is the class's expected count.
  ASSERT_FALSE(grabador_.De(MSG_COMM_PROGRESO_RANGO).empty());
  // 8000 is announced although the logger holds 95 points.
  EXPECT_EQ(grabador_.De(MSG_COMM_PROGRESO_RANGO)[0].wparam, 8000u);
}

TEST_F(MLR, LoggersSwitchToTheirRateAndStoreWhatTheClassSays) {
  struct Caso {
    TProtocoloMLR* protocolo;
    int baudios;
    const char* orden;
    bool baro;
  };
  TProtocolo_Log_It logit;
  TProtocolo_Tracklogger tracklogger;
  TProtocolo_Renschler renschler;
  const Caso casos[] = {{&logit, 4800, "$PMLR,24,02,0110,0388", false},
                        {&tracklogger, 115200, "$PMLR,24,02,0103,039B", false},
                        {&renschler, 19200, "$PMLR,24,02,0100,0398", true}};
  // Each case gets a fresh device, logger and port, so a command or rate left over from the
  // previous class cannot satisfy its checks.
  for (const Caso& c : casos) {
    devtest::DispositivoPty d;
    LoggerMLR logger;
    logger.tracks[0] = {{5, 1.0, 2.0, 15, 0}, {6, 1.0, 2.0, 25, 0}};
    logger.Arranca(d);
    TPuertoCom puerto;
    ASSERT_TRUE(puerto.Open_Device(d.Ruta().c_str(), 4800, true));
    puerto.baudios_config = c.baudios;
    VectorI<TVolGPS> tracks(1, 1, true);
    c.protocolo->Descarga_Tracks(nullptr, tracks, puerto, cancel_);
    TVolGPS& t = *tracks.At(0);
    ASSERT_EQ(t.Num_Puntos(), 2) << c.orden;
    EXPECT_EQ(t.puntos.At(1)->Altitud_Baro().has_value(), c.baro) << c.orden;
    EXPECT_TRUE(Contiene(logger.Recibidas(), c.orden)) << c.orden;
  }
}

TEST_F(MLR, AHeaderOutOfStepInTheMiddleFailsAndLeavesTheReceiverInNmeaMode) {
  devtest::DispositivoPty d;
  LoggerMLR logger;
  // Forty points make a packet of 30 and one of 10, which puts the two slipped-in bytes just
  // before the second header.
  for (int i = 0; i < 40; ++i) logger.tracks[0].push_back({static_cast<uint32_t>(i), 1, 2, 3, 0});
  logger.tras_primer_paquete = "\x01\x02";
  logger.Arranca(d);
  Abre(d, 38400);
  TProtocoloMLR mlr;
  VectorI<TVolGPS> tracks(1, 1, true);
  // The detail quotes six bytes: the two slipped in and the first four of the next packet. Past
  // the first header the reader does not look for the next start but gives up.
  EXPECT_EQ(devtest::Texto_Error([&] { mlr.Descarga_Tracks(nullptr, tracks, puerto_, cancel_); }, true),
            std::string(LanguageText("Comunicaciones", 152).Text()) + "|MLR-1: 01 02 8B 02 54 02");
  // Points of the packet that arrived whole stay in the track when the transfer fails.
  EXPECT_EQ(tracks.At(0)->Num_Puntos(), 30);
  // The script does not answer the closing command, so nothing tells the test when it has been
  // read; the pause gives it time.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(logger.Recibidas().back(), "$PMLR,06,00,02A9");
  EXPECT_EQ(puerto_.BaudRate(), 4800);
}

TEST_F(MLR, MuzzyListsItsTracksAndDownloadsTheChosenOne) {
  devtest::DispositivoPty d;
  LoggerMLR logger;
  logger.tracks = {{{1, 1, 1, 0, 0}}, {{2, 2, 2, 0, 0}, {3, 2, 2, 0, 0}}, {{4, 3, 3, 0, 0}}};
  logger.Arranca(d);
  Abre(d, 57600);
  TProtocolo_MuzzyLogger muzzy;
  TVectorTracksDisp lista;
  muzzy.Lista_Tracks(puerto_, lista);
  ASSERT_EQ(lista.Count(), 3);
  EXPECT_EQ(lista.flag, 1);
  EXPECT_STREQ(lista.At(1)->texto.Text(), "2002-03-14 10:15:30");
  // The position in the list counts from 0 and the key from 1, so entry 2 carries key 3, the
  // number the logger knows the track by.
  EXPECT_EQ(lista.At(2)->clave, 3);
  EXPECT_EQ(muzzy.Num_Puntos_Track(&puerto_, 2), 2);
  // Without a port there is nobody to ask, and a fixed 32000 is returned in place of the count.
  EXPECT_EQ(muzzy.Num_Puntos_Track(nullptr, 2), 32000);
  VectorI<TVolGPS> tracks(1, 1, true);
  muzzy.Descarga_Tracks_Elegido(nullptr, tracks, puerto_, cancel_, 0, 2);
  EXPECT_EQ(tracks.At(0)->Num_Puntos(), 2);
  EXPECT_TRUE(Contiene(logger.Recibidas(), "$PMLR,58,03,2," + devtest::SumaPMLR("$PMLR,58,03,2,")));

  // A logger with one track offers none to choose, and is not asked about it.
  devtest::DispositivoPty d2;
  LoggerMLR uno;
  uno.Arranca(d2);
  TPuertoCom puerto2;
  ASSERT_TRUE(puerto2.Open_Device(d2.Ruta().c_str(), 4800, true));
  muzzy.Lista_Tracks(puerto2, lista);
  // The list still held the three tracks of the first logger, so a count of 0 also shows that it
  // is emptied.
  EXPECT_EQ(lista.Count(), 0);
  // Leaves time for a further question to arrive, so that the count request is seen to be the last
  // one.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(uno.Recibidas().back(), "$PMLR,58,01,0000,039D");
}

TEST_F(MLR, LoggerNamesAreCutPaddedAndCannotCarryACommand) {
  devtest::DispositivoPty d;
  LoggerMLR logger;
  logger.Arranca(d);
  Abre(d, 57600);
  TProtocolo_Log_It logit;
  const std::pair<const char*, const char*> casos[] = {
      {"ABC", "ABC      "},
      {"ALONGERNAME", "ALONGERNA"},
      {"X,\r\n$PMLR,99,00,02B5", "XPMLR9900"},
  };
  // Names come out nine characters long. Characters that would break the sentence go before the
  // cut: the third name loses its commas, line end and "$", leaving "XPMLR990002B5", and is then
  // cut to "XPMLR9900".
  for (const auto& [nombre, enviado] : casos) logit.Pon_Nombre_Dispositivo(DString(nombre), puerto_);
  logit.Borra_Tracks(puerto_);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> nombres;
  int borrados = 0;
  for (const std::string& l : logger.Recibidas()) {
    if (l.rfind("$PMLR,IDGPS,01,", 0) == 0) nombres.push_back(l);
    if (l == "$PMLR,99,00,02B5") ++borrados;
  }
  ASSERT_EQ(nombres.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(nombres[i], std::string("$PMLR,IDGPS,01,") + casos[i].second + ",-------,*00");
  // The one erase command is that of Borra_Tracks. A name that got through as a command of its own
  // would make it two.
  EXPECT_EQ(borrados, 1);
}

TEST_F(MLR, NmeaTrackDownloadEndsWhenTheListStartsAgain) {
  // The receiver's field: TRnnnn, validity, altitude, time and date.
  const auto punto = [](int n) {
    char campo[64];
    // Seconds wrap at 60, so points 0 and 60 carry the same time. The 250-point track below must
    // keep them all the same, so points are told apart by their TR number. The altitude is 800 +
    // n.
    std::snprintf(campo, sizeof campo, "TR%04d A %06d 1030%02d 140302", n, 800 + n, n % 60);
    return Nmea(std::string("GPWPL,4630.000,N,00715.000,E,") + campo);
  };
  struct Caso {
    std::vector<int> numeros;
    int puntos;
    std::string error;
  } casos[] = {{{0, 1, 2, 0, 1}, 3, ""}, {{0, 1, 3}, 2, std::string(LanguageText("Comunicaciones", 126).Text())}};
  std::vector<int> largo;
  for (int i = 0; i < 250; ++i) largo.push_back(i);
  largo.push_back(0);
  for (Caso& c : casos) {
    devtest::DispositivoPty d;
    LoggerMLR logger;
    // An ordinary waypoint comes before the track. Its name does not have the TRnnnn form, so it
    // must not be counted as a point.
    logger.sentencias_nmea.push_back(Nmea("GPWPL,4630.000,N,00715.000,E,HOME  Acomment"));
    for (int n : c.numeros) logger.sentencias_nmea.push_back(punto(n));
    logger.Arranca(d);
    Abre(d, 4800);
    TProtocolo_MLR_Nmea nmea;
    VectorI<TVolGPS> tracks(1, 1, true);
    const std::string e = devtest::Texto_Error([&] { nmea.Descarga_Tracks(nullptr, tracks, puerto_, cancel_); }, true);
    // In the first case the return to 0 ends the track normally with 3 points. In the second the
    // jump from 1 to 3 is an error, and the 2 points before it remain. Without an error there is
    // no "|", find gives npos, and the empty text is compared whole.
    EXPECT_EQ(e.substr(0, e.find('|')), c.error);
    EXPECT_EQ(tracks.At(0)->Num_Puntos(), c.puntos);
  }
  devtest::DispositivoPty d;
  LoggerMLR logger;
  for (int n : largo) logger.sentencias_nmea.push_back(punto(n));
  logger.Arranca(d);
  Abre(d, 4800);
  TProtocolo_MLR_Nmea nmea;
  VectorI<TVolGPS> tracks(1, 1, true);
  nmea.Descarga_Tracks(nullptr, tracks, puerto_, cancel_);
  ASSERT_EQ(tracks.At(0)->Num_Puntos(), 250);
  const TPuntVol& p = *tracks.At(0)->puntos.At(249);
  EXPECT_FLOAT_EQ(p.Altura(), 1049.0f);
  EXPECT_NEAR(p.posicion.lat, 46.5, 1e-9);
}

TEST_F(MLR, WaypointsGoAsSafeSentencesAndAreReadBackInBinary) {
  devtest::DispositivoPty d;
  LoggerMLR logger;
  // What the logger will give back when the upload is checked. The names are in capitals while
  // "Casa" and "Pico 1" are sent, and the upload still has to pass.
  logger.balizas = devtest::RegistroBalizaMLR("CASA", 46.5, 7.25, 12000) + devtest::RegistroBalizaMLR("PICO 1", 46.6, 7.3, 0);
  logger.num_balizas = 2;
  logger.Arranca(d);
  Abre(d, 38400);
  puerto_.identificacion = "SP24XC 2.70";
  TProtocoloMLR mlr;
  TBalizas enviadas;
  const char* nombres[] = {"Casa", "Pico 1"};
  const double lats[] = {46.5, 46.6}, lons[] = {7.25, 7.3};
  for (int i = 0; i < 2; ++i) {
    auto* b = new TBaliza();
    b->nombre = nombres[i];
    // The comment tries to end the sentence early and add an erase command. Comma, asterisk, line
    // end and "$" have to go, so "abc" appears in one piece in each waypoint sentence.
    b->comentario = "a,b*c\r\n$PMLR,99,00,02B5";
    b->posicion.lat = lats[i];
    b->posicion.lon = lons[i];
    enviadas.Anyade_Baliza(b);
  }
  mlr.Envia_Balizas(&grabador_, enviadas, puerto_, cancel_);
  int wpl = 0;
  for (const std::string& l : logger.Recibidas()) {
    EXPECT_EQ(l.find("$PMLR,99"), std::string::npos) << l;
    if (l.rfind("$GPWPL,", 0) == 0) {
      ++wpl;
      EXPECT_NE(l.find("abc"), std::string::npos) << l;
    }
  }
  EXPECT_EQ(wpl, 2);
  // The waypoints are read back in a binary transfer at 38400, the port's configured rate.
  EXPECT_TRUE(Contiene(logger.Recibidas(), "$PMLR,24,02,0301,039B"));

  // A waypoint the receiver did not keep fails the upload.
  devtest::DispositivoPty d2;
  LoggerMLR olvida;
  // Keeps the first record, 22 bytes, so that "PICO 1" is missing when the logger is read back.
  olvida.balizas = logger.balizas.substr(0, 22);
  olvida.num_balizas = 1;
  olvida.Arranca(d2);
  TPuertoCom puerto2;
  ASSERT_TRUE(puerto2.Open_Device(d2.Ruta().c_str(), 4800, true));
  puerto2.baudios_config = 38400;
  EXPECT_NE(devtest::Texto_Error([&] { mlr.Envia_Balizas(nullptr, enviadas, puerto2, cancel_); }, true), "");
  // A waypoint transfer only runs at 19200 or 38400 baud.
  TProtocolo_Log_It logit;
  TBalizas nada;
  // The port is still configured for 38400, so the refusal comes from the Log-It class and not
  // from the port's setting.
  EXPECT_EQ(devtest::Texto_Error([&] { logit.Descarga_Balizas(nullptr, nada, puerto_, cancel_); }, true), "NOP|");
}

TEST_F(MLR, RoutesTravelAsWaypointAndRouteSentences) {
  devtest::DispositivoPty d;
  LoggerMLR logger;
  const char* wpl[] = {"GPWPL,4630.000,N,00715.000,E,AAA   Afirst", "GPWPL,4631.000,N,00716.000,E,BBB   Asecond--",
                       "GPWPL,4632.000,N,00717.000,E,CCC   Athird---"};
  logger.Arranca(d);
  Abre(d, 4800);
  // The receiver in its waypoint and route mode sends its lists by itself.
  std::string lista;
  for (const char* w : wpl) lista += Nmea(w);
  // One route spread over two sentences, with empty fields filling the unused places. The first
  // waypoint sent again marks the list starting over, which lets the download end.
  lista += Nmea("GPRTE,2,1,C,01,AAA,BBB,,,") + Nmea("GPRTE,2,2,C,01,CCC,,,,") + Nmea(wpl[0]);
  ASSERT_TRUE(d.Escribe(lista));
  TProtocoloMLR mlr;
  VectorI<TRuta> rutas(1, 1, true);
  mlr.Descarga_Rutas(nullptr, rutas, puerto_, cancel_);
  ASSERT_EQ(rutas.Count(), 1);
  ASSERT_EQ(rutas.At(0)->Num_Balizas(), 3);
  // Waypoint 2 comes from the second route sentence, so the parts are joined in order and the
  // empty fields add nothing.
  EXPECT_STREQ(rutas.At(0)->Retorna_Baliza(2)->nombre.Text(), "CCC");

  // Seven waypoints: seven waypoint sentences, then two route sentences.
  TRuta ruta;
  for (int i = 0; i < 7; ++i) {
    auto* b = new TBaliza();
    b->nombre.Format("R%d", i);
    b->posicion.lat = 45 + i * 0.01;
    b->posicion.lon = 6;
    ruta.Anyade_Baliza(b);
  }
  mlr.Envia_Rutas(&grabador_, ruta, puerto_, cancel_);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<std::string> enviadas;
  // Keeps the NMEA sentences, leaving out the "$PMLR" commands, and cuts each at its checksum.
  for (const std::string& l : logger.Recibidas())
    if (l.rfind("$GP", 0) == 0) enviadas.push_back(l.substr(0, l.find('*')));
  ASSERT_EQ(enviadas.size(), 9u);
  EXPECT_EQ(enviadas[7], "$GPRTE,2,1,C,01,R0,R1,R2,R3,R4");
  // Five names fit in a sentence, so the last one carries the remaining two and is not filled up
  // with empty fields.
  EXPECT_EQ(enviadas[8], "$GPRTE,2,2,C,01,R5,R6");
  // The progress range counts sentences, not waypoints: 7 + 2 = 9.
  EXPECT_EQ(grabador_.De(MSG_COMM_PROGRESO_RANGO).back().wparam, 9u);
}

}  // namespace
