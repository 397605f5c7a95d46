// Dialog 187: one entry of a list.
#include "ui/combo_dialogo.h"
#include "ui/dialogo_modal.h"
#include "ui/dialogos_simples.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

platform::DialogTemplate Plantilla_Lista() {
  platform::DialogTemplate t{187, "", {0, 0, 236, 110}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1039, {8, 6, 228, 36}, "", platform::kStaticWrap},
                {ControlKind::kComboList, 1017, {8, 40, 228, 62}, ""}};
  Anyade_Ok_Cancel(t, 110);
  return t;
}

}  // namespace

int Dialogo_Elige_Lista(const Vector<DString>& textos, const char* prompt, const char* titulo, int inicial) {
  int elegido = -1;
  const int r = Ejecuta_Dialogo(Plantilla_Lista(), [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      Textos_Ok_Cancel(d);
      d.SetCaption(titulo);
      d.SetItemText(1039, prompt);
      TComboDialogo combo(d, 1017);
      for (int i = 0; i < textos.Count(); ++i) combo.Anyade(textos[i]);
      if (inicial >= 0) combo.Selecciona(inicial);
      d.FocusItem(1017);
      return 1;
    }
    if (m.code == platform::kMsgCommand && platform::CommandId(m) == platform::kIdOk) {
      const int sel = TComboDialogo(d, 1017).Seleccion();
      if (sel >= 0) {
        elegido = sel;
        d.End(platform::kIdOk);
      }
      return 1;
    }
    return 0;
  });
  return r == platform::kIdOk ? elegido : -1;
}

