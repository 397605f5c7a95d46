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

struct TCarga {
  TElementoGPS* elemento;
  DString fichero;
  std::shared_ptr<void> retencion;
};

bool Tarea_Carga(void* datos, DString& error, TMonitorProc* monitor) {
  auto* c = static_cast<TCarga*>(datos);
  return c->elemento->Lee(c->fichero.Text(), error, monitor);
}

}  // namespace

bool TFicherosSinDialogos::Abre(TElementoGPS* elemento, const char* path, bool en_thread) {
  auto carga = std::make_shared<TCarga>(TCarga{elemento, DString(path), TRetencionElementos::Global().Retiene(elemento)});
  DString error;
  if (Ejecuta_Proceso_Lento(Tarea_Carga, carga, error, path, "", en_thread)) return true;
  ReportProgress(kCodigoCargaFallida, DString(path) + ": " + error, kReportError);
  return false;
}

bool TFicherosSinDialogos::Pregunta_Guardar(TElementoGPS* elemento, bool) { return !elemento->Esta_Modificado(); }
