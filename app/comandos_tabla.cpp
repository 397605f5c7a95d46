// The handheld viewer's command table: the operation of every command id, as
// the command catalogue's rows name it (their "run:" fields), generated into
// one table sorted by id. The menus, the bars, the keys, the element menus,
// the list forms and other programs' requests all run a command through it.
#include <algorithm>
#include <string>

#include "app/acciones_elemento.h"
#include "app/command_catalogue.h"
#include "app/command_operations.h"
#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "app/visor_pocket.h"
#include "services/registra.h"

namespace {

using TComando = TVisor_TarvolinPocket::TComando;

// The module of each kind as the viewer reaches it; null: that module is not
// installed (or the viewer is not the handheld one) and its commands do nothing.
TVisor_TarvolinPocket* Pocket(TVisor_Tarvolin_Comun& v) { return dynamic_cast<TVisor_TarvolinPocket*>(&v); }
template <class T>
T* Modulo(TVisor_Tarvolin_Comun& v);
template <>
TVisor_Tarvolin_Comun* Modulo(TVisor_Tarvolin_Comun& v) { return &v; }
template <>
TVisor_TarvolinPocket* Modulo(TVisor_Tarvolin_Comun& v) { return Pocket(v); }
template <>
TReproduccionTrack* Modulo(TVisor_Tarvolin_Comun& v) { return Pocket(v) ? &Pocket(v)->reproduccion : nullptr; }
template <>
TAccionesElemento* Modulo(TVisor_Tarvolin_Comun& v) { return Pocket(v) ? Pocket(v)->acciones : nullptr; }
template <>
TEdicionPolilineas* Modulo(TVisor_Tarvolin_Comun& v) { return Pocket(v) ? Pocket(v)->edicion : nullptr; }
template <>
TCreacionBalizas* Modulo(TVisor_Tarvolin_Comun& v) { return Pocket(v) ? Pocket(v)->creacion : nullptr; }

// An operation run on its module.
template <class T, void (*F)(T&, const TLlamadaComando&)>
void Corre(TVisor_Tarvolin_Comun& v, const TLlamadaComando& l) {
  if (T* m = Modulo<T>(v)) F(*m, l);
}
// The operation of a range of ids, given the id's place in it.
template <class T, void (*F)(T&, const TLlamadaComando&, int), int K>
void Corre_En_Rango(TVisor_Tarvolin_Comun& v, const TLlamadaComando& l) {
  if (T* m = Modulo<T>(v)) F(*m, l, K);
}

#include "command_operations.inc"

}  // namespace

std::span<const TComando> TVisor_TarvolinPocket::Filas_Comandos() { return kFilasOperacion; }

const TComando* TVisor_TarvolinPocket::Busca_Comando(int id) {
  const std::span<const TComando> filas = Filas_Comandos();
  const auto i = std::lower_bound(filas.begin(), filas.end(), id, [](const TComando& c, int b) { return c.id < b; });
  return i == filas.end() || i->id != id ? nullptr : &*i;
}

bool TVisor_TarvolinPocket::Tiene_Operacion(int id) { return Busca_Comando(id) != nullptr || CommandRunByWindow(id); }

bool TVisor_TarvolinPocket::Ejecuta(int id, const TLlamadaComando& llamada) {
  Marca_Actividad();
  const TComando* c = Busca_Comando(id);
  if (c == nullptr || (c->con_elemento && llamada.elemento == nullptr)) return false;
  c->corre(*this, llamada);
  return true;
}

void TVisor_TarvolinPocket::Registra_No_Ejecutado(int id) {
  const TComando* c = Busca_Comando(id);
  const char* por_que = c == nullptr ? " has no handler yet" : " acts on an element and none was given";
  LogGlobal(("Command " + std::to_string(id) + por_que).c_str());
}

bool TVisor_TarvolinPocket::Ejecuta_Comando(int id, int parametro, const DString& texto) {
  return Ejecuta(id, TLlamadaComando{nullptr, parametro, texto});
}

int TVisor_TarvolinPocket::Accion_Elemento(int id, TElementoGPS* elemento, int extra) {
  return Ejecuta(id, TLlamadaComando{elemento, extra}) ? 1 : 0;
}
