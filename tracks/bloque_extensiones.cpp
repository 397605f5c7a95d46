#include "tracks/bloque_extensiones.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/element_pool.h"
#include "core/fatal.h"

namespace {

// A reference: bit 0 set, the block's place in the table in bits 1-16, the row
// from bit 17 on.
constexpr int kBitsHueco = 16;
constexpr uint32_t kHuecos = 1u << kBitsHueco;
constexpr int kDesplazaFila = 1 + kBitsHueco;

// The live blocks by place: read without a lock (a reference holds its block, so
// its place cannot be taken by another while the reference lives).
std::atomic<TBloqueExtensiones*> g_bloques[kHuecos];
std::mutex g_cerrojo_huecos;
std::vector<uint32_t> g_libres;
uint32_t g_siguiente = 0;

bool Toma_Hueco(uint32_t& hueco) {
  std::lock_guard<std::mutex> l(g_cerrojo_huecos);
  if (!g_libres.empty()) {
    hueco = g_libres.back();
    g_libres.pop_back();
    return true;
  }
  if (g_siguiente >= kHuecos) return false;
  hueco = g_siguiente++;
  return true;
}

void Libera_Hueco(uint32_t hueco) {
  std::lock_guard<std::mutex> l(g_cerrojo_huecos);
  g_libres.push_back(hueco);
}

uint64_t Fila_De(uint64_t ref) { return ref >> kDesplazaFila; }

}  // namespace

TBloqueExtensiones::~TBloqueExtensiones() {
  for (size_t k = 0; k < paginas_.size(); ++k) ElementPool::FreeRoom(paginas_[k], Bytes_Pagina(static_cast<int>(k)));
}

TBloqueExtensiones* TBloqueExtensiones::Crea(const Vector<TCampoPuntVol>& disposicion, int ancho) {
  for (int i = 0; i < disposicion.Count(); ++i)
    ancho = std::max(ancho, disposicion[i].col_fin - TCampoPuntVol::kPrimeraColumna + 1);
  ancho = std::min(ancho, kAnchoMaximo);
  if (ancho <= 0) return nullptr;
  uint32_t hueco;
  if (!Toma_Hueco(hueco)) return nullptr;
  auto* b = new TBloqueExtensiones;
  for (int i = 0; i < disposicion.Count(); ++i) b->disposicion_.Add(disposicion[i]);
  b->ancho_ = ancho;
  b->hueco_ = hueco;
  g_bloques[hueco].store(b, std::memory_order_release);
  return b;
}

uint64_t TBloqueExtensiones::Anyade(const char* linea, int n) {
  const int k = static_cast<int>(paginas_.size());
  if (filas_ == Inicio(k)) {
    paginas_.reserve(paginas_.size() + 1);
    paginas_.push_back(static_cast<char*>(CheckAllocation(ElementPool::AllocateRoom(Bytes_Pagina(k)))));
  }
  char* fila = paginas_.back() + (filas_ - Inicio(static_cast<int>(paginas_.size()) - 1)) * static_cast<uint64_t>(ancho_);
  const int desde = TCampoPuntVol::kPrimeraColumna - 1;
  const int copiar = n > desde ? std::min(n - desde, ancho_) : 0;
  std::memcpy(fila, linea + desde, static_cast<size_t>(copiar));
  std::memset(fila + copiar, 0, static_cast<size_t>(ancho_ - copiar));
  usos_.fetch_add(1, std::memory_order_relaxed);
  return 1u | static_cast<uint64_t>(hueco_) << 1 | filas_++ << kDesplazaFila;
}

TBloqueExtensiones* TBloqueExtensiones::De(uint64_t ref) {
  if (ref == kSinFila) return nullptr;
  return g_bloques[(ref >> 1) & (kHuecos - 1)].load(std::memory_order_acquire);
}

const char* TBloqueExtensiones::Fila(uint64_t ref, int& largo) {
  const TBloqueExtensiones* b = De(ref);
  if (b == nullptr) {
    largo = 0;
    return nullptr;
  }
  const char* f = b->Fila(Fila_De(ref));
  largo = static_cast<int>(strnlen(f, static_cast<size_t>(b->ancho_)));
  return f;
}

void TBloqueExtensiones::Toma(uint64_t ref) {
  if (TBloqueExtensiones* b = De(ref)) b->Toma();
}

void TBloqueExtensiones::Suelta(uint64_t ref) {
  if (TBloqueExtensiones* b = De(ref)) b->Suelta();
}

void TBloqueExtensiones::Suelta() {
  if (usos_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  g_bloques[hueco_].store(nullptr, std::memory_order_release);
  Libera_Hueco(hueco_);
  delete this;
}

bool TBloqueExtensiones::Valor(uint64_t ref, int campo, double& valor) {
  const TBloqueExtensiones* b = De(ref);
  if (b == nullptr || campo < 0) return false;
  const int i = Busca_Campo_Punto(b->disposicion_, campo);
  if (i < 0) return false;
  int largo;
  const char* f = Fila(ref, largo);
  valor = b->disposicion_[i].Lee_Valor_B(f, largo, TCampoPuntVol::kPrimeraColumna);
  return true;
}

bool TBloqueExtensiones::Encabeza(const Vector<TCampoPuntVol>& lista) const {
  if (lista.Count() < disposicion_.Count()) return false;
  for (int i = 0; i < disposicion_.Count(); ++i) {
    const TCampoPuntVol &a = disposicion_[i], &b = lista[i];
    if (a.campo != b.campo || a.col_inicio != b.col_inicio || a.col_fin != b.col_fin) return false;
  }
  return true;
}
