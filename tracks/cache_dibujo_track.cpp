#include "tracks/cache_dibujo_track.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "elements/pantalla.h"
#include "geodesy/proyeccion.h"
#include "tracks/punt_vol.h"

namespace {

constexpr double kSinPosicion = std::numeric_limits<double>::quiet_NaN();

bool Misma_Proyeccion(const TProyeccion& a, const TProyeccion& b) {
  return a.Igual(b) && a.unidad == b.unidad && a.offset.x == b.offset.x && a.offset.y == b.offset.y;
}

double Distancia2(const vector2D& a, const vector2D& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

TCacheDibujoTrack::TCacheDibujoTrack() = default;
TCacheDibujoTrack::~TCacheDibujoTrack() = default;

bool TCacheDibujoTrack::Prepara(const VectorQ<TPuntVol>& puntos, const TProyeccion* proyeccion) {
  if (proyeccion == nullptr || proyeccion->Vacia()) return false;
  const bool misma = proyeccion_ != nullptr && (proyeccion == origen_ || Misma_Proyeccion(*proyeccion_, *proyeccion));
  if (!misma) {
    proyeccion_ = std::make_unique<TProyeccion>(*proyeccion);
    vigente_ = false;
  }
  origen_ = proyeccion;
  if (!vigente_ || n_ != puntos.Count()) Construye(puntos);
  return true;
}

void TCacheDibujoTrack::Invalida() { vigente_ = false; }

vector2D TCacheDibujoTrack::Proyecta(const TPuntVol& p) const {
  vector2D v(kSinPosicion, kSinPosicion);
  if (!p.posicion.Definida() || !proyeccion_->Proyecta(p.posicion, v, -1)) v = vector2D(kSinPosicion, kSinPosicion);
  return v;
}

void TCacheDibujoTrack::Construye(const VectorQ<TPuntVol>& puntos) {
  const int n = puntos.Count();
  plano_.resize(static_cast<size_t>(n));
  inicios_.clear();
  con_adjuntos_.clear();
  suma_tramos_ = 0;
  tramos_ = 0;
  for (int k = 0; k < n; ++k) {
    const TPuntVol& p = puntos[k];
    plano_[k] = Proyecta(p);
    if (k > 0 && p.Empieza_Tramo()) inicios_.push_back(k);
    if (p.Adjuntos() != nullptr) con_adjuntos_.push_back(k);
    if (k > 0 && !std::isnan(plano_[k].x) && !std::isnan(plano_[k - 1].x)) {
      suma_tramos_ += std::sqrt(Distancia2(plano_[k], plano_[k - 1]));
      ++tramos_;
    }
  }
  cajas_.clear();
  Rehace_Cajas(plano_.data(), nullptr, n, 0, cajas_);
  for (auto& nivel : niveles_) nivel.reset();
  n_ = n;
  ++generacion_;
  vigente_ = true;
}

void TCacheDibujoTrack::Rehace_Cajas(const vector2D* plano, const std::vector<int32_t>* indices, int n, int desde,
                                     std::vector<TCajaBloque>& cajas) {
  const int primero = desde / kEntradasBloque;
  cajas.resize(static_cast<size_t>((n + kEntradasBloque - 1) / kEntradasBloque));
  for (int b = primero; b < static_cast<int>(cajas.size()); ++b) {
    TCajaBloque c;
    const int fin = std::min(n, (b + 1) * kEntradasBloque);
    for (int j = b * kEntradasBloque; j < fin; ++j) c.Extiende(plano[indices != nullptr ? (*indices)[j] : j]);
    cajas[b] = c;
  }
}

void TCacheDibujoTrack::Inserta(const VectorQ<TPuntVol>& puntos, int i) {
  const int n = puntos.Count(), n_viejo = n_;
  if (!vigente_ || n != n_viejo + 1 || i < 0 || i > n_viejo) {
    vigente_ = false;
    return;
  }
  const int cola_vieja = std::min(n_viejo, kPuntosFinales);
  // Among the last points the levels follow the insertion; elsewhere (or when
  // a new segment record would make a point already decided a segment's last)
  // they are dropped and built again on first use, which costs a walk over
  // the plane positions but no projection.
  const bool nuevo_fin = i > 0 && puntos[i].Empieza_Tramo() && i - 1 < n_viejo - cola_vieja;
  const bool en_cola = i >= n_viejo - cola_vieja && !nuevo_fin;
  const vector2D v = Proyecta(puntos[i]);
  plano_.insert(plano_.begin() + i, v);
  // The leg from i - 1 to the point now at i + 1 becomes two.
  const auto tramo = [this](int a, int b, int signo) {
    if (a < 0 || b >= static_cast<int>(plano_.size()) || std::isnan(plano_[a].x) || std::isnan(plano_[b].x)) return;
    suma_tramos_ += signo * std::sqrt(Distancia2(plano_[a], plano_[b]));
    tramos_ += signo;
  };
  tramo(i - 1, i + 1, -1);
  tramo(i - 1, i, 1);
  tramo(i, i + 1, 1);
  // The lists of points from i on move up by one; i joins them when it belongs.
  const auto inserta = [i](std::vector<int32_t>& lista, bool esta) {
    auto s = std::lower_bound(lista.begin(), lista.end(), i);
    for (auto it = s; it != lista.end(); ++it) ++*it;
    if (esta) lista.insert(s, i);
  };
  inserta(inicios_, i > 0 && puntos[i].Empieza_Tramo());
  inserta(con_adjuntos_, puntos[i].Adjuntos() != nullptr);
  if (i == n - 1 && n % kEntradasBloque != 1 && !cajas_.empty()) {
    cajas_.back().Extiende(v);
  } else {
    Rehace_Cajas(plano_.data(), nullptr, n, i, cajas_);
  }
  n_ = n;
  if (!en_cola) {
    for (auto& nivel : niveles_) nivel.reset();
    return;
  }
  // Every level: the points that left the end are decided, the end is the new one's.
  const int cola = std::min(n, kPuntosFinales);
  for (auto& nivel : niveles_) {
    if (!nivel) continue;
    nivel->indices.resize(static_cast<size_t>(nivel->asentados));
    const int desde = nivel->asentados;
    for (int k = n_viejo - cola_vieja; k < n - cola; ++k) Asienta(puntos, *nivel, k);
    for (int k = n - cola; k < n; ++k) nivel->indices.push_back(k);
    Rehace_Cajas(plano_.data(), &nivel->indices, static_cast<int>(nivel->indices.size()), desde, nivel->cajas);
  }
}

void TCacheDibujoTrack::Quita_Ultimo(const VectorQ<TPuntVol>& puntos) {
  const int n = puntos.Count(), i = n_ - 1;
  if (!vigente_ || n != i) {
    vigente_ = false;
    return;
  }
  if (i > 0 && !std::isnan(plano_[i].x) && !std::isnan(plano_[i - 1].x)) {
    suma_tramos_ -= std::sqrt(Distancia2(plano_[i], plano_[i - 1]));
    --tramos_;
  }
  plano_.pop_back();
  if (!inicios_.empty() && inicios_.back() == i) inicios_.pop_back();
  if (!con_adjuntos_.empty() && con_adjuntos_.back() == i) con_adjuntos_.pop_back();
  Rehace_Cajas(plano_.data(), nullptr, n, std::max(0, n - 1), cajas_);
  n_ = n;
  // Every level: the point that comes back among the last ones is undecided again.
  const int cola = std::min(n, kPuntosFinales);
  for (auto& nivel : niveles_) {
    if (!nivel) continue;
    while (nivel->asentados > 0 && nivel->indices[nivel->asentados - 1] >= n - cola) --nivel->asentados;
    nivel->indices.resize(static_cast<size_t>(nivel->asentados));
    for (int k = n - cola; k < n; ++k) nivel->indices.push_back(k);
    Rehace_Cajas(plano_.data(), &nivel->indices, static_cast<int>(nivel->indices.size()), nivel->asentados,
                 nivel->cajas);
  }
}

void TCacheDibujoTrack::Comprueba_Tramos(const VectorQ<TPuntVol>& puntos) {
  if (vigente_ && !inicios_.empty() && (inicios_[0] >= puntos.Count() || !puntos[inicios_[0]].Empieza_Tramo()))
    vigente_ = false;
}

bool TCacheDibujoTrack::Plano(int i, vector2D& p) const {
  if (!vigente_ || i < 0 || i >= n_ || std::isnan(plano_[i].x)) return false;
  p = plano_[i];
  return true;
}

int TCacheDibujoTrack::Fin_Tramo(int inicio) const {
  const auto s = std::upper_bound(inicios_.begin(), inicios_.end(), inicio);
  return s != inicios_.end() ? *s - 1 : n_ - 1;
}

// ---- Levels of detail ----

void TCacheDibujoTrack::Asienta(const VectorQ<TPuntVol>& puntos, TNivel& nivel, int k) const {
  const TPuntVol& p = puntos[k];
  bool queda = nivel.asentados == 0 || k == 0 || p.Empieza_Tramo() || p.Adjuntos() != nullptr ||
               (k + 1 < puntos.Count() && puntos[k + 1].Empieza_Tramo()) || std::isnan(plano_[k].x);
  if (!queda) {
    const vector2D& previo = plano_[nivel.indices[nivel.asentados - 1]];
    queda = std::isnan(previo.x) || Distancia2(plano_[k], previo) >= nivel.distancia * nivel.distancia;
  }
  if (!queda) return;
  nivel.indices.push_back(k);
  ++nivel.asentados;
}

void TCacheDibujoTrack::Construye_Nivel(const VectorQ<TPuntVol>& puntos, TNivel& nivel) const {
  const int cola = std::min(n_, kPuntosFinales);
  nivel.indices.clear();
  nivel.asentados = 0;
  for (int k = 0; k < n_ - cola; ++k) Asienta(puntos, nivel, k);
  for (int k = n_ - cola; k < n_; ++k) nivel.indices.push_back(k);
  nivel.cajas.clear();
  Rehace_Cajas(plano_.data(), &nivel.indices, static_cast<int>(nivel.indices.size()), 0, nivel.cajas);
}

const TCacheDibujoTrack::TNivel* TCacheDibujoTrack::Nivel(const VectorQ<TPuntVol>& puntos, double escala) {
  if (!vigente_ || n_ < kMinimoPuntosNivel || tramos_ == 0 || !(escala > 0)) return nullptr;
  // Points already this far apart on screen are all drawn as they are.
  if (suma_tramos_ / tramos_ * escala >= kPixelesNivel) return nullptr;
  int l = 0;
  double d = kDistanciaNivel1;
  while (l < kNiveles && d * escala <= kPixelesNivel) ++l, d *= 4;
  if (l == 0) return nullptr;
  std::unique_ptr<TNivel>& nivel = niveles_[l - 1];
  if (!nivel) {
    nivel = std::make_unique<TNivel>();
    nivel->numero = l;
    nivel->distancia = d / 4;
    Construye_Nivel(puntos, *nivel);
  }
  return nivel.get();
}

// ---- Screen positions ----

void TCacheDibujoTrack::Guarda_Pantalla(const IDCcoord* vista, const TTransformaPlano& t) {
  auto it = std::find_if(vistas_.begin(), vistas_.end(), [&](const TPantallaVista& v) { return v.vista == vista; });
  if (it == vistas_.end()) {
    if (static_cast<int>(vistas_.size()) >= kVistas) vistas_.erase(vistas_.begin());
    vistas_.emplace_back();
    it = vistas_.end() - 1;
  }
  it->vista = vista;
  it->t = t;
  it->generacion = generacion_;
}

void TCacheDibujoTrack::Olvida_Pantalla(const IDCcoord* vista) {
  if (vista == nullptr) {
    vistas_.clear();
    return;
  }
  vistas_.erase(std::remove_if(vistas_.begin(), vistas_.end(), [&](const TPantallaVista& v) { return v.vista == vista; }),
                vistas_.end());
}

bool TCacheDibujoTrack::Pantalla(const IDCcoord* vista, int i, PointI& p) const {
  p = {TPantalla::kNoPoint, TPantalla::kNoPoint};
  if (!vigente_ || i < 0 || i >= n_) return false;
  for (const TPantallaVista& v : vistas_)
    if (v.vista == vista) return v.generacion == generacion_ && v.t.A_Pantalla(plano_[i], p);
  return false;
}
