#pragma once
// The code page of a dBASE table's texts, and the conversions of its values.
// A .cpg file beside the table names it ("UTF-8", "1251", "CP1251", "ANSI 1251",
// "ISO-8859-1", "88591", "LDID/201"); else the language driver byte of the header
// (offset 29) does; else the texts are in the legacy code page setting. Every name
// answered is a conversion name of platform/codepage.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/dstring.h"

// The code page of a language driver id; empty for 0 and for an id of no code page
// this system converts.
std::string Pagina_Codigos_LDID(uint8_t ldid);
// The code page a .cpg file's text names; empty when it names none this system converts.
std::string Pagina_Codigos_CPG(std::string_view texto);
// The legacy code page setting's conversion name (Windows-1252 when the setting names
// none this system converts).
std::string Pagina_Codigos_Legado();
// The code page of the table at `fichero`, whose header holds the language driver `ldid`.
// `legado` tells whether it is the legacy code page setting's, taken because neither a
// .cpg file nor the header names one: such a table's texts are read as UTF-8 where
// they are valid UTF-8 (as the program reads every text of that code page).
std::string Pagina_Codigos_DBF(const char* fichero, uint8_t ldid, bool& legado);

// Whether the n bytes are ASCII, which reads the same in every code page a table names.
bool Texto_Ascii(const char* p, size_t n);
// A stored value (n bytes in `pagina`) as UTF-8. A UTF-8 value that another writer
// cut inside a character loses that character's bytes. With `legado` (a table of the
// legacy code page by default) a value that is valid UTF-8 is taken as it stands.
void Valor_DBF_A_Utf8(const std::string& pagina, const char* p, int n, DString& texto, bool legado = false);
// The bytes of a UTF-8 value in `pagina`, cut at whole characters to at most `ancho`
// bytes. False (out unchanged) when some character lacks in the code page, unless
// `legado`: the value is then written in UTF-8, as it is read back.
bool Valor_DBF_Desde_Utf8(const std::string& pagina, const char* texto, int ancho, std::string& out,
                          bool legado = false);
