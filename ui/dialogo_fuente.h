#pragma once
// Dialog 186: a font's face, size, weight, slant, underline and quality, with
// a line showing the choice. The dialog edits a copy of the record: OK writes
// it all back, Cancel leaves the record as it was.
#include "services/config_vars.h"

inline constexpr int kDialogoFuente = 186;

// The size in points of a font height in pixels at `ppp` pixels per inch, and
// back; both rounded half up.
int Puntos_De_Altura(int altura, int ppp);
int Altura_De_Puntos(int puntos, int ppp);

// True when closed with OK (the record then holds the choice).
bool Dialogo_Fuente(TLogFont& fuente);
