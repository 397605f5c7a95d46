// Drawing a route: its legs (straight with direction arrows, or along their
// leg polylines), its waypoints, the selected waypoint's rings and the legs
// already completed while the route is followed.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "elements/pantalla.h"
#include "elements/ruta.h"
#include "geodesy/caja_grados.h"
#include "graphics/canvas.h"
#include "graphics/idc.h"
#include "services/config.h"
#include "services/config_vars.h"

namespace {

constexpr int kMaxBalizasFlechas = 20;

// Only the low 24 bits reach the pen colour: 0xFF123456 becomes 0x123456.
TColorIG Color_IG(uint32_t colorref) { return TColorIG(colorref & 0xFFFFFFu); }

bool En_Superficie(const PointI& p, int ancho, int alto) { return p.x >= 0 && p.y >= 0 && p.x < ancho && p.y < alto; }

}  // namespace

void TRuta::Dibuja(IDCcoord* vista, int flags) {
  if (vista == nullptr) return;
  TPantalla pantalla(*vista);
  Dibuja(pantalla, 0, flags);
}

// Draws the legs between waypoints f and l, then the waypoints over them. A non-zero h widens the
// lines by 2, and an h from 1 to the last index also has that waypoint drawn again at the end, on
// top of the rest.
void TRuta::Dibuja(TPantalla& vista, int h, int flag, int f, int l, bool balizas) {
  if (!Es_Visible() || Num_Balizas() == 0) return;
  IDC& dc = vista.Contexto();
  if (balizas) Retorna_Baliza(0)->Dibuja_Punto(vista.Vista(), true, false, flag != 0 ? 0 : h, true);
  const double escala = std::max(1, dc.SizeFactor());
  const int ancho_pluma = static_cast<int>(escala * (h != 0 ? ancho_linea + 2 : ancho_linea));
  // Leaves out the straight legs of such a triangle; legs with a polyline are still drawn.
  const bool fai_corta = fai == 1 && Distancia_FAI() >= 2.0;
  // With 20 waypoints the straight legs get arrows, with 21 plain lines.
  const bool flechas = Num_Balizas() <= kMaxBalizasFlechas;
  // An l out of range means the last waypoint. With 5 waypoints, l = -1 becomes 4 and f = 9 is
  // clamped to 4, so the loop draws no leg.
  if (l < 0 || l >= Num_Balizas()) l = Num_Balizas() - 1;
  f = std::clamp(f, 0, Num_Balizas() - 1);
  int ancho = 0, alto = 0;
  dc.GetSize(ancho, alto);
  const TCajaGrados visible = vista.Caja_Visible();
  PointI anterior;
  bool anterior_ok = vista.A_Pantalla(Retorna_Baliza(f)->posicion, anterior);
  for (int i = f + 1; i <= l; ++i) {
    PointI p;
    const bool ok = vista.A_Pantalla(Retorna_Baliza(i)->posicion, p);
    TPolilineaCoords* tramo = Retorna_Baliza(i - 1)->Polilinea_Tramo();
    if (tramo != nullptr) {
      // A polyline is skipped only when both boxes are valid and don't overlap; without a valid
      // box it is drawn.
      if (!tramo->Caja().Valida() || !visible.Valida() || tramo->Caja().Solapa(visible)) {
        TEstiloPolilinea* e = tramo->Retorna_Atributos();
        // The polyline's own minimum width is lent to the route's width for this one call and put
        // back after it.
        const int ancho_guardado = e->ancho_minimo;
        e->ancho_minimo = h != 0 ? ancho_linea + 2 : ancho_linea;
        e->ancho_metros = ancho_metros;
        tramo->Dibuja_Linea(vista, static_cast<int>(escala));
        e->ancho_minimo = ancho_guardado;
      }
    } else if (!fai_corta && ok && anterior_ok &&
               (En_Superficie(anterior, ancho, alto) || En_Superficie(p, ancho, alto))) {
      dc.SetPen(Color_IG(Color()), ancho_pluma, kPenSolid);
      if (flechas) Dibuja_Tramo_Flecha(vista, anterior, p);
      else dc.Line(anterior, p);
    }
    // Carried over after polyline legs too, so a straight leg that follows starts at the right
    // point.
    anterior = p;
    anterior_ok = ok;
  }
  if (!balizas) return;
  Dibuja_Balizas(vista.Vista(), Config().Ver_Mapa_Miniatura, true);
  if (h > 0 && h < Num_Balizas()) Retorna_Baliza(h)->Dibuja_Punto(vista.Vista(), true, false, 2, true);
}

void TRuta::Dibuja_Tramo_Flecha(TPantalla& vista, PointI a, PointI b) {
  IDC& dc = vista.Contexto();
  const int s = std::max(1, dc.SizeFactor());
  const int largo = std::abs(b.x - a.x) + std::abs(b.y - a.y);
  // The length is |dx| + |dy|, not the true distance. At s = 2, a leg of 30 by 5 gives 35, under
  // 40, so its head is 20 instead of 40.
  const int cabeza = largo < 20 * s ? 10 * s : 20 * s;
  dc.Arrow(a, b, cabeza, false, false, 0, 0.25);
}

void TRuta::Marca_Baliza(TPantalla& vista, int a) {
  if (a < 0 || a >= Num_Balizas()) return;
  PointI p;
  if (!vista.A_Pantalla(Retorna_Baliza(a)->posicion, p)) return;
  IDC& dc = vista.Contexto();
  dc.SetPen(TColorIG::Red, 1, kPenSolid);
  for (int r : {3, 6, 9}) dc.Circle(p, r);
  // The leg to the next waypoint is highlighted only from an inner waypoint whose leg is straight.
  if (a == 0 || a == Num_Balizas() - 1 || Retorna_Baliza(a)->Polilinea_Tramo() != nullptr) return;
  PointI q;
  if (!vista.A_Pantalla(Retorna_Baliza(a + 1)->posicion, q)) return;
  dc.SetPen(Color_IG(Color()), 3, kPenSolid);
  dc.Line(p, q);
}

// With indice_progreso = 3, legs 0-1 and 1-2 are drawn and leg 2-3 is not.
void TRuta::Dibuja_Tramos(TPantalla& vista, int indice_progreso) {
  IDC& dc = vista.Contexto();
  dc.SetPen(Color_IG(Color()), 1, kPenSolid);
  // Completed legs fade into the map: the route colour at half opacity, one
  // pixel wide, so the legs still ahead stand out.
  for (int i = 0; i + 1 < indice_progreso && i + 1 < Num_Balizas(); ++i) {
    PointI a, b;
    if (!vista.A_Pantalla(Retorna_Baliza(i)->posicion, a) || !vista.A_Pantalla(Retorna_Baliza(i + 1)->posicion, b))
      continue;
    // Without a 565 surface the leg is a solid line in the pen set above.
    if (!dc.HasSurface565()) {
      dc.Line(a, b);
      continue;
    }
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    // One step per pixel of the longer axis leaves no gaps and blends no pixel of a leg twice: dx
    // = 6, dy = 3 gives 7 pixels.
    const int pasos = std::max(dx, dy);
    if (pasos > 100000) continue;  // far off the screen
    for (int k = 0; k <= pasos; ++k) {
      // Both ends on the same pixel give zero steps: one pixel is drawn and the division is
      // avoided.
      const double t = pasos == 0 ? 0.0 : static_cast<double>(k) / pasos;
      const int x = static_cast<int>(std::lround(a.x + (b.x - a.x) * t));
      const int y = static_cast<int>(std::lround(a.y + (b.y - a.y) * t));
      dc.BlendSpan(x, y, x, 128);
    }
  }
}
