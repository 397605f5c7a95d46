#pragma once
// A whole line of a device dialogue. A line often reaches the port in several
// pieces (a slow line, a busy host): the reading goes on until its end arrives, so a
// sentence is never taken in halves.
#include <string>

class TPuertoCom;

// The next line of the port's pending input and what follows it, without its line
// end: chunks are read `espera_ms` at a time until a line end comes, `vacias`
// consecutive reads bring nothing, or a line's worth of bytes came without an end.
// True for a whole line; false when the reading stopped first, with what came (maybe
// nothing) in `linea`.
bool Lee_Linea_Completa(TPuertoCom& puerto, std::string& linea, int espera_ms, int vacias);
