#pragma once
// TShapesDBFParser: the attribute table of a shapefile (or a waypoint
// database) bound to the element model. Every column becomes the data field
// "ShapesDBF::" + its name; each feature keeps a TDatosShapeDBF that reads and
// writes its own record. Tables with a column of the same name share its field
// id, but each table keeps its own column's kind (Tipo_Campo): the program-wide
// registry of names holds every column as text. The layer property file beside the table (.prt, or
// "default.prt" in the same folder) says which columns are shown, editable and
// enumerated and which drive colours, symbols, names, layers and one-way flags;
// without a name bound there, a text column NAME, NOMBRE or NOM names the places.
#include <memory>
#include <vector>

#include "platform/file_set.h"
#include "elements/elemento_gps.h"
#include "vector/datos_shape.h"
#include "vector/parser_dbf.h"
#include "vector/propiedades_dbf.h"

class TShapesDBFParser : public TElementoGPS, public TTablaAtributos {
 public:
  explicit TShapesDBFParser(TElementoGPS* padre = nullptr);
  ~TShapesDBFParser() override;

  // Opens the table and its property file and registers the data fields.
  // False with the table's error text when the table cannot be read.
  bool Lee(const char* fichero, DString& error, TMonitorProc* monitor = nullptr) override;

  // Binds the feature's record to record `registro` of this table; false
  // when no table is open.
  bool Asigna_Registro(int registro, TDatosShapeDBF& datos);
  // The same, the table first extended when the record lies past its end.
  // The index, or -1 without table or for a negative index.
  int Asigna_o_Anyade_Registro(TDatosShapeDBF& datos, int registro);
  // The record count, -1 without table.
  int Num_Registros() const;
  // Whether the property file binds a colour, second colour, symbol, one-way,
  // name or layer column.
  bool Tiene_Atributos_Estilo() const;

  // A blank record appended (in memory) for a new polyline.
  std::unique_ptr<TDatosShapeDBF> Anyade_Fila() override;

  // Writes the table as `fichero`, its records in the order `orden` names
  // (-1: a blank record), through a temporary file beside it that the caller
  // puts in place with Pon_En_Su_Sitio (so that a save of several files
  // renames them together) or drops with Descarta. False with the reason.
  bool Prepara_Guardado(const char* fichero, const std::vector<int>& orden, DString& error);
  // The prepared table put in place, then read again from there: the
  // records are numbered as written. False with the reason.
  bool Pon_En_Su_Sitio(DString& error);
  // The prepared table handed to whoever puts it in place with other files
  // (this table no longer removes it), then, once they are, read again.
  platform::FileReplacement Cede_Guardado();
  bool Relee_Guardado(DString& error);
  void Descarta();

  // ---- What the records reach ----
  TParserDBF* Tabla() const { return tabla_.get(); }
  const TPropiedadesCapaDBF* Propiedades() const { return propiedades_.get(); }
  // The field ids of the columns, in column order.
  const std::vector<int>& Campos() const { return campos_; }
  // The column of a field id, -1 when the id is none of this table's.
  int Columna(int id_campo) const;
  // The kind of this table's column bound to that field id: kCampoNumero121 for
  // numbers, kCampoNumero120 for an enumerated column, kCampoTexto for any other;
  // -1 when the id is none of this table's.
  int Tipo_Campo(int id_campo) const;
  // A record's value of the column bound to that field id; false when unbound.
  bool Lee_Valor(int registro, int id_campo, DString& texto) const;

 private:
  void Nombra_Por_Columna();

  std::unique_ptr<TPropiedadesCapaDBF> propiedades_;
  std::vector<int> campos_;
  std::vector<int> tipos_;  // the kind of each column, in column order
  std::unique_ptr<TParserDBF> tabla_;
  // The save prepared: the temporary file and the file it becomes.
  DString temporal_, destino_;
};
