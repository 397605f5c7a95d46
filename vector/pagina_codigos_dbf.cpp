/*
 * Finds the code page of the text in a DBF table and converts values between that page and UTF-8.
 * Pagina_Codigos_DBF tries the .cpg file beside the table, then the language driver id, then the
 * legacy setting, and sets legado when it came to the last. The two Valor functions take the page
 * name with that flag, and the pair must stay together: the flag lets UTF-8 values through in a
 * table whose page was only assumed. In the lookups an empty name means that no usable page was
 * found.
 */
#include "vector/pagina_codigos_dbf.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/filenames.h"
#include "platform/codepage.h"
#include "services/legacy_text.h"
#include "services/fichero.h"

namespace {

// The language driver ids of dBASE, FoxPro and the shapefile writers, with their
// code pages (the ids of one code page differ by the collation they name, which
// reading does not need). 0x57 is "ANSI", the writer's Windows code page: taken as
// Western European, as the legacy setting is by default.
constexpr struct {
  uint8_t ldid;
  const char* pagina;
} kLDID[] = {
    {0x01, "CP437"},     {0x02, "CP850"},     {0x03, "CP1252"},    {0x04, "MACINTOSH"}, {0x08, "CP865"},
    {0x09, "CP437"},     {0x0A, "CP850"},     {0x0B, "CP437"},     {0x0D, "CP437"},     {0x0E, "CP850"},
    {0x0F, "CP437"},     {0x10, "CP850"},     {0x11, "CP437"},     {0x12, "CP850"},     {0x13, "CP932"},
    {0x14, "CP850"},     {0x15, "CP437"},     {0x16, "CP850"},     {0x17, "CP865"},     {0x18, "CP437"},
    {0x19, "CP437"},     {0x1A, "CP850"},     {0x1B, "CP437"},     {0x1C, "CP863"},     {0x1D, "CP850"},
    {0x1F, "CP852"},     {0x22, "CP852"},     {0x23, "CP852"},     {0x24, "CP860"},     {0x25, "CP850"},
    {0x26, "CP866"},     {0x37, "CP850"},     {0x40, "CP852"},     {0x4D, "CP936"},     {0x4E, "CP949"},
    {0x4F, "CP950"},     {0x50, "CP874"},     {0x57, "CP1252"},    {0x58, "CP1252"},    {0x59, "CP1252"},
    {0x64, "CP852"},     {0x65, "CP866"},     {0x66, "CP865"},     {0x67, "CP861"},     {0x6A, "CP737"},
    {0x6B, "CP857"},     {0x6C, "CP863"},     {0x78, "CP950"},     {0x79, "CP949"},     {0x7A, "CP936"},
    {0x7B, "CP932"},     {0x7C, "CP874"},     {0x86, "CP737"},     {0x87, "CP852"},     {0x88, "CP857"},
    {0x96, "MAC-CYRILLIC"}, {0x97, "MAC-CENTRALEUROPE"}, {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"},
    {0xCB, "CP1253"},    {0xCC, "CP1257"},
};

// An exact match is enough, since Pagina_Codigos_CPG turns UTF8 into this spelling.
bool EsUtf8(const std::string& pagina) { return pagina == "UTF-8"; }

bool Digitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The code page of a number as .cpg files write it.
std::string Pagina_Numero(std::string_view digitos) {
  return platform::CodePageName(std::atoi(std::string(digitos).c_str()));
}

}  // namespace

std::string Pagina_Codigos_LDID(uint8_t ldid) {
  for (const auto& e : kLDID)
    if (e.ldid == ldid) return e.pagina;
  return {};
}

std::string Pagina_Codigos_CPG(std::string_view texto) {
  std::string s;
  for (char c : texto) {
    if (c == '\r' || c == '\n') break;
    s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // The byte order mark goes before the trim and the prefix tests, which would otherwise not
  // match.
  if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  s = s.substr(a, s.find_last_not_of(" \t") - a + 1);
  std::string pagina;
  if (s == "UTF-8" || s == "UTF8") {
    pagina = "UTF-8";
  } else if (s.rfind("8859", 0) == 0) {  // "88591", "8859-1", "8859_1": ISO 8859
    std::string_view parte = std::string_view(s).substr(4);
    // One separator is dropped, so 8859-15, 8859_15 and 885915 all give ISO-8859-15.
    if (!parte.empty() && (parte[0] == '-' || parte[0] == '_')) parte.remove_prefix(1);
    if (Digitos(parte)) pagina = "ISO-8859-" + std::string(parte);
  } else if (s.rfind("LDID/", 0) == 0) {
    // The number is decimal while the table is in hexadecimal: LDID/87 is 0x57 and gives CP1252.
    if (Digitos(std::string_view(s).substr(5)))
      pagina = Pagina_Codigos_LDID(static_cast<uint8_t>(std::atoi(s.c_str() + 5)));
  } else if (s.rfind("ANSI ", 0) == 0 || s.rfind("OEM ", 0) == 0) {
    const std::string_view numero = std::string_view(s).substr(s.find(' ') + 1);
    if (Digitos(numero)) pagina = Pagina_Numero(numero);
  } else if (Digitos(s)) {
    pagina = Pagina_Numero(s);
  } else {
    pagina = s;
  }
  // A page the converter does not know becomes empty, so that the caller goes on to its next
  // source.
  return !pagina.empty() && platform::KnownCharset(pagina.c_str()) ? pagina : std::string();
}

std::string Pagina_Codigos_Legado() {
  // The setting is read by the same rules as a .cpg file, with the default page if it gives
  // nothing usable.
  const std::string pagina = Pagina_Codigos_CPG(LegacyCodePage().Text());
  return pagina.empty() ? platform::CodePageName(platform::kDefaultLegacyCodePage) : pagina;
}

std::string Pagina_Codigos_DBF(const char* fichero, uint8_t ldid, bool& legado) {
  legado = false;
  DString cpg = FileTitleOf(fichero);
  cpg.Append(".cpg");
  const DString hallado = FindInFolderNoCase(DirectoryOf(fichero).Text(), cpg.Text());
  TFicheroQJX f;
  std::string texto;
  // A missing, unreadable or unusable .cpg is not an error; the language driver id is tried next.
  if (!hallado.IsEmpty() && f.Abre(hallado.Text(), TFicheroQJX::kRead | TFicheroQJX::kBinary) && f.ReadAll(texto)) {
    std::string pagina = Pagina_Codigos_CPG(texto);
    if (!pagina.empty()) return pagina;
  }
  std::string pagina = Pagina_Codigos_LDID(ldid);
  if (!pagina.empty() && platform::KnownCharset(pagina.c_str())) return pagina;
  legado = true;
  return Pagina_Codigos_Legado();
}

bool Texto_Ascii(const char* p, size_t n) { return platform::AsciiPrefix(p, n) == n; }

void Valor_DBF_A_Utf8(const std::string& pagina, const char* p, int n, DString& texto, bool legado) {
  // ASCII reads the same in every code page a table names: the usual value costs no conversion.
  if (Texto_Ascii(p, static_cast<size_t>(n)) ||
      (legado && platform::IsValidUtf8(std::string_view(p, static_cast<size_t>(n))))) {
    // The bytes are copied as they are. Under the legacy setting, C3 B1 is thus read as one UTF-8
    // letter and not as two characters of the page.
    texto.Assign(p, n);
    return;
  }
  std::string utf8;
  // A field may end in the middle of a character: if the last of 10 bytes is a lone C3, 9 are
  // converted.
  if (EsUtf8(pagina)) n = static_cast<int>(platform::Utf8WholePrefix(p, static_cast<size_t>(n)));
  platform::LegacyToUtf8(pagina.c_str(), std::string_view(p, static_cast<size_t>(n)), utf8);
  texto.Assign(utf8.c_str());
}

bool Valor_DBF_Desde_Utf8(const std::string& pagina, const char* texto, int ancho, std::string& out, bool legado) {
  std::string_view fuente(texto != nullptr ? texto : "");
  const size_t max = static_cast<size_t>(std::max(ancho, 0));
  std::string prueba;
  // Text that an assumed page cannot hold is written as UTF-8 instead, which Valor_DBF_A_Utf8
  // recognises under the same flag.
  if (legado && platform::IsValidUtf8(fuente) && !platform::Utf8ToLegacy(pagina.c_str(), fuente, prueba))
    return Valor_DBF_Desde_Utf8("UTF-8", texto, ancho, out);
  if (EsUtf8(pagina)) {
    if (!platform::IsValidUtf8(fuente)) return false;
    out.assign(fuente.data(), platform::Utf8CutBytes(fuente.data(), fuente.size(), max));
    return true;
  }
  // Every character takes a byte or more: no more than `ancho` characters can fit.
  size_t fin = 0;
  // The loop counts characters while fin counts bytes: "ñandú" in a width of 3 stops at byte 4. A
  // character beyond that point, even one the page lacks, does not fail the conversion below.
  for (size_t k = 0; k < max && fin < fuente.size(); ++k) fin = platform::Utf8Next(fuente.data(), fuente.size(), fin);
  fuente = fuente.substr(0, fin);
  std::string bytes;
  if (!platform::Utf8ToLegacy(pagina.c_str(), fuente, bytes)) return false;
  // A code page of two-byte characters may still overflow: whole characters come off the end.
  while (bytes.size() > max) {
    // Two CP932 characters of two bytes each in a width of 3 make 4 bytes, so one is dropped and 2
    // remain. The source shortens on each turn, so the loop ends.
    fuente = fuente.substr(0, platform::Utf8Previous(fuente.data(), fuente.size(), fuente.size()));
    bytes.clear();
    platform::Utf8ToLegacy(pagina.c_str(), fuente, bytes);
  }
  out = bytes;
  return true;
}
