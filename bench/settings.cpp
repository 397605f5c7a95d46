// Start-up costs of the settings and the language texts:
//  - building the settings object over a store that holds every setting,
//    against a plain read of the settings file;
//  - loading data/idioma.def from its binary cache and from the definition file
//    (which also rewrites the cache), each against a plain read of the bytes it
//    loads; the cache must be several times faster than the definition.
// Files live in a private folder under /tmp. Ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/ratio_report.h"
#include "platform/settings_store.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

namespace fs = std::filesystem;

std::string g_dir;

std::string SettingsPath() { return g_dir + "full/settings.txt"; }
std::string CachePath() { return g_dir + "IDIOMA.FST"; }

// A settings file with a value for every stored setting, written in one go.
void MakeFullStore() {
  fs::create_directories(g_dir + "full");
  platform::SettingsStore empty(g_dir + "empty.txt");
  platform::SettingsStore secrets(g_dir + "secrets.txt");
  TConfig c(&empty, &secrets);
  std::map<std::string, std::map<std::string, std::string>> values;
  for (const auto& d : c.Variables()) {
    if (!d.variable->IsStored()) continue;
    DString text;
    d.variable->GetAsText(text);
    values[d.section][d.key] = text.Text();
  }
  for (const auto* list : c.Lists()) values[list->Section()][list->Key()] = "/a/b.trk,/c/d.wpt,,,,,,,,";
  std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
  for (const auto& [section, keys] : values) {
    out << '[' << platform::EscapeSettingText(section, "[]") << "]\n";
    for (const auto& [key, value] : keys)
      out << platform::EscapeSettingText(key, "=[#") << '=' << platform::EscapeSettingText(value) << '\n';
  }
}

std::string DefinitionPath() {
  TIdiomaDefGPS probe;
  return probe.DefinitionPath().Text();
}

void PlainRead(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    char buf[65536];
    size_t total = 0, n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
}

void ConfigFullStore(benchmark::State& state) {
  for (auto _ : state) {
    platform::SettingsStore store(SettingsPath());
    platform::SettingsStore secrets(g_dir + "secrets.txt");
    TConfig c(&store, &secrets);
    benchmark::DoNotOptimize(c.Datum.Value());
  }
}

void PlainReadSettings(benchmark::State& state) { PlainRead(state, SettingsPath()); }

void LanguageFromCache(benchmark::State& state) {
  {
    TIdiomaDefGPS first("idioma.def", CachePath().c_str());
    DString error;
    first.Configure(0, error);
  }
  for (auto _ : state) {
    TIdiomaDefGPS lang("idioma.def", CachePath().c_str());
    DString error;
    if (!lang.Configure(0, error)) state.SkipWithError("load failed");
  }
}

void PlainReadCache(benchmark::State& state) { PlainRead(state, CachePath()); }

void LanguageFromDefinition(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(CachePath().c_str());
    state.ResumeTiming();
    TIdiomaDefGPS lang("idioma.def", CachePath().c_str());
    DString error;
    if (!lang.Configure(0, error)) state.SkipWithError("load failed");
  }
}

void PlainReadDefinition(benchmark::State& state) { PlainRead(state, DefinitionPath()); }

BENCHMARK(ConfigFullStore)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainReadSettings)->Unit(benchmark::kMicrosecond);
BENCHMARK(LanguageFromCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainReadCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(LanguageFromDefinition)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainReadDefinition)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/tarvolin-bench-settings-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  g_dir = std::string(tmpl) + "/";
  setenv("TARVOLIN_CONFIG_DIR", (g_dir + "config").c_str(), 1);
  setenv("TARVOLIN_HOME", (g_dir + "home").c_str(), 1);
  MakeFullStore();
  const int rc = bench::RunWithRatios(argc, argv,
                                      {{"ConfigFullStore", "PlainReadSettings"},
                                       {"LanguageFromCache", "PlainReadCache"},
                                       {"LanguageFromDefinition", "PlainReadDefinition"},
                                       {"LanguageFromCache", "LanguageFromDefinition"}});
  std::error_code ec;
  fs::remove_all(g_dir, ec);
  return rc;
}
