// Positions to screen points on a rotated UTM map view: the view's WorldToScreenD
// (projection and 3x3 transform) against PROJ's proj_trans_generic to UTM zone 31
// followed by the same affine step. 1,000,000 WGS 84 positions per iteration, 10
// iterations: 10 million conversions. PROJ is timed twice: its default UTM (the
// exact series) and "+approx" (the series family ours belongs to). Before
// timing, every screen point is compared with both: within 0.001 pixel (0.01
// pixel a metre).
#include <vector>

#include "bench/datum_list.h"
#include "bench/proj_reference.h"
#include "bench/ratio_report.h"
#include "bench/same_output.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "graphics/map_view.h"

namespace {

constexpr int kPuntos = 1000000;
// Screen points agree with PROJ's (then the same affine step) to this many pixels.
constexpr double kTolerancia = 1e-3;

IDC_Tarvolin& View() {
  static IDC_Tarvolin* v = [] {
    auto* view = new IDC_Tarvolin;
    view->SetFixedRect(RectI(0, 0, 480, 640));
    view->axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
    TProyeccion utm;
    utm.Crea_Por_Tipo(0);
    utm.Pon_Zona_Letra(31, 'N');
    view->SetProjection(utm);
    view->rotation = 0.5;
    view->UpdateTransform();
    TPuntoCoord centre;
    centre.lon = 3.0;
    centre.lat = 45.0;
    view->CentreAt(centre, 0.01);
    return view;
  }();
  return *v;
}

struct Datos {
  std::vector<TPuntoCoord> pos;
  Datos() {
    pos.resize(kPuntos);
    for (int i = 0; i < kPuntos; ++i) {
      // Zone 31 north, 0 to 80 degrees.
      pos[i].lon = (i % 1000) * 0.006;
      pos[i].lat = (i / 1000) * 0.08 + 0.01;
    }
  }
  vector2D At(int i) const { return {pos[i].lon, pos[i].lat}; }
};

const Datos& Puntos() {
  static const Datos d;
  return d;
}

void Ours_WorldToScreen(benchmark::State& state) {
  const Datos& d = Puntos();
  const IDC_Tarvolin& view = View();
  std::vector<vector2D> out(kPuntos);
  for (auto _ : state) {
    for (int i = 0; i < kPuntos; ++i) view.WorldToScreenD(d.pos[i], out[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

void TimeProj(benchmark::State& state, const char* definition) {
  PJ* p = proj_create(PJ_DEFAULT_CTX, definition);
  if (p == nullptr) {
    state.SkipWithError("PROJ could not build the projection");
    return;
  }
  const Datos& d = Puntos();
  const TMatriz3& m = View().Forward();
  std::vector<vector2D> out(kPuntos);
  bench::TimeProjTransformThen(state, p, PJ_FWD, kPuntos, bench::kDegToRad, [&](int i) { return d.At(i); },
                               [&](const std::vector<double>& x, const std::vector<double>& y) {
                                 for (int i = 0; i < kPuntos; ++i) out[i] = m.Transform(vector2D(x[i], y[i]));
                                 benchmark::DoNotOptimize(out.data());
                               });
  proj_destroy(p);
}

void Proj_WorldToScreen(benchmark::State& state) { TimeProj(state, "+proj=utm +zone=31 +ellps=WGS84"); }
void ProjApprox_WorldToScreen(benchmark::State& state) {
  TimeProj(state, "+proj=utm +zone=31 +ellps=WGS84 +approx");
}

// Ours against PROJ and the same affine step on every point, before anything
// is timed.
bool SameAsProj(const char* what, const char* definition) {
  PJ* p = proj_create(PJ_DEFAULT_CTX, definition);
  if (p == nullptr) return false;
  const Datos& d = Puntos();
  const std::vector<vector2D> utm =
      bench::ProjPoints(p, PJ_FWD, kPuntos, bench::kDegToRad, [&](int i) { return d.At(i); });
  proj_destroy(p);
  const TMatriz3& m = View().Forward();
  vector2D o;
  return bench::Agree(what, kPuntos, kTolerancia, [&](int i) { return m.Transform(utm[i]); },
                      [&](int i) {
                        View().WorldToScreenD(d.pos[i], o);
                        return o;
                      });
}

BENCHMARK(Ours_WorldToScreen)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_WorldToScreen)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(ProjApprox_WorldToScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  if (!SameAsProj("screen points, PROJ exact (pixels)", "+proj=utm +zone=31 +ellps=WGS84") ||
      !SameAsProj("screen points, PROJ +approx (pixels)", "+proj=utm +zone=31 +ellps=WGS84 +approx"))
    return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"Ours_WorldToScreen/iterations:10", "Proj_WorldToScreen/iterations:10"},
                               {"Ours_WorldToScreen/iterations:10", "ProjApprox_WorldToScreen/iterations:10"}});
}
