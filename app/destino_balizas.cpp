// Where a new waypoint goes: the waypoint file on screen, not one whose
// waypoints lie on another continent.
#include "app/visor_base.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "graphics/map_view.h"

namespace {

// Whether one of the file's waypoints shows inside the view.
bool En_Vista(const TBalizas& set, const IDC_Tarvolin& vista) {
  const RectI r = vista.GetRect();
  for (int i = 0; i < set.Num_Balizas(); ++i) {
    PointI p;
    if (vista.WorldToScreen(set.Retorna_Baliza(i)->posicion, p) && p.x >= r.left && p.x < r.right &&
        p.y >= r.top && p.y < r.bottom)
      return true;
  }
  return false;
}

}  // namespace

TBalizas* TVisor_Tarvolin_Comun::Balizas_Para_Nueva() {
  if (Coleccion_Balizas.Num_Balizas() == 0) return nullptr;
  const bool con_vista = !Vista_Vacia();
  // A file read from OziExplorer is written only as another file: a waypoint
  // put there could not be saved in it.
  const auto toma = [&](TBalizas* set) {
    return !set->Origen_Ozi() && (set->Num_Balizas() == 0 || !con_vista || En_Vista(*set, *vista_));
  };
  try {
    TBalizas* actual = Retorna_Balizas_Actual();
    if (!actual->Origen_Ozi() && Balizas_Actual_Elegida()) return actual;
    if (toma(actual)) return actual;
    for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
      if (toma(Coleccion_Balizas.Balizas(i))) return Coleccion_Balizas.Balizas(i);
  } catch (...) {
    // A view beyond its projection's domain places no waypoint: a new file.
  }
  return nullptr;
}

TBalizas* TVisor_Tarvolin_Comun::Balizas_Destino_Nueva() {
  TBalizas* set = Balizas_Para_Nueva();
  if (set == nullptr) {
    set = new TBalizas(&Coleccion_Balizas);
    Coleccion_Balizas.Anyade_Balizas(set, 0);
    Actualiza(0, nullptr);
  }
  if (set != Retorna_Balizas_Actual()) Pon_Balizas_Actual(set);
  return set;
}
