// Reshaping a polyline with a stroke drawn on the screen: areas are clipped
// against the stroke's polygon, lines take the stroke between two vertices.
//
// Clipping runs on integer coordinates: the projected points are scaled by a
// power of two that brings the largest coordinate near 2^50, so the scale is
// exact both ways and far inside the clipper's range. Both polygons are read
// with the even-odd rule (a self-crossing stroke cuts alternate pieces); a
// stroke that encloses no area changes nothing.
#include <algorithm>
#include <cmath>

#include <clipper.hpp>

#include "geodesy/proyeccion.h"
#include "graphics/idc_coord.h"
#include "vector/polilinea.h"
#include "vector/recorte.h"

namespace {

using Contornos = TContornos;

double Escala_Entera(const Contornos& a, const Contornos& b) {
  double m = 1.0;
  for (const Contornos* c : {&a, &b})
    for (const auto& contorno : *c)
      for (const vector2D& p : contorno) m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
  return std::ldexp(1.0, 50 - std::ilogb(m) - 1);
}

ClipperLib::Paths A_Enteros(const Contornos& c, double escala) {
  ClipperLib::Paths out;
  for (const auto& contorno : c) {
    ClipperLib::Path path;
    for (const vector2D& p : contorno)
      path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * escala)),
                        static_cast<ClipperLib::cInt>(std::llround(p.y * escala)));
    out.push_back(std::move(path));
  }
  return out;
}

}  // namespace

// Clips subject contours with clip contours (1 difference, 2 intersection,
// other union); the result's contours, empty when nothing is left or the clip
// encloses no area.
Contornos Recorta_Contornos(const Contornos& sujeto, const Contornos& recorte, int operacion) {
  const double escala = Escala_Entera(sujeto, recorte);
  const ClipperLib::Paths s = A_Enteros(sujeto, escala);
  const ClipperLib::Paths c = A_Enteros(recorte, escala);
  double area = 0.0;
  for (const auto& path : c) area += std::fabs(ClipperLib::Area(path));
  if (area <= 0.0) return {};
  ClipperLib::Clipper clipper;
  clipper.AddPaths(s, ClipperLib::ptSubject, true);
  clipper.AddPaths(c, ClipperLib::ptClip, true);
  const ClipperLib::ClipType tipo = operacion == 1   ? ClipperLib::ctDifference
                                    : operacion == 2 ? ClipperLib::ctIntersection
                                                     : ClipperLib::ctUnion;
  ClipperLib::Paths resultado;
  clipper.Execute(tipo, resultado, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  Contornos out;
  for (const auto& path : resultado) {
    std::vector<vector2D> contorno;
    for (const auto& p : path)
      contorno.emplace_back(static_cast<double>(p.X) / escala, static_cast<double>(p.Y) / escala);
    out.push_back(std::move(contorno));
  }
  return out;
}

void TPolilineaVectorial::De_Contornos(const Contornos& contornos, const TProyeccion& p) {
  if (contornos.empty()) return;
  VectorQ<TPuntoCoord>& puntos = Puntos_Editables();
  puntos.Clear();
  std::vector<int> tamanyos;
  for (const auto& contorno : contornos) {
    const int antes = puntos.Count();
    for (const vector2D& v : contorno) {
      TPuntoCoord pos;
      if (p.Desproyecta(v, pos, -1)) *puntos.AppendNew() = pos;
    }
    if (contorno.size() >= 2 && puntos.Count() > antes &&
        std::hypot(contorno.front().x - contorno.back().x, contorno.front().y - contorno.back().y) > 1e-6)
      *puntos.AppendNew() = *puntos.At(antes);
    tamanyos.push_back(puntos.Count() - antes);
  }
  Cambio_Puntos();
  // The parts are known here; deriving them from the closing copies could
  // merge a ring that happens to touch the next one's start.
  Pon_Partes(contornos.size() >= 2 ? std::move(tamanyos) : std::vector<int>());
}

void TPolilineaVectorial::Edita_Con_Trazo(const std::vector<TPuntoTrazo>& trazo, IDCcoord& vista, int a,
                                          const vector2D& suelta, int operacion) {
  if (tipo == kPolArea) {
    const TProyeccion* p = proyeccion_;
    if (p == nullptr || !Calcula_Proyectados(p)) return;
    Contornos sujeto;
    int inicio = 0;
    for (int t : Tiene_Partes() ? partes_ : std::vector<int>{Num_Puntos()}) {
      sujeto.emplace_back(proyectados_.begin() + inicio, proyectados_.begin() + inicio + t);
      inicio += t;
    }
    Contornos recorte(1);
    for (const TPuntoTrazo& t : trazo) {
      TPuntoCoord pos;
      vector2D q;
      if (vista.ScreenToWorldD(vector2D(t.x, t.y), pos) && p->Proyecta(pos, q, -1)) recorte[0].push_back(q);
    }
    if (recorte[0].size() < 3) return;
    const Contornos resultado = Recorta_Contornos(sujeto, recorte, operacion);
    if (resultado.empty()) return;
    De_Contornos(resultado, *p);
    Marca_Modificado();
    Calcula_Proyectados(p);
    return;
  }
  if (Num_Puntos() == 0 || a == -1) a = -1;
  else if (a < 0 || a >= Num_Puntos()) return;
  int e = -1;
  if (!Busca_Vertice_Pantalla(suelta, vista, e)) e = -1;
  if (e == a && e >= 0) return;
  std::vector<TPuntoTrazo> t = trazo;
  int desde;
  if (a == 0 && e < 0) {
    std::reverse(t.begin(), t.end());
    desde = 0;
  } else {
    if (e >= 0) {
      if (e < a) {
        std::reverse(t.begin(), t.end());
        std::swap(a, e);
      }
      for (int i = e - 1; i > a; --i) Puntos_Editables().Remove(i);
      Cambio_Puntos();
    }
    desde = a + 1;
  }
  Inserta_Trazo(t, desde, vista);
  Marca_Modificado();
  Calcula_Proyectados(proyeccion_ != nullptr ? proyeccion_ : vista.GetProyeccion());
}

void TPolilineaVectorial::Inserta_Trazo(const std::vector<TPuntoTrazo>& trazo, int desde, IDCcoord& vista) {
  VectorQ<TPuntoCoord>& puntos = Puntos_Editables();
  int donde = std::clamp(desde, 0, puntos.Count());
  for (const TPuntoTrazo& t : trazo) {
    vector2D previo(-1000.0, -1000.0);
    if (donde > 0 && !vista.WorldToScreenD(*puntos.At(donde - 1), previo)) previo = vector2D(-1000.0, -1000.0);
    // Stroke points closer than 10 pixels to the last vertex are dropped.
    if (std::fabs(t.x - previo.x) + std::fabs(t.y - previo.y) <= 10.0) continue;
    TPuntoCoord pos;
    if (!vista.ScreenToWorldD(vector2D(t.x, t.y), pos)) continue;
    pos.altitud = t.altitud;
    if (donde == puntos.Count()) *puntos.AppendNew() = pos;
    else puntos.Insert(new TPuntoCoord(pos), donde);
    ++donde;
  }
  Cambio_Puntos();
}
