// The data model's hit tests of a stylus tap: waypoints of routes, waypoint
// files and mobiles; routes by waypoint or leg; outlines of the map index.
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/datos_tarvolin.h"
#include "app/indice_rutas.h"
#include "core/geometria.h"
#include "geodesy/zona_utm.h"
#include "graphics/idc_coord.h"
#include "services/config.h"
#include "services/registra.h"

namespace {

// Pixels of the straight-line reach of the polyline hit tests.
constexpr double kToleranciaPolilinea = 3.0;

int Manhattan(const PointI& a, const PointI& b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

// The circle of the longitude-latitude plane that holds every position within
// `pixeles` of the tap: the positions under eight points of the square around
// it, the widest of them and half as much again (a projection bends so little
// over a few dozen pixels). None when a point has no position or the circle
// would take in half the globe: then everything is looked at.
std::optional<TIndiceRutas::TZona> Zona_Toque(const PointI& toque, int pixeles, IDCcoord& vista) {
  TPuntoCoord centro;
  if (!vista.ScreenToWorldD(vector2D(toque.x, toque.y), centro)) return std::nullopt;
  double radio = 0;
  for (const int dx : {-pixeles, 0, pixeles})
    for (const int dy : {-pixeles, 0, pixeles}) {
      TPuntoCoord p;
      if (!vista.ScreenToWorldD(vector2D(toque.x + dx, toque.y + dy), p)) return std::nullopt;
      radio = std::max(radio, std::hypot(p.lon - centro.lon, p.lat - centro.lat));
    }
  if (!(radio < 90.0)) return std::nullopt;
  return TIndiceRutas::TZona{vector2D(centro.lon, centro.lat), radio * 1.5};
}

// The nearest waypoint of a set, taken when nearer on screen than the best so
// far.
TBaliza* Mas_Cercana(const TBalizas& set, const PointI& toque, const TPuntoCoord& posicion, double& mejor,
                     IDCcoord& vista) {
  const int i = set.Baliza_Mas_Cercana(posicion);
  if (i < 0) return nullptr;
  TBaliza* b = set.Retorna_Baliza(i);
  PointI p;
  if (!vista.WorldToScreen(b->posicion, p)) return nullptr;
  const double d = Manhattan(p, toque);
  if (mejor >= 0 && d >= mejor) return nullptr;
  mejor = d;
  return b;
}

// Routes of the tap's reach, in collection order (all of them when the reach
// has no positions).
std::vector<int> Rutas_En_Alcance(TIndiceRutas& indice, const TVecRutas& rutas,
                                  const std::optional<TIndiceRutas::TZona>& zona) {
  indice.Actualiza(rutas);
  if (zona) return indice.Rutas_Con_Baliza(*zona);
  std::vector<int> todas(static_cast<size_t>(rutas.Num_Rutas()));
  for (int i = 0; i < rutas.Num_Rutas(); ++i) todas[static_cast<size_t>(i)] = i;
  return todas;
}

}  // namespace

TBaliza* TDatos_Tarvolin::Busca_Baliza_Punto(const PointI& toque, const TPuntoCoord& posicion, double& mejor,
                                             IDCcoord& vista) {
  if (!indice_rutas_) indice_rutas_ = std::make_shared<TIndiceRutas>();
  // A route out of reach is never under the tap, and the distance it would
  // set (10 pixels or more) never keeps a nearer waypoint from being taken.
  const auto zona = Zona_Toque(toque, 2 * Tolerancia_Seleccion, vista);
  for (const int i : Rutas_En_Alcance(*indice_rutas_, Coleccion_Rutas, zona)) {
    const TRuta& r = *Coleccion_Rutas.Ruta(i);
    if (!r.Es_Visible()) continue;
    if (TBaliza* b = Mas_Cercana(r, toque, posicion, mejor, vista); b != nullptr && mejor < Tolerancia_Seleccion)
      return b;
  }
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i) {
    const TBalizas& s = *Coleccion_Balizas.Balizas(i);
    if (!s.Es_Visible()) continue;
    if (TBaliza* b = Mas_Cercana(s, toque, posicion, mejor, vista); b != nullptr && mejor < Tolerancia_Seleccion)
      return b;
  }
  for (const TControlFlota::Movil& m : Flota.Moviles()) {
    std::lock_guard<std::recursive_mutex> l(m->cerrojo_movil);
    PointI p;
    if (m->baliza_posicion && vista.WorldToScreen(m->baliza_posicion->posicion, p) &&
        Manhattan(p, toque) < Tolerancia_Seleccion)
      return m->baliza_posicion.get();
  }
  return nullptr;
}

void TDatos_Tarvolin::Busca_Ruta_Punto(const TPuntoCoord& posicion, double& mejor, int& ruta, int& baliza,
                                       const PointI& toque, int& tramo, IDCcoord& vista) {
  mejor = -1;
  ruta = baliza = tramo = -1;
  if (!indice_rutas_) indice_rutas_ = std::make_shared<TIndiceRutas>();
  const auto zona = Zona_Toque(toque, 2 * Tolerancia_Seleccion, vista);
  for (const int i : Rutas_En_Alcance(*indice_rutas_, Coleccion_Rutas, zona)) {
    const TRuta& r = *Coleccion_Rutas.Ruta(i);
    if (!r.Es_Visible()) continue;
    if (TBaliza* b = Mas_Cercana(r, toque, posicion, mejor, vista); b != nullptr && mejor < Tolerancia_Seleccion) {
      ruta = i;
      baliza = r.Indice_Baliza(b);
    }
  }
  if (ruta >= 0) return;

  // The legs, in metres of the position's UTM zone.
  TPuntoUTM u;
  if (posicion.A_UTM(u, -1) == 0) return;
  const vector2D en_toque(u.x, Norte_Desde_Ecuador(u.Zona_Letra(), u.y));
  const double tolerancia_m = kToleranciaPolilinea * vista.MetresPerPixel();
  double metros = -1;
  auto mira_tramo = [&](int r, int c) {
    const TRuta& ruta_r = *Coleccion_Rutas.Ruta(r);
    if (!ruta_r.Es_Visible() || c + 1 >= ruta_r.Num_Balizas()) return;
    const TBaliza& a = *ruta_r.Retorna_Baliza(c);
    if (TPolilineaCoords* polilinea = a.Polilinea_Tramo()) {
      int vertice = -1, segmento = -1;
      double valor = 0;
      if (polilinea->Busca_Punto_Cercano(posicion, vertice, segmento, valor, 0, tolerancia_m, nullptr, nullptr,
                                         vista.GetProyeccion(),
                                         TPolilineaCoords::kBuscaVertices | TPolilineaCoords::kBuscaSegmentos)) {
        ruta = r;
        tramo = c;
        metros = 0;
      }
      return;
    }
    vector2D pa, pb;
    if (!indice_rutas_->En_Zona_UTM(Coleccion_Rutas, u.Zona_Letra(), r, c, pa) ||
        !indice_rutas_->En_Zona_UTM(Coleccion_Rutas, u.Zona_Letra(), r, c + 1, pb))
      return;
    const double d = Segment2D(pa, pb).DistanceTo(en_toque);
    if (d >= 0 && (ruta < 0 || d < metros)) {
      ruta = r;
      tramo = c;
      metros = d;
    }
  };
  if (zona) {
    for (const auto& [r, c] : indice_rutas_->Tramos(*zona)) mira_tramo(r, c);
  } else {
    for (int r = 0; r < Coleccion_Rutas.Num_Rutas(); ++r)
      for (int c = 0; c + 1 < Coleccion_Rutas.Ruta(r)->Num_Balizas(); ++c) mira_tramo(r, c);
  }
  if (ruta >= 0) mejor = metros * vista.ScaleAtPosition(posicion);
}

void TDatos_Tarvolin::Busca_Mapa_Indice_Punto(const PointI& toque, double& mejor, int& indice, IDCcoord& vista) {
  mejor = -1;
  indice = -1;
  if (!Config().Pintar_RecuadrosMapas.Value()) return;
  TPuntoCoord posicion;
  const bool con_posicion = vista.ScreenToWorld(toque, posicion);
  const vector2D t(toque.x, toque.y);
  for (int i = 0; i < Indice_Mapas->Num_Mapas(); ++i) {
    try {
      TMapa& mapa = *Indice_Mapas->Mapa(i);
      if (!En_Carpeta_Marcos(mapa)) continue;
      if (mapa.borde.Num_Puntos() > 0) {
        int vertice = -1, segmento = -1;
        double valor = 0;
        if (con_posicion &&
            mapa.borde.Busca_Punto_Cercano(
                posicion, vertice, segmento, valor, 0, kToleranciaPolilinea * vista.MetresPerPixel(), nullptr, nullptr,
                vista.GetProyeccion(), TPolilineaCoords::kBuscaVertices | TPolilineaCoords::kBuscaSegmentos)) {
          mejor = 0;
          indice = i;
          return;
        }
        continue;
      }
      vector2D esquinas[4];
      if (!mapa.Esquinas_Pantalla(&vista, esquinas, 0)) continue;
      for (const vector2D& e : esquinas) {
        const double d = std::fabs(e.x - t.x) + std::fabs(e.y - t.y);
        if (mejor < 0 || d < mejor) {
          mejor = d + 1;
          indice = i;
        }
      }
      for (int k = 0; k < 4; ++k) {
        const double d = Segment2D(esquinas[k], esquinas[(k + 1) % 4]).DistanceTo(t);
        if (d >= 0 && (mejor < 0 || d < mejor)) {
          mejor = d;
          indice = i;
        }
      }
    } catch (const std::exception& e) {
      LogGlobal((DString("TDatos_Tarvolin::Busca_Mapa_Indice_Punto: ") + e.what()).Text());
    }
  }
}
