/*
 * Chooses the path offered for saving an element of a shared GPX file, and writes that file. An
 * installed callback reports which elements are still held; both the completeness test and the
 * writer start from its answer. The writer adds the element being saved, sorts the lot and clears
 * modified marks only after the document is written. Saving one element alone takes the same route
 * with a fresh record of count 1.
 */
#include "elements/fichero_comun.h"

#include <algorithm>
#include <memory>

#include "core/filenames.h"
#include "elements/elemento_gps.h"
#include "elements/salida_gpx.h"

namespace {

TElementosComunes& Instalado() {
  static TElementosComunes elementos;
  return elementos;
}

// GPX holds its waypoints first, then its routes, then its tracks.
int Orden_GPX(const TElementoGPS* e) {
  switch (e->Tipo()) {
    case kTipoBalizas: return 0;
    case kTipoRuta: return 1;
    default: return 2;
  }
}

}  // namespace

void Instala_Elementos_Comunes(TElementosComunes elementos) { Instalado() = std::move(elementos); }

std::vector<TElementoGPS*> Elementos_Comunes(const TFicheroComun& comun) {
  std::vector<TElementoGPS*> out;
  // Calling an empty std::function throws, so with nothing installed the list stays empty.
  if (Instalado()) Instalado()(comun, out);
  return out;
}

bool Fichero_Comun_Completo(const TFicheroComun& comun) {
  return static_cast<int>(Elementos_Comunes(comun).size()) >= comun.Elementos();
}

DString Fichero_Guardar_Comun(const TFicheroComun& comun) {
  const DString& fichero = comun.Fichero();
  if (Fichero_Comun_Completo(comun)) return fichero;
  const DString carpeta = DirectoryOf(fichero.Text()), titulo = FileTitleOf(fichero.Text());
  DString out = fichero;
  // With tour-1.gpx already on disk, the second pass offers tour-2.gpx.
  for (int n = 1; n < 10000; ++n) {
    DString nombre = titulo + "-";
    nombre.AppendInt(n);
    nombre.Append(".gpx");
    out = JoinPath(carpeta.Text(), nombre.Text());
    if (!FileExists(out.Text())) break;
  }
  return out;
}

const TFicheroComun* Comun_En(const TElementoGPS& e, const char* fichero) {
  const TFicheroComun* comun = e.Comun_Propio();
  return comun != nullptr && comun->Fichero() == fichero ? comun : nullptr;
}

bool Guarda_GPX_Comun(const TFicheroComun& comun, const TElementoGPS& guardado, DString& error, TMonitorProc* monitor) {
  std::vector<TElementoGPS*> elementos = Elementos_Comunes(comun);
  // The callback may not report the saved element, as when Guarda_GPX_Solo passes a record no
  // element carries yet.
  if (std::find(elementos.begin(), elementos.end(), &guardado) == elementos.end())
    elementos.push_back(const_cast<TElementoGPS*>(&guardado));
  // Stable, so elements of one kind keep the callback's order.
  std::stable_sort(elementos.begin(), elementos.end(),
                   [](const TElementoGPS* a, const TElementoGPS* b) { return Orden_GPX(a) < Orden_GPX(b); });
  bool cambiado = false;
  for (TElementoGPS* e : elementos) cambiado = cambiado || e->Esta_Modificado();
  const std::vector<const TElementoGPS*> escritos(elementos.begin(), elementos.end());
  if (!Guarda_Documento_GPX(comun.Fichero(), escritos, guardado, cambiado, nullptr, monitor, error)) return false;
  // The file now holds the others as they stand too: nothing of them is left
  // to save (the caller clears the saved one's mark). One that asks for its
  // file at its own save still does.
  for (TElementoGPS* e : elementos) {
    if (e == &guardado) continue;
    // Read before the mark is cleared, so the flag survives whatever the clearing does to it.
    const bool sin_fichero = e->Tiene_Flag(kFlagSinFichero);
    e->Desmarca_Modificado();
    if (sin_fichero) e->Pon_Flag(kFlagSinFichero);
  }
  return true;
}

bool Guarda_GPX_Solo(TElementoGPS& e, const char* fichero, DString& error, TMonitorProc* monitor) {
  auto propio = std::make_shared<const TFicheroComun>(fichero, 1);
  if (!Guarda_GPX_Comun(*propio, e, error, monitor)) return false;
  // Attached only after success: a failed write leaves the element's former record and modified
  // mark.
  e.Pon_Fichero_Comun(std::move(propio));
  e.Desmarca_Modificado();
  return true;
}
