// Every value of a 1,000,000-record attribute table (three text columns, two
// number columns, 68-byte records) read in record order: texts as trimmed
// text, numbers as doubles. The reference: shapelib's DBFReadStringAttribute
// and DBFReadDoubleAttribute over the same file.
// Prints shapelib time / our time (>= 1: ours as fast or faster).
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "vector/parser_dbf.h"

namespace {

// Builds a dBASE table in /tmp, walks it with TParserDBF and with shapelib, and times the two
// walks. Each reader opens the file itself and returns a Suma, so opening and header parsing count
// in the times, and the same functions serve the check and the benchmarks. main must write the
// table before either reader runs, and deletes it on both ways out.
constexpr int kRegistros = 1000000;
const char* kFichero = "/tmp/bench_dbf_1m.dbf";

struct Col {
  const char* nombre;
  char tipo;
  int ancho, decimales;
};
// The widths set the header and record lengths, but Escribe_Tabla formats the records by hand: a
// change here needs the same change in its format strings.
const Col kCols[] = {{"NAME", 'C', 24, 0}, {"CAPITAL", 'C', 1, 0}, {"STATE", 'C', 16, 0},
                     {"POPULATION", 'N', 11, 0}, {"ELEV", 'N', 10, 2}};

// Written once per run: a dBASE III table as shapelib writes one.
void Escribe_Tabla() {
  std::ofstream f(kFichero, std::ios::binary);
  // Starts at 1 for the deletion flag that leads each record: 1 + 24 + 1 + 16 + 11 + 10 = 63
  // bytes.
  int long_registro = 1;
  for (const Col& c : kCols) long_registro += c.ancho;
  const int n = sizeof kCols / sizeof kCols[0];
  const int cabecera = 32 + 32 * n + 1;
  std::string h(32, '\0');
  h[0] = 3;
  h[1] = 125;
  h[2] = 1;
  h[3] = 1;
  // The record count goes low byte first: 1,000,000 is 0x000F4240, stored as 40 42 0F 00.
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(kRegistros >> (8 * i));
  h[8] = static_cast<char>(cabecera & 0xFF);
  h[9] = static_cast<char>(cabecera >> 8);
  h[10] = static_cast<char>(long_registro & 0xFF);
  h[11] = static_cast<char>(long_registro >> 8);
  for (const Col& c : kCols) {
    std::string d(32, '\0');
    // A name has 11 bytes with its closing zero, so POPULATION, 10 letters long, just fits before
    // the type.
    for (size_t i = 0; c.nombre[i] != 0; ++i) d[i] = c.nombre[i];
    d[11] = c.tipo;
    d[16] = static_cast<char>(c.ancho);
    d[17] = static_cast<char>(c.decimales);
    h += d;
  }
  h += '\x0D';
  f << h;
  std::string r;
  char buf[64];
  for (int i = 0; i < kRegistros; ++i) {
    // The leading space is the deletion flag (a live record); the other 24 characters fill NAME
    // exactly.
    std::snprintf(buf, sizeof buf, " Town number %-12d", i);
    r.assign(buf);
    r += (i % 7 == 0) ? 'Y' : 'N';
    std::snprintf(buf, sizeof buf, "%-16s", (i % 3 == 0) ? "Nuevo Leon" : "Baja California");
    r += buf;
    // LL avoids int overflow: 999,999 * 7919 is about 7.9 billion.
    std::snprintf(buf, sizeof buf, "%11lld", (i * 7919LL) % 20000000);
    r += buf;
    std::snprintf(buf, sizeof buf, "%10.2f", (i % 90000) * 0.05 - 400.0);
    r += buf;
    f << r;
  }
  f << '\x1A';
}

struct Suma {
  double numeros = 0;
  size_t letras = 0;
  // Stays false when the file cannot be opened, so main does not take two empty sums for
  // agreement.
  bool ok = false;
};

Suma Lee_Nuestro() {
  Suma s;
  TParserDBF t;
  DString error, texto;
  if (!t.ReadDbfHeader(kFichero, error)) return s;
  const int campos = t.Num_Campos();
  for (int r = 0; r < t.DbfRecordCount(); ++r)
    for (int c = 0; c < campos; ++c) {
      t.ReadDbfField(r, c, texto);
      if (t.Campo(c)->Es_Numerico()) s.numeros += texto.ToDouble();
      else s.letras += static_cast<size_t>(texto.Length());
    }
  s.ok = true;
  return s;
}

Suma Lee_Shapelib() {
  Suma s;
  DBFHandle h = DBFOpen(kFichero, "rb");
  if (h == nullptr) return s;
  const int campos = DBFGetFieldCount(h), n = DBFGetRecordCount(h);
  std::vector<bool> numerico;
  for (int c = 0; c < campos; ++c) {
    int ancho = 0, decimales = 0;
    char nombre[12];
    const DBFFieldType tipo = DBFGetFieldInfo(h, c, nombre, &ancho, &decimales);
    numerico.push_back(tipo == FTInteger || tipo == FTDouble);
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < campos; ++c) {
      // The returned text sits in shapelib's own buffer, which later reads reuse, so it is
      // measured at once.
      if (numerico[static_cast<size_t>(c)]) s.numeros += DBFReadDoubleAttribute(h, r, c);
      else s.letras += std::char_traits<char>::length(DBFReadStringAttribute(h, r, c));
    }
  DBFClose(h);
  s.ok = true;
  return s;
}

void BM_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Lee_Nuestro());
}

void BM_Shapelib(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Lee_Shapelib());
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shapelib)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Escribe_Tabla();
  // Both readers must see the same table.
  const Suma a = Lee_Nuestro(), b = Lee_Shapelib();
  // The doubles can be compared exactly because both readers add the same values in the same
  // order.
  if (!a.ok || !b.ok || a.numeros != b.numeros || a.letras != b.letras) {
    std::fprintf(stderr, "the readers disagree: %.2f/%zu against shapelib's %.2f/%zu\n", a.numeros, a.letras,
                 b.numeros, b.letras);
    std::remove(kFichero);
    return 1;
  }
  const int r = bench::RunWithRatios(argc, argv, {{"BM_Ours", "BM_Shapelib"}});
  std::remove(kFichero);
  return r;
}
