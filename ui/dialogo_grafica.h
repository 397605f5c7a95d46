#pragma once
// Dialog 130: the profile graph of a track over the whole screen, by time or
// by distance (kCmdGraficaTiempo and kCmdGraficaDistancia, remembered in
// Graficas/ParamX_Graficas).
#include "app/command_ids.h"

class TDatos_Tarvolin;
class TVolGPS;

inline constexpr int kDialogoGrafica = 130;

// Recalculates the track and shows its full graph; the dialog's end code.
// With `modelo` the graph ends as on Cancel when the track is closed.
int Dialogo_Grafica_Track(TVolGPS& track, TDatos_Tarvolin* modelo = nullptr);
