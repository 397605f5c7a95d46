// The base context menu of an element or of the map: what to make here (a
// waypoint, a route), the map commands, then the element's own commands.
// The handheld viewer's tap-and-hold menu is its own (app/stylus.cpp).
#include <memory>

#include "app/command_ids.h"
#include "app/visor_base.h"
#include "elements/vector_comandas.h"
#include "services/idioma.h"

// The list is cleared before the empty-view test, so a caller turned away there does not keep the
// commands of an earlier call. No element gives `tipo` -1, and the null test below sends that case
// to the map branch.
void TVisor_Tarvolin_Comun::Menu_Contextual(TVectorComandas& lista, int variante, bool solo_elemento,
                                            TElementoGPS* elemento) {
  lista.Clear(true);
  if (Vista_Vacia() && !solo_elemento) return;
  const int tipo = elemento != nullptr ? elemento->Tipo() : -1;
  if (!solo_elemento) {
    if (elemento == nullptr || tipo == kTipoBaliza || tipo == kTipoMapa || tipo == kTipoRelieve) {
      // The submenu gets at least one command: a waypoint gives the route command, anything else
      // gives the waypoint command, and with `variante` 0 the route command as well.
      auto nuevo = std::make_unique<TVectorComandas>();
      if (tipo != kTipoBaliza) nuevo->Anyade_Comando(kCmdBalizaEnPunto, false, nullptr);
      if (variante == 0 || tipo == kTipoBaliza) nuevo->Anyade_Comando(kCmdRutaDesdeBaliza, false, nullptr);
      const DString titulo = LanguageText("Windows", 2) + "..";
      lista.Anyade_Submenu(titulo.Text(), nuevo.release());
      lista.Anyade_Comando(kCmdAbreMapaDisponibleAqui, false, nullptr);
      if (variante != 0) lista.Anyade_Comando(651, false, nullptr);
      for (int id : {kCmdCambiaMapaPuntoPantalla, int{TComanda::kSeparador}, kCmdTerminaEdicionPuntos,
                     kCmdCancelaNavegacion, kCmdPantallaCompleta, int{TComanda::kSeparador}})
        lista.Anyade_Comando(id, false, nullptr);
    } else {
      lista.Anyade_Comando(kCmdTerminaEdicionPuntos, false, nullptr);
    }
  }
  // The element's own commands come after the general ones. `solo_elemento` holds back just the
  // general part above, so this part runs either way.
  if (elemento != nullptr) {
    if (!elemento->Construye_Menu(lista, variante) && elemento_actual != nullptr &&
        elemento_actual->Tipo() == kTipoPolilinea)
      for (int id : {kCmdPuntosElemento, kCmdBorraPolilinea, kCmdBorraVertice})
        lista.Anyade_Comando(id, false, nullptr);
  } else if (variante == 0) {
    lista.Anyade_Comando(kCmdConmutaPintarRecuadrosMapas, false, nullptr);
  }
}
