#pragma once
// Dialog 113, the progress window of a slow task, and dialog 180, the editor of
// the live-sending interval.
//
// Dialog 113 shows the task's message (1009, wrapped, the dialog as tall as the
// whole message needs), the monitor's text (1010) and, once the task has
// started a range, the bar (1001, 0..10000) and Cancel (2) beneath.
// Its 500 ms timer reads the monitor: the dialog ends when the task has ended,
// or gives up on a task that was cancelled and has not moved for more than
// 20 s of the current clock.
#include "services/monitor.h"

// The dialog ids and control ids of this file.
enum : int {
  kDialogoProgreso = 113,
  kProgresoBarra = 1001,
  kProgresoMensaje = 1009,
  kProgresoTexto = 1010,
  kDialogoConectarCada = 180,
  kConectarEtiqueta = 1162,
  kConectarSegundos = 1046,
};

// Runs dialog 113 over `monitor` with `mensaje` as its first line and `titulo`
// as its title. `abandonar` tells whether it gave up on the task. False when no
// window system is there to show it.
bool Dialogo_Proceso_Lento(TMonitorProc* monitor, const char* mensaje, const char* titulo, bool& abandonar);

// Dialog 180: edits the seconds between live sends (setting GPRS_Sending_Timing).
// OK stores a value above 3 and answers 1, any other value keeps the dialog
// open; Cancel answers 2. -1 when it cannot be shown.
int Dialogo_Conectar_Cada();

// Registers the templates of both dialogs and makes dialog 113 the slow-task
// runner's progress dialog (start-up).
void Instala_Dialogos_Progreso();
