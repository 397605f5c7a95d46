// The tile machinery without a window: the level and strip rules, zone
// drawing with placeholders and coarser stand-ins, the generic cache's reader
// threads (limits, cancel, a bounded wait), eviction within the memory
// setting and the purge of failed tiles on the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/matriz.h"
#include "core/report.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"
#include "platform/clock.h"
#include "raster/entradas_celdas.h"
#include "raster/visor_cache.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/elements/idioma_prueba.h"
#include "tests/common/golden.h"
#include "tests/common/wait.h"
#include "tests/raster/decodificador_prueba.h"

namespace {

using teselas::DecodificadorPrueba;
using teselas::Estadisticas;
using teselas::Prueba_Color;

// Collects the codes the progress reporter receives.
struct Informes {
  Informes() { ReportSink::Install(&Recoge, this); }
  ~Informes() { ReportSink::Install(nullptr, nullptr); }
  static int Recoge(void* yo, int code, const char* texto, int) {
    auto* i = static_cast<Informes*>(yo);
    std::lock_guard<std::mutex> l(i->m);
    i->codigos.push_back(code);
    i->textos.emplace_back(texto);
    return 0;
  }
  bool Tiene(int code) {
    std::lock_guard<std::mutex> l(m);
    return std::find(codigos.begin(), codigos.end(), code) != codigos.end();
  }
  // The text of the first report of `code`.
  std::string Texto(int code) {
    std::lock_guard<std::mutex> l(m);
    const auto at = std::find(codigos.begin(), codigos.end(), code);
    return at == codigos.end() ? "" : textos[static_cast<size_t>(at - codigos.begin())];
  }
  std::mutex m;
  std::vector<int> codigos;
  std::vector<std::string> textos;
};

struct Visor {
  Visor(TCacheCeldas_GENERAL& cache, Estadisticas& e, int w, int h, bool hilos, int limite = 0) {
    auto d = std::make_unique<DecodificadorPrueba>(w, h, &e);
    dec = d.get();
    v = std::make_unique<TVisorTarvolinFormat_Cache>(std::move(d), 64, 64, hilos, 0.75, false, false, limite, &cache);
    DString error;
    EXPECT_TRUE(v->Abre("prueba", error, 1)) << error.Text();
  }
  // Reads `s` into `out` at the size of `d`; the request stays for the caller to look at.
  int Lee(const RectI& s, const RectI& d, TDibIG& out, bool hilos) {
    p = TParamsLeeRaster();
    p.target = &out;
    p.multithread = hilos;
    return v->Lee_Zona(s, d, p);
  }
  // Draws with reader threads until every tile of the zone is loaded.
  bool Lee_Hasta_Cargar(const RectI& s, const RectI& d, TDibIG& out) {
    return testenv::WaitUntil([&] { return Lee(s, d, out, true) && p.load_progress == 1.0; });
  }
  DecodificadorPrueba* dec;
  std::unique_ptr<TVisorTarvolinFormat_Cache> v;
  TParamsLeeRaster p;
};

TColorIG Gris() { return TVisorTarvolinFormat_BASE::Marcador().GetPixel(0, 0); }

TEST(NivelesTeselas, LevelCountsAndLevelChoice) {
  struct {
    int lado, niveles;
  } const niveles[] = {{3000, 5}, {1024, 4}, {1023, 3}, {128, 1}, {127, 1}, {64, 1}, {50, 1}, {20000, 8}};
  for (const auto& c : niveles) EXPECT_EQ(TVisorTarvolinFormat_Cache::Niveles_Para(c.lado), c.niveles) << c.lado;
  // Bias 0.75: the next coarser level from 2^0.76, 2^1.76, ... source pixels per shown pixel.
  struct {
    double razon;
    int indice;
  } const razones[] = {{0.25, 0}, {1.0, 0}, {1.69, 0}, {1.70, 1}, {2.0, 1}, {3.38, 1},
                       {3.39, 2}, {4.0, 2}, {6.78, 3}, {8.0, 3},  {16.0, 4}};
  for (const auto& c : razones) EXPECT_EQ(TVisorTarvolinFormat_Cache::Indice_Nivel(c.razon, 0.75), c.indice) << c.razon;
  // The matrix caps the ratio at 0.4 x the source distance of 10 context pixels.
  TMatriz3 reduce;
  reduce.Scale(0.25);
  EXPECT_NEAR(TVisorTarvolinFormat_Cache::Razon_Matriz(reduce, RectI(0, 0, 800, 480)), 16.0, 1e-9);
}

TEST(NivelesTeselas, SmallImagesAndStrips) {
  Estadisticas e;
  struct {
    int w, h;
    bool pequena;
  } const casos[] = {{1099, 1099, true}, {1099, -1099, true}, {1100, 10, false}, {10, -1100, false}};
  for (const auto& c : casos) {
    DecodificadorPrueba d(c.w, c.h, &e);
    DString error;
    d.Abre("x", error, 1);
    EXPECT_EQ(d.Es_Pequena(), c.pequena) << c.w << "x" << c.h;
  }
  EXPECT_EQ(TVisorGrandesBitmaps::FilasTira(200000), 1);
  EXPECT_EQ(TVisorGrandesBitmaps::FilasTira(1000), 128);
  // The colour read drops the strip's last row, so the next strip starts on
  // it; the raw value read keeps it. Either row order.
  for (int alto : {300, -300}) {
    Estadisticas colores, valores;
    DecodificadorPrueba a(1000, alto, &colores), b(1000, alto, &valores);
    DString error;
    a.Abre("x", error, 1);
    b.Abre("x", error, 1);
    TParamsLeeRaster p;
    EXPECT_EQ(a.Color_Pixel_Params(5, 0, p), Prueba_Color(5, 0));
    EXPECT_EQ(a.Color_Pixel_Params(5, 127, p), Prueba_Color(5, 127));
    EXPECT_EQ(colores.lecturas, 2);
    b.Valor_Pixel(5, 0, 1);
    b.Valor_Pixel(5, 127, 1);
    EXPECT_EQ(valores.lecturas, 1);
    // The last strip stops at the image's last row.
    EXPECT_EQ(a.Color_Pixel_Params(999, 299, p), Prueba_Color(999, 299));
    EXPECT_EQ(a.Color_Pixel_Params(5, 300, p), TColorIG());
  }
}

TEST(NivelesTeselas, ZoneEdgesVisitTheNextTileWithinATenth) {
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, false);
  struct {
    int derecha, visitadas;
  } const casos[] = {{57, 2}, {58, 4}, {64, 4}};
  for (const auto& c : casos) {
    TDibIG out;
    TMonitorProc monitor;
    TParamsLeeRaster p;
    p.target = &out;
    p.multithread = false;
    p.monitor = &monitor;
    EXPECT_EQ(v.v->capas[0]->Lee_Zona_Ex(TZonaCapa{0, double(c.derecha), 0, 64}, RectI(0, 0, c.derecha, 64), p), 1);
    EXPECT_EQ(monitor.Total(), c.visitadas) << c.derecha;
    EXPECT_EQ(out.GetPixel(c.derecha - 1, 63), Prueba_Color(c.derecha - 1, 63));
  }
}

// The index of the cache's entries follows every removal: a removed cell is
// no longer found, and the entry moved into its place still is, by its own
// cell and level (a new level at a freed one's address is another).
TEST(CacheTeselas, EntriesAreFoundByTheirCellThroughRemovals) {
  TCapaRaster_BASE a(nullptr), b(nullptr);
  TEntradasCeldas<TCeldaRaster_BASE> e;
  std::uint32_t sello = 0;
  for (TCapaRaster_BASE* capa : {&a, &b})
    for (int fila = 0; fila < 30; ++fila)
      for (int col = 0; col < 30; ++col)
        e.Anyade({nullptr, capa, capa->serial, col, fila, sello++});
  // Level a's odd rows go one at a time, the first entry each time; then
  // level b's every third column at once.
  for (int fila = 1; fila < 30; fila += 2)
    for (int col = 0; col < 30; ++col) {
      auto it = std::find_if(e.begin(), e.end(),
                             [&](const auto& x) { return x.capa == &a && x.fila == fila && x.columna == col; });
      ASSERT_NE(it, e.end());
      e.Borra(it);
    }
  e.Borra_Si([&](const auto& x) { return x.capa == &b && x.columna % 3 == 0; });
  EXPECT_EQ(e.size(), 15u * 30 + 30u * 20);
  for (TCapaRaster_BASE* capa : {&a, &b})
    for (int fila = 0; fila < 30; ++fila)
      for (int col = 0; col < 30; ++col) {
        const bool queda = capa == &a ? fila % 2 == 0 : col % 3 != 0;
        const auto* x = e.Busca(capa, fila, col);
        ASSERT_EQ(x != nullptr, queda) << fila << "," << col;
        if (x != nullptr) EXPECT_TRUE(x->capa == capa && x->fila == fila && x->columna == col);
      }
  TCapaRaster_BASE otra(nullptr);
  EXPECT_EQ(e.Busca(&otra, 0, 0), nullptr);
  e.clear();
  EXPECT_EQ(e.Busca(&a, 0, 0), nullptr);
}

TEST(CacheTeselas, PlaceholdersWhileTilesAreReadThenThePicture) {
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, true);
  v.dec->Cierra_Puerta();
  TDibIG out;
  const RectI zona(0, 0, 256, 256);
  EXPECT_EQ(v.Lee(zona, zona, out, true), 1);
  EXPECT_EQ(out.GetBitsPerPixel(), 32);
  EXPECT_EQ(out.GetPixel(10, 10), Gris());
  EXPECT_EQ(out.GetPixel(250, 250), Gris());
  EXPECT_LT(v.p.load_progress, 0.5);
  v.dec->Abre_Puerta();
  ASSERT_TRUE(v.Lee_Hasta_Cargar(zona, zona, out));
  EXPECT_EQ(out.GetPixel(10, 10), Prueba_Color(10, 10));
  EXPECT_EQ(out.GetPixel(250, 250), Prueba_Color(250, 250));
}

TEST(CacheTeselas, ACoarserTileStandsInWhileTheFineOneIsRead) {
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, true);
  TDibIG out;
  // Level 1 holds the zone (0, 0, 512, 512) once read at factor 2.
  ASSERT_EQ(v.Lee(RectI(0, 0, 512, 512), RectI(0, 0, 256, 256), out, false), 1);
  EXPECT_EQ(out.GetPixel(11, 41), Prueba_Color(22, 82));
  v.dec->Cierra_Puerta();
  ASSERT_EQ(v.Lee(RectI(0, 0, 128, 128), RectI(0, 0, 128, 128), out, true), 1);
  // Level 0 shows its parent scaled up: pixel (11, 41) is the parent's (5, 21).
  EXPECT_EQ(out.GetPixel(11, 41), Prueba_Color(10, 42));
  EXPECT_EQ(out.GetPixel(100, 70), Prueba_Color(100, 70));
  // Where no ancestor is cached, the grey placeholder.
  ASSERT_EQ(v.Lee(RectI(640, 640, 704, 704), RectI(0, 0, 64, 64), out, true), 1);
  EXPECT_EQ(out.GetPixel(30, 30), Gris());
  v.dec->Abre_Puerta();
}

// Turns every colour to 255 - channel + shift.
struct Invierte : TFiltroDib {
  int Aplica(const TDibIG& s, TDibIG& d, const std::vector<const TDibIG*>*) override {
    ++aplicado;
    if (!d.CopyFrom(s)) return 0;
    for (int y = 0; y < std::abs(s.GetHeight()); ++y)
      for (int x = 0; x < s.GetWidth(); ++x) d.SetPixel(x, y, Color(s.GetPixel(x, y)));
    return 1;
  }
  int Bits_Salida(const TDibIG&) const override { return 0; }
  TColorIG Color(TColorIG c) const {
    return TColorIG((255 - c.red() + desplaza) % 256, (255 - c.green()) % 256, (255 - c.blue()) % 256);
  }
  int desplaza = 0;
  int aplicado = 0;
};

TEST(CacheTeselas, FilteredTilesAreMadeAgainWhenTheFilterChanges) {
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, false);
  Invierte filtro;
  v.v->Pon_Filtro(&filtro);
  TDibIG out;
  const RectI zona(0, 0, 64, 64);
  ASSERT_EQ(v.Lee(zona, zona, out, false), 1);
  EXPECT_EQ(out.GetPixel(5, 7), filtro.Color(Prueba_Color(5, 7)));
  ASSERT_EQ(v.Lee(zona, zona, out, false), 1);
  EXPECT_EQ(filtro.aplicado, 1);
  filtro.desplaza = 10;
  v.v->Filtro_Cambiado();
  ASSERT_EQ(v.Lee(zona, zona, out, false), 1);
  EXPECT_EQ(out.GetPixel(5, 7), filtro.Color(Prueba_Color(5, 7)));
  EXPECT_EQ(filtro.aplicado, 2);
}

class ContextoPrueba : public IDC {
 public:
  ContextoPrueba(int w, int h) : w_(w), h_(h) {}
  void GetSize(int& w, int& h) const override { w = w_, h = h_; }

 private:
  int w_, h_;
};

// Drawn into a context while level 0 is being read: where level 1 is cached
// its tiles stand in, scaled up, elsewhere the grey placeholder; every tile
// still loading gets a progress bar (black, red over the part done). The
// picture is drawn once the one shared read has started (its bar then shows
// its estimate, which the test clock holds at the start).
TEST(CacheTeselas, AZoneDrawnIntoAContextWhileLoadingIsTheGoldenPicture) {
  platform::ManualClock reloj;
  platform::ScopedClock usa(reloj);
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, true);
  v.v->barras = true;
  TDibIG out;
  ASSERT_EQ(v.Lee(RectI(0, 0, 256, 256), RectI(0, 0, 128, 128), out, false), 1);
  v.dec->Cierra_Puerta();
  const RectI zona(64, 0, 320, 192);
  MemoryDC memoria;
  for (int vez = 0; vez < 2; ++vez) {
    ASSERT_TRUE(memoria.Create(256, 192));
    ContextoPrueba dc(256, 192);
    dc.PushDC(memoria.GetDC());
    TParamsLeeRaster p;
    p.dc = &dc;
    EXPECT_EQ(v.v->Lee_Zona(zona, RectI(0, 0, 256, 192), p), 1);
    EXPECT_EQ(p.result_kind, 2);
    EXPECT_LT(p.load_progress, 0.1);
    dc.PopDC();
    // The first draw queues the tiles; one of them is then taken by the reader.
    if (vez == 0) {
      ASSERT_TRUE(testenv::WaitUntil([&] { return e.en_curso.load() == 1; }));
    }
  }
  EXPECT_TRUE(golden::MatchesGolden(memoria.Bitmap(), "raster/zona_cargando"));
  for (auto& capa : v.v->capas) cache.Cancela_Capa(capa.get());
  v.dec->Abre_Puerta();
}

TEST(CacheTeselas, ReaderLimitsHoldAcrossViewers) {
  TCacheCeldas_GENERAL cache(10);
  {
    // Viewers without a limit of their own share one read at a time.
    Estadisticas e;
    Visor a(cache, e, 2048, -2048, true), b(cache, e, 2048, -2048, true);
    TDibIG out;
    const RectI zona(0, 0, 192, 192);
    EXPECT_TRUE(a.Lee_Hasta_Cargar(zona, zona, out));
    EXPECT_TRUE(b.Lee_Hasta_Cargar(RectI(512, 512, 704, 704), zona, out));
    EXPECT_EQ(e.maximo, 1);
  }
  {
    Estadisticas e;
    Visor a(cache, e, 2048, -2048, true, 3);
    a.dec->Cierra_Puerta();
    TDibIG out;
    const RectI zona(0, 0, 320, 320);
    a.Lee(zona, zona, out, true);
    EXPECT_TRUE(testenv::WaitUntil([&] { return e.en_curso == 3; }));
    a.dec->Abre_Puerta();
    EXPECT_TRUE(a.Lee_Hasta_Cargar(zona, zona, out));
    EXPECT_EQ(e.maximo, 3);
  }
}

TEST(CacheTeselas, CancelledReadsAreNeverMade) {
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, true);
  v.dec->Cierra_Puerta();
  TDibIG out;
  const RectI zona(0, 0, 256, 256);
  v.Lee(zona, zona, out, true);
  ASSERT_TRUE(testenv::WaitUntil([&] { return e.en_curso == 1; }));
  for (auto& capa : v.v->capas) cache.Cancela_Capa(capa.get());
  v.dec->Abre_Puerta();
  ASSERT_TRUE(cache.Espera_Lecturas(testenv::kWaitBound.count()));
  // The read under way saw its cancel; the queued ones never started.
  EXPECT_EQ(e.lecturas, 1);
  EXPECT_EQ(e.canceladas, 1);
  v.v->Cierra();
  EXPECT_EQ(cache.Num_Entradas(), 0);
}

TEST(CacheTeselas, ARequestWithoutThreadsWaitsBoundedForTheReader) {
  prueba::Carga_Idioma();
  Informes informes;
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, true);
  TCapaRaster_BASE* capa = v.v->capas[0].get();
  v.dec->Cierra_Puerta();
  {
    TParamsLeeRaster p;
    TBlockerCelda pin;
    ASSERT_NE(cache.Busca_o_Crea(capa, 2, 3, p, pin), nullptr);
  }
  ASSERT_TRUE(testenv::WaitUntil([&] { return e.en_curso == 1; }));
  cache.Pon_Espera_Maxima(50);
  TParamsLeeRaster sin_hilos;
  sin_hilos.multithread = false;
  {
    // Still being written: nothing, rather than a half-read tile.
    TBlockerCelda pin;
    EXPECT_EQ(cache.Busca_o_Crea(capa, 2, 3, sin_hilos, pin), nullptr);
    EXPECT_EQ(pin.Celda(), nullptr);
    EXPECT_TRUE(informes.Tiene(1072));
    EXPECT_EQ(informes.Texto(1072), LanguageText("Mapas", 209).Text());
  }
  cache.Pon_Espera_Maxima(static_cast<int>(testenv::kWaitBound.count()));
  v.dec->Abre_Puerta();
  TBlockerCelda pin;
  TCeldaRaster_BASE* c = cache.Busca_o_Crea(capa, 2, 3, sin_hilos, pin);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->cargada);
  EXPECT_EQ(c->imagen.GetPixel(0, 0), Prueba_Color(3 * 64, 2 * 64));
}

// A request without threads on a viewer that allows them reads its zone's
// tiles side by side with the cache's readers (the shared reader's one read at
// a time is for background reads), each tile once; no more are read ahead than
// half the memory setting holds. A reader that stalls (here held at the gate
// once it has taken a tile) is not waited for: the request reads copies of the
// tiles it holds and draws them; the reader's tiles reach the cache when it
// goes on, and a second read finds them all there.
TEST(CacheTeselas, ARequestWithoutThreadsSpreadsItsTilesOverTheReaders) {
  if (TCacheCeldas_GENERAL::Ayudantes() < 1) GTEST_SKIP() << "one processor: no reader beside the caller";
  const RectI zona(0, 0, 256, 256);  // 16 tiles
  {
    TCacheCeldas_GENERAL cache(10);
    // Readers are waited for however late a busy machine runs them: each tile
    // is read once.
    cache.Pon_Paciencia_Minima(testenv::kWaitBound);
    Estadisticas e;
    Visor v(cache, e, 2048, -2048, true);
    v.dec->Cierra_Puerta();
    TDibIG out;
    int leida = 0;
    std::thread caller([&] { leida = v.Lee(zona, zona, out, false); });
    EXPECT_TRUE(testenv::WaitUntil([&] { return e.en_curso >= 2; }));
    v.dec->Abre_Puerta();
    caller.join();
    EXPECT_EQ(leida, 1);
    EXPECT_EQ(v.p.load_progress, 1.0);
    EXPECT_EQ(e.lecturas, 16);
    for (int xy : {0, 63, 64, 130, 255}) EXPECT_EQ(out.GetPixel(xy, 255 - xy), Prueba_Color(xy, 255 - xy)) << xy;
  }
  {
    // 0.03 MB: not one 16 kB tile fits in half of it.
    TCacheCeldas_GENERAL cache(0.03);
    Estadisticas e;
    Visor v(cache, e, 2048, -2048, true);
    TDibIG out;
    EXPECT_EQ(v.Lee(zona, zona, out, false), 1);
    EXPECT_EQ(e.lecturas, 16);
    EXPECT_EQ(e.maximo, 1);
  }
  {
    TCacheCeldas_GENERAL cache(10);
    Estadisticas e;
    Visor v(cache, e, 2048, -2048, true);
    const std::thread::id llamante = std::this_thread::get_id();
    std::atomic<bool> primera{true};
    v.dec->retiene = [&](const RectI&) {
      if (std::this_thread::get_id() != llamante) return true;
      // The caller's first read lets a reader take a tile first.
      if (primera.exchange(false)) {
        EXPECT_TRUE(testenv::WaitUntil([&] { return e.en_curso.load() >= 2; }));
      }
      return false;
    };
    v.dec->Cierra_Puerta();
    TDibIG out;
    ASSERT_EQ(v.Lee(zona, zona, out, false), 1);
    EXPECT_EQ(v.p.load_progress, 1.0);
    for (int xy : {0, 63, 64, 130, 200, 255}) {
      EXPECT_EQ(out.GetPixel(xy, 255 - xy), Prueba_Color(xy, 255 - xy)) << xy;
      EXPECT_EQ(out.GetPixel(255 - xy, 255 - xy), Prueba_Color(255 - xy, 255 - xy)) << xy;
    }
    const int lecturas = e.lecturas;
    EXPECT_GT(lecturas, 16);  // some tiles were read twice: by a held reader and as a copy
    EXPECT_GE(e.en_curso.load(), 1);
    v.dec->Abre_Puerta();
    ASSERT_TRUE(cache.Espera_Lecturas(static_cast<int>(testenv::kWaitBound.count())));
    EXPECT_EQ(cache.Num_Entradas(), 16);
    TDibIG otra;
    ASSERT_EQ(v.Lee(zona, zona, otra, false), 1);
    EXPECT_EQ(e.lecturas, lecturas);
    EXPECT_EQ(otra.GetPixel(250, 250), Prueba_Color(250, 250));
  }
}

// Closing a map waits for the read still under way; after 10 s of the tile
// clock it reports so (1008) and goes on waiting, then ends with the read.
TEST(CacheTeselas, ClosingAMapReportsAReadOutlastingTenSeconds) {
  prueba::Carga_Idioma();
  platform::ManualClock reloj;
  platform::ScopedClock usa(reloj);
  Informes informes;
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, true);
  v.dec->Cierra_Puerta();
  TDibIG out;
  v.Lee(RectI(0, 0, 64, 64), RectI(0, 0, 64, 64), out, true);
  ASSERT_TRUE(testenv::WaitUntil([&] { return e.en_curso == 1; }));
  std::atomic<bool> cerrado{false};
  std::thread cierre([&] {
    v.v->Cierra();
    cerrado = true;
  });
  std::int64_t avanzado = 0;
  EXPECT_TRUE(testenv::WaitUntil([&] {
    reloj.Advance(100);
    avanzado += 100;
    return informes.Tiene(1008);
  }));
  EXPECT_GE(avanzado, 10000);
  EXPECT_EQ(informes.Texto(1008),
            std::string(FormatLanguageText(LanguageText("Mapas", 210).Text(), "prueba").Text()) + " (1)");
  EXPECT_FALSE(cerrado);
  v.dec->Abre_Puerta();
  cierre.join();
  EXPECT_EQ(e.canceladas, 1);
  EXPECT_EQ(cache.Num_Entradas(), 0);
}

// Tiles of 64 x 64 x 32 bits: 64 of them make a megabyte.
TEST(CacheTeselas, EvictionKeepsTheMemoryWithinTheSetting) {
  Informes informes;
  struct {
    double megas;      // below 0: the user's setting, 3
    int anyadidas;
    int nuevo_ajuste;  // the setting then, 0: unchanged
    int quedan;
  } const casos[] = {
      {3, 180, 0, 172},   // 2.7 MB reached: one out for each new one
      {-1, 180, 2, 138},  // setting lowered to 2: evicted down to 1.08 x 2 MB
      {0, 1, 0, 1},       // one tile is never evicted
      {0, 2, 0, 1},
  };
  TintConfig& ajuste = Config().Maximum_MegaRAM_Cache_Maps_v25;
  const int antes = ajuste.Value();
  for (const auto& c : casos) {
    ajuste.Set(3);
    TCacheCeldas_GENERAL cache(c.megas);
    Estadisticas e;
    Visor v(cache, e, 4096, -4096, false);
    TCapaRaster_BASE* capa = v.v->capas[0].get();
    TParamsLeeRaster p;
    p.multithread = false;
    for (int i = 0; i < c.anyadidas; ++i) {
      TBlockerCelda pin;
      ASSERT_NE(cache.Busca_o_Crea(capa, i / 64, i % 64, p, pin), nullptr);
    }
    if (c.nuevo_ajuste != 0) {
      ajuste.Set(c.nuevo_ajuste);
      TBlockerCelda pin;
      cache.Busca_o_Crea(capa, 63, 63, p, pin);
    }
    EXPECT_EQ(cache.Num_Entradas(), c.quedan) << c.megas << " " << c.anyadidas;
    if (c.megas != 0) {
      EXPECT_LE(cache.Memoria(), 1.08 * cache.Megas() * 1024 * 1024);
    }
  }
  ajuste.Set(antes);
}

// A picture on the screen that needs more tiles than the setting holds keeps
// them all: it is drawn again as they arrive, and evicting one would read it
// again at every redraw. The next picture's tiles take their place.
TEST(CacheTeselas, ThePictureOnTheScreenKeepsItsTilesBeyondTheSetting) {
  TCacheCeldas_GENERAL cache(0.25);  // 16 tiles; eviction down to 14
  Estadisticas e;
  Visor v(cache, e, 4096, -4096, false);
  TCapaRaster_BASE* capa = v.v->capas[0].get();
  TParamsLeeRaster p;
  p.multithread = false;
  auto imagen = [&](int fila) {
    cache.Empieza_Imagen(v.v.get());
    for (int col = 0; col < 30; ++col) {
      TBlockerCelda pin;
      ASSERT_NE(cache.Busca_o_Crea(capa, fila, col, p, pin), nullptr);
    }
  };
  ASSERT_NO_FATAL_FAILURE(imagen(0));
  EXPECT_EQ(cache.Num_Entradas(), 30);
  EXPECT_EQ(e.lecturas, 30);
  ASSERT_NO_FATAL_FAILURE(imagen(0));
  EXPECT_EQ(e.lecturas, 30) << "the picture drawn again read its tiles again";
  ASSERT_NO_FATAL_FAILURE(imagen(1));
  EXPECT_EQ(cache.Num_Entradas(), 30);
  EXPECT_EQ(e.lecturas, 60);
  // Closed, the viewer's picture holds nothing more.
  v.v->Cierra();
  EXPECT_EQ(cache.Num_Entradas(), 0);
}

// Regression: tiles without pixels counted nothing, so a file cut into
// one-pixel tiles filled the cache with as many entries as a zone has pixels.
TEST(CacheTeselas, TilesWithoutPixelsAreEvictedToo) {
  const double megas = 0.1;
  TCacheCeldas_GENERAL cache(megas);
  Estadisticas e;
  Visor v(cache, e, 4096, -4096, false);
  v.dec->vacia = [](const RectI&) { return true; };
  TCapaRaster_BASE* capa = v.v->capas[0].get();
  TParamsLeeRaster p;
  p.multithread = false;
  for (int i = 0; i < 2000; ++i) {
    TBlockerCelda pin;
    ASSERT_NE(cache.Busca_o_Crea(capa, i / 64, i % 64, p, pin), nullptr);
  }
  EXPECT_LE(cache.Num_Entradas(), static_cast<int>(megas * 1024 * 1024 / sizeof(TCeldaRaster_GENERAL)) + 1);
}

TEST(CacheTeselas, FailedTilesArePurgedAfterTwoMinutesExceptOverzoom) {
  platform::ManualClock reloj;
  platform::ScopedClock usa(reloj);
  TCacheCeldas_GENERAL cache(10);
  Estadisticas e;
  Visor v(cache, e, 2048, -2048, true);
  v.dec->falla = [](const RectI& s) -> const char* {
    return s.left == 128 ? "broken" : s.left == 192 ? "Overzoom" : nullptr;
  };
  TCapaRaster_BASE* capa = v.v->capas[0].get();
  TParamsLeeRaster sin_hilos, con_hilos;
  sin_hilos.multithread = false;
  for (int col = 0; col < 4; ++col) {
    TBlockerCelda pin;
    cache.Busca_o_Crea(capa, 0, col, col < 2 ? sin_hilos : con_hilos, pin);
  }
  ASSERT_TRUE(cache.Espera_Lecturas(testenv::kWaitBound.count()));
  TBlockerCelda pin;
  TCeldaRaster_BASE* rota = cache.Busca(capa, 0, 2, pin);
  ASSERT_NE(rota, nullptr);
  double progreso = 0;
  DString texto;
  rota->Progreso(progreso, texto);
  EXPECT_STREQ(texto.Text(), "broken");
  pin.Libera();
  EXPECT_EQ(cache.Num_Entradas(), 4);
  reloj.Advance(TCacheCeldas_GENERAL::kPurgaMs);
  cache.Descarga_Antiguo();
  EXPECT_EQ(cache.Num_Entradas(), 4);
  reloj.Advance(1);
  cache.Descarga_Antiguo();
  EXPECT_EQ(cache.Num_Entradas(), 3);
  EXPECT_EQ(cache.Busca(capa, 0, 2, pin), nullptr);
  EXPECT_NE(cache.Busca(capa, 0, 3, pin), nullptr);
}

// Readers, draws, closes and evictions from several threads at once, bounded
// by counts; run under ThreadSanitizer too. Settled, the memory is within
// 1.08 x the setting.
TEST(CacheTeselas, StressOfDrawsClosesAndEvictions) {
  const double megas = 0.5;
  TCacheCeldas_GENERAL cache(megas);
  Estadisticas e;
  auto dibuja = [&](int semilla, int limite) {
    for (int ronda = 0; ronda < 6; ++ronda) {
      Visor v(cache, e, 4096, ronda % 2 ? 4096 : -4096, true, limite);
      TDibIG out;
      for (int i = 0; i < 15; ++i) {
        const int x = (semilla * 977 + i * 331 + ronda * 101) % 3800, y = (semilla * 613 + i * 257) % 3800;
        const int lado = 64 << (i % 4);
        v.Lee(RectI(x, y, std::min(4096, x + lado), std::min(4096, y + lado)), RectI(0, 0, 128, 128), out, i % 5 != 0);
      }
    }
  };
  std::thread a(dibuja, 1, 0), b(dibuja, 2, 4);
  std::thread c([&] {
    for (int i = 0; i < 200; ++i) {
      cache.Descarga_Antiguo();
      (void)cache.Memoria();
      std::this_thread::yield();
    }
  });
  dibuja(3, 2);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(cache.Num_Entradas(), 0);
  // One viewer left reading three times what the setting holds.
  Visor v(cache, e, 4096, -4096, true);
  TDibIG out;
  EXPECT_EQ(v.Lee(RectI(0, 0, 640, 640), RectI(0, 0, 640, 640), out, false), 1);
  EXPECT_EQ(out.GetPixel(600, 600), Prueba_Color(600, 600));
  EXPECT_LE(cache.Memoria(), 1.08 * megas * 1024 * 1024);
}

}  // namespace
