#pragma once
// TDireccion: what lies at a position, as a vector map or a geocoding plug-in
// describes it: the road or place name, the kilometre point along the road, the
// road's class and speed limit, and the name of the map that answered. The
// application turns it into one line of text (a waypoint comment, the road field
// of the live position). A plain value record.
#include <cstdint>

#include "core/dstring.h"
#include "geodesy/puntos.h"

class TDireccion {
 public:
  // Position undefined, texts empty, numbers as after Vacia.
  TDireccion() { Vacia(); }

  // Texts emptied; class, kilometre and number -1; the three distances -1.0. The
  // position and the two spare integers stay.
  void Vacia();
  void Copia(const TDireccion& otra);

  // The line: text 1, text 2, the road, the number and the kilometre text, each
  // followed by two blanks, then the extra text after one blank. True when not
  // empty.
  bool Texto(DString& out) const;
  // "12+045" (kilometre and metres past it), or without a kilometre the distance
  // in kilometres with one decimal ("2.5"); false and empty when there is neither.
  bool Texto_Punto_Kilometrico(DString& out) const;

  TPuntoCoord posicion;
  DString texto1, texto2;
  DString carretera;  // road or place name; a plug-in's answer of up to 1000 characters
  DString texto4, texto5, texto6;
  DString extra;      // appended at the end of the line
  DString mapa;       // file name (no folder) of the vector map that answered
  int32_t clase_carretera = -1;
  int32_t kilometro = -1;  // kilometre point at or before the position; -1 when none
  int32_t numero = -1;     // shown before the kilometre text when above 0
  int32_t reserva1 = 0, reserva2 = 0;  // copied with the record; nothing sets them
  double distancia = -1.0;          // metres past the kilometre point, or along the road
  double distancia2 = -1.0;
  double velocidad_maxima = -1.0;   // speed limit, base speed units
};
