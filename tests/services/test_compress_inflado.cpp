// Our block inflation against zlib itself: it accepts and refuses the same
// streams as zlib's uncompress, producing the same bytes.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "services/compress.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps the low bits of each draw: 6 bits give values 0 to 63, which leaves the coder something to
// shrink. The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes
// everywhere.
Bytes Aleatorios(std::size_t n, unsigned semilla, int bits = 8) {
  std::mt19937 g(semilla);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(g() & ((1u << bits) - 1));
  return b;
}

Bytes Comprime(const Bytes& b, int nivel) {
  // compressBound is the worst case for this input; compress2 then replaces n with the real
  // length, to which the vector is cut.
  uLongf n = compressBound(static_cast<uLong>(b.size()));
  Bytes z(n);
  EXPECT_EQ(compress2(z.data(), &n, b.data(), static_cast<uLong>(b.size()), nivel), Z_OK);
  z.resize(n);
  return z;
}

// What zlib's uncompress makes of the stream with this room: ok and the bytes.
bool Zlib(const Bytes& z, std::size_t capacidad, Bytes& salida) {
  salida.assign(capacidad, 0);
  uLongf n = static_cast<uLongf>(capacidad);
  const bool ok = uncompress(salida.data(), &n, z.data(), static_cast<uLong>(z.size())) == Z_OK;
  salida.resize(ok ? n : 0);
  return ok;
}

TEST(Inflado, InflaComoUncompress) {
  // The noise is 3 x 65536 bytes, more than one stored block can hold (65535), so level 0 has to
  // chain several blocks.
  const Bytes ruido = Aleatorios(196608, 7, 6), repetido(70000, 0x5A), corto = Aleatorios(3, 9);
  struct Caso {
    const char* nombre;
    const Bytes* datos;
    int nivel;  // 0: stored blocks
    long holgura;  // room beyond the bytes the stream gives (negative: too little)
  };
  const Caso casos[] = {
      {"noise, fastest", &ruido, 1, 0},     {"noise, best", &ruido, 9, 0},      {"noise, stored", &ruido, 0, 0},
      {"runs", &repetido, 6, 0},            {"room to spare", &ruido, 1, 1000}, {"one byte short", &ruido, 1, -1},
      {"runs, far too little", &repetido, 6, -60000}, {"three bytes", &corto, 6, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    const Bytes z = Comprime(*k.datos, k.nivel);
    // The sum is made in signed long because the slack can be negative: 70000 - 60000 leaves room
    // for 10000 bytes.
    const std::size_t capacidad = static_cast<std::size_t>(static_cast<long>(k.datos->size()) + k.holgura);
    Bytes esperado;
    const bool ok_zlib = Zlib(z, capacidad, esperado);
    // The extra last byte is a guard outside the room announced in escritos; it must still be 0xEE
    // afterwards, also when inflation is refused.
    Bytes salida(capacidad + 1, 0xEE);
    std::int64_t escritos = static_cast<std::int64_t>(capacidad);
    EXPECT_EQ(UncompressBuffer(z.data(), static_cast<std::int64_t>(z.size()), salida.data(), escritos), ok_zlib);
    EXPECT_EQ(salida[capacidad], 0xEE) << "wrote past the room";
    if (ok_zlib) {
      ASSERT_EQ(static_cast<std::size_t>(escritos), esperado.size());
      EXPECT_TRUE(std::equal(esperado.begin(), esperado.end(), salida.begin()));
    }
  }
}

TEST(Inflado, RechazaLoQueZlibRechaza) {
  const Bytes datos = Aleatorios(20000, 3, 5);
  const Bytes bueno = Comprime(datos, 6);
  // Returns a copy of the good stream with the bits of x flipped in byte i, so the cases do not
  // affect each other.
  auto cambia = [&](std::size_t i, std::uint8_t x) {
    Bytes z = bueno;
    z[i] ^= x;
    return z;
  };
  Bytes con_diccionario;
  {
    z_stream s{};
    ASSERT_EQ(deflateInit(&s, 6), Z_OK);
    const Bytef dic[] = "dictionary";
    // The dictionary must be set before the first deflate call. It marks the header as needing a
    // dictionary, which uncompress has no means to supply, so it refuses the stream.
    deflateSetDictionary(&s, dic, sizeof dic);
    // deflateBound is asked after the dictionary is set and gives enough room for a single
    // Z_FINISH call to reach the end of the stream.
    con_diccionario.resize(deflateBound(&s, static_cast<uLong>(datos.size())));
    s.next_in = const_cast<Bytef*>(datos.data());
    s.avail_in = static_cast<uInt>(datos.size());
    s.next_out = con_diccionario.data();
    s.avail_out = static_cast<uInt>(con_diccionario.size());
    ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    con_diccionario.resize(s.total_out);
    deflateEnd(&s);
  }
  // A zlib stream ends in a four-byte Adler-32 checksum. Dropping five bytes therefore also
  // removes the last byte of compressed data, while dropping two leaves half a checksum.
  Bytes cortado(bueno.begin(), bueno.end() - 5), sin_checksum(bueno.begin(), bueno.end() - 2);
  Bytes con_cola = bueno;
  con_cola.insert(con_cola.end(), {1, 2, 3, 4, 5});
  Bytes ventana_grande = bueno;
  ventana_grande[0] = 0x88;  // 64 KiB window: not a zlib stream
  // The second byte must make the header a multiple of 31, or the check would fail before the
  // window size matters. 0x8800 is 34816, with remainder 3, so the byte is 28 and 34844 = 31 x
  // 1124.
  ventana_grande[1] = static_cast<std::uint8_t>(31 - (0x88 * 256) % 31);
  struct Caso {
    const char* nombre;
    Bytes z;
    bool ok;
  };
  const Caso casos[] = {
      {"whole", bueno, true},
      {"bytes after the end", con_cola, true},
      {"checksum changed", cambia(bueno.size() - 1, 1), false},
      {"header check broken", cambia(1, 1), false},
      {"not deflate", cambia(0, 0x01), false},
      {"window too large", ventana_grande, false},
      {"preset dictionary", con_diccionario, false},
      {"data changed", cambia(bueno.size() / 2, 0x10), false},
      {"cut in the data", cortado, false},
      {"cut in the checksum", sin_checksum, false},
      {"empty", Bytes{}, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    Bytes esperado;
    const bool ok_zlib = Zlib(k.z, datos.size(), esperado);
    // The table's verdict is first held against zlib itself; our function is then compared with
    // zlib's answer.
    EXPECT_EQ(ok_zlib, k.ok);
    Bytes salida(datos.size());
    std::int64_t escritos = static_cast<std::int64_t>(salida.size());
    EXPECT_EQ(UncompressBuffer(k.z.data(), static_cast<std::int64_t>(k.z.size()), salida.data(), escritos), ok_zlib);
    if (ok_zlib) {
      EXPECT_EQ(salida, datos);
    }
  }
}

}  // namespace
