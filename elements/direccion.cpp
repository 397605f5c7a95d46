/*
 * Resets, copies and formats the description of a place; both text builders clear their output
 * first, and the one-line text takes its kilometre part from the other.
 */
#include "elements/direccion.h"

#include <initializer_list>

void TDireccion::Vacia() {
  for (DString* t : {&texto1, &texto2, &carretera, &texto4, &texto5, &texto6, &extra, &mapa}) t->Clear();
  clase_carretera = -1;
  kilometro = -1;
  numero = -1;
  distancia = -1.0;
  distancia2 = -1.0;
  velocidad_maxima = -1.0;
}

void TDireccion::Copia(const TDireccion& otra) { *this = otra; }

bool TDireccion::Texto_Punto_Kilometrico(DString& out) const {
  out.Clear();
  if (kilometro > 0.00001) {
    // The metres are cut, not rounded: kilometre 12 with distancia 45.9 gives "12+045".
    out.Format("%d+%03d", kilometro, static_cast<int>(distancia));
    return true;
  }
  if (distancia > 0.0001) {
    out.Format("%.1f", distancia * 0.001);
    return true;
  }
  return false;
}

bool TDireccion::Texto(DString& out) const {
  out.Clear();
  for (const DString* t : {&texto1, &texto2, &carretera}) {
    if (t->IsEmpty()) continue;
    out.Append(*t);
    out.Append("  ");
  }
  if (numero > 0) {
    out.AppendInt(numero);
    out.Append("  ");
  }
  // The limit -0.5 lies between the empty mark -1.0 and a real distance of 0, so the two stay
  // apart.
  if (!carretera.IsEmpty() && (kilometro >= 0 || distancia > -0.5)) {
    DString km;
    Texto_Punto_Kilometrico(km);
    out.Append(km);
  }
  if (!extra.IsEmpty()) {
    if (!out.IsEmpty()) out.Append(" ");
    out.Append(extra);
  }
  return !out.IsEmpty();
}
