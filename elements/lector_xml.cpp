#include "elements/lector_xml.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

// ---- Character sources: the whole document in memory, or an open file ----

class MemSource {
 public:
  // Ends at the first NUL byte, as a pulled source does, so memory and file agree.
  MemSource(const char* data, size_t n) : begin_(data), p_(data), end_(data + n) {
    if (const void* nul = std::memchr(data, 0, n)) {
      end_ = static_cast<const char*>(nul);
      nul_ = end_ - begin_;
    }
  }
  int Peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
  int Get() { return p_ < end_ ? static_cast<unsigned char>(*p_++) : -1; }
  long long Offset() const { return p_ - begin_; }
  void Finish() {}
  // Appends the run of characters that `keep` accepts; stops before the first other.
  template <class Keep>
  void TakeWhile(Keep keep, std::string& out) {
    const char* start = p_;
    while (p_ < end_ && keep(static_cast<unsigned char>(*p_))) ++p_;
    out.append(start, static_cast<size_t>(p_ - start));
  }
  template <class Skip>
  void SkipWhile(Skip skip) {
    while (p_ < end_ && skip(static_cast<unsigned char>(*p_))) ++p_;
  }
  bool Failed() const { return false; }
  long long Nul() const { return nul_; }
  bool Cancelled() const { return false; }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
  long long nul_ = -1;
};

// A document pulled in blocks (an open file, a zip member): only one block is
// held at a time, so a file of any size is read in constant memory. Each block
// moves the monitor to the bytes taken and hears its cancel, so a single long
// token (a text, a comment) shows its progress and stops on Cancel too.
class ChunkSource {
 public:
  ChunkSource(const TLectorXML::Origen& pull, TMonitorProc* monitor) : pull_(pull), monitor_(monitor) {}
  int Peek() { return (p_ < end_ || Refill()) ? static_cast<unsigned char>(*p_) : -1; }
  int Get() { return (p_ < end_ || Refill()) ? static_cast<unsigned char>(*p_++) : -1; }
  long long Offset() const { return p_ == nullptr ? 0 : consumed_ + (p_ - buf_.data()); }
  void Finish() {}
  template <class Keep>
  void TakeWhile(Keep keep, std::string& out) {
    while (p_ < end_ || Refill()) {
      const char* start = p_;
      while (p_ < end_ && keep(static_cast<unsigned char>(*p_))) ++p_;
      out.append(start, static_cast<size_t>(p_ - start));
      if (p_ < end_) return;
    }
  }
  template <class Skip>
  void SkipWhile(Skip skip) {
    while (p_ < end_ || Refill()) {
      while (p_ < end_ && skip(static_cast<unsigned char>(*p_))) ++p_;
      if (p_ < end_) return;
    }
  }
  // The source failed (not merely ended) on a read.
  bool Failed() const { return failed_; }
  // The offset of the first NUL byte, where the source ended; -1 for none.
  long long Nul() const { return nul_; }
  // The source ended on the monitor's cancel.
  bool Cancelled() const { return cancelled_; }

 private:
  static constexpr size_t kBlock = 1 << 16;
  bool Refill() {
    if (done_) return false;
    // Nothing was taken before the first block.
    if (p_ != nullptr) consumed_ += p_ - buf_.data();
    if (buf_.empty()) buf_.resize(kBlock);
    if (monitor_ != nullptr) {
      monitor_->SetPosition(static_cast<int>(std::min<long long>(consumed_, INT_MAX)));
      if (monitor_->IsCancelled()) {
        cancelled_ = done_ = true;
        p_ = end_ = buf_.data();
        return false;
      }
    }
    const long long n = pull_(buf_.data(), buf_.size());
    if (n <= 0) {
      failed_ = n < 0;
      done_ = true;
      p_ = end_ = buf_.data();
      return false;
    }
    p_ = buf_.data();
    end_ = p_ + n;
    // XML has no NUL character: a file holding one (a sparse or damaged file)
    // ends there, before its zeros can be gathered into a text.
    if (const void* nul = std::memchr(p_, 0, static_cast<size_t>(n))) {
      end_ = static_cast<const char*>(nul);
      nul_ = consumed_ + (end_ - buf_.data());
      done_ = true;
      return p_ < end_;
    }
    return true;
  }
  const TLectorXML::Origen& pull_;
  TMonitorProc* monitor_;
  std::string buf_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  long long consumed_ = 0;
  long long nul_ = -1;
  bool done_ = false;
  bool failed_ = false;
  bool cancelled_ = false;
};

// One character of look-ahead over the file; Finish hands an unused one back.
class FileSource {
 public:
  explicit FileSource(TFicheroQJX& file) : file_(file) {}
  int Peek() {
    if (peeked_ == kNone) peeked_ = file_.GetChar();
    return peeked_;
  }
  int Get() {
    if (peeked_ != kNone) {
      const int c = peeked_;
      peeked_ = kNone;
      return c;
    }
    return file_.GetChar();
  }
  long long Offset() { return file_.Tell(); }
  template <class Keep>
  void TakeWhile(Keep keep, std::string& out) {
    for (int c = Peek(); c >= 0 && keep(c); c = Peek()) out.push_back(static_cast<char>(Get()));
  }
  template <class Skip>
  void SkipWhile(Skip skip) {
    for (int c = Peek(); c >= 0 && skip(c); c = Peek()) Get();
  }
  void Finish() {
    if (peeked_ >= 0) file_.UngetChar(static_cast<char>(peeked_));
    peeked_ = kNone;
  }

 private:
  static constexpr int kNone = -2;
  TFicheroQJX& file_;
  int peeked_ = kNone;
};

inline bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a tag or attribute name.
inline bool EndsName(int c) {
  return c < 0 || IsSpace(c) || c == '/' || c == '>' || c == '=' || c == '"' || c == '\'' ||
         c == '<' || c == '?';
}

// Characters of element text that need no work: printable ASCII other than
// '<' and '&', and in a UTF-8 document the bytes from 0x80 too (its text is kept
// as it is; only a byte that is not valid UTF-8 is mended, once the text is whole).
inline bool PlainText(int c, bool utf8) {
  return c > ' ' && c != '<' && c != '&' && (c < 0x80 || utf8);
}

inline bool IsEntityChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// Whether u is a character XML 1.0 allows (tab, LF and CR among the controls).
inline bool IsXmlChar(char32_t u) {
  if (u < 0x20) return u == '\t' || u == '\n' || u == '\r';
  return u <= 0xD7FF || (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
}

// The character a byte that is not valid UTF-8 stands for, in reading and in
// writing: its Windows-1252 one. Such a byte comes from text that was never UTF-8
// (files written in the program's former code page, file names from the system,
// a GPX declared UTF-8 by a writer that wrote 1252); this reading keeps every
// byte, and distinct, where U+FFFD would merge them all.
inline char32_t StrayByte(unsigned char c) { return platform::Cp1252ToUnicode(c); }

// Appends the character at p (p < end) and moves p past it: a valid UTF-8
// sequence as it is, any other byte as its StrayByte character.
inline void AppendMended(const char*& p, const char* end, std::string& out) {
  const char* start = p;
  if (platform::DecodeUtf8(p, end) != platform::kInvalidChar)
    out.append(start, static_cast<size_t>(p - start));
  else
    platform::AppendUtf8(out, StrayByte(static_cast<unsigned char>(*start)));
}

// Whether every byte of text is ASCII, eight bytes at a time.
inline bool IsAscii(const std::string& text) {
  const char* p = text.data();
  size_t n = text.size();
  uint64_t bits = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    bits |= word;
  }
  for (; n > 0; ++p, --n) bits |= static_cast<unsigned char>(*p);
  return (bits & 0x8080808080808080ULL) == 0;
}

// text with every byte that is not valid UTF-8 mended (see AppendMended).
void MendUtf8(std::string& text) {
  if (platform::IsValidUtf8(text)) return;
  std::string mended;
  mended.reserve(text.size() + 8);
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) AppendMended(p, end, mended);
  text.swap(mended);
}

// The character of an entity name ("amp", "#38", "#x26", "#x1F600") appended to
// out. A numeric reference gives its character in UTF-8, a control character
// too (XML forbids it, yet another program wrote it: it is kept, and written
// back as a reference); one to a character no text holds (NUL, surrogates,
// beyond U+10FFFF) gives '?', and an unknown name a blank, as the program has
// always read them.
void AppendEntity(const char* name, int n, std::string& out) {
  if (n >= 2 && name[0] == '#') {
    char32_t u = 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    bool valid = n > (hex ? 2 : 1);
    for (int i = hex ? 2 : 1; i < n && valid; ++i) {
      const char c = name[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else {
        valid = false;
        break;
      }
      u = u * (hex ? 16 : 10) + static_cast<char32_t>(d);
      valid = u <= 0x10FFFF;
    }
    if (valid && (IsXmlChar(u) || (u > 0 && u < 0x20))) platform::AppendUtf8(out, u);
    else out += '?';
    return;
  }
  auto is = [&](const char* s) { return std::strlen(s) == static_cast<size_t>(n) && std::memcmp(s, name, n) == 0; };
  if (is("lt")) out += '<';
  else if (is("gt")) out += '>';
  else if (is("amp")) out += '&';
  else if (is("apos")) out += '\'';
  else if (is("quot")) out += '"';
  else out += ' ';
}

// The encoding value of an XML declaration's text ("xml version='1.0'
// encoding='X' ..."), or "" when it names none.
std::string DeclaredEncoding(const std::string& decl) {
  size_t at = decl.find("encoding");
  if (at == std::string::npos) return {};
  at += 8;
  while (at < decl.size() && IsSpace(decl[at])) ++at;
  if (at >= decl.size() || decl[at] != '=') return {};
  ++at;
  while (at < decl.size() && IsSpace(decl[at])) ++at;
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
  const size_t close = decl.find(decl[at], at + 1);
  if (close == std::string::npos) return {};
  return decl.substr(at + 1, close - at - 1);
}

// The characters of the 256 bytes of a single-byte code page, in UTF-8.
struct TablaCodigo {
  char utf8[256][4];
  uint8_t len[256];
};

// The table of an encoding that iconv knows as a code page whose every byte is
// one character and whose ASCII half is ASCII (so the markup reads the same);
// false for any other encoding (unknown, multi-byte, EBCDIC, UTF-16).
bool Tabla_Codificacion(const std::string& encoding, TablaCodigo& table) {
  std::string bytes(256, '\0');
  for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
  std::string utf8;
  if (!platform::LegacyToUtf8(encoding.c_str(), bytes, utf8)) return false;
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  for (int b = 0; b < 256; ++b) {
    if (p >= end) return false;
    const char* start = p;
    const char32_t u = platform::DecodeUtf8(p, end);
    if (u == platform::kInvalidChar || (b < 0x80 && u != static_cast<char32_t>(b))) return false;
    table.len[b] = static_cast<uint8_t>(p - start);
    std::memcpy(table.utf8[b], start, table.len[b]);
  }
  return p == end;
}

template <class Src>
class Parser {
 public:
  Parser(Src& src, TMonitorProc* monitor, DString& error, const TLectorXML::Consumidor* consumidor = nullptr,
         const TLectorXML::Consumidor_Interior* interior = nullptr, long long* posicion = nullptr,
         const bool* detenido = nullptr)
      : s_(src),
        monitor_(monitor),
        error_(error),
        consumidor_(consumidor),
        interior_(interior),
        posicion_(posicion),
        detenido_(detenido) {}
  ~Parser() {
    for (TItemXML* node : libres_) delete node;
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  void Pon_Texto_Literal(const TLectorXML::Texto_Literal* literal) { literal_ = literal; }

  // The prolog (declaration, comments, DOCTYPE, processing instructions), then
  // the document element into root.
  bool Document(TItemXML& root) {
    root.Vacia();
    if (!Tick(true)) return false;
    // A UTF-8 byte order mark settles the encoding; else the declaration may,
    // when it is the first thing in the document.
    bool declaration = true;
    std::vector<std::unique_ptr<TItemXML>> prologo;
    if (s_.Peek() == 0xEF) {
      s_.Get();
      if (s_.Get() != 0xBB || s_.Get() != 0xBF) return Fail("Err6");
      declaration = false;
    }
    for (;; declaration = false) {
      SkipSpace();
      const int c = s_.Peek();
      if (c < 0) return Fail("EOF");
      if (c != '<') return Fail("Err6");
      s_.Get();
      const int next = s_.Peek();
      if (next == '?') {
        s_.Get();
        if (!SkipInstruction(declaration)) return false;
      } else if (next == '!') {
        s_.Get();
        if (s_.Peek() != '-') {
          if (!SkipMarkup()) return false;
        } else {
          TItemXML* comentario = nullptr;
          if (!Comment(comentario)) return false;
          if (comentario != nullptr) {
            comentario->comentario = 2;
            prologo.emplace_back(comentario);
          }
        }
      } else {
        if (!ElementAfterOpen(root)) return false;
        for (auto& c : prologo) root.Anyade_Hijo(c.release());
        return true;
      }
    }
  }

  // One element whose '<' is the next character after white space.
  bool Element(TItemXML& node) {
    SkipSpace();
    const int c = s_.Get();
    if (c < 0) return Fail("EOF");
    if (c != '<') return Fail("Err6");
    return ElementAfterOpen(node);
  }

 private:
  bool Fail(const char* text) {
    error_ = text;
    return false;
  }

  // Follows the position and polls the cancel flag every 256 elements.
  bool Tick(bool now = false) {
    if (monitor_ == nullptr || (!now && (++ticks_ & 255) != 0)) return true;
    monitor_->SetPosition(static_cast<int>(s_.Offset()));
    return monitor_->IsCancelled() ? Fail(TLectorXML::kCancelado) : true;
  }

  void SkipSpace() {
    s_.SkipWhile([](int c) { return IsSpace(c); });
  }

  // Expects the characters of text next ("Err1" when others come).
  bool Expect(const char* text) {
    for (; *text; ++text) {
      const int c = s_.Get();
      if (c < 0) return Fail("EOF");
      if (c != static_cast<unsigned char>(*text)) return Fail("Err1");
    }
    return true;
  }

  // Reads up to and including the first occurrence of mark; with keep, the
  // characters before it are left in raw_.
  bool SkipPast(const char* mark, bool keep) {
    const size_t m = std::strlen(mark);
    raw_.clear();
    for (;;) {
      const int c = s_.Get();
      if (c < 0) return Fail("EOF");
      raw_.push_back(static_cast<char>(c));
      if (raw_.size() >= m && std::memcmp(raw_.data() + raw_.size() - m, mark, m) == 0) {
        raw_.resize(raw_.size() - m);
        if (!keep) raw_.clear();
        return true;
      }
      if (!keep && raw_.size() > 64) raw_.erase(0, raw_.size() - m);
    }
  }

  // After "<?": up to "?>". When `declaration`, an XML declaration there sets
  // the encoding of what follows.
  bool SkipInstruction(bool declaration) {
    if (!SkipPast("?>", declaration)) return false;
    if (declaration && raw_.size() > 3 && raw_.compare(0, 3, "xml") == 0 && IsSpace(raw_[3]))
      return Encoding(DeclaredEncoding(raw_));
    return true;
  }

  // The rule of the encodings read: UTF-8 (also when none is named, and for
  // ASCII, its subset) is kept as it is; a single-byte code page that iconv knows
  // (ISO-8859-n, windows-125n, KOI8-R, CP437...) is decoded into UTF-8 through
  // its table; any other is refused, since its bytes cannot be read as these.
  bool Encoding(const std::string& name) {
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper.empty() || upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII" || upper == "ASCII") {
      utf8_ = true;
      return true;
    }
    tabla_ = std::make_unique<TablaCodigo>();
    if (!Tabla_Codificacion(upper, *tabla_)) {
      error_ = DString(TLectorXML::kCodificacion) + ": " + name.c_str();
      return false;
    }
    utf8_ = false;
    return true;
  }

  // Bytes taken as they stand (a name, a CDATA section) in UTF-8: decoded from
  // the document's code page, or mended where they are not valid UTF-8.
  void ToUtf8(std::string& bytes) {
    if (IsAscii(bytes)) return;
    if (utf8_) {
      MendUtf8(bytes);
      return;
    }
    std::string decoded;
    for (const char ch : bytes) AppendCodePage(static_cast<unsigned char>(ch), decoded);
    bytes.swap(decoded);
  }

  void AppendCodePage(unsigned char c, std::string& out) const {
    out.append(tabla_->utf8[c], tabla_->len[c]);
  }

  // After "<!" with '-' next: a comment, as a node (null when its text is
  // longer than a comment kept may be: it is skipped then).
  bool Comment(TItemXML*& node) {
    node = nullptr;
    s_.Get();
    if (!Expect("-")) return false;
    static constexpr size_t kMaxComentario = 1 << 16;
    std::string texto;
    bool largo = false;
    for (;;) {
      const int c = s_.Get();
      if (c < 0) return Fail("EOF");
      if (!largo) texto.push_back(static_cast<char>(c));
      if (c == '>' && !largo && texto.size() >= 3 && texto.compare(texto.size() - 3, 3, "-->") == 0) break;
      if (!largo && texto.size() > kMaxComentario) {
        largo = true;
        if (!SkipPast("-->", false)) return false;
        return true;
      }
    }
    texto.resize(texto.size() - 3);
    if (utf8_) {
      MendUtf8(texto);
    } else {
      std::string decodificado;
      for (const char ch : texto) AppendCodePage(static_cast<unsigned char>(ch), decodificado);
      texto.swap(decodificado);
    }
    node = NewNode();
    node->nombre = "!--";
    node->atributo = 0;
    node->comentario = 1;
    node->texto.Assign(texto.data(), static_cast<int>(texto.size()));
    return true;
  }

  // After "<!": a comment, or a declaration such as DOCTYPE with an optional
  // internal subset in brackets. Text inside quotes does not end it.
  bool SkipMarkup() {
    if (s_.Peek() == '-') {
      s_.Get();
      return Expect("-") && SkipPast("-->", false);
    }
    int depth = 0;
    int quote = 0;
    for (;;) {
      const int c = s_.Get();
      if (c < 0) return Fail("EOF");
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        --depth;
      } else if (c == '>' && depth <= 0) {
        return true;
      }
    }
  }

  // A tag or attribute name, as written, into name_.
  void ReadName() {
    name_.clear();
    int bits = 0;
    s_.TakeWhile(
        [&bits](int c) {
          bits |= c;
          return !EndsName(c);
        },
        name_);
    if (bits & 0x80) ToUtf8(name_);
  }
  void ReadName(DString& out) {
    ReadName();
    if (name_.size() > static_cast<size_t>(TLectorXML::kMaxTexto))
      name_.resize(platform::Utf8CutBytes(name_.data(), name_.size(), TLectorXML::kMaxTexto));
    out.Assign(name_.data(), static_cast<int>(name_.size()));
  }

  // Appends the character(s) of one byte c of text that is not plain: an
  // entity decoded, a byte of a single-byte code page in UTF-8.
  void AddChar(int c) {
    if (c == '&') {
      char name[12];
      int n = 0;
      while (n < 11 && IsEntityChar(s_.Peek())) name[n++] = static_cast<char>(s_.Get());
      if (n > 0 && s_.Peek() == ';') {
        s_.Get();
        AppendEntity(name, n, text_);
      } else {  // a bare '&': kept as written
        text_.push_back('&');
        text_.append(name, n);
      }
    } else if (c >= 0x80) {
      AppendCodePage(static_cast<unsigned char>(c), text_);
    } else {
      text_.push_back(c == 0 ? '?' : static_cast<char>(c));
    }
  }

  // The text gathered, into out; one beyond what a string holds fails. Text of a
  // UTF-8 document was taken as it stands and is mended here, once, when a byte
  // beyond ASCII was seen in it (`bits`: its bytes or'ed).
  bool Give(DString& out, int bits) {
    if (utf8_ && (bits & 0x80)) MendUtf8(text_);
    if (text_.size() > static_cast<size_t>(TLectorXML::kMaxTexto)) return Fail(TLectorXML::kTextoLargo);
    out.Assign(text_.data(), static_cast<int>(text_.size()));
    return true;
  }

  // Element text from its first character up to '<' (left unread); runs of white
  // space become one blank, and the one before the '<' none (the file's layout, as
  // the one after the start tag).
  // With `literal`, the same text as written (its white space as it stands) is
  // appended there too.
  bool ReadText(DString& out, std::string* literal = nullptr) {
    text_.clear();
    const bool utf8 = utf8_;
    int bits = 0;
    size_t tras_blanco = std::string::npos;  // the text's size after its last run of white space
    for (;;) {
      size_t desde = text_.size();
      s_.TakeWhile(
          [utf8, &bits](int c) {
            bits |= c;
            return PlainText(c, utf8);
          },
          text_);
      if (literal != nullptr) literal->append(text_, desde);
      const int c = s_.Peek();
      if (c < 0) return Fail("EOF");
      if (c == '<') break;
      s_.Get();
      if (IsSpace(c)) {
        text_.push_back(' ');
        if (literal != nullptr) {
          literal->push_back(static_cast<char>(c));
          s_.TakeWhile([](int k) { return IsSpace(k); }, *literal);
          literal_difiere_ = true;
        } else {
          SkipSpace();
        }
        tras_blanco = text_.size();
        continue;
      }
      desde = text_.size();
      AddChar(c);
      if (literal != nullptr) literal->append(text_, desde);
    }
    if (literal != nullptr) literal_bits_ = bits;
    if (tras_blanco == text_.size()) text_.pop_back();
    return Give(out, bits);
  }

  // The element just ended keeps its text as written, when that was its whole
  // content, it holds white space, and the reader's option asks so; only white
  // space that starts or ends it over a line break goes (the file's layout).
  bool KeepLiteral(const TItemXML& top, TItemXML& cur) {
    if (literal_de_ != &cur || !literal_difiere_ || !(*literal_)(top, cur)) return true;
    std::string& t = texto_literal_;
    const auto salto = [](char c) { return c == '\n' || c == '\r'; };
    const size_t fin = t.find_last_not_of(" \t\n\r") + 1;  // 0 when all of it is white space
    if (std::any_of(t.begin() + static_cast<std::ptrdiff_t>(fin), t.end(), salto)) t.erase(fin);
    const size_t inicio = std::min(t.find_first_not_of(" \t\n\r"), t.size());
    if (std::any_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(inicio), salto)) t.erase(0, inicio);
    text_.swap(t);
    return Give(cur.texto, literal_bits_);
  }

  // After "<![": a CDATA section, kept as written (only decoded into UTF-8).
  bool ReadCData(DString& out) {
    if (!Expect("CDATA[")) return false;
    if (!SkipPast("]]>", true)) return false;
    ToUtf8(raw_);
    text_.swap(raw_);
    const bool given = Give(out, 0);
    text_.clear();
    return given;
  }

  // An attribute value after its opening quote.
  bool ReadValue(int quote, DString& out) {
    text_.clear();
    const bool utf8 = utf8_;
    int bits = 0;
    for (;;) {
      s_.TakeWhile(
          [quote, utf8, &bits](int c) {
            bits |= c;
            return c != quote && (c == ' ' || PlainText(c, utf8));
          },
          text_);
      const int c = s_.Get();
      if (c < 0) return Fail("EOF");
      if (c == quote) break;
      if (IsSpace(c)) text_.push_back(' ');
      else AddChar(c);
    }
    return Give(out, bits);
  }

  // After '<': the name and attributes; `closed` tells "/>".
  bool StartTag(TItemXML& node, bool& closed) {
    closed = false;
    SkipSpace();
    ReadName(node.nombre);
    if (node.nombre.IsEmpty()) return Fail(s_.Peek() < 0 ? "EOF" : "Err1");
    for (;;) {
      SkipSpace();
      const int c = s_.Peek();
      if (c < 0) return Fail("EOF");
      if (c == '>') {
        s_.Get();
        return true;
      }
      if (c == '/') {
        s_.Get();
        if (s_.Peek() != '>') return Fail(s_.Peek() < 0 ? "EOF" : "Err2");
        s_.Get();
        closed = true;
        return true;
      }
      std::unique_ptr<TItemXML> attribute(NewNode());
      attribute->atributo = 1;
      ReadName(attribute->nombre);
      if (attribute->nombre.IsEmpty()) return Fail("Err7");
      SkipSpace();
      if (s_.Peek() != '=') return Fail(s_.Peek() < 0 ? "EOF" : "Err7");
      s_.Get();
      SkipSpace();
      const int quote = s_.Get();
      if (quote < 0) return Fail("EOF");
      if (quote != '"' && quote != '\'') return Fail("Err8");
      if (!ReadValue(quote, attribute->texto)) return false;
      node.Anyade_Hijo(attribute.release());
    }
  }

  // A node: one a consumer gave back (its texts keep their memory), or a new one.
  TItemXML* NewNode() {
    if (libres_.empty()) return new TItemXML();
    TItemXML* node = libres_.back();
    libres_.pop_back();
    return node;
  }

  // A complete child joins its parent, unless a consumer takes it: that of the
  // document element's children, or that of the elements below them.
  void Attach(const std::vector<TItemXML*>& open, TItemXML* child) {
    TItemXML& parent = *open.back();
    if (posicion_ != nullptr) *posicion_ = s_.Offset();
    const bool taken = open.size() == 1 ? consumidor_ != nullptr && (*consumidor_)(parent, *child)
                                        : interior_ != nullptr && (*interior_)(open, *child);
    if (taken) {
      child->Recicla(libres_);
      libres_.push_back(child);
      return;
    }
    parent.Anyade_Hijo(child);
  }

  // The element whose '<' was just read, with its subtree. Open elements wait on
  // a stack and join their parent when their end tag has been read, so a node
  // that fails is never attached.
  bool ElementAfterOpen(TItemXML& top) {
    top.atributo = 0;
    bool closed;
    if (!StartTag(top, closed)) return false;
    if (closed) return true;
    std::vector<TItemXML*> open{&top};
    auto discard = [&open]() {
      for (size_t i = 1; i < open.size(); ++i) delete open[i];
      return false;
    };
    while (!open.empty()) {
      if (detenido_ != nullptr && *detenido_) return Fail(TLectorXML::kDetenido) || discard();
      TItemXML* cur = open.back();
      const bool entero = literal_de_ == cur;  // nothing but its text seen since its start tag
      if (entero) {
        const size_t antes = texto_literal_.size();
        s_.TakeWhile([](int k) { return IsSpace(k); }, texto_literal_);
        if (texto_literal_.size() != antes) literal_difiere_ = true;
      } else {
        SkipSpace();
      }
      const int c = s_.Peek();
      if (c < 0) return Fail("EOF") || discard();
      if (c != '<') {
        if (!ReadText(cur->texto, entero ? &texto_literal_ : nullptr)) return discard();
        continue;
      }
      s_.Get();
      const int next = s_.Peek();
      if (next != '/') literal_de_ = nullptr;
      if (next == '/') {
        s_.Get();
        SkipSpace();
        ReadName();
        if (name_.size() != static_cast<size_t>(cur->nombre.Length()) ||
            std::memcmp(name_.data(), cur->nombre.Text(), name_.size()) != 0)
          return Fail(s_.Peek() < 0 ? "EOF" : "Err4") || discard();
        SkipSpace();
        if (s_.Peek() != '>') return Fail(s_.Peek() < 0 ? "EOF" : "Err5") || discard();
        s_.Get();
        if (!KeepLiteral(top, *cur)) return discard();
        literal_de_ = nullptr;
        open.pop_back();
        if (!open.empty()) Attach(open, cur);
      } else if (next == '!') {
        s_.Get();
        if (s_.Peek() == '[') {
          s_.Get();
          if (!ReadCData(cur->texto)) return discard();
        } else if (s_.Peek() == '-') {
          TItemXML* comentario = nullptr;
          if (!Comment(comentario)) return discard();
          if (comentario != nullptr) Attach(open, comentario);
        } else if (!SkipMarkup()) {
          return discard();
        }
      } else if (next == '?') {
        s_.Get();
        if (!SkipInstruction(false)) return discard();
      } else {
        if (static_cast<int>(open.size()) >= TLectorXML::kMaxDepth)
          return Fail(TLectorXML::kTooDeep) || discard();
        if (!Tick()) return discard();
        std::unique_ptr<TItemXML> child(NewNode());
        child->atributo = 0;
        if (!StartTag(*child, closed)) return discard();
        if (closed) {
          Attach(open, child.release());
        } else {
          open.push_back(child.release());
          if (literal_ != nullptr) {
            literal_de_ = open.back();
            texto_literal_.clear();
            literal_difiere_ = false;
            literal_bits_ = 0;
          }
        }
      }
    }
    return true;
  }

  Src& s_;
  TMonitorProc* monitor_;
  DString& error_;
  const TLectorXML::Consumidor* consumidor_;
  const TLectorXML::Consumidor_Interior* interior_;
  long long* posicion_;
  const bool* detenido_;
  const TLectorXML::Texto_Literal* literal_ = nullptr;
  // The element whose text is gathered as written too (null: none), that text,
  // whether it differs from the text read, and its bytes or'ed.
  const TItemXML* literal_de_ = nullptr;
  std::string texto_literal_;
  bool literal_difiere_ = false;
  int literal_bits_ = 0;
  // Nodes of consumed children, for reuse.
  std::vector<TItemXML*> libres_;
  // The document is UTF-8; else its single-byte code page's table.
  bool utf8_ = true;
  std::unique_ptr<TablaCodigo> tabla_;
  unsigned ticks_ = 0;
  std::string text_;
  std::string raw_;
  std::string name_;
};

// ---- Writer ----

// The text in UTF-8 with the markup characters escaped. A control character
// other than tab, LF and CR, which XML 1.0 does not allow, was read so
// (another program wrote it) and goes back as the reference it came as
// ("&#x1C;"); U+FFFE and U+FFFF become '?', and a byte that is not valid UTF-8
// its StrayByte character, so what is written is always UTF-8.
void AppendEscaped(const DString& text, std::string& out) {
  const char* p = text.Text();
  const char* end = p + text.Length();
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      const char* start = p;
      const char32_t u = platform::DecodeUtf8(p, end);
      if (u == platform::kInvalidChar) {
        platform::AppendUtf8(out, StrayByte(c));
      } else if (IsXmlChar(u)) {
        out.append(start, static_cast<size_t>(p - start));
      } else {
        out += '?';
      }
      continue;
    }
    ++p;
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Line breaks and tabs as references, so that they survive a read back.
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      case '\t': out += "&#9;"; break;
      default:
        if (c < 0x20) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          out += "&#x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
          out += ';';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

void WriteElement(const TItemXML& node, int depth, std::string& out) {
  if (!Escribe_Inicio_XML(node, depth, out)) return;
  for (int i = 0; i < node.Num_Hijos(); ++i) {
    const TItemXML& child = node.Hijo(i);
    if (!child.Es_Atributo() && child.comentario != 2) WriteElement(child, depth + 1, out);
  }
  Escribe_Fin_XML(node, depth, out);
}

}  // namespace

bool Escribe_Inicio_XML(const TItemXML& node, int depth, std::string& out) {
  out.append(2 * depth, ' ');
  if (node.comentario != 0) {
    out += "<!--";
    out += node.texto.Text();
    out += "-->\r\n";
    return false;
  }
  out += '<';
  out += node.nombre.Text();
  const int n = node.Num_Hijos();
  int attributes = 0;
  for (int i = 0; i < n; ++i) {
    const TItemXML& child = node.Hijo(i);
    if (!child.Es_Atributo()) continue;
    ++attributes;
    out += ' ';
    out += child.nombre.Text();
    out += "=\"";
    AppendEscaped(child.texto, out);
    out += '"';
  }
  if (attributes > 0 && attributes == n && node.texto.IsEmpty()) {
    out += "/>\r\n";
    return false;
  }
  out += '>';
  AppendEscaped(node.texto, out);
  if (attributes < n) out += "\r\n";
  return true;
}

void Escribe_Fin_XML(const TItemXML& node, int depth, std::string& out) {
  for (int i = 0; i < node.Num_Hijos(); ++i) {
    if (node.Hijo(i).Es_Atributo()) continue;
    out.append(2 * depth, ' ');
    break;
  }
  out += "</";
  out += node.nombre.Text();
  out += ">\r\n";
}

void Escribe_Declaracion_XML(const TItemXML& root, std::string& out) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n";
  for (int i = 0; i < root.Num_Hijos(); ++i)
    if (root.Hijo(i).comentario == 2) WriteElement(root.Hijo(i), 0, out);
}

namespace {

// A document that failed where its source ended names why the source ended
// there: a read error, or a NUL byte (which XML cannot hold). A failure before
// that point keeps the parser's own text, wherever a NUL may lie further on.
template <class Src>
void Explica_Final(Src& src, DString& error) {
  if (src.Peek() >= 0) return;
  if (src.Cancelled()) {
    error = TLectorXML::kCancelado;
  } else if (src.Failed()) {
    error = "Read error";
  } else if (src.Nul() >= 0) {
    error = TLectorXML::kNulo;
    error.Append(" ");
    error.AppendInt(src.Nul());
  }
}

}  // namespace

DString Explica_Error_XML(const DString& error) {
  static constexpr struct {
    const char* codigo;
    const char* motivo;
  } kMotivos[] = {
      {"EOF", "the document ends before its last element closes"},
      {"Err1", "a tag without a name"},
      {"Err2", "a '/' inside a tag not followed by '>'"},
      {"Err4", "an end tag names another element"},
      {"Err5", "an end tag's name not followed by '>'"},
      {"Err6", "text before the document element"},
      {"Err7", "an attribute without '='"},
      {"Err8", "an attribute value not in quotes"},
  };
  for (const auto& m : kMotivos)
    if (error == m.codigo) return DString(m.motivo) + " (" + m.codigo + ")";
  return error;
}

DString Texto_Error_Fichero(int entry, const DString& path) {
  const DString text = LanguageText("ZarerADE", entry);
  if (text.FindText("%s") >= 0) return FormatLanguageText(text.Text(), path.Text());
  return text + " " + path;
}

bool TLectorXML::Lee_Fichero(const DString& path, TItemXML& root, DString& error,
                             TMonitorProc* monitor) {
  if (monitor != nullptr) monitor_ = monitor;
  TFicheroQJX file;
  if (!file.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    error = Texto_Error_Fichero(50, path);
    return false;
  }
  const int64_t size = file.Size();
  const Origen pull = [&file, size](char* buf, size_t n) -> long long {
    const int64_t left = size - file.Tell();
    if (left < 0) return -1;
    const int64_t k = std::min<int64_t>(static_cast<int64_t>(n), left);
    if (k == 0) return 0;
    return file.ReadBlock(buf, k) ? k : -1;
  };
  if (Lee_Origen(pull, root, error, size)) return true;
  if (file.HasError()) error = Texto_Error_Fichero(50, path) + ": " + file.ErrorText();
  else if (error.Compare(kNulo, static_cast<int>(std::strlen(kNulo))) == 0) error = path + ": " + error;
  return false;
}

bool TLectorXML::Lee_Origen(const Origen& pull, TItemXML& root, DString& error, long long tamanyo) {
  tamanyo_ = tamanyo;
  detenido_ = false;
  if (monitor_ != nullptr && tamanyo >= 0) monitor_->Start(static_cast<int>(std::min<long long>(tamanyo, INT_MAX)));
  ChunkSource src(pull, monitor_);
  Parser<ChunkSource> parser(src, monitor_, error, consumidor_ ? &consumidor_ : nullptr,
                             interior_ ? &interior_ : nullptr, &posicion_, &detenido_);
  if (literal_) parser.Pon_Texto_Literal(&literal_);
  // A tree larger than memory is a refused file, not the end of the program.
  try {
    const bool ok = parser.Document(root);
    if (!ok) Explica_Final(src, error);
    return ok;
  } catch (const std::bad_alloc&) {
    root.Vacia();
    error = kSinMemoria;
    return false;
  }
}

bool TLectorXML::Lee_Memoria(const char* data, size_t n, TItemXML& root, DString& error) {
  MemSource src(data, n);
  detenido_ = false;
  Parser<MemSource> parser(src, monitor_, error, consumidor_ ? &consumidor_ : nullptr, interior_ ? &interior_ : nullptr,
                           nullptr, &detenido_);
  if (literal_) parser.Pon_Texto_Literal(&literal_);
  try {
    const bool ok = parser.Document(root);
    if (!ok) Explica_Final(src, error);
    return ok;
  } catch (const std::bad_alloc&) {
    root.Vacia();
    error = kSinMemoria;
    return false;
  }
}

bool TLectorXML::Lee_Elemento(TFicheroQJX& file, TItemXML& node, DString& error) {
  FileSource src(file);
  Parser<FileSource> parser(src, monitor_, error);
  const bool ok = parser.Element(node);
  src.Finish();
  return ok;
}

void TLectorXML::Escribe_Documento(const TItemXML& root, std::string& out) {
  Escribe_Declaracion_XML(root, out);
  WriteElement(root, 0, out);
}

