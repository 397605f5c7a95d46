#pragma once
// TCacheCeldas_GENERAL: the generic tile cache, one per process
// (CacheCeldasGeneral), whose tiles are read by background reader threads so a
// map is drawn at once while a slow decoder works, and whose memory stays near
// 0.9 x the setting "Maximum_MegaRAM_Cache_Maps_v25" (megabytes), never above
// 1.08 x once an eviction has run, beside the tiles of each viewer's latest
// picture on the screen: those are never evicted, since the picture is drawn
// again as its tiles arrive, and a view needing more tiles than the setting
// holds would otherwise evict and read them again at every redraw.
//
// Reader threads: a pool of at most 10, started as work arrives and stopped
// and joined when the cache goes. A viewer whose reader thread limit is 0
// shares one read at a time with every such viewer, and only the tiles looked
// up among the last 19 look-ups are read, newest first (tiles scrolled out of
// view long ago wait until asked again or evicted). A viewer with a limit n
// has at most n reads at once, newest first, and a tile not pinned for 10 s is
// left until it is asked for again. The tiles a request without threads names
// before it draws them (Anticipa), as many as half the memory setting holds,
// are read by up to three readers beside it, newest first, within the
// viewer's limit when it has one, else whatever the shared reader does; the
// caller reads the others in its drawing order as it draws (readers take the
// last tiles of that order, so it meets theirs at the end). A reader that
// takes much longer than reads do (a busy machine took its processor) is not
// waited for: the caller reads a copy of that tile to draw.
//
// A tile that failed keeps its text and is drawn as a placeholder with it
// until the purge, which runs on an eviction check more than 120 s (of the
// injectable clock) after the last one and deletes failed tiles that nobody
// pins, except those whose text is "Overzoom" (the decoder has no data at that
// zoom and is not asked again).
//
// Threads: every operation may be called from any thread; the cache lock
// guards the entries and the choice of work; a read runs the decoder without
// it. Background failures go to the progress reporter (codes 1002 to 1212),
// never to the drawing code.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/raster_reader.h"
#include "raster/capa_raster.h"
#include "raster/entradas_celdas.h"
#include "services/monitor.h"

class TCeldaRaster_GENERAL : public TCeldaRaster_BASE {
 public:
  using TCeldaRaster_BASE::TCeldaRaster_BASE;
  // 0.02 while queued; while being read, the elapsed time over the estimate
  // (clamped to 0.02 .. 0.97), 0.6 without one; else 1.
  void Progreso(double& progreso, DString& texto) const override;
  bool Ocupada() const override { return en_cola.load() || flag_thread_ahora.load(); }

  std::atomic<bool> en_cola{false};            // waiting for a reader
  std::atomic<bool> flag_thread_ahora{false};  // a reader reads it now
  std::atomic<std::uint32_t> inicio{0};        // tick the read started
  std::atomic<int> estimado{0};                // milliseconds the read should take
  TParamsLeeRaster::Listener oyente;
  bool anticipada = false;  // named by a waiting request; guarded by the cache lock
  DString texto;          // the last failure's text; guarded by the cache lock
  TMonitorProc monitor;   // cancels the read in progress
};

class TCacheCeldas_GENERAL : public TCacheCeldas_BASE {
 public:
  static constexpr int kMaxLectores = 10;
  static constexpr std::uint32_t kPurgaMs = 120000;
  static constexpr std::uint32_t kEdadPinMs = 10000;
  // Emptying a level waits this long for its reads before it reports (1008).
  static constexpr std::uint32_t kEsperaVaciaMs = 10000;

  // `megas`: the memory setting in megabytes; below 0, the user's setting,
  // read at each eviction check.
  explicit TCacheCeldas_GENERAL(double megas = -1.0);
  // Stops and joins the reader threads, then frees the tiles.
  ~TCacheCeldas_GENERAL() override;

  void VaciaCapa(TCapaRaster_BASE* capa, TVisorTarvolinFormat_BASE* visor) override;
  void Cancela_Capa(TCapaRaster_BASE* capa) override;
  TCeldaRaster_BASE* Busca_o_Crea(TCapaRaster_BASE* capa, int fila, int columna, TParamsLeeRaster& peticion,
                                  TBlockerCelda& pin) override;
  TCeldaRaster_BASE* Busca(TCapaRaster_BASE* capa, int fila, int columna, TBlockerCelda& pin) override;
  void Anticipa(TCapaRaster_BASE* capa, const std::vector<std::pair<int, int>>& celdas) override;
  void Empieza_Imagen(TVisorTarvolinFormat_BASE* visor) override;
  void Descarta_Filtradas(TVisorTarvolinFormat_BASE* visor) override;
  std::int64_t Memoria() override;

  // Evicts the least recently used tiles while over the limit, and purges
  // failed tiles every 120 s.
  void Descarga_Antiguo();
  // Stops the readers and waits for them (the destructor does it too).
  void Para();
  // The memory setting in megabytes.
  double Megas() const;
  int Num_Entradas();
  // Reads in progress now.
  int Leyendo();
  // Tile reads ended so far, and when the last one ended (real time): what a
  // picture waiting for its tiles waits for.
  std::uint64_t Lecturas_Terminadas();
  std::chrono::steady_clock::time_point Fin_Ultima_Lectura();
  // Waits (at most `ms` milliseconds of real time) until no tile is queued or
  // being read; true when that happened.
  bool Espera_Lecturas(int ms);
  // Readers that may read the tiles a waiting request named beside it: one
  // fewer than the processors the program may run on, at most 3.
  static int Ayudantes();
  // A request that does not allow threads waits at most this long for a tile
  // being read, then answers nothing.
  void Pon_Espera_Maxima(int ms) { espera_maxima_ms_ = ms; }
  // A request waits at least this long for a reader beside it before it reads
  // a copy of that reader's tile itself (see Paciencia).
  void Pon_Paciencia_Minima(std::chrono::microseconds t) { paciencia_minima_ = t; }

 private:
  using Entrada = TEntradaCelda<TCeldaRaster_GENERAL>;
  using Bloqueo = std::unique_lock<std::recursive_mutex>;

  void Cancela(TCeldaRaster_GENERAL& celda);
  // The next tile a reader should read, marked as being read; null when none.
  std::shared_ptr<TCeldaRaster_GENERAL> Elige();
  // Reads the tile (without the cache lock) and records the result.
  void Lee(const std::shared_ptr<TCeldaRaster_GENERAL>& celda, Bloqueo& l);
  void Lector();
  // Wakes or starts `n` readers.
  void Despierta(int n = 1);
  double Megas_Usados() const;
  std::chrono::microseconds Paciencia() const;
  void Purga();

  const double megas_;
  TEntradasCeldas<TCeldaRaster_GENERAL> entradas_;
  std::uint32_t siguiente_ = 100;  // the next use stamp
  int estimado_ms_ = 4000;         // how long a read takes, from the last one
  std::chrono::microseconds lectura_{0};  // how long reads take, a running mean of real time
  std::uint64_t terminadas_ = 0;                  // reads ended
  std::chrono::steady_clock::time_point fin_ultima_;  // when the last one ended
  std::uint32_t ultima_purga_ = 0;
  int espera_maxima_ms_ = 100000;
  std::chrono::microseconds paciencia_minima_{1000};
  std::vector<std::thread> lectores_;
  int ociosos_ = 0;        // readers waiting for work
  int lectura_comun_ = 0;  // reads in progress for viewers without a limit of their own
  int ayudando_ = 0;       // readers reading tiles a waiting request named
  std::map<const TVisorTarvolinFormat_BASE*, int> en_curso_;  // reads in progress per viewer
  // The first use stamp of each viewer's latest picture on the screen.
  std::map<const TVisorTarvolinFormat_BASE*, std::uint32_t> imagen_desde_;
  bool parar_ = false;
  std::condition_variable_any trabajo_;  // work arrived, or stop
  std::condition_variable_any leida_;    // a read ended
};

// The process-wide generic cache, built on first use and stopped at exit.
TCacheCeldas_GENERAL& CacheCeldasGeneral();
