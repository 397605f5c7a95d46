#pragma once
// TTrackRutaBase: the base of every element that is an ordered sequence of
// points (waypoint sets and through them routes, and tracks). Graphs, profile
// panels, data-field panels and replay walk any sequence by point index through
// these operations; each has a neutral answer, so a class answers only what it
// can (a waypoint set has no times, a route knows distances but no times).
//
// Point indexes run from 0 to Num_Puntos() - 1. A route's flat index covers each
// waypoint followed by the vertices of the leg that leaves it; Descompone_Indice
// splits a flat index into (waypoint, sub-point).
#include <cstdint>

#include "core/temps.h"
#include "elements/elemento_gps.h"

class TTrackRutaBase : public TElementoGPS {
 public:
  TTrackRutaBase(uint8_t tipo, TElementoGPS* padre) : TElementoGPS(tipo, padre) {}

  // Line colour 0x00BBGGRR (routes keep theirs here).
  uint32_t Color() const { return color_; }
  void Pon_Color(uint32_t color) { color_ = color; }

  virtual int Num_Puntos() { return 0; }
  // The point at a time; -1 when none.
  virtual int Indice_Punto_Tiempo(const TTemps& tiempo, bool exacto);
  virtual bool Es_Punto_Valido(int) { return false; }
  // Range of a quantity over [primero, ultimo] (negative: the whole sequence).
  virtual bool Rango_Valor(int cantidad, double& minimo, double& maximo, int flags, int primero, int ultimo);
  // True when the points have no usable times (graphs leave the sequence out of
  // their time range).
  virtual bool Retorna_Indicador() { return true; }
  // The times of a point; the unset time by default.
  virtual TTempsLocal& Tiempo_Punto(TTempsLocal& out, int indice);
  virtual TTempsUTC& Tiempo_Punto_UTC(TTempsUTC& out, int indice);
  // Default: Tiempo_Punto_UTC (the number is not read).
  virtual TTempsUTC& Tiempo_Punto_UTC_Ref(TTempsUTC& out, double referencia, int indice);
  // Metres.
  virtual double Distancia_Total() { return 0.0; }
  virtual double Distancia_Hasta(int) { return 0.0; }
  // Default: Distancia_Hasta of the sub-point index (the waypoint index is not read).
  virtual double Distancia_Hasta_Sub(int baliza, int sub_punto);
  // The point's name, or null (the number is not read).
  virtual const char* Nombre_Punto(int numero, int indice);
  virtual int Retorna_Indicador_2() { return 1; }
  // The first point at or beyond a distance in metres; -1 when none.
  virtual int Indice_Punto_Distancia(double distancia);
  // Splits a flat index; false (outputs untouched) by default.
  virtual bool Descompone_Indice(int indice, int& baliza, int& sub_punto);
  virtual bool Retorna_Val_Campo_Subpunto(int campo, int baliza, int sub_punto, TValCampo& valor, int flags);
  // True when the points carry the extra values some panels need.
  virtual bool Retorna_Indicador_3() { return true; }

 private:
  uint32_t color_ = 0;
};
