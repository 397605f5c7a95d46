// Bad input never breaks the point readers: random bytes and mangled real lines go
// through the point, segment, PLT and extension readers (run under ASan and UBSan).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/geodesy/referencia.h"
#include "tracks/campo_punt_vol.h"
#include "tracks/punt_vol.h"

namespace {

// Takes five sample lines in turn, damages each with one to eight random edits and passes the
// result to every reader, then writes back whatever they stored. Most calls have no expected
// result and only need to finish without a crash or sanitizer report; the one value checked is the
// length of the written B line.
TEST(LineasFuzz, ReadersSurviveMangledLines) {
  geotest::CargaDatums();
  const std::string semillas[] = {
      "T  A 40.5000000000\xC2\xBAN 2.2500000000\xC2\xBA" "E 12-MAR-05 10:11:12 s 1234.5 0.0 0.0 0.0 0 -1000.0 -1.0 -1 -1 -1.0",
      "T  31T 430000.0 4484000.0 12-MAR-05 10:11:12 N 99999999999 1e308 -1e308 nan inf 3 4 5 6 7 8 9 10",
      "t 4294967295|name|99999999|-99999999|1e40",
      "40.5,2.25,1,3281,38423.4236111,12-Mar-05,10:10:00",
      "B1101355206343N00006198WA0058700558123-045",
  };
  // The fixed seed repeats the same sequence, so a failure can be reproduced.
  std::mt19937 rng(19);
  std::uniform_int_distribution<int> byte(0, 255), pos(0, 200);
  for (int i = 0; i < 4000; ++i) {
    std::string l = semillas[i % 5];
    const int cambios = 1 + i % 8;
    for (int c = 0; c < cambios; ++c) {
      // p may equal the length: inserting and erasing there are valid, and only the overwrite has
      // to skip it.
      const int p = pos(rng) % (static_cast<int>(l.size()) + 1);
      switch (rng() % 3) {
        case 0: if (p < static_cast<int>(l.size())) l[p] = static_cast<char>(byte(rng)); break;
        case 1: l.insert(l.begin() + p, static_cast<char>(byte(rng))); break;
        default: l.erase(p, rng() % 6); break;
      }
    }
    // A zero byte would end the C string early and hide the rest from the readers.
    for (char& ch : l)
      if (ch == '\0') ch = ' ';
    const DString d(l.c_str());
    TPuntVol a;
    a.Lee_Texto(d, i % 2);
    a.Lee_Tramo_Texto(d);
    a.Lee_PLT(d, i % 3 == 0, 0, i % 4 == 0 ? 10 : 21);
    DString s;
    a.Escribe_Texto(s, i % 2);
    TCampoPuntVol e;
    if (e.Lee_Entrada_I(l.c_str())) e.Lee_Valor_B(d);
    e.campo = 10;
    e.col_inicio = 36 + i % 40;
    e.col_fin = e.col_inicio + i % 30;
    e.Lee_Valor_B(d);
    DString b(d);
    e.Escribe_Valor_B(a.vario, b);
    EXPECT_EQ(b.Length(), e.col_fin);
  }
}

}  // namespace
