// Reshaping a polyline with a stroke drawn on the screen: areas are clipped
// against the stroke's polygon, lines take the stroke between two vertices.
#include <algorithm>
#include <cmath>

#include "geodesy/proyeccion.h"
#include "graphics/idc_coord.h"
#include "vector/polilinea.h"
#include "vector/recorte.h"

void TPolilineaVectorial::Recorta_Con_Trazo(const std::vector<TPuntoTrazo>& trazo, IDCcoord& vista, int operacion) {
  const TProyeccion* p = vista_.proyeccion;
  if (p == nullptr || !Calcula_Proyectados(p)) return;
  // The area's plane points are the cached ones; only the stroke is projected.
  std::vector<TPuntoCoord> trazo_pos;
  std::vector<vector2D> trazo_plano;
  trazo_pos.reserve(trazo.size());
  trazo_plano.reserve(trazo.size());
  for (const TPuntoTrazo& t : trazo) {
    TPuntoCoord pos;
    vector2D q;
    if (!vista.ScreenToWorldD(vector2D(t.x, t.y), pos) || !p->Proyecta(pos, q, -1)) continue;
    trazo_pos.push_back(pos);
    trazo_plano.push_back(q);
  }
  if (trazo_plano.size() < 3) return;
  std::vector<TVistaAnillo> sujeto;
  size_t inicio = 0;
  for (int t : Tiene_Partes() ? partes_ : std::vector<int>{Num_Puntos()}) {
    sujeto.push_back({vista_.puntos.data() + inicio, static_cast<size_t>(t)});
    inicio += static_cast<size_t>(t);
  }
  const TAnillosRecorte resultado = Recorta_Anillos(sujeto, {{trazo_plano.data(), trazo_plano.size()}}, operacion);
  if (resultado.empty()) return;
  // Vertices the clipping kept come back whole (altitude and extra value too)
  // with their plane points; only its crossings are taken to positions, and
  // projected again so that the cache equals what projecting would give.
  const int n = Num_Puntos();
  std::vector<TPuntoCoord> puntos;
  std::vector<vector2D> planos;
  std::vector<int> tamanyos;
  for (const auto& anillo : resultado) {
    const size_t antes = puntos.size();
    for (const TVerticeRecorte& v : anillo) {
      TPuntoCoord pos;
      vector2D q = v.punto;
      if (v.origen >= 0) pos = v.origen < n ? Punto(v.origen) : trazo_pos[static_cast<size_t>(v.origen - n)];
      else if (!p->Desproyecta(v.punto, pos, -1) || !p->Proyecta(pos, q, -1)) continue;
      puntos.push_back(pos);
      planos.push_back(q);
    }
    if (puntos.size() == antes) continue;
    // Closed by a copy of its first vertex.
    puntos.push_back(puntos[antes]);
    planos.push_back(planos[antes]);
    tamanyos.push_back(static_cast<int>(puntos.size() - antes));
  }
  if (puntos.empty()) return;
  VectorQ<TPuntoCoord>& destino = Puntos_Editables();
  destino.Clear();
  destino.ReserveBlock(static_cast<int>(puntos.size()), true);
  for (const TPuntoCoord& q : puntos) *destino.AppendNew() = q;
  Cambio_Puntos();
  // The parts are known here; deriving them from the closing copies could
  // merge a ring that happens to touch the next one's start.
  Pon_Partes(tamanyos.size() >= 2 ? std::move(tamanyos) : std::vector<int>());
  Marca_Modificado();
  vista_.Olvida();
  vista_.puntos = std::move(planos);
  vista_.proyeccion = p;
  vista_.identidad = p->Identidad();
  vista_.plano = false;
}

void TPolilineaVectorial::Edita_Con_Trazo(const std::vector<TPuntoTrazo>& trazo, IDCcoord& vista, int a,
                                          const vector2D& suelta, int operacion) {
  if (tipo == kPolArea) {
    Recorta_Con_Trazo(trazo, vista, operacion);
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
  Calcula_Proyectados(vista_.proyeccion != nullptr ? vista_.proyeccion : vista.GetProyeccion());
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
