// Dialogs 125 (text), 188 (three choices), 160 (received track) and 159 (map
// shift). The input panel the handheld raised for the
// edits has no counterpart here: the desktop keyboard is always there.
#include "ui/dialogos_simples.h"

#include <climits>
#include <cmath>

#include "core/filenames.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_modal.h"
#include "ui/fin_al_quitar.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

constexpr int kOk = platform::kIdOk;

// A whole number of a double, held in the int range.
int Entero(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// ---- 125 ----
platform::DialogTemplate Plantilla_Texto() {
  platform::DialogTemplate t{125, "", {0, 0, 236, 100}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1039, {8, 6, 228, 36}, "", platform::kStaticWrap},
                {ControlKind::kEdit, 1038, {8, 38, 228, 60}, "", 0, 100}};
  Anyade_Ok_Cancel(t, 100);
  return t;
}

// ---- 188 ----
platform::DialogTemplate Plantilla_Tres_Opciones() {
  platform::DialogTemplate t{188, "", {0, 0, 236, 150}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1039, {8, 6, 228, 36}, "", platform::kStaticWrap},
                {ControlKind::kRadio, 1142, {16, 40, 228, 60}, "", platform::kGroupStart},
                {ControlKind::kRadio, 1143, {16, 62, 228, 82}, ""},
                {ControlKind::kRadio, 1144, {16, 84, 228, 104}, ""}};
  Anyade_Ok_Cancel(t, 150);
  return t;
}

// ---- 160 ----
platform::DialogTemplate Plantilla_Track() {
  platform::DialogTemplate t{160, "", {0, 0, 236, 124}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1118, {8, 6, 228, 36}, "", platform::kStaticWrap},
                {ControlKind::kRadio, 1116, {16, 40, 228, 60}, "", platform::kGroupStart},
                {ControlKind::kRadio, 1117, {16, 62, 228, 82}, ""}};
  Anyade_Ok_Cancel(t, 124);
  return t;
}

// ---- 159 ----
platform::DialogTemplate Plantilla_Desplaza() {
  platform::DialogTemplate t{159, "", {0, 0, 236, 100}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1001, {8, 10, 28, 30}, "x:"},
                {ControlKind::kEdit, 1046, {30, 8, 228, 30}, "", 0, 100},
                {ControlKind::kStatic, 1002, {8, 38, 28, 58}, "y:"},
                {ControlKind::kEdit, 1053, {30, 36, 228, 58}, "", 0, 100}};
  Anyade_Ok_Cancel(t, 100);
  return t;
}

}  // namespace

bool InputTextDialog(const char* prompt, const char* titulo, DString& texto) {
  DString resultado = texto;
  const int r = Ejecuta_Dialogo(Plantilla_Texto(), [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      // Placed near the top-left corner, clear of the keyboard's half of the screen.
      platform::WindowSystem& ws = d.Windows();
      const platform::Rect f = ws.WindowRect(d.Frame());
      const int s = d.Scale();
      ws.MoveWindow(d.Frame(), {2 * s, 30 * s, 2 * s + f.Width(), 30 * s + f.Height()});
      d.SetItemText(1039, prompt);
      d.SetItemText(1038, texto.Text());
      d.FocusItem(1038);
      // All selected: typing replaces the proposed text.
      d.SelectAllText(1038);
      d.SetCaption(titulo);
      return 1;
    }
    if (m.code == platform::kMsgCommand && platform::CommandId(m) == kOk) {
      resultado = d.ItemText(1038).c_str();
      if (resultado.IsEmpty()) return 1;  // nothing to confirm: the dialog stays
      d.End(kOk);
      return 1;
    }
    return 0;
  });
  texto = resultado;
  return r == kOk;
}

bool Dialogo_Tres_Opciones(const Vector<DString>& textos, int& eleccion, const char* titulo, const char* prompt) {
  static constexpr int kRadios[3] = {1142, 1143, 1144};
  const int r = Ejecuta_Dialogo(Plantilla_Tres_Opciones(), [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      d.SetCaption(titulo);
      d.SetItemText(1039, prompt);
      for (int i = 0; i < 3; ++i) {
        if (i < textos.Count())
          d.SetItemText(kRadios[i], textos[i].Text());
        else
          d.ShowItem(kRadios[i], false);
        d.SetCheck(kRadios[i], i == eleccion);
      }
      Textos_Ok_Cancel(d);
      return 1;
    }
    if (m.code == platform::kMsgCommand && platform::CommandId(m) == kOk) {
      for (int i = 0; i < 3; ++i)
        if (d.IsChecked(kRadios[i])) eleccion = i;
      d.End(kOk);
      return 1;
    }
    return 0;
  });
  return r == kOk;
}

bool Dialogo_Elige_Track(const TVolGPS& track, DString& nombre) {
  bool activo = false;
  const int r = Ejecuta_Dialogo(Plantilla_Track(), [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      d.SetCaption(Texto_Dialogo("ZarerADE", 1));
      d.SetItemText(1118, Texto_Dialogo("Vuelos", 218));
      d.SetItemText(1116, Texto_Dialogo("Vuelos", 219));
      d.SetItemText(1117, Texto_Dialogo("Vuelos", 220));
      d.SetCheck(1116, false);
      d.SetCheck(1117, true);
      return 1;
    }
    if (m.code == platform::kMsgCommand && platform::CommandId(m) == kOk) {
      activo = d.IsChecked(1116);
      d.End(kOk);
      return 1;
    }
    return 0;
  });
  if (r != kOk) return false;
  nombre = activo ? DString("ACTIVE LOG") : FileTitleOf(track.Nombre().Text());
  return true;
}

bool Dialogo_Desplaza_Mapa(vector2D& desplazamiento, const TElementoGPS* mapa, TDatos_Tarvolin* modelo) {
  double x = desplazamiento.x, y = desplazamiento.y;
  TFinAlQuitar fin(modelo, mapa);
  const int r = Ejecuta_Dialogo(Plantilla_Desplaza(), fin.Dialogo([&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      d.SetCaption(Texto_Dialogo("Mapas", 142));
      d.SetItemText(1046, std::to_string(Entero(x)));
      d.SetItemText(1053, std::to_string(Entero(y)));
      return 1;
    }
    if (m.code == platform::kMsgCommand && platform::CommandId(m) == kOk) {
      const double nx = DString(d.ItemText(1046).c_str()).ToDouble();
      const double ny = DString(d.ItemText(1053).c_str()).ToDouble();
      // A number beyond the range of a double reads as infinite: no shift
      // can take it, so the dialog stays open at that edit.
      if (!std::isfinite(nx) || !std::isfinite(ny)) {
        d.FocusItem(std::isfinite(nx) ? 1053 : 1046);
        return 1;
      }
      x = nx;
      y = ny;
      d.End(kOk);
      return 1;
    }
    return 0;
  }));
  if (r != kOk || fin.Quitado()) return false;
  desplazamiento.x = x;
  desplazamiento.y = y;
  return true;
}
