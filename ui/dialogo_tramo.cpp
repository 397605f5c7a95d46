// Dialog 165: the colour, line width and name of a track segment.
#include <climits>
#include <functional>

#include "elements/thread_block_elem.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_color.h"
#include "ui/dialogo_modal.h"
#include "ui/dialogos_simples.h"
#include "ui/fin_al_quitar.h"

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

bool Dialogo_Tramo_Track(TVolGPS& track, int punto, TDatos_Tarvolin* modelo) {
  // The values are copied out and written back under the track's lock: a live
  // track goes on changing while the dialog is open, and may drop the record
  // (its floating last point replaced) or the point itself.
  // The fields show what the segment is drawn with: its own colour and width,
  // else the track's, and its name. Only what the user changes
  // is written, so a segment keeps following the track's own style.
  int color = -1, ancho = -1;
  DString nombre;
  {
    TThreadBlockElem cerrojo(&track, true);
    if (!cerrojo || punto < 0 || punto >= track.Num_Puntos()) return false;
    const TDatosTramoTrack& tramo = *track.puntos[track.Inicio_Tramo(punto)].Crea_Tramo();
    color = tramo.color != 0 && tramo.color != -1 ? tramo.color : static_cast<int>(track.Color() & 0xFFFFFFu);
    ancho = tramo.ancho > 0 ? tramo.ancho : track.ancho;
    nombre = tramo.nombre;
  }
  const std::string ancho_mostrado = std::to_string(ancho);
  const DString nombre_mostrado = nombre;
  // Another program's request may close the track while the dialog shows: the
  // dialog then ends, and nothing is written.
  TFinAlQuitar fin(modelo, &track);
  // Changes the record of the segment that holds the point now; false when the
  // point or the track is gone.
  auto cambia = [&](const std::function<void(TDatosTramoTrack&)>& cambio) {
    if (fin.Quitado()) return false;
    TThreadBlockElem cerrojo(&track, true);
    if (!cerrojo || punto >= track.Num_Puntos()) return false;
    cambio(*track.puntos[track.Inicio_Tramo(punto)].Crea_Tramo());
    track.Marca_Modificado();
    return true;
  };
  bool escrito = false;
  const int r = Ejecuta_Dialogo(Plantilla(), fin.Dialogo([&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      d.SetCaption(Texto_Dialogo("Vuelos", 210));
      d.SetItemText(1138, Texto_Dialogo("Vuelos", 21));
      d.SetItemText(1046, ancho_mostrado);
      d.SetItemText(1139, Texto_Dialogo("ZarerADE", 108));
      d.SetItemText(1044, Texto_Dialogo("Vuelos", 214));
      d.SetItemText(1042, nombre.Text());
      return 1;
    }
    if (m.code != platform::kMsgCommand) return 0;
    const int id = platform::CommandId(m);
    if (id == 1138) {
      if (Dialogo_Color(color, nullptr)) cambia([&](TDatosTramoTrack& t) { t.color = color; });
      return 1;
    }
    if (id == platform::kIdOk) {
      const std::string texto_ancho = d.ItemText(1046);
      const DString texto_nombre = Texto_Item(d, 1042, 1000);
      escrito = cambia([&](TDatosTramoTrack& t) {
        if (!texto_ancho.empty() && texto_ancho != ancho_mostrado) t.ancho = Ancho_De_Texto(texto_ancho.c_str());
        if (texto_nombre != nombre_mostrado) t.nombre = texto_nombre;
      });
      d.End(platform::kIdOk);
      return 1;
    }
    return 0;
  }));
  return r == platform::kIdOk && escrito;
}
