#include "tracks/reduccion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geodesy/distancias.h"
#include "tracks/distancia_track.h"
#include "tracks/vol_gps.h"

namespace {

// Points closer than this to their predecessor are dropped first (metres).
constexpr double kDistanciaCercana = 0.2;

bool Protegido(const VectorQ<TPuntVol>& puntos, int i, int32_t conservar) {
  return conservar != 0 && puntos[i].Tiene_Adjuntos();
}

double Rumbo_Tramo(const vector2D& v) {
  return std::fabs(v.x) > 0.1 || std::fabs(v.y) > 0.1 ? std::atan2(v.y, v.x) : 0.0;
}

// One record per point 1 .. count-2, in index order, linked to its neighbours.
void Construye_Lista(const VectorQ<TPuntVol>& puntos, int32_t conservar, TContextoReduccion& ctx) {
  const int n = puntos.Count();
  std::vector<vector2D> tramos(n > 0 ? n - 1 : 0);
  for (int i = 0; i + 1 < n; ++i) {
    vector2D v;
    if (!Vector_UTM_Entre(puntos[i].posicion, puntos[i + 1].posicion, v)) v = vector2D();
    tramos[i] = v;
  }
  ctx.registros.assign(n > 2 ? n - 2 : 0, TPuntReduce());
  ctx.orden.clear();
  for (int i = 1; i + 1 < n; ++i) {
    TPuntReduce& r = ctx.registros[i - 1];
    const vector2D& u = tramos[i - 1];
    const vector2D& w = tramos[i];
    r.indice = i;
    r.giro = std::fabs(AngleNormalizePi(Rumbo_Tramo(u), Rumbo_Tramo(w)));
    r.tramo_medio = (std::hypot(u.x, u.y) + std::hypot(w.x, w.y)) * 0.5;
    r.conservar = Protegido(puntos, i, conservar) ? 1 : 0;
  }
  for (size_t k = 0; k < ctx.registros.size(); ++k) {
    TPuntReduce& r = ctx.registros[k];
    r.anterior = k > 0 ? &ctx.registros[k - 1] : nullptr;
    r.siguiente = k + 1 < ctx.registros.size() ? &ctx.registros[k + 1] : nullptr;
    ctx.orden.push_back(&r);
  }
}

// Descending order as the selection sort gives it: for each position p from the first
// on, the first record at or after p holding the largest value is exchanged into p.
// A tournament tree over the positions finds that record in log n.
void Ordena_Descendente(std::vector<TPuntReduce*>& v, double TPuntReduce::*campo) {
  const int n = static_cast<int>(v.size());
  if (n < 2) return;
  int hojas = 1;
  while (hojas < n) hojas <<= 1;
  // Each node holds the position of the winner of its range (-1 for none): the larger
  // value, the smaller position among equals.
  std::vector<int> arbol(2 * hojas, -1);
  const auto gana = [&](int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    const double va = v[a]->*campo, vb = v[b]->*campo;
    if (va > vb || (va == vb && a < b)) return a;
    return b;
  };
  const auto actualiza = [&](int pos, bool activo) {
    int k = hojas + pos;
    arbol[k] = activo ? pos : -1;
    for (k >>= 1; k >= 1; k >>= 1) arbol[k] = gana(arbol[2 * k], arbol[2 * k + 1]);
  };
  for (int i = 0; i < n; ++i) arbol[hojas + i] = i;
  for (int k = hojas - 1; k >= 1; --k) arbol[k] = gana(arbol[2 * k], arbol[2 * k + 1]);
  for (int p = 0; p + 1 < n; ++p) {
    const int q = arbol[1];
    if (q != p) {
      std::swap(v[p], v[q]);
      actualiza(q, true);
    }
    actualiza(p, false);
  }
}

// Marks up to min(count / 4, count - target) records, walking from the last record
// of the order to the first, never a protected one or a neighbour of a marked one.
void Marca_Pasada(TContextoReduccion& ctx, int num_puntos, int objetivo) {
  const int n = std::min(num_puntos / 4, num_puntos - objetivo);
  int marcados = 0;
  for (int k = static_cast<int>(ctx.orden.size()) - 1; k >= 0 && marcados < n; --k) {
    TPuntReduce* r = ctx.orden[k];
    if (r->conservar) continue;
    if ((r->anterior != nullptr && r->anterior->borrar) || (r->siguiente != nullptr && r->siguiente->borrar)) continue;
    r->borrar = 1;
    ++marcados;
  }
}

// One pass: candidates ordered by `campo`, marked, and the marked points deleted.
int Pasada(VectorQ<TPuntVol>& puntos, int32_t conservar, int objetivo, double TPuntReduce::*campo,
           TContextoReduccion& ctx) {
  const int antes = puntos.Count();
  Construye_Lista(puntos, conservar, ctx);
  Ordena_Descendente(ctx.orden, campo);
  Marca_Pasada(ctx, antes, objetivo);
  std::vector<char> borra(antes, 0);
  std::vector<int> borrados;
  for (const TPuntReduce& r : ctx.registros)
    if (r.borrar) {
      borra[r.indice] = 1;
      borrados.push_back(r.indice);
    }
  puntos.RemoveWhere([&](int i, const TPuntVol&) { return borra[i] != 0; });
  if (ctx.observador) ctx.observador(borrados, antes);
  return static_cast<int>(borrados.size());
}

}  // namespace

void Inicia_Reduccion_Track(TFuenteReduccion& fuente, TVolGPS* track) {
  fuente.conservar = 1;
  fuente.track = track;
}

bool Reduce_Lista_Puntos(VectorQ<TPuntVol>& puntos, int32_t& conservar, int objetivo, TContextoReduccion& ctx) {
  // Near points, from the last to the second; the protected points met are counted.
  const int n0 = puntos.Count();
  int protegidos = 0;
  std::vector<char> borra(n0, 0);
  for (int d = n0 - 1; d >= 1; --d) {
    if (Protegido(puntos, d, conservar)) {
      ++protegidos;
      continue;
    }
    if (Distancia_Track(puntos[d].posicion, puntos[d - 1].posicion) < kDistanciaCercana) borra[d] = 1;
  }
  puntos.RemoveWhere([&](int i, const TPuntVol&) { return borra[i] != 0; });
  const int m = puntos.Count();
  if (m < objetivo || m < 3 || objetivo < 3) return false;
  if (protegidos > objetivo) conservar = 0;
  for (;;) {
    int borrados = Pasada(puntos, conservar, objetivo, &TPuntReduce::giro, ctx);
    borrados += Pasada(puntos, conservar, objetivo, &TPuntReduce::tramo_medio, ctx);
    if (borrados == 0 || puntos.Count() <= objetivo) break;
  }
  return true;
}

bool Reduce_Puntos(TContextoReduccion& ctx, int objetivo) {
  TVolGPS* track = ctx.fuente->track;
  const int antes = track->puntos.Count();
  const bool ok = Reduce_Lista_Puntos(track->puntos, ctx.fuente->conservar, objetivo, ctx);
  if (track->puntos.Count() < antes) {
    track->Marca_Modificado();
    track->Recalculate();
    track->Invalida_Pantalla();
  }
  return ok;
}
