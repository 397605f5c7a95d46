#pragma once
// The device transfer dialog (template 108) and the choice of a device's
// track, shown by the program's window system: the lower layer's controller
// (devices/dialogo_transferencia.h) presented in a modal dialog with its
// lines, progress bar and Cancel button; the track list offered by a
// transfer chosen from with dialog 187.
//
// Threads: the UI thread only (the transfer's worker talks to the dialog
// through its messages).
#include "devices/dialogo_transferencia.h"
#include "devices/eleccion_track.h"

class TAnfitrionTransferenciaVentana : public TAnfitrionTransferencia {
 public:
  // Registers template 108.
  TAnfitrionTransferenciaVentana();
  // Runs the dialog on the current window system, owned by the dialog's
  // owner window; the dialog's result (2 when no window system runs).
  int Ejecuta(TDialogoTransferencia& dialogo) override;
};

class TEleccionTrackVentana : public TEleccionTrack {
 public:
  // The chosen entry's key, or TPeticionTrack::kRechazo when cancelled.
  int Elige(const TVectorTracksDisp& lista) override;
};
