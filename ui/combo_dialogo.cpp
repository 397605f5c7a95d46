/*
 * Lets the lower layers fill and read a dialog's combo box by position. Only the dialog and the
 * control's id are kept, and a missing control turns writes into nothing and reads into -1, 0 or
 * false.
 */
#include "ui/combo_dialogo.h"

#include "platform/combo_box.h"
#include "platform/dialog.h"

namespace {

platform::ComboBox* Combo(platform::Dialog& d, int id) { return d.Control<platform::ComboBox>(id); }

}  // namespace

// Each call looks the control up again: a dialog may destroy and remake it.
void TComboDialogo::Vacia() {
  if (platform::ComboBox* c = Combo(dialogo_, id_)) c->ResetContent();
}

int TComboDialogo::Anyade(const DString& texto) {
  platform::ComboBox* c = Combo(dialogo_, id_);
  return c != nullptr ? c->AddString(texto.Text()) : -1;
}

void TComboDialogo::Selecciona(int posicion) {
  if (platform::ComboBox* c = Combo(dialogo_, id_)) c->SetCurSel(posicion);
}

int TComboDialogo::Seleccion() {
  platform::ComboBox* c = Combo(dialogo_, id_);
  return c != nullptr ? c->CurSel() : -1;
}

// The range test also takes the -1 that Seleccion gives without a choice, so its result can be
// passed straight in. On false, texto is left as it was.
bool TComboDialogo::Texto(int posicion, DString& texto) {
  platform::ComboBox* c = Combo(dialogo_, id_);
  if (c == nullptr || posicion < 0 || posicion >= c->Count()) return false;
  texto = c->ItemText(posicion).c_str();
  return true;
}

void TComboDialogo::Pon_Dato(int posicion, intptr_t dato) {
  if (platform::ComboBox* c = Combo(dialogo_, id_)) c->SetItemData(posicion, dato);
}

// A 0 may be a stored number or a missing control.
intptr_t TComboDialogo::Dato(int posicion) {
  platform::ComboBox* c = Combo(dialogo_, id_);
  return c != nullptr ? c->ItemData(posicion) : 0;
}

int TComboDialogo::Numero() {
  platform::ComboBox* c = Combo(dialogo_, id_);
  return c != nullptr ? c->Count() : 0;
}

// Of several equal entries the first one counts.
int TComboDialogo::Busca(const DString& texto) {
  platform::ComboBox* c = Combo(dialogo_, id_);
  if (c == nullptr) return -1;
  // Exact, case included (the combo's own search ignores case).
  for (int i = 0; i < c->Count(); ++i)
    if (c->ItemText(i) == texto.Text()) return i;
  return -1;
}
