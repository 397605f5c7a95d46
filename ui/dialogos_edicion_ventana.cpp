#include "ui/dialogos_edicion_ventana.h"

#include "app/visor_pocket.h"
#include "elements/vec_rutas.h"
#include "ui/dialogos_simples.h"
#include "ui/forms_lista.h"
#include "ui/hoja_baliza.h"

namespace {

// The viewer's commands that open a waypoint file and a route file with the
// file browser.
constexpr int kAbreRutas = 801;

}  // namespace

TDialogosEdicionVentana::TDialogosEdicionVentana(TVisor_TarvolinPocket& visor, TServiciosLista& servicios)
    : visor_(visor), servicios_(servicios) {}

int TDialogosEdicionVentana::Elige_Opcion(const Vector<DString>& opciones, const DString& titulo,
                                          const DString& texto) {
  // Dialog 188 has three buttons: a fourth map would be out of reach there.
  if (opciones.Count() > 3) return Dialogo_Elige_Lista(opciones, texto.Text(), titulo.Text(), 0);
  int eleccion = 0;
  return Dialogo_Tres_Opciones(opciones, eleccion, titulo.Text(), texto.Text()) ? eleccion : -1;
}

bool TDialogosEdicionVentana::Propiedades_Baliza(TBaliza& baliza, bool nueva) {
  return ShowElementProperties(&baliza, nueva, &visor_);
}

int TDialogosEdicionVentana::Elige_Baliza(TBalizas& balizas) {
  return Elige_Baliza_Track(visor_, servicios_, balizas);
}

int TDialogosEdicionVentana::Elige_Ruta(TVecRutas& rutas) {
  const TRuta* elegida = ::Elige_Ruta(visor_, servicios_);
  for (int i = 0; elegida != nullptr && i < rutas.Num_Rutas(); ++i)
    if (rutas.Ruta(i) == elegida) return i;
  return -1;
}


void TDialogosEdicionVentana::Abre_Fichero_Rutas() { visor_.Ejecuta_Comando(kAbreRutas, 0, DString()); }
