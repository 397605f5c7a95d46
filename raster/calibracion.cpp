// The calibration of a map: positions of the calibration points in the map's
// projection, the fitted plane transform, and every conversion and measure built
// on it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geodesy/ajuste.h"
#include "geodesy/conversiones.h"
#include "geodesy/datum.h"
#include "geodesy/distancias.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/proyecciones_simples.h"
#include "geodesy/rect_proy.h"
#include "geodesy/zona_utm.h"
#include "graphics/idc_coord.h"
#include "raster/mapa.h"
#include "services/idioma.h"

namespace {

constexpr int kProyGeografica = kProyLatLon;
constexpr int kProyAutomatica = kProyDefault;
constexpr double kNorteMaximo = 9886785.0;
// The fewest pixels of the longer side of a map calibrated from its vector map.
constexpr double kLadoMinimo = 200.0;

TPuntoCoord Coord(double lon, double lat) {
  TPuntoCoord c;
  c.lon = lon;
  c.lat = lat;
  return c;
}

// The box on a projection's plane that holds a box of degrees (corners `so`
// and `ne`): its border projected in steps, since a grid's parallels and
// meridians curve and places at the corners of the degrees box lie outside the
// box of its two projected corners. False for a projection whose units are
// degrees, a UTM one without its zone (which its calibration picks from the
// corners), or a point it does not project.
bool Caja_Plano(const TProyeccion& proy, const TPuntoCoord& so, const TPuntoCoord& ne, vector2D& min, vector2D& max) {
  if (proy.Proyeccion() == nullptr || proy.Tipo() == kProyGeografica) return false;
  char zl[2];
  proy.Zona_Letra(zl);
  if ((proy.Tipo() == kProyUTM || proy.Tipo() == kProyAutomatica) && zl[0] == 0) return false;
  constexpr int kPasos = 32;
  min = vector2D(HUGE_VAL, HUGE_VAL);
  max = vector2D(-HUGE_VAL, -HUGE_VAL);
  for (int k = 0; k <= kPasos; ++k) {
    const double t = static_cast<double>(k) / kPasos;
    const double lon = so.lon + t * (ne.lon - so.lon), lat = so.lat + t * (ne.lat - so.lat);
    for (const TPuntoCoord& c : {Coord(lon, so.lat), Coord(lon, ne.lat), Coord(so.lon, lat), Coord(ne.lon, lat)}) {
      vector2D q;
      if (!proy.Proyecta(c, q, -1) || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
      min = vector2D(std::min(min.x, q.x), std::min(min.y, q.y));
      max = vector2D(std::max(max.x, q.x), std::max(max.y, q.y));
    }
  }
  return true;
}

}  // namespace

// Gives each valid point its position in the current datum and its place on the projection's
// plane. It leaves directa and inversa alone, so Ajusta_Calibracion has to follow before a
// conversion can use the new values. Fewer than two points fail without an error text.
bool TMapa::Calcula_Calibracion(DString& error) {
  const int n = puntos.Count();
  if (n < 2) return false;
  const int tipo = proyeccion.Tipo();
  char zl[2];
  proyeccion.Zona_Letra(zl);
  // A UTM projection without a zone takes the one at the mean of the valid points, so one plane
  // serves the whole map: longitudes -4 and 2 average -1, which lies in zone 30. The loop that
  // projects the points needs the zone already set.
  if ((tipo == kProyUTM || tipo == kProyAutomatica) && zl[0] < 1) {
    double lon = 0, lat = 0;
    int validos = 0;
    for (int i = 0; i < n; ++i) {
      TPuntoGrados g;
      if (!puntos.At(i)->Valido() || !puntos.At(i)->dada.A_Grados(g, datum)) continue;
      lon += g.x;
      lat += g.y;
      ++validos;
    }
    TPuntoUTM u;
    if (validos >= 2 && Coord(lon / validos, lat / validos).A_UTM(u, datum) != 0)
      proyeccion.Pon_Zona_Letra(u.zona, u.letra);
  }
  if (tipo == kProyGeografica && n == 2) tipo_transformacion = 1;
  const int actual = Datum_Actual_Indice();
  for (int i = 0; i < n; ++i) {
    TPuntoUnion& p = *puntos.At(i);
    // Starting from dada on every call keeps repeated calls from shifting the datum twice.
    p.posicion = p.dada;
    if (datum >= 0 && datum != actual) ::Cambia_Datum(p.posicion, datum, actual);
  }
  int validos = 0;
  for (int i = 0; i < n; ++i) {
    TPuntoUnion& p = *puntos.At(i);
    if (!p.Valido()) continue;
    vector3D v;
    if (!proyeccion.Proyecta_Punto(p.posicion, v, -1)) {
      DString texto;
      proyeccion.Escribe_Texto(texto);
      error.Clear();
      error.Append("Error calculating projection point: ");
      error.AppendInt(i);
      error.Append("  Projection: ");
      error.Append(texto);
      error.Append("  Point: ");
      error.AppendDouble(p.posicion.p.x);
      error.Append(",");
      error.AppendDouble(p.posicion.p.y);
      return false;
    }
    p.proyectada = vector2D(v.x, v.y);
    ++validos;
  }
  if (validos < 2) {
    error = "Map with wrong calibration points";
    return false;
  }
  return true;
}

// Fits the transform from the plane to pixels, and its inverse, to the proyectada values. Both
// members are replaced only once both matrices exist, so a failed fit keeps the former
// calibration.
bool TMapa::Ajusta_Calibracion() {
  std::vector<vector2D> origen, destino;
  for (int i = 0; i < puntos.Count(); ++i) {
    TPuntoUnion& p = *puntos.At(i);
    // Rows grow downward and the plane's y upward, so the fit works on negated rows: pixel (100,
    // 40) becomes (100, -40). Users of directa and inversa must apply the same change of sign, as
    // Coord_a_Pixel does.
    p.pixel_trabajo = vector2D(p.pixel.x, -p.pixel.y);
    if (!p.Valido()) continue;
    // The offset goes into the fit but not into Coord_a_Pixel or Pixel_a_Coord, so it moves the
    // picture over the plane: with offset.x 10, the pixel of a point projected at x 500 then
    // belongs to x 510.
    origen.push_back(vector2D(p.proyectada.x + offset.x, p.proyectada.y + offset.y));
    destino.push_back(p.pixel_trabajo);
  }
  if (origen.size() < 2) return false;
  TMatriz3 m, inv;
  if (!Calcula_Transformacion(static_cast<int>(origen.size()), origen.data(), destino.data(), tipo_transformacion, m))
    return false;
  if (m.Inverse(inv) == 0) return false;
  directa = m;
  inversa = inv;
  return true;
}

// Averages how far the points from the third on lie from where the fit puts them, as a share of
// the map's longer side. Both earlier steps must have run. With fewer than three points it
// succeeds and leaves error_calibracion as it was.
bool TMapa::Error_Calibracion(DString& error) {
  const int n = puntos.Count();
  if (n < 3) return true;
  double suma = 0;
  for (int i = 2; i < n; ++i) {
    const TPuntoUnion& p = *puntos.At(i);
    TPuntoCoord c;
    if (!Pixel_a_Coord(p.pixel, c)) {
      error = "Error in the projection calculations. (proy=>coords)";
      return false;
    }
    const double d = Distancia(c, A_Coord(p.posicion, -1), 1);
    if (!std::isfinite(d) || d < 0) {
      error = "Error in the projection calculations. (proy=>coords)";
      return false;
    }
    suma += d;
  }
  // Escala is pixels per ground unit, so the division gives a ground length. With four points, the
  // last two off by 30 and 50, the mean is 40; a side of 2000 pixels at scale 0.5 measures 4000,
  // and the result is 0.01.
  const double escala = Escala();
  const double lado = std::max(ancho, alto) / escala;
  error_calibracion = suma / (n - 2) / lado;
  return true;
}

bool TMapa::Recalcula_Desde_Proyectadas(DString& error) {
  if (Num_Submapas() > 0) {
    bool todos = true;
    for (int i = 0; i < Num_Submapas(); ++i) {
      TMapa* sub = dynamic_cast<TMapa*>(Submapa(i));
      if (sub == nullptr) continue;
      sub->vista_avisar = vista_avisar.load();
      if (!sub->Recalcula_Desde_Proyectadas(error)) todos = false;
    }
    return todos;
  }
  // Here the raw plane points are the source and dada is derived from them through the present
  // projection, so a change of projection moves the coordinates. The matrices are not refitted by
  // this method.
  if (calibracion_proyectada == 1) {
    for (int i = 0; i < puntos.Count(); ++i) {
      TPuntoUnion& p = *puntos.At(i);
      TPuntoProy dada;
      if (!proyeccion.Desproyecta_Punto(vector3D(p.proyectada_bruta.x, p.proyectada_bruta.y, 0), dada, datum)) {
        error = "Error calculating coordinate point: ";
        error.AppendInt(i);
        return false;
      }
      p.dada = dada;
    }
  }
  return Calcula_Calibracion(error);
}

// Makes a two-point calibration that fits the rectangle between the corners into the given pixels
// with one scale for both axes. The corners are projected before the pixels are set, because the
// image size depends on the projected sides.
bool TMapa::Calibra_Por_Rectangulo(const TPuntoCoord& esquina1, const TPuntoCoord& esquina2, double ancho_pixeles,
                                   double alto_pixeles, const TProyeccion* proyeccion_dada) {
  tipo_transformacion = 1;
  datum = Datum_Actual_Indice();
  while (puntos.Count() < 2) puntos.Insert(new TPuntoUnion());
  TPuntoUnion& p0 = *puntos.At(0);
  TPuntoUnion& p1 = *puntos.At(1);
  p0.dada.Desde_Coord(esquina1);
  p1.dada.Desde_Coord(esquina2);
  bool lejos = false;
  // A northing over 8000 kilometres from the equator lies past about 72 degrees of latitude, where
  // Mercator stretches strongly. One such corner is enough; one that A_UTM cannot convert does not
  // count.
  for (const TPuntoCoord* c : {&esquina1, &esquina2}) {
    TPuntoUTM u;
    if (c->A_UTM(u, -1) != 0 && std::fabs(Norte_Desde_Ecuador(u.Zona_Letra(), u.y)) > 8000000.0) lejos = true;
  }
  if (proyeccion_dada != nullptr && !(lejos && proyeccion_dada->Tipo() == kProyMercator)) {
    proyeccion.Copia(proyeccion_dada);
  } else {
    proyeccion.Borra();
    proyeccion.Crea_Por_Tipo(lejos ? kProyGeografica : kProyMercator);
    // Far north or south, places across 180 degrees keep the middle meridian
    // their Mercator was given.
    const auto* mercator = proyeccion_dada != nullptr
                               ? dynamic_cast<const TProyeccionMercator*>(proyeccion_dada->Proyeccion())
                               : nullptr;
    if (auto* geografica = dynamic_cast<TProyeccionLatLon*>(proyeccion.Proyeccion()); geografica && mercator)
      geografica->meridiano = mercator->meridiano;
  }
  p0.pixel = vector2D(0, 0);
  p1.pixel = vector2D(0, 0);
  DString error;
  if (!Calcula_Calibracion(error)) return false;
  // Differences below 0.0001 count as 0.0001, so corners that share a coordinate do not cause a
  // division by zero.
  auto diferencia = [](double d) {
    const double f = static_cast<float>(d);
    return std::fabs(f) < 0.0001 ? 0.0001 : f;
  };
  const double dx = diferencia(p1.proyectada.x - p0.proyectada.x);
  const double dy = diferencia(p1.proyectada.y - p0.proyectada.y);
  // Pixels per plane unit on each axis; the smaller one limits the map. Asking 800 by 800 for
  // sides of 3200 and 1600 gives rx 0.25 and ry 0.5, so the width stays 800 and the height becomes
  // 0.5 * 800 = 400.
  const double rx = ancho_pixeles / std::fabs(dx);
  const double ry = alto_pixeles / std::fabs(dy);
  if (rx < ry) {
    if (ry < 1e-8) return false;
    p0.pixel.y = static_cast<int>(rx / ry * alto_pixeles);
    p1.pixel.x = static_cast<int>(ancho_pixeles);
    ancho = static_cast<int32_t>(ancho_pixeles);
    alto = static_cast<int32_t>(p0.pixel.y);
  } else {
    if (rx < 1e-8) return false;
    p1.pixel.x = static_cast<int>(ry / rx * ancho_pixeles);
    p0.pixel.y = static_cast<int>(alto_pixeles);
    ancho = static_cast<int32_t>(p1.pixel.x);
    alto = static_cast<int32_t>(alto_pixeles);
  }
  // esquina1 ends at the lower left pixel (0, alto) and esquina2 at the upper right (ancho, 0), so
  // an upright map needs the southwest corner first and the northeast second.
  p0.pixel.x = 0;
  p1.pixel.y = 0;
  if (!listas) {
    mapa_rectangulo = 1;
    nombre_ = LanguageText("Mapas", 143);
    fichero_imagen.Clear();
  }
  return Ajusta_Calibracion();
}

// ---- Conversions ----

bool TMapa::Coord_a_Pixel(const TPuntoCoord& posicion, vector2D& pixel) const {
  vector2D v;
  if (!proyeccion.Proyecta(posicion, v, -1)) return false;
  const vector2D w = directa.Transform(v);
  pixel = vector2D(w.x, -w.y);
  return true;
}

bool TMapa::Pixel_a_Coord(const vector2D& pixel, TPuntoCoord& posicion) const {
  const vector2D v = inversa.Transform(vector2D(pixel.x, -pixel.y));
  return proyeccion.Desproyecta(v, posicion, -1);
}

bool TMapa::Pixel_a_Pantalla(IDCcoord* vista, const vector2D& pixel, vector2D& pantalla) const {
  if (vista == nullptr || vista->GetProyeccion() == nullptr) return false;
  // Map and view may use different projections, so the way between them passes through
  // coordinates, and a straight image edge can curve on the screen.
  TPuntoCoord c;
  return Pixel_a_Coord(pixel, c) && vista->WorldToScreenD(c, pantalla);
}

bool TMapa::Pantalla_a_Pixel(IDCcoord* vista, const vector2D& pantalla, vector2D& pixel) const {
  if (vista == nullptr || vista->GetProyeccion() == nullptr) return false;
  TPuntoCoord c;
  return vista->ScreenToWorldD(pantalla, c) && Coord_a_Pixel(c, pixel);
}

bool TMapa::Pantalla_a_Pixeles(IDCcoord* vista, const vector2D* pantalla, vector2D* pixeles) const {
  for (int i = 0; i < 4; ++i)
    if (!Pantalla_a_Pixel(vista, pantalla[i], pixeles[i])) return false;
  return true;
}

// The corners run clockwise from the upper left, pushed outward by m image pixels. Angulo_Pantalla
// relies on the first two being the top edge.
bool TMapa::Esquinas_Pantalla(IDCcoord* vista, vector2D* pantalla, double m) const {
  const vector2D pixeles[4] = {{-m, -m}, {ancho + m, -m}, {ancho + m, alto + m}, {-m, alto + m}};
  for (int i = 0; i < 4; ++i)
    if (!Pixel_a_Pantalla(vista, pixeles[i], pantalla[i])) return false;
  return true;
}

namespace {

// The position of a pixel with the projected point first held to the valid
// range of its kind, then the position to the geographic range.
bool Posicion_Limitada(const TMapa& mapa, const vector2D& pixel, TPuntoCoord& out) {
  vector2D v = mapa.inversa.Transform(vector2D(pixel.x, -pixel.y));
  const double limite = mapa.proyeccion.Tipo() == kProyGeografica ? 90.0 : kNorteMaximo;
  v.y = std::clamp(v.y, -limite, limite);
  if (!mapa.proyeccion.Desproyecta(v, out, -1)) return false;
  out.Limita_Lat();
  out.Limita_Lon();
  return true;
}

}  // namespace

// The corners come clockwise from the upper left, an order the side test in Contiene_Punto depends
// on.
bool TMapa::Esquinas_Proy(TPuntoCoord* esquinas) const {
  const vector2D pixeles[4] = {{0, 0}, {static_cast<double>(ancho), 0}, {static_cast<double>(ancho), static_cast<double>(alto)}, {0, static_cast<double>(alto)}};
  for (int i = 0; i < 4; ++i)
    if (!Posicion_Limitada(*this, pixeles[i], esquinas[i])) return false;
  return true;
}

bool TMapa::Puntos_Medios_Proy(TPuntoCoord* medios) const {
  const double w = ancho, h = alto, w2 = ancho / 2, h2 = alto / 2;
  const vector2D pixeles[4] = {{w2, 0}, {w, h2}, {w2, h}, {0, h2}};
  for (int i = 0; i < 4; ++i)
    if (!Posicion_Limitada(*this, pixeles[i], medios[i])) return false;
  return true;
}

void TMapa::Rect_Imagen_Proy(BoxD& caja) {
  // Without a projection or a datum, the raw plane values or the degrees themselves serve as the
  // plane and are fitted on the spot, so this query changes the points and the matrices.
  if (proyeccion.Tipo() < 0 || datum < 0) {
    for (int i = 0; i < puntos.Count(); ++i) {
      TPuntoUnion& p = *puntos.At(i);
      TPuntoGrados g;
      if (calibracion_proyectada != 0) p.proyectada = p.proyectada_bruta;
      else if (p.dada.A_Grados(g, datum)) p.proyectada = vector2D(g.x, g.y);
    }
    Ajusta_Calibracion();
  }
  const vector2D a = inversa.Transform(vector2D(0, 0));
  const vector2D b = inversa.Transform(vector2D(ancho, -static_cast<double>(alto)));
  caja = BoxD(std::min(a.x, b.x), std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.y, b.y));
}

bool TMapa::Anyade_Limites(TRectProy& caja, int flag) {
  if (Es_Vacio()) return true;
  if (borde.Num_Puntos() > 0) return borde.Anyade_Limites(caja, flag);
  if (adjunto) {
    adjunto->Anyade_Limites(caja, flag);
    if (caja.valida != 0) return true;
  }
  TPuntoCoord esquinas[4];
  if (!Esquinas_Proy(esquinas)) return false;
  bool alguna = false;
  for (const TPuntoCoord& c : esquinas)
    if (c.Valida()) {
      caja.Extiende(c);
      alguna = true;
    }
  if (!alguna) return false;
  // Sides can bow outward in degrees: a top edge may reach farther north in its middle than at
  // either corner. Missing midpoints are no failure, as the corners are already in the box.
  TPuntoCoord medios[4];
  if (Puntos_Medios_Proy(medios))
    for (const TPuntoCoord& c : medios) caja.Extiende(c);
  return true;
}

bool TMapa::Contiene_Punto(const TPuntoCoord& posicion, int modo) {
  if (Num_Submapas() > 0) {
    for (int i = 0; i < Num_Submapas(); ++i)
      if (Submapa(i)->Contiene_Punto(posicion, modo)) return true;
    return false;
  }
  if (adjunto && adjunto->Punto_Dentro(posicion, modo)) return true;
  TPuntoCoord esquinas[4];
  if (!Esquinas_Proy(esquinas)) return false;
  // The corners go back to the plane because Esquinas_Proy has held them to the valid range, which
  // the raw image rectangle may exceed.
  vector2D c[4], p;
  for (int i = 0; i < 4; ++i)
    if (!proyeccion.Proyecta(esquinas[i], c[i], -1)) return false;
  if (!proyeccion.Proyecta(posicion, p, -1)) return false;
  for (int j = 0; j < 4; ++j) {
    const vector2D& a = c[j];
    const vector2D& b = c[(j + 1) % 4];
    const double ex = b.x - a.x, ey = b.y - a.y;
    if (ex * ex + ey * ey < 1e-5) return false;
    // The cross product is negative to the right of a side, which is inward when the corners run
    // clockwise with y upward. For the side (0,10) to (10,10) and the point (5,5) it is 10 * (5 -
    // 10) = -50, inside. A point on a side gives 0 and counts as outside.
    if (ex * (p.y - a.y) - ey * (p.x - a.x) >= 0) return false;
  }
  return true;
}

// ---- Scale ----

double TMapa::Calcula_Escala() const {
  // A world map is measured along the equator between longitudes -90 and 90, half a turn, hence pi
  // and not twice pi. If either fails to convert, the calibration points serve.
  if (mundo != 0) {
    vector2D a, b;
    if (Coord_a_Pixel(Coord(-90, 0), a) && Coord_a_Pixel(Coord(90, 0), b))
      return std::hypot(b.x - a.x, b.y - a.y) / (M_PI * DatumAt(0).a);
  }
  if (puntos.Count() < 2) return 1.0;
  const TPuntoUnion& p0 = *puntos.At(0);
  const TPuntoUnion& p1 = *puntos.At(1);
  const double d_pix = std::hypot(p1.pixel.x - p0.pixel.x, p1.pixel.y - p0.pixel.y);
  double d_proy = std::hypot(p1.proyectada.x - p0.proyectada.x, p1.proyectada.y - p0.proyectada.y);
  if (mundo == 0) {
    double fx = 1, fy = 1;
    proyeccion.Factores_Escala(A_Coord(p0.posicion, -1), fx, fy);
    d_proy *= (fx + fy) / 2;
  }
  // Coinciding points would otherwise divide by zero. The last line likewise turns a scale near
  // zero into 1, since callers divide by it.
  if (d_proy < 1.0) d_proy = 1.0;
  const double escala = d_pix / d_proy;
  return std::fabs(escala) < 1e-7 ? 1.0 : escala;
}

// Escala_Etiquetas is ground units per pixel and this method answers pixels per unit, hence the
// reciprocal. A map with an image file ignores the label scale.
double TMapa::Escala() {
  if (fichero_imagen.IsEmpty() && adjunto && !adjunto->Es_Vacio_Mapa() && adjunto->Escala_Etiquetas() > 1e-7)
    return 1.0 / adjunto->Escala_Etiquetas();
  return Calcula_Escala();
}

// Unlike in Escala, the attached map wins here even over an image file. A scale of 0.25 comes out
// as 4; one not above 1e-7 is returned without inverting.
double TMapa::Escala_Metros_Pixel() {
  if (adjunto && !adjunto->Es_Vacio_Mapa()) return adjunto->Escala_Etiquetas();
  const double escala = Calcula_Escala();
  return escala > 1e-7 ? 1.0 / escala : escala;
}

// Sets the mark that switches Calcula_Escala to the equator, and needs a finished fit because the
// corners come through inversa. An image from -180 to 180 and -85 to 85 qualifies; one that ends
// at 65 south does not.
void TMapa::Calcula_Mundo() {
  mundo = 0;
  const int tipo = proyeccion.Tipo();
  if (tipo != kProyGeografica && tipo != kProyMercator) return;
  TPuntoCoord e[4];
  if (!Esquinas_Proy(e)) return;
  bool oeste = false, este = false, sur = false, norte = false;
  for (const TPuntoCoord& c : e) {
    oeste |= c.lon < -175;
    este |= c.lon > 175;
    sur |= c.lat < -70;
    norte |= c.lat > 70;
  }
  mundo = oeste && este && sur && norte ? 1 : 0;
}

// Zero also stands for a failed conversion or a top edge too short to have a direction. Angles
// under 0.001 radians, one pixel of drift in 1000, are dropped to zero.
double TMapa::Angulo_Pantalla(IDCcoord* vista) const {
  vector2D e[4];
  if (!Esquinas_Pantalla(vista, e, 0)) return 0;
  const double vx = e[1].x - e[0].x, vy = e[1].y - e[0].y;
  if (std::fabs(vx) < 0.0001 && std::fabs(vy) < 0.0001) return 0;
  const double angulo = std::atan2(vy, vx);
  return std::fabs(angulo) < 0.001 ? 0 : angulo;
}

void TMapa::Matriz_Vista_Imagen(TMatriz3& matriz, double& angulo) const {
  TMatriz3 giro;
  giro.m[1][1] = -1;
  giro.Product(directa, matriz);
  const vector2D a = directa.Transform(vector2D(1, 0));
  const vector2D b = directa.Transform(vector2D(0, 0));
  // Subtracting the transformed origin removes the translation and leaves one step along the
  // plane's x: a step of (3, 4) has length 5 and gives asin(0.8), about 0.93 radians.
  const double dx = a.x - b.x, dy = a.y - b.y;
  const double largo = std::hypot(dx, dy);
  angulo = 0;
  if (largo > 0 && std::fabs(dy / largo) < 1.0) angulo = std::asin(dy / largo);
}

// Calibrates the map from the extent of the attached one: first its box, then a projection, then
// the size in pixels at the label scale, and last Calibra_Por_Rectangulo with the southwest and
// northeast corners.
bool TMapa::Calibra_Desde_Vectorial() {
  if (!adjunto) return false;
  TRectProy caja;
  if (!adjunto->Anyade_Limites(caja, 0) || caja.valida == 0) return false;
  // A lone point, or points in a row, span no rectangle: a small one around them.
  if (!(caja.Ancho() >= 1.0 && caja.Alto() >= 1.0)) caja.Amplia(25.0);
  TProyeccion proy;
  if (proyeccion_vista) proy.Copia(proyeccion_vista.get());
  else adjunto->Retorna_Proyeccion_Mapa(proy);
  // Places across the 180 degree meridian (the box's east edge past 180) are
  // drawn on a Mercator about their middle.
  if (proy.Vacia() && caja.p2.tipo == kProyLatLon && caja.p2.p.x > 180.0) {
    auto* mercator = new TProyeccionMercator();
    // A box from 170 to 200 has its middle at 185, which remainder brings to -175.
    mercator->meridiano = std::remainder((caja.p1.p.x + caja.p2.p.x) / 2, 360.0);
    proy.Pon_Proyeccion(mercator);
  }
  // The size in pixels is the box's size in the projection's units at the label
  // scale. Where those are no lengths (degrees of a geographic map) or cannot be had
  // (a UTM map without its zone, whose calibration picks the zone from the
  // corners; no projection), the ground size stands in.
  TPuntoCoord so = A_Coord(caja.p1, -1), ne = A_Coord(caja.p2, -1);
  double w = 0, h = 0;
  vector2D min, max;
  if (Caja_Plano(proy, so, ne, min, max)) {
    w = max.x - min.x;
    h = max.y - min.y;
    // The map's frame is that plane box, which holds every place: its corners
    // where the degrees box's corners fall short of it (a grid's curves).
    vector2D a, b;
    TPuntoCoord c1, c2;
    if (proy.Proyecta(so, a, -1) && proy.Proyecta(ne, b, -1) &&
        (std::min(a.x, b.x) > min.x || std::max(a.x, b.x) < max.x || std::min(a.y, b.y) > min.y ||
         std::max(a.y, b.y) < max.y) &&
        proy.Desproyecta(min, c1, -1) && proy.Desproyecta(max, c2, -1)) {
      so = c1;
      ne = c2;
    }
  } else {
    const double lon = (so.lon + ne.lon) / 2, lat = (so.lat + ne.lat) / 2;
    // Half the world wide or more, the great circle between the sides no
    // longer measures the width (from -180 to 180 it joins a place to
    // itself): the arc of the middle parallel does.
    if (ne.lon - so.lon >= 180)
      w = std::cos(lat * M_PI / 180) * DatumAt(-1).a * (ne.lon - so.lon) * M_PI / 180;
    else
      w = Distancia(Coord(so.lon, lat), Coord(ne.lon, lat), 3);
    h = Distancia(Coord(lon, so.lat), Coord(lon, ne.lat), 3);
    if (w < 0 || h < 0) return false;
  }
  if (w < 50) w += 50;
  if (h < 50) h += 50;
  const double s = adjunto->Escala_Etiquetas();
  // The label scale divides the ground size: 30000 by 12000 at 10 is 3000 by 1200 pixels. A scale
  // near zero gives a square of 1000 instead.
  double ancho_p = s > 1e-6 ? w / s : 1000, alto_p = s > 1e-6 ? h / s : 1000;
  // A few places far apart (two towns, a line round the world) would make a
  // map of a pixel or two, which no view can frame: a small screenful at least.
  const double lado = std::max(ancho_p, alto_p);
  if (lado < kLadoMinimo) {
    // One factor for both sides keeps the shape: 50 by 20 becomes 200 by 80.
    ancho_p *= kLadoMinimo / lado;
    alto_p *= kLadoMinimo / lado;
  }
  // Calibra_Por_Rectangulo may rename the map and mark it as a rectangle; the name is put back and
  // the mark cleared whether or not it succeeds.
  const DString nombre = nombre_;
  const bool ok = Calibra_Por_Rectangulo(so, ne, ancho_p, alto_p, proy.Vacia() ? nullptr : &proy);
  mapa_rectangulo = 0;
  nombre_ = nombre;
  return ok;
}
