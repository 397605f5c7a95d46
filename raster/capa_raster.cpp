/*
 * Keeps the shared state of a tile pyramid: the size and tile grid of each level, the filtered
 * copy of each tile, and the counts that hold tiles in use. A lookup by pixel goes from the
 * reduction to a level, from there to a row and column, and then to the cache, which hands the
 * tile back pinned. Filtering a tile may ask the same cache for its four neighbours. Pin counts
 * change under one process-wide lock, and filtered images are swapped under the cache's lock. A
 * level empties its tiles through its viewer when destroyed, so the viewer must still be alive
 * then.
 */
#include "raster/capa_raster.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/report.h"
#include "graphics/dib.h"
#include "platform/clock.h"
#include "raster/visor_teselado.h"

namespace {

std::atomic<std::uint32_t> g_serial_capas{1};

// Guards every pin count and last pin tick of the process.
std::mutex& CerrojoPines() {
  static std::mutex cerrojo;
  return cerrojo;
}

}  // namespace

// The count wraps after about 49.7 days, but an unsigned difference stays right across the wrap: 5
// minus 4294967290 is 11.
std::uint32_t TickCeldas() { return static_cast<std::uint32_t>(platform::MonotonicMillis()); }

// ---- Pins ----

void TBlockerCelda::Block(const std::shared_ptr<TCeldaRaster_BASE>& celda) {
  // The old tile goes before the lock is taken: Libera locks the same mutex, which is not
  // recursive, and would deadlock inside it.
  if (celda_) {
    ReportProgress(1211, "TBlockerCelda::Block => celda != NULL", kReportError);
    Libera();
  }
  if (!celda) return;
  std::lock_guard<std::mutex> l(CerrojoPines());
  celda_ = celda;
  celda->ultimo_pin.store(TickCeldas(), std::memory_order_relaxed);
  celda->blocked_use.fetch_add(1, std::memory_order_acq_rel);
}

void TBlockerCelda::Libera() {
  if (!celda_) return;
  {
    std::lock_guard<std::mutex> l(CerrojoPines());
    if (celda_->blocked_use.load(std::memory_order_acquire) <= 0)
      ReportProgress(1210, "~TBlockerCelda() => celda->blocked_use<0", kReportError);
    else
      celda_->blocked_use.fetch_sub(1, std::memory_order_acq_rel);
  }
  // Dropped after the lock is released, since this may be the last owner and destroying a tile
  // should not hold up every other pin.
  celda_.reset();
}

// ---- Levels ----

TCapaRaster_BASE::TCapaRaster_BASE(TVisorTarvolinFormat_BASE* v) : serial(g_serial_capas.fetch_add(1)), visor(v) {}

TCapaRaster_BASE::~TCapaRaster_BASE() { TCapaRaster_BASE::Vacia(); }

void TCapaRaster_BASE::Vacia() {
  ancho = -1;
  alto = 0;
  columnas = filas = 0;
  exponente = 0.0;
  factor = 0.0;
  if (visor == nullptr || visor->cache == nullptr) return;
  // The destructor comes through here, and an exception leaving a destructor would end the
  // process.
  try {
    visor->cache->VaciaCapa(this, visor);
  } catch (...) {
    ReportProgress(1212, "TCapaRaster_BASE::Vacia() undef error in mapa->CacheCeldas->VaciaCapa ", kReportError);
  }
}

void TCapaRaster_BASE::Pon_Tamano(int ancho_capa, int alto_capa) {
  ancho = ancho_capa;
  alto = alto_capa;
  // Rounds up to whole tiles: with tiles of 256, a width of 1024 gives 1023 / 256 + 1 = 4 columns
  // and 1025 gives 5.
  columnas = ancho > 0 ? (ancho - 1) / visor->ancho_celda + 1 : 0;
  filas = alto != 0 ? (std::abs(alto) - 1) / visor->alto_celda + 1 : 0;
}

RectI TCapaRaster_BASE::Rect_Origen(int columna, int fila) const {
  // With tiles of 256 and factor 4, column 2 spans 2048 to 3072. A tile's right edge is computed
  // like the next one's left edge, so neighbours meet without a gap. Values too large for an int
  // are capped, as converting them is undefined.
  const double w = visor->ancho_celda * factor, h = visor->alto_celda * factor;
  auto a_int = [](double v) { return v >= 2147483647.0 ? INT_MAX : static_cast<int>(v); };
  return RectI(a_int(columna * w), a_int(fila * h), a_int((columna + 1) * w), a_int((fila + 1) * h));
}

// ---- Tiles ----

TCeldaRaster_BASE::TCeldaRaster_BASE(TCapaRaster_BASE* c, int col, int fil)
    : origen(c->Rect_Origen(col, fil)), visor(c->visor), capa(c), columna(col), fila(fil) {}

TCeldaRaster_BASE::~TCeldaRaster_BASE() = default;

void TCeldaRaster_BASE::Progreso(double& progreso, DString& texto) const {
  progreso = 1.0;
  texto = "";
}

std::int64_t TCeldaRaster_BASE::Bytes() const {
  return imagen.GetSizeBytes() + (filtrada ? filtrada->GetSizeBytes() : 0);
}

const TDibIG* TCeldaRaster_BASE::Filtrada(bool forzar) {
  TFiltroDib* filtro = visor->Filtro();
  if (filtro == nullptr) return &imagen;
  if (refiltrar.load() || vecinas_pendientes.load()) forzar = true;
  if (!forzar && filtrada) return filtrada.get();
  if (forzar || !imagen.IsEmpty()) {
    // Cleared before the neighbours are looked up and only ever set again afterwards, so a mark
    // made meanwhile by another thread is not lost.
    vecinas_pendientes = false;
    std::vector<const TDibIG*> vecinas;
    bool pendiente = false;
    // The list holds bare pointers into the neighbours, so these pins have to last until Aplica
    // has returned.
    TBlockerCelda pins[4];
    if (filtro->Usa_Vecinos() && visor->cache != nullptr) visor->cache->Vecinas(this, vecinas, pendiente, pins);
    auto nueva = std::make_unique<TDibIG>();
    const bool hecha = filtro->Aplica(imagen, *nueva, vecinas.empty() ? nullptr : &vecinas) != 0;
    // The cache measures the filtered image under its lock.
    std::unique_ptr<TDibIG> vieja;
    {
      // The old image moves to vieja, declared outside this block, so it is freed after the lock
      // is let go. If the filter failed, no filtered image remains and the plain one is returned.
      std::lock_guard<std::recursive_mutex> l(visor->cache->cerrojo);
      vieja = std::move(filtrada);
      if (hecha) filtrada = std::move(nueva);
    }
    if (hecha) {
      refiltrar = false;
      if (pendiente) vecinas_pendientes = true;
    }
  }
  return filtrada ? filtrada.get() : &imagen;
}

// ---- Cache operations every cache shares ----

void TCacheCeldas_BASE::Vecinas(TCeldaRaster_BASE* celda, std::vector<const TDibIG*>& lista, bool& pendiente,
                                TBlockerCelda (&pins)[4]) {
  lista.assign(4, nullptr);
  pendiente = false;
  const int df[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
  for (int i = 0; i < 4; ++i) {
    TParamsLeeRaster peticion;
    TCeldaRaster_BASE* v = Busca_o_Crea(celda->capa, celda->fila + df[i], celda->columna + dc[i], peticion, pins[i]);
    if (v == nullptr) continue;
    if (v->cargada.load(std::memory_order_acquire))
      lista[i] = &v->imagen;
    else if (v->Ocupada())
      pendiente = true;
  }
}

// ---- The tiled base viewer ----

TVisorTarvolinFormat_BASE::TVisorTarvolinFormat_BASE() { Marcador(); }

TVisorTarvolinFormat_BASE::~TVisorTarvolinFormat_BASE() = default;

bool TVisorTarvolinFormat_BASE::ReadRegion(const RectI& source, const RectI& destination, TParamsLeeRaster& params) {
  if (params.dc == nullptr || imagen_entera) return TVisorGrandesBitmaps::ReadRegion(source, destination, params);
  return Lee_Zona(source, destination, params) != 0;
}

TDibIG& TVisorTarvolinFormat_BASE::Marcador() {
  static TDibIG* marcador = [] {
    auto* d = new TDibIG();  // lives until the process ends, as every viewer may draw it
    if (d->Create(kLadoMarcador, kLadoMarcador, 16)) d->Fill(TColorIG(0x99, 0x99, 0x99));
    return d;
  }();
  return *marcador;
}

TVisorGrandesBitmaps* TVisorTarvolinFormat_BASE::Pon_Filtro(TFiltroDib* filtro) {
  TVisorGrandesBitmaps::Pon_Filtro(filtro);
  return this;
}

TVisorGrandesBitmaps* TVisorTarvolinFormat_BASE::Filtro_Cambiado() {
  if (!imagen_entera && cache != nullptr) cache->Descarta_Filtradas(this);
  return this;
}

bool TVisorTarvolinFormat_BASE::Lee_Celda(TCeldaRaster_BASE&, TMonitorProc*, DString& texto) {
  texto = "This viewer reads no tiles";
  return false;
}

void TVisorTarvolinFormat_BASE::Borra_Capas() {
  // Coarsest first, so no level is left pointing at a freed finer one.
  while (!capas.empty()) capas.pop_back();
  num_capas = 0;
}

TCapaRaster_BASE* TVisorTarvolinFormat_BASE::Capa_Reduccion(double k) {
  if (capas.empty()) return nullptr;
  std::size_t d = 0;
  // Counts the halvings of the whole part of k, so a reduction between two levels takes the finer:
  // 8 gives level 3, and 5.9 goes 5, 2, 1 and gives level 2. Past the coarsest level, that one is
  // used.
  for (int m = static_cast<int>(k); m > 1; m /= 2) ++d;
  return capas[std::min(d, capas.size() - 1)].get();
}

TCeldaRaster_BASE* TVisorTarvolinFormat_BASE::Celda_Pixel(int x, int y, double k, TBlockerCelda& pin, int& cx,
                                                           int& cy) {
  TCapaRaster_BASE* capa = Capa_Reduccion(k);
  if (capa == nullptr || cache == nullptr || !Prepara_Capa(*capa)) return nullptr;
  // With factor 4 and tiles of 256, x 5000 becomes level pixel 1250, in column 4 at cx 226.
  const int lx = static_cast<int>(x / capa->factor), ly = static_cast<int>(y / capa->factor);
  TParamsLeeRaster peticion;
  peticion.multithread = false;
  TCeldaRaster_BASE* celda = cache->Busca_o_Crea(capa, ly / alto_celda, lx / ancho_celda, peticion, pin);
  // A tile found but not loaded also answers null, and the pin may still hold it. cx and cy are
  // written only on success.
  if (celda == nullptr || !celda->cargada.load(std::memory_order_acquire)) return nullptr;
  cx = lx % ancho_celda;
  cy = ly % alto_celda;
  return celda;
}
