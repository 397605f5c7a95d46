// The fleet: its mobiles, the routing of fixes, the current mobile, the sources.
#include "live/control_flota.h"

#include <algorithm>
#include <vector>

#include "core/fatal.h"
#include "core/filenames.h"
#include "elements/thread_block_elem.h"
#include "geodesy/coord_texto.h"
#include "live/thread_tiempo_real.h"
#include "live/tracks_propios.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/config.h"
#include "services/registra.h"
#include "tracks/vol_gps.h"

TControlFlota::TControlFlota(TModeloMovil* modelo, TTracksModelo* tracks)
    : TFlotaMoviles(nullptr), modelo_(modelo), tracks_(tracks) {
  Pon_Flag(kFlagVisible);
  if (tracks_ == nullptr) {
    tracks_propios_ = std::make_unique<TTracksPropios>();
    tracks_ = tracks_propios_.get();
  }
  Asegura_Movil_Propio();
}

TControlFlota::~TControlFlota() {
  Para_Fuentes(-1);
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  moviles_.clear();
  Publica_Numero();
}

// ---- Mobiles and routing ----

void TControlFlota::Asegura_Movil_Propio() {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  if (!moviles_.empty()) return;
  auto movil = std::make_shared<TDatosMovilMovingMap>(modelo_, this);
  movil->fuente = 0;
  // The last known position, so the map can show it before the first fix.
  TPuntoCoord p;
  if (Lee_Texto_Separado(p, Config().LastGPSPosition.Get(), ",", 1)) {
    TThreadBlockElem cerrojo(&movil->rastro, true);
    const int n = movil->rastro.puntos.Count();
    if (cerrojo.Adquirido() && n > 0) {
      TPuntVol& u = movil->rastro.puntos[n - 1];
      u.posicion = p;
      TTempsUTC ahora;
      ahora.SetNow();
      u.Pon_Tiempo(ahora);
      // Not a step of this session: the first fix may lie a continent away, and
      // counted into the trail's distances it would leave them too coarse for
      // the speeds of the next fixes.
      u.distancia = -1.0f;
    }
  }
  moviles_.insert(moviles_.begin(), std::move(movil));
  Publica_Numero();
}

bool TControlFlota::Anyade_Punto(int fuente, const TDatosGPSActual& fix, bool ultimo_del_lote) {
  Movil movil;
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    Marca_Ultimo_Fix();
    bool creado = false;
    const int i = Busca_o_Crea_Movil(fuente, fix.mobile_name, creado);
    if (i < 0) return false;
    movil = moviles_[static_cast<size_t>(i)];
  }
  // The mobile takes the fix under its own lock, not the fleet's: the interface
  // goes on with the other mobiles meanwhile.
  return movil->Anyade(fix, ultimo_del_lote);
}

void TControlFlota::Marca_Ultimo_Fix() {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  ultimo_fix_.SetNow();
  hay_ultimo_fix_ = true;
}

int TControlFlota::Busca_o_Crea_Movil(int fuente, const DString& nombre, bool& creado) {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  creado = false;
  for (size_t i = 0; i < moviles_.size(); ++i) {
    TDatosMovilMovingMap& m = *moviles_[i];
    if (!nombre.IsEmpty()) {
      // A named mobile without a live track stays as it is (it records nothing):
      // it is never replaced while the interface may hold it.
      if (m.nombre == nombre) return static_cast<int>(i);
    } else if (m.nombre.IsEmpty() && m.fuente == fuente) {
      if (m.Track_Grabacion() == nullptr) Abre_Track_Movil(fuente, m);
      return static_cast<int>(i);
    }
  }
  const int maximo = Config().Max_Moviles_Flota.Value();
  if (static_cast<int>(moviles_.size()) >= maximo) {
    if (flota_llena_.IsEmpty()) {
      flota_llena_.Format("Fleet full: %d mobiles", maximo);
      DString linea("Fleet full: new mobiles refused, the first ");
      linea += nombre;
      linea += "; the most is the setting Max_Moviles_Flota, ";
      linea.AppendInt(maximo);
      LogGlobal(linea.Text());
    }
    return -1;
  }
  flota_llena_.Clear();
  creado = true;
  return Anyade_Movil(fuente, nombre);
}

int TControlFlota::Anyade_Movil(int fuente, const DString& nombre) {
  auto movil = std::make_shared<TDatosMovilMovingMap>(modelo_, this);
  movil->nombre = nombre;
  // The mobile is in the list before a track's closing can ask the fleet again
  // (Olvida_Elemento lists the mobiles under this lock).
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  Abre_Track_Movil(fuente, *movil);
  moviles_.push_back(std::move(movil));
  Publica_Numero();
  if (moviles_.size() == 1) actual_indice_ = 0;
  return static_cast<int>(moviles_.size()) - 1;
}

void TControlFlota::Abre_Track_Movil(int fuente, TDatosMovilMovingMap& movil) {
  DString fichero;
  movil.Nombre_Track_Movil(fichero);
  TVolGPS* track = nullptr;
  if (!Config().AskMovingMapTrackName.Value()) {
    // The name is made of safe characters only, so the file lies in the live
    // tracks' folder; a link planted under that name is never written through.
    const std::string ruta(fichero.Text());
    if (platform::FollowLinks(ruta) != ruta) {
      DString linea("Live track refused, the name is a link: ");
      linea += fichero;
      ProgramLog().Write(linea, true);
    } else {
      // Another receiver's track of the same name is left as it is (its
      // mobile's, asked before the tracks' lock, which comes after the fleet's).
      std::vector<const TVolGPS*> de_otros;
      for (const Movil& m : Moviles())
        if (m.get() != &movil && m->Track_Grabacion() != nullptr) de_otros.push_back(m->Track_Grabacion());
      const TTracksModelo::TPreparaTrack prepara = [&movil, &de_otros](TVolGPS& t) {
        if (std::find(de_otros.begin(), de_otros.end(), &t) == de_otros.end()) movil.Prepara_Track(t);
      };
      // Found and taken under the mobile's lock (and no other mobile's): a
      // closing of the track found, which takes it out of the model first and
      // then asks each mobile under its lock, finds it recorded into and ends
      // that recording.
      std::lock_guard<std::recursive_mutex> toma(movil.cerrojo_movil);
      track = tracks_->Busca_o_Crea_Track(fichero, prepara);
      // Two unnamed receivers started before either saved get the same long
      // name of the day: the second records into a file of its own source.
      if (track != nullptr && std::find(de_otros.begin(), de_otros.end(), track) != de_otros.end()) {
        DString otro(fichero), sufijo("-");
        sufijo.AppendInt(fuente);
        AppendToFileTitle(otro, sufijo.Text());
        track = tracks_->Busca_o_Crea_Track(otro, prepara);
      }
      movil.Inicia(fuente, track);
      return;
    }
  }
  movil.Inicia(fuente, nullptr);
}

void TControlFlota::Actualiza_GPS_Actual(const TDatosGPSActual& fix) {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  actual_ = fix;
  if (moviles_.size() == 1) moviles_[0]->Pon_Actual(fix);
}

void TControlFlota::Actualiza_GPS_Externo(const TDatosGPSActual& fix) {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  externo_ms_ = static_cast<int64_t>(platform::MonotonicMillis());
  Actualiza_GPS_Actual(fix);
}

bool TControlFlota::Fix_Externo_Desde(int64_t desde_ms) const {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  return externo_ms_ >= 0 && externo_ms_ >= desde_ms;
}

TDatosGPSActual TControlFlota::GPS_Actual() const {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  return actual_;
}

// ---- Sources and the own moving map ----

void TControlFlota::Arranca_Fuente(int fuente, std::shared_ptr<TEventoGPS> evento) {
  if (fuente < 0) {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    actual_indice_ = -1;
    return;
  }
  Arranca_Fuente(std::make_unique<TThreadTiempoReal>(fuente, this), std::move(evento));
}

void TControlFlota::Arranca_Fuente(std::unique_ptr<TThreadTiempoReal> hilo, std::shared_ptr<TEventoGPS> evento) {
  const int fuente = hilo->Fuente();
  evento_ = evento;
  fuente_pedida_.store(fuente);
  Para_Fuentes(Ranura(fuente));
  hilos_[Ranura(fuente)] = std::move(hilo);
  hilos_[Ranura(fuente)]->Inicia(std::move(evento));
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  actual_indice_ = -1;
}

void TControlFlota::Para_Fuentes(int fuente) {
  for (int i = 0; i < kFuentes; ++i) {
    if (fuente != -1 && i != fuente) continue;
    if (!hilos_[i]) continue;
    // The destructor waits for a thread that did not end within Para's bound:
    // the object is never deleted under a running thread.
    hilos_[i]->Para();
    hilos_[i].reset();
  }
}

int TControlFlota::Arranca_MovingMap() {
  fuente_seleccionada_.store(0);
  Asegura_Movil_Propio();
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  moviles_[0]->activo = 1;
  actual_indice_ = 0;
  return 0;
}

void TControlFlota::Para_MovingMap() {
  const int fuente = fuente_seleccionada_.exchange(-1);
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  if (fuente >= 0 && static_cast<size_t>(fuente) < moviles_.size()) moviles_[static_cast<size_t>(fuente)]->activo = 0;
  Selecciona_Primer_Activo();
}

void TControlFlota::Borra_Moviles_Fuente(int fuente) {
  Para_Fuentes(fuente);
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    for (const Movil& m : moviles_)
      if (fuente == -1 || m->Instantanea().fuente == fuente) m->activo = 0;
  }
  fuente_pedida_.store(-1);
  Selecciona_Primer_Activo();
  if (!Fuente_Activa(fuente_seleccionada_.load())) fuente_seleccionada_.store(-1);
}

// The model hears of each mobile before the list lets it go (outside the lock:
// a dialog that shows one ends), as its other elements are heard of.
void TControlFlota::Suelta_Moviles() {
  if (modelo_ != nullptr)
    for (const Movil& m : Moviles()) modelo_->Antes_De_Quitar(m.get());
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  moviles_.clear();
  flota_llena_.Clear();
  actual_indice_ = -1;
  Publica_Numero();
}

void TControlFlota::Vacia_Flota() {
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    for (const Movil& m : moviles_) m->activo = 0;
  }
  Para_Fuentes(-1);
  Suelta_Moviles();
}

void TControlFlota::Vacia() {
  Suelta_Moviles();
  Asegura_Movil_Propio();
}

// ---- Queries ----

bool TControlFlota::Hay_Moviles_Activos() const {
  for (const auto& h : hilos_)
    if (h) return true;
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  for (const Movil& m : moviles_)
    if (m->activo) return true;
  return false;
}

bool TControlFlota::MovingMap_Activo() const { return fuente_seleccionada_.load() >= 0 && Hay_Moviles_Activos(); }

bool TControlFlota::Puede_Activar() const {
  const bool simulado = Config().Puertos.Existe(0) && Config().Puertos.At(0).puerto == PUERTO_SIMULADO;
  return fuente_seleccionada_.load() < 0 && !simulado && Hay_Moviles_Activos();
}

bool TControlFlota::Hay_Moviles_Visibles() const {
  for (const Movil& m : Moviles()) {
    const auto i = m->Instantanea();
    if (i.activo && i.tiene_posicion) return true;
  }
  return false;
}

bool TControlFlota::Fuente_Activa(int fuente) const {
  if (fuente == -1) return Hay_Moviles_Activos();
  if (fuente < 0 || fuente >= kFuentes) return false;
  return hilos_[fuente] != nullptr;
}

TThreadTiempoReal* TControlFlota::Hilo(int fuente) const {
  return fuente >= 0 && fuente < kFuentes ? hilos_[fuente].get() : nullptr;
}

bool TControlFlota::Retorna_Opcion_Flota() const { return Config().GravarTrack_MovingMap.Value(); }

bool TControlFlota::Comando_Permitido(int campo) {
  if (!Hay_Moviles_Activos()) return false;
  if (campo == 48 || campo == 49) return true;
  if (!Hay_Moviles_Visibles()) return false;
  Movil m;
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    if (actual_indice_ < 0 || static_cast<size_t>(actual_indice_) >= moviles_.size()) return false;
    m = moviles_[static_cast<size_t>(actual_indice_)];
  }
  return campo < 300 || campo >= 400 || m->Instantanea().navegando;
}

// ---- Mobiles and the current one ----

TControlFlota::Movil TControlFlota::Retorna_Movil(int indice) const {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  if (indice < 0 || static_cast<size_t>(indice) >= moviles_.size()) RaiseContainerError(7);
  return moviles_[static_cast<size_t>(indice)];
}

std::vector<TControlFlota::Movil> TControlFlota::Moviles() const {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  return moviles_;
}

void TControlFlota::Selecciona_Movil(const TDatosMovilMovingMap* movil) {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  for (size_t i = 0; i < moviles_.size(); ++i)
    if (moviles_[i].get() == movil) actual_indice_ = static_cast<int>(i);
}

int TControlFlota::Primer_Activo_Bloqueado() const {
  for (size_t i = 0; i < moviles_.size(); ++i)
    if (moviles_[i]->activo) return static_cast<int>(i);
  return -1;
}

void TControlFlota::Selecciona_Primer_Activo() {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  actual_indice_ = Primer_Activo_Bloqueado();
}

int TControlFlota::Movil_Mas_Reciente_Bloqueado() const {
  TTempsUTC ahora;
  ahora.SetNow();
  const double t = ahora.ToSeconds();
  int mejor = -1;
  double edad_mejor = 0.0;
  for (size_t i = 0; i < moviles_.size(); ++i) {
    const auto s = moviles_[i]->Instantanea();
    if (!s.tiene_hora) continue;
    const double edad = t - s.segundos;
    if (edad >= 0.0 && (mejor < 0 || edad < edad_mejor)) {
      mejor = static_cast<int>(i);
      edad_mejor = edad;
    }
  }
  return mejor;
}

int TControlFlota::Movil_Mas_Reciente() const {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  return Movil_Mas_Reciente_Bloqueado();
}

int TControlFlota::Retorna_Indice_Actual() {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  if (moviles_.empty()) return -1;
  if (actual_indice_ < 0 || static_cast<size_t>(actual_indice_) >= moviles_.size())
    actual_indice_ = Movil_Mas_Reciente_Bloqueado();
  return actual_indice_;
}

int TControlFlota::Indice_Actual_Valido_Bloqueado() const {
  if (moviles_.size() == 1) return 0;
  if (actual_indice_ < 0 || static_cast<size_t>(actual_indice_) >= moviles_.size())
    return Movil_Mas_Reciente_Bloqueado();
  return actual_indice_;
}

TControlFlota::Movil TControlFlota::Actual_O_Nulo() {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  actual_indice_ = Indice_Actual_Valido_Bloqueado();
  if (actual_indice_ < 0) return nullptr;
  return moviles_[static_cast<size_t>(actual_indice_)];
}

TControlFlota::Movil TControlFlota::Consulta_Movil_Actual() const {
  std::lock_guard<std::recursive_mutex> l(cerrojo_);
  const int i = Indice_Actual_Valido_Bloqueado();
  return i < 0 ? nullptr : moviles_[static_cast<size_t>(i)];
}

TControlFlota::Movil TControlFlota::Retorna_Movil_Actual() {
  Movil m = Actual_O_Nulo();
  if (!m) return m;
  const TVolGPS* t = m->Track_Grabacion();
  if (t != nullptr && !tracks_->Busca_Track(t)) m->Olvida_Track_Grabacion();
  return m;
}

void TControlFlota::Retorna_Posicion_Actual(TPuntoCoord& out) {
  out = TPuntoCoord();
  Movil m;
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    if (actual_indice_ < 0 || static_cast<size_t>(actual_indice_) >= moviles_.size()) {
      actual_indice_ = Primer_Activo_Bloqueado();
      if (actual_indice_ < 0) actual_indice_ = 0;
    }
    if (static_cast<size_t>(actual_indice_) >= moviles_.size()) return;
    m = moviles_[static_cast<size_t>(actual_indice_)];
  }
  m->Retorna_Ultima_Posicion(out);
}

int TControlFlota::Movil_a_Seguir() {
  const std::vector<Movil> moviles = Moviles();
  int actual = -1;
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    actual = actual_indice_;
  }
  if (actual >= 0 && static_cast<size_t>(actual) < moviles.size() && moviles[static_cast<size_t>(actual)]->Punto_Nuevo())
    return actual;
  for (size_t i = 0; i < moviles.size(); ++i)
    if (moviles[i]->Punto_Nuevo()) return static_cast<int>(i);
  return -1;
}

int TControlFlota::Busca_Movil_Track(const TVolGPS* track) const {
  const std::vector<Movil> moviles = Moviles();
  for (size_t i = 0; i < moviles.size(); ++i)
    if (moviles[i]->Track_Grabacion() == track) return static_cast<int>(i);
  return -1;
}

TControlFlota::Movil TControlFlota::Primer_Movil_Propio() const {
  for (const Movil& m : Moviles())
    if (m->nombre.IsEmpty()) return m;
  return nullptr;
}

// ---- Commands on the current mobile ----

namespace {

// The current mobile (the fleet's index as it stands), or null.
template <class F>
void Con_Actual(const TControlFlota::Movil& m, F&& f) {
  if (!m) return;
  std::lock_guard<std::recursive_mutex> l(m->cerrojo_movil);
  f(*m);
}

}  // namespace

void TControlFlota::Nuevo_Tramo() { Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.Nuevo_Tramo(); }); }
void TControlFlota::Cierra_Tramo() { Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.Cierra_Tramo(); }); }
void TControlFlota::Color_Tramo() { Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.Color_Tramo(); }); }
void TControlFlota::Grosor_Tramo() { Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.Grosor_Tramo(); }); }
void TControlFlota::Reinicia_Odometro_Parcial() {
  Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.odometro_parcial = 0.0; });
}
void TControlFlota::Reinicia_Odometro_Total() {
  Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.Reinicia_Odometro_Total(); });
}
void TControlFlota::Reinicia_Altura_Maxima() {
  Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.altitud_maxima = 0.0; });
}
void TControlFlota::Reinicia_Velocidad_Maxima() {
  Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.velocidad_maxima = 0.0; });
}
void TControlFlota::Cancela_Navegacion() {
  Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.Cancela_Navegacion(); });
}
void TControlFlota::Ruta_Proa() {
  Con_Actual(Actual_O_Nulo(), [](TDatosMovilMovingMap& m) { m.Ruta_Proa(&m.proyeccion); });
}
TVolGPS* TControlFlota::Copia_Track_Movil() {
  TVolGPS* t = nullptr;
  Con_Actual(Actual_O_Nulo(), [&t](TDatosMovilMovingMap& m) { t = m.Copia_Track(); });
  return t;
}

// ---- Navigation of the own mobile ----

TControlFlota::Movil TControlFlota::Propio_O_Actual() {
  Movil m = Primer_Movil_Propio();
  return m ? m : Actual_O_Nulo();
}

void TControlFlota::Navega_a_Baliza(TBaliza* baliza) {
  Con_Actual(Propio_O_Actual(), [baliza](TDatosMovilMovingMap& m) { m.Fija_Destino(baliza); });
}

void TControlFlota::Navega_Ruta(TRuta* ruta, int inicio, uint8_t opcion) {
  Con_Actual(Propio_O_Actual(), [=](TDatosMovilMovingMap& m) {
    m.opcion_ruta = opcion;
    m.Fija_Ruta(ruta, inicio);
  });
}

void TControlFlota::Olvida_Elemento(const TElementoGPS* elemento) {
  const auto en = [elemento](const TElementoGPS* e) { return e != nullptr && e->Es_Parte_De(elemento); };
  for (const Movil& m : Moviles()) {
    std::lock_guard<std::recursive_mutex> l(m->cerrojo_movil);
    if (en(m->destino) || en(m->ruta)) {
      m->ruta = nullptr;
      m->destino = nullptr;
      m->Cancela_Navegacion();
    }
    if (en(m->vuelo)) m->Olvida_Track_Grabacion();
  }
}
