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
  const auto v = static_cast<uint32_t>(cuenta);
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 24)};
}

}  // namespace

TParserDBF::~TParserDBF() { CloseDbf(); }

void TParserDBF::CloseDbf() {
  if (file_.Esta_Abierto()) file_.Close();
  Olvida_Ventana();
}

const TCampoDBF* TParserDBF::Campo(int columna) const {
  if (columna < 0 || columna >= Num_Campos()) return nullptr;
  return &campos_[static_cast<size_t>(columna)];
}

int TParserDBF::Busca_Campo(const char* nombre) const {
  for (int i = 0; i < Num_Campos(); ++i)
    if (campos_[static_cast<size_t>(i)].nombre.Compare(nombre) == 0) return i;
  return -1;
}

bool TParserDBF::ReadDbfHeader(const char* fichero, DString& error) {
  CloseDbf();
  campos_.clear();
  num_registros_ = 0;
  fichero_ = fichero;
  constexpr int kModo = TFicheroQJX::kBinary | TFicheroQJX::kHandle;
  escribible_ = file_.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kUpdate | kModo);
  if (!escribible_ && !file_.Abre(fichero, TFicheroQJX::kRead | kModo)) {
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
  if (cab[0] != 0x03) escribible_ = false;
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
  offset_datos_ = long_cabecera >= calculado && long_cabecera <= tamano ? long_cabecera : calculado;
  if (long_registro_ < 1) {
    error.Format("%s: the DBF table gives its records no length", fichero);
    CloseDbf();
    return false;
  }
  if (cuenta > static_cast<uint32_t>(INT32_MAX) ||
      offset_datos_ + static_cast<int64_t>(cuenta) * long_registro_ > tamano) {
    error.Format("%s: the DBF table is shorter than its %u records", fichero, cuenta);
    CloseDbf();
    return false;
  }
  num_registros_ = static_cast<int32_t>(cuenta);
  return true;
}

// Columns up to the terminator; the file's end before it is a broken header.
// pos ends at the terminator.
bool TParserDBF::Lee_Columnas(int64_t tamano, int long_cabecera, int64_t& pos, DString& error) {
  const char* fichero = fichero_.Text();
  int32_t suma = 0;
  for (;;) {
    unsigned char d[kDescriptor];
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
    Valor_DBF_A_Utf8(pagina_, nombre, static_cast<int>(strnlen(nombre, 11)), c.nombre, legado_);
    c.longitud = d[16];
    c.offset = suma;
    suma += c.longitud;
    campos_.push_back(c);
    pos += kDescriptor;
    if (suma + 1 > long_registro_) {
      error = "Error reading DBF fields";
      return false;
    }
  }
}

const char* TParserDBF::Registro(int registro) {
  if (registro < 0 || registro >= num_registros_ || !file_.Esta_Abierto()) return nullptr;
  if (registro < ventana_primero_ || registro >= ventana_primero_ + ventana_cuenta_) {
    const int cuantos = std::min(std::max(1, kVentana / long_registro_), num_registros_ - registro);
    ventana_.resize(static_cast<size_t>(cuantos) * static_cast<size_t>(long_registro_));
    if (!file_.ReadAt(Posicion_Registro(registro), ventana_.data(), static_cast<int64_t>(ventana_.size()))) {
      Olvida_Ventana();
      error_.Format("%s: the DBF table could not be read", fichero_.Text());
      file_.ClearError();
      return nullptr;
    }
    ventana_primero_ = registro;
    ventana_cuenta_ = cuantos;
    ventana_ascii_ = Texto_Ascii(ventana_.data(), ventana_.size());
  }
  return ventana_.data() + static_cast<size_t>(registro - ventana_primero_) * static_cast<size_t>(long_registro_);
}

bool TParserDBF::Registro_Marcado_Borrado(int registro) {
  const char* r = Registro(registro);
  return r != nullptr && r[0] == '*';
}

bool TParserDBF::ReadDbfField(int registro, int columna, DString& texto) {
  texto.Clear();
  const TCampoDBF* c = Campo(columna);
  const char* r = c != nullptr ? Registro(registro) : nullptr;
  if (r == nullptr) return false;
  const char* p = r + 1 + c->offset;
  const char* fin = p + strnlen(p, c->longitud);
  while (p < fin && *p == ' ') ++p;
  while (fin > p && fin[-1] == ' ') --fin;
  if (ventana_ascii_) texto.Assign(p, static_cast<int>(fin - p));
  else Valor_DBF_A_Utf8(pagina_, p, static_cast<int>(fin - p), texto, legado_);
  return true;
}

bool TParserDBF::Puede_Escribir() {
  if (file_.Esta_Abierto() && escribible_) return true;
  error_.Format("%s: the DBF table cannot be written", fichero_.Text());
  return false;
}

bool TParserDBF::Escribe(int64_t pos, const void* datos, int64_t n) {
  if (file_.SetPos(pos) && file_.WriteBlock(datos, n) && file_.Flush()) return true;
  error_.Format("%s: %s", fichero_.Text(), file_.HasError() ? file_.ErrorText().Text() : "write failed");
  file_.ClearError();
  Olvida_Ventana();
  return false;
}

bool TParserDBF::WriteDbfField(int registro, int columna, const char* texto) {
  const TCampoDBF* c = Campo(columna);
  if (c == nullptr || registro < 0 || !Puede_Escribir()) return false;
  std::string valor;
  if (!Valor_DBF_Desde_Utf8(pagina_, texto, c->longitud, valor, legado_)) {
    error_.Format("%s: the value \"%s\" has characters that the table's code page (%s) cannot hold",
                  fichero_.Text(), texto, pagina_.c_str());
    return false;
  }
  valor.resize(c->longitud, ' ');
  if (registro >= num_registros_ && !SetDbfRecordCount(registro + 1)) return false;
  if (!Escribe(Posicion_Registro(registro) + 1 + c->offset, valor.data(), c->longitud)) return false;
  if (registro >= ventana_primero_ && registro < ventana_primero_ + ventana_cuenta_) {
    char* r = ventana_.data() + static_cast<size_t>(registro - ventana_primero_) * static_cast<size_t>(long_registro_);
    std::memcpy(r + 1 + c->offset, valor.data(), c->longitud);
    ventana_ascii_ = ventana_ascii_ && Texto_Ascii(valor.data(), valor.size());
  }
  return true;
}

bool TParserDBF::SetDbfRecordCount(int cuenta) {
  if (cuenta < 0 || !Puede_Escribir()) return false;
  Olvida_Ventana();
  const int antes = num_registros_;
  const auto n = Cuenta_Le32(cuenta);
  if (cuenta <= antes) {
    if (!Escribe(Posicion_Registro(cuenta), &kFinFichero, 1) || !Escribe(pos_num_registros_, n.data(), 4)) return false;
    num_registros_ = cuenta;
    return true;
  }
  // A growth writes over the end byte (and any stale bytes behind it): they
  // are kept, so that a growth the disk refuses half way is undone whole.
  const int64_t desde = Posicion_Registro(antes);
  const int64_t tamano = file_.Size();
  const int64_t blancos_n = static_cast<int64_t>(cuenta - antes) * long_registro_;
  std::vector<char> previos(static_cast<size_t>(std::clamp<int64_t>(tamano - desde, 0, blancos_n + 1)));
  if (!previos.empty() && !file_.ReadAt(desde, previos.data(), static_cast<int64_t>(previos.size()))) {
    error_.Format("%s: the DBF table could not be read", fichero_.Text());
    file_.ClearError();
    return false;
  }
  // The blank records first, so that the count never names records that are not there.
  const std::vector<char> blancos(static_cast<size_t>(blancos_n), ' ');
  if (Escribe(desde, blancos.data(), blancos_n) && Escribe(Posicion_Registro(cuenta), &kFinFichero, 1) &&
      Escribe(pos_num_registros_, n.data(), 4)) {
    num_registros_ = cuenta;
    return true;
  }
  // Undone: the file cut back to its size and the bytes written over put back.
  // The reason given stays the failed write's.
  const DString razon = error_;
  file_.ClearError();
  if (file_.Truncate(tamano) && !previos.empty()) Escribe(desde, previos.data(), static_cast<int64_t>(previos.size()));
  file_.ClearError();
  error_ = razon;
  return false;
}

int TParserDBF::AppendDbfRecord() {
  const int r = num_registros_;
  return SetDbfRecordCount(r + 1) ? r : -1;
}

bool TParserDBF::DeleteDbfRecord(int registro) {
  if (registro < 0 || registro >= num_registros_ || !Puede_Escribir()) return false;
  Olvida_Ventana();
  // The table without the record is written beside it and put in its place,
  // so a write that fails half way leaves the old table whole.
  TFicheroQJX nueva;
  if (!nueva.Abre(fichero_, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kHandle |
                                TFicheroQJX::kSafeSave)) {
    error_.Format("%s: %s", fichero_.Text(),
                  nueva.HasError() ? nueva.ErrorText().Text() : "the new table could not be created");
    return false;
  }
  std::vector<char> bloque(static_cast<size_t>(offset_datos_));
  bool ok = file_.ReadAt(0, bloque.data(), offset_datos_);
  if (ok) {
    std::memcpy(bloque.data() + pos_num_registros_, Cuenta_Le32(num_registros_ - 1).data(), 4);
    ok = nueva.WriteBlock(bloque.data(), offset_datos_);
  }
  // The records before and after it, in blocks.
  const int por_bloque = std::max(1, kVentana / long_registro_);
  for (const auto& [desde, hasta] : {std::pair{0, registro}, std::pair{registro + 1, num_registros_}}) {
    for (int k = desde; ok && k < hasta; k += por_bloque) {
      const int cuantos = std::min(por_bloque, hasta - k);
      bloque.resize(static_cast<size_t>(cuantos) * static_cast<size_t>(long_registro_));
      const auto bytes = static_cast<int64_t>(bloque.size());
      ok = file_.ReadAt(Posicion_Registro(k), bloque.data(), bytes) && nueva.WriteBlock(bloque.data(), bytes);
    }
  }
  ok = ok && nueva.WriteBlock(&kFinFichero, 1);
  if (!ok) nueva.AbandonSave();
  DString razon = nueva.HasError() ? nueva.ErrorText() : file_.ErrorText();
  // Close puts the new table in place, or says why it could not.
  if (!nueva.Close() || !ok) {
    if (razon.IsEmpty()) razon = nueva.HasError() ? nueva.ErrorText() : DString("the table could not be read");
    error_.Format("%s: the record could not be deleted: %s", fichero_.Text(), razon.Text());
    file_.ClearError();
    return false;
  }
  // The handle still names the old table: the new one is opened in its place.
  const DString fichero = fichero_;
  DString error;
  if (!ReadDbfHeader(fichero.Text(), error)) {
    error_ = error;
    return false;
  }
  return true;
}
