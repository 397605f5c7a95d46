/*
 * Stores one position as geographic doubles or as a UTM point; the reader takes the form from its
 * own flag, which must therefore equal the one used for writing.
 */
#include "vector/posicion_binaria.h"

#include "geodesy/puntos.h"
#include "services/fichero.h"

void Guarda_Posicion(TFicheroQJX& f, const TPuntoCoord& p, bool geograficas) {
  if (geograficas) {
    f.WriteDouble(p.lon).WriteDouble(p.lat).WriteDouble(p.altitud);
    return;
  }
  TPuntoUTM u;
  p.A_UTM(u, -1);
  u.altitud = p.altitud;
  u.Guarda(f);
}

bool Lee_Posicion(TFicheroQJX& f, TPuntoCoord& p, bool geograficas) {
  if (geograficas) {
    // Read as a double, then narrowed.
    double alt = 0;
    f.ReadDouble(p.lon).ReadDouble(p.lat).ReadDouble(alt);
    p.altitud = static_cast<float>(alt);
    return !f.HasError();
  }
  TPuntoUTM u;
  if (!u.Lee(f)) return false;
  p.Desde_UTM(u);
  p.altitud = u.altitud;
  return true;
}
