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

// The lists of points from `i` on move by `d`; `i` joins `lista` when `esta`
// (an insertion) or leaves it (a removal).
void Sigue_Lista(std::vector<int32_t>& lista, int i, int d, bool esta) {
  auto s = std::lower_bound(lista.begin(), lista.end(), i);
  if (d < 0 && s != lista.end() && *s == i) s = lista.erase(s);
  for (auto it = s; it != lista.end(); ++it) *it += d;
  if (d > 0 && esta) lista.insert(s, i);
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
    Cuenta_Tramo(k - 1, k, 1);
  }
  cajas_.clear();
  Rehace_Cajas(plano_.data(), nullptr, n, 0, cajas_);
  for (auto& nivel : niveles_) nivel.reset();
  n_ = n;
  ++generacion_;
  vigente_ = true;
}

void TCacheDibujoTrack::Cuenta_Tramo(int a, int b, int signo) {
  if (a < 0 || b >= static_cast<int>(plano_.size()) || std::isnan(plano_[a].x) || std::isnan(plano_[b].x)) return;
  // Rounded to whole 1/65536 units (a leg beyond 1e9 units counts as 1e9), so
  // that taking a leg away gives back exactly the sum before it was counted.
  const double largo = std::min(std::sqrt(Distancia2(plano_[a], plano_[b])), 1e9);
  suma_tramos_ += signo * std::llround(std::ldexp(largo, 16));
  tramos_ += signo;
}

void TCacheDibujoTrack::Rehace_Cajas(const vector2D* plano, const std::vector<int32_t>* indices, int n, int desde,
                                     std::vector<TCajaBloque>& cajas, int hasta) {
  const int primero = desde / kEntradasBloque;
  cajas.resize(static_cast<size_t>((n + kEntradasBloque - 1) / kEntradasBloque));
  const int ultimo = hasta < 0 ? static_cast<int>(cajas.size()) - 1
                               : std::min(hasta / kEntradasBloque, static_cast<int>(cajas.size()) - 1);
  for (int b = primero; b <= ultimo; ++b) {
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
  const vector2D v = Proyecta(puntos[i]);
  plano_.insert(plano_.begin() + i, v);
  // The leg from i - 1 to the point now at i + 1 becomes two.
  Cuenta_Tramo(i - 1, i + 1, -1);
  Cuenta_Tramo(i - 1, i, 1);
  Cuenta_Tramo(i, i + 1, 1);
  Sigue_Lista(inicios_, i, 1, i > 0 && puntos[i].Empieza_Tramo());
  // A point put before the first: the old first may start a segment now.
  if (i == 0 && n > 1 && puntos[1].Empieza_Tramo()) inicios_.insert(inicios_.begin(), 1);
  Sigue_Lista(con_adjuntos_, i, 1, puntos[i].Adjuntos() != nullptr);
  if (i == n - 1 && n % kEntradasBloque != 1 && !cajas_.empty()) {
    cajas_.back().Extiende(v);
  } else {
    Rehace_Cajas(plano_.data(), nullptr, n, i, cajas_);
  }
  n_ = n;
  Sigue_Niveles(puntos, i, 1, n_viejo);
}

void TCacheDibujoTrack::Quita(const VectorQ<TPuntVol>& puntos, int i) {
  const int n = puntos.Count(), n_viejo = n_;
  if (!vigente_ || n != n_viejo - 1 || i < 0 || i >= n_viejo) {
    vigente_ = false;
    return;
  }
  // The legs either side of i become one.
  Cuenta_Tramo(i - 1, i, -1);
  Cuenta_Tramo(i, i + 1, -1);
  Cuenta_Tramo(i - 1, i + 1, 1);
  plano_.erase(plano_.begin() + i);
  Sigue_Lista(inicios_, i, -1, false);
  Sigue_Lista(con_adjuntos_, i, -1, false);
  // The point now first may have started a segment: the first starts none.
  if (!inicios_.empty() && inicios_.front() == 0) inicios_.erase(inicios_.begin());
  Rehace_Cajas(plano_.data(), nullptr, n, std::min(i, std::max(0, n - 1)), cajas_);
  n_ = n;
  Sigue_Niveles(puntos, i, -1, n_viejo);
}

void TCacheDibujoTrack::Mueve(const VectorQ<TPuntVol>& puntos, int i) {
  if (!vigente_ || puntos.Count() != n_ || i < 0 || i >= n_) {
    vigente_ = false;
    return;
  }
  Cuenta_Tramo(i - 1, i, -1);
  Cuenta_Tramo(i, i + 1, -1);
  plano_[i] = Proyecta(puntos[i]);
  Cuenta_Tramo(i - 1, i, 1);
  Cuenta_Tramo(i, i + 1, 1);
  // Only the block holding the point changes.
  Rehace_Cajas(plano_.data(), nullptr, n_, i, cajas_, i);
  Sigue_Niveles(puntos, i, 0, n_);
}

void TCacheDibujoTrack::Sigue_Niveles(const VectorQ<TPuntVol>& puntos, int i, int desplazamiento, int n_viejo) {
  const int decididos = n_viejo - std::min(n_viejo, kPuntosFinales);
  for (auto& nivel : niveles_)
    if (nivel) Sigue_Nivel(puntos, *nivel, i, desplazamiento, decididos);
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

bool TCacheDibujoTrack::Asienta(const VectorQ<TPuntVol>& puntos, TNivel& nivel, int k) const {
  const TPuntVol& p = puntos[k];
  bool queda = nivel.asentados == 0 || k == 0 || p.Empieza_Tramo() || p.Adjuntos() != nullptr ||
               (k + 1 < puntos.Count() && puntos[k + 1].Empieza_Tramo()) || std::isnan(plano_[k].x);
  if (!queda) {
    const vector2D& previo = plano_[nivel.indices[nivel.asentados - 1]];
    queda = std::isnan(previo.x) || Distancia2(plano_[k], previo) >= nivel.distancia * nivel.distancia;
  }
  if (!queda) return false;
  nivel.indices.push_back(k);
  ++nivel.asentados;
  return true;
}

void TCacheDibujoTrack::Sigue_Nivel(const VectorQ<TPuntVol>& puntos, TNivel& nivel, int i, int d,
                                    int decididos_antes) const {
  const int fin = n_ - std::min(n_, kPuntosFinales);  // points decided from now on: [0, fin)
  // Decisions before i - 1 stand (point i - 1's looks at the point after it);
  // so do those the level held before the edit.
  const int desde = std::max(0, std::min({i - 1, decididos_antes, fin}));
  const auto corte = std::lower_bound(nivel.indices.begin(), nivel.indices.begin() + nivel.asentados, desde);
  const int primera = static_cast<int>(corte - nivel.indices.begin());
  const std::vector<int32_t> viejos(corte, nivel.indices.begin() + nivel.asentados);
  nivel.indices.resize(static_cast<size_t>(primera));
  nivel.asentados = primera;
  // Deciding again from there: once a point past the edit is kept that was
  // kept before, every later decision is the old one (it depends only on the
  // point, the next one and the last kept), moved by d.
  const int sincronia = d < 0 ? i : i + 1;
  size_t j = 0;
  int k = desde, cambiadas = -1;
  for (; k < fin; ++k) {
    if (!Asienta(puntos, nivel, k) || k < sincronia) continue;
    const int viejo = k - d;
    while (j < viejos.size() && viejos[j] < viejo) ++j;
    if (j == viejos.size() || viejos[j] != viejo) continue;
    cambiadas = nivel.asentados - 1;
    const int desfase = nivel.asentados - primera - static_cast<int>(j + 1);
    for (++j; j < viejos.size() && viejos[j] + d < fin; ++j) nivel.indices.push_back(viejos[j] + d);
    nivel.asentados = static_cast<int>(nivel.indices.size());
    k = std::max(k + 1, decididos_antes + d);
    for (; k < fin; ++k) Asienta(puntos, nivel, k);
    // The boxes past the changed entries stay when the entries kept their places.
    if (desfase != 0) cambiadas = -1;
    break;
  }
  for (k = fin; k < n_; ++k) nivel.indices.push_back(k);
  Rehace_Cajas(plano_.data(), &nivel.indices, static_cast<int>(nivel.indices.size()), primera, nivel.cajas,
               cambiadas);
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

int TCacheDibujoTrack::Numero_Nivel(double escala) const {
  if (!vigente_ || n_ < kMinimoPuntosNivel || tramos_ == 0 || !(escala > 0)) return 0;
  // Points already this far apart on screen are all drawn as they are.
  if (std::ldexp(static_cast<double>(suma_tramos_), -16) / tramos_ * escala >= kPixelesNivel) return 0;
  int l = 0;
  double d = kDistanciaNivel1;
  while (l < kNiveles && d * escala <= kPixelesNivel) ++l, d *= 4;
  return l;
}

const TCacheDibujoTrack::TNivel* TCacheDibujoTrack::Nivel(const VectorQ<TPuntVol>& puntos, double escala) {
  const int l = Numero_Nivel(escala);
  if (l == 0) return nullptr;
  std::unique_ptr<TNivel>& nivel = niveles_[l - 1];
  if (!nivel) {
    nivel = std::make_unique<TNivel>();
    nivel->numero = l;
    nivel->distancia = kDistanciaNivel1 * std::ldexp(1.0, 2 * (l - 1));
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
