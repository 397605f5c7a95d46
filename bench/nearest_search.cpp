// Nearest searches over a line and over a set of lines.
//
// The nearest point of a line (the leg polyline's search): 100,000 vertices,
// clustered (a random walk folding back inside a 3 km square) or uniform (a
// road northwards, a vertex every 20 m, weaving gently), 2,000 random queries
// within 50 m, against the plain loop over every vertex and segment of the
// line projected beforehand. Every query's answer (vertex, segment, distance)
// is compared before timing. The first search in a new projection, which
// projects the points and builds the search, is timed apart, twice: on the
// same line (its memory reused) and on a fresh copy of it (the copy made with
// the clock stopped); its reference projects every point into a fresh array
// and runs the plain loop once.
//
// The nearest polyline of a set (the vector map's search): 20,000 polylines of
// 10 vertices spread over a 60 km square, 2,000 random queries within 100 m,
// against the loop that checks each polyline's box in turn and searches the
// polylines whose box holds the position. Every answer (polyline, vertex,
// segment, insertion point) is compared before timing. Searched warm (the tree
// of boxes built), and as the 5 or 100 searches after a change of the list
// (the first twenty scan the boxes, then the tree is built).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/ratio_report.h"
#include "elements/polilinea_coords.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "vector/cjto_polilineas.h"
#include "vector/polilinea.h"

namespace {

constexpr int kVerticesLinea = 100000;
constexpr int kConsultas = 2000;
constexpr double kToleranciaLinea = 50.0;
constexpr int kFlagsLinea = TPolilineaCoords::kBuscaVertices | TPolilineaCoords::kBuscaSegmentos;
constexpr double kMetroLat = 1.0 / 111195.0;  // degrees of latitude per metre

TPuntoCoord Pos(double lat, double lon) {
  TPuntoCoord p;
  p.lat = lat;
  p.lon = lon;
  return p;
}

struct Azar {
  uint64_t semilla = 58;
  double operator()() {
    semilla = semilla * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(semilla >> 11) / 9007199254740992.0;
  }
};

void CargaDatums() {
  static const bool cargados = [] {
    DString error;
    if (!ListaDatums().Lee_Datums(error)) std::fprintf(stderr, "datums: %s\n", error.Text());
    return true;
  }();
  (void)cargados;
}

struct Linea {
  TPolilineaCoords linea;
  TProyeccion tm;
  std::vector<vector2D> xy;
  std::vector<TPuntoCoord> consultas;
  std::vector<vector2D> consultas_xy;

  explicit Linea(bool agrupada) {
    CargaDatums();
    tm.Pon_TM(2.0);
    Azar azar;
    const double m_lon = kMetroLat / std::cos(40.0 * M_PI / 180.0);
    double lat = 40.0, lon = 2.0;
    for (int k = 0; k < kVerticesLinea; ++k) {
      if (agrupada) {
        lat = std::clamp(lat + (azar() - 0.5) * 40 * kMetroLat, 40.0, 40.0 + 3000 * kMetroLat);
        lon = std::clamp(lon + (azar() - 0.5) * 40 * m_lon, 2.0, 2.0 + 3000 * m_lon);
      } else {
        lat = 40.0 + k * 20 * kMetroLat;
        lon = 2.0 + 0.002 * std::sin(k * 0.01);
      }
      linea.Inserta_Punto(Pos(lat, lon));
    }
    for (int k = 0; k < kVerticesLinea; ++k) {
      vector2D v;
      tm.Proyecta(linea.Punto(k), v, -1);
      xy.push_back(v);
    }
    for (int k = 0; k < kConsultas; ++k) {
      if (agrupada) {
        consultas.push_back(Pos(40.0 + azar() * 3000 * kMetroLat, 2.0 + azar() * 3000 * m_lon));
      } else {
        TPuntoCoord p = linea.Punto(static_cast<int>(azar() * (kVerticesLinea - 1)));
        p.lat += (azar() - 0.5) * 120 * kMetroLat;
        p.lon += (azar() - 0.5) * 120 * m_lon;
        consultas.push_back(p);
      }
      vector2D v;
      tm.Proyecta(consultas.back(), v, -1);
      consultas_xy.push_back(v);
    }
  }
};

struct Cercano {
  int vertice = -1, segmento = -1;
  double valor = 0;
  bool operator==(const Cercano&) const = default;
};

// The plain loop: every vertex and segment in order, the first of equals kept.
Cercano BuclePlano(const std::vector<vector2D>& xy, const vector2D& q) {
  Cercano c;
  double mejor = kToleranciaLinea;
  const int n = static_cast<int>(xy.size());
  for (int s = 0; s + 1 < n; ++s) {
    for (int v : {s, s + 1}) {
      const double d = vector2D::Distance(q, xy[v]);
      if (d < mejor || (d == mejor && c.vertice < 0 && c.segmento < 0)) c = {v, -1, mejor = d};
    }
    const vector2D a = xy[s], ab = xy[s + 1] - a;
    const double l2 = ab.x * ab.x + ab.y * ab.y;
    const double t = std::clamp(l2 > 0 ? ((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2 : 0.0, 0.0, 1.0);
    const double d = vector2D::Distance(q, a + ab * t);
    if (d < mejor || (d == mejor && c.vertice < 0 && c.segmento < 0)) c = {-1, s, mejor = d};
  }
  return c;
}

Cercano Nuestro(TPolilineaCoords& linea, const TProyeccion& tm, const TPuntoCoord& q) {
  Cercano c;
  if (!linea.Busca_Punto_Cercano(q, c.vertice, c.segmento, c.valor, 0, kToleranciaLinea, nullptr, nullptr, &tm,
                                 kFlagsLinea))
    c = Cercano();
  return c;
}

Linea& DatosLinea(bool agrupada) {
  static Linea* lineas[2] = {nullptr, nullptr};
  Linea*& l = lineas[agrupada ? 1 : 0];
  if (l != nullptr) return *l;
  l = new Linea(agrupada);
  int encontrados = 0;
  for (int k = 0; k < kConsultas; ++k) {
    const Cercano a = Nuestro(l->linea, l->tm, l->consultas[k]), b = BuclePlano(l->xy, l->consultas_xy[k]);
    if (!(a == b)) {
      std::fprintf(stderr, "%s line, query %d: ours %d/%d/%.9f, the plain loop %d/%d/%.9f\n",
                   agrupada ? "clustered" : "uniform", k, a.vertice, a.segmento, a.valor, b.vertice, b.segmento,
                   b.valor);
      std::exit(1);
    }
    encontrados += a.vertice >= 0 || a.segmento >= 0;
  }
  std::fprintf(stderr, "%s line: %d of %d queries find the line, equal to the plain loop\n",
               agrupada ? "clustered" : "uniform", encontrados, kConsultas);
  return *l;
}

// One iteration is one query; the search is built before timing.
void Nearest(benchmark::State& state, bool agrupada) {
  Linea& l = DatosLinea(agrupada);
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Nuestro(l.linea, l.tm, l.consultas[k]));
    if (++k == kConsultas) k = 0;
  }
}

void PlainLoop(benchmark::State& state, bool agrupada) {
  Linea& l = DatosLinea(agrupada);
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuclePlano(l.xy, l.consultas_xy[k]));
    if (++k == kConsultas) k = 0;
  }
}

void ClusteredNearest(benchmark::State& state) { Nearest(state, true); }
void ClusteredPlainLoop(benchmark::State& state) { PlainLoop(state, true); }
void UniformNearest(benchmark::State& state) { Nearest(state, false); }
void UniformPlainLoop(benchmark::State& state) { PlainLoop(state, false); }

// Projecting the line in a new projection and building the search, then one
// query, on the line searched before.
void ClusteredFirstSearch(benchmark::State& state) {
  Linea& l = DatosLinea(true);
  TProyeccion tm = l.tm;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tm.offset.x = ++k % 2;  // another plane: the search is built anew
    state.ResumeTiming();
    benchmark::DoNotOptimize(Nuestro(l.linea, tm, l.consultas[0]));
  }
}

// The same on a line never searched before.
void ClusteredFirstSearchFreshLine(benchmark::State& state) {
  Linea& l = DatosLinea(true);
  for (auto _ : state) {
    state.PauseTiming();
    auto copia = std::make_unique<TPolilineaCoords>();
    copia->Copia_Puntos(l.linea);
    state.ResumeTiming();
    benchmark::DoNotOptimize(Nuestro(*copia, l.tm, l.consultas[0]));
    state.PauseTiming();
    copia.reset();
    state.ResumeTiming();
  }
}

// Every point projected into a fresh array, then the plain loop once.
void ClusteredFirstPlainLoop(benchmark::State& state) {
  Linea& l = DatosLinea(true);
  for (auto _ : state) {
    std::vector<vector2D> xy(static_cast<size_t>(l.linea.Num_Puntos()));
    for (int i = 0; i < l.linea.Num_Puntos(); ++i) l.tm.Proyecta(l.linea.Punto(i), xy[i], -1);
    vector2D q;
    l.tm.Proyecta(l.consultas[0], q, -1);
    benchmark::DoNotOptimize(BuclePlano(xy, q));
  }
}

// ---- The set ----

constexpr int kPolilineas = 20000;
constexpr int kVerticesPolilinea = 10;
constexpr double kToleranciaConjunto = 100.0;
constexpr double kGradosPorMetro = 8.814735309704973e-06;  // the set's margin for a tolerance
constexpr int kFlagsConjunto = TPolilineaCoords::kBuscaVertices | TPolilineaVectorial::kSegmentosSiNoVertice;

struct Conjunto {
  TCjtoPolilineasCoords cjto;
  TProyeccion tm;
  std::vector<TPuntoCoord> consultas;
  Conjunto() {
    CargaDatums();
    tm.Pon_TM(2.0);
    Azar azar;
    const double m_lon = kMetroLat / std::cos(40.0 * M_PI / 180.0);
    for (int i = 0; i < kPolilineas; ++i) {
      auto* p = new TPolilineaVectorial();
      p->tipo = kPolLinea;
      double lat = 40.0 + azar() * 60000 * kMetroLat, lon = 2.0 + azar() * 60000 * m_lon;
      for (int k = 0; k < kVerticesPolilinea; ++k) {
        p->Inserta_Punto(Pos(lat, lon));
        lat += (azar() - 0.5) * 200 * kMetroLat;
        lon += (azar() - 0.5) * 200 * m_lon;
      }
      p->Calcula_Caja();
      cjto.Anyade_Polilinea(p);
    }
    for (int k = 0; k < kConsultas; ++k)
      consultas.push_back(Pos(40.0 + azar() * 60000 * kMetroLat, 2.0 + azar() * 60000 * m_lon));
  }
};

struct Hallada {
  int64_t indice = -1;
  int insercion = -9, vertice = -9, segmento = -9;
  bool operator==(const Hallada&) const = default;
};

Hallada NuestraPolilinea(Conjunto& c, int k) {
  Hallada h;
  c.cjto.Busca_Polilinea_Cercana(c.consultas[k], h.indice, h.insercion, h.vertice, h.segmento, &c.tm,
                                 kToleranciaConjunto, 1.0, false);
  if (h.indice < 0) h = Hallada();
  return h;
}

// Each polyline's box in turn; the first whose box holds the position and
// that has a vertex or segment within the tolerance answers.
Hallada BucleCajas(Conjunto& c, int k) {
  Hallada h;
  vector2D q;
  if (!c.tm.Proyecta(c.consultas[k], q, -1)) return h;
  const vector2D geo(c.consultas[k].lon, c.consultas[k].lat);
  const double margen = kToleranciaConjunto * kGradosPorMetro;
  for (int i = 0; i < c.cjto.Num_Polilineas(); ++i) {
    TPolilineaVectorial* p = c.cjto.Polilinea(i);
    if (!p->Caja().Contiene(geo, margen)) continue;
    if (p->Busca_Cercano_Plano(q, kToleranciaConjunto * kToleranciaConjunto, h.insercion, h.vertice, h.segmento,
                               nullptr, nullptr, &c.tm, kFlagsConjunto)) {
      h.indice = i;
      return h;
    }
  }
  return Hallada();
}

Conjunto& DatosConjunto() {
  static Conjunto* c = [] {
    auto* d = new Conjunto();
    int encontradas = 0;
    for (int k = 0; k < kConsultas; ++k) {
      const Hallada a = NuestraPolilinea(*d, k), b = BucleCajas(*d, k);
      if (!(a == b)) {
        std::fprintf(stderr, "set, query %d: ours %lld/%d/%d/%d, the loop %lld/%d/%d/%d\n", k,
                     static_cast<long long>(a.indice), a.insercion, a.vertice, a.segmento,
                     static_cast<long long>(b.indice), b.insercion, b.vertice, b.segmento);
        std::exit(1);
      }
      encontradas += a.indice >= 0;
    }
    std::fprintf(stderr, "set: %d of %d queries find a polyline, equal to the loop over the boxes\n", encontradas,
                 kConsultas);
    return d;
  }();
  return *c;
}

void SetNearest(benchmark::State& state) {
  Conjunto& c = DatosConjunto();
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NuestraPolilinea(c, k));
    if (++k == kConsultas) k = 0;
  }
}

void SetBoxLoop(benchmark::State& state) {
  Conjunto& c = DatosConjunto();
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BucleCajas(c, k));
    if (++k == kConsultas) k = 0;
  }
}

// One iteration: the last polyline leaves the list and comes back (clock
// stopped), then range(0) searches.
void SetAfterChange(benchmark::State& state) {
  Conjunto& c = DatosConjunto();
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPolilineaVectorial* p = c.cjto.Polilinea(c.cjto.Num_Polilineas() - 1);
    c.cjto.Quita_Hijo(p);
    c.cjto.Anyade_Soltado(p);
    state.ResumeTiming();
    for (int r = 0; r < state.range(0); ++r) {
      benchmark::DoNotOptimize(NuestraPolilinea(c, k));
      if (++k == kConsultas) k = 0;
    }
  }
}

void SetBoxLoops(benchmark::State& state) {
  Conjunto& c = DatosConjunto();
  int k = 0;
  for (auto _ : state) {
    for (int r = 0; r < state.range(0); ++r) {
      benchmark::DoNotOptimize(BucleCajas(c, k));
      if (++k == kConsultas) k = 0;
    }
  }
}

BENCHMARK(ClusteredNearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClusteredPlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(UniformNearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(UniformPlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClusteredFirstSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(ClusteredFirstSearchFreshLine)->Unit(benchmark::kMillisecond);
BENCHMARK(ClusteredFirstPlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(SetNearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(SetBoxLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(SetAfterChange)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(SetBoxLoops)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"ClusteredNearest", "ClusteredPlainLoop"},
                               {"UniformNearest", "UniformPlainLoop"},
                               {"ClusteredFirstSearch", "ClusteredFirstPlainLoop"},
                               {"ClusteredFirstSearchFreshLine", "ClusteredFirstPlainLoop"},
                               {"SetNearest", "SetBoxLoop"},
                               {"SetAfterChange/5", "SetBoxLoops/5"},
                               {"SetAfterChange/100", "SetBoxLoops/100"}});
}
