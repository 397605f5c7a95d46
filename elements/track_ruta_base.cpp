/*
 * Default answers for walking a sequence of points: index searches give -1, names null, times the
 * unset value, and the bool queries return false without writing their outputs.
 */
#include "elements/track_ruta_base.h"

int TTrackRutaBase::Indice_Punto_Tiempo(const TTemps&, bool) { return -1; }

bool TTrackRutaBase::Rango_Valor(int, double&, double&, int, int, int) { return false; }

TTempsLocal& TTrackRutaBase::Tiempo_Punto(TTempsLocal& out, int) {
  out = TTempsLocal();
  return out;
}

TTempsUTC& TTrackRutaBase::Tiempo_Punto_UTC(TTempsUTC& out, int) {
  out = TTempsUTC();
  return out;
}

TTempsUTC& TTrackRutaBase::Tiempo_Punto_UTC_Ref(TTempsUTC& out, double, int indice) {
  return Tiempo_Punto_UTC(out, indice);
}

// The call is virtual, so a class that overrides only Distancia_Hasta gets its own distances here
// too.
double TTrackRutaBase::Distancia_Hasta_Sub(int, int sub_punto) { return Distancia_Hasta(sub_punto); }

const char* TTrackRutaBase::Nombre_Punto(int, int) { return nullptr; }

int TTrackRutaBase::Indice_Punto_Distancia(double) { return -1; }

bool TTrackRutaBase::Descompone_Indice(int, int&, int&) { return false; }

bool TTrackRutaBase::Retorna_Val_Campo_Subpunto(int, int, int, TValCampo&, int) { return false; }
