// Geometry of the vector map's polyline: projected points, area, containment,
// nearest vertex or segment, kilometre points and single-vertex edits.
#include <algorithm>
#include <cmath>

#include "core/box_tree.h"
#include "core/geometria.h"
#include "geodesy/distancias.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "graphics/idc_coord.h"
#include "platform/codepage.h"
#include "vector/polilinea.h"

namespace {

// Degrees of latitude per metre, for tolerances in a geographic plane.
constexpr double kGradosPorMetro = 8.814735309704973e-06;

// Squared, to spare the root; compare it with squared tolerances, such as 100.0 for 10 pixels.
double Distancia2(const vector2D& a, const vector2D& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

// Fills a cache with the points in the plane of p, or as plain longitude and latitude when
// geograficas is set, in which case p may be null. The result is all or nothing: if one point
// cannot be projected, the cache is left without points and false is returned.
bool TPolilineaVectorial::Proyecta(Cache_Plano& c, const TProyeccion* p, bool geograficas) {
  const int n = Num_Puntos();
  if (n == 0) return false;
  if (geograficas) {
    c.Olvida();
    c.puntos.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) c.puntos[i] = vector2D(Punto(i).lon, Punto(i).lat);
    c.proyeccion = p;
    c.identidad = p != nullptr ? p->Identidad() : 0;
    c.plano = true;
    return true;
  }
  if (p == nullptr) return false;
  // The same holder, not another one at a freed holder's address.
  if (p == c.proyeccion && p->Identidad() == c.identidad && !c.plano) {
    // A failure is remembered as well, so a polyline outside the projection's reach is not tried
    // again point by point at each drawing.
    if (c.fallida) return false;
    // The count reveals added or removed points but not moved ones. Code that moves a vertex
    // therefore has to call Cambio_Puntos, as Mueve_Vertice does.
    if (static_cast<int>(c.puntos.size()) == n) return true;
  }
  // Search structures built over the former points would give wrong answers for the new ones.
  c.Olvida_Bandas();
  c.puntos.resize(static_cast<size_t>(n));
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) ok = p->Proyecta(Punto(i), c.puntos[i], -1);
  c.proyeccion = p;
  c.identidad = p->Identidad();
  c.plano = false;
  // Emptied so that the count no longer matches Num_Puntos(), which is what Dibuja and Area test
  // before using the points.
  if (!ok) c.puntos.clear();
  c.fallida = !ok;
  return ok;
}

// Projects into the view's cache and makes sure that the box in degrees is valid too.
bool TPolilineaVectorial::Calcula_Proyectados(const TProyeccion* p, bool plano) {
  if (!Proyecta(vista_, p, plano)) return false;
  if (!Caja().Valida()) Calcula_Caja();
  return true;
}

// Picks the cache for a search. Uses other than the view's have a cache of their own, created on
// first need, so that a search in another projection does not throw away the points being drawn.
// The pointer belongs to the polyline, and null means that the points could not be projected.
TPolilineaVectorial::Cache_Plano* TPolilineaVectorial::Plano_Actual(TUsoPlano uso, const TProyeccion* p) {
  if (uso == TUsoPlano::kVista) return Calcula_Proyectados(p) ? &vista_ : nullptr;
  if (!lugar_) lugar_ = std::make_unique<Cache_Plano>();
  return Proyecta(*lugar_, p, false) ? lugar_.get() : nullptr;
}

// A single point with a label needs a larger box than its position, or its name would vanish as
// soon as the point left the view. The margin is half the size for each character: 10 characters
// of size 20 give 100 m, about 0.00088 degrees, to each side.
TCajaGrados TPolilineaVectorial::Caja_Dibujo() const {
  TCajaGrados caja = Caja();
  if (Num_Puntos() != 1 || !etiqueta_ || etiqueta_->tamanyo <= 0.1 || !caja.Valida()) return caja;
  const double margen = static_cast<double>(platform::Utf8Length(Nombre().Text())) * etiqueta_->tamanyo * 0.5;
  const TPuntoCoord& q = Punto(0);
  caja.Extiende(vector2D(q.lon - margen * kGradosPorMetro, q.lat - margen * kGradosPorMetro));
  caja.Extiende(vector2D(q.lon + margen * kGradosPorMetro, q.lat + margen * kGradosPorMetro));
  return caja;
}

// Sums the trapezoids under each side, in the units of the plane last used for the view. The sign
// tells the direction: the unit square gives -1 anticlockwise and +1 clockwise, so rings of
// opposite direction subtract from each other.
double TPolilineaVectorial::Area() {
  // Brings the points up to date in the plane they were last projected to. If there was none, the
  // count test below ends with 0.
  if (vista_.proyeccion != nullptr || vista_.plano) Calcula_Proyectados(vista_.proyeccion, vista_.plano);
  const std::vector<vector2D>& proyectados = vista_.puntos;
  const size_t n = proyectados.size();
  if (n == 0 || static_cast<int>(n) != Num_Puntos()) return 0.0;
  // Each part is a ring of its own: one sum over all points would add the
  // polygon the jumps between three or more parts make.
  double suma = 0.0;
  size_t inicio = 0;
  for (int t : Tiene_Partes() ? partes_ : std::vector<int>{static_cast<int>(n)}) {
    const size_t fin = inicio + static_cast<size_t>(t);
    for (size_t i = inicio; i < fin; ++i) {
      // The first vertex of a part is joined to its last one. When the part ends with a copy of
      // its first vertex, this side has no length and adds nothing.
      const vector2D& a = proyectados[i == inicio ? fin - 1 : i - 1];
      const vector2D& b = proyectados[i];
      suma += (b.x - a.x) * (a.y + b.y) / 2.0;
    }
    inicio = fin;
  }
  return suma;
}

// Horizontal bands of equal height over the projected points, each listing
// the segments that reach into it, so a containment test looks at the
// segments of one band only, and a nearest search at the bands near enough.
struct TPolilineaVectorial::Bandas {
  double y0 = 0, alto = 1;
  std::vector<std::vector<std::pair<int, int>>> segmentos;  // vertex pairs per band

  int Num() const { return static_cast<int>(segmentos.size()); }
  // Clamping puts the upper edge into the last band: with y0 = 0, alto = 10 and 5 bands, y = 50
  // gives 5 and becomes 4. It is done before the conversion so that a far value cannot overflow
  // int.
  int Banda(double y) const {
    const double b = std::floor((y - y0) / alto);
    return static_cast<int>(std::clamp(b, 0.0, static_cast<double>(Num() - 1)));
  }
  // Makes as many bands as the square root of the number of sides, so 100 sides give 10 bands. The
  // points must not be empty, as the first one starts the range.
  static std::shared_ptr<const Bandas> Construye(const std::vector<vector2D>& xy,
                                                 const std::vector<std::pair<int, int>>& lados) {
    auto b = std::make_shared<Bandas>();
    double y1 = xy[0].y;
    b->y0 = y1;
    for (const vector2D& v : xy) {
      b->y0 = std::min(b->y0, v.y);
      y1 = std::max(y1, v.y);
    }
    const int bandas = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(lados.size()))));
    // The lower bound keeps the height above zero when all points share one y, since Banda divides
    // by it.
    b->alto = std::max((y1 - b->y0) / bandas, 1e-300);
    b->segmentos.resize(static_cast<size_t>(bandas));
    for (const auto& l : lados) {
      const double ya = xy[l.first].y, yb = xy[l.second].y;
      // A side is listed in each band it touches. A containment test reads a single band, so it
      // still meets the side once.
      for (int k = b->Banda(std::min(ya, yb)); k <= b->Banda(std::max(ya, yb)); ++k) b->segmentos[k].push_back(l);
    }
    return b;
  }
};

namespace {

// The segments of the projected points in a packed R-tree, each box grown by
// more than the tolerances of PointSegmentDistance (1e-5 around the end it
// measures from, 1e-6 of the length across the line), so that no segment that
// function calls near is pruned by its box.
std::shared_ptr<const BoxTree> Arbol_Segmentos(const std::vector<vector2D>& xy) {
  // Needs at least two points. Box i belongs to the segment from vertex i to i + 1, so a number
  // the tree hands back is directly the index of the segment's first vertex.
  std::vector<BoxTree::Box> cajas(xy.size() - 1);
  for (size_t i = 0; i + 1 < xy.size(); ++i) {
    const vector2D& a = xy[i];
    const vector2D& b = xy[i + 1];
    const double m = 1e-5 + 2e-6 * std::sqrt(Distancia2(a, b));
    cajas[i] = {std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, std::max(a.x, b.x) + m, std::max(a.y, b.y) + m};
  }
  return std::make_shared<const BoxTree>(cajas);
}

}  // namespace

// Even-odd test: the point is inside when a ray from it crosses an odd number of sides. The bands
// are built at the first question and kept in the cache for the following ones.
bool TPolilineaVectorial::Contiene_Punto(const TPuntoCoord& posicion, const TProyeccion* p, TUsoPlano uso) {
  Cache_Plano* c = Plano_Actual(uso, p);
  // A null p also ends here, because Plano_Actual cannot project without it; the next use of p
  // depends on that.
  if (c == nullptr) return false;
  vector2D q;
  if (!p->Proyecta(posicion, q, -1)) return false;
  const std::vector<vector2D>& proyectados = c->puntos;
  const int n = static_cast<int>(proyectados.size());
  if (!c->bandas) {
    std::vector<std::pair<int, int>> lados;
    for (int i = 0; i + 1 < n; ++i)
      if (!Es_Fin_Parte(i)) lados.emplace_back(i, i + 1);
    // Only this type needs a side from its last vertex to the first. The others are tested with
    // the sides their points already form.
    if (tipo == kPolLineaCerrada && n >= 3) lados.emplace_back(n - 1, 0);
    c->bandas = Bandas::Construye(proyectados, lados);
  }
  const Bandas& b = *c->bandas;
  // Needed because Banda would clamp a point above or below all bands into the nearest one.
  if (q.y < b.y0 || q.y > b.y0 + b.alto * static_cast<double>(b.Num())) return false;
  // Crossings of the ray towards growing x; a vertex on the ray's line counts
  // with the segment above it only, so it is crossed once.
  bool dentro = false;
  for (const auto& l : b.segmentos[b.Banda(q.y)]) {
    const vector2D& a = proyectados[l.first];
    const vector2D& d = proyectados[l.second];
    if ((a.y > q.y) == (d.y > q.y)) continue;
    // The test above leaves only sides with one end above q.y and the other not, so the divisor is
    // not zero. For a side from (0,0) to (4,4) and q = (1,2), x is 2, which is greater than 1, and
    // the side counts.
    const double x = a.x + (q.y - a.y) * (d.x - a.x) / (d.y - a.y);
    if (x > q.x) dentro = !dentro;
  }
  return dentro;
}

// Takes the tolerance in metres, 10 if negative, and passes it on squared in the units of the
// plane: in a geographic one, 10 m become about 0.000088 degrees.
bool TPolilineaVectorial::Busca_Cercano(const TPuntoCoord& posicion, int& insercion, int& vertice, int& segmento,
                                        double tolerancia, TPuntoCoord* cercano, double* distancia,
                                        const TProyeccion* p, int flags) {
  if (p == nullptr) return false;
  vector2D q;
  if (!p->Proyecta(posicion, q, -1)) return false;
  if (tolerancia < 0) tolerancia = 10.0;
  if (!p->Unidades_Metros()) tolerancia *= kGradosPorMetro;
  return Busca_Cercano_Plano(q, tolerancia * tolerancia, insercion, vertice, segmento, cercano, distancia, p, flags);
}

// Looks for the nearest vertex, the nearest segment or both, as flags ask. On success only one of
// vertice and segmento is 0 or more; the other is -1.
bool TPolilineaVectorial::Busca_Cercano_Plano(const vector2D& q, double tolerancia2, int& insercion, int& vertice,
                                              int& segmento, TPuntoCoord* cercano, double* distancia,
                                              const TProyeccion* p, int flags, TUsoPlano uso) {
  Cache_Plano* c = Plano_Actual(uso, p);
  if (c == nullptr) return false;
  const std::vector<vector2D>& proyectados = c->puntos;
  const int n = static_cast<int>(proyectados.size());
  // A single point has no segments and therefore no tree; the branch for n == 1 below does not
  // touch it.
  if (n >= 2 && !c->arbol) c->arbol = Arbol_Segmentos(proyectados);
  const BoxTree* arbol = c->arbol.get();
  // Every vertex and segment in index order, nearest first, the earliest of
  // equals kept; only the segments whose box can hold something nearer are
  // looked at.
  vertice = -1;
  // Starting from the tolerance means that a find must be strictly nearer than it.
  double mejor = tolerancia2;
  auto mira_vertice = [&](int i) {
    const double d2 = Distancia2(proyectados[i], q);
    // The order in which the tree offers segments is not that of the indices, so on equal
    // distances the lower index has to be preferred explicitly.
    if (d2 < mejor || (d2 == mejor && vertice >= 0 && i < vertice)) {
      vertice = i;
      insercion = i == 0 ? -1 : i;
      mejor = d2;
    }
  };
  if ((flags & kBuscaVertices) != 0) {
    if (n == 1) mira_vertice(0);
    else
      arbol->VisitNear(q, [&] { return mejor; }, [&](int s) {
        // Both ends are tried, so an inner vertex may come up twice; the second time changes
        // nothing. The limit passed to the tree is read from mejor, which shrinks with every
        // better find.
        mira_vertice(s);
        mira_vertice(s + 1);
      });
  }
  segmento = -1;
  vector2D pie;
  // Segments are searched when asked for outright, or as a fallback when no vertex was near
  // enough. After a vertex has been found, a segment must be nearer than it to take its place.
  if (n >= 2 && ((flags & kBuscaSegmentos) != 0 || ((flags & kSegmentosSiNoVertice) != 0 && vertice < 0))) {
    // From here on distances are not squared, because PointSegmentDistance returns a plain one.
    double r = std::sqrt(mejor);
    arbol->VisitNear(q, [&] { return r * r; }, [&](int s) {
      const vector2D& a = proyectados[s];
      const vector2D& b = proyectados[s + 1];
      // Near b, on a point-like segment and on the line itself the distance
      // leaves the foot unwritten: it is b, or q itself at distance 0.
      vector2D f = b;
      const double d = PointSegmentDistance(q, a, b, &f);
      if (d == 0.0) f = q;
      // Clearly negative results are not taken as distances, while a tiny one from rounding still
      // is.
      if (d > -0.0001 && (d < r || (d == r && segmento >= 0 && s < segmento))) {
        segmento = s;
        vertice = -1;
        insercion = -1;
        r = d;
        pie = f;
      }
    });
  }
  const bool pide = (flags & (kDaPunto | kDaPuntoYDistancia)) != 0;
  if (segmento >= 0 && pide) {
    // Copied from the segment's first vertex, so whatever Desproyecta does not set keeps that
    // vertex's values. If it fails, cercano and distancia stay untouched although the method still
    // returns true.
    TPuntoCoord pos = Punto(segmento);
    if (p->Desproyecta(pie, pos, -1)) {
      if (cercano != nullptr) *cercano = pos;
      // The distance runs along the polyline from its start: up to the segment's first vertex,
      // plus the stretch to the foot.
      if ((flags & kDaPuntoYDistancia) != 0 && distancia != nullptr)
        *distancia = Distancia_Vertice(segmento) + Distancia(Punto(segmento), pos, 1);
    }
  } else if (vertice >= 0 && pide) {
    if (cercano != nullptr) *cercano = Punto(vertice);
    if ((flags & kDaPuntoYDistancia) != 0 && distancia != nullptr) *distancia = Distancia_Vertice(vertice);
  }
  return vertice >= 0 || segmento >= 0;
}

// Finds the nearest place without any tolerance and gives in indice the vertex after which a new
// point belongs. Inserta_Punto uses it when it gets no position.
bool TPolilineaVectorial::Punto_Cercano_Proyectado(const TPuntoCoord& posicion, int64_t& indice,
                                                   const TProyeccion* p, TPuntoCoord* cercano) {
  vector2D q;
  if (p == nullptr || !p->Proyecta(posicion, q, -1) || !Calcula_Proyectados(p)) return false;
  // A copy, because the closing vertex is added to it and the cache must keep as many points as
  // the polyline has.
  std::vector<vector2D> lista = vista_.puntos;
  if ((tipo == kPolLineaCerrada || tipo == kPolArea) && !lista.empty()) lista.push_back(lista.front());
  const int n = static_cast<int>(lista.size());
  if (n == 0) return false;
  // No segment joins two parts, and a part's closing copy is not a vertex.
  auto usable = [&](int i) { return !(Tiene_Partes() && Es_Fin_Parte(i)); };
  // Negative means that nothing has been found yet.
  double mejor = -1.0;
  int mejor_i = 0, mejor_v = -1;
  vector2D punto = lista[0];
  if (n > 1) {
    for (int i = 0; i + 1 < n; ++i) {
      if (!usable(i)) continue;
      vector2D f;
      const double d = PointSegmentDistance(q, lista[i], lista[i + 1], &f);
      // Negative results are skipped here; the pass over the vertices that follows covers places
      // nearest to a corner.
      if (d >= 0 && (mejor < 0 || d < mejor)) {
        mejor = d;
        mejor_i = i;
        punto = f;
      }
    }
    for (int i = 0; i < n; ++i) {
      if (!usable(i)) continue;
      const double d = std::sqrt(Distancia2(lista[i], q));
      // The comparison is strict, so on equal distances the segment found before stays.
      if (mejor < 0 || d < mejor) {
        mejor = d;
        mejor_v = i;
      }
    }
  } else {
    // A single point is the answer at any distance; 0 lets it pass the check below.
    mejor = 0.0;
  }
  if (mejor_v >= 0) {
    punto = lista[mejor_v];
    // A nearest vertex is turned into a segment by comparing its two neighbours. At vertex 5 the
    // answer is 5 if vertex 6 is the nearer to q, and 4 if vertex 4 is, so the new point goes on
    // that side. The last vertex gives its own index, which means appending.
    if (mejor_v == 0) mejor_i = 0;
    else if (mejor_v == n - 1) mejor_i = n - 1;
    else mejor_i = Distancia2(lista[mejor_v + 1], q) < Distancia2(lista[mejor_v - 1], q) ? mejor_v : mejor_v - 1;
  }
  if (mejor < 0) return false;
  indice = mejor_i;
  if (cercano != nullptr) p->Desproyecta(punto, *cercano, -1);
  return true;
}

bool TPolilineaVectorial::Busca_Vertice_Pantalla(const vector2D& s, IDCcoord& vista, int& vertice) {
  TPuntoCoord pos;
  // No test against the box: a point within 10 pixels of an end of the
  // polyline, or beside a straight one, lies outside it.
  if (!vista.ScreenToWorldD(s, pos)) return false;
  if (!Calcula_Proyectados(vista.GetProyeccion())) return false;
  vertice = -1;
  for (int i = 0; i < Num_Puntos(); ++i) {
    vector2D v;
    if (!vista.WorldToScreenD(Punto(i), v)) continue;
    // The first vertex in index order less than 10 pixels away is taken, even if a later one is
    // nearer.
    if (Distancia2(v, s) < 100.0) {
      vertice = i;
      return true;
    }
  }
  return false;
}

bool TPolilineaVectorial::Busca_Punto(IDCcoord* vista, const PointI& punto, int& vertice) {
  return vista != nullptr && Busca_Vertice_Pantalla(vector2D(punto.x, punto.y), *vista, vertice);
}

// Finds the position at a kilometre. With kilometre marks it measures from the last vertex whose
// mark is not beyond km; if there is none, or the line ends first, it measures from the start of
// the polyline.
bool TPolilineaVectorial::Punto_Kilometrico(double km, TPuntoCoord& posicion) {
  const int n = Num_Puntos();
  auto en = [&](int j, double t) {
    const TPuntoCoord& a = Punto(j - 1);
    const TPuntoCoord& b = Punto(j);
    // Copying b first gives the result its remaining fields; only longitude and latitude are
    // interpolated.
    posicion = b;
    posicion.lon = a.lon + (b.lon - a.lon) * t;
    posicion.lat = a.lat + (b.lat - a.lat) * t;
    return true;
  };
  if (tipo_aux_ == 2) {
    int base = -1;
    for (int i = 0; i < n; ++i)
      if (Punto(i).valor_extra > -0.01 && Punto(i).valor_extra <= km) base = i;
    if (base >= 0) {
      // Metres left after the mark. For km 12.3 and a mark of 12 they are 300; with segments of
      // 200 and 250 m, r goes to 100 and then to -150.
      double r = (km - Punto(base).valor_extra) * 1000.0;
      for (int j = base + 1; j < n; ++j) {
        const double s = Distancia(Punto(j - 1), Punto(j), 1);
        r -= s;
        // Adding s back restores what was left before this segment: (-150 + 250) / 250 = 0.4 of
        // the way. Segments of almost no length are passed over, since they would be the divisor.
        if (r < 0 && s > 0.001) return en(j, (r + s) / s);
      }
    }
  }
  double r = km * 1000.0;
  if (r < 0) return false;
  for (int j = 1; j < n; ++j) {
    const double s = Distancia(Punto(j - 1), Punto(j), 1);
    if (r - s < 0 && s > 0.001) return en(j, r / s);
    r -= s;
  }
  return false;
}

// Gives the kilometre of the last mark at or before v and the metres from there. For types other
// than kPolLinea it returns true without writing km or metros, so the caller must set them
// beforehand.
bool TPolilineaVectorial::Kilometro_Vertice(int v, int& km, double& metros) {
  if (tipo != kPolLinea) return true;
  if (v < 0 || v >= Num_Puntos()) return false;
  int b = v;
  while (b > 0 && Punto(b).valor_extra < -0.01) --b;
  double valor = Punto(b).valor_extra;
  if (valor < 0) valor = 0;
  // The small addition keeps a mark stored as 11.9999 from becoming 11.
  km = static_cast<int>(valor + 0.001);
  metros = Distancia_Entre_Vertices(std::max(b, 0), v);
  return true;
}

// The limit is in metres per pixel, the inverse of the scale. With a limit of 50, scale 0.1 gives
// 10 and shows the polyline, while 0.01 gives 100 and hides it. Only the polyline's own style is
// asked, not the layer's.
bool TPolilineaVectorial::Visible_Escala(const IDCcoord& vista) const {
  if (Estilo() == nullptr || Estilo()->limite_visibilidad <= 0) return true;
  const double s = vista.GetScale();
  if (s < 1e-8) return false;
  return 1.0 / s <= Estilo()->limite_visibilidad;
}

// Inserts a point after vertex indice and returns its position there; -1 puts it first and -2
// looks for the nearest segment. The first point of an empty polyline is accepted for any type.
bool TPolilineaVectorial::Inserta_Punto(const TPuntoCoord& dado, std::optional<float> altitud, int& indice, int&,
                                        TElementoGPS*, DString& error, TProyeccion* proyeccion) {
  error.Clear();
  TPuntoCoord posicion = dado;
  if (altitud) posicion.altitud = *altitud;
  VectorQ<TPuntoCoord>& puntos = Puntos_Editables();
  if (puntos.Count() == 0) {
    *puntos.AppendNew() = posicion;
    Cambio_Puntos();
    indice = 0;
    Marca_Modificado();
    Calcula_Proyectados(proyeccion);
    return true;
  }
  // A point feature that already has its point takes no more.
  if (tipo == kPolPunto) return false;
  if (indice == -2) {
    int64_t i = 0;
    if (!Punto_Cercano_Proyectado(posicion, i, proyeccion, nullptr)) return false;
    indice = static_cast<int>(i);
  }
  const int antes = puntos.Count();
  // Kept because indice is overwritten before the return value is worked out.
  const int viejo = indice;
  // With 5 points, an indice of 9 is brought down to 5 and the point is appended; -1 gives 0.
  const int donde = std::clamp(indice + 1, 0, antes);
  if (donde == antes) *puntos.AppendNew() = posicion;
  else puntos.Insert(new TPuntoCoord(posicion), donde);
  // An area is kept closed.
  if (puntos.Count() == 2 && tipo == kPolArea) *puntos.AppendNew() = *puntos.At(0);
  Cambio_Puntos();
  indice = donde;
  Marca_Modificado();
  Calcula_Proyectados(proyeccion);
  // False here does not mean that nothing was inserted: the point is in place, but it went to the
  // front or the indice given was equal to the former count.
  return !(indice <= 0 || viejo == antes);
}

bool TPolilineaVectorial::Mueve_Vertice(const TPuntoCoord& posicion, int v) {
  if (v < 0 || v >= Num_Puntos()) return false;
  TPuntoCoord& p = *Puntos_Editables().At(v);
  // The vertex keeps its own extra value, such as a kilometre mark, whatever the new position
  // carries.
  const float extra = p.valor_extra;
  p = posicion;
  p.valor_extra = extra;
  // Read before Cambio_Puntos, so the points return to the view's plane even if that call empties
  // the cache.
  const TProyeccion* proy = vista_.proyeccion;
  Cambio_Puntos();
  Calcula_Proyectados(proy);
  Marca_Modificado();
  return true;
}

// Removes one vertex. Those at the limits of a part are refused, since the parts depend on them.
bool TPolilineaVectorial::Borra_Punto(int v) {
  if (v < 0 || v >= Num_Puntos() || Es_Limite_Parte(v)) return false;
  // A part loses one vertex.
  int inicio = 0;
  // The counts must go on adding up to the number of points, because Area and the drawing walk the
  // points by them. With parts of 5 and 4, vertex 6 lies in the second, which becomes 3.
  for (int& t : partes_) {
    if (v < inicio + t) {
      --t;
      break;
    }
    inicio += t;
  }
  Puntos_Editables().Remove(v);
  Cambio_Puntos();
  Marca_Modificado();
  return true;
}

// Widens the limits in degrees and, when there is a projection, those in its plane as well. The
// structure is shared by successive calls, so it grows to hold all the elements added.
bool TPolilineaVectorial::Anyade_Limites_Vista(TLimitesVista& vista, int flag) {
  if (vista.caja == nullptr || !Anyade_Limites(*vista.caja, flag)) return false;
  if (vista.proyeccion == nullptr) return true;
  for (int i = 0; i < Num_Puntos(); ++i) {
    vector2D v;
    if (!vista.proyeccion->Proyecta(Punto(i), v, -1)) continue;
    // The first projected point sets both ends of each range; starting from whatever the fields
    // held would distort the limits. Points that cannot be projected are passed over.
    if (!vista.hay_xy) {
      vista.x_min = vista.x_max = v.x;
      vista.y_min = vista.y_max = v.y;
      vista.hay_xy = true;
    }
    vista.x_min = std::min(vista.x_min, v.x);
    vista.x_max = std::max(vista.x_max, v.x);
    vista.y_min = std::min(vista.y_min, v.y);
    vista.y_max = std::max(vista.y_max, v.y);
  }
  return true;
}
