/*
 * Loads an attribute table, gives each column a field id and a kind, and reads, extends and saves
 * its records. campos_ and tipos_ run parallel to the table's columns, so lookups by field id go
 * through Columna to an index that serves all three. Saving has two stages: Prepara_Guardado
 * writes a temporary file, then either Pon_En_Su_Sitio finishes the job, or Cede_Guardado hands
 * the file over and Relee_Guardado follows. While temporal_ is not empty, this object must delete
 * that file, which Descarta does.
 */
#include "vector/shapes_dbf.h"

#include "core/filenames.h"
#include "elements/campos.h"
#include "platform/files.h"

namespace {

// The property file of a table: its own (.prt beside it), else "default.prt"
// in its folder; the extension's case as the folder has it.
bool Lee_Propiedades(const char* tabla, TPropiedadesCapaDBF& propiedades) {
  const DString carpeta = DirectoryOf(tabla);
  DString propio = FileTitleOf(tabla);
  propio.Append(".PRT");
  // The table's own file goes first; if it is missing or cannot be read, the folder's default gets
  // its turn.
  for (const char* nombre : {propio.Text(), "default.PRT"}) {
    const DString hallado = FindInFolderNoCase(carpeta.Text(), nombre);
    if (!hallado.IsEmpty() && propiedades.Lee(hallado.Text())) return true;
  }
  return false;
}

}  // namespace

TShapesDBFParser::TShapesDBFParser(TElementoGPS* padre) : TElementoGPS(kTipoShapesDBF, padre) {}

TShapesDBFParser::~TShapesDBFParser() {
  Descarta();
  if (tabla_) tabla_->CloseDbf();
}

bool TShapesDBFParser::Lee(const char* fichero, DString& error, TMonitorProc* /*monitor*/) {
  // What a save interrupted while writing the table left beside it.
  if (const std::string real = platform::SaveTargetNarrow(fichero); !real.empty())
    platform::DeleteFileNarrow((real + ".$$$").c_str());
  // Emptied before the table is opened, so a failed read leaves no columns or properties of the
  // previous table behind.
  campos_.clear();
  tipos_.clear();
  propiedades_.reset();
  tabla_ = std::make_unique<TParserDBF>();
  if (!tabla_->ReadDbfHeader(fichero, error)) {
    tabla_.reset();
    return false;
  }
  Pon_Nombre(fichero);
  propiedades_ = std::make_unique<TPropiedadesCapaDBF>();
  // A null propiedades_ stands for "no property file" in the tests below.
  if (!Lee_Propiedades(fichero, *propiedades_)) propiedades_.reset();
  for (int c = 0; c < tabla_->Num_Campos(); ++c) {
    const TCampoDBF& campo = *tabla_->Campo(c);
    int tipo = campo.Es_Numerico() ? kCampoNumero121 : kCampoTexto;
    if (propiedades_) {
      const TDatoAuxCampoDBF* d = propiedades_->Dato_Columna(campo.nombre);
      // A list of items outranks the column's own type: a numeric or a text column becomes
      // enumerated alike.
      if (d != nullptr && !d->items.empty()) tipo = kCampoNumero120;
    }
    DString nombre("ShapesDBF::");
    nombre.Append(campo.nombre);
    // The kind stays with this table: another table's column of the same name
    // may hold something else.
    const int id = Registra_Campo(nombre.Text(), campo.nombre.Text(), kCampoTexto);
    // Both vectors grow once per column, in step, so index c means the same column in campos_,
    // tipos_ and tabla_.
    campos_.push_back(id);
    tipos_.push_back(tipo);
    if (propiedades_) propiedades_->Asigna_Id(campo.nombre, id);
  }
  // Has to follow the loop, since it takes the id of the chosen column from campos_.
  Nombra_Por_Columna();
  return true;
}

// A table whose places have a column called so (NAME, NOMBRE, NOM in any case)
// names them without a property file, as if one bound it; a property file that
// binds a name or a route number holds.
void TShapesDBFParser::Nombra_Por_Columna() {
  if (propiedades_ && !(propiedades_->nombre.columna.IsEmpty() && propiedades_->num_ruta.columna.IsEmpty())) return;
  // The names form the outer loop, so their order decides and not the table's: with columns NOM,
  // NAME the second one is bound.
  for (const char* nombre : {"NAME", "NOMBRE", "NOM"})
    for (int c = 0; c < tabla_->Num_Campos(); ++c) {
      const TCampoDBF& campo = *tabla_->Campo(c);
      DString columna = campo.nombre;
      // Trimmed for the comparison only; the binding below keeps the column's name as the table
      // has it.
      columna.Trim();
      if (campo.tipo != 'C' || !columna.EqualsNoCase(nombre)) continue;
      if (!propiedades_) propiedades_ = std::make_unique<TPropiedadesCapaDBF>();
      propiedades_->nombre.columna = campo.nombre;
      propiedades_->nombre.id_campo = campos_[static_cast<size_t>(c)];
      return;
    }
}

int TShapesDBFParser::Num_Registros() const { return tabla_ ? tabla_->DbfRecordCount() : -1; }

int TShapesDBFParser::Columna(int id_campo) const {
  // The first match wins if two columns carry the same id.
  for (size_t c = 0; c < campos_.size(); ++c)
    if (campos_[c] == id_campo) return static_cast<int>(c);
  return -1;
}

int TShapesDBFParser::Tipo_Campo(int id_campo) const {
  const int c = Columna(id_campo);
  return c < 0 ? -1 : tipos_[static_cast<size_t>(c)];
}

bool TShapesDBFParser::Lee_Valor(int registro, int id_campo, DString& texto) const {
  texto.Clear();
  const int c = id_campo < 0 ? -1 : Columna(id_campo);
  return c >= 0 && tabla_ && tabla_->ReadDbfField(registro, c, texto);
}

bool TShapesDBFParser::Asigna_Registro(int registro, TDatosShapeDBF& datos) {
  if (!tabla_) return false;
  datos.Pon_Binder(this, registro);
  return true;
}

int TShapesDBFParser::Asigna_o_Anyade_Registro(TDatosShapeDBF& datos, int registro) {
  if (!tabla_ || registro < 0) return -1;
  // The count grows to cover the index: with 5 records, index 8 asks for 9, so records 5 to 7 come
  // into being too.
  if (registro >= tabla_->DbfRecordCount() && !tabla_->SetDbfRecordCount(registro + 1)) return -1;
  datos.Pon_Binder(this, registro);
  return registro;
}

bool TShapesDBFParser::Tiene_Atributos_Estilo() const {
  const TPropiedadesCapaDBF* p = propiedades_.get();
  // Tests field ids, and Nombra_Por_Columna may set the one for the name, so a table without a
  // property file can also answer true.
  return p != nullptr && (p->id_color >= 0 || p->id_color2 >= 0 || p->id_icono >= 0 || p->sentido.id_campo >= 0 ||
                          p->nombre.id_campo >= 0 || p->capa.id_campo >= 0);
}

std::unique_ptr<TDatosShapeDBF> TShapesDBFParser::Anyade_Fila() {
  auto datos = std::make_unique<TDatosShapeDBF>();
  // The current count is the index just past the end, which makes the call extend the table by
  // one: with 7 records the new one is number 7.
  if (!tabla_ || Asigna_o_Anyade_Registro(*datos, tabla_->DbfRecordCount()) < 0) return nullptr;
  return datos;
}

bool TShapesDBFParser::Prepara_Guardado(const char* fichero, const std::vector<int>& orden, DString& error) {
  // An earlier save still pending is dropped first; its temporary file would otherwise be
  // forgotten when temporal_ is overwritten.
  Descarta();
  if (!tabla_) {
    error = "The map has no attribute table to save";
    return false;
  }
  const std::string real = platform::SaveTargetNarrow(fichero);
  if (real.empty()) {
    error.Format("%s: the link leads to no file", fichero);
    return false;
  }
  destino_ = real.c_str();
  // "a.dbf" is written as "a.dbf.$$$" in the same folder; Lee deletes a leftover of that same
  // name.
  temporal_ = destino_;
  temporal_.Append(".$$$");
  if (tabla_->WriteDbfTable(temporal_.Text(), orden, error, destino_.Text())) return true;
  Descarta();
  return false;
}

bool TShapesDBFParser::Pon_En_Su_Sitio(DString& error) {
  if (temporal_.IsEmpty() || !platform::ReplaceFileNarrow(temporal_.Text(), destino_.Text())) {
    // The message is built before Descarta, which clears destino_.
    error.Format("%s: the saved table could not be put in place", destino_.Text());
    Descarta();
    return false;
  }
  temporal_.Clear();
  return Relee_Guardado(error);
}

platform::FileReplacement TShapesDBFParser::Cede_Guardado() {
  platform::FileReplacement cedido{temporal_.Text(), destino_.Text()};
  // Only temporal_ is cleared: destino_ stays because Relee_Guardado needs it to find the file.
  temporal_.Clear();
  return cedido;
}

bool TShapesDBFParser::Relee_Guardado(DString& error) {
  const DString fichero = destino_;
  destino_.Clear();
  // campos_ and tipos_ are not rebuilt, so this relies on the saved table having the same columns
  // in the same order.
  if (!tabla_->ReadDbfHeader(fichero.Text(), error)) return false;
  Pon_Nombre(fichero.Text());
  return true;
}

// Does nothing when no save is pending, so the destructor and the failure paths can call it
// without asking.
void TShapesDBFParser::Descarta() {
  if (!temporal_.IsEmpty()) platform::DeleteFileNarrow(temporal_.Text());
  temporal_.Clear();
  destino_.Clear();
}
