#pragma once
// The one rule for the text formats the program has always written in the ANSI
// code page: its own waypoint, route, track and map definition files, the
// OziExplorer files, the language file, user projections and layer files.
//
// Reading: content whose bytes are valid UTF-8 is UTF-8 (an ASCII file is both);
// any other content is in the legacy code page, the setting Legacy_Code_Page (1252
// unless the user names another: a number such as 1251, or any name the system's
// converter knows), and is decoded to UTF-8 whole.
// Writing: the text goes out in the legacy code page when every character fits it,
// else in UTF-8. A legacy form whose bytes happen to be valid UTF-8 is not used
// either, for it would read back as other characters.
// So a legacy file opened and saved unchanged keeps its bytes, and text in any
// script saved here reads back as it was.
//
// TFicheroQJX applies the rule to the files opened with kLegacyText; the
// functions below are its steps, for text that reaches a reader in memory, and
// the append that keeps a growing file in one encoding.
#include <string>
#include <string_view>

#include "core/dstring.h"
#include "services/fichero.h"

// The code page setting, read at each use (a change applies to the next file).
DString LegacyCodePage();

enum class LegacyDecoding {
  kUtf8,             // the bytes are valid UTF-8: they are the text
  kDecoded,          // the bytes were decoded from the legacy code page
  kUnknownCodePage,  // not UTF-8, and the setting names no known code page
};
// Reads bytes by the rule; utf8 receives the decoded text only with kDecoded.
LegacyDecoding DecodeLegacyText(std::string_view bytes, std::string& utf8);
// The error text of kUnknownCodePage.
DString UnknownCodePageError();

// The bytes the rule writes for utf8 text: true with out holding its legacy form;
// false when the text is written as it is (ASCII, a character the code page
// lacks, bytes that are not UTF-8, an unknown code page). out is replaced.
bool EncodeLegacyText(std::string_view utf8, std::string& out);

// A file's text is converted in pieces that end after a line feed (a byte that no
// code page uses inside a character), the code page taken once for the file.
// Appends the piece's bytes decoded; false when the code page is unknown.
bool DecodeLegacyPiece(const DString& page, std::string_view bytes, std::string& utf8);
// The length DecodeLegacyPiece gives the piece, in bytes; false when the code page
// is unknown.
bool LegacyPieceDecodedSize(const DString& page, std::string_view bytes, size_t& size);
// Appends the piece's legacy form; false when a character lacks in the code page
// (or the code page is unknown, or the piece is not UTF-8). reads_as_utf8 is
// cleared when the legacy bytes are not valid UTF-8: the rule writes the legacy
// form of a text whose every piece converted and cleared it at least once.
bool EncodeLegacyPiece(const DString& page, std::string_view utf8, std::string& out, bool& reads_as_utf8);

// The bytes that extend a file whose content is in `encoding` by the UTF-8
// `text` so that it stays in one encoding (the rule of AppendLegacyText): `text`
// is replaced by them and `encoding` becomes the file's once they are appended.
// False, nothing changed, when the file is in the legacy code page and the text
// has a character it lacks: only a whole write keeps such a file in one encoding.
bool LegacyAppendForm(std::string& text, TFicheroQJX::Encoding& encoding);

// Appends utf8 text to the file at path (created when missing) so that the file
// stays in one encoding and reads back as one full write of its text would: the
// text goes in the legacy code page to a file in it (or in ASCII) when every
// character fits, else as it is; a legacy file that receives a character its
// code page lacks is written again whole in UTF-8 (temporary file and rename).
// ASCII text is appended at once. False with the file's error text (possibly
// empty) when the file could not be read or written.
bool AppendLegacyText(const char* path, std::string_view utf8, DString& error);
