#include "devices/lineas_track.h"

#include "services/fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"

bool Lee_Lineas_Track(const char* fichero, DString& error, TMonitorProc* monitor,
                      const std::function<void(const DString& linea)>& trata) {
  TFicheroQJX f;
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    error = DString("Cannot open the file: ") + fichero;
    return false;
  }
  const int64_t tamanyo = f.Size();
  if (monitor != nullptr) monitor->Start(100);
  DString linea;
  for (int i = 0; !f.Eof(); ++i) {
    f.ReadRawLine(linea);
    trata(linea);
    if (monitor != nullptr && i % 1000 == 0) {
      if (tamanyo > 0) monitor->SetPosition(static_cast<int>(100 * f.Tell() / tamanyo));
      if (monitor->IsCancelled()) {
        error = LanguageText("ZarerADE", 81);
        return false;
      }
    }
  }
  if (f.HasError()) {
    error = DString("Cannot read the file: ") + fichero + ": " + f.ErrorText();
    return false;
  }
  return true;
}
