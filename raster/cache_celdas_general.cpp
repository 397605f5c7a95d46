#include "raster/cache_celdas_general.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/report.h"
#include "platform/thread.h"
#include "services/config.h"
#include "services/idioma.h"
#include "raster/visor_teselado.h"

namespace {

constexpr char kCancelada[] = "Canceled!";
constexpr char kSinDatos[] = "Overzoom";
// Only tiles looked up among the last this many look-ups are read by the
// shared reader.
constexpr std::uint32_t kSellosRecientes = 20;
constexpr double kMB = 1.0 / (1024.0 * 1024.0);

void Avisa(const TParamsLeeRaster::Listener& oyente) {
  if (oyente.function != nullptr) oyente.function(oyente.context, -1.0f);
}

}  // namespace

void TCeldaRaster_GENERAL::Progreso(double& progreso, DString& t) const {
  if (en_cola.load()) {
    progreso = 0.02;
  } else if (flag_thread_ahora.load()) {
    const int e = estimado.load();
    progreso = e > 0 ? std::clamp(double(TickCeldas() - inicio.load()) / e, 0.02, 0.97) : 0.6;
  } else {
    progreso = 1.0;
  }
  std::lock_guard<std::recursive_mutex> l(visor->cache->cerrojo);  // a reader writes the text under it
  t = texto;
}

TCacheCeldas_GENERAL::TCacheCeldas_GENERAL(double megas) : megas_(megas) {}

TCacheCeldas_GENERAL::~TCacheCeldas_GENERAL() {
  Para();
  Bloqueo l(cerrojo);
  entradas_.clear();
}

TCacheCeldas_GENERAL& CacheCeldasGeneral() {
  static TCacheCeldas_GENERAL cache;
  return cache;
}

double TCacheCeldas_GENERAL::Megas() const {
  return megas_ >= 0 ? megas_ : double(Config().Maximum_MegaRAM_Cache_Maps_v25.Value());
}

void TCacheCeldas_GENERAL::Para() {
  std::vector<std::thread> lectores;
  {
    Bloqueo l(cerrojo);
    parar_ = true;
    for (Entrada& e : entradas_)
      if (e.celda->flag_thread_ahora) e.celda->monitor.Cancel();
    lectores.swap(lectores_);
    trabajo_.notify_all();
  }
  for (std::thread& t : lectores) t.join();
}

int TCacheCeldas_GENERAL::Num_Entradas() {
  Bloqueo l(cerrojo);
  return static_cast<int>(entradas_.size());
}

int TCacheCeldas_GENERAL::Leyendo() {
  Bloqueo l(cerrojo);
  int n = 0;
  for (const auto& [visor, cuantas] : en_curso_) n += cuantas;
  return n;
}

std::int64_t TCacheCeldas_GENERAL::Memoria() {
  Bloqueo l(cerrojo);
  std::int64_t total = 0;
  for (const Entrada& e : entradas_)
    if (e.celda->cargada.load(std::memory_order_acquire)) total += e.celda->Bytes();
  return total;
}

// A loaded tile costs at least its own object: tiles without pixels (empty
// places of a file cut into tiny tiles) are evicted too.
double TCacheCeldas_GENERAL::Megas_Usados() const {
  constexpr double kMinimo = sizeof(TCeldaRaster_GENERAL);
  double total = 0;
  for (const Entrada& e : entradas_)
    if (e.celda->cargada.load(std::memory_order_acquire)) total += std::max(kMinimo, double(e.celda->Bytes()));
  return total * kMB;
}

// ---- Looking up ----

TCeldaRaster_BASE* TCacheCeldas_GENERAL::Busca(TCapaRaster_BASE* capa, int fila, int columna, TBlockerCelda& pin) {
  Bloqueo l(cerrojo);
  Entrada* e = entradas_.Busca(capa, fila, columna);
  if (e == nullptr) return nullptr;
  pin.Block(e->celda);
  e->sello = siguiente_++;
  return e->celda.get();
}

TCeldaRaster_BASE* TCacheCeldas_GENERAL::Busca_o_Crea(TCapaRaster_BASE* capa, int fila, int columna,
                                                     TParamsLeeRaster& p, TBlockerCelda& pin) {
  Bloqueo l(cerrojo);
  TVisorTarvolinFormat_BASE* visor = capa->visor;
  if (Entrada* e = entradas_.Busca(capa, fila, columna)) {
    std::shared_ptr<TCeldaRaster_GENERAL> c = e->celda;
    pin.Block(c);
    e->sello = siguiente_++;
    if (p.find_only) return c.get();
    if (c->en_cola && ociosos_ > 0) trabajo_.notify_one();
    if ((!c->en_cola && !c->flag_thread_ahora) || p.multithread) return c.get();
    if (c->flag_thread_ahora && c->anticipada) {
      // A reader beside this request reads it. Wait about as long as a read
      // takes; a reader still at it then has lost its processor to a busy
      // machine: read a copy here, drawn and dropped, the reader's tile
      // staying in the cache.
      if (leida_.wait_for(l, Paciencia(), [&] { return !c->flag_thread_ahora.load(); })) return c.get();
      auto copia = std::make_shared<TCeldaRaster_GENERAL>(capa, columna, fila);
      l.unlock();
      DString texto;
      const bool ok = visor->Lee_Celda(*copia, p.monitor, texto);
      l.lock();
      if (ok) {
        copia->cargada.store(true, std::memory_order_release);
        pin.Libera();
        pin.Block(copia);
        return copia.get();
      }
    }
    if (c->flag_thread_ahora) {
      // A request that may not use threads waits for the reader, bounded;
      // on time-out it answers nothing rather than a tile still being written.
      const bool leida = leida_.wait_for(l, std::chrono::milliseconds(espera_maxima_ms_),
                                         [&] { return !c->flag_thread_ahora.load(); });
      if (!leida) {
        ReportProgress(1072, LanguageText("Mapas", 209), kReportError);
        pin.Libera();
        return nullptr;
      }
      return c.get();
    }
    // Queued: read it now, here.
    c->en_cola = false;
    c->anticipada = false;
    c->flag_thread_ahora = true;
    Lee(c, l);
    return c.get();
  }
  if (p.find_only || fila < 0 || columna < 0 || fila >= capa->filas || columna >= capa->columnas) return nullptr;
  auto c = std::make_shared<TCeldaRaster_GENERAL>(capa, columna, fila);
  if (visor->hilos && p.multithread) {
    c->en_cola = true;
    c->oyente = p.listener;
    pin.Block(c);
    entradas_.Anyade({c, capa, capa->serial, columna, fila, siguiente_++});
    Despierta();
    return c.get();
  }
  // Read now; no other thread can see the new tile until it is appended.
  l.unlock();
  DString texto;
  const bool ok = visor->Lee_Celda(*c, p.monitor, texto);
  l.lock();
  if (!ok) {
    if (p.text.IsEmpty()) p.text = texto;
    return nullptr;
  }
  c->cargada.store(true, std::memory_order_release);
  if (Entrada* e = entradas_.Busca(capa, fila, columna)) {  // another thread read it meanwhile
    pin.Block(e->celda);
    e->sello = siguiente_++;
    return e->celda.get();
  }
  pin.Block(c);
  entradas_.Anyade({c, capa, capa->serial, columna, fila, siguiente_++});
  Descarga_Antiguo();
  return c.get();
}

void TCacheCeldas_GENERAL::Anticipa(TCapaRaster_BASE* capa, const std::vector<std::pair<int, int>>& celdas) {
  Bloqueo l(cerrojo);
  TVisorTarvolinFormat_BASE* visor = capa->visor;
  if (!visor->hilos || parar_) return;
  // No more than half the memory setting in tiles read ahead, so none of them
  // is evicted before the caller draws it.
  const int bits = visor->bits_pixel > 0 ? visor->bits_pixel : 32;
  const double bytes_celda = double(visor->ancho_celda) * visor->alto_celda * bits / 8;
  const auto caben = static_cast<std::size_t>(std::max(0.0, Megas() * 0.45 * 1024 * 1024 / bytes_celda));
  std::vector<std::shared_ptr<TCeldaRaster_GENERAL>> nuevas;
  for (const auto& [fila, columna] : celdas) {
    if (nuevas.size() >= caben) break;
    if (fila < 0 || columna < 0 || fila >= capa->filas || columna >= capa->columnas ||
        entradas_.Busca(capa, fila, columna) != nullptr)
      continue;
    auto c = std::make_shared<TCeldaRaster_GENERAL>(capa, columna, fila);
    c->en_cola = true;
    c->anticipada = true;
    entradas_.Anyade({c, capa, capa->serial, columna, fila, siguiente_++});
    nuevas.push_back(std::move(c));
  }
  if (nuevas.size() < 2) {
    for (auto& c : nuevas) c->anticipada = false;  // the caller reads it in turn
    return;
  }
  // Readers take the newest first; the caller, drawing from the oldest on,
  // reads what no reader has taken (Busca_o_Crea), so it never waits for a
  // reader that starts late, and draws its tiles while the readers read.
  Despierta(std::min(static_cast<int>(nuevas.size()) - 1, Ayudantes() - ayudando_));
}

// Under the cache lock: how long a request waits for a reader beside it
// before it reads a copy itself.
std::chrono::microseconds TCacheCeldas_GENERAL::Paciencia() const {
  return std::max(paciencia_minima_, lectura_ * 3 / 2);
}

// ---- Readers ----

int TCacheCeldas_GENERAL::Ayudantes() {
  static const int n = std::clamp(platform::UsableProcessors() - 1, 0, 3);
  return n;
}

// Under the cache lock: wakes idle readers, and starts more while there are
// fewer than the most.
void TCacheCeldas_GENERAL::Despierta(int n) {
  if (parar_) return;
  for (int i = 0; i < n; ++i) {
    if (i < ociosos_) {
      trabajo_.notify_one();
    } else if (static_cast<int>(lectores_.size()) < kMaxLectores) {
      lectores_.emplace_back([this] { Lector(); });
    }
  }
}

void TCacheCeldas_GENERAL::Lector() {
  Bloqueo l(cerrojo);
  while (!parar_) {
    std::shared_ptr<TCeldaRaster_GENERAL> c;
    try {
      c = Elige();
    } catch (...) {
      ReportProgress(1004, "TThreadCacheGlobal::Run() undef exception", kReportError);
    }
    if (!c) {
      ++ociosos_;
      trabajo_.wait(l);
      --ociosos_;
      continue;
    }
    Avisa(c->oyente);
    Lee(c, l);
    Avisa(c->oyente);
    Descarga_Antiguo();
  }
}

// A tile a waiting request named goes before any other: newest first within
// each kind.
std::shared_ptr<TCeldaRaster_GENERAL> TCacheCeldas_GENERAL::Elige() {
  const std::uint32_t ahora = TickCeldas();
  Entrada* mejor = nullptr;
  for (Entrada& e : entradas_) {
    TCeldaRaster_GENERAL& c = *e.celda;
    if (!c.en_cola) continue;
    if (mejor != nullptr && (mejor->celda->anticipada > c.anticipada ||
                             (mejor->celda->anticipada == c.anticipada && e.sello <= mejor->sello)))
      continue;
    const int limite = c.visor->limite_hilos;
    auto it = en_curso_.find(c.visor);
    const bool al_limite = limite > 0 && it != en_curso_.end() && it->second >= limite;
    if (c.anticipada) {
      if (ayudando_ >= Ayudantes() || al_limite) continue;
    } else if (limite <= 0) {
      if (lectura_comun_ > 0 || siguiente_ - e.sello >= kSellosRecientes) continue;
    } else if (al_limite || ahora - c.ultimo_pin.load() > kEdadPinMs) {
      continue;
    }
    mejor = &e;
  }
  if (mejor == nullptr) return nullptr;
  std::shared_ptr<TCeldaRaster_GENERAL> c = mejor->celda;
  c->en_cola = false;
  c->flag_thread_ahora = true;
  return c;
}

// Called under the cache lock with the tile marked as being read; returns
// with the lock held and the tile's read over.
void TCacheCeldas_GENERAL::Lee(const std::shared_ptr<TCeldaRaster_GENERAL>& c, Bloqueo& l) {
  TVisorTarvolinFormat_BASE* visor = c->visor;
  // A named tile's read neither waits for nor holds up the shared reader.
  const bool ayuda = c->anticipada;
  const bool comun = visor->limite_hilos <= 0 && !ayuda;
  if (comun) ++lectura_comun_;
  if (ayuda) ++ayudando_;
  ++en_curso_[visor];
  c->inicio = TickCeldas();
  c->estimado = estimado_ms_;
  const auto comienzo = std::chrono::steady_clock::now();
  TBlockerCelda pin;
  pin.Block(c);
  l.unlock();
  DString texto;
  bool ok = false;
  try {
    ok = !c->monitor.IsCancelled() && visor->Lee_Celda(*c, &c->monitor, texto);
    if (!ok && texto.IsEmpty()) texto = kCancelada;
  } catch (...) {
    ReportProgress(1006, "TCacheCeldas_GENERAL::Lee_Raster_Thread undef exception", kReportError);
    texto = "TCacheCeldas_GENERAL::Lee_Raster_Thread undef exception";
  }
  const int ms = static_cast<int>(TickCeldas() - c->inicio.load());
  const auto fin = std::chrono::steady_clock::now();
  l.lock();
  ++terminadas_;
  fin_ultima_ = fin;
  estimado_ms_ = ms + 500;
  lectura_ = (lectura_ * 3 + std::chrono::duration_cast<std::chrono::microseconds>(fin - comienzo)) / 4;
  if (!ok) c->texto = texto;
  c->cargada.store(ok, std::memory_order_release);
  // The reader's pin goes before the tile is seen as done (cache lock, then pin lock).
  pin.Libera();
  c->flag_thread_ahora = false;
  if (comun) --lectura_comun_;
  if (ayuda) {
    --ayudando_;
    c->anticipada = false;
  }
  if (--en_curso_[visor] <= 0) en_curso_.erase(visor);
  leida_.notify_all();
  // Another reader may now take a tile this one's limit held back.
  if (ociosos_ > 0) trabajo_.notify_all();
}

// ---- Cancelling and emptying ----

// Under the cache lock.
void TCacheCeldas_GENERAL::Cancela(TCeldaRaster_GENERAL& c) {
  if (c.en_cola) {
    c.en_cola = false;
    c.anticipada = false;
    c.texto = kCancelada;
  }
  if (c.flag_thread_ahora) c.monitor.Cancel();
}

void TCacheCeldas_GENERAL::Cancela_Capa(TCapaRaster_BASE* capa) {
  Bloqueo l(cerrojo);
  for (Entrada& e : entradas_)
    if (e.De_Capa(capa)) Cancela(*e.celda);
}

void TCacheCeldas_GENERAL::VaciaCapa(TCapaRaster_BASE* capa, TVisorTarvolinFormat_BASE* visor) {
  Bloqueo l(cerrojo);
  imagen_desde_.erase(visor);
  auto de_capa = [&](const Entrada& e) { return e.De_Capa(capa); };
  for (Entrada& e : entradas_)
    if (de_capa(e)) Cancela(*e.celda);
  // The 10 s run on the tile clock, looked at whenever a read ends or every
  // 100 ms of real time.
  const std::uint32_t inicio = TickCeldas();
  bool avisado = false;
  for (;;) {
    // A tile pinned elsewhere lives on with its pin; one being read keeps
    // the entry until its reader is done with the viewer's decoder.
    entradas_.Borra_Si([&](const Entrada& e) { return de_capa(e) && !e.celda->flag_thread_ahora; });
    const auto quedan = std::count_if(entradas_.begin(), entradas_.end(), de_capa);
    if (quedan == 0) return;
    if (!avisado && TickCeldas() - inicio >= kEsperaVaciaMs) {
      // The decoder must outlive its reads: report, and go on waiting.
      DString aviso = FormatLanguageText(LanguageText("Mapas", 210).Text(), visor->fichero.Text());
      aviso += " (";
      aviso.AppendInt(static_cast<long>(quedan));
      aviso += ")";
      ReportProgress(1008, aviso, kReportError);
      avisado = true;
    }
    leida_.wait_for(l, std::chrono::milliseconds(100));
  }
}

void TCacheCeldas_GENERAL::Empieza_Imagen(TVisorTarvolinFormat_BASE* visor) {
  Bloqueo l(cerrojo);
  imagen_desde_[visor] = siguiente_;
}

void TCacheCeldas_GENERAL::Descarta_Filtradas(TVisorTarvolinFormat_BASE* visor) {
  Bloqueo l(cerrojo);
  for (Entrada& e : entradas_) {
    if (e.celda->visor != visor || e.celda->flag_thread_ahora) continue;
    e.celda->filtrada.reset();
    e.celda->refiltrar = true;
  }
}

// ---- Eviction and purge ----

void TCacheCeldas_GENERAL::Descarga_Antiguo() {
  Bloqueo l(cerrojo);
  if (entradas_.size() < 2) return;
  const double limite = Megas() * 0.9;
  double usados = Megas_Usados();
  if (usados > limite) {
    bool primera = true;
    while (primera || usados > 1.2 * limite) {
      primera = false;
      auto victima = entradas_.end();
      bool en_imagen = false;
      for (auto it = entradas_.begin(); it != entradas_.end(); ++it) {
        if (it->celda->blocked_use.load() != 0 || it->celda->flag_thread_ahora) continue;
        const auto desde = imagen_desde_.find(it->celda->visor);
        if (desde != imagen_desde_.end() && it->sello >= desde->second) {
          en_imagen = true;
          continue;
        }
        if (victima == entradas_.end() || it->sello < victima->sello) victima = it;
      }
      if (victima == entradas_.end()) {
        // Only tiles of a picture on the screen are left: they stay.
        if (!en_imagen) ReportProgress(1009, LanguageText("Mapas", 211), kReportErrorLimited);
        break;
      }
      entradas_.Borra(victima);
      usados = Megas_Usados();
    }
  }
  Purga();
}

// Under the cache lock.
void TCacheCeldas_GENERAL::Purga() {
  const std::uint32_t ahora = TickCeldas();
  if (ahora - ultima_purga_ <= kPurgaMs) return;
  ultima_purga_ = ahora;
  entradas_.Borra_Si([](const Entrada& e) {
    const TCeldaRaster_GENERAL& c = *e.celda;
    return !c.cargada.load() && !c.Ocupada() && !c.texto.IsEmpty() && c.texto.Compare(kSinDatos) != 0 &&
           c.blocked_use.load() == 0;
  });
}

std::uint64_t TCacheCeldas_GENERAL::Lecturas_Terminadas() {
  Bloqueo l(cerrojo);
  return terminadas_;
}

std::chrono::steady_clock::time_point TCacheCeldas_GENERAL::Fin_Ultima_Lectura() {
  Bloqueo l(cerrojo);
  return fin_ultima_;
}

bool TCacheCeldas_GENERAL::Espera_Lecturas(int ms) {
  Bloqueo l(cerrojo);
  return leida_.wait_for(l, std::chrono::milliseconds(ms), [&] {
    return std::none_of(entradas_.begin(), entradas_.end(), [](const Entrada& e) { return e.celda->Ocupada(); });
  });
}
