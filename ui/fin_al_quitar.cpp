/*
 * Subscribes to the model's notice for the object's lifetime and wraps a dialog procedure so that
 * the wrapper also learns which window to end. The notice sets quitado_, then ends that window;
 * from then on the wrapper answers 0 without calling the procedure.
 */
#include "ui/fin_al_quitar.h"

#include <utility>

#include "app/datos_tarvolin.h"
#include "elements/elemento_gps.h"

TFinAlQuitar::TFinAlQuitar(TDatos_Tarvolin* modelo, const TElementoGPS* elemento)
    : modelo_(modelo), elemento_(elemento) {
  if (modelo_ != nullptr)
    suscripcion_ = modelo_->Suscribe_Antes_De_Quitar([this](const TElementoGPS* que) { Aviso(que); });
}

TFinAlQuitar::~TFinAlQuitar() {
  if (modelo_ != nullptr) modelo_->Anula_Antes_De_Quitar(suscripcion_);
}

platform::DialogProc TFinAlQuitar::Dialogo(platform::DialogProc proc) { return Envuelve(std::move(proc), false); }

platform::DialogProc TFinAlQuitar::Pagina(platform::DialogProc proc) { return Envuelve(std::move(proc), true); }

platform::DialogProc TFinAlQuitar::Envuelve(platform::DialogProc proc, bool pagina) {
  return [this, pagina, proc = std::move(proc)](platform::Dialog& d, platform::Message& m) -> intptr_t {
    // Learned from the first message; a notice before it just sets quitado_. A page's parent is
    // the sheet, which is what has to end.
    if (ventana_ == 0) ventana_ = pagina ? d.Windows().Parent(d.Handle()) : d.Handle();
    return quitado_ ? 0 : proc(d, m);
  };
}

// The element itself, or what holds it (its file, route, map) goes.
void TFinAlQuitar::Aviso(const TElementoGPS* que) {
  if (quitado_ || elemento_ == nullptr || !elemento_->Es_Parte_De(que)) return;
  // Set before the window checks, so the procedure is silenced even when there is no dialog to
  // end.
  quitado_ = true;
  platform::WindowSystem* windows = platform::WindowSystem::Current();
  if (windows == nullptr || ventana_ == 0) return;
  if (platform::Dialog* d = platform::DialogOf(*windows, ventana_)) d->End(platform::kIdCancel);
}
