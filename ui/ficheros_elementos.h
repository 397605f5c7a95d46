#pragma once
// Loading an element from a file, saving it, asking whether to save a modified
// one: every place that does so goes through these functions. The element's own
// load and save run as slow tasks behind the progress dialog; file names come
// from the program's file browser; every message goes through Muestra_Mensaje
// with the handler record given first.
//
// Threads: the UI thread; only the element's load or save runs on the slow-task
// worker while the UI waits in the progress dialog.
#include <cstdint>
#include <memory>

#include "core/dstring.h"
#include "ui/file_browser.h"
#include "ui/mensajes.h"

class TElementoGPS;

// Writes the element to `fichero` on a slow task (a temporary file renamed into
// place by the element's own save). Success clears its modified mark; a failure
// shows the element's error text (when there is one) and clears its
// save-without-asking flag. The save's result.
bool Guarda_Elemento_Fichero(const TManejadorMensajes& manejador, const char* fichero, TElementoGPS* elemento);

// Reads the element from `path` (on a worker with the progress dialog when
// `en_thread`, else inline). A size (bytes, -1 unknown) beyond the memory limit
// asks first; No gives false with an empty error. A web address is refused with
// an error text. False with the error text on failure.
bool Lee_Elemento_Fichero(const TManejadorMensajes& manejador, TElementoGPS* elemento, const char* path, DString& error,
                          int64_t tamanyo, bool en_thread);
// Lee_Elemento_Fichero, and its error shown on failure.
bool Abre_Elemento_Fichero(const TManejadorMensajes& manejador, TElementoGPS* elemento, const char* path, int64_t tamanyo,
                           bool en_thread);

// Asks a file name for the element (dialog kind -1: the element's own) and
// saves it there. Cancel, or a failed save, returns false; a failed save (or an
// element that cannot be saved under that name) keeps its old file name.
bool Guarda_Elemento_Como(const TManejadorMensajes& manejador, TElementoGPS* elemento, int tipo_dialogo = -1);
// Saves under the element's own file name; one without a file (or emptied)
// asks for a name. An empty placeholder needs no saving: true.
bool Guarda_Elemento(const TManejadorMensajes& manejador, TElementoGPS* elemento);
// Before a modified element is closed: asks Yes/No/Cancel (`permite_no`) or
// OK/Cancel and saves on Yes/OK; one marked save-without-asking (with a file of
// its own) is saved at once. False means keep the element open (Cancel, or the
// save failed or was cancelled).
bool Pregunta_Guardar_Elemento(const TManejadorMensajes& manejador, TElementoGPS* elemento, bool permite_no);

// Asks for a file of the element's kind (the browser gets `listado` and
// `contexto`) and opens it into the element on a worker; false on Cancel or a
// failed load (shown).
bool Abre_Elemento_Dialogo(const TManejadorMensajes& manejador, TElementoGPS* elemento, FileListingCallback listado,
                           void* contexto);

// What keeps an element alive while a load or save of it runs on a worker: the
// owner of the elements installs a maker (null: none); each load and save task
// holds what it made until the worker ends, also after the dialog gave up on it.
using TRetencionElemento = std::shared_ptr<void> (*)(TElementoGPS* elemento);
void Instala_Retencion_Elementos(TRetencionElemento retencion);

// Makes the real save question the one the elements layer asks (start-up).
void Instala_Pregunta_Guardar_Dialogos();
