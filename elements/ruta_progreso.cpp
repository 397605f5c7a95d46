// Following a route with the live position: where along the route the position
// is, and whether a waypoint was reached or passed in this update.
//
// The progress index is the waypoint where the current leg starts plus how far
// along the leg the position is; its small offsets tell how it was set:
// + 0.001 a waypoint just reached, + 0.5 matched onto a leg polyline, + 0.0001
// a fraction of a straight leg. -1 before the start.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "elements/ruta.h"
#include "geodesy/distancias.h"
#include "services/config.h"
#include "services/config_vars.h"

namespace {

constexpr double kRadioMinimo = 0.01;        // metres: smaller radii count as none
constexpr double kRadioReserva = 400.0;      // when the setting is unusable too
constexpr double kBusquedaPolilinea = 1000.0;  // metres around the position
constexpr double kPasoSeguro = 20.0;         // this close, a waypoint counts as passed
constexpr double kCoincide = 2.0;            // a polyline match this close ends the search
constexpr double kAnguloRecto = 0.0001;      // radians: legs this near to straight

int Parte_Entera(double v) { return static_cast<int>(std::floor(v)); }

vector2D Perpendicular(const vector2D& v) { return {v.y, -v.x}; }

vector2D Normaliza(const vector2D& v) {
  const double l = v.Length();
  return l < 1e-9 ? vector2D(0, 0) : v * (1.0 / l);
}

// Vector_UTM_Entre(a, b) with a's plane position already made (the position's was
// mostly made for the trail's accelerations of the same fix).
bool Vector_UTM_Desde(const TPuntoUTM& a, const TPuntoCoord& b, vector2D& out) {
  if (!b.Valida()) return false;
  TPuntoUTM ub;
  if (!UTM_Reciente(b, ub)) {
    out = vector2D(0, 0);
    return false;
  }
  return Vector_A(a, ub, out);
}

// Following roads: the nearest point on this leg or one of the next two (a leg
// without a match lets the search look one leg further). Unmatched, the index
// and distance stay.
void Sobre_Caminos(const TRuta& ruta, double& indice, double& distancia, const TPuntoCoord& posicion,
                   uint8_t& encontrado, TPuntoCoord& cercano, const TProyeccion* proyeccion) {
  const int flags_busca = TPolilineaCoords::kBuscaVertices | TPolilineaCoords::kBuscaSegmentos |
                          TPolilineaCoords::kDaPuntoYDistancia;
  const int n = ruta.Num_Balizas();
  const int i0 = indice < 0 ? 0 : Parte_Entera(indice);
  int limite = i0 + 3;
  double mejor = -1.0;
  for (int i = i0; i < n && i < limite; ++i) {
    TPolilineaCoords* p = ruta.Retorna_Baliza(i)->Polilinea_Tramo();
    if (p == nullptr) continue;
    int v = -1, s = -1;
    double valor = 0, a_lo_largo = 0;
    TPuntoCoord punto;
    if (!p->Busca_Punto_Cercano(posicion, v, s, valor, 0, kBusquedaPolilinea, &punto, &a_lo_largo, proyeccion,
                                flags_busca)) {
      ++limite;
      continue;
    }
    const double e = ::Distancia(punto, posicion, 1);
    if (mejor >= 0 && e >= mejor) continue;
    encontrado = 1;
    indice = i + 0.5;
    distancia = ruta.Distancia(0, i) + a_lo_largo;
    cercano = punto;
    mejor = e;
    if (e < kCoincide) break;
  }
}

}  // namespace

struct TRuta::TGeometriaPaso {
  uint64_t cambios = 0;
  TDatumUsado datum;
  int baliza = -1;
  bool con_bisectriz = false;  // Bisectriz_Baliza(baliza)
  TBisectriz bisectriz;
  bool con_anterior = false;   // Vector_UTM_Entre(the waypoint, the one before)
  vector2D hacia_anterior;
  bool con_utm = false;        // the waypoint's position is valid
  TPuntoUTM utm;               // and its plane position, as Vector_UTM_Entre makes it
};

std::shared_ptr<const TRuta::TGeometriaPaso> TRuta::Geometria_Paso(int baliza) const {
  const uint64_t cambios = Cambios();
  const TDatumUsado datum = TDatumUsado::Actual();
  {
    std::lock_guard<std::mutex> cerrojo(cerrojo_sumas_);
    if (paso_ && paso_->cambios == cambios && paso_->datum == datum && paso_->baliza == baliza) return paso_;
  }
  auto g = std::make_shared<TGeometriaPaso>();
  g->cambios = cambios;
  g->datum = datum;
  g->baliza = baliza;
  const TPuntoCoord& p = Retorna_Baliza(baliza)->posicion;
  g->con_bisectriz = Bisectriz_Baliza(baliza, g->bisectriz);
  if (g->con_bisectriz) {
    g->con_anterior = Vector_UTM_Entre(p, Retorna_Baliza(baliza - 1)->posicion, g->hacia_anterior);
    g->con_utm = UTM_Reciente(p, g->utm);
  }
  std::lock_guard<std::mutex> cerrojo(cerrojo_sumas_);
  paso_ = g;
  return g;
}

bool TRuta::Bisectriz_Baliza(int a, TBisectriz& out) const {
  const int n = Num_Balizas();
  if (n < 2 || a < 0 || a >= n) return false;
  const TPuntoCoord& p = Retorna_Baliza(a)->posicion;
  TPuntoUTM u;
  if (!p.A_UTM(u, -1)) return false;
  // Both neighbours in the plane of this waypoint's zone.
  vector2D U, W;
  if (a > 0 && !Vector_UTM_Entre(p, Retorna_Baliza(a - 1)->posicion, U)) return false;
  if (a < n - 1 && !Vector_UTM_Entre(p, Retorna_Baliza(a + 1)->posicion, W)) return false;
  out.origen = vector2D(u.x, u.y);
  if (a == 0) {
    out.direccion = Perpendicular(W);
  } else if (a == n - 1) {
    out.direccion = Perpendicular(U);
  } else {
    U = Normaliza(U);
    W = Normaliza(W);
    const double cruz = std::clamp(U.x * W.y - U.y * W.x, -1.0, 1.0);
    // Legs that go straight on have no angle to halve: the line across the
    // incoming leg stands in. A turn either way is halved.
    out.direccion = std::fabs(std::asin(cruz)) < kAnguloRecto ? Perpendicular(U) : U + W;
  }
  return true;
}

bool TRuta::Calcula_Progreso(double& indice, double& distancia, const TPuntoCoord& posicion, uint8_t& encontrado,
                             TPuntoCoord& cercano, const TProyeccion* proyeccion) {
  encontrado = 0;
  const int n = Num_Balizas();
  if (n == 0) return false;
  bool resultado = false;

  // The radius of the waypoint aimed at.
  auto radio = [&]() {
    const int c = Parte_Entera(indice + 1.0);
    if (c >= 0 && c < n && Retorna_Baliza(c)->radio >= kRadioMinimo) return static_cast<double>(Retorna_Baliza(c)->radio);
    const double defecto = Config().Radio_Default_Balizas_Ruta;
    return defecto >= kRadioMinimo ? defecto : kRadioReserva;
  };
  // Legs that follow roads change how the position is projected on a leg, not
  // when a waypoint is reached: the start and the arrival below hold for both,
  // so a road route ends at its last waypoint as a straight one does.
  const bool por_caminos = Retorna_Baliza(0)->Polilinea_Tramo() != nullptr;
  const int al_entrar = Parte_Entera(indice);

  // 1. The start.
  if (indice < 0) {
    if (::Distancia(Retorna_Baliza(0)->posicion, posicion, 1) < radio()) {
      indice = distancia = 0.001;
      resultado = true;
    } else {
      indice = distancia = -1.0;
    }
  }
  // 2. With rule 2, a jump to a waypoint the position is right at.
  const int regla = Config().Algoritmo_Rutas;
  if (regla == 2) {
    const int t = Parte_Entera(indice + 1.0);
    const int g = Baliza_Mas_Cercana(posicion);
    if (g >= 0 && ::Distancia(Retorna_Baliza(g)->posicion, posicion, 1) <
                      0.1 * static_cast<double>(Config().Radio_Default_Balizas_Ruta) &&
        g != Parte_Entera(indice) && g != t && g != 0)
      indice = g - 1;
  }
  // 3. The current leg g -> l.
  int g = Parte_Entera(indice);
  const int l = g + 1;
  const bool en_tramo = indice >= 0 && g < n - 1;
  const double dl = en_tramo ? ::Distancia(Retorna_Baliza(l)->posicion, posicion, 1) : 0.0;
  // 4. Arrival at l.
  if (en_tramo && dl < radio()) {
    if (regla == 0) {
      indice = l + 0.001;
      if (!por_caminos) return true;
      resultado = true;
    } else if (regla == 1 || regla == 2) {
      bool pasada = dl < kPasoSeguro;
      if (!pasada) {
        // Which side of l's bisector the position and g lie on.
        const auto geo = Geometria_Paso(l);
        const TBisectriz& b = geo->bisectriz;
        vector2D vp;
        if (geo->con_bisectriz && geo->con_anterior && geo->con_utm && Vector_UTM_Desde(geo->utm, posicion, vp))
          pasada = b.A_La_Derecha(b.origen + geo->hacia_anterior) != b.A_La_Derecha(b.origen + vp);
      }
      if (pasada) {
        indice = l + 0.001;
        distancia = Distancia(0, l);
        resultado = true;
        g = l;
      }
    }
  }
  if (por_caminos) {
    Sobre_Caminos(*this, indice, distancia, posicion, encontrado, cercano, proyeccion);
    // Besides a waypoint reached, a real change of leg is news (an unmatched
    // position is not).
    return resultado || Parte_Entera(indice) != al_entrar;
  }
  if (!en_tramo) return resultado;

  // 5. Along the leg's polyline.
  if (TPolilineaCoords* p = Retorna_Baliza(g)->Polilinea_Tramo()) {
    int v = -1, s = -1;
    double valor = 0, a_lo_largo = 0;
    TPuntoCoord punto;
    if (p->Busca_Punto_Cercano(posicion, v, s, valor, 0, kBusquedaPolilinea, &punto, &a_lo_largo, proyeccion,
                               TPolilineaCoords::kBuscaSegmentos | TPolilineaCoords::kDaPuntoYDistancia) &&
        (v >= 0 || s >= 0)) {
      indice = g + 0.5;
      distancia = Distancia(0, g) + a_lo_largo;
      encontrado = 1;
      cercano = punto;
      return resultado;
    }
  }
  // 6. Along the straight leg.
  const double L = Distancia(g, l);
  double resto = L - dl;
  if (resto < 0) resto = 0;
  const double fraccion = L > 0.001 ? resto / L : 0.0;
  indice = g + fraccion + 0.0001;
  distancia = Distancia(0, g) + resto;
  return resultado;
}
