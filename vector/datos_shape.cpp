/*
 * Gives a polyline what its table row says about it (colours, icon, name, layer, direction), and
 * lists, reads and edits the row's fields. The binder finds columns and reads their text; its
 * property entries tell which field plays which role and how stored keys map to items. Field edits
 * go through Asigna_Val_Campo_Texto, which stamps the row's date after a successful write; the
 * area and the date go straight to the table. Without a binder nothing is read or written.
 */
#include "vector/datos_shape.h"

#include "core/report.h"
#include "core/temps.h"
#include "elements/campos.h"
#include "elements/valcampo.h"
#include "vector/shapes_dbf.h"

namespace {

const TPropiedadesCapaDBF* Propiedades(const TShapesDBFParser* b) { return b ? b->Propiedades() : nullptr; }

// The property entry of a field of the binder's table; null when none.
const TDatoAuxCampoDBF* Dato(const TShapesDBFParser* b, int campo) {
  const TPropiedadesCapaDBF* p = Propiedades(b);
  return p ? p->Dato_Campo(campo) : nullptr;
}

}  // namespace

// Relation 0 looks in the first colour column and list, any other value in the second pair. On
// false, color keeps the caller's value.
bool TDatosShapeDBF::Color_DBF(int relacion, uint32_t& color) {
  const TPropiedadesCapaDBF* p = Propiedades(binder_);
  DString valor;
  if (p == nullptr || !binder_->Lee_Valor(indice_, relacion == 0 ? p->id_color : p->id_color2, valor)) return false;
  int c = 0;
  if (!TPropiedadesCapaDBF::Busca_Color(relacion == 0 ? p->colores : p->colores2, valor, c)) return false;
  color = static_cast<uint32_t>(c);
  return true;
}

bool TDatosShapeDBF::Icono_DBF(DString& nombre) {
  const TPropiedadesCapaDBF* p = Propiedades(binder_);
  DString valor;
  return p != nullptr && binder_->Lee_Valor(indice_, p->id_icono, valor) &&
         TPropiedadesCapaDBF::Busca_Icono(p->iconos, valor, nombre);
}

bool TDatosShapeDBF::Nombre_DBF(DString& nombre) {
  const TPropiedadesCapaDBF* p = Propiedades(binder_);
  if (p == nullptr) return false;
  // An empty name counts as missing, and the route number is read over it; that second value is
  // accepted even when empty.
  if (binder_->Lee_Valor(indice_, p->nombre.id_campo, nombre) && !nombre.IsEmpty()) return true;
  return binder_->Lee_Valor(indice_, p->num_ruta.id_campo, nombre);
}

bool TDatosShapeDBF::Capa_DBF(int& capa) {
  const TPropiedadesCapaDBF* p = Propiedades(binder_);
  DString valor;
  if (p == nullptr || !binder_->Lee_Valor(indice_, p->capa.id_campo, valor)) return false;
  capa = valor.ToInt();
  return true;
}

bool TDatosShapeDBF::Sentido_DBF(int& sentido) {
  const TPropiedadesCapaDBF* p = Propiedades(binder_);
  DString valor;
  if (p == nullptr || !binder_->Lee_Valor(indice_, p->sentido.id_campo, valor)) return false;
  p->sentido.Aplica(valor);
  sentido = valor.ToInt();
  return true;
}

void TDatosShapeDBF::Sella_Fecha() {
  const TPropiedadesCapaDBF* p = Propiedades(binder_);
  const int columna = p ? binder_->Columna(p->id_fecha) : -1;
  if (columna < 0) return;
  TTempsUTC ahora;
  ahora.SetNow();
  DString fecha;
  // A date column holds the date as eight digits; a text column gets it readable.
  if (binder_->Tabla()->Campo(columna)->tipo == 'D') fecha.Format("%04d%02d%02d", ahora.year, ahora.month, ahora.day);
  else fecha.Format("%d-%02d-%02d", ahora.year, ahora.month, ahora.day);
  // Written straight to the table, because Asigna_Val_Campo_Texto calls this method after its own
  // write and the two would recurse without end.
  binder_->Tabla()->WriteDbfField(indice_, columna, fecha.Text());
}

void TDatosShapeDBF::Pon_Area(double metros2) {
  const TPropiedadesCapaDBF* p = Propiedades(binder_);
  if (p == nullptr) return;
  // The date is stamped before the area column is looked up, so a table without one still records
  // the change. 25000 square metres are stored as 2.500.
  Sella_Fecha();
  const int columna = binder_->Columna(p->id_area);
  if (columna < 0) return;
  DString hectareas;
  hectareas.Format("%.3f", metros2 * 0.0001);
  binder_->Tabla()->WriteDbfField(indice_, columna, hectareas.Text());
}

// Only fields the source row lists are copied, so its hidden columns stay behind, and a field this
// table lacks is skipped. An enumerated value travels as its item index and is stored as this
// table's key for that index.
void TDatosShapeDBF::Copia_Valores(const TDatosShapeDBF& otro) {
  auto& fuente = const_cast<TDatosShapeDBF&>(otro);
  TListaCampos lista;
  fuente.Anyade_Campos(lista);
  for (int i = 0; i < lista.Count(); ++i) {
    const int campo = lista.At(i)->id;
    TValCampo valor;
    if (fuente.Retorna_Val_Campo(campo, valor)) Asigna_Val_Campo_Texto(campo, valor.texto.Text(), valor.valor);
  }
}

// Hidden columns are included. In an enumerated column the 0 picks the first item, so that item's
// key is stored.
void TDatosShapeDBF::Vacia() {
  if (binder_ == nullptr) return;
  for (int campo : binder_->Campos()) Asigna_Val_Campo_Texto(campo, "", 0);
}

void TDatosShapeDBF::Anyade_Campos(TListaCampos& lista) {
  if (binder_ == nullptr) return;
  // A column without a property entry is listed unconditionally. One with a condition shows only
  // while another column of the row holds the wanted text, so an edit can change the list.
  for (int campo : binder_->Campos()) {
    const TDatoAuxCampoDBF* d = Dato(binder_, campo);
    if (d != nullptr) {
      if (!d->visible) continue;
      DString valor;
      if (d->id_condicion >= 0 &&
          (!binder_->Lee_Valor(indice_, d->id_condicion, valor) || !valor.EqualsNoCase(d->valor_condicion)))
        continue;
    }
    Anyade_Campo(lista, campo);
  }
}

bool TDatosShapeDBF::Retorna_Val_Campo(int campo, TValCampo& v) {
  // The kind is this table's column's: a column of the same name in another
  // table may hold numbers where this one holds text.
  const int tipo = binder_ ? binder_->Tipo_Campo(campo) : -1;
  if (tipo < 0) return false;
  binder_->Lee_Valor(indice_, campo, v.texto);
  if (tipo == kCampoNumero121) {
    v.valor = v.texto.ToDouble();
    return true;
  }
  const TDatoAuxCampoDBF* d = Dato(binder_, campo);
  if (tipo != kCampoNumero120 || d == nullptr) return true;
  int n = v.texto.ToInt();
  // Turns the stored key into its item's index: with keys A, B and C, the text b gives 1. For a
  // repeated key the last index wins.
  for (size_t i = 0; i < d->items.size(); ++i)
    if (d->items[i].clave.EqualsNoCase(v.texto)) n = static_cast<int>(i);
  v.valor = n;
  // A value that names no item shows its number.
  v.texto.Clear();
  if (n >= 0 && n < static_cast<int>(d->items.size())) v.texto = d->items[static_cast<size_t>(n)].texto;
  else v.texto.AppendInt(n);
  return true;
}

void TDatosShapeDBF::Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) {
  const int columna = binder_ ? binder_->Columna(campo) : -1;
  if (columna < 0) return;
  const TDatoAuxCampoDBF* d = Dato(binder_, campo);
  DString valor(texto);
  if (d != nullptr && !d->items.empty()) {
    // An enumerated column stores the key of the chosen item.
    const int n = static_cast<int>(numero + 0.001);
    // The number picks the item and the text is ignored: 2.9995 becomes 3 and stores the key at
    // index 3, or the number 3 itself when there are only three items.
    if (n >= 0 && n < static_cast<int>(d->items.size())) valor = d->items[static_cast<size_t>(n)].clave;
    else valor.Format("%d", n);
  }
  if (!binder_->Tabla()->WriteDbfField(indice_, columna, valor.Text())) {
    ReportProgress(kAvisoValorNoEscrito, binder_->Tabla()->Error(), kReportError);
    return;
  }
  Sella_Fecha();
}

bool TDatosShapeDBF::Es_Campo_Editable(int campo) {
  if (binder_ != nullptr && binder_->Columna(campo) >= 0 && !binder_->Tabla()->Se_Puede_Escribir()) return false;
  const TDatoAuxCampoDBF* d = Dato(binder_, campo);
  return d == nullptr || d->editable;
}

// Each option's value is the item index that Asigna_Val_Campo_Texto expects back. A single item is
// still added, though the answer is then false.
bool TDatosShapeDBF::Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) {
  const TDatoAuxCampoDBF* d = Dato(binder_, campo);
  if (d == nullptr) return false;
  for (size_t i = 0; i < d->items.size(); ++i)
    opciones.Insert(new TValCampo(static_cast<double>(i), d->items[i].texto.Text()));
  return d->items.size() > 1;
}
