#pragma once
// The projection parameters dialog (185): a projection and a datum for a
// projection holder, with one row per integer and hemisphere parameter made
// when the projection is chosen. The holder and the datum change only on OK.
#include "geodesy/proyeccion.h"

// True on OK, with the holder and `datum` (in/out; negative: the current
// datum setting) written back. A UTM zone left unset (0) shows the zone of
// `lugar` when given, else of the default projection when it has one, at the
// start and whenever UTM is chosen; else it is left empty to fill.
bool Dialogo_Parametros_Proyeccion(const char* titulo, TProyeccion& holder, int& datum,
                                   const TPuntoCoord* lugar = nullptr);
