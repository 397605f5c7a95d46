#pragma once
// Dialog 130: the profile graph of a track over the whole screen, by time or
// by distance (commands 2102 and 2101, remembered in Graficas/ParamX_Graficas).
class TVolGPS;

inline constexpr int kDialogoGrafica = 130;
inline constexpr int kCmdGraficaDistancia = 2101, kCmdGraficaTiempo = 2102;

// Recalculates the track and shows its full graph; the dialog's end code.
int Dialogo_Grafica_Track(TVolGPS& track);
