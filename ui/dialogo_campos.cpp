// Dialog 143: the data fields of an element, edited in place.
#include "ui/dialogo_campos.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/datos_tarvolin.h"
#include "core/containers.h"
#include "core/filenames.h"
#include "elements/campos.h"
#include "elements/elemento_gps.h"
#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "geodesy/puntos.h"
#include "graphics/canvas.h"
#include "graphics/dib_girable.h"
#include "graphics/idc_var.h"
#include "graphics/rgb565.h"
#include "graphics/symbol_cache.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/list_view.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_color.h"
#include "ui/dialogo_coordenadas.h"
#include "ui/dialogo_modal.h"
#include "ui/dialogos_simples.h"
#include "ui/fin_al_quitar.h"
#include "ui/hoja_baliza.h"
#include "ui/pinta_idc.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

constexpr int kLista = 1045, kOpciones = 1018, kBoton = 1012;
constexpr int kSiguiente = 1164, kAnterior = 1165, kPosicion = 1166;
constexpr int kCampoAdjuntos = 717;
constexpr int kImagenEditable = 9, kImagenFija = 8;
// The background of the list's text: a light grey, 190 in each channel.
constexpr uint32_t kFondoTexto = 12500670;
// A track whose security record must not change unseen.
constexpr int kSeguridadProtegida = 2;

// The captions left empty are filled in by Inicia. The places of the list and the hidden combo are
// only starting values: the size message moves the list, and Muestra_Opciones puts the combo over
// the cell being edited.
platform::DialogTemplate Plantilla_Campos() {
  platform::DialogTemplate t{143, "", {0, 0, 236, 280}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kButton, kAnterior, {4, 2, 30, 22}, "<"},
                {ControlKind::kStatic, kPosicion, {34, 4, 96, 22}, "", platform::kStaticCenter},
                {ControlKind::kButton, kSiguiente, {100, 2, 126, 22}, ">"},
                {ControlKind::kButton, kBoton, {132, 2, 232, 22}, ""},
                {ControlKind::kListView, kLista, {3, 25, 233, 247}, "", platform::kListFullRowSelect},
                {ControlKind::kComboList, kOpciones, {0, 0, 100, 20}, "", platform::kControlHidden}};
  Anyade_Ok_Cancel(t, 280);
  return t;
}

// The dialog's state: the element shown and the row being edited.
class TEditorCampos {
 public:
  // selecciona and fin are kept by reference and must outlive the editor; elemento must not be
  // null.
  TEditorCampos(TElementoGPS* elemento, TDatos_Tarvolin* modelo, const TSeleccionaElemento& selecciona,
                TFinAlQuitar& fin)
      : elemento_(elemento), modelo_(modelo), selecciona_(selecciona), fin_(fin) {}

  intptr_t Procedimiento(Dialog& d, Message& m);

 private:
  void Inicia(Dialog& d);
  void Llena(Dialog& d, bool cabeceras);
  void Barra_Hermanos(Dialog& d);
  void Paso(Dialog& d, int desplazamiento);
  void Edita(Dialog& d, int fila);
  bool Confirma_Cambio();
  void Muestra_Opciones(Dialog& d, int fila, int seleccion);
  void Elige_Opcion(Dialog& d);
  void Asigna(Dialog& d, TValCampo& valor);
  void Edita_Adjuntos(Dialog& d, TValCampo& valor);
  // The list filled anew with the edited row selected; the edit ends.
  void Refresca(Dialog& d);
  void Fin_Edicion(Dialog& d);
  intptr_t Dibuja_Celda(Dialog& d, const platform::ListViewCustomDraw& cd);

  TElementoGPS* elemento_;
  TDatos_Tarvolin* modelo_;
  const TSeleccionaElemento& selecciona_;
  // Every dialog opened from a row may meet the element's end: its answer is
  // then written nowhere.
  TFinAlQuitar& fin_;
  // The choices of the field being edited, in the same order as the combo's entries, so a combo
  // position is also an index here.
  VectorP<TValCampo> opciones_{10, 100, true};
  // The row being edited, -1 when there is none. Elige_Opcion writes nothing while it is -1.
  int fila_ = -1;
  int campo_ = 0;
};

void TEditorCampos::Inicia(Dialog& d) {
  d.SetCaption(Texto_Sin_Ampersand("Vuelos", 6));
  d.SetItemText(kBoton, Texto_Dialogo("Vuelos", 21));
  d.SetItemText(platform::kIdOk, Texto_Dialogo("Windows", 0));
  // Every edit is already in the element: this button closes, it undoes nothing.
  d.SetItemText(platform::kIdCancel, Texto_Dialogo("Windows", 4));
  d.ShowDoneButton(true);
  d.ShowItem(kOpciones, false);
  Llena(d, true);
  fila_ = -1;
}

// Fills the list from the element. The columns are made once, with cabeceras true on opening;
// later refills replace only the rows, as otherwise two more columns would be added each time.
void TEditorCampos::Llena(Dialog& d, bool cabeceras) {
  platform::ListView* lista = d.Control<platform::ListView>(kLista);
  TListaCampos campos;
  elemento_->Retorna_Lista_Campos(campos);
  Expande_Grupos_Campos(campos);
  lista->SetFullRowSelect(true);
  lista->DeleteAllItems();
  lista->SetTextBackground(Rgb565(kFondoTexto));
  if (cabeceras) {
    lista->InsertColumn(0, "", 120 * d.Scale());
    lista->InsertColumn(1, "", 300 * d.Scale());
  }
  for (int i = 0; i < campos.Count(); ++i) {
    const TDatosCampo* c = campos.Get(i);
    if (c == nullptr || c->subcampos != nullptr) continue;  // a group: its members follow
    DString nombre;
    Nombre_Campo(c->id, nombre);
    // Groups are skipped, so a row number is not an index into campos. The field's id goes with
    // the row as its parameter, and Edita and Dibuja_Celda find the field by it.
    const int fila = lista->InsertItem(lista->ItemCount(), nombre.Text(),
                                       elemento_->Es_Campo_Editable(c->id) ? kImagenEditable : kImagenFija, c->id);
    TValCampo valor;
    elemento_->Retorna_Val_Campo_Global(c->id, valor, false, true);
    lista->SetItemText(fila, 1, valor.texto.Text());
  }
  Barra_Hermanos(d);
}

// Shows the place among the parent's children, counted from 1: the third of five reads "3/5". With
// no parent, fewer than two children or an element not among them, the position and both buttons
// are hidden.
void TEditorCampos::Barra_Hermanos(Dialog& d) {
  TListaElementos hermanos;
  if (elemento_->Padre() != nullptr) elemento_->Padre()->Anyade_Hijos(hermanos, 0);
  const int n = hermanos.Count();
  const int i = hermanos.IndexOf(elemento_);
  const bool barra = n >= 2 && i >= 0;
  for (int id : {kPosicion, kAnterior, kSiguiente}) d.ShowItem(id, barra);
  if (!barra) return;
  d.SetItemText(kPosicion, std::to_string(i + 1) + "/" + std::to_string(n));
  d.EnableItem(kAnterior, i > 0);
  d.EnableItem(kSiguiente, i < n - 1);
}

// Moves to a sibling without wrapping round at the ends. The siblings are asked for anew, since
// they may have changed after the buttons were last set.
void TEditorCampos::Paso(Dialog& d, int desplazamiento) {
  TListaElementos hermanos;
  if (elemento_->Padre() == nullptr) return;
  elemento_->Padre()->Anyade_Hijos(hermanos, 0);
  const int i = hermanos.IndexOf(elemento_) + desplazamiento;
  // The absent element has its own test: its index of -1 plus a step of 1 gives 0, which would
  // pass the range test and jump to the first sibling.
  if (hermanos.IndexOf(elemento_) < 0 || i < 0 || i >= hermanos.Count()) return;
  // The open edit ends before the element changes, so that a choice made for the old one cannot be
  // written into the new one. The watch in fin_ then moves along with elemento_, for it must be on
  // the element shown.
  Fin_Edicion(d);
  elemento_ = hermanos.Get(i);
  fin_.Muestra(elemento_);
  if (selecciona_) selecciona_(elemento_);
  Llena(d, false);
}

// Only an element in the protected state needs an answer. A track is put to the model; any other
// kind in that state is refused.
bool TEditorCampos::Confirma_Cambio() {
  if (elemento_->Estado_Seguridad() != kSeguridadProtegida) return true;
  TVolGPS* track = elemento_->Tipo() == kTipoTrack ? static_cast<TVolGPS*>(elemento_) : nullptr;
  // Without the model nobody can be asked: a secured track stays as it is.
  return track != nullptr && modelo_ != nullptr && modelo_->Confirma_Track(*track, 1);
}

// Starts the edit of a row in the way its field's type asks for. The dialog branches have their
// answer when they return and go on to Asigna at the end. The branches with choices only open the
// combo and leave, and Elige_Opcion stores the value later.
void TEditorCampos::Edita(Dialog& d, int fila) {
  platform::ListView* lista = d.Control<platform::ListView>(kLista);
  if (fila < 0 || fila >= lista->ItemCount()) return;
  const int campo = static_cast<int>(lista->ItemParam(fila));
  // The order matters: the confirmation may let the element be removed while it waits, so Quitado
  // is asked after it and before the element is touched again. Each dialog below is followed by
  // the same test.
  if (!elemento_->Es_Campo_Editable(campo) || !Confirma_Cambio() || fin_.Quitado()) return;
  TValCampo valor;
  elemento_->Retorna_Val_Campo_Global(campo, valor, true, false);
  fila_ = fila;
  campo_ = campo;
  // The choices of the previous field must go first: the two-valued field below appends its
  // entries and relies on their being at positions 0 and 1.
  opciones_.Clear(true);
  const int tipo = Tipo_Valor_Campo(campo);
  // The attachment list is edited by its own dialog and handed over as an
  // object, never typed: a text would empty it.
  if (campo == kCampoAdjuntos) {
    Edita_Adjuntos(d, valor);
    return;
  }
  if (tipo == kCampoColor) {
    // The colour is handed over both as a number and as decimal text, so that the two parts of the
    // value agree.
    int color = valor.Valor_Entero();
    if (!Dialogo_Color(color, nullptr) || fin_.Quitado()) return;
    valor.valor = color;
    valor.texto.Clear();
    valor.texto.AppendInt(color);
  } else if (tipo == kCampoFechaHora && valor.objeto != nullptr) {
    // A position: the coordinate entry's answer is written into the element itself.
    TPuntoCoord posicion = *static_cast<TPuntoCoord*>(valor.objeto);
    if (!Dialogo_Coordenadas(posicion, modelo_) || fin_.Quitado()) return;
    *static_cast<TPuntoCoord*>(valor.objeto) = posicion;
  } else if ((tipo == kCampoIcono || tipo == kCampoNumero120) && elemento_->Retorna_Opciones_Campo(campo, opciones_) &&
             opciones_.Count() > 0) {
    // The value may be held as a path while the choices are titles, so both forms are compared and
    // the first match wins. Without a match the combo opens with -1, nothing selected.
    int seleccion = -1;
    const DString actual = FileTitleOf(valor.texto.Text());
    for (int i = 0; i < opciones_.Count() && seleccion < 0; ++i)
      if (opciones_.Get(i)->texto == valor.texto || opciones_.Get(i)->texto == actual) seleccion = i;
    Muestra_Opciones(d, fila, seleccion);
    return;
  } else if (tipo == kCampoSiNo) {
    // Position and value are the same number here, 0 for the first entry and 1 for the second;
    // Elige_Opcion stores the position. Changing the order would swap the two answers.
    opciones_.Insert(new TValCampo(0, Texto_Sin_Ampersand("Windows", 8).c_str()));
    opciones_.Insert(new TValCampo(1, Texto_Sin_Ampersand("Windows", 7).c_str()));
    Muestra_Opciones(d, fila, valor.valor != 0 ? 1 : 0);
    return;
  } else {
    DString nombre;
    Nombre_Campo(campo, nombre);
    // The entry starts from the text shown in the cell. What is typed is stored as text and as
    // number, so "12.5" also gives 12.5.
    DString texto = lista->ItemText(fila, 1).c_str();
    if (!InputTextDialog(nombre.Text(), Texto_Dialogo("ZarerADE", 1).c_str(), texto) || fin_.Quitado()) return;
    valor.texto = texto;
    valor.valor = texto.ToDouble();
  }
  Asigna(d, valor);
}

// The rows are read back from the element afterwards, so the list shows what it holds and not what
// was entered.
void TEditorCampos::Asigna(Dialog& d, TValCampo& valor) {
  elemento_->Asigna_Val_Campo(campo_, valor);
  Refresca(d);
}

// The refill deletes every row and the selection with them, so the row is selected again.
void TEditorCampos::Refresca(Dialog& d) {
  const int fila = fila_;
  Llena(d, false);
  d.Control<platform::ListView>(kLista)->Select(fila);
  fila_ = -1;
}

// The dialog may edit the element's list in place or put a new one in lista; comparing it with
// antes tells which. A list edited in place needs no assignment, only the refill.
void TEditorCampos::Edita_Adjuntos(Dialog& d, TValCampo& valor) {
  TVecFitxCont* antes = static_cast<TVecFitxCont*>(valor.objeto);
  TVecFitxCont* lista = antes;
  Dialogo_Adjuntos(lista, elemento_, modelo_);
  if (fin_.Quitado()) {
    // With the element gone, only a list made by the dialog is still ours to delete. The old
    // pointer belonged to the element and is not touched.
    if (lista != antes) delete lista;
    return;
  }
  if (lista != antes) {
    // The list the dialog made for the first attachment goes to the element.
    valor.objeto = lista;
    // A true answer means the element has taken the new list over; on false it is still ours and
    // would leak.
    if (!elemento_->Asigna_Val_Campo(campo_, valor)) delete lista;
  }
  Refresca(d);
}

// Opens the combo over the value cell and returns at once. The choice comes later as a command
// message, and the edit ends when the list gets the focus back.
void TEditorCampos::Muestra_Opciones(Dialog& d, int fila, int seleccion) {
  platform::ComboBox* combo = d.Control<platform::ComboBox>(kOpciones);
  combo->ResetContent();
  for (int i = 0; i < opciones_.Count(); ++i) combo->AddString(opciones_.Get(i)->texto.Text());
  combo->SetCurSel(seleccion);
  // Over the value cell of the row, inside the list.
  const platform::ListView* lista = d.Control<platform::ListView>(kLista);
  // The cell's rectangle counts from the list's corner, so the list's own place is added: a cell
  // at 120 in a list at 3 puts the combo at 123.
  const platform::Rect celda = lista->SubItemRect(fila, 1);
  const platform::Rect sitio = d.Windows().WindowRect(d.Item(kLista));
  d.MoveItem(kOpciones, {sitio.left + celda.left, sitio.top + celda.top, sitio.left + celda.right,
                         sitio.top + celda.bottom});
  d.ShowItem(kOpciones, true);
  // The focus goes to the combo once it is visible. Its later return to the list sends the
  // notification that calls Fin_Edicion.
  d.FocusItem(kOpciones);
}

// Stores the choice at each change of selection, with no confirmation. The combo stays open and
// fila_ is kept, so the user can go on to another entry; for that reason only this cell is
// rewritten and the list is not refilled.
void TEditorCampos::Elige_Opcion(Dialog& d) {
  const int i = d.Control<platform::ComboBox>(kOpciones)->CurSel();
  // Drops a change that comes after the edit has ended, or with nothing selected.
  if (fila_ < 0 || i < 0 || i >= opciones_.Count()) return;
  TValCampo valor;
  valor.valor = Tipo_Valor_Campo(campo_) == kCampoSiNo ? i : opciones_.Get(i)->valor;
  valor.texto = opciones_.Get(i)->texto;
  // The element is given "0" or "1" as text, not the translated word that the combo shows.
  if (Tipo_Valor_Campo(campo_) == kCampoSiNo) {
    valor.texto.Clear();
    valor.texto.AppendInt(i);
  }
  elemento_->Asigna_Val_Campo(campo_, valor);
  // Read back in its display form, as Llena does, or the cell would show the bare number just
  // stored.
  TValCampo nuevo;
  elemento_->Retorna_Val_Campo_Global(campo_, nuevo, false, true);
  d.Control<platform::ListView>(kLista)->SetItemText(fila_, 1, nuevo.texto.Text());
}

// Nothing has to be saved or undone here, since Elige_Opcion has stored each choice already.
void TEditorCampos::Fin_Edicion(Dialog& d) {
  d.ShowItem(kOpciones, false);
  fila_ = -1;
}

// A symbol cell: the background colour, the symbol's picture at the left (no
// taller than the cell, its proportions kept) and the file's title beside it.
void Pinta_Simbolo(const platform::PaintContext& pc, const platform::Rect& celda, const DString& fichero, int escala) {
  Pinta_Con_IDC(pc, celda, Rgb565(kFondoTexto), escala, [&](IDCdir& dc, int ancho, int alto) {
    int x = 2 * escala;
    if (TDibIGGirable* simbolo = Busca_o_Carga_Simbolo(fichero.Text())) {
      const int w0 = simbolo->GetWidth(), h0 = simbolo->GetHeight();
      // Shrinks a tall picture but never enlarges a small one: 48 by 32 in a cell 20 high becomes
      // 30 by 20, and at scale 1 the text then starts at 2 + 30 + 4 = 36. A picture of height 0
      // gets width 0 instead of a division by zero. Without a picture the text starts at 2.
      const int h = std::min(h0, alto), w = h0 > 0 ? w0 * h / h0 : 0;
      dc.DrawImage(RectI(x, (alto - h) / 2, x + w, (alto - h) / 2 + h), RectI(0, 0, w0, h0), simbolo);
      x += w + 4 * escala;
    }
    dc.CreateFont("Arial", 13 * escala, 400);
    dc.SetTextColor(TColorIG::Black);
    dc.SetBkMode(kBkTransparent);
    RectI texto(x, 0, ancho, alto);
    dc.DrawText(FileTitleOf(fichero.Text()).Text(), texto, kDtVCenter | kDtSingleLine);
    dc.RestoreFont();
  });
}

// The value cell of a colour field shows the colour itself, and that of a
// symbol field its picture, over the list's own painting of the row.
intptr_t TEditorCampos::Dibuja_Celda(Dialog& d, const platform::ListViewCustomDraw& cd) {
  // The first two stages only ask to be called again for each row and after its painting. The cell
  // is drawn in the last one, as the list's own text would otherwise cover it.
  if (cd.stage == platform::kDrawPrePaint || cd.stage == platform::kDrawItemPrePaint)
    return platform::kDrawNotifyItemDraw | platform::kDrawNotifyPostPaint;
  if (cd.stage != platform::kDrawItemPostPaint || cd.pc == nullptr) return platform::kDrawDefault;
  const int campo = static_cast<int>(cd.param);
  const platform::Rect celda = d.Control<platform::ListView>(kLista)->SubItemRect(cd.row, 1);
  if (Tipo_Valor_Campo(campo) == kCampoIcono) {
    TValCampo valor;
    elemento_->Retorna_Val_Campo_Global(campo, valor, false, false);
    Pinta_Simbolo(*cd.pc, celda, valor.texto, d.Scale());
    return platform::kDrawDefault;
  }
  if (Tipo_Valor_Campo(campo) != kCampoColor) return platform::kDrawDefault;
  TValCampo valor;
  // A word in place of a colour ("Transparent") stays as written.
  if (!elemento_->Retorna_Val_Campo_Global(campo, valor, true, false) || std::strncmp(valor.texto.Text(), "rgb=", 4) != 0)
    return platform::kDrawDefault;
  cd.pc->Fill(celda, Rgb565(static_cast<uint32_t>(valor.Valor_Entero())));
  return platform::kDrawDefault;
}

// Returns 1 for what it has handled. The 0 for the other commands, the closing buttons among them,
// leaves them to the dialog's own handling.
intptr_t TEditorCampos::Procedimiento(Dialog& d, Message& m) {
  switch (m.code) {
    case platform::kMsgInitDialog: Inicia(d); return 1;
    case platform::kMsgSize: {
      const platform::Rect r = d.ClientRect();
      const int s = d.Scale();
      // The list follows the window, keeping 25 units free above for the row of buttons. A client
      // area of 236 by 280 at scale 1 gives it 3 to 233 across and 25 to 272 down.
      d.MoveItem(kLista, {3 * s, 25 * s, r.Width() - 3 * s, r.Height() - 8 * s});
      return 0;
    }
    case platform::kMsgNotify: {
      // The record is read as a custom-draw one only after its code says so; the control's id is
      // tested first, because other controls notify too.
      const auto* n = reinterpret_cast<const platform::ListViewNotify*>(m.lparam);
      if (n == nullptr || n->header.id != kLista) return 0;
      if (n->header.code == platform::kNotifyCustomDraw)
        return Dibuja_Celda(d, *reinterpret_cast<const platform::ListViewCustomDraw*>(m.lparam));
      if (n->header.code == platform::kNotifyDoubleClick) Edita(d, n->row);
      else if (n->header.code == platform::kNotifySetFocus) Fin_Edicion(d);
      return 0;
    }
    case platform::kMsgCommand:
      switch (platform::CommandId(m)) {
        case kSiguiente: Paso(d, 1); return 1;
        case kAnterior: Paso(d, -1); return 1;
        case kOpciones:
          if (platform::CommandCode(m) == platform::kCommandSelChange) Elige_Opcion(d);
          return 1;
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace

// Runs the editor until it is closed. True means closed with OK while the element still exists.
// Edits are stored as they are made, so false does not mean that nothing changed. A null element
// opens no dialog.
bool Dialogo_Puntos_Track(TElementoGPS* elemento, TDatos_Tarvolin* modelo, const TSeleccionaElemento& selecciona) {
  if (elemento == nullptr) return false;
  // Another program's request may delete the element shown (or close what
  // holds it): the editor then ends, and no edit touches it again.
  TFinAlQuitar fin(modelo, elemento);
  TEditorCampos editor(elemento, modelo, selecciona, fin);
  // The wrapper from fin stands round the editor's procedure, so the end of the element can close
  // the dialog whichever sibling is shown by then.
  const int r = Ejecuta_Dialogo(Plantilla_Campos(),
                                fin.Dialogo([&](Dialog& d, Message& m) { return editor.Procedimiento(d, m); }));
  return r == platform::kIdOk && !fin.Quitado();
}
