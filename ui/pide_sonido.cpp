/*
 * Lets the user pick a sound through the shared file browser and, as a separate step, tells
 * whether a file is one, first by its extension and then by opening it with the matching reader;
 * the picker does not run that check itself.
 */
#include "ui/pide_sonido.h"

#include "core/filenames.h"
#include "live/lector_sonido.h"
#include "ui/dialogo_modal.h"
#include "ui/file_browser.h"

bool Pide_Sonido(DString& fichero) {
  TFileRequest peticion;
  peticion.title = Texto_Dialogo("Opciones", 98).c_str();
  peticion.filter = "WAV, OGG|*.wav;*.ogg|";
  peticion.file = FileNameOf(fichero.Text());
  peticion.initialDir = DirectoryOf(fichero.Text());
  // Cancel leaves before the assignment, so the caller's path stays as it was.
  if (!ChooseFileDialog(peticion, nullptr, nullptr, nullptr)) return false;
  fichero = peticion.file;
  return true;
}

bool Es_Sonido(const char* ruta, DString& error) {
  const bool ogg = HasExtension(ruta, "OGG");
  if (!ogg && !HasExtension(ruta, "WAV")) {
    error = DString(ruta) + ": only WAV and Ogg sound files can be played";
    return false;
  }
  // The name is not enough: whatever the file claims, it must be a sound.
  DString motivo;
  if ((ogg ? Nuevo_Lector_Ogg() : Nuevo_Lector_Wav())->Abre(ruta, motivo)) return true;
  error = DString(ruta) + ": not a sound file (" + motivo + ")";
  return false;
}
