#pragma once
// TParserDBF: a dBASE table (.dbf). The header is read once; every value is
// then read at its own position in the file, so a table of any size is
// handled without loading its records. The file is never written: changed and
// added records are kept in memory until the whole table is written out as a
// new file (WriteDbfTable), so that a table edited and never saved stays as it
// was, and one saved matches the shapes saved with it.
//
// Tables of version 3 (dBASE III) are edited. Other xBase tables with the
// same layout (dBASE with memo, FoxPro, Visual FoxPro) are read only: their
// memo and binary columns are not this class's to rewrite.
//
// Texts (column names and values) are stored in the table's code page
// (vector/pagina_codigos_dbf.h) and read and written as UTF-8.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dstring.h"
#include "services/fichero.h"

// One column of the table.
struct TCampoDBF {
  DString nombre;      // as stored: trailing spaces kept, zero-byte padding dropped
  char tipo = 'C';     // the type letter as read ('C', 'N', 'F', 'L', 'D', ...)
  uint8_t longitud = 0;
  int32_t offset = 0;  // from the first byte after the record's flag byte

  // 'N' and 'F' hold numbers.
  bool Es_Numerico() const { return tipo == 'N' || tipo == 'F'; }
};

class TParserDBF {
 public:
  TParserDBF() = default;
  virtual ~TParserDBF();
  TParserDBF(const TParserDBF&) = delete;
  TParserDBF& operator=(const TParserDBF&) = delete;

  // Opens an existing table for reading and reads its header and columns;
  // the edits of a table opened before are dropped. False with the reason in
  // error.
  bool ReadDbfHeader(const char* fichero, DString& error);
  void CloseDbf();

  const DString& Fichero() const { return fichero_; }
  int DbfRecordCount() const { return num_registros_; }
  int Num_Campos() const { return static_cast<int>(campos_.size()); }
  // Null for an index outside the column list.
  const TCampoDBF* Campo(int columna) const;
  // The index of the column of that name (exact), -1 when none.
  int Busca_Campo(const char* nombre) const;
  int Longitud_Registro() const { return long_registro_; }
  int64_t Offset_Datos() const { return offset_datos_; }
  // Whether records can be edited (a dBASE III table).
  bool Se_Puede_Escribir() const { return escribible_; }
  // Whether another program flagged the record deleted ('*'); such records
  // are read like any other.
  bool Registro_Marcado_Borrado(int registro);

  // The code page of the table's texts (a conversion name: "CP1252", "UTF-8"...).
  const std::string& Pagina_Codigos() const { return pagina_; }

  // The value of one column of one record, without leading and trailing
  // spaces (nor anything after a zero byte). False, text empty, for a record
  // or column out of range or a failed read.
  bool ReadDbfField(int registro, int columna, DString& texto);
  // Sets one value of the record (in memory) left-aligned, padded with
  // spaces, cut to the column width at a whole character; a record at or past
  // the end first extends the table to it. A value with a character the
  // table's code page lacks is not taken (false, the reason in Error()).
  bool WriteDbfField(int registro, int columna, const char* texto);
  // Adds one blank record; its index, or -1 when the table cannot be edited.
  int AppendDbfRecord();
  // Sets the record count: blank records fill a growth, a cut drops the
  // records beyond it.
  bool SetDbfRecordCount(int cuenta);
  // Writes the table as a new file `fichero` (created or emptied): the header
  // and columns as read (the count set), then the records `orden` names in
  // that order (-1: a blank record), then the end-of-file byte. False with the
  // reason, the new file then incomplete: the caller writes a temporary file
  // and puts it in place, and names in `nombre` the file the reason names
  // (the one the temporary becomes), by default `fichero`.
  bool WriteDbfTable(const char* fichero, const std::vector<int>& orden, DString& error,
                     const char* nombre = nullptr);
  // Whether any record was changed or added since the table was read.
  bool Editada() const { return editada_; }

  // The reason of the last failed write or read.
  const DString& Error() const { return error_; }

 private:
  bool Lee_Columnas(int64_t tamano, int long_cabecera, int64_t& pos, DString& error);
  // The record's bytes (flag byte first): the edited copy, a blank record, or
  // the file's from the read window; `ascii` tells whether they need no
  // conversion. Null when out of range or unreadable.
  const char* Registro(int registro, bool& ascii);
  // The edited copy of a record, made from its present bytes; null when they
  // cannot be read.
  std::string* Copia_Editable(int registro);
  void Olvida_Ventana() { ventana_primero_ = ventana_cuenta_ = 0; }
  bool Puede_Escribir();
  int64_t Posicion_Registro(int registro) const {
    return offset_datos_ + static_cast<int64_t>(registro) * long_registro_;
  }

  std::vector<TCampoDBF> campos_;
  DString fichero_;
  TFicheroQJX file_;
  int64_t offset_datos_ = 0;
  int32_t long_registro_ = 0;
  int32_t num_registros_ = 0;
  // The records of the file that the table still shows from it: those from
  // here on are blank unless edited.
  int32_t en_fichero_ = 0;
  int64_t pos_num_registros_ = 4;
  // Records changed or added, whole (flag byte first), by index.
  std::unordered_map<int, std::string> editados_;
  std::string blanco_;
  bool editada_ = false;
  bool escribible_ = false;
  std::string pagina_;
  bool legado_ = false;  // the legacy code page by default: valid UTF-8 is read as UTF-8
  DString error_;

  // Consecutive records read at once, so that reading a table in order
  // costs one file read per window rather than per value.
  std::vector<char> ventana_;
  int ventana_primero_ = 0;
  int ventana_cuenta_ = 0;
  // The window holds only ASCII: its values need no conversion (the usual table).
  bool ventana_ascii_ = false;
};
