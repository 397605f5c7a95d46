// Our WAV reader against sox's reading of the same files: files sox writes, the
// same samples in the forms other writers use (the extensible header, extra and
// odd-sized chunks, a recording cut short), and files that are refused.
#include <gtest/gtest.h>

#include "live/lector_sonido.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/live/sonido_util.h"

namespace {

// The whole file through our reader, in small reads; false with the error.
bool LeeWav(const std::string& ruta, std::vector<int16_t>& muestras, platform::AudioFormat& formato, DString& error) {
  // The block is reused for each read and only its filled part is appended. Lee counts frames, one
  // sample per channel, so 250 frames of a stereo file add 500 samples.
  auto lector = Nuevo_Lector_Wav();
  if (!lector->Abre(ruta.c_str(), error)) return false;
  formato = lector->Formato();
  int16_t bloque[1000];
  long n;
  while ((n = lector->Lee(bloque, 1000, error)) > 0)
    muestras.insert(muestras.end(), bloque, bloque + n * formato.channels);
  // Zero is the end of the sound and a negative count is a failure. Samples read before a failure
  // stay in muestras, which is why the refusal test can check that there were none.
  return n == 0;
}

uint32_t Le32(const std::string& b, size_t p) {
  // Each byte goes through uint8_t first, since a char of 0x80 or more may be negative and would
  // smear ones over the higher bits. The top byte is widened to uint32_t before its shift, to keep
  // it out of the sign bit of an int.
  return static_cast<uint8_t>(b[p]) | static_cast<uint8_t>(b[p + 1]) << 8 | static_cast<uint8_t>(b[p + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[p + 3])) << 24;
}
// The inverse of Le32, lowest byte first: 36 becomes the bytes 24 00 00 00 in hexadecimal.
std::string Pon32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// sox's plain header is "RIFF" size "WAVE", "fmt " 16 bytes, then "data".
struct Partes {
  std::string fmt, datos;
};
Partes Trocea(const std::string& wav) {
  EXPECT_EQ(wav.substr(12, 4), "fmt ");
  const uint32_t tf = Le32(wav, 16);
  // The format's bytes start at 20, after 12 bytes of RIFF header and 8 of chunk header. With a
  // 16-byte format the data chunk starts at 36 and its samples at 44.
  const size_t d = 20 + tf;
  EXPECT_EQ(wav.substr(d, 4), "data");
  return {wav.substr(20, tf), wav.substr(d + 8, Le32(wav, d + 4))};
}
// The size counts "WAVE" and the chunks but not the 8 bytes before them, hence the 4.
std::string Riff(const std::string& trozos) { return "RIFF" + Pon32(static_cast<uint32_t>(4 + trozos.size())) + "WAVE" + trozos; }
std::string Trozo(const char* id, const std::string& datos) {
  std::string t = std::string(id, 4) + Pon32(static_cast<uint32_t>(datos.size())) + datos;
  // Chunks start at even offsets, so an odd one gets a pad byte that its size field leaves out:
  // "INFOabc" is written as size 7 and takes 8 bytes.
  if (datos.size() & 1) t += '\0';
  return t;
}

TEST(LectorWav, EqualsSoxReading) {
  if (!elemtest::HayHerramienta("sox")) MISSING_REFERENCE() << "sox not installed";
  struct Caso {
    const char* nombre;
    const char* opciones;  // sox's output options
    int rate, canales;
  } casos[] = {
      {"m16.wav", "-r 11025 -c 1 -b 16", 11025, 1},
      {"s16.wav", "-r 44100 -c 2 -b 16", 44100, 2},
      {"m8.wav", "-r 8000 -c 1 -b 8", 8000, 1},
      {"s8.wav", "-r 22050 -c 2 -b 8", 22050, 2},
      {"s16_48k.wav", "-r 48000 -c 2 -b 16", 48000, 2},
  };
  for (const Caso& c : casos) {
    const std::string ruta = elemtest::Temporal(c.nombre);
    elemtest::Ejecuta(std::string("sox -V1 -R -n ") + c.opciones + " '" + ruta + "' synth 0.3 sine 300-3000 sine 440 vol 0.7");
    std::vector<int16_t> nuestras;
    platform::AudioFormat f;
    DString error;
    ASSERT_TRUE(LeeWav(ruta, nuestras, f, error)) << c.nombre << ": " << error.Text();
    EXPECT_EQ(f.rate, c.rate) << c.nombre;
    EXPECT_EQ(f.channels, c.canales) << c.nombre;
    // Both sides read the one file just made, so the comparison does not depend on the exact tones
    // sox generated.
    EXPECT_EQ(nuestras, sonidotest::LecturaSox(ruta)) << c.nombre;
  }
}

TEST(LectorWav, OtherWritersFormsEqualSoxReading) {
  if (!elemtest::HayHerramienta("sox")) MISSING_REFERENCE() << "sox not installed";
  const std::string base = elemtest::Temporal("base.wav");
  elemtest::Ejecuta("sox -V1 -R -n -r 16000 -c 2 -b 16 '" + base + "' synth 0.2 sine 500 sine 700");
  const Partes p = Trocea(elemtest::LeeBytes(base));
  // The extensible header: 22 more bytes with the PCM subformat's identifier.
  std::string ext = p.fmt;
  ext[0] = '\xFE';
  ext[1] = '\xFF';
  // Explicit lengths are needed because the literals hold zero bytes, where a plain conversion to
  // std::string would stop. The 8 and 16 bytes are the 2-byte extension size and the 22 bytes it
  // counts, so a 16-byte format grows to 40.
  ext += std::string("\x16\x00\x10\x00\x03\x00\x00\x00", 8) +
         std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
  // The cut file keeps its 44 header bytes, half the data and 3 bytes more. The 0.2 s at 16000 Hz
  // are 3200 frames of 4 bytes, 12800 in all, so 6403 remain: 1600 whole frames and a torn one,
  // under a header that still announces 12800.
  struct Caso {
    const char* nombre;
    std::string bytes;
  } casos[] = {
      {"extensible.wav", Riff(Trozo("fmt ", ext) + Trozo("data", p.datos))},
      {"odd_chunks.wav", Riff(Trozo("LIST", "INFOabc") + Trozo("fmt ", p.fmt) + Trozo("junk", "x") + Trozo("data", p.datos))},
      {"cut_short.wav", Riff(Trozo("fmt ", p.fmt) + Trozo("data", p.datos)).substr(0, 44 + p.datos.size() / 2 + 3)},
  };
  for (const Caso& c : casos) {
    const std::string ruta = elemtest::Temporal(c.nombre);
    elemtest::EscribeBytes(ruta, c.bytes);
    std::vector<int16_t> nuestras;
    platform::AudioFormat f;
    DString error;
    ASSERT_TRUE(LeeWav(ruta, nuestras, f, error)) << c.nombre << ": " << error.Text();
    EXPECT_EQ(nuestras, sonidotest::LecturaSox(ruta)) << c.nombre;
    // Two empty readings would be equal too. Even the cut file has 3200 samples left, well over
    // this bound.
    EXPECT_GT(nuestras.size(), 1000u) << c.nombre;
  }
}

TEST(LectorWav, RefusesWhatItCannotPlay) {
  if (!elemtest::HayHerramienta("sox")) MISSING_REFERENCE() << "sox not installed";
  // The three hand-made formats followed by data each differ from the one in nodata.wav in a
  // single field, so the expected message can be traced to that field.
  struct Caso {
    const char* nombre;
    const char* opciones;  // sox's output options; null: the bytes below
    std::string bytes;
    const char* error;
  } casos[] = {
      {"b24.wav", "-r 8000 -c 1 -b 24", "", "not 8- or 16-bit PCM"},
      {"float.wav", "-r 8000 -c 1 -e float -b 32", "", "not 8- or 16-bit PCM"},
      {"alaw.wav", "-r 8000 -c 1 -e a-law", "", "not 8- or 16-bit PCM"},
      {"c3.wav", "-r 8000 -c 3 -b 16", "", "more than two channels"},
      {"empty.wav", nullptr, "", "Not a WAV file"},
      {"text.wav", nullptr, "RIFF but not a wave at all", "Not a WAV file"},
      {"nofmt.wav", nullptr, Riff(Trozo("data", "abcd")), "no format before its data"},
      {"nodata.wav", nullptr, Riff(Trozo("fmt ", std::string("\x01\x00\x01\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x02\x00\x10\x00", 16))),
       "no data"},
      {"zero_channels.wav", nullptr,
       Riff(Trozo("fmt ", std::string("\x01\x00\x00\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x02\x00\x10\x00", 16)) + Trozo("data", "ab")),
       "more than two channels"},
      {"bad_align.wav", nullptr,
       Riff(Trozo("fmt ", std::string("\x01\x00\x01\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x07\x00\x10\x00", 16)) + Trozo("data", "ab")),
       "format is damaged"},
      {"rate_zero.wav", nullptr,
       Riff(Trozo("fmt ", std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x80\x3E\x00\x00\x02\x00\x10\x00", 16)) + Trozo("data", "ab")),
       "sampling rate"},
  };
  for (Caso& c : casos) {
    const std::string ruta = elemtest::Temporal(c.nombre);
    if (c.opciones != nullptr)
      elemtest::Ejecuta(std::string("sox -V1 -R -n ") + c.opciones + " '" + ruta + "' synth 0.1 sine 440");
    else
      elemtest::EscribeBytes(ruta, c.bytes);
    std::vector<int16_t> m;
    platform::AudioFormat f;
    DString error;
    EXPECT_FALSE(LeeWav(ruta, m, f, error)) << c.nombre;
    // Only a part of the message is compared, so its wording around that part may change.
    EXPECT_NE(std::string(error.Text()).find(c.error), std::string::npos) << c.nombre << ": " << error.Text();
    EXPECT_TRUE(m.empty()) << c.nombre;
  }
}

}  // namespace
