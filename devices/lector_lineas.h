#pragma once
// The line reader of the instrument dialogues that stream long series of lines
// (flight downloads, track lists): a line whose bytes arrive in several reads is
// joined whole, however the port's timing cuts it.
#include <string>

class TPuertoCom;

// The next line of the link's pending input (its LF cut off, a CR before it kept),
// reading the port in `espera_ms` reads while no line end is pending. `vacias`
// reads in a row that bring nothing end the wait: what is pending is then taken as
// the line (the device stopped within it); when nothing is pending, with `lanza`
// the TErrorPr code 1 ("Comunicaciones" 1, " Se han dejado de recibir paquetes"),
// else -1. The line's length otherwise.
int Lee_Linea_Completa(TPuertoCom& puerto, std::string& linea, bool lanza, int vacias, int espera_ms);
