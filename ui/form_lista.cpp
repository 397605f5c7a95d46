/*
 * Runs a modal list whose rows are pointers to model elements and whose cell texts are asked for
 * as the rows show. Abre builds the columns and fills the list when the dialog starts; commands
 * and double taps then go through Procedimiento to the viewer, after which Rellena rebuilds
 * `filas` and Rellena_Lista the list view. The two are tied by index: a list row's parameter is
 * its place in `filas`, and each change to one has to be followed in the other. dialogo_ is null
 * while nothing shows, and the methods that touch the dialog test it or run inside its procedure.
 */
#include "ui/form_lista.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/visor_base.h"
#include "elements/campos.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"
#include "platform/dialog_controls.h"
#include "platform/list_view.h"
#include "platform/popup_menu.h"
#include "platform/window_system.h"
#include "ui/boton_flecha.h"
#include "ui/dialogo_modal.h"
#include "ui/file_icons.h"
#include "ui/imagenes_lista.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

// All the optional buttons are in the template; Abre hides those the form does not use.
platform::DialogTemplate Plantilla_Lista() {
  platform::DialogTemplate t{112, "", {0, 0, 240, 294}, platform::kDialogDoneButton | platform::kDialogFullScreen, {}};
  t.controls = {
      {ControlKind::kListView, TForm_Lista::kLista, {2, 2, 238, 228}, "", platform::kListFullRowSelect},
      {ControlKind::kStatic, TForm_Lista::kResumen, {4, 232, 236, 250}, ""},
      {ControlKind::kButton, platform::kIdOk, {4, 258, 64, 282}, "OK"},
      {ControlKind::kOwnerDraw, TForm_Lista::kSube, {70, 258, 100, 282}, ""},
      {ControlKind::kOwnerDraw, TForm_Lista::kBaja, {104, 258, 134, 282}, ""},
      {ControlKind::kButton, TForm_Lista::kBotonExtra, {140, 258, 236, 282}, ""},
  };
  return t;
}

}  // namespace

TForm_Lista::TForm_Lista(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios, int tipo)
    : tipo_elementos(tipo), visor_(visor), servicios_(servicios) {}

int TForm_Lista::ShowList() {
  // Heard before the dialog opens and until it has returned, so no element goes unnoticed while a
  // row may still point to it.
  const int suscripcion =
      visor_.Suscribe_Antes_De_Quitar([this](const TElementoGPS* elemento) { Antes_De_Quitar(elemento); });
  const int r = Ejecuta_Dialogo(Plantilla_Lista(), [this](Dialog& d, Message& m) { return Procedimiento(d, m); });
  visor_.Anula_Antes_De_Quitar(suscripcion);
  // From here on Fila_Seleccionada answers -1; what was chosen must be read from `seleccion`.
  dialogo_ = nullptr;
  return r == platform::kIdOk ? 1 : 2;
}

void TForm_Lista::Antes_De_Quitar(const TElementoGPS* elemento) {
  if (elemento == nullptr) return;
  // The file, route or vector map listed, or what holds it (a vector map's map).
  if (contexto != nullptr && contexto->Es_Parte_De(elemento)) {
    // Nothing is left to list: the rows go with their texts, and the form
    // ends without asking the model again (dialogo_ null from here on).
    filas.RemoveAll();
    contexto = nullptr;
    if (dialogo_ == nullptr) return;
    dialogo_->Control<platform::ListView>(kLista)->DeleteAllItems();
    // Has to come before dialogo_ is cleared, as Termina does nothing without it.
    Termina(2);
    dialogo_ = nullptr;
    return;
  }
  // Looks for the element itself among the rows; one that holds the rows was dealt with above
  // through `contexto`.
  const int i = filas.IndexOf(elemento);
  if (i < 0) return;
  filas.Extract(i);
  if (dialogo_ == nullptr) return;
  // The rows after it move up a place in `filas`; their list rows keep their
  // texts (frozen ones too) and the selection its element.
  auto* lista = dialogo_->Control<platform::ListView>(kLista);
  // Found by parameter while the numbers still match. With four rows and i = 1, the row of
  // parameter 1 goes first, then 2 and 3 become 1 and 2; shifting first would leave two rows with
  // the parameter 1.
  lista->DeleteItem(lista->FindParam(i));
  for (int r = 0; r < lista->ItemCount(); ++r)
    if (const intptr_t p = lista->ItemParam(r); p > i) lista->SetItemParam(r, p - 1);
  DString resumen;
  Texto_Resumen(resumen);
  dialogo_->SetItemText(kResumen, resumen.Text());
}

void TForm_Lista::Acepta_Seleccion() {
  seleccion = Fila_Seleccionada();
  // OK with no row selected leaves the form open.
  if (seleccion >= 0) Termina(1);
}

void TForm_Lista::Texto_Resumen(DString& texto) { texto.Format("%d", filas.Count()); }

void TForm_Lista::Texto_Celda(int fila, int campo, TValCampo& valor) {
  // A live track grows on its source's thread while its row shows: read under
  // its lock (an element locked past the wait shows an empty cell).
  TThreadBlockElem lectura(filas.At(fila), false);
  if (!lectura) return;
  filas[fila].Retorna_Val_Campo_Global(campo, valor, false, false);
}

void TForm_Lista::Abre(Dialog& d) {
  dialogo_ = &d;
  d.SetCaption(titulo.Text());
  auto* lista = d.Control<platform::ListView>(kLista);
  lista->SetFullRowSelect(true);
  // A form with bitmap 0 has no images, and a bitmap without a loaded list is passed over too.
  if (const platform::OwnedPixels565* imagenes = bitmap != 0 ? Imagenes_Lista(bitmap) : nullptr)
    lista->SetImageList(imagenes->View(), kFileImagesKey);
  for (size_t i = 0; i < campos.size(); ++i) {
    const int id = campos[i];
    DString texto;
    Nombre_Corto_Campo(id, texto);
    // The unit joins the heading when the field has a value type and a unit: a length in km is
    // headed "Length [km]".
    if (Tipo_Valor_Campo(id) != 0) {
      const DString unidad = Unidad_Campo(id);
      if (!unidad.IsEmpty()) {
        texto += " [";
        texto += unidad;
        texto += "]";
      }
    }
    lista->InsertColumn(static_cast<int>(i), texto.Text(), Ancho_Columna_Campo(id));
  }
  // The columns exist by now, and the subclass has put its rows into `filas` before the form is
  // shown.
  Rellena_Lista(-1);
  d.ShowDoneButton(con_ok);
  d.ShowItem(platform::kIdOk, con_ok);
  d.ShowItem(kSube, con_flechas);
  d.ShowItem(kBaja, con_flechas);
  d.ShowItem(kBotonExtra, !texto_extra.IsEmpty());
  d.SetItemText(kBotonExtra, texto_extra.Text());
  d.FocusItem(kLista);
}

// Takes `filas` as it stands: a caller whose model has changed runs Rellena first, or the old rows
// come back.
void TForm_Lista::Rellena_Lista(int fila) {
  if (dialogo_ == nullptr) return;
  auto* lista = dialogo_->Control<platform::ListView>(kLista);
  lista->DeleteAllItems();
  // A row's parameter is its index in `filas`; its cells are made as they show.
  std::vector<platform::ListView::NewItem> nuevas(static_cast<size_t>(filas.Count()));
  for (int r = 0; r < filas.Count(); ++r) nuevas[static_cast<size_t>(r)] = {bitmap != 0 ? Imagen_Fila(r) : 0, r};
  lista->AppendItems(nuevas);
  // Set on each fill, which also lifts a freeze: the rows that kept their texts were deleted above
  // and the new ones have none of their own.
  lista->SetTextSource([this](intptr_t fila, int columna) { return Texto_Fila(fila, columna); });
  // A row past the end, as after removing the last one, selects nothing.
  if (fila >= 0 && fila < lista->ItemCount()) {
    lista->Select(fila);
    lista->EnsureVisible(fila);
  } else {
    lista->Select(-1);
  }
  DString resumen;
  Texto_Resumen(resumen);
  dialogo_->SetItemText(kResumen, resumen.Text());
}

std::string TForm_Lista::Texto_Fila(intptr_t fila, int columna) {
  // The list view may ask for a row that `filas` no longer has; it gets an empty text, not a read
  // past the end.
  if (fila < 0 || fila >= filas.Count() || columna < 0 || columna >= static_cast<int>(campos.size())) return {};
  TValCampo valor;
  // The column is a place in `campos`, turned here into the field's id.
  Texto_Celda(static_cast<int>(fila), campos[static_cast<size_t>(columna)], valor);
  return valor.texto.Text();
}

TForm_Lista::TFilasCongeladas::TFilasCongeladas(TForm_Lista& form) : form_(form) {
  if (form_.dialogo_ == nullptr) return;
  auto* lista = form_.dialogo_->Control<platform::ListView>(kLista);
  // One row more than VisibleRows() counts, kept within the list: top row 5, 10 visible and 40
  // rows give 16, so rows 5 to 15 are kept.
  const int hasta = std::min(lista->ItemCount(), lista->TopRow() + lista->VisibleRows() + 1);
  // Reads each text through the source and stores it in the row, so it must be done before the
  // source is taken away.
  for (int r = lista->TopRow(); r < hasta; ++r)
    for (int c = 0; c < static_cast<int>(form_.campos.size()); ++c) lista->SetItemText(r, c, lista->ItemText(r, c));
  lista->SetTextSource(nullptr);
}

TForm_Lista::TFilasCongeladas::~TFilasCongeladas() {
  // The command may have ended the form, and the list is then no longer ours to touch.
  if (form_.dialogo_ == nullptr) return;
  form_.dialogo_->Control<platform::ListView>(kLista)->SetTextSource(
      [f = &form_](intptr_t fila, int columna) { return f->Texto_Fila(fila, columna); });
}

int TForm_Lista::Fila_Seleccionada() const {
  if (dialogo_ == nullptr) return -1;
  return dialogo_->Control<platform::ListView>(kLista)->SelectedRow();
}

void TForm_Lista::Termina(int resultado) {
  // 1 ends as OK and any other value as Cancel, which ShowList turns back into 1 or 2.
  if (dialogo_ != nullptr) dialogo_->End(resultado == 1 ? platform::kIdOk : platform::kIdCancel);
}

void TForm_Lista::Comando(int id) {
  // Stored before the command runs, since a later refill loses the list view's own selection and
  // Fila_Tras_Comando falls back on this one.
  seleccion = Fila_Seleccionada();
  TElementoGPS* elemento = seleccion >= 0 ? filas.At(seleccion) : Elemento_Sin_Seleccion();
  // Null when the command acts on Elemento_Sin_Seleccion, which is no row to look for afterwards.
  const TElementoGPS* elegido = seleccion >= 0 ? elemento : nullptr;
  // The addresses are compared later and never followed, because the command may delete the
  // elements behind them.
  std::unordered_set<const TElementoGPS*> antes;
  for (int i = 0; i < filas.Count(); ++i) antes.insert(filas.At(i));
  if (elemento == nullptr) servicios_.Ejecuta_Comando(id);
  else servicios_.Comando_Elemento(id, elemento);
  // The handler may have closed the dialog (a nested window ended it) or
  // changed the model under the rows: both are read again.
  if (dialogo_ == nullptr) return;
  // In this order: the rows from the model first, then the list view from the rows, with the new
  // selection worked out between the two.
  Rellena();
  Rellena_Lista(Fila_Tras_Comando(antes, elegido));
  dialogo_->FocusItem(kLista);
}

// A row the command added (a new waypoint, route, inserted copy); else the
// row the selected element moved to; else the same row (the next element
// when it was removed).
int TForm_Lista::Fila_Tras_Comando(const std::unordered_set<const TElementoGPS*>& antes,
                                   const TElementoGPS* elegido) const {
  // When several rows are new, the first in list order is taken.
  for (int i = 0; i < filas.Count(); ++i)
    if (antes.count(filas.At(i)) == 0) return i;
  for (int i = 0; elegido != nullptr && i < filas.Count(); ++i)
    if (filas.At(i) == elegido) return i;
  // With row 2 of 5 removed, the old row 3 is now at 2 and gets selected. With the last row
  // removed the index is past the end, and Rellena_Lista selects nothing.
  return seleccion;
}

void TForm_Lista::Notificacion(const platform::NotifyHeader& n) {
  if (n.id != kLista) return;
  if (n.code == platform::kGestureHold) {
    TVectorComandas lista;
    Comandos(lista);
    // A chooser gives no commands, so holding a row opens no menu there.
    if (lista.Count() == 0) return;
    // Kept in the form and not in a local, so the menu lasts beyond this call.
    menu_ = servicios_.Construye_Menu(lista);
    const auto& nota = reinterpret_cast<const platform::ListViewNotify&>(n);
    platform::WindowSystem& ws = dialogo_->Windows();
    platform::TrackPopupMenu(ws, menu_, 0, ws.ClientToScreen(dialogo_->Item(kLista), nota.point),
                             dialogo_->Handle());
  } else if (n.code == platform::kNotifyDoubleClick) {
    // In a form that accepts, the double tap stands for OK; in the others it runs the default
    // command of the same items the context menu shows.
    if (acepta) {
      Acepta_Seleccion();
      return;
    }
    TVectorComandas lista;
    Comandos(lista);
    const int id = lista.Busca_Seleccionado();
    // A negative id means the items have no default, and the tap does nothing.
    if (id >= 0) Comando(id);
  }
}

intptr_t TForm_Lista::Procedimiento(Dialog& d, Message& m) {
  switch (m.code) {
    case platform::kMsgInitDialog:
      Abre(d);
      return 1;
    case platform::kMsgNotify: {
      const auto& nota = *reinterpret_cast<const platform::NotifyHeader*>(m.lparam);
      // Of the notices, the double tap is the one that runs a command straight away, so the others
      // skip the cost of copying the visible texts.
      if (nota.code != platform::kNotifyDoubleClick) {
        Notificacion(nota);
        return 0;
      }
      TFilasCongeladas congeladas(*this);
      Notificacion(nota);
      return 0;
    }
    case platform::kMsgDrawItem: {
      const auto& item = *reinterpret_cast<const platform::DrawItem*>(m.lparam);
      if (item.id != kSube && item.id != kBaja) return 0;
      DrawArrowButton(item, item.id == kSube);
      return 1;
    }
    case platform::kMsgCommand: {
      // Lives until the return below, so the rows stay frozen through whatever the command opens.
      TFilasCongeladas congeladas(*this);
      switch (const int id = platform::CommandId(m)) {
        case platform::kIdOk: Acepta_Seleccion(); return 1;
        case platform::kIdCancel: Termina(2); return 1;
        case kSube: Mueve(-1); return 1;
        case kBaja: Mueve(+1); return 1;
        case kBotonExtra: Boton_Extra(); return 1;
        // An id that is none of the dialog's own buttons is taken for a viewer command.
        default: Comando(id); return 1;
      }
    }
    default:
      return 0;
  }
}

// Two fields give "Length: 12 km  Time: 3 h  ": the blanks follow the last field too.
void Texto_Campos_Elemento(TElementoGPS& elemento, DString& texto, const std::vector<int>& campos, bool corto) {
  texto.Clear();
  for (const int id : campos) {
    DString nombre;
    if (corto) Nombre_Corto_Campo(id, nombre);
    else Nombre_Campo(id, nombre);
    TValCampo valor;
    elemento.Retorna_Val_Campo_Global(id, valor, false, false);
    texto += nombre;
    texto += ": ";
    texto += valor.texto;
    texto += "  ";
  }
}
