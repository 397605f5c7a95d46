// A fast vector map of 1,000,000 vertices (100,000 lines of 10 points over a
// 20 km square in UTM 31; level 0 of 16 x 16 cells, level 1 of 4 x 4 cells
// with every third vertex, level 2 of one cell with the ends of each line)
// drawn on an 800 x 480 view at three scales, one level each, with its cells
// cached, as a redraw does. The view has no 16-bit surface, as the program's
// has not, so ours draws each line in the runs that reach the screen with
// points 10 pixels apart. The reference: cairo stroking those same runs,
// already in pixels (RGB16_565, antialiasing off, width 1, round joins and
// caps); cairo is charged neither for the projection nor for the thinning.
// Before timing, ours and cairo's pictures at each scale are compared (see
// SameInk; at most kFraccion of the pixels inked away from the other side's
// ink); when they differ the benchmark times nothing and returns 1.
// Prints cairo time / our time (>= 1: ours as fast or faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/cairo_polilineas.h"
#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "bench/vista_utm.h"
#include "services/config.h"
#include "services/fichero.h"
#include "vector/capa_polilineas.h"
#include "vector/dib_vect.h"
#include "vector/mapa_vectorial_fast.h"

namespace {

constexpr int kWidth = 800, kHeight = 480, kLineas = 100000, kPuntos = 10;
constexpr double kE0 = 376749.547962, kN0 = 4706383.170451, kMitad = 10000.0;
// At most this part of the pixels inked may lie away from the other side's
// ink (see SameInk); at the three scales 0, 1 and 2 of 35,000-211,000 do,
// on the top row, where ours cuts a line at whole pixels.
constexpr double kFraccion = 0.0001;

struct Linea {
  std::vector<vector2D> puntos;
};

// One tile of version 10: packed points over the cell box, one record per line.
void Escribe_Tesela(TFicheroQJX& f, double l, double b, double r, double t, const std::vector<Linea>& lineas) {
  f.WriteChar(1).WriteFloat(static_cast<float>(l)).WriteFloat(static_cast<float>(b));
  f.WriteFloat(static_cast<float>(r)).WriteFloat(static_cast<float>(t));
  int n = 0;
  for (const Linea& x : lineas) n += static_cast<int>(x.puntos.size());
  f.WriteInt(n);
  auto codigo = [](double v, double a, double z) {
    const int c = static_cast<int>(2 + (v - a) * 4091.0 / (z - a) + 0.5);
    return std::min(std::max(c, 0), 4095);
  };
  for (const Linea& x : lineas)
    for (const vector2D& p : x.puntos) {
      const int cx = codigo(p.x, l, r), cy = codigo(p.y, b, t);
      const char q[3] = {static_cast<char>(cx & 0xFF), static_cast<char>((cx >> 8) | ((cy & 0x0F) << 4)),
                         static_cast<char>(cy >> 4)};
      f.WriteBlock(q, 3);
    }
  f.WriteInt(static_cast<int>(lineas.size()));
  for (const Linea& x : lineas) {
    f.WriteUInt(1u | static_cast<uint32_t>(x.puntos.size()) << 14);
    const char resto[4] = {0, 0, 0, 0};
    f.WriteBlock(resto, 4);
  }
  f.WriteInt(0).WriteInt(0);
}

struct Mapa {
  std::string fichero = "/tmp/bench_fast_vector_map.mpvf";
  std::vector<std::vector<Linea>> niveles[3];  // per level: the lines of each cell
  int lados[3] = {16, 4, 1};

  Mapa() {
    std::mt19937 g(7);
    const double l = kE0 - kMitad, b = kN0 - kMitad;
    for (int n = 0; n < 3; ++n) niveles[n].resize(static_cast<size_t>(lados[n] * lados[n]));
    std::uniform_real_distribution<double> u(0, 1), paso(-60, 60);
    const double celda = 2 * kMitad / lados[0];
    for (int i = 0; i < kLineas; ++i) {
      const int c = i % 256;
      const double x0 = l + (c % 16) * celda, y0 = b + (c / 16) * celda;
      Linea x;
      vector2D p(x0 + u(g) * celda, y0 + u(g) * celda);
      for (int k = 0; k < kPuntos; ++k) {
        x.puntos.push_back(p);
        p = vector2D(std::min(std::max(p.x + paso(g), x0), x0 + celda), std::min(std::max(p.y + paso(g), y0), y0 + celda));
      }
      niveles[0][static_cast<size_t>(c)].push_back(x);
      Linea medio, extremos;
      for (int k = 0; k < kPuntos; k += 3) medio.puntos.push_back(x.puntos[static_cast<size_t>(k)]);
      medio.puntos.push_back(x.puntos.back());
      extremos.puntos = {x.puntos.front(), x.puntos.back()};
      niveles[1][static_cast<size_t>((c % 16) / 4 + ((c / 16) / 4) * 4)].push_back(medio);
      niveles[2][0].push_back(extremos);
    }
    Escribe();
  }

  void Escribe() {
    TFicheroQJX f;
    f.Abre(fichero.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary);
    f.WriteInt(17).WriteText("WGS 84");
    for (double v : {1.3, 42.3, 0.0, 1.7, 42.7, 0.0}) f.WriteDouble(v);
    f.WriteText("0,UTM,31,N,");
    for (double v : {kE0 - kMitad, kN0 - kMitad, kE0 + kMitad, kN0 + kMitad}) f.WriteDouble(v);
    f.WriteDouble(0).WriteInt(1);
    TCapasPolilineas capas;
    const uint32_t rojo = 0x000080;
    capas.Anyade_Capa(1, true, 0, &rojo, nullptr, -1);
    capas.Guarda_Binario(f);
    f.WriteChar(0).WriteInt(0).WriteInt(0).WriteText("").WriteChar(0);
    f.WriteInt(1).WriteInt(1).WriteInt(2024).WriteDouble(0).WriteText("");
    f.WriteInt(3);
    const int64_t tabla = f.Tell();
    for (int n = 0; n < 3; ++n) f.WriteInt64(0);
    const double limites[3] = {20.0, 80.0, 0.0};
    for (int n = 0; n < 3; ++n) {
      const int64_t cabecera = f.Tell();
      f.Seek(tabla + 8 * n);
      f.WriteInt64(cabecera);
      f.Seek(cabecera);
      f.WriteInt(lados[n]).WriteInt(lados[n]).WriteDouble(limites[n]);
      const int64_t celdas = f.Tell();
      for (int k = 0; k < lados[n] * lados[n]; ++k) f.WriteInt64(0);
      const double lado = 2 * kMitad / lados[n];
      for (int k = 0; k < lados[n] * lados[n]; ++k) {
        const int64_t o = f.Tell();
        f.Seek(celdas + 8 * k);
        f.WriteInt64(o);
        f.Seek(o);
        const double l = kE0 - kMitad + (k % lados[n]) * lado, b = kN0 - kMitad + (k / lados[n]) * lado;
        Escribe_Tesela(f, l, b, l + lado, b + lado, niveles[n][static_cast<size_t>(k)]);
      }
    }
    f.Close();
  }
};

Mapa& M() {
  static Mapa* m = new Mapa;
  return *m;
}

// The view at one of the three scales (pixels per metre), on the map's centre.
struct Escena : bench::VistaUTM {
  TMapaVectorialFast mapa;
  std::vector<std::vector<PointI>> pantalla;  // the runs ours draws, in pixels

  explicit Escena(double escala) : bench::VistaUTM(kWidth, kHeight) {
    TPuntoCoord centro;
    TPuntoUTM u;
    u.x = kE0 + 300;
    u.y = kN0 + 200;
    u.zona = 31;
    u.letra = 'T';
    centro.Desde_UTM(u);
    Centra(centro, escala);
    DString error;
    if (!mapa.Lee_Borde(M().fichero.c_str(), error, nullptr, nullptr, false))
      std::fprintf(stderr, "%s\n", error.Text());
    mapa.Dibuja_Polilineas(vista, 0);
    // The cells cached are those of the level drawn.
    for (int i = 0; i < mapa.Num_Niveles(); ++i) {
      TCapaVectorialFast* n = mapa.Nivel(i);
      for (int f = 0; f < n->filas; ++f)
        for (int c = 0; c < n->columnas; ++c)
          if (TDibVect* t = CeldasMPVF::Busca(n, f, c)) Tiradas(*t);
    }
  }

  // The runs ours draws of each line of a tile (a view with no 16-bit
  // surface, as the program's: points 10 pixels apart, cut at the screen's
  // edges), so that cairo strokes the same vertices; cairo is charged neither
  // for the projection nor for the thinning. A run within one pixel is left
  // out: our one-pixel pen leaves a line's last pixel out, as the GDI pen
  // it follows does, so inks nothing there, where cairo's round cap would.
  void Tiradas(const TDibVect& t) {
    const RectI r = vista.GetRect();
    vector2D a, b;
    vista.DeviceToWorld(vector2D(r.left, r.top), a);
    vista.DeviceToWorld(vector2D(r.right, r.bottom), b);
    const BoxD caja(std::min(a.x, b.x), std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.y, b.y));
    std::vector<vector2D> q;
    std::vector<int> fuera, indices;
    std::vector<TTramoFast> tramos;
    for (int k = 0; k < t.Num_Polilineas(); ++k) {
      const TPolilineaFast& p = t.Polilinea(k);
      if (p.caja.xmax < caja.xmin || p.caja.xmin > caja.xmax || p.caja.ymax < caja.ymin || p.caja.ymin > caja.ymax)
        continue;
      q.resize(static_cast<size_t>(p.Num_Puntos()));
      fuera.resize(q.size());
      for (int j = 0; j < p.Num_Puntos(); ++j) {
        const PointF w = t.Punto(p.primero + j);
        const bool ok = vista.WorldToDeviceFront(vector2D(w.x, w.y), q[j]);
        fuera[j] = Fuera_Pantalla(q[j], ok, r);
      }
      Tramos_Visibles(q, fuera, indices, tramos);
      for (const TTramoFast& x : tramos) {
        std::vector<PointI> linea;
        bool un_pixel = true;
        for (int j = 0; j < x.cuenta; ++j) {
          linea.push_back(RoundPixel(q[indices[x.inicio + j]]));
          un_pixel = un_pixel && linea.back().x == linea[0].x && linea.back().y == linea[0].y;
        }
        if (!un_pixel) pantalla.push_back(linea);
      }
    }
  }
};

// Both pictures at each scale before timing: ours drawn on white against
// cairo's; false when they differ at any scale.
bool SamePictures() {
  bool igual = true;
  for (const double escala : {1.0, 0.16, 0.03}) {
    Escena e(escala);
    e.Borra();
    e.mapa.Dibuja_Polilineas(e.vista, 0);
    char que[64];
    std::snprintf(que, sizeof que, "fast vector map at %.2f pixels a metre", escala);
    const int paso = e.dc.Bitmap().GetRowBytes() / 2;
    igual = SameInk(que, e.dc.Pixels(), paso, e.pantalla, kWidth, kHeight, 1, kFraccion) && igual;
  }
  return igual;
}

void Ours(benchmark::State& state, double escala) {
  Escena e(escala);
  int64_t vertices = 0;
  for (const auto& l : e.pantalla) vertices += static_cast<int64_t>(l.size());
  for (auto _ : state) e.mapa.Dibuja_Polilineas(e.vista, 0);
  state.counters["vertices"] = static_cast<double>(vertices);
}

void Cairo(benchmark::State& state, double escala) {
  Escena e(escala);
  StrokeWithCairo(state, e.pantalla, kWidth, kHeight, 1);
}

// Level 0 (1.25 km cells), level 1 (5 km) and level 2 (the whole map).
void BM_OursLevel0(benchmark::State& s) { Ours(s, 1.0); }
void BM_CairoLevel0(benchmark::State& s) { Cairo(s, 1.0); }
void BM_OursLevel1(benchmark::State& s) { Ours(s, 0.16); }
void BM_CairoLevel1(benchmark::State& s) { Cairo(s, 0.16); }
void BM_OursLevel2(benchmark::State& s) { Ours(s, 0.03); }
void BM_CairoLevel2(benchmark::State& s) { Cairo(s, 0.03); }
BENCHMARK(BM_OursLevel0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLevel0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursLevel1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLevel1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursLevel2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLevel2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  Config().Datum.Set(0);
  M();
  if (!SamePictures()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"BM_OursLevel0", "BM_CairoLevel0"},
                               {"BM_OursLevel1", "BM_CairoLevel1"},
                               {"BM_OursLevel2", "BM_CairoLevel2"}});
}
