#pragma once
// The arithmetic of graph axes: nice steps, time steps and their label
// periods, times truncated to a step and their tick labels, value ranges
// rounded to their step, and the sampling that keeps a curve near 300
// vertices. Pure functions, shared by the graphs of the panels and dialogs.
#include "core/dstring.h"
#include "core/temps.h"

// 1, 2, 5 or 10 times the power of ten at or below `valor` (1 below 1), the
// first of them at least the value within 0.001 of the power.
double Paso_Redondo(double valor);
// The whole hours of a signed span of seconds, rounded half away from zero.
int Horas_Enteras(double segundos);

// The tick step for a span of seconds, and the period of the major ticks
// (0: none). `periodo` is left alone for spans of a month and more.
void Paso_Tiempo(double span, double& paso, double& periodo);
// The time truncated to the step's natural boundary (year, month, day, ten
// minutes, five minutes, minute, five seconds); always to whole seconds.
TTemps Trunca_Tiempo(const TTemps& t, double paso);
// The label of a tick for a step (year, month-year, date, whole hour with its
// "h", hour:minute for steps within the hour, or second with its "s").
DString Texto_Tiempo_Eje(const TTemps& t, double paso);

// A value range rounded out to its step: the maximum to the step above it,
// a negative minimum one step lower, then truncated to the step.
void Redondea_Rango(double& minimo, double& maximo, double paso);
// The index step that draws points primero..ultimo with at most 301 vertices.
int Paso_Muestreo(int primero, int ultimo);
constexpr int kVerticesCurva = 300;
