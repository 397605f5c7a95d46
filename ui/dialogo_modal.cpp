#include "ui/dialogo_modal.h"

#include "services/idioma.h"

std::string Texto_Dialogo(const char* seccion, int n) { return LanguageText(seccion, n).Text(); }

std::string Texto_Sin_Ampersand(const char* seccion, int n) {
  DString t = LanguageText(seccion, n);
  t.RemoveAmpersand();
  return t.Text();
}

DString Texto_Item(const platform::Dialog& dialogo, int id, int maximo) {
  DString texto;
  texto.AssignPrefix(dialogo.ItemText(id).c_str(), maximo);
  return texto;
}

int Ejecuta_Dialogo(const platform::DialogTemplate& plantilla, const platform::DialogProc& proc) {
  platform::WindowSystem* windows = platform::WindowSystem::Current();
  if (windows == nullptr) return platform::kIdCancel;
  platform::RegisterDialogTemplate(plantilla);
  return platform::DialogBox(*windows, plantilla.id, 0, proc);
}

void Anyade_Ok_Cancel(platform::DialogTemplate& plantilla, int alto) {
  using platform::ControlKind;
  plantilla.controls.push_back({ControlKind::kButton, platform::kIdOk, {40, alto - 30, 112, alto - 8}, "OK"});
  plantilla.controls.push_back({ControlKind::kButton, platform::kIdCancel, {124, alto - 30, 196, alto - 8}, "Cancel"});
}

void Textos_Ok_Cancel(platform::Dialog& dialogo) {
  dialogo.SetItemText(platform::kIdOk, Texto_Dialogo("Windows", 0));
  dialogo.SetItemText(platform::kIdCancel, Texto_Dialogo("Windows", 1));
}
