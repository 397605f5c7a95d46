// MLP frames: the builder and text form against the format's own examples and an
// encoder written apart (tests/data/mlp_frames.py), the reader's kinds and
// messages on damaged buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "live/mlp_tramas.h"
#include "tests/common/test_env.h"

namespace {

// Takes the length from n, never from a terminator: a frame is binary and its second byte, the
// high half of the length, is already zero in the example. The string must hold at least n bytes.
std::vector<uint8_t> Bytes(const DString& s, int n) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(s.Text()), reinterpret_cast<const uint8_t*>(s.Text()) + n);
}

// Each pair of digits gives one byte, so "0A0B" gives 0A 0B. A last digit without a partner is
// dropped, and an empty string gives an empty vector, which is how a record without text arrives
// below.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Degrees become integers in hundred-thousandths: 41.5 gives 4150000. The fields not set here keep
// what a new TMLP_data holds, and the expected texts count on its input bytes being zero.
TMLP_data Registro(uint32_t t, double lat, double lon, int16_t alt) {
  TMLP_data r;
  r.tiempo = t;
  r.latitud = grados_a_MLP(lat);
  r.longitud = grados_a_MLP(lon);
  r.altitud = alt;
  return r;
}

// One record, identifier 7: the frame the format's description gives byte for byte.
const std::vector<uint8_t> kTramaEjemplo = {0x01, 0x00, 0x13, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x3F, 0x52, 0xF0, 0xFF, 0xFC, 0x91, 0x18, 0x00, 0x64, 0x65, 0x0F};

// The 24 bytes are the start byte, two for the length (0x13 = 19), the 19 of the body and two for
// checksum and end. The body is type, four-byte identifier and a 14-byte record: time, latitude,
// longitude, altitude, high byte first. For instance 00 3F 52 F0 is 4150000.
TEST(MlpTrama, OneRecordGivesTheDescribedFrameAndReadsBack) {
  const TMLP_data r = Registro(0, 41.5, -2.25, 100);
  DString trama, error;
  int n = 0;
  ASSERT_EQ(genera_trama_MLP(&r, 1, 7, trama, n, kTramaMLPPosiciones, error), 1) << error.Text();
  ASSERT_EQ(n, 24);
  EXPECT_EQ(Bytes(trama, n), kTramaEjemplo);

  uint32_t id = 0;
  int kind = 99;
  std::vector<TMLP_data> out;
  ASSERT_EQ(clasifica_respuesta_MLP(kTramaEjemplo.data(), 24, id, error, out, kind), 1) << error.Text();
  EXPECT_EQ(kind, kRespuestaBinaria);
  EXPECT_EQ(id, 7u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].latitud, 4150000);
  EXPECT_EQ(out[0].longitud, -225000);
  EXPECT_EQ(out[0].altitud, 100);
  // The test never sets a type in the record it builds; the 2 read back is the type byte of the
  // frame, its fourth.
  EXPECT_EQ(out[0].tipo, 2);
}

// Size is 14 bytes a record plus 10 around them: 72 x 14 + 10 = 1018 is accepted, 73 x 14 + 10 =
// 1032 is not. The refused call still reports in n the size it would have needed.
TEST(MlpTrama, SeventyTwoRecordsFillTheLargestFrameAndSeventyThreeOverflowBeforeAnyCut) {
  std::vector<TMLP_data> r(73, Registro(5, 1, 1, 1));
  DString trama("untouched"), error;
  int n = 0;
  ASSERT_EQ(genera_trama_MLP(r.data(), 72, 1, trama, n, kTramaMLPPosiciones, error), 1);
  EXPECT_EQ(n, 1018);
  // The successful call replaced the text, so it is set again; otherwise the last check could not
  // tell whether the refused call had written to it.
  trama = "untouched";
  EXPECT_EQ(genera_trama_MLP(r.data(), 73, 1, trama, n, kTramaMLPPosiciones, error), 0);
  EXPECT_EQ(n, 1032);
  EXPECT_STREQ(error.Text(), "Maximum paquet size overflow.");
  EXPECT_STREQ(trama.Text(), "untouched");
  // A batch whose body length would not fit 16 bits (4682 x 14 + 5 = 65553 is
  // 17 once cut) still overflows, on its full size.
  std::vector<TMLP_data> big(4682);
  EXPECT_EQ(genera_trama_MLP(big.data(), 4682, 1, trama, n, kTramaMLPPosiciones, error), 0);
  EXPECT_EQ(n, 65558);
  EXPECT_STREQ(error.Text(), "Maximum paquet size overflow.");
}

TEST(MlpTrama, RefusesWhatNoFrameCarries) {
  TMLP_data r = Registro(1, 1, 1, 1);
  DString trama, error;
  int n = 0;
  for (int tipo : {0, 1, 4, 5, 10, 11, 13, 255}) {
    // Cleared on each turn, so that a message left by the previous type cannot satisfy the check.
    error.Clear();
    EXPECT_EQ(genera_trama_MLP(&r, 1, 1, trama, n, tipo, error), 0) << tipo;
    EXPECT_FALSE(error.IsEmpty()) << tipo;
  }
  r.tipo = 6;  // no record type inside a mixed frame
  EXPECT_EQ(genera_trama_MLP(&r, 1, 1, trama, n, kTramaMLPMixta, error), 0);
  // The record's own type matters only to the mixed frame, which reads it for each record; the
  // plain text frame goes by the type passed as argument. Setting it lets the same overlong text
  // be refused by both routes.
  r.tipo = kTramaMLPTexto;
  std::memset(r.texto, 'a', sizeof r.texto);  // 257 characters, no terminator within
  EXPECT_EQ(genera_trama_MLP(&r, 1, 1, trama, n, kTramaMLPTexto, error), 0);
  EXPECT_EQ(genera_trama_MLP(&r, 1, 1, trama, n, kTramaMLPMixta, error), 0);
  r.texto[256] = '\0';  // 256 characters fit
  EXPECT_EQ(genera_trama_MLP(&r, 1, 1, trama, n, kTramaMLPTexto, error), 1) << error.Text();
  // Five bytes of framing (start, length, checksum, end), five of type and identifier, and 270 for
  // the record with its 256 characters.
  EXPECT_EQ(n, 5 + 5 + 270);
}

// After the prefix come identifier and time in ten digits each, hemisphere letter with seven
// digits of latitude or eight of longitude, and the signed altitude. So -0.5 degrees gives
// S0050000, and -12 gives -012. A single record has no '|', while with two each one ends in it and
// repeats the identifier.
TEST(MlpTexto, TheDescribedLineAndTheSeparatorsOfSeveralRecords) {
  const TMLP_data uno = Registro(12, -0.5, 3, -12);
  DString t;
  ASSERT_EQ(genera_texto_MLP(&uno, 1, 7, t, kTramaMLPPosiciones), 1);
  EXPECT_STREQ(t.Text(), "dtp=00000000070000000012S0050000E00300000-012");
  // A time above 2^31, like the largest identifier used below, would come out negative if it were
  // printed as a signed number.
  TMLP_data dos[2] = {uno, Registro(4000000000u, 0, 0, 8848)};
  // The integers are set directly, just under 90 and 180 degrees, to fill all the digits without
  // depending on the conversion from degrees.
  dos[1].latitud = 8999999;
  dos[1].longitud = -17999999;
  // The middle input stays zero, so "ab0001" shows the order of the three bytes, two lower-case
  // digits each.
  dos[1].entradas[0] = 0xAB;
  dos[1].entradas[2] = 0x01;
  ASSERT_EQ(genera_texto_MLP(dos, 2, 4294967295u, t, kTramaMLPPosiciones), 1);
  EXPECT_STREQ(t.Text(),
               "dtp=42949672950000000012S0050000E00300000-012|"
               "42949672954000000000N8999999W17999999+8848|");
  ASSERT_EQ(genera_texto_MLP(dos, 2, 1, t, kTramaMLPEntradas), 1);
  EXPECT_STREQ(t.Text(),
               "dio=00000000010000000012S0050000E00300000-012000000|"
               "00000000014000000000N8999999W17999999+8848ab0001|");
  for (int tipo : {3, 9, 12}) EXPECT_EQ(genera_texto_MLP(dos, 2, 1, t, tipo), 0) << tipo;
}

// Frames of the independent encoder: our reader gives its records back, and our
// builder gives its bytes.
TEST(MlpTrama, FramesOfAnIndependentEncoderReadBackAndMatchTheBuilder) {
  // The encoder prints one frame a line, with tabs between the frame in hex, the identifier, the
  // type and then its records. A record is ten values with commas: type, time, latitude,
  // longitude, altitude, state, three inputs and the text in hex.
  const std::string cmd = "python3 '" + testenv::FixtureDir() + "mlp_frames.py'";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string all;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  // popen succeeds even when the shell cannot find python3; that, or an error in the script, only
  // shows in the exit status, so it is checked before any line is parsed.
  ASSERT_EQ(::pclose(p), 0) << "the encoder failed";
  std::istringstream lines(all);
  std::string line;
  int frames = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string s; std::getline(fields, s, '\t');) f.push_back(s);
    ASSERT_GE(f.size(), 3u);
    SCOPED_TRACE("frame " + std::to_string(frames));
    const std::vector<uint8_t> bytes = FromHex(f[0]);
    const uint32_t id = static_cast<uint32_t>(std::stoul(f[1]));
    const int tipo = std::stoi(f[2]);
    std::vector<TMLP_data> esperado;
    for (size_t i = 3; i < f.size(); ++i) {
      std::vector<std::string> v;
      std::istringstream vs(f[i]);
      for (std::string s; std::getline(vs, s, ',');) v.push_back(s);
      // getline gives no last piece after a final comma, so a record with empty text splits into
      // nine. The resize puts the empty tenth back before v[9] is read.
      v.resize(10);
      TMLP_data r;
      r.tipo = static_cast<uint8_t>(std::stoi(v[0]));
      r.tiempo = static_cast<uint32_t>(std::stoul(v[1]));
      r.latitud = std::stoi(v[2]);
      r.longitud = std::stoi(v[3]);
      r.altitud = static_cast<int16_t>(std::stoi(v[4]));
      r.estado = static_cast<uint8_t>(std::stoi(v[5]));
      for (int k = 0; k < 3; ++k) r.entradas[k] = static_cast<uint8_t>(std::stoi(v[6 + k]));
      const std::vector<uint8_t> texto = FromHex(v[9]);
      // Only the characters are copied, without a terminator: the rest of the buffer stays as a
      // new record has it.
      if (!texto.empty()) std::memcpy(r.texto, texto.data(), texto.size());
      esperado.push_back(r);
    }
    uint32_t leido = 0;
    int kind = -5;
    DString error;
    std::vector<TMLP_data> out;
    ASSERT_EQ(clasifica_respuesta_MLP(bytes.data(), static_cast<int>(bytes.size()), leido, error, out, kind), 1)
        << error.Text();
    EXPECT_EQ(leido, id);
    ASSERT_EQ(out.size(), esperado.size());
    for (size_t i = 0; i < out.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      EXPECT_EQ(out[i].tipo, esperado[i].tipo);
      EXPECT_EQ(out[i].tiempo, esperado[i].tiempo);
      EXPECT_EQ(out[i].latitud, esperado[i].latitud);
      EXPECT_EQ(out[i].longitud, esperado[i].longitud);
      EXPECT_EQ(out[i].altitud, esperado[i].altitud);
      EXPECT_EQ(out[i].estado, esperado[i].estado);
      EXPECT_EQ(0, std::memcmp(out[i].entradas, esperado[i].entradas, 3));
      // The whole buffer is compared, so the reader must also leave the bytes after the text as
      // they are in a new record.
      EXPECT_EQ(0, std::memcmp(out[i].texto, esperado[i].texto, sizeof out[i].texto));
    }
    DString trama;
    int len = 0;
    ASSERT_EQ(genera_trama_MLP(esperado.data(), static_cast<int>(esperado.size()), id, trama, len, tipo, error), 1)
        << error.Text();
    EXPECT_EQ(Bytes(trama, len), bytes);
    ++frames;
  }
  // With no output the loop would check nothing and pass; the count makes a lost frame fail.
  EXPECT_EQ(frames, 14);
}

TEST(MlpLectura, DamagedFramesGiveTheirMessagesAndNoRecords) {
  struct Caso {
    const char* nombre;
    int posicion;   // byte changed (-1: none)
    uint8_t valor;
    int corte;      // bytes given (-1: all)
    const char* error;
  };
  // The expected messages fix the order of the checks. A type changed to 7 gives "NO CHK" and not
  // a complaint about the type, so the checksum is tested first. With 23 bytes the length still
  // announces 24; with 2 the length itself is missing.
  const Caso casos[] = {
      {"checksum", 22, 0x66, -1, "NO CHK"},
      {"a record byte", 12, 0x01, -1, "NO CHK"},
      {"end byte", 23, 0x0E, -1, "NO EOM"},
      {"type", 3, 0x07, -1, "NO CHK"},
      {"cut short", -1, 0, 23, "Incomplete frame"},
      {"only the start", -1, 0, 2, "Incomplete frame"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<uint8_t> b = kTramaEjemplo;
    if (c.posicion >= 0) b[static_cast<size_t>(c.posicion)] = c.valor;
    // The reader gets exactly the bytes given: ASan catches any read past them.
    std::vector<uint8_t> dado(b.begin(), c.corte < 0 ? b.end() : b.begin() + c.corte);
    // Three records and identifier 99 go in beforehand, so that any change made by a failed read
    // is visible.
    std::vector<TMLP_data> out(3);
    uint32_t id = 99;
    int kind = -5;
    DString error;
    EXPECT_EQ(clasifica_respuesta_MLP(dado.data(), static_cast<int>(dado.size()), id, error, out, kind), 0);
    EXPECT_STREQ(error.Text(), c.error);
    // The start byte alone settles the kind, even when just two bytes were given.
    EXPECT_EQ(kind, kRespuestaBinaria);
    EXPECT_EQ(out.size(), 3u) << "the list is left as it was";
    EXPECT_EQ(id, 99u);
  }
}

TEST(MlpLectura, ATypeWithoutRecordsAndRecordsCutShort) {
  // Builds a frame around a body (type, identifier, records) with a good checksum.
  const auto enmarca = [](std::vector<uint8_t> cuerpo) {
    // The length counts the body only, high byte first: 19 bytes give 00 13.
    std::vector<uint8_t> b = {0x01, static_cast<uint8_t>(cuerpo.size() >> 8), static_cast<uint8_t>(cuerpo.size())};
    b.insert(b.end(), cuerpo.begin(), cuerpo.end());
    uint8_t x = 0;
    // Starts at 1: the checksum covers the length and the body but not the start byte. For the
    // acknowledgement, 00 ^ 01 ^ 0A = 0B.
    for (size_t i = 1; i < b.size(); ++i) x ^= b[i];
    b.push_back(x);
    b.push_back(0x0F);
    return b;
  };
  struct Caso {
    std::vector<uint8_t> cuerpo;
    int resultado;
    const char* error;
    size_t registros;
  };
  const std::vector<uint8_t> id = {0, 0, 0, 9};
  const auto con = [&](uint8_t tipo, std::vector<uint8_t> resto) {
    std::vector<uint8_t> c = {tipo};
    c.insert(c.end(), id.begin(), id.end());
    c.insert(c.end(), resto.begin(), resto.end());
    return c;
  };
  const std::vector<uint8_t> pos(14, 0);
  std::vector<uint8_t> pos_y_uno = pos;
  pos_y_uno.push_back(1);
  // The cuts of type 2 fall inside different fields: 7 bytes end within the latitude, 10 within
  // the longitude, 13 within the altitude. Type 3 needs a fifteenth byte after the position. In
  // type 12 each record is preceded by its own type: 6 is refused as such, 4 is accepted and then
  // lacks its data. The acknowledgement has no identifier and still yields one record.
  const Caso casos[] = {
      {{0x0A}, 1, "", 1},                               // the acknowledgement
      {con(7, pos), 0, "NO TYPE MSG", 0},
      {{}, 0, "NO TYPE MSG", 0},                        // L = 0: no type at all
      {{0x02, 0, 0}, 0, "error data size not correct.", 0},
      {con(2, {}), 1, "", 0},                           // no records
      {con(2, std::vector<uint8_t>(7, 0)), 0, "error data size not correct (2).", 0},
      {con(2, std::vector<uint8_t>(10, 0)), 0, "error data size not correct (3).", 0},
      {con(2, std::vector<uint8_t>(13, 0)), 0, "error data size not correct (2).", 0},
      {con(3, pos), 0, "error data size not correct.", 0},
      {con(3, pos_y_uno), 1, "", 1},
      {con(12, {6}), 0, "CMP capsuled incorrect.", 0},
      {con(12, {4}), 0, "error data size not correct (2).", 0},
  };
  int i = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE("case " + std::to_string(i++));
    const std::vector<uint8_t> b = enmarca(c.cuerpo);
    // Starts with five records so that both outcomes show: a good frame replaces them, even with
    // an empty list, and a bad one leaves all five.
    std::vector<TMLP_data> out(5);
    uint32_t leido = 0;
    int kind = -5;
    DString error;
    EXPECT_EQ(clasifica_respuesta_MLP(b.data(), static_cast<int>(b.size()), leido, error, out, kind), c.resultado);
    if (c.resultado == 1) {
      EXPECT_EQ(out.size(), c.registros);
    } else {
      EXPECT_STREQ(error.Text(), c.error);
      EXPECT_EQ(out.size(), 5u);
    }
  }
  // The acknowledgement is the six bytes 01 00 01 0A 0B 0F.
  EXPECT_EQ(enmarca({0x0A}), (std::vector<uint8_t>{0x01, 0x00, 0x01, 0x0A, 0x0B, 0x0F}));
}

TEST(MlpLectura, BuffersThatAreNoBinaryFrameAreClassified) {
  struct Caso {
    std::string bytes;
    int kind;
    const char* error;
  };
  // None begins with 0x01, so the result is 0 even where a kind is recognised. The two-byte case
  // passes its length because a plain literal would end at the zero, and it shows that a 0x01 in
  // second place does not count as a start.
  const Caso casos[] = {
      {"12,$GPRMC,x", kRespuestaComas, "NO BOM. No NMEA"},
      {"$AVRMC,1,2", kRespuestaLaipac, "NO BOM. No Laipac"},
      {"#AVRMC", kRespuestaNinguna, "NO BOM. no protocol"},  // '#' is not above '#'
      {"hello!", kRespuestaExclamacion, "NO BOM. No NMEA"},
      {"HTTP/1.1 500 oops", kRespuestaNinguna, "NO BOM. no protocol"},
      {std::string("\0\x01", 2), kRespuestaNinguna, "NO BOM. no protocol"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.bytes);
    std::vector<uint8_t> b(c.bytes.begin(), c.bytes.end());
    std::vector<TMLP_data> out;
    uint32_t id = 0;
    int kind = -5;
    DString error;
    EXPECT_EQ(clasifica_respuesta_MLP(b.data(), static_cast<int>(b.size()), id, error, out, kind), 0);
    EXPECT_EQ(kind, c.kind);
    EXPECT_STREQ(error.Text(), c.error);
  }
}

// 0 means more bytes are needed and -1 that no frame starts here, which the first byte already
// decides. With three bytes the total is 3 + 19 + 2 = 24, so a caller can tell how much is still
// to come.
TEST(MlpLectura, TheFrameLengthIsKnownFromTheThirdByte) {
  EXPECT_EQ(bytes_trama_MLP(kTramaEjemplo.data(), 0), 0);
  EXPECT_EQ(bytes_trama_MLP(kTramaEjemplo.data(), 2), 0);
  EXPECT_EQ(bytes_trama_MLP(kTramaEjemplo.data(), 3), 24);
  const uint8_t otro[] = {'O', 'K'};
  EXPECT_EQ(bytes_trama_MLP(otro, 2), -1);
}

}  // namespace
