/*
 * Decides whether a modified element may be closed and carries out its save, through one
 * process-wide dialogs object that the dialogs layer installs. Except for an explicit save-as, a
 * save goes to that object's virtual Guarda, whose base version comes back to Guarda_Ahora. With
 * nothing installed Guarda_Ahora runs directly, and gives up where a file name would have to be
 * asked for.
 */
#include "elements/pregunta_guardar.h"

#include "elements/elemento_gps.h"

namespace {

TPreguntaGuardar* g_pregunta = nullptr;

// Saves under its own name or, without one, under the name the save-as dialog
// gives. False when the dialog was cancelled or the save failed (shown).
bool Guarda_Ahora(TPreguntaGuardar* pregunta, TElementoGPS& e) {
  DString error;
  bool ok;
  if (e.Pide_Nombre_Al_Guardar()) {
    DString fichero;
    if (pregunta == nullptr || !pregunta->Pide_Fichero(e, fichero)) return false;
    ok = e.Guarda_Como(fichero.Text(), error, nullptr);
  } else {
    ok = e.Guarda(error, nullptr);
  }
  if (!ok && pregunta != nullptr) pregunta->Muestra_Error(error);
  return ok;
}

bool Guarda_Elemento(TElementoGPS& e) {
  return g_pregunta != nullptr ? g_pregunta->Guarda(e) : Guarda_Ahora(nullptr, e);
}

}  // namespace

bool TPreguntaGuardar::Guarda(TElementoGPS& e) { return Guarda_Ahora(this, e); }

bool Guarda_Con_Dialogos(TElementoGPS& e, bool como) {
  if (!como) return Guarda_Elemento(e);
  DString fichero;
  if (g_pregunta == nullptr || !g_pregunta->Pide_Fichero(e, fichero)) return false;
  DString error;
  if (e.Guarda_Como(fichero.Text(), error, nullptr)) return true;
  g_pregunta->Muestra_Error(error);
  return false;
}

void Instala_Pregunta_Guardar(TPreguntaGuardar* pregunta) { g_pregunta = pregunta; }

bool Pregunta_Guardar_Elemento(TElementoGPS* elemento, bool permite_no) {
  if (elemento == nullptr || !elemento->Esta_Modificado() || elemento->Es_Vacio()) return true;
  // The flag counts only when no name has to be asked for; otherwise the user gets the question
  // after all.
  if (elemento->Tiene_Flag(kFlagGuardarSinPreguntar) && !elemento->Pide_Nombre_Al_Guardar())
    return Guarda_Elemento(*elemento);
  const RespuestaGuardar r =
      g_pregunta != nullptr ? g_pregunta->Pregunta(*elemento, permite_no) : RespuestaGuardar::kCancelar;
  switch (r) {
    case RespuestaGuardar::kSi: return Guarda_Elemento(*elemento);
    // A No that was not offered keeps the element open.
    case RespuestaGuardar::kNo: return permite_no;
    case RespuestaGuardar::kCancelar: break;
  }
  return false;
}
