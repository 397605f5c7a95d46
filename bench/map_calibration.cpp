// Positions to pixels and back through a calibrated UTM map (zone 31, four
// calibration points, a least-squares fit): the map's Coord_a_Pixel and
// Pixel_a_Coord against PROJ's proj_trans_generic to and from UTM zone 31 with
// the same affine step. 1,000,000 points per iteration, 10 iterations. PROJ is
// timed with its default UTM (the exact series) and "+approx" (the series family
// ours belongs to). Before timing, every point is compared with both PROJ
// forms: pixels within 0.001, positions within 1e-8 degree.
#include <vector>

#include "bench/datum_list.h"
#include "bench/proj_reference.h"
#include "bench/ratio_report.h"
#include "bench/same_output.h"
#include "geodesy/datum.h"
#include "raster/mapa.h"

namespace {

// Datos lays the points out 1000 to a row, so a million fills 1000 rows. With more points, the
// rows would run past the map's 6000 pixel height.
constexpr int kPuntos = 1000000;
constexpr double kRadToDeg = 57.29577951308232;

// Built on the first call and kept until the program ends. Both sides use this one map: ours
// through its methods, PROJ's through its directa and inversa matrices.
TMapa& Mapa() {
  static TMapa* m = [] {
    auto* mapa = new TMapa();
    mapa->proyeccion.Crea_Por_Tipo(0);
    mapa->proyeccion.Pon_Zona_Letra(31, 'T');
    mapa->datum = 0;
    mapa->ancho = 8000;
    mapa->alto = 6000;
    mapa->puntos.RemoveAll();
    // Each row is pixel x, pixel y, easting, northing, at about 10 metres a pixel: 7980 pixels
    // across span 79950 metres. Northing falls as pixel y grows. The corners are slightly
    // irregular, so no single affine passes through all four and the fit has a real error to
    // spread.
    const double p[4][4] = {{10, 20, 430000, 4650000},
                            {7990, 35, 509950, 4650210},
                            {8010, 5980, 510120, 4590500},
                            {5, 6005, 429880, 4590010}};
    for (const auto& q : p) {
      auto* u = new TPuntoUnion();
      u->pixel = vector2D(q[0], q[1]);
      TPuntoUTM utm;
      utm.x = q[2];
      utm.y = q[3];
      utm.zona = 31;
      utm.letra = 'T';
      u->dada.Desde_UTM(utm);
      mapa->puntos.Insert(u);
    }
    DString error;
    // The fit runs only if the first calculation succeeds. Either failure ends the program, since
    // every later figure depends on this calibration.
    if (!mapa->Calcula_Calibracion(error) || !mapa->Ajusta_Calibracion()) std::abort();
    return mapa;
  }();
  return *m;
}

// The positions are derived from the pixels, so both directions work on the same points and all of
// them lie on the map. Point 2500 is column 500, row 2, hence pixel (4000, 12); the last is (7992,
// 5994).
struct Datos {
  std::vector<TPuntoCoord> pos;
  std::vector<vector2D> pixel;
  Datos() {
    pos.resize(kPuntos);
    pixel.resize(kPuntos);
    for (int i = 0; i < kPuntos; ++i) {
      pixel[i] = vector2D((i % 1000) * 8.0, (i / 1000) * 6.0);
      Mapa().Pixel_a_Coord(pixel[i], pos[i]);
    }
  }
};

// The comparison in main makes the first call, so building the points is never part of a timed
// loop.
const Datos& Puntos() {
  static const Datos d;
  return d;
}

void Ours_Posicion_Pixel(benchmark::State& state) {
  const Datos& d = Puntos();
  const TMapa& m = Mapa();
  // Allocated once outside the loop, so the timing covers conversions and not memory allocation.
  std::vector<vector2D> out(kPuntos);
  for (auto _ : state) {
    for (int i = 0; i < kPuntos; ++i) m.Coord_a_Pixel(d.pos[i], out[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

void Ours_Pixel_Posicion(benchmark::State& state) {
  const Datos& d = Puntos();
  const TMapa& m = Mapa();
  std::vector<TPuntoCoord> out(kPuntos);
  for (auto _ : state) {
    for (int i = 0; i < kPuntos; ++i) m.Pixel_a_Coord(d.pixel[i], out[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

// The caller owns the result and must free it with proj_destroy. On null the error is already
// recorded in the state, and the caller just returns.
PJ* Crea(benchmark::State& state, const char* definicion) {
  PJ* p = proj_create(PJ_DEFAULT_CTX, definicion);
  if (p == nullptr) state.SkipWithError("PROJ could not build the projection");
  return p;
}

void Proj_Posicion_Pixel(benchmark::State& state, const char* definicion) {
  PJ* p = Crea(state, definicion);
  if (p == nullptr) return;
  const Datos& d = Puntos();
  const TMatriz3& m = Mapa().directa;
  std::vector<vector2D> out(kPuntos);
  bench::TimeProjTransformThen(
      state, p, PJ_FWD, kPuntos, bench::kDegToRad, [&](int i) { return vector2D(d.pos[i].lon, d.pos[i].lat); },
      [&](const std::vector<double>& x, const std::vector<double>& y) {
        for (int i = 0; i < kPuntos; ++i) {
          const vector2D w = m.Transform(vector2D(x[i], y[i]));
          // The matrix works with y growing upwards while pixel rows grow downwards, so the sign
          // flips here. The inverse direction negates pixel y before its matrix for the same
          // reason.
          out[i] = vector2D(w.x, -w.y);
        }
        benchmark::DoNotOptimize(out.data());
      });
  proj_destroy(p);
}

// The affine step into PROJ's arrays is timed with PROJ's inverse.
void Proj_Pixel_Posicion(benchmark::State& state, const char* definicion) {
  PJ* p = Crea(state, definicion);
  if (p == nullptr) return;
  const Datos& d = Puntos();
  const TMatriz3& m = Mapa().inversa;
  std::vector<double> x(kPuntos), y(kPuntos);
  std::vector<TPuntoCoord> out(kPuntos);
  for (auto _ : state) {
    // proj_trans_generic overwrites x and y in place, so they must be refilled from the pixels in
    // every iteration; otherwise the second would feed it radians as metres.
    for (int i = 0; i < kPuntos; ++i) {
      const vector2D v = m.Transform(vector2D(d.pixel[i].x, -d.pixel[i].y));
      x[i] = v.x;
      y[i] = v.y;
    }
    // Each coordinate is a separate packed array, hence the stride of one double. Height and time
    // are absent, passed as null with a count of zero.
    proj_trans_generic(p, PJ_INV, x.data(), sizeof(double), kPuntos, y.data(), sizeof(double), kPuntos, nullptr, 0,
                       0, nullptr, 0, 0);
    for (int i = 0; i < kPuntos; ++i) {
      out[i].lon = x[i] * kRadToDeg;
      out[i].lat = y[i] * kRadToDeg;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
  proj_destroy(p);
}

constexpr const char* kUtm = "+proj=utm +zone=31 +ellps=WGS84";
constexpr const char* kUtmApprox = "+proj=utm +zone=31 +ellps=WGS84 +approx";

void Proj_Posicion_Pixel_Exacta(benchmark::State& s) { Proj_Posicion_Pixel(s, kUtm); }
void Proj_Posicion_Pixel_Approx(benchmark::State& s) { Proj_Posicion_Pixel(s, kUtmApprox); }
void Proj_Pixel_Posicion_Exacta(benchmark::State& s) { Proj_Pixel_Posicion(s, kUtm); }
void Proj_Pixel_Posicion_Approx(benchmark::State& s) { Proj_Pixel_Posicion(s, kUtmApprox); }

// Ours against PROJ and the same affine steps on every point, both ways,
// before anything is timed.
bool SameAsProj(const char* definicion) {
  // Both directions are projected up front into utm and geo, so the PROJ object can be freed
  // before the comparisons run.
  PJ* p = proj_create(PJ_DEFAULT_CTX, definicion);
  if (p == nullptr) return false;
  const Datos& d = Puntos();
  const TMapa& m = Mapa();
  const std::vector<vector2D> utm = bench::ProjPoints(p, PJ_FWD, kPuntos, bench::kDegToRad,
                                                      [&](int i) { return vector2D(d.pos[i].lon, d.pos[i].lat); });
  const std::vector<vector2D> geo = bench::ProjPoints(p, PJ_INV, kPuntos, 1.0, [&](int i) {
    return m.inversa.Transform(vector2D(d.pixel[i].x, -d.pixel[i].y));
  });
  proj_destroy(p);
  std::printf("%s\n", definicion);
  // Scratch results that the lambdas below overwrite at each point.
  vector2D o;
  TPuntoCoord c;
  // The tolerances are tight on the ground: 0.001 pixel is about 1 centimetre on this map, and
  // 1e-8 degree of latitude about 1 millimetre. If the first direction disagrees, the second is
  // not compared.
  return bench::Agree(
             "  positions to pixels", kPuntos, 1e-3,
             [&](int i) {
               const vector2D w = m.directa.Transform(utm[i]);
               return vector2D(w.x, -w.y);
             },
             [&](int i) {
               m.Coord_a_Pixel(d.pos[i], o);
               return o;
             }) &&
         bench::Agree("  pixels to positions (degrees)", kPuntos, 1e-8, [&](int i) { return geo[i]; },
                      [&](int i) {
                        m.Pixel_a_Coord(d.pixel[i], c);
                        return vector2D(c.lon, c.lat);
                      });
}

// Iterations(10) adds "/iterations:10" to the reported name, and the pairs in main spell that
// suffix out. Change both together.
BENCHMARK(Ours_Posicion_Pixel)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_Posicion_Pixel_Exacta)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_Posicion_Pixel_Approx)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Pixel_Posicion)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_Pixel_Posicion_Exacta)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_Pixel_Posicion_Approx)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

// The datums are loaded before anything builds the map. Any disagreement with either PROJ form
// exits with 1, and nothing is timed.
int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  if (!SameAsProj(kUtm) || !SameAsProj(kUtmApprox)) return 1;
  return bench::RunWithRatios(
      argc, argv,
      {{"Ours_Posicion_Pixel/iterations:10", "Proj_Posicion_Pixel_Exacta/iterations:10"},
       {"Ours_Posicion_Pixel/iterations:10", "Proj_Posicion_Pixel_Approx/iterations:10"},
       {"Ours_Pixel_Posicion/iterations:10", "Proj_Pixel_Posicion_Exacta/iterations:10"},
       {"Ours_Pixel_Posicion/iterations:10", "Proj_Pixel_Posicion_Approx/iterations:10"}});
}
