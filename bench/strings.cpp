// DString against the standard library on the same work: building a line by appends,
// formatting a double, and splitting receiver sentences into fields. Prints, for each
// pair, the reference time divided by ours (above 1: ours is faster). Before
// timing, both sides' texts are compared: they must be equal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratio_report.h"
#include "core/containers.h"
#include "core/dstring.h"
#include "core/dstring_parse.h"

namespace {

const char* const kPieces[] = {"$GPRMC", ",", "123519",    ",", "A",     ",", "4807.038", ",",
                               "N",      ",", "01131.000", ",", "E",     ",", "022.4",    ",",
                               "084.4",  ",", "230394",    ",", "003.1", ",", "W",        "*6A"};

const char* const kSentences[] = {
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
    "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74",
    "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39",
    "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48",
    "$PGRME,15.0,M,45.0,M,25.0,M*1C",
};

// The pieces as texts made at run time, as a program's fields are: neither side can
// have their lengths worked out by the compiler.
const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> pieces(std::begin(kPieces), std::end(kPieces));
  return pieces;
}

void DStringAppend(benchmark::State& state) {
  DString line;
  for (auto _ : state) {
    line.Clear();
    for (const std::string& p : Pieces()) line.Append(p.c_str());
    benchmark::DoNotOptimize(line.Text());
  }
}

void StdStringAppend(benchmark::State& state) {
  std::string line;
  for (auto _ : state) {
    line.clear();
    for (const std::string& p : Pieces()) line.append(p.c_str());
    benchmark::DoNotOptimize(line.data());
  }
}

const double kValues[] = {48.1173, -11.516666666, 545.4, 0.000123, 123456.789, -0.5, 3.14159265358979};

void DStringFormatDouble(benchmark::State& state) {
  DString s;
  size_t i = 0;
  for (auto _ : state) {
    s.Format("%.6f", kValues[i++ % 7]);
    benchmark::DoNotOptimize(s.Text());
  }
}

void SnprintfDouble(benchmark::State& state) {
  char buf[1000];
  size_t i = 0;
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%.6f", kValues[i++ % 7]);
    benchmark::DoNotOptimize(buf);
  }
}

// The same fixed-notation text through AppendDouble, which avoids printf.
void DStringAppendDouble(benchmark::State& state) {
  DString s;
  s.SetPrecision(6);
  size_t i = 0;
  for (auto _ : state) {
    s.Clear();
    s.AppendDouble(kValues[i++ % 7]);
    benchmark::DoNotOptimize(s.Text());
  }
}

void SplitFieldsSentences(benchmark::State& state) {
  Vector<DString> fields(30, 30);
  for (auto _ : state)
    for (const char* line : kSentences) {
      SplitFields(line, ",*", fields, -1, true);
      benchmark::DoNotOptimize(fields.Count());
    }
}

void TokenSplitterSentences(benchmark::State& state) {
  DString line;
  TokenSplitter tokens;
  for (auto _ : state)
    for (const char* text : kSentences) {
      line.Assign(text);  // the splitter cuts the text in place
      tokens.Split(line, ",*", -1, true);
      benchmark::DoNotOptimize(tokens.Token(0));
    }
}

void StringViewSplitter(benchmark::State& state) {
  std::vector<std::string_view> fields;
  fields.reserve(30);
  for (auto _ : state)
    for (std::string_view line : kSentences) {
      fields.clear();
      size_t start = 0;
      for (size_t cut; (cut = line.find_first_of(",*", start)) != std::string_view::npos; start = cut + 1)
        fields.push_back(line.substr(start, cut - start));
      fields.push_back(line.substr(start));
      benchmark::DoNotOptimize(fields.data());
    }
}

// The reference that, like SplitFields, gives every field a string of its own.
void StdStringSplitter(benchmark::State& state) {
  std::vector<std::string> fields;
  for (auto _ : state)
    for (std::string_view line : kSentences) {
      fields.clear();
      size_t start = 0;
      for (size_t cut; (cut = line.find_first_of(",*", start)) != std::string_view::npos; start = cut + 1)
        fields.emplace_back(line.substr(start, cut - start));
      fields.emplace_back(line.substr(start));
      benchmark::DoNotOptimize(fields.data());
    }
}

// The fields of a sentence as the std::string_view splitter cuts them.
std::vector<std::string> StdFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t cut; (cut = line.find_first_of(",*", start)) != std::string_view::npos; start = cut + 1)
    fields.emplace_back(line.substr(start, cut - start));
  fields.emplace_back(line.substr(start));
  return fields;
}

// Both sides' texts before anything is timed: the appended line, every value
// formatted both ways, and every sentence's fields through both splitters.
bool SameTexts() {
  int differ = 0;
  auto same = [&](const char* what, const std::string& ours, const std::string& ref) {
    if (ours == ref) return;
    std::fprintf(stderr, "%s: ours \"%s\", reference \"%s\"\n", what, ours.c_str(), ref.c_str());
    ++differ;
  };
  DString line;
  std::string std_line;
  for (const std::string& p : Pieces()) line.Append(p.c_str()), std_line.append(p);
  same("appended line", line.Text(), std_line);
  for (const double v : kValues) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    DString f, a;
    f.Format("%.6f", v);
    a.SetPrecision(6);
    a.AppendDouble(v);
    same("Format", f.Text(), buf);
    same("AppendDouble", a.Text(), buf);
  }
  Vector<DString> fields(30, 30);
  TokenSplitter tokens;
  for (const char* sentence : kSentences) {
    const std::vector<std::string> ref = StdFields(sentence);
    SplitFields(sentence, ",*", fields, -1, true);
    DString copy(sentence);
    tokens.Split(copy, ",*", -1, true);
    same("SplitFields count", std::to_string(fields.Count()), std::to_string(ref.size()));
    same("TokenSplitter count", std::to_string(tokens.Count()), std::to_string(ref.size()));
    for (int i = 0; i < static_cast<int>(ref.size()) && i < fields.Count() && i < tokens.Count(); ++i) {
      same("SplitFields field", fields[i].Text(), ref[static_cast<size_t>(i)]);
      same("TokenSplitter field", tokens.Token(i), ref[static_cast<size_t>(i)]);
    }
  }
  std::printf("texts compared: %s\n", differ == 0 ? "all equal" : "they differ, not timed");
  return differ == 0;
}

BENCHMARK(DStringAppend);
BENCHMARK(StdStringAppend);
BENCHMARK(DStringFormatDouble);
BENCHMARK(DStringAppendDouble);
BENCHMARK(SnprintfDouble);
BENCHMARK(SplitFieldsSentences);
BENCHMARK(TokenSplitterSentences);
BENCHMARK(StringViewSplitter);
BENCHMARK(StdStringSplitter);

}  // namespace

int main(int argc, char** argv) {
  if (!SameTexts()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"DStringAppend", "StdStringAppend"},
                               {"DStringFormatDouble", "SnprintfDouble"},
                               {"DStringAppendDouble", "SnprintfDouble"},
                               {"SplitFieldsSentences", "StdStringSplitter"},
                               {"SplitFieldsSentences", "StringViewSplitter"},
                               {"TokenSplitterSentences", "StringViewSplitter"}});
}
