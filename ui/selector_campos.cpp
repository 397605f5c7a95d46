/*
 * Keeps an ordered list of chosen fields beside a fixed list of offered ones, and runs the dialog
 * that edits it. Rows of the list box serve directly as indexes: with n chosen fields, rows 0 to
 * n-1 are those and row n+k is the k-th field not chosen. An edit changes the selector first and
 * then refills the box from it, so both keep the same row numbering. The setting is written only
 * after OK.
 */
#include "ui/selector_campos.h"

#include <algorithm>

#include "elements/campos.h"
#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "platform/list_box.h"
#include "services/config.h"
#include "ui/boton_flecha.h"
#include "ui/dialogo_modal.h"

using platform::Dialog;
using platform::Message;

TSelectorCampos::TSelectorCampos(const char* texto) {
  TListaCampos lista;
  Lee_Campos(lista, texto);
  for (int i = 0; i < lista.Count(); ++i)
    if (lista[i].id > 0) elegidos_.push_back({lista[i].id, lista[i].ancho});
  if (elegidos_.empty()) elegidos_.push_back({kCampoPorDefecto, -1});
  TListaCampos defecto;
  Campos_Por_Defecto(defecto);
  for (int i = 0; i < defecto.Count(); ++i) ofrecidos_.push_back(defecto[i].id);
}

// Works from the offered set alone: a chosen field that is not offered has a row while chosen, but
// once removed it appears in no row and cannot be added back in the same dialog.
std::vector<int> TSelectorCampos::No_Elegidos() const {
  std::vector<int> resto;
  for (const int id : ofrecidos_)
    if (std::none_of(elegidos_.begin(), elegidos_.end(), [id](const Campo& c) { return c.id == id; }))
      resto.push_back(id);
  return resto;
}

std::vector<std::string> TSelectorCampos::Filas() const {
  std::vector<std::string> filas;
  DString nombre;
  for (const Campo& c : elegidos_) {
    Nombre_Corto_Campo(c.id, nombre);
    filas.push_back(std::string("[X] ") + nombre.Text());
  }
  for (const int id : No_Elegidos()) {
    Nombre_Corto_Campo(id, nombre);
    filas.push_back(std::string("[  ] ") + nombre.Text());
  }
  return filas;
}

// Both rows must be chosen ones. Row 0 moved up gives a = -1 and is refused; with no selection b
// is -1, so moving down gives a = 0 and the test on b refuses it.
int TSelectorCampos::Intercambia(int b, int a) {
  if (a < 0 || b < 0 || a >= Num_Elegidos() || b >= Num_Elegidos()) return -1;
  std::swap(elegidos_[static_cast<size_t>(a)], elegidos_[static_cast<size_t>(b)]);
  return a;
}

int TSelectorCampos::Conmuta(int a) {
  if (a < 0) return -1;
  if (a < Num_Elegidos()) {
    if (Num_Elegidos() > 1) elegidos_.erase(elegidos_.begin() + a);
  } else {
    const std::vector<int> resto = No_Elegidos();
    const size_t i = static_cast<size_t>(a - Num_Elegidos());
    if (i >= resto.size()) return -1;
    // Row a counts past the chosen ones: with 3 chosen, row 5 is resto[2]. The field joins with
    // width -1, so removing a field and adding it again loses a width it had.
    elegidos_.push_back({resto[i], -1});
  }
  // The size is read after the change. Removing row 2 of 3 leaves 2 fields and selects row 1;
  // adding from row 5 with 3 chosen selects row 3, where the new field now stands.
  return a < Num_Elegidos() ? a : Num_Elegidos() - 1;
}

DString TSelectorCampos::Texto() const {
  TListaCampos lista;
  // Each width goes back with its id, so reordering alone keeps the widths read from the setting.
  for (const Campo& c : elegidos_) lista.Insert(new TDatosCampo(c.id, c.ancho));
  DString texto;
  Campos_a_Texto(lista, texto);
  return texto;
}

namespace {

constexpr int kLista = 1011, kSube = 1012, kBaja = 1013, kConmuta = 1014;

platform::DialogTemplate Plantilla_Campos() {
  platform::DialogTemplate t{114, "", {0, 0, 236, 240}, platform::kDialogDoneButton, {}};
  t.controls = {{platform::ControlKind::kListBox, kLista, {8, 8, 192, 196}, ""},
                {platform::ControlKind::kOwnerDraw, kSube, {200, 8, 228, 44}, ""},
                {platform::ControlKind::kOwnerDraw, kBaja, {200, 52, 228, 88}, ""},
                {platform::ControlKind::kButton, kConmuta, {200, 96, 228, 196}, ""}};
  Anyade_Ok_Cancel(t, 240);
  return t;
}

// Rebuilds all the rows, since one edit can change both marks and order; a negative selection
// leaves none set.
void Llena(Dialog& d, const TSelectorCampos& selector, int seleccion) {
  platform::ListBox* lista = d.Control<platform::ListBox>(kLista);
  if (lista == nullptr) return;
  lista->ResetContent();
  for (const std::string& fila : selector.Filas()) lista->AddString(fila);
  if (seleccion >= 0) lista->SetCurSel(seleccion);
}

}  // namespace

bool DataFieldChooser(TstringConfig& campos) {
  TSelectorCampos selector(campos.Get().Text());
  const int r = Ejecuta_Dialogo(Plantilla_Campos(), [&](Dialog& d, Message& m) -> intptr_t {
    switch (m.code) {
      case platform::kMsgInitDialog:
        Textos_Ok_Cancel(d);
        d.SetCaption(Texto_Sin_Ampersand("Vuelos", 43));
        d.SetItemText(kConmuta, Texto_Sin_Ampersand("Windows", 3));
        Llena(d, selector, -1);
        return 1;
      case platform::kMsgDrawItem: {
        const int id = static_cast<int>(m.wparam);
        if (id != kSube && id != kBaja) return 0;
        DrawArrowButton(*reinterpret_cast<const platform::DrawItem*>(m.lparam), id == kSube);
        return 1;
      }
      case platform::kMsgCommand: {
        const int id = platform::CommandId(m);
        platform::ListBox* lista = d.Control<platform::ListBox>(kLista);
        const int sel = lista != nullptr ? lista->CurSel() : -1;
        int nueva = -1;
        if (id == kSube || id == kBaja)
          nueva = id == kSube ? selector.Sube(sel) : selector.Baja(sel);
        else if (id == kConmuta || (id == kLista && platform::CommandCode(m) == platform::kCommandDoubleClick))
          nueva = selector.Conmuta(sel);
        else
          return 0;
        // On -1 the selector did not change, so the box keeps its rows and selection.
        if (nueva >= 0) Llena(d, selector, nueva);
        return 1;
      }
      default:
        return 0;
    }
  });
  if (r != platform::kIdOk) return false;
  campos.Set(selector.Texto());
  return true;
}
