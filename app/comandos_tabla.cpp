// The handheld viewer's command table: the rows every module offers, merged
// once into one lookup keyed by the id. The menus, the bars, the keys, the
// element menus, the list forms and other programs' requests all run a
// command through it.
#include <unordered_map>

#include "app/acciones_elemento.h"
#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "app/visor_pocket.h"

namespace {

using TComando = TVisor_TarvolinPocket::TComando;

// The rows of a module the viewer reaches through `modulo` (null: that
// module is not installed and its commands do nothing).
template <class T, class Acceso>
void Anyade(std::vector<TComando>& tabla, const char* nombre, std::span<const TFilaComando<T>> filas, Acceso modulo) {
  for (const TFilaComando<T>& f : filas) {
    auto operacion = f.operacion;
    tabla.push_back({f.id, nombre, f.con_elemento, [operacion, modulo](TVisor_TarvolinPocket& v, const TLlamadaComando& l) {
                       if (T* m = modulo(v)) operacion(*m, l);
                     }});
  }
}

}  // namespace

std::vector<TComando> TVisor_TarvolinPocket::Filas_Comandos() {
  std::vector<TComando> tabla;
  auto visor = [](TVisor_TarvolinPocket& v) { return &v; };
  auto comun = [](TVisor_TarvolinPocket& v) -> TVisor_Tarvolin_Comun* { return &v; };
  Anyade(tabla, "common", TVisor_Tarvolin_Comun::Comandos(), comun);
  Anyade(tabla, "handheld", Comandos_Pocket(), visor);
  Anyade(tabla, "dialogs", Comandos_Dialogos(), visor);
  Anyade(tabla, "element menu", Comandos_Elemento(), visor);
  Anyade(tabla, "replay", TReproduccionTrack::Comandos(), [](TVisor_TarvolinPocket& v) { return &v.reproduccion; });
  Anyade(tabla, "element actions", TAccionesElemento::Comandos(), [](TVisor_TarvolinPocket& v) { return v.acciones; });
  Anyade(tabla, "polyline editing", TEdicionPolilineas::Comandos(), [](TVisor_TarvolinPocket& v) { return v.edicion; });
  Anyade(tabla, "waypoint creation", TCreacionBalizas::Comandos(), [](TVisor_TarvolinPocket& v) { return v.creacion; });
  return tabla;
}

const TComando* TVisor_TarvolinPocket::Busca_Comando(int id) {
  static const std::unordered_map<int, TComando> tabla = [] {
    std::unordered_map<int, TComando> t;
    for (TComando& c : Filas_Comandos()) t.emplace(c.id, std::move(c));
    return t;
  }();
  const auto i = tabla.find(id);
  return i == tabla.end() ? nullptr : &i->second;
}

bool TVisor_TarvolinPocket::Ejecuta(int id, const TLlamadaComando& llamada) {
  Marca_Actividad();
  const TComando* c = Busca_Comando(id);
  if (c == nullptr || (c->con_elemento && llamada.elemento == nullptr)) return false;
  c->operacion(*this, llamada);
  return true;
}

bool TVisor_TarvolinPocket::Ejecuta_Comando(int id, int parametro, const DString& texto) {
  return Ejecuta(id, TLlamadaComando{nullptr, parametro, texto});
}

int TVisor_TarvolinPocket::Accion_Elemento(int id, TElementoGPS* elemento, int extra) {
  return Ejecuta(id, TLlamadaComando{elemento, extra}) ? 1 : 0;
}
