/*
 * Converts text between UTF-8 and the legacy code page, and appends to files without mixing the
 * two. The piece functions do the conversion through the platform layer, and the whole-text
 * functions add the decision whether the result may be used. AppendLegacyText finds the encoding
 * of the existing file, lets LegacyAppendForm choose the bytes to add, and falls back to
 * RewriteWhole when the file itself has to change encoding.
 */
#include "services/legacy_text.h"

#include "platform/codepage.h"
#include "services/config.h"
#include "services/fichero.h"

namespace {

bool IsAscii(std::string_view text) { return platform::AsciiPrefix(text.data(), text.size()) == text.size(); }

// Returns false in every case, so that callers can pass on the file's error and fail in one
// expression.
bool Failed(TFicheroQJX& file, DString& error) {
  error = file.ErrorText();
  return false;
}

// The legacy file's text decoded, then utf8, written again whole by the rule.
bool RewriteWhole(const char* path, std::string_view utf8, DString& error) {
  std::string text;
  {
    TFicheroQJX old;
    if (!old.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kLegacyText) ||
        !old.ReadAll(text))
      return Failed(old, error);
  }
  text.append(utf8);
  TFicheroQJX file;
  if (!file.Abre(path, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave |
                           TFicheroQJX::kLegacyText))
    return Failed(file, error);
  const bool written = file.WriteBlock(text.data(), static_cast<int64_t>(text.size()));
  // A failed write is abandoned before Close, while the save is still open.
  if (!written) file.AbandonSave();
  return (file.Close() && written) || Failed(file, error);
}

}  // namespace

DString LegacyCodePage() {
  DString page = Config().Legacy_Code_Page.Get();
  page.TrimBlanks();
  // An emptied setting means the default.
  if (page.IsEmpty()) page.AppendInt(platform::kDefaultLegacyCodePage);
  return page;
}

LegacyDecoding DecodeLegacyText(std::string_view bytes, std::string& utf8) {
  if (platform::IsValidUtf8(bytes)) return LegacyDecoding::kUtf8;
  // Decoding into a local text leaves the caller's string untouched when the code page is unknown.
  std::string text;
  if (!DecodeLegacyPiece(LegacyCodePage(), bytes, text)) return LegacyDecoding::kUnknownCodePage;
  utf8.swap(text);
  return LegacyDecoding::kDecoded;
}

bool DecodeLegacyPiece(const DString& page, std::string_view bytes, std::string& utf8) {
  return platform::LegacyToUtf8(page.Text(), bytes, utf8);
}

bool LegacyPieceDecodedSize(const DString& page, std::string_view bytes, size_t& size) {
  return platform::LegacyToUtf8Size(page.Text(), bytes, size);
}

bool EncodeLegacyPiece(const DString& page, std::string_view utf8, std::string& out, bool& reads_as_utf8) {
  const size_t start = out.size();
  if (!platform::Utf8ToLegacy(page.Text(), utf8, out)) return false;
  // The flag is only ever cleared here, never set, so the caller starts it as true and carries it
  // from piece to piece. Only the bytes added by this call are checked.
  if (reads_as_utf8) reads_as_utf8 = platform::IsValidUtf8(std::string_view(out).substr(start));
  return true;
}

DString UnknownCodePageError() {
  DString error("The file is not UTF-8, and the code page of older files (setting Legacy_Code_Page) is unknown: ");
  error.Append(Config().Legacy_Code_Page.Get());
  return error;
}

bool EncodeLegacyText(std::string_view utf8, std::string& out) {
  if (IsAscii(utf8)) return false;
  std::string legacy;
  bool reads_as_utf8 = true;
  // With code page 1252, "é" becomes the single byte E9, which is not valid UTF-8, so the legacy
  // form is used. "Ã©" becomes C3 A9, which would read back as "é", so that text stays in UTF-8.
  if (!EncodeLegacyPiece(LegacyCodePage(), utf8, legacy, reads_as_utf8) || reads_as_utf8) return false;
  out.swap(legacy);
  return true;
}

bool LegacyAppendForm(std::string& text, TFicheroQJX::Encoding& encoding) {
  if (IsAscii(text)) return true;
  std::string legacy;
  const bool fits = EncodeLegacyText(text, legacy);
  if (encoding == TFicheroQJX::Encoding::kOther && !fits) return false;
  // An ASCII file takes either encoding, so it becomes legacy when the text fits and UTF-8
  // otherwise. A UTF-8 file stays UTF-8 even when the text would fit the code page.
  if (encoding != TFicheroQJX::Encoding::kUtf8 && fits) {
    text.swap(legacy);
    encoding = TFicheroQJX::Encoding::kOther;
  } else {
    encoding = TFicheroQJX::Encoding::kUtf8;
  }
  return true;
}

bool AppendLegacyText(const char* path, std::string_view utf8, DString& error) {
  std::string form;
  std::string_view bytes = utf8;
  if (!IsAscii(utf8)) {
    TFicheroQJX::Encoding encoding = TFicheroQJX::Encoding::kAscii;  // a missing file
    TFicheroQJX old;
    if (old.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary)) encoding = old.ContentEncoding();
    // Asked whether or not the open succeeded: a failed open without an error counts as a missing
    // file and keeps kAscii.
    if (old.HasError()) return Failed(old, error);
    old.Close();
    form.assign(utf8);
    if (!LegacyAppendForm(form, encoding)) return RewriteWhole(path, utf8, error);
    bytes = form;
  }
  TFicheroQJX file;
  // Opened without kLegacyText, as the bytes already have their final form.
  if (!file.Abre(path, TFicheroQJX::kAppend | TFicheroQJX::kBinary)) return Failed(file, error);
  const bool written = file.WriteBlock(bytes.data(), static_cast<int64_t>(bytes.size()));
  return (file.Close() && written) || Failed(file, error);
}
