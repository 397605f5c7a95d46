/*
 * Serves the records of a dBASE table from raw bytes and lays edits over them in memory.
 * ReadDbfHeader comes first: it sets the columns, record length and data offset on which
 * everything else computes positions. Registro then decides where a record's present bytes come
 * from, and field reads, the deleted flag, the making of an edited copy and the writing of a new
 * table all go through it. WriteDbfField and SetDbfRecordCount change only the edited copies and
 * the two record counts, which Registro consults; WriteDbfTable merges the result into another
 * file.
 */
#include "vector/parser_dbf.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/little_endian.h"
#include "services/idioma.h"
#include "vector/pagina_codigos_dbf.h"

namespace {

constexpr int kCabecera = 32;
constexpr int kLanguageDriver = 29;  // header byte naming the code page
constexpr int kDescriptor = 32;
constexpr char kTerminador = 0x0D;
constexpr char kFinFichero = 0x1A;
// Bytes of records read at once into the window.
constexpr int kVentana = 1 << 16;

// Version bytes of the xBase tables laid out like dBASE III (32-byte header,
// 32-byte column descriptors ended by 0x0D): dBASE III with or without memo,
// dBASE IV with memo, FoxPro with memo, Visual FoxPro.
bool Version_Legible(uint8_t v) {
  switch (v) {
    case 0x03: case 0x83: case 0x8B: case 0xF5: case 0x30: case 0x31: case 0x32: return true;
    default: return false;
  }
}

// The four bytes of a record count as the header stores it.
std::array<unsigned char, 4> Cuenta_Le32(int cuenta) {
  // Split lowest byte first whatever the machine's own byte order: 300 becomes 2C 01 00 00.
  const auto v = static_cast<uint32_t>(cuenta);
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 24)};
}

}  // namespace

TParserDBF::~TParserDBF() { CloseDbf(); }

// Columns, counts and edits outlive the close: edited and blank records can still be read, while
// those that come from the file answer null.
void TParserDBF::CloseDbf() {
  if (file_.Esta_Abierto()) file_.Close();
  Olvida_Ventana();
}

const TCampoDBF* TParserDBF::Campo(int columna) const {
  if (columna < 0 || columna >= Num_Campos()) return nullptr;
  return &campos_[static_cast<size_t>(columna)];
}

// The first of several equal names wins. Stored trailing spaces count, so "ID" does not find a
// column stored as "ID  ".
int TParserDBF::Busca_Campo(const char* nombre) const {
  for (int i = 0; i < Num_Campos(); ++i)
    if (campos_[static_cast<size_t>(i)].nombre.Compare(nombre) == 0) return i;
  return -1;
}

// Everything is reset before the open, and the record count and the edit permission are set only
// after the last check, so a failure at any step leaves a table of no records that refuses edits.
bool TParserDBF::ReadDbfHeader(const char* fichero, DString& error) {
  CloseDbf();
  campos_.clear();
  num_registros_ = 0;
  fichero_ = fichero;
  editados_.clear();
  editada_ = false;
  en_fichero_ = 0;
  escribible_ = false;
  if (!file_.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kHandle)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), fichero);
    return false;
  }
  const int64_t tamano = file_.Size();
  unsigned char cab[kCabecera];
  if (tamano < kCabecera + 1 || !file_.ReadAt(0, cab, kCabecera)) {
    error.Format("%s: too short for a DBF table", fichero);
    CloseDbf();
    return false;
  }
  if (!Version_Legible(cab[0])) {
    error.Format("%s: not a dBASE table (version byte 0x%02X)", fichero, cab[0]);
    CloseDbf();
    return false;
  }
  const bool dbase3 = cab[0] == 0x03;
  // Needed before Lee_Columnas, which converts the column names with this code page.
  pagina_ = Pagina_Codigos_DBF(fichero, cab[kLanguageDriver], legado_);
  pos_num_registros_ = 4;
  const uint32_t cuenta = LeU32(cab + 4);
  const int long_cabecera = LeU16(cab + 8);
  long_registro_ = LeU16(cab + 10);

  int64_t pos = kCabecera;
  if (!Lee_Columnas(tamano, long_cabecera, pos, error)) {
    CloseDbf();
    return false;
  }
  // Some writers leave bytes between the terminator and the records; the
  // header length says where the records start whenever it can be right.
  const int64_t calculado = pos + 1;
  // With three columns pos ends at 32 + 3 * 32 = 128, so records start at 129 at the earliest. A
  // header length of 161 is taken if the file is that long; one of 100 would fall inside the
  // column list, and 129 is used.
  offset_datos_ = long_cabecera >= calculado && long_cabecera <= tamano ? long_cabecera : calculado;
  // Registro divides by this length to size its window, so zero must not get past here.
  if (long_registro_ < 1) {
    error.Format("%s: the DBF table gives its records no length", fichero);
    CloseDbf();
    return false;
  }
  // The product is taken in 64 bits. Ten records of 20 bytes from offset 129 need a file of at
  // least 329 bytes; the end-of-file byte is not demanded.
  if (cuenta > static_cast<uint32_t>(INT32_MAX) ||
      offset_datos_ + static_cast<int64_t>(cuenta) * long_registro_ > tamano) {
    error.Format("%s: the DBF table is shorter than its %u records", fichero, cuenta);
    CloseDbf();
    return false;
  }
  num_registros_ = en_fichero_ = static_cast<int32_t>(cuenta);
  escribible_ = dbase3;
  // The flag byte is a space too, so a blank record does not read as deleted.
  blanco_.assign(static_cast<size_t>(long_registro_), ' ');
  return true;
}

// Columns up to the terminator; the file's end before it is a broken header.
// pos ends at the terminator.
bool TParserDBF::Lee_Columnas(int64_t tamano, int long_cabecera, int64_t& pos, DString& error) {
  const char* fichero = fichero_.Text();
  int32_t suma = 0;
  for (;;) {
    unsigned char d[kDescriptor];
    // One byte is read first because the terminator may be the last byte of the file, where a
    // whole descriptor could not be read.
    const bool hay_byte = tamano - pos >= 1 && file_.ReadAt(pos, d, 1);
    if (hay_byte && d[0] == kTerminador) return true;
    // A header length that leaves room for nothing but the terminator here
    // ends the list too, whatever byte stands in the terminator's place.
    if (long_cabecera == pos + 1) return true;
    if (!hay_byte || tamano - pos < kDescriptor || !file_.ReadAt(pos, d, kDescriptor)) {
      error.Format("%s: the column list of the DBF table has no end", fichero);
      return false;
    }
    TCampoDBF c;
    c.tipo = static_cast<char>(d[11]);
    const char* nombre = reinterpret_cast<const char*>(d);
    // A name that fills its 11 bytes has no zero byte, and the type letter follows directly, hence
    // the bounded length.
    Valor_DBF_A_Utf8(pagina_, nombre, static_cast<int>(strnlen(nombre, 11)), c.nombre, legado_);
    c.longitud = d[16];
    c.offset = suma;
    suma += c.longitud;
    campos_.push_back(c);
    pos += kDescriptor;
    // The 1 is the flag byte: widths 10, 5 and 8 get offsets 0, 10 and 15 and need a record of 24
    // bytes. This keeps every field access inside its record.
    if (suma + 1 > long_registro_) {
      error = "Error reading DBF fields";
      return false;
    }
  }
}

// The pointer is short-lived: a later call may refill the window, and an edit or a cut may change
// or drop the copy. Use or copy the bytes before going on.
const char* TParserDBF::Registro(int registro, bool& ascii) {
  ascii = false;
  if (registro < 0 || registro >= num_registros_) return nullptr;
  if (const auto e = editados_.find(registro); e != editados_.end()) {
    ascii = Texto_Ascii(e->second.data(), e->second.size());
    return e->second.data();
  }
  // Tested before the window, which after a cut may still hold the bytes of dropped records.
  if (registro >= en_fichero_) {
    ascii = true;
    return blanco_.data();
  }
  if (!file_.Esta_Abierto()) return nullptr;
  if (registro < ventana_primero_ || registro >= ventana_primero_ + ventana_cuenta_) {
    // Records of 100 bytes come 655 at a time, fewer near the end of those still shown from the
    // file. The window starts at the record asked for, which suits forward reading.
    const int cuantos = std::min(std::max(1, kVentana / long_registro_), en_fichero_ - registro);
    ventana_.resize(static_cast<size_t>(cuantos) * static_cast<size_t>(long_registro_));
    if (!file_.ReadAt(Posicion_Registro(registro), ventana_.data(), static_cast<int64_t>(ventana_.size()))) {
      // The buffer was already resized and perhaps partly overwritten, so the old range no longer
      // describes it.
      Olvida_Ventana();
      error_.Format("%s: the DBF table could not be read", fichero_.Text());
      file_.ClearError();
      return nullptr;
    }
    ventana_primero_ = registro;
    ventana_cuenta_ = cuantos;
    ventana_ascii_ = Texto_Ascii(ventana_.data(), ventana_.size());
  }
  ascii = ventana_ascii_;
  return ventana_.data() + static_cast<size_t>(registro - ventana_primero_) * static_cast<size_t>(long_registro_);
}

bool TParserDBF::Registro_Marcado_Borrado(int registro) {
  bool ascii = false;
  const char* r = Registro(registro, ascii);
  return r != nullptr && r[0] == '*';
}

bool TParserDBF::ReadDbfField(int registro, int columna, DString& texto) {
  texto.Clear();
  const TCampoDBF* c = Campo(columna);
  bool ascii = false;
  const char* r = c != nullptr ? Registro(registro, ascii) : nullptr;
  if (r == nullptr) return false;
  const char* p = r + 1 + c->offset;
  // Fields carry no terminator, so the search for a zero byte stops at the column width. A field
  // of spaces only gives an empty text and still succeeds.
  const char* fin = p + strnlen(p, c->longitud);
  while (p < fin && *p == ' ') ++p;
  while (fin > p && fin[-1] == ' ') --fin;
  if (ascii) texto.Assign(p, static_cast<int>(fin - p));
  else Valor_DBF_A_Utf8(pagina_, p, static_cast<int>(fin - p), texto, legado_);
  return true;
}

bool TParserDBF::Puede_Escribir() {
  if (escribible_) return true;
  error_.Format("%s: the DBF table cannot be edited", fichero_.Text());
  return false;
}

// The pointer stays good while other records are added to the map, until a cut removes this one.
std::string* TParserDBF::Copia_Editable(int registro) {
  if (const auto e = editados_.find(registro); e != editados_.end()) return &e->second;
  bool ascii = false;
  const char* r = Registro(registro, ascii);
  if (r == nullptr) return nullptr;
  return &editados_.emplace(registro, std::string(r, static_cast<size_t>(long_registro_))).first->second;
}

bool TParserDBF::WriteDbfField(int registro, int columna, const char* texto) {
  const TCampoDBF* c = Campo(columna);
  if (c == nullptr || registro < 0 || !Puede_Escribir()) return false;
  std::string valor;
  // Converted before the table grows, so a refused value leaves the record count as it was.
  if (!Valor_DBF_Desde_Utf8(pagina_, texto, c->longitud, valor, legado_)) {
    error_.Format("%s: the value \"%s\" has characters that the table's code page (%s) cannot hold",
                  fichero_.Text(), texto, pagina_.c_str());
    return false;
  }
  valor.resize(c->longitud, ' ');
  // Writing record 8 of a table of 5 makes it 9 records long, with 5 to 7 blank.
  if (registro >= num_registros_ && !SetDbfRecordCount(registro + 1)) return false;
  std::string* fila = Copia_Editable(registro);
  if (fila == nullptr) return false;
  // Both lengths are equal, so the record keeps its size; the flag byte before the columns is
  // untouched.
  fila->replace(static_cast<size_t>(1 + c->offset), c->longitud, valor);
  editada_ = true;
  return true;
}

bool TParserDBF::SetDbfRecordCount(int cuenta) {
  if (cuenta < 0 || !Puede_Escribir()) return false;
  // A cut drops the records beyond it: grown again, they come back blank.
  std::erase_if(editados_, [cuenta](const auto& e) { return e.first >= cuenta; });
  // This count only shrinks: 10 records cut to 4 and grown to 8 show 0 to 3 from the file and 4 to
  // 7 blank.
  en_fichero_ = std::min(en_fichero_, cuenta);
  if (cuenta != num_registros_) editada_ = true;
  num_registros_ = cuenta;
  return true;
}

int TParserDBF::AppendDbfRecord() {
  const int r = num_registros_;
  return SetDbfRecordCount(r + 1) ? r : -1;
}

// An index may appear twice in the order, and records not named are left out. The edits stay in
// memory, and this object goes on reading its old file.
bool TParserDBF::WriteDbfTable(const char* fichero, const std::vector<int>& orden, DString& error,
                               const char* nombre) {
  if (nombre == nullptr) nombre = fichero;
  if (!file_.Esta_Abierto()) {
    error.Format("%s: the DBF table is not open", fichero_.Text());
    return false;
  }
  if (fichero_.Compare(fichero) == 0) {
    error.Format("%s: a table is not written over the file it is read from", nombre);
    return false;
  }
  // The whole list is checked before the target is opened, which would empty it.
  for (int r : orden)
    if (r < -1 || r >= num_registros_) {
      error.Format("%s: no record %d to write", fichero_.Text(), r);
      return false;
    }
  TFicheroQJX nueva;
  if (!nueva.Abre(fichero, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kHandle)) {
    error.Format("%s: %s", nombre, nueva.HasError() ? nueva.ErrorText().Text() : "cannot be created");
    return false;
  }
  // The header and columns as read, whatever this class does not model in
  // them (the date, flags, the bytes before the records) kept.
  std::string bloque(static_cast<size_t>(offset_datos_), '\0');
  bool ok = file_.ReadAt(0, bloque.data(), offset_datos_);
  if (ok) bloque.replace(static_cast<size_t>(pos_num_registros_), 4,
                         reinterpret_cast<const char*>(Cuenta_Le32(static_cast<int>(orden.size())).data()), 4);
  // The extra pass after the last record writes what is left in the block; for an empty order that
  // is the header alone.
  for (size_t k = 0; ok && k <= orden.size(); ++k) {
    if (k < orden.size()) {
      bool ascii = false;
      const char* r = orden[k] < 0 ? blanco_.data() : Registro(orden[k], ascii);
      if (r == nullptr) ok = false;
      else bloque.append(r, static_cast<size_t>(long_registro_));
    }
    if (ok && (bloque.size() >= kVentana || k == orden.size()))
      ok = nueva.WriteBlock(bloque.data(), static_cast<int64_t>(bloque.size()));
    // Same size test as for the write above: a block written but not cleared would go out twice.
    if (bloque.size() >= kVentana) bloque.clear();
  }
  ok = ok && nueva.WriteBlock(&kFinFichero, 1);
  if (!ok) {
    const DString razon = nueva.HasError() ? nueva.ErrorText() : error_;
    error.Format("%s: %s", nombre, razon.IsEmpty() ? "the table could not be read" : razon.Text());
    file_.ClearError();
    nueva.Close();
    return false;
  }
  // A close that fails counts as a failed write, since buffered bytes may reach the disk only
  // then.
  if (!nueva.Close()) {
    error.Format("%s: %s", nombre, nueva.ErrorText().Text());
    return false;
  }
  return true;
}
