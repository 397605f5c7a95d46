// Dialog 147: the upper and lower alarm limits of a data field and the sound
// played when a value leaves them.
#include <charconv>
#include <cmath>

#include "core/filenames.h"
#include "core/units.h"
#include "elements/alarma_campo.h"
#include "elements/campos.h"
#include "ui/dialogo_modal.h"
#include "ui/dialogos_simples.h"
#include "ui/pide_sonido.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

constexpr int kSuperior = 1066, kInferior = 1067, kSonido = 1077;
constexpr int kEditSuperior = 1070, kEditInferior = 1071, kUnidadSuperior = 1072, kUnidadInferior = 1073;
constexpr int kBotonSonido = 1012, kNombreSonido = 1069;

platform::DialogTemplate Plantilla() {
  platform::DialogTemplate t{147, "", {0, 0, 236, 200}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1068, {8, 4, 228, 22}, ""},
                {ControlKind::kCheck, kSuperior, {8, 26, 228, 44}, ""},
                {ControlKind::kEdit, kEditSuperior, {24, 46, 150, 66}, "", 0, 100},
                {ControlKind::kStatic, kUnidadSuperior, {156, 48, 228, 66}, ""},
                {ControlKind::kCheck, kInferior, {8, 70, 228, 88}, ""},
                {ControlKind::kEdit, kEditInferior, {24, 90, 150, 110}, "", 0, 100},
                {ControlKind::kStatic, kUnidadInferior, {156, 92, 228, 110}, ""},
                {ControlKind::kCheck, kSonido, {8, 116, 228, 134}, ""},
                {ControlKind::kButton, kBotonSonido, {24, 136, 110, 156}, ""},
                {ControlKind::kStatic, kNombreSonido, {116, 138, 228, 156}, ""}};
  Anyade_Ok_Cancel(t, 200);
  return t;
}

std::string Numero(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
  return std::string(buf, r.ptr);
}

void Habilita(Dialog& d) {
  const bool sup = d.IsChecked(kSuperior), inf = d.IsChecked(kInferior), son = d.IsChecked(kSonido);
  d.EnableItem(kEditSuperior, sup);
  d.EnableItem(kUnidadSuperior, sup);
  d.EnableItem(kEditInferior, inf);
  d.EnableItem(kUnidadInferior, inf);
  d.EnableItem(kBotonSonido, son);
  d.EnableItem(kNombreSonido, son);
}

}  // namespace

int Dialogo_Limites_Campo(TAlarmaCampo& limites, int campo) {
  const int magnitud = Tipo_Valor_Campo(campo);
  DString sonido = limites.sonido;
  return Ejecuta_Dialogo(Plantilla(), [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      d.SetCaption(Texto_Dialogo("ZarerADE", 1));
      DString nombre;
      Nombre_Campo(campo, nombre);
      d.SetItemText(1068, nombre.Text());
      d.SetItemText(kSuperior, Texto_Dialogo("ZarerADE", 87));
      d.SetItemText(kInferior, Texto_Dialogo("ZarerADE", 88));
      d.SetItemText(kSonido, Texto_Dialogo("DaviriRev", 39));
      d.SetCheck(kSuperior, limites.superior_activo);
      d.SetCheck(kInferior, limites.inferior_activo);
      d.SetCheck(kSonido, limites.sonido_activo);
      d.SetItemText(kEditSuperior,
                    limites.superior_activo ? Numero(ToDisplayUnits(limites.limite_superior, magnitud)) : "");
      d.SetItemText(kEditInferior,
                    limites.inferior_activo ? Numero(ToDisplayUnits(limites.limite_inferior, magnitud)) : "");
      const std::string unidad = CurrentUnitName(magnitud).Text();
      d.SetItemText(kUnidadSuperior, unidad);
      d.SetItemText(kUnidadInferior, unidad);
      d.SetItemText(kBotonSonido, Texto_Dialogo("Opciones", 98));
      d.SetItemText(kNombreSonido, FileNameOf(sonido.Text()).Text());
      Habilita(d);
      return 1;
    }
    if (m.code != platform::kMsgCommand) return 0;
    const int id = platform::CommandId(m);
    if (id == kSuperior || id == kInferior || id == kSonido) {
      if (id == kSonido && d.IsChecked(kSonido) && sonido.IsEmpty() && Pide_Sonido(sonido))
        d.SetItemText(kNombreSonido, FileNameOf(sonido.Text()).Text());
      Habilita(d);
      return 1;
    }
    if (id == kBotonSonido) {
      if (d.IsChecked(kSonido) && Pide_Sonido(sonido)) d.SetItemText(kNombreSonido, FileNameOf(sonido.Text()).Text());
      return 1;
    }
    if (id == platform::kIdOk) {
      const bool superior = d.IsChecked(kSuperior), inferior = d.IsChecked(kInferior);
      const double valor_superior = DString(d.ItemText(kEditSuperior).c_str()).ToDouble();
      const double valor_inferior = DString(d.ItemText(kEditInferior).c_str()).ToDouble();
      // A number beyond the range of a double reads as infinite, which the
      // settings cannot keep: the dialog stays open at that edit.
      if ((superior && !std::isfinite(valor_superior)) || (inferior && !std::isfinite(valor_inferior))) {
        d.FocusItem(superior && !std::isfinite(valor_superior) ? kEditSuperior : kEditInferior);
        return 1;
      }
      limites.superior_activo = superior;
      limites.inferior_activo = inferior;
      limites.sonido_activo = d.IsChecked(kSonido);
      if (superior) limites.limite_superior = FromDisplayUnits(valor_superior, magnitud);
      if (inferior) limites.limite_inferior = FromDisplayUnits(valor_inferior, magnitud);
      limites.sonido = sonido;
      if (limites.campo < 0) limites.campo = campo;
      limites.Guarda_Alarma();
      d.End(platform::kIdOk);
      return 1;
    }
    return 0;
  });
}
