#pragma once
// The question asked before a modified element is closed: save it, close it
// without saving, or keep it open. The dialogs layer installs the real question
// and the save-as dialog; until then every question answers Cancel, so nothing
// modified is ever discarded unasked.
#include "core/dstring.h"

class TElementoGPS;

enum class RespuestaGuardar { kSi, kNo, kCancelar };

class TPreguntaGuardar {
 public:
  virtual ~TPreguntaGuardar() = default;
  // OK/Cancel, or Yes/No/Cancel when `permite_no`.
  virtual RespuestaGuardar Pregunta(TElementoGPS& elemento, bool permite_no) = 0;
  // The save-as dialog: the chosen file in `fichero`; false when cancelled.
  virtual bool Pide_Fichero(TElementoGPS& elemento, DString& fichero) = 0;
  // Shows why a save failed.
  virtual void Muestra_Error(const DString& error) = 0;
  // Saves the element under its own name or, without one, under the name
  // Pide_Fichero gives; a failure is shown. False when cancelled or failed. The
  // dialogs layer puts the save on a slow task; this one saves at once.
  virtual bool Guarda(TElementoGPS& elemento);
};

// Installs the dialogs (null: back to answering Cancel). Not owned.
void Instala_Pregunta_Guardar(TPreguntaGuardar* pregunta);

// Before a modified element is closed: true when it may go (saved, or the user
// said No), false to keep it (Cancel, or the save failed or was cancelled). An
// element that is not modified, or an empty placeholder, may always go; one
// marked to be saved without asking (kFlagGuardarSinPreguntar, with a file of its
// own) is saved at once. The save goes through the save-as dialog when the
// element has no file of its own or no name.
bool Pregunta_Guardar_Elemento(TElementoGPS* elemento, bool permite_no);

// Saves the element at the user's asking: under its own name or, with none of
// its own (or with `como`), under the name the save-as dialog gives; a failure
// is shown. False when cancelled, failed, or no dialog is installed to ask
// for a name.
bool Guarda_Con_Dialogos(TElementoGPS& elemento, bool como);
