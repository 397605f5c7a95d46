/*
 * Keeps a settings file as one text plus an index of offsets into it, so that an edit leaves
 * comments, blank lines and unindexed content in place. Load fills the text and has ParseLine
 * build the index; lookups go from section to key line and cut the value out of the text. SetValue
 * changes the text and must correct the recorded offsets in the same step, because later lookups
 * and insertions rely on them. It reaches Save through MarkModified, and the destructor calls Save
 * for changes still pending.
 */
#include "services/ini.h"

#include <cstring>

#include "core/fatal.h"
#include "platform/files.h"
#include "services/fichero.h"

namespace {

constexpr double kSaveInterval = 10.0;  // seconds between writes

double NowSeconds() {
  TTempsUTC now;
  now.SetNow();
  return now.ToSeconds();
}

// End of the line that starts at `start`: the offset of its CR or LF, or the
// end of the text.
size_t LineEnd(const std::string& text, size_t start) {
  const size_t end = text.find_first_of("\r\n", start);
  return end == std::string::npos ? text.size() : end;
}

// The line end itself: CR LF, CR or LF.
size_t BreakLength(const std::string& text, size_t end) {
  // Zero at the end of the text, where the last line has no break to replace.
  if (end >= text.size()) return 0;
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return 2;
  return 1;
}

}  // namespace

// The save interval counts from construction, so changes in the first 10 seconds are held back.
TSymbianIniManager::TSymbianIniManager() { last_save_.SetNow(); }

TSymbianIniManager::~TSymbianIniManager() { Save(); }

bool TSymbianIniManager::Load(const char* fileName) {
  file_name_ = fileName ? fileName : "";
  sections_.clear();
  text_.clear();
  TFicheroQJX file;
  if (!file.Abre(file_name_.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kLegacyText) ||
      !file.ReadAll(text_)) {
    // When the file cannot be opened the text is empty, but file_name_ stays set, so that Save can
    // create the file later.
    text_.clear();
    text_.reserve(7010);
    modified_ = false;
    return true;
  }
  file.Close();
  size_t start = 0;
  while (start < text_.size()) {
    const size_t end = LineEnd(text_, start);
    if (end > start) ParseLine(static_cast<int>(start), static_cast<int>(end - start));
    // One byte past the end may be the LF of a CR LF pair, which then counts as an empty line and
    // is skipped. In "[Map] CR LF zoom=3" the header starts at 0 and ends at 5, the LF is at 6 and
    // the key line at 7.
    start = end + 1;
  }
  modified_ = false;
  return true;
}

// Records a section or key line by its offset; other lines stay in the text unindexed. The
// searches run over the whole text, so a hit beyond this line's length is rejected. The line must
// not be empty.
void TSymbianIniManager::ParseLine(int start, int length) {
  const char first = text_[start];
  if (first == ';') return;
  if (first == '[') {
    const size_t close = text_.find(']', start);
    if (close == std::string::npos || close >= static_cast<size_t>(start + length)) return;
    TSeccionIni s;
    s.name = text_.substr(start + 1, close - start - 1);
    s.position = start;
    sections_.push_back(std::move(s));
    return;
  }
  // Searching from the second character keeps a line such as "=5", which has no key, out of the
  // index.
  const size_t eq = text_.find('=', start + 1);
  if (eq == std::string::npos || eq >= static_cast<size_t>(start + length)) return;
  // Key lines ahead of the first section belong to none and cannot be looked up.
  if (!sections_.empty()) sections_.back().lines.push_back(start);
}

const TSymbianIniManager::TSeccionIni& TSymbianIniManager::Section(int index) const {
  if (index < 0 || index >= static_cast<int>(sections_.size())) RaiseContainerError(7);
  return sections_[index];
}

int TSymbianIniManager::FindSection(const char* name) const {
  const char* n = name ? name : "";
  for (size_t i = 0; i < sections_.size(); ++i)
    if (sections_[i].name == n) return static_cast<int>(i);
  return -1;
}

int TSymbianIniManager::FindKey(int section, const char* key, std::string& value) const {
  const TSeccionIni& s = Section(section);
  const size_t klen = std::strlen(key ? key : "");
  for (size_t i = 0; i < s.lines.size(); ++i) {
    const size_t at = static_cast<size_t>(s.lines[i]);
    // The '=' must follow the key directly, so that looking for "zoom" does not match the line
    // "zoomMax=4".
    if (text_.compare(at, klen, key ? key : "") == 0 && at + klen < text_.size() &&
        text_[at + klen] == '=') {
      const size_t from = at + klen + 1;
      value = text_.substr(from, LineEnd(text_, from) - from);
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool TSymbianIniManager::GetValue(std::string& value, const char* section, const char* key) const {
  const int s = FindSection(section);
  return s >= 0 && FindKey(s, key, value) >= 0;
}

void TSymbianIniManager::EndWithLineBreak() {
  // A file without a final line end must not have its last line joined to
  // what is appended.
  if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') text_ += "\r\n";
}

// Needed after a change inside the text. An append needs no shift, as no recorded offset lies
// behind it.
void TSymbianIniManager::Shift(int from, int delta) {
  for (TSeccionIni& s : sections_) {
    if (s.position >= from) s.position += delta;
    for (int& line : s.lines)
      if (line >= from) line += delta;
  }
}

namespace {

bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// Whether section, key and value can be written so that they read back as
// themselves, and no part can start a section or a key line of its own.
bool Writable(const char* section, const char* key, const char* value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (std::strchr(section, ']') != nullptr) return false;
  // A value may hold '=', because the first one ends the key. A key "a=b" with value 1 would give
  // "a=b=1", which also reads as key "a" with value "b=1".
  return key[0] != '\0' && key[0] != '[' && key[0] != ';' && std::strchr(key, '=') == nullptr;
}

}  // namespace

bool TSymbianIniManager::SetValue(const char* section, const char* key, const char* value) {
  if (section == nullptr) section = "";
  if (key == nullptr) key = "";
  if (value == nullptr) value = "";
  if (!Writable(section, key, value)) return false;
  const std::string line = std::string(key) + "=" + value + "\r\n";
  const int si = FindSection(section);
  if (si < 0) {
    EndWithLineBreak();
    TSeccionIni s;
    s.name = section;
    s.position = static_cast<int>(text_.size());
    text_ += "[" + s.name + "]\r\n";
    s.lines.push_back(static_cast<int>(text_.size()));
    text_ += line;
    sections_.push_back(std::move(s));
  } else {
    std::string old;
    const int li = FindKey(si, key, old);
    if (li < 0) {
      // The index keeps the sections in file order, so the next entry's position is where this
      // section ends, and the new key line goes right before that header.
      if (si + 1 < static_cast<int>(sections_.size())) {
        const int at = sections_[si + 1].position;
        text_.insert(static_cast<size_t>(at), line);
        // Shifting comes before the new offset is recorded; the other way round, the new line's
        // own offset would move too.
        Shift(at, static_cast<int>(line.size()));
        sections_[si].lines.push_back(at);
      } else {
        EndWithLineBreak();
        sections_[si].lines.push_back(static_cast<int>(text_.size()));
        text_ += line;
      }
    } else {
      // Setting the value already present does not mark the text modified and so causes no write.
      if (old == value) return true;
      const int at = sections_[si].lines[li];
      const size_t end = LineEnd(text_, static_cast<size_t>(at));
      // The old line end is replaced with the line. When "a=1" with a lone LF (4 bytes) becomes
      // "a=25" with CR LF (6 bytes), everything behind it moves by 2.
      const size_t oldLength = end + BreakLength(text_, end) - static_cast<size_t>(at);
      text_.replace(static_cast<size_t>(at), oldLength, line);
      // Everything behind the old line moves; the line itself stays where it is.
      Shift(at + 1, static_cast<int>(line.size()) - static_cast<int>(oldLength));
    }
  }
  MarkModified();
  return true;
}

void TSymbianIniManager::MarkModified() {
  modified_ = true;
  // Only a successful Save renews last_save_, so once the interval has passed, a failed write is
  // tried again at the next change.
  if (last_save_.ToSeconds() < NowSeconds() - kSaveInterval) Save();
}

void TSymbianIniManager::Save() {
  if (!modified_ || file_name_.empty()) return;
  // Written under a temporary name and put in place whole, so that a failed
  // write never leaves a truncated file.
  const std::string target = platform::SaveTargetNarrow(file_name_.c_str());  // through a link
  if (target.empty()) return;  // links in a loop: kept modified, the link untouched
  const std::string temp = target + ".$$$";
  TFicheroQJX file;
  if (!file.Abre(temp.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kLegacyText)) return;
  bool ok = file.WriteBlock(text_.data(), static_cast<int64_t>(text_.size()));
  // Close stands first so that it runs even after a failed write; the target is replaced only when
  // both succeeded.
  ok = file.Close() && ok && platform::ReplaceFileNarrow(temp.c_str(), target.c_str());
  if (!ok) {
    platform::DeleteFileNarrow(temp.c_str());
    return;
  }
  modified_ = false;
  last_save_.SetNow();
}

int TSymbianIniManager::SectionPosition(int section) const { return Section(section).position; }

int TSymbianIniManager::KeyLineCount(int section) const {
  return static_cast<int>(Section(section).lines.size());
}

int TSymbianIniManager::KeyLineOffset(int section, int line) const {
  const TSeccionIni& s = Section(section);
  if (line < 0 || line >= static_cast<int>(s.lines.size())) RaiseContainerError(7);
  return s.lines[line];
}
