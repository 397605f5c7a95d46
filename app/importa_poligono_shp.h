#pragma once
// Importing a shapefile polygon into the polyline set being edited. The
// editing command that asks for the shapefile (TEdicionPolilineas::
// Importa_Poligono, command 1649) is built on it in the same file.
#include "core/dstring.h"

class TCjtoPolilineasCoords;
class TPuntoCoord;
class TPolilineaVectorial;

// Opens the shapefile as a vector map and copies its first polygon that
// contains the position (current datum) to the end of `destino`, with the
// shape's attribute row when both sets have a table. Answers the new polyline,
// or null with `error` empty when no polygon holds the position and with the
// reader's text when the file cannot be read.
TPolilineaVectorial* Importa_Poligono_SHP(const char* shapefile, const TPuntoCoord& posicion,
                                          TCjtoPolilineasCoords& destino, DString& error);
