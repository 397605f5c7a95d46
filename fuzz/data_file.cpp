// The data file class on any bytes, in text and in binary mode: every typed
// read either gives a value or sets the error text.
#include <cstdint>
#include <string>

#include "core/temps.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"

namespace {

void ReadText(TFicheroQJX& f) {
  DString s, line;
  int32_t i = 0;
  double d = 0;
  TTemps t;
  for (int round = 0; round < 64 && !f.HasError(); ++round) {
    f.ReadString(s).ReadInt32(i).ReadDouble(d).ReadTemps(t);
    f.ReadLine(line);
  }
}

void ReadBinary(TFicheroQJX& f) {
  char c;
  bool b;
  int16_t s;
  int32_t i;
  uint32_t u;
  long l;
  int64_t big;
  float fl;
  double d;
  TTemps t;
  DString text;
  for (int round = 0; round < 64 && !f.HasError(); ++round) {
    f.ReadChar(c).ReadBool(b).ReadShort(s).ReadInt32(i).ReadUInt32(u).ReadLong(l).ReadInt64(big);
    f.ReadFloat(fl).ReadDouble(d).ReadTemps(t);
    static const int kWidths[] = {1, 2, 4};
    f.SetStringLengthWidth(kWidths[round % 3]);
    f.ReadString(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  TFicheroQJXdatos text(TFicheroQJX::kRead | TFicheroQJX::kText, bytes, static_cast<int64_t>(size));
  ReadText(text);
  TFicheroQJXdatos binary(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes, static_cast<int64_t>(size));
  ReadBinary(binary);
  return 0;
}
