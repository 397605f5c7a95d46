// Painting a mobile: icon, label, error overlay, recent track and auxiliary lines.
#include "live/movil_dibujo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "elements/pantalla.h"
#include "elements/thread_block_elem.h"
#include "graphics/dib_girable.h"
#include "graphics/idc.h"
#include "graphics/symbol_cache.h"
#include "services/config.h"
#include "tracks/vol_gps.h"

namespace {

constexpr double kPi = std::numbers::pi;
const TColorIG kNegro(0, 0, 0), kBlanco(255, 255, 255), kRojo(255, 0, 0), kAmarillo(255, 255, 0),
    kCian(0, 255, 255), kGris(0x77, 0x77, 0x77);

// std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3; points left of
// or above the view round like those inside it.
PointI Redondea(const vector2D& v) {
  return PointI(static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)));
}

vector2D Centro(const PointI& p) { return vector2D(p.x, p.y); }

// The screen angle (radians, counter-clockwise from the x axis) of a compass angle.
double Angulo_Pantalla(double angulo, double rotacion) { return (kPi / 2 - angulo) - rotacion; }

// A negative length goes the opposite way, which Circulo_Giro and Vectores use for signed values.
// With t = pi/2 and a length of 10 the result lies 10 pixels above the start.
vector2D Desplaza(const vector2D& desde, double t, double longitud) {
  return vector2D(desde.x + longitud * std::cos(t), desde.y - longitud * std::sin(t));
}

// Pen and brush are the caller's business: the callers here set both to one colour first, so shaft
// and head match.
void Flecha(IDC& dc, const vector2D& desde, const vector2D& hasta, int cabeza) {
  dc.Arrow(Redondea(desde), Redondea(hasta), cabeza, true, false, 0, kPi / 6);
}

// Radii are in metres and become pixels through the scale. The pen is the one set in
// Dibuja_Lineas_Auxiliares.
void Anillos(IDC& dc, const TLineasAuxMovil& a) {
  const TConfig& c = Config();
  const double fijo = c.Radio_Anillo_Fijo;
  bool fijo_coincide = false;
  if (c.Usar_Anillo_Variable) {
    const double paso = c.Radio_Anillo_Variable;
    for (int i = 1; i <= c.Numero_Anillos_Variable; ++i) {
      const double radio = i * paso;
      // A fixed ring within one metre of a variable one is left out: with a step of 500 and a
      // fixed radius of 1000 the second ring already stands for it. In XOR mode drawing the same
      // circle twice would wipe it out.
      if (std::fabs(radio - fijo) <= 1.0) fijo_coincide = true;
      dc.Circle(a.pantalla, radio * a.escala);
    }
  }
  if (c.Usar_Anillo_Fijo && fijo >= 1.0 && !fijo_coincide) dc.Circle(a.pantalla, fijo * a.escala);
}

void Linea_Proa(IDC& dc, const TLineasAuxMovil& a) {
  const TConfig& c = Config();
  if (c.OffRoadOnRoadMode != 0) return;
  const int valor = c.Pixels_Linea_Proa;
  // A negative setting is a length in metres, a positive one in pixels: -500 at 0.1 pixels per
  // metre gives 50 pixels, while 80 stays 80 at any scale.
  const double longitud = valor < 0 ? -valor * a.escala : valor;
  const double t = Angulo_Pantalla(a.rumbo, a.rotacion);
  const vector2D p = Centro(a.pantalla);
  if (c.Usar_Linea_Proa) dc.Line(a.pantalla, Redondea(Desplaza(p, t, longitud)));
  const double fijo = c.Radio_Anillo_Fijo;
  if (c.Usar_Anillo_Fijo && c.Usar_Paralelas_Proa && fijo > 0.5) {
    const double d = fijo * a.escala;
    // One parallel on each side, starting where the fixed ring crosses the perpendicular to the
    // heading, so both touch the ring. They depend on the ring's setting and not on that of the
    // heading line.
    for (const double lado : {kPi / 2, -kPi / 2}) {
      const vector2D o(std::trunc(d * std::cos(t + lado) + 0.5), std::trunc(-d * std::sin(t + lado) + 0.5));
      const vector2D inicio(p.x + o.x, p.y + o.y);
      dc.Line(Redondea(inicio), Redondea(Desplaza(inicio, t, longitud)));
    }
  }
}

void Circulo_Giro(IDC& dc, const TLineasAuxMovil& a) {
  const double r = a.radio_giro;
  const double rp = std::fabs(r) * a.escala;
  if (!Config().Mostrar_Radio_Giro || a.velocidad <= 1.0 || std::fabs(r) <= 0.0001 || rp >= 1000) return;
  const double t = Angulo_Pantalla(a.rumbo, a.rotacion);
  // t + pi/2 is the left of the heading and the length is negated, so a positive radius puts the
  // centre on the right. Heading north on an unturned view, a radius of 100 at 0.5 pixels per
  // metre gives a centre 50 pixels to the right.
  const PointI centro = Redondea(Desplaza(Centro(a.pantalla), t + kPi / 2, -r * a.escala));
  dc.Circle(centro, rp);
  dc.Circle(centro, rp - 1);
}

void Linea_Navegacion(IDC& dc, const TLineasAuxMovil& a) {
  if (!a.hay_destino) return;
  const PointI desde = Redondea(a.pantalla_precisa);
  // In copy mode the 2-pixel line painted next covers the middle of this 4-pixel one and leaves a
  // yellow edge on both sides.
  dc.SetPen(kAmarillo, 4, kPenSolid);
  dc.Line(desde, a.destino);
  dc.SetPen(a.fuera_de_ruta ? kRojo : kNegro, 2, kPenSolid);
  dc.Line(desde, a.destino);
  if (!a.hay_siguiente) return;
  const vector2D d(a.siguiente.x - a.destino.x, a.siguiente.y - a.destino.y);
  const double largo = std::hypot(d.x, d.y);
  // Target and next waypoint can share a pixel; the division below would then be by zero.
  if (largo <= 0) return;
  // Limits the arrow to 20 pixels without passing the waypoint: for d = (30, 40) the distance is
  // 50 and k is 0.4, giving (12, 16); at a distance of 10, k is 1.
  const double k = std::min(20.0, largo) / largo;
  dc.SetPen(kGris, 2, kPenSolid);
  dc.SetBrush(kGris);
  Flecha(dc, Centro(a.destino), vector2D(a.destino.x + d.x * k, a.destino.y + d.y * k), 10);
}

void Vectores(IDC& dc, const TLineasAuxMovil& a) {
  if (!Config().Mostrar_Vectores_Vel_Accel) return;
  const double t = Angulo_Pantalla(a.rumbo, a.rotacion);
  const vector2D p = Centro(a.pantalla);
  if (a.velocidad > 2.0) {
    dc.SetPen(kCian, 2, kPenSolid);
    dc.SetBrush(kCian);
    // Four pixels for each m/s, so 10 m/s gives an arrow of 40 pixels.
    Flecha(dc, p, Desplaza(p, t, 4 * a.velocidad), 8);
  }
  dc.SetPen(kRojo, 2, kPenSolid);
  dc.SetBrush(kRojo);
  const double at = a.acel_tangencial, al = a.acel_lateral;
  // Fifty pixels for each m/s2, and a negative value (braking) points backwards. Small values are
  // skipped, and the upper bound keeps huge ones from becoming pixel coordinates.
  if (std::fabs(at) > 0.2 && std::fabs(at) < 100000) Flecha(dc, p, Desplaza(p, t, 50 * at), 8);
  // t - pi/2 is the right of the heading, so a positive lateral acceleration points right and a
  // negative one left.
  if (std::fabs(al) > 0.2) Flecha(dc, p, Desplaza(p, t - kPi / 2, 50 * al), 8);
}

void Marca_Colision(IDC& dc, const TLineasAuxMovil& a) {
  if (!a.hay_colision) return;
  TDibIGGirable* img = a.imagen_colision;
  if (img == nullptr || img->GetWidth() <= 0) {
    // The cross restores the pen when it ends; Flecha_Viento, which follows, sets its own.
    Dibuja_Cruz_Movil(dc, a.colision, false);
    return;
  }
  const int w = img->GetWidth(), h = img->GetHeight();
  // The right edge is the left edge plus the full width, not plus half of it, so odd sizes are not
  // stretched: a width of 33 runs from x - 16 to x + 17.
  dc.DrawImage(RectI(a.colision.x - w / 2, a.colision.y - h / 2, a.colision.x - w / 2 + w, a.colision.y - h / 2 + h),
               RectI(0, 0, w, h), img);
}

// The arrow ends 20 pixels from the mobile on the side the wind comes from and
// points at it; its length grows with the wind.
void Flecha_Viento(IDC& dc, const TLineasAuxMovil& a) {
  if (!Config().View_Wind_Arrow || a.viento_velocidad <= 1.0) return;
  const double t = Angulo_Pantalla(a.viento_direccion, a.rotacion);
  const vector2D punta = Desplaza(Centro(a.pantalla), t, 20);
  const vector2D cola = Desplaza(punta, t, 8 * a.viento_velocidad);
  dc.SetPen(kNegro, 6, kPenSolid);
  dc.SetBrush(kNegro);
  Flecha(dc, cola, punta, 12);
  dc.SetPen(kBlanco, 3, kPenSolid);
  dc.SetBrush(kBlanco);
  Flecha(dc, cola, punta, 12);
}

}  // namespace

vector2D Punto_En_Angulo(const vector2D& desde, double angulo, double rotacion, double longitud) {
  return Desplaza(desde, Angulo_Pantalla(angulo, rotacion), longitud);
}

void Dibuja_Lineas_Auxiliares(IDC& dc, const TLineasAuxMovil& a) {
  const TConfig& c = Config();
  const bool xor_lineas = !c.Pintar_en_BitmapBase;
  if (xor_lineas) dc.BeginXorMode();
  const TColorIG color = c.Vision_Nocturna ? kBlanco : TColorIG(static_cast<uint32_t>(c.Color_Lineas_Aux_MovingMap));
  // Rings, heading line and turning circle set no pen of their own and rely on this one, so they
  // have to come before the lines that change it.
  dc.SetPen(color, c.Grosor_Lineas_Aux_MovingMap, kPenSolid);
  Anillos(dc, a);
  Linea_Proa(dc, a);
  Circulo_Giro(dc, a);
  Linea_Navegacion(dc, a);
  Vectores(dc, a);
  if (c.Elastic_Line && a.hay_ancla) {
    // The navigation line and the arrows may have left another pen selected.
    dc.SetPen(color, c.Grosor_Lineas_Aux_MovingMap, kPenSolid);
    dc.Line(a.pantalla, a.ancla);
  }
  Marca_Colision(dc, a);
  Flecha_Viento(dc, a);
  dc.RestorePen();
  dc.RestoreBrush();
  if (xor_lineas) dc.SetCopyMode();
}

void Dibuja_Cruz_Movil(IDC& dc, const PointI& centro, bool error) {
  dc.SetPen(error ? kRojo : kNegro, 7, kPenSolid);
  dc.Cross(centro, 25);
  dc.SetPen(kBlanco, 3, kPenSolid);
  dc.Cross(centro, 20);
  dc.RestorePen();
}

void Dibuja_Icono_Movil(IDC& dc, const TIconoMovil& icono) {
  const int escala = std::max(1, dc.SizeFactor());
  const PointI& p = icono.pantalla;
  TDibIGGirable* img = icono.imagen;
  int lado = 0;
  if (img == nullptr || img->GetWidth() <= 0) {
    Dibuja_Cruz_Movil(dc, p, icono.error);
  } else {
    const int w = static_cast<int>(img->GetWidth() * icono.tamanyo_cursor) * escala;
    const int h = static_cast<int>(img->GetHeight() * icono.tamanyo_cursor) * escala;
    // Stays 0 when the cross is drawn, which puts the label just 2 pixels below the centre.
    lado = std::max(img->GetWidth(), img->GetHeight());
    dc.DrawImage(RectI(p.x - w / 2, p.y - h / 2, p.x - w / 2 + w, p.y - h / 2 + h),
                 RectI(0, 0, img->GetWidth(), img->GetHeight()), img);
    DString ruta;
    // The file is looked up only in the error state, and without it the icon simply has no
    // overlay. The cross needs none, as it turns red instead.
    TDibIGGirable* error = icono.error && Fichero_Interno("symbols/internal/error.bmp", ruta)
                               ? Busca_o_Carga_Simbolo(ruta.Text())
                               : nullptr;
    if (error != nullptr && error->GetWidth() > 0) {
      const int ew = error->GetWidth() * escala, eh = error->GetHeight() * escala;
      dc.DrawImage(RectI(p.x - ew / 2, p.y - eh / 2, p.x - ew / 2 + ew, p.y - eh / 2 + eh),
                   RectI(0, 0, error->GetWidth(), error->GetHeight()), error);
    }
  }
  if (icono.etiqueta.IsEmpty()) return;
  // A 32-pixel picture gives 19 + 2, so the label goes 21 pixels below the centre.
  const int y = p.y + static_cast<int>(0.6 * lado) + 2;
  dc.CreateFont("Arial", (icono.actual ? 14 : 13) * escala, 400);
  dc.SetBkMode(kBkOpaque);
  dc.SetBkColor(icono.actual ? kAmarillo : kBlanco);
  dc.SetTextColor(kNegro);
  dc.TextOut(p.x, y, icono.etiqueta.Text());
  if (icono.actual && !icono.estado.IsEmpty()) dc.TextOut(p.x, y + 12, icono.estado.Text());
  dc.RestoreFont();
}

void Dibuja_Track_Reciente(TVolGPS& track, TPantalla& vista) {
  int n = 0, indice = 0;
  {
    // The lock covers just the reading of the count and the index; it is released before the
    // painting starts.
    TThreadBlockElem cerrojo(&track, false);
    if (!cerrojo) return;
    n = track.puntos.Count();
    indice = track.estadisticas.ultimo_dibujado;
  }
  if (n == 0) return;
  // From the point before the index, so that the new piece joins what the last
  // repaint drew.
  const int primero = std::max(0, indice - 1);
  // With 10 points and an index of 6 this paints points 5 to 9 and the index becomes 8, so the
  // next call starts at 7. The -1 that Prepara_Track sets starts from point 0.
  track.Dibuja_Coloreado(0, vista, primero, n - 1, nullptr, false);
  track.estadisticas.ultimo_dibujado = n - 2;
}
