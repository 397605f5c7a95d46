/*
 * Answers the command-state rules straight from the viewer's present fields and methods; nothing
 * is cached, so two calls can differ if the viewer changes in between.
 */
#include "app/visor_pocket_estado.h"

#include "app/visor_pocket.h"

bool TEstadoComandosPocket::Vista_Vacia() const { return visor_.Vista_Vacia(); }
int TEstadoComandosPocket::Modo_Interaccion() const { return visor_.vista.mode; }
// Follows the pantalla_completa flag alone, so it can disagree with Vista_Vacia.
bool TEstadoComandosPocket::Menu_Vista_Vacia() const { return visor_.pantalla_completa != 0; }
bool TEstadoComandosPocket::Redibuja_Paneles() const { return visor_.siguiente_toque != 0; }
// True in mode 4 only: kModoEditaPuntos (3), despite its name, gives false.
bool TEstadoComandosPocket::Editando_Puntos() const {
  return visor_.modo_edicion == TVisor_TarvolinPocket::kModoEditaElemento;
}
bool TEstadoComandosPocket::Buscando_Direccion() const {
  return visor_.modo_edicion == TVisor_TarvolinPocket::kModoDireccion;
}
int TEstadoComandosPocket::Subestado_Edicion() const { return visor_.subestado_edicion; }
int TEstadoComandosPocket::Estado_Reproduccion() const { return visor_.reproduccion.Estado_Reproduccion(); }
double TEstadoComandosPocket::Paso_Inclinacion() const { return visor_.paso_inclinacion; }
bool TEstadoComandosPocket::Vista_En_Perspectiva() const { return visor_.vista.IsPerspective(); }
const TElementoGPS* TEstadoComandosPocket::Elemento_Actual() const { return visor_.elemento_actual; }
// Tells only whether a set is being edited, by its pointer being non-null; the set itself is not
// handed out.
TEstadoComandosVisor::TEdicionPolilineas TEstadoComandosPocket::Edicion_Polilineas() const {
  TEdicionPolilineas e;
  e.editando = visor_.polilineas_editadas != nullptr;
  return e;
}
