// Dialog 165: the colour, line width and name of a track segment.
#include <climits>

#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_color.h"
#include "ui/dialogo_modal.h"
#include "ui/dialogos_simples.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

platform::DialogTemplate Plantilla() {
  platform::DialogTemplate t{165, "", {0, 0, 236, 150}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kButton, 1138, {8, 8, 228, 30}, ""},
                {ControlKind::kStatic, 1139, {8, 40, 120, 60}, ""},
                {ControlKind::kEdit, 1046, {124, 38, 228, 60}, ""},
                {ControlKind::kStatic, 1044, {8, 68, 228, 86}, ""},
                {ControlKind::kEdit, 1042, {8, 88, 228, 110}, "", 0, 1000}};
  Anyade_Ok_Cancel(t, 150);
  return t;
}

int16_t Ancho_De_Texto(const DString& texto) {
  const int v = texto.ToInt();
  return static_cast<int16_t>(v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v);
}

}  // namespace

bool Dialogo_Tramo_Track(TVolGPS& track, int punto) {
  if (punto < 0 || punto >= track.Num_Puntos()) return false;
  TDatosTramoTrack& tramo = *track.puntos[track.Inicio_Tramo(punto)].Crea_Tramo();
  const int r = Ejecuta_Dialogo(Plantilla(), [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      d.SetCaption(Texto_Dialogo("Vuelos", 210));
      d.SetItemText(1138, Texto_Dialogo("Vuelos", 21));
      d.SetItemText(1046, tramo.ancho < 0 ? std::string() : std::to_string(tramo.ancho));
      d.SetItemText(1139, Texto_Dialogo("ZarerADE", 108));
      d.SetItemText(1044, Texto_Dialogo("Vuelos", 214));
      d.SetItemText(1042, tramo.nombre.Text());
      return 1;
    }
    if (m.code != platform::kMsgCommand) return 0;
    const int id = platform::CommandId(m);
    if (id == 1138) {
      int color = tramo.color;
      if (Dialogo_Color(color, nullptr)) {
        tramo.color = color;
        track.Marca_Modificado();
      }
      return 1;
    }
    if (id == platform::kIdOk) {
      const DString ancho = d.ItemText(1046).c_str();
      if (!ancho.IsEmpty()) tramo.ancho = Ancho_De_Texto(ancho);
      tramo.nombre = d.ItemText(1042).substr(0, 1000).c_str();
      track.Marca_Modificado();
      d.End(platform::kIdOk);
      return 1;
    }
    return 0;
  });
  return r == platform::kIdOk;
}
