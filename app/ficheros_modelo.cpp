/*
 * Loads elements through the slow-task runner and replaces dialogs with notices and fixed answers.
 * Both ways of loading share one path: Carga packs the element and its path into a block, and
 * Tarea_Carga unpacks it and calls the element's own Lee. They differ in the error text, which
 * Abre reports and Lee hands back to its caller.
 */
#include "app/ficheros_modelo.h"

#include <memory>

#include "app/retencion_elementos.h"
#include "core/dstring.h"
#include "core/report.h"
#include "elements/elemento_gps.h"
#include "live/proceso_lento.h"

namespace {

// The notice code of a load that failed without dialogs.
constexpr int kCodigoCargaFallida = 12002;
// The notice code of a message nobody could be shown.
constexpr int kCodigoMensaje = 12003;

struct TCarga {
  TElementoGPS* elemento;
  DString fichero;
  std::shared_ptr<void> retencion;
};

bool Tarea_Carga(void* datos, DString& error, TMonitorProc* monitor) {
  auto* c = static_cast<TCarga*>(datos);
  return c->elemento->Lee(c->fichero.Text(), error, monitor);
}

bool Carga(TElementoGPS* elemento, const char* path, bool en_thread, DString& error) {
  // The retention travels inside the shared block, so it lasts as long as anyone holds the block;
  // the raw element pointer alone would keep nothing alive.
  auto carga = std::make_shared<TCarga>(TCarga{elemento, DString(path), TRetencionElementos::Global().Retiene(elemento)});
  return Ejecuta_Proceso_Lento(Tarea_Carga, carga, error, path, "", en_thread);
}

}  // namespace

bool TFicherosSinDialogos::Abre(TElementoGPS* elemento, const char* path, bool en_thread) {
  DString error;
  if (Carga(elemento, path, en_thread, error)) return true;
  ReportProgress(kCodigoCargaFallida, DString(path) + ": " + error, kReportError);
  return false;
}

bool TFicherosSinDialogos::Lee(TElementoGPS* elemento, const char* path, bool en_thread, DString& error) {
  return Carga(elemento, path, en_thread, error);
}

bool TFicherosSinDialogos::Pregunta_Guardar(TElementoGPS* elemento, bool) { return !elemento->Esta_Modificado(); }

int TFicherosSinDialogos::Mensaje(const DString& texto, const DString& titulo, unsigned flags) {
  ReportProgress(kCodigoMensaje, titulo + ": " + texto, kReportNotice);
  // The mask drops the icon bits: 0x24, Yes/No with the question icon, gives 4 and so answers 7.
  switch (flags & 0xF) {
    case 1:
    case 3:
      return 2;
    case 4:
      return 7;
    default:
      return 1;
  }
}

bool TFicherosSinDialogos::Pide_Texto(const DString&, const DString&, DString&) { return false; }
