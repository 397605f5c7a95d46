/*
 * Runs the load or save of an element as a slow task and turns the outcome into messages, marks
 * and a result. The opening functions end in Lee_Elemento_Fichero, and the saving and closing ones
 * in Guarda_Elemento_Fichero. Both pack the element and its file name into a shared record that
 * Ejecuta_Proceso_Lento passes to Tarea_Leer or Tarea_Guardar. The maker in g_retencion is shared
 * by all tasks and affects only those created after it is installed.
 */
#include "ui/ficheros_elementos.h"

#include <cstring>
#include <memory>

#include "core/filenames.h"
#include "core/memory_limits.h"
#include "elements/elemento_gps.h"
#include "elements/pregunta_guardar.h"
#include "live/proceso_lento.h"
#include "services/idioma.h"
#include "ui/pide_fichero.h"
#include "ui/tipo_fichero_elemento.h"

namespace {

constexpr unsigned kAvisoError = 16;
constexpr unsigned kPreguntaSiNo = 68;             // Yes/No, information icon
constexpr unsigned kPreguntaSiNoCancelar = 35;     // Yes/No/Cancel, question icon
constexpr unsigned kPreguntaAceptarCancelar = 33;  // OK/Cancel, question icon

DString Titulo() { return LanguageText("ZarerADE", 1); }

// What a load or save task works on: shared with the run, so that a worker that
// was given up on still finds its file name and keeps its element held.
struct TTareaElemento {
  // A plain pointer that owns nothing; retencion is what keeps its target alive.
  TElementoGPS* elemento;
  DString fichero;
  // Null when no maker is installed, and then the caller has to keep the element alive until the
  // worker ends.
  std::shared_ptr<void> retencion;
};

TRetencionElemento g_retencion = nullptr;

std::shared_ptr<TTareaElemento> Nueva_Tarea(TElementoGPS* elemento, const char* fichero) {
  // The hold is taken here, on the calling thread, before the worker can touch the element.
  return std::make_shared<TTareaElemento>(
      TTareaElemento{elemento, DString(fichero), g_retencion != nullptr ? g_retencion(elemento) : nullptr});
}

// datos is the record behind the shared pointer given to Ejecuta_Proceso_Lento; the cast is valid
// only as long as each task function is started with a TTareaElemento.
bool Tarea_Guardar(void* datos, DString& error, TMonitorProc* monitor) {
  auto* g = static_cast<TTareaElemento*>(datos);
  return g->elemento->Guarda_Como(g->fichero.Text(), error, monitor);
}

bool Tarea_Leer(void* datos, DString& error, TMonitorProc* monitor) {
  auto* l = static_cast<TTareaElemento*>(datos);
  if (std::strncmp(l->fichero.Text(), "http://", 7) == 0) {
    // Web addresses are not read as files; say so instead of failing silently.
    error = LanguageText("ZarerADE", 326) + " " + l->fichero;
    return false;
  }
  return l->elemento->Lee(l->fichero.Text(), error, monitor);
}

}  // namespace

void Instala_Retencion_Elementos(TRetencionElemento retencion) { g_retencion = retencion; }

bool Guarda_Elemento_Fichero(const TManejadorMensajes& manejador, const char* fichero, TElementoGPS* elemento) {
  const DString mensaje = FormatLanguageText(LanguageText("ZarerADE", 122).Text(), fichero);
  auto g = Nueva_Tarea(elemento, fichero);
  DString error;
  const bool ok = Ejecuta_Proceso_Lento(Tarea_Guardar, g, error, mensaje.Text(), Titulo().Text(), true);
  if (ok) {
    // Cleared only once the task has reported success, so after a failed save the element still
    // counts as modified and closing it still asks.
    elemento->Desmarca_Modificado();
  } else {
    if (!error.IsEmpty()) Muestra_Mensaje(manejador, error, Titulo(), kAvisoError);
    // Without the flag the next close asks the user, instead of silently repeating a save that has
    // just failed.
    elemento->Pon_Flag(kFlagGuardarSinPreguntar, false);
  }
  return ok;
}

bool Lee_Elemento_Fichero(const TManejadorMensajes& manejador, TElementoGPS* elemento, const char* path, DString& error,
                          int64_t tamanyo, bool en_thread) {
  const DString nombre = FileNameOf(path);
  if (!FitsMemoryLimit(tamanyo)) {
    const DString pregunta = FormatLanguageText(
        "The operation of loading %s can be very slou due to memory lack. Continue?", nombre.Text());
    // No declines; so does Cancel (Escape, the window closed), which the
    // Yes/No question has no button of its own for.
    const int respuesta = Muestra_Mensaje(manejador, pregunta, Titulo(), kPreguntaSiNo);
    if (respuesta == 7 || respuesta == 2) {
      // The string belongs to the caller and may hold older text, which would make a declined
      // question look like a failed load.
      error.Clear();
      return false;
    }
  }
  const DString mensaje = FormatLanguageText(LanguageText("ZarerADE", 82).Text(), nombre.Text());
  auto l = Nueva_Tarea(elemento, path);
  // An exception that leaves the load becomes an ordinary failure, so callers need to handle only
  // false and the error text.
  try {
    return Ejecuta_Proceso_Lento(Tarea_Leer, l, error, mensaje.Text(), Titulo().Text(), en_thread);
  } catch (...) {
    error = DString("Undefined Exception reading ") + path;
    return false;
  }
}

bool Abre_Elemento_Fichero(const TManejadorMensajes& manejador, TElementoGPS* elemento, const char* path, int64_t tamanyo,
                           bool en_thread) {
  DString error;
  if (Lee_Elemento_Fichero(manejador, elemento, path, error, tamanyo, en_thread)) return true;
  Muestra_Mensaje(manejador, error, Titulo(), kAvisoError);
  return false;
}

bool Guarda_Elemento_Como(const TManejadorMensajes& manejador, TElementoGPS* elemento, int tipo_dialogo) {
  DString anterior, nombre;
  elemento->Retorna_Fichero_Guardar(nombre);
  // anterior comes back with the name that may have to be restored below; nombre goes in as the
  // element's own proposal and comes back as the user's choice.
  if (!Pide_Fichero_Guardar(elemento, anterior, nombre, tipo_dialogo, nullptr)) return false;
  const bool ok = Guarda_Elemento_Fichero(manejador, nombre.Text(), elemento);
  // The old name returns even after a good save when the element cannot be saved under the new
  // one, so true does not imply that the element now bears the chosen name.
  if (!ok || !elemento->Se_Puede_Guardar()) elemento->Pon_Nombre(anterior.Text());
  return ok;
}

bool Guarda_Elemento(const TManejadorMensajes& manejador, TElementoGPS* elemento) {
  // Tested before the name is looked at, so an empty element never brings up the name dialog and a
  // close can go on.
  if (elemento->Es_Vacio()) return true;
  if (elemento->Pide_Nombre_Al_Guardar()) return Guarda_Elemento_Como(manejador, elemento, -1);
  // A copy of the name, so that the characters passed on stay valid for the whole save, whatever
  // happens to the element's name meanwhile.
  const DString fichero(elemento->Nombre());
  return Guarda_Elemento_Fichero(manejador, fichero.Text(), elemento);
}

bool Abre_Elemento_Dialogo(const TManejadorMensajes& manejador, TElementoGPS* elemento, FileListingCallback listado,
                           void* contexto) {
  DString titulo;
  // A type without a case leaves the title empty, and the file dialog then gets a null title.
  switch (elemento->Tipo()) {
    case 0:
    case 5: titulo = LanguageText("Menu", 6); break;
    case 1: titulo = LanguageText("Menu", 18); break;
    case 3: titulo = LanguageText("Menu", 12); break;
    case 6: titulo = LanguageText("Menu", 62); break;
    case 8: titulo = LanguageText("Menu", 3); break;
    default: break;
  }
  DString path;
  if (!Pide_Fichero(Tipo_Dialogo_Elemento(elemento), path, kPideAbrir, titulo.IsEmpty() ? nullptr : titulo.Text(),
                    nullptr, nullptr, nullptr, listado, contexto))
    return false;
  return Abre_Elemento_Fichero(manejador, elemento, path.Text(), -1, true);
}

namespace {

// The question before closing: 1 OK, 2 Cancel, 6 Yes, 7 No.
int Pregunta_Guardar(const TManejadorMensajes& manejador, TElementoGPS* elemento, bool permite_no) {
  DString texto = FormatLanguageText(LanguageText("ZarerADE", 52).Text(), elemento->Nombre().Text());
  texto.Append(" ");
  texto.Append(LanguageText("ZarerADE", 8));
  // The first set of buttons can answer 6, 7 or 2, the second 1 or 2, so callers treat 1 and 6
  // alike.
  return Muestra_Mensaje(manejador, texto, Titulo(), permite_no ? kPreguntaSiNoCancelar : kPreguntaAceptarCancelar);
}

}  // namespace

bool Pregunta_Guardar_Elemento(const TManejadorMensajes& manejador, TElementoGPS* elemento, bool permite_no) {
  if (!elemento->Esta_Modificado()) return true;
  // The flag alone is not enough: an element that needs a name would open the name dialog
  // unannounced, so it goes through the question first.
  if (elemento->Tiene_Flag(kFlagGuardarSinPreguntar) && !elemento->Pide_Nombre_Al_Guardar())
    return Guarda_Elemento(manejador, elemento);
  // After Yes or OK the answer is that of the save itself, so a failed save also keeps the element
  // open. Codes other than 1, 6 and 7 count as Cancel.
  switch (Pregunta_Guardar(manejador, elemento, permite_no)) {
    case 1:
    case 6: return Guarda_Elemento(manejador, elemento);
    case 7: return true;
    default: return false;
  }
}

namespace {

// The elements layer's save question, answered by the dialogs of this layer.
class TPreguntaGuardarDialogos : public TPreguntaGuardar {
 public:
  // Only reports the choice; unlike Pregunta_Guardar_Elemento it saves nothing, which is left to a
  // separate call of Guarda.
  RespuestaGuardar Pregunta(TElementoGPS& elemento, bool permite_no) override {
    switch (Pregunta_Guardar(ManejadorMensajes(), &elemento, permite_no)) {
      case 1:
      case 6: return RespuestaGuardar::kSi;
      case 7: return RespuestaGuardar::kNo;
      default: return RespuestaGuardar::kCancelar;
    }
  }
  bool Pide_Fichero(TElementoGPS& elemento, DString& fichero) override {
    DString anterior;
    elemento.Retorna_Fichero_Guardar(fichero);
    // The earlier name stays in this local and is not handed to the caller.
    return Pide_Fichero_Guardar(&elemento, anterior, fichero, -1, nullptr);
  }
  void Muestra_Error(const DString& error) override {
    if (!error.IsEmpty()) Muestra_Mensaje(ManejadorMensajes(), error, Titulo(), kAvisoError);
  }
  // The save of this layer: on a slow task, recent lists kept.
  bool Guarda(TElementoGPS& elemento) override { return Guarda_Elemento(ManejadorMensajes(), &elemento); }
};

}  // namespace

void Instala_Pregunta_Guardar_Dialogos() {
  // Static, so the address handed over stays valid after this function returns; the object has no
  // data, so one serves every question.
  static TPreguntaGuardarDialogos pregunta;
  Instala_Pregunta_Guardar(&pregunta);
}
