// Following a route along roads: one progress update per fix of a drive along a
// route of 10 legs whose road polylines hold 1,000 or 100,000 vertices in all
// (a vertex every 20 m, so the longer route is the longer drive). The
// reference scans every segment of the legs searched at each fix, as a search
// without the polyline's segment tree must. Prints the ratios: the scan over
// ours, and ours at 1,000 vertices over ours at 100,000 (near 1: the cost per
// fix does not grow with the road). One iteration is one fix: the time column
// is the time per fix.
//
// Building a route: 100,000 named waypoints appended one by one through the
// route, against the floor of making the same waypoints (position and name)
// into a plain list; both sides free what they made. The two sides' positions,
// names and counts are compared before they are timed, and the route's extent
// against one made over the list.
//
// Appending vertices to a coordinate polyline: 100,000 positions appended one
// by one, against the floor of pushing them onto a std::vector; the vertices
// are compared before they are timed. Both sides take fresh memory the same
// way: the vector's allocator asks for the rooms the polyline's block takes
// (from 1 MB on mapped apart, aligned to a large page and hinted for large
// pages); the vector keeps its own growth (copying into each larger room),
// the polyline rounds a room past 1 MB up to whole large pages and grows it
// by moving its pages. The vector on the plain allocator is timed as well.
//
// The nearest point of a clustered line is measured by bench_nearest_search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "core/element_pool.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"

namespace {

constexpr int kTramos = 10;
constexpr double kPaso = 20.0 / 111195.0;  // degrees of latitude between vertices

TPuntoCoord Pos(double lat, double lon) {
  TPuntoCoord p;
  p.lat = lat;
  p.lon = lon;
  return p;
}

// The road: northwards from 30 N with a gentle weave east and west.
TPuntoCoord Vertice(int k) { return Pos(30.0 + k * kPaso, 1.0 + 0.002 * std::sin(k * 0.01)); }

void CargaDatums() {
  DString error;
  if (!ListaDatums().Lee_Datums(error)) std::fprintf(stderr, "datums: %s\n", error.Text());
}

struct Escenario {
  TRuta ruta;
  TProyeccion tm;
  std::vector<TPuntoCoord> fixes;
  explicit Escenario(int vertices) {
    CargaDatums();
    tm.Pon_TM(1.0);
    const int por_tramo = vertices / kTramos;
    for (int i = 0; i <= kTramos; ++i) {
      TBaliza* b = new TBaliza(&ruta);
      b->posicion = Vertice(i * por_tramo);
      ruta.Anyade_Baliza(b, -1, false);
    }
    for (int i = 0; i < kTramos; ++i) {
      auto* p = new TPolilineaCoords();
      for (int k = i * por_tramo; k <= (i + 1) * por_tramo; ++k) p->Inserta_Punto(Vertice(k));
      ruta.Asigna_Polilinea_Tramo(p, i);
    }
    // A fix every 35 m, 6 m east of the road.
    const double ultimo = static_cast<double>(vertices);
    for (double k = 0; k < ultimo; k += 35.0 / 20.0) {
      TPuntoCoord p = Vertice(0);
      p.lat = 30.0 + k * kPaso;
      p.lon = 1.0 + 0.002 * std::sin(k * 0.01) + 6.0 / (111195.0 * std::cos(p.lat * M_PI / 180));
      fixes.push_back(p);
    }
  }
};

Escenario& Datos(int vertices) {
  static std::unique_ptr<Escenario> e1, e2;
  auto& e = vertices <= 1000 ? e1 : e2;
  if (!e) e = std::make_unique<Escenario>(vertices);
  return *e;
}

void Progress(benchmark::State& state) {
  Escenario& e = Datos(static_cast<int>(state.range(0)));
  double indice = -1, distancia = -1;
  uint8_t encontrado = 0;
  TPuntoCoord cercano;
  // Once along the whole drive first, so every leg's grid is built.
  for (const TPuntoCoord& f : e.fixes) e.ruta.Calcula_Progreso(indice, distancia, f, encontrado, cercano, &e.tm);
  size_t k = 0;
  indice = distancia = -1;
  for (auto _ : state) {
    if (k == e.fixes.size()) k = 0, indice = distancia = -1;
    e.ruta.Calcula_Progreso(indice, distancia, e.fixes[k++], encontrado, cercano, &e.tm);
    benchmark::DoNotOptimize(distancia);
  }
}

// Every segment of the current leg and the next two, projected beforehand (the
// projection is not counted against the scan).
void FullScan(benchmark::State& state) {
  Escenario& e = Datos(static_cast<int>(state.range(0)));
  std::vector<std::vector<vector2D>> xy(kTramos);
  for (int i = 0; i < kTramos; ++i) {
    const TPolilineaCoords* p = e.ruta.Retorna_Baliza(i)->Polilinea_Tramo();
    for (int k = 0; k < p->Num_Puntos(); ++k) {
      vector2D v;
      e.tm.Proyecta(p->Punto(k), v, -1);
      xy[i].push_back(v);
    }
  }
  size_t k = 0;
  int tramo = 0;
  for (auto _ : state) {
    if (k == e.fixes.size()) k = 0, tramo = 0;
    vector2D q;
    e.tm.Proyecta(e.fixes[k++], q, -1);
    double mejor = 1e300;
    int mejor_tramo = tramo;
    for (int i = tramo; i < std::min(kTramos, tramo + 3); ++i)
      for (size_t s = 0; s + 1 < xy[i].size(); ++s) {
        const vector2D a = xy[i][s], ab = xy[i][s + 1] - a;
        const double l2 = ab.x * ab.x + ab.y * ab.y;
        const double t = l2 > 0 ? std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0.0;
        const double d = vector2D::Distance(q, a + ab * t);
        if (d < mejor) mejor = d, mejor_tramo = i;
      }
    tramo = mejor_tramo;
    benchmark::DoNotOptimize(mejor);
  }
}

constexpr int kBalizasRuta = 100000;

struct Construccion {
  std::vector<TPuntoCoord> posiciones;
  std::vector<std::string> nombres;
  Construccion() {
    for (int k = 0; k < kBalizasRuta; ++k) {
      posiciones.push_back(Pos(40.0 + (k % 317) * 1e-3, 2.0 + (k / 317) * 1e-3));
      nombres.push_back(std::to_string(k).insert(0, 1, 'w'));
    }
  }
  void Ruta(TRuta& r) const {
    for (int k = 0; k < kBalizasRuta; ++k) r.Anyade_Baliza_En(posiciones[k], nombres[k].c_str());
  }
  void Lista(std::vector<std::unique_ptr<TBaliza>>& l) const {
    l.reserve(kBalizasRuta);
    for (int k = 0; k < kBalizasRuta; ++k) {
      auto b = std::make_unique<TBaliza>();
      b->posicion = posiciones[k];
      b->nombre = nombres[k].c_str();
      l.push_back(std::move(b));
    }
  }
};

const Construccion& DatosConstruccion() {
  static const Construccion c = [] {
    CargaDatums();
    Construccion d;
    TRuta r;
    d.Ruta(r);
    std::vector<std::unique_ptr<TBaliza>> l;
    d.Lista(l);
    TRectProy caja;
    caja.Invalida();
    bool iguales = r.Num_Balizas() == static_cast<int>(l.size());
    for (int k = 0; iguales && k < r.Num_Balizas(); ++k) {
      const TBaliza& a = *r.Retorna_Baliza(k);
      iguales = a.posicion.lat == l[k]->posicion.lat && a.posicion.lon == l[k]->posicion.lon &&
                a.nombre == l[k]->nombre;
      l[k]->Anyade_Limites(caja, 0);
    }
    TLimitesGrados e, f;
    r.Extension().Limites(e);
    caja.Limites(f);
    if (!iguales || e.oeste != f.oeste || e.este != f.este || e.sur != f.sur || e.norte != f.norte) {
      std::fprintf(stderr, "route building: the route differs from the list\n");
      std::exit(1);
    }
    return d;
  }();
  return c;
}

void BuildRoute(benchmark::State& state) {
  const Construccion& c = DatosConstruccion();
  for (auto _ : state) {
    TRuta r;
    c.Ruta(r);
    benchmark::DoNotOptimize(r.Num_Balizas());
  }
}

void CopyPositions(benchmark::State& state) {
  const Construccion& c = DatosConstruccion();
  for (auto _ : state) {
    std::vector<std::unique_ptr<TBaliza>> l;
    c.Lista(l);
    benchmark::DoNotOptimize(l.data());
  }
}

const std::vector<TPuntoCoord>& PosicionesLinea() {
  static const std::vector<TPuntoCoord> v = [] {
    std::vector<TPuntoCoord> p;
    for (int k = 0; k < kBalizasRuta; ++k) p.push_back(Vertice(k));
    TPolilineaCoords linea;
    for (const TPuntoCoord& q : p) linea.Inserta_Punto(q);
    bool iguales = linea.Num_Puntos() == static_cast<int>(p.size());
    for (int k = 0; iguales && k < linea.Num_Puntos(); ++k)
      iguales = linea.Punto(k).lat == p[k].lat && linea.Punto(k).lon == p[k].lon;
    if (!iguales) {
      std::fprintf(stderr, "polyline append: the vertices differ from the positions\n");
      std::exit(1);
    }
    return p;
  }();
  return v;
}

void PolylineAppend(benchmark::State& state) {
  const std::vector<TPuntoCoord>& p = PosicionesLinea();
  for (auto _ : state) {
    TPolilineaCoords linea;
    for (const TPuntoCoord& q : p) linea.Inserta_Punto(q);
    benchmark::DoNotOptimize(linea.Num_Puntos());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.size()));
}

// The rooms of the polyline's block, for the vector.
template <class T>
struct SalaPool {
  using value_type = T;
  SalaPool() = default;
  template <class U>
  explicit SalaPool(const SalaPool<U>&) {}
  T* allocate(size_t n) {
    void* p = ElementPool::AllocateRoom(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { ElementPool::FreeRoom(p, n * sizeof(T)); }
  bool operator==(const SalaPool&) const = default;
};

template <class Vector>
void PushBack(benchmark::State& state) {
  const std::vector<TPuntoCoord>& p = PosicionesLinea();
  {
    Vector v;
    for (const TPuntoCoord& q : p) v.push_back(q);
    if (!std::equal(v.begin(), v.end(), p.begin(), p.end(), [](const TPuntoCoord& a, const TPuntoCoord& b) {
          return a.lat == b.lat && a.lon == b.lon;
        })) {
      std::fprintf(stderr, "vector push_back: the vertices differ from the positions\n");
      std::exit(1);
    }
  }
  for (auto _ : state) {
    Vector v;
    for (const TPuntoCoord& q : p) v.push_back(q);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.size()));
}

void VectorPushBack(benchmark::State& state) { PushBack<std::vector<TPuntoCoord, SalaPool<TPuntoCoord>>>(state); }
void VectorPushBackPlainAllocator(benchmark::State& state) { PushBack<std::vector<TPuntoCoord>>(state); }

BENCHMARK(PolylineAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorPushBack)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorPushBackPlainAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyPositions)->Unit(benchmark::kMillisecond);
BENCHMARK(Progress)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullScan)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"Progress/1000", "FullScan/1000"},
                               {"Progress/100000", "FullScan/100000"},
                               {"Progress/100000", "Progress/1000"},
                               {"BuildRoute", "CopyPositions"},
                               {"PolylineAppend", "VectorPushBack"}});
}
