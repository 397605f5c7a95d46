// The data file class against plain C++ and C reading of the same files:
//  - text: 100 MB of NMEA-like lines through the field readers, against
//    std::getline with a std::string_view split and std::from_chars; the same
//    file opened as a text of the older formats too (kLegacyText: the content is
//    checked to be UTF-8 first, and, being ASCII, then read as it is);
//  - binary: 10 million int32 and double values through the typed readers,
//    against a plain fread loop.
// The files are made in /tmp on first use. Each side runs several times (the
// machine may be busy) and the ratios of the best times (reference time / our
// time, so above 1 means faster than the reference) are printed at the end.
// Before timing, both sides' values (sums of the numbers, the texts' bytes and a
// digest of their contents, lines) are compared: they must be equal. A text field
// of the data file class keeps the separators that follow it (its callers trim
// what they need); ours trims each text, as they do, the split reference has none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "services/fichero.h"

namespace {

const char* kTextPath = "/tmp/tarvolin_bench_nmea.txt";
const char* kBinPath = "/tmp/tarvolin_bench_values.bin";
constexpr int kPairs = 5000000;  // 10 million values

void MakeText() {
  if (std::FILE* f = std::fopen(kTextPath, "rb")) {
    std::fclose(f);
    return;
  }
  std::FILE* f = std::fopen(kTextPath, "wb");
  char line[160];
  long written = 0;
  for (int i = 0; written < 100L * 1000 * 1000; ++i) {
    const int n = std::snprintf(line, sizeof line,
                                "GPGGA %06d %.3f N %09.3f E 1 %02d %.1f %.1f M %.1f M\r\n",
                                i % 235959, 4807.038 + i % 100 * 0.001, 1131.0 + i % 50 * 0.01,
                                4 + i % 9, 0.5 + i % 20 * 0.1, 545.4 + i % 300, 46.9);
    std::fwrite(line, 1, static_cast<size_t>(n), f);
    written += n;
  }
  std::fclose(f);
}

void MakeBinary() {
  if (std::FILE* f = std::fopen(kBinPath, "rb")) {
    std::fclose(f);
    return;
  }
  TFicheroQJX f;
  f.Abre(kBinPath, TFicheroQJX::kWrite | TFicheroQJX::kBinary);
  for (int i = 0; i < kPairs; ++i) f.WriteInt(i * 7).WriteDouble(i * 0.25);
  f.Close();
}

// What a side read: the sum of every line's numbers (in the same order on both
// sides), the bytes of its texts and the lines; for the binary file the sums
// of the integers and of the doubles.
struct Leido {
  double sum = 0;
  int64_t isum = 0;
  long texts = 0, lines = 0;
  uint64_t digest = 0;  // of the texts' contents, when asked for (not timed)
  bool operator==(const Leido&) const = default;

  void Text(const char* t, size_t n, bool with_digest) {
    texts += static_cast<long>(n);
    if (!with_digest) return;
    // FNV-1a over the bytes, each text ended by a NUL.
    for (size_t i = 0; i <= n; ++i) digest = (digest ^ static_cast<unsigned char>(i < n ? t[i] : 0)) * 1099511628211u;
  }
};

Leido OurText(int flags, bool with_digest = false) {
  TFicheroQJX f;
  f.Abre(kTextPath, TFicheroQJX::kRead | TFicheroQJX::kText | flags);
  DString id, hemi1, hemi2, unit1, unit2;
  int32_t time = 0, fix = 0, sats = 0;
  double lat = 0, lon = 0, hdop = 0, alt = 0, geoid = 0;
  Leido r;
  for (;;) {
    f.ReadString(id);
    if (id.IsEmpty()) break;
    f.ReadInt32(time).ReadDouble(lat).ReadString(hemi1).ReadDouble(lon).ReadString(hemi2);
    f.ReadInt32(fix).ReadInt32(sats).ReadDouble(hdop).ReadDouble(alt).ReadString(unit1);
    f.ReadDouble(geoid).ReadString(unit2);
    r.sum += lat + lon + hdop + alt + geoid + time + fix + sats;
    for (DString* t : {&id, &hemi1, &hemi2, &unit1, &unit2}) {
      t->TrimBlanks();
      r.Text(t->Text(), static_cast<size_t>(t->Length()), with_digest);
    }
    ++r.lines;
  }
  return r;
}

Leido ReferenceTextRead(bool with_digest = false) {
  // The stream reads through a buffer as large as the data file class uses.
  alignas(64) static char buffer[65536];
  std::ifstream in;
  in.rdbuf()->pubsetbuf(buffer, sizeof buffer);
  in.open(kTextPath, std::ios::binary);
  std::string line;
  std::string_view fields[16];
  Leido r;
  while (std::getline(in, line)) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
    int n = 0;
    while (!rest.empty() && n < 16) {
      const size_t blank = rest.find(' ');
      fields[n++] = rest.substr(0, blank);
      if (blank == std::string_view::npos) break;
      rest.remove_prefix(blank + 1);
    }
    if (n < 13) continue;
    int ints[3] = {};
    double reals[5] = {};
    const int int_at[3] = {1, 6, 7};
    const int real_at[5] = {2, 4, 8, 9, 11};
    for (int k = 0; k < 3; ++k)
      std::from_chars(fields[int_at[k]].data(), fields[int_at[k]].data() + fields[int_at[k]].size(), ints[k]);
    for (int k = 0; k < 5; ++k)
      std::from_chars(fields[real_at[k]].data(), fields[real_at[k]].data() + fields[real_at[k]].size(), reals[k]);
    // The five texts are kept, as the readers above keep theirs.
    const std::string id(fields[0]), h1(fields[3]), h2(fields[5]), u1(fields[10]), u2(fields[12]);
    r.sum += reals[0] + reals[1] + reals[2] + reals[3] + reals[4] + ints[0] + ints[1] + ints[2];
    for (const std::string* t : {&id, &h1, &h2, &u1, &u2}) r.Text(t->data(), t->size(), with_digest);
    ++r.lines;
  }
  return r;
}

Leido OurBinary() {
  TFicheroQJX f;
  f.Abre(kBinPath, TFicheroQJX::kRead | TFicheroQJX::kBinary);
  Leido r;
  int32_t i = 0;
  double d = 0;
  for (int k = 0; k < kPairs; ++k) {
    f.ReadInt32(i).ReadDouble(d);
    r.isum += i;
    r.sum += d;
  }
  return r;
}

Leido ReferenceBinaryRead() {
  std::FILE* f = std::fopen(kBinPath, "rb");
  Leido r;
  int32_t i = 0;
  double d = 0;
  for (int k = 0; f != nullptr && k < kPairs; ++k) {
    if (std::fread(&i, 4, 1, f) != 1 || std::fread(&d, 8, 1, f) != 1) break;
    r.isum += i;
    r.sum += d;
  }
  if (f != nullptr) std::fclose(f);
  return r;
}

template <class Read>
void Time(benchmark::State& state, Read read) {
  for (auto _ : state) {
    const Leido r = read();
    benchmark::DoNotOptimize(r);
    state.counters["lines"] = static_cast<double>(r.lines);
  }
}

void OursText(benchmark::State& state) { Time(state, [] { return OurText(0); }); }
void OursTextLegacy(benchmark::State& state) { Time(state, [] { return OurText(TFicheroQJX::kLegacyText); }); }
void ReferenceText(benchmark::State& state) { Time(state, [] { return ReferenceTextRead(); }); }
void OursBinary(benchmark::State& state) { Time(state, OurBinary); }
void ReferenceBinary(benchmark::State& state) { Time(state, ReferenceBinaryRead); }

// Both sides read the same values from each file before anything is timed.
bool SameValues() {
  MakeText();
  MakeBinary();
  const Leido t = ReferenceTextRead(true), b = ReferenceBinaryRead();
  const Leido o = OurText(0, true), l = OurText(TFicheroQJX::kLegacyText, true);
  const bool same = o == t && l == t && OurBinary() == b;
  std::fprintf(same ? stdout : stderr,
               "values compared: %ld lines, %ld text bytes (ours %ld, legacy %ld), text digests %s, %d binary "
               "pairs: %s\n",
               t.lines, t.texts, o.texts, l.texts, o.digest == t.digest && l.digest == t.digest ? "equal" : "differ",
               kPairs, same ? "equal" : "they differ, not timed");
  return same;
}

BENCHMARK(OursText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(OursTextLegacy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(ReferenceText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(OursBinary)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(ReferenceBinary)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// Keeps each benchmark's best real time to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const auto [it, added] = best_.emplace(r.run_name.function_name, r.GetAdjustedRealTime());
      if (!added) it->second = std::min(it->second, r.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Ratios() const {
    auto ratio = [this](const char* ref, const char* ours) {
      const auto a = best_.find(ref), b = best_.find(ours);
      if (a == best_.end() || b == best_.end() || b->second <= 0) return;
      std::printf("ratio of best times %s / %s = %.2f\n", ref, ours, a->second / b->second);
    };
    ratio("ReferenceText", "OursText");
    ratio("ReferenceText", "OursTextLegacy");
    ratio("ReferenceBinary", "OursBinary");
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!SameValues()) return 1;
  // The repetitions of both sides are interleaved, so that a change in the
  // machine's load falls on both (a flag given on the command line wins).
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratios();
  benchmark::Shutdown();
  return 0;
}
