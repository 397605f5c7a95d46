// Flight instruments and Magellan receivers: a 50,000-point flight downloaded from
// the scripted instrument of the tests on a pseudo-terminal paced at 115200 baud
// (the reference is the time its bytes take on that line), a Magellan track
// download from the scripted receiver paced the same, and both decoders in memory
// against the line rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/datum_list.h"
#include "bench/vuelo_sintetico.h"
#include "devices/galileo_flujo.h"
#include "devices/magellan_lineas.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "tests/devices/instrumentos.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// Given to the scripted instruments as their pace and used for the line times, so both sides of
// x_line follow from one value.
constexpr int kBaudios = 115200;
constexpr double kBytesPorSegundo = kBaudios / 10.0;

// Degrees as IGC's DDMMmmm / DDDMMmmm.
void Grados_IGC(char* out, size_t n, double g, bool lon) {
  // The sign goes into the letter, and the fraction becomes thousandths of a minute: 46.5 gives 46
  // and 30000, printed "4630000N"; as a longitude, 7.25 gives "00715000E". Zero is written as N or
  // E.
  const double a = std::fabs(g);
  const int d = static_cast<int>(a);
  const int mm = static_cast<int>(std::lround((a - d) * 60000.0));
  std::snprintf(out, n, lon ? "%03d%05d%c" : "%02d%05d%c", d, mm, lon ? (g < 0 ? 'W' : 'E') : (g < 0 ? 'S' : 'N'));
}

// Writes a manufacturer line, a date line and one B record per fix. With altitudes of up to five
// digits a record takes 37 bytes, so 50,000 of them are 1,850,000 bytes, about 161 s at 11520
// bytes a second.
std::string Vuelo_IGC(int n) {
  std::string t = "AXBR001 bench\r\nHFDTE010724\r\n";
  for (const bench::Fijo& f : bench::Vuelo_Sintetico(n)) {
    // Seconds within the day, starting again at 0 after 86400. A value of 3725 is printed below as
    // 010205.
    const int s = static_cast<int>(f.s - 1719792000.0) % 86400;
    char lat[32], lon[32], b[96];
    Grados_IGC(lat, sizeof lat, f.lat, false);
    Grados_IGC(lon, sizeof lon, f.lon, true);
    const int alt = static_cast<int>(f.alt);
    // The one synthetic altitude fills both altitude fields of the record.
    std::snprintf(b, sizeof b, "B%02d%02d%02d%s%sA%05d%05d\r\n", s / 3600, s / 60 % 60, s % 60, lat, lon, alt, alt);
    t += b;
  }
  return t;
}

// The lines come from the program's own sentence generator, then lose their framing, because
// devtest::Sentencia puts it back wherever the bytes on the line are needed.
std::vector<std::string> Track_Magellan(int n) {
  std::vector<std::string> v;
  for (const bench::Fijo& f : bench::Vuelo_Sintetico(n)) {
    TPuntVol p;
    p.posicion.lat = f.lat;
    p.posicion.lon = f.lon;
    p.posicion.altitud = static_cast<float>(f.alt);
    p.Pon_Segundos(f.s);
    DString s;
    Genera_PMGNTRK(p, s);
    std::string linea = s.Text();
    // Drops the first character and everything from the last '*': in "$ABC*12" the '*' is at 4, so
    // 3 characters from position 1 remain, "ABC".
    v.push_back(linea.substr(1, linea.rfind('*') - 1));
  }
  return v;
}

// Runs one download (timed), checks it brought every point, and reports the time
// its bytes take on the line and that time over the download's.
template <class F>
void Descarga(benchmark::State& state, F descarga, int n, double bytes) {
  // Must be entered with the clock stopped, and returns with it stopped, so that creating the list
  // and checking the result aren't timed. The caller resumes it.
  VectorP<TVolGPS> tracks(1, 1, true);
  state.ResumeTiming();
  try {
    descarga(tracks);
  } catch (const TErrorPr& e) {
    state.SkipWithError((std::string(e.message.Text()) + " " + e.detail.Text()).c_str());
  }
  state.PauseTiming();
  if (tracks.Count() == 0 || tracks.At(0)->Num_Puntos() != n) state.SkipWithError("points missing");
  state.counters["line_s"] = bytes / kBytesPorSegundo;
  // This kind of counter is multiplied by the iterations and divided by the elapsed time, which
  // leaves line time over download time. A flight of 160 s on the line downloaded in 200 s would
  // show 0.8.
  state.counters["x_line"] =
      benchmark::Counter(bytes / kBytesPorSegundo, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Galileo_Descarga(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  devtest::GuionGalileo g;
  g.vuelos = {Vuelo_IGC(n)};
  g.xonxoff_cada = 4096;
  g.baudios = kBaudios;
  // The flow-control bytes also occupy the line, so one is added for each full 4096 bytes of the
  // flight.
  const double bytes = static_cast<double>(g.vuelos[0].size() + g.vuelos[0].size() / 4096);
  for (auto _ : state) {
    state.PauseTiming();
    devtest::GalileoPty d(g);
    TPuertoCom puerto;
    if (!puerto.Open_Device(d.Ruta().c_str(), 57600, false)) std::abort();
    TProtocoloGalileo bra;
    TCancelacion cancel{0};
    DString id, a, b, c;
    // Identification is done while the clock is stopped, so x_line compares the flight transfer
    // alone.
    bra.Identifica(nullptr, id, puerto, nullptr, cancel, 0, a, b, c, 2);
    Descarga(state, [&](VectorP<TVolGPS>& t) { bra.Descarga_Tracks(nullptr, t, puerto, cancel); }, n, bytes);
    // The next PauseTiming, or the end of the loop, expects a running clock.
    state.ResumeTiming();
  }
}
// UseRealTime makes x_line divide by wall-clock time. A download mostly waits for the line, and
// processor time would leave that waiting out.
BENCHMARK(BM_Galileo_Descarga)->Arg(50000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Magellan_Descarga(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  devtest::GuionMagellan g;
  g.track = Track_Magellan(n);
  g.baudios = kBaudios;
  double bytes = 0;
  // Counted on the framed sentences, as g.track holds only their bodies.
  for (const std::string& l : g.track) bytes += static_cast<double>(devtest::Sentencia(l).size());
  for (auto _ : state) {
    state.PauseTiming();
    devtest::MagellanPty r(g);
    TPuertoCom puerto;
    if (!puerto.Open_Device(r.Ruta().c_str(), 4800, false)) std::abort();
    TProtocoloMagellan mag;
    TCancelacion cancel{0};
    DString id, a;
    // The same string serves for three arguments because none of them is looked at afterwards.
    mag.Identifica(nullptr, id, puerto, nullptr, cancel, 0, a, a, a, 2);
    Descarga(state, [&](VectorP<TVolGPS>& t) { mag.Descarga_Tracks(nullptr, t, puerto, cancel); }, n, bytes);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Magellan_Descarga)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The flight's bytes as the reads deliver them (200 at a time, flow-control bytes
// among them) into the track.
void BM_Galileo_Decodifica(benchmark::State& state) {
  std::string linea_datos;
  const std::string igc = Vuelo_IGC(static_cast<int>(state.range(0)));
  for (size_t i = 0; i < igc.size(); ++i) {
    // A control byte goes in before bytes 0, 4096, 8192 and so on, so 10,000 bytes of flight get
    // three. The filter has to remove them for the text to be readable as a flight.
    if (i % 4096 == 0) linea_datos += '\x13';
    linea_datos += igc[i];
  }
  for (auto _ : state) {
    // A new filter for each pass, since it gathers the text of all the pieces added to it.
    TFiltroFlujo f;
    for (size_t a = 0; a < linea_datos.size(); a += 200)
      f.Anyade(linea_datos.data() + a, std::min<size_t>(200, linea_datos.size() - a));
    TVolGPS t(nullptr);
    DString error;
    if (!Lee_Vuelo_Instrumento(f.Texto(), false, t, error)) state.SkipWithError(error.Text());
    benchmark::DoNotOptimize(t.puntos.Count());
  }
  // Counts the bytes as they travel, control bytes included, the same total that x_line uses.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(linea_datos.size()));
  state.counters["x_line"] = benchmark::Counter(static_cast<double>(linea_datos.size()) / kBytesPorSegundo,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Galileo_Decodifica)->Arg(50000)->Unit(benchmark::kMillisecond);

// The Magellan track lines through the dialogue's classification and the point reader.
void BM_Magellan_Decodifica(benchmark::State& state) {
  std::vector<std::string> lineas;
  double bytes = 0;
  for (const std::string& c : Track_Magellan(static_cast<int>(state.range(0)))) {
    // Framing is done once, before the timed loop, so that only reading the sentences is measured.
    lineas.push_back(devtest::Sentencia(c));
    bytes += static_cast<double>(lineas.back().size());
  }
  for (auto _ : state) {
    int puntos = 0;
    for (const std::string& l : lineas) {
      TSentenciaNMEA s;
      TErrorPr error;
      // The same three steps for each line: parse the sentence, check that it is a data line of
      // the expected type, then read the point. A line that fails either of the first two is
      // passed over and not counted.
      if (!s.Lee(l.c_str(), error)) continue;
      if (Clasifica_Linea_Magellan(s, "PMGNTRK") != TLineaMagellan::kDato) continue;
      TPuntVol p;
      Lee_PMGNTRK(s, p);
      ++puntos;
    }
    benchmark::DoNotOptimize(puntos);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  // No UseRealTime here, so the rate is taken over processor time, which suits work done wholly in
  // memory.
  state.counters["x_line"] =
      benchmark::Counter(bytes / kBytesPorSegundo, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Magellan_Decodifica)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadTextsAndDatums()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Printed after the results as their key; 0.83 is 1 / 1.2, a download taking at most 1.2 times
  // its line time.
  std::printf("\nx_line: line time / our time for the downloads (>= 0.83 meets 1.2x of the line);\n"
              "for the decoders, how many times the 115200-baud line rate they reach (aim: >= 10)\n");
  return 0;
}
