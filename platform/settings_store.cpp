/*
 * Keeps named sections of key and value texts in memory and mirrors them to a text file. Loading
 * parses the file into the section map; changes alter the map and raise a generation count, and a
 * flush turns the map into text and swaps it in for the old file. Flushing can run on the calling
 * thread or on a background thread started at first need, which must be stopped before the store
 * goes away. One mutex guards the map, another puts file writes in sequence, and a third guards
 * the background thread's start and stop. Comparing the generation with the last one written tells
 * whether there is anything to save.
 */
#include "platform/settings_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/files.h"
#include "platform/folders.h"

namespace platform {
namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  const int fd = OpenRegularFile(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// write may take only part of the data, so the loop goes on from what was done; an interrupted
// call is repeated.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The temporary files of saves ("<name>.XXXXXX") that an interrupted save left
// beside `path`: a full copy of the settings, secrets included. Those older
// than a minute are removed (a younger one may be another instance's save).
void RemoveStaleTemporaries(const std::string& path) {
  if (path.empty() || path.back() == '/') return;  // no file (a link loop): nothing beside it
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  // For "/a/settings.txt" the folder is "/a" and the prefix "settings.txt.", which with six more
  // characters matches the names mkostemp makes from the template in ReplaceFileAtomically.
  const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  const time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string full = folder + "/" + name;
    struct stat st;
    // lstat looks at the entry itself, so a link or folder that happens to fit the name is left
    // alone.
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= 60)
      ::unlink(full.c_str());
  }
  ::closedir(d);
}

// Writes `data` to `path` so that a reader sees either the old or the new file:
// a private temporary beside it, fsync, rename, then fsync of the folder. A
// link at `path` is written through.
bool ReplaceFileAtomically(const std::string& link, const std::string& data) {
  // Links are resolved first because rename would replace the link instead of its target. The
  // temporary then lies in the target's own folder, as rename cannot move between file systems.
  const std::string path = FollowLinks(link);
  if (path.empty()) return false;  // links in a loop: the link is not replaced
  RemoveStaleTemporaries(path);
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return false;
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on a file with missing content.
  bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failure, and its own error also stops the
  // rename.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself last through a crash. Its result is not checked,
  // since the new file is already in place by then.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

// Gives printable ASCII on a single line. With "=" as extra, the text " a=b" becomes \x20a\x3Db,
// while a blank between other characters stays as it is.
std::string EscapeSettingText(std::string_view text, std::string_view extra) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool edge_blank = c == ' ' && (i == 0 || i + 1 == text.size());
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F || edge_blank || extra.find(static_cast<char>(c)) != std::string_view::npos) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string UnescapeSettingText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      // Tested before the hex form, so an escaped backslash followed by x41 comes back as that
      // literal text and not as the letter A.
      if (text[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
      // Both digits must lie inside the text. \x41 gives A, and the step of 3 plus the loop's own
      // step passes all four characters; \x4 at the end stays unchanged.
      if (text[i + 1] == 'x' && i + 3 < text.size()) {
        const int hi = HexDigit(text[i + 2]), lo = HexDigit(text[i + 3]);
        if (hi >= 0 && lo >= 0) {
          out += static_cast<char>(hi * 16 + lo);
          i += 3;
          continue;
        }
      }
    }
    out += text[i];  // a stray backslash is taken as it stands
  }
  return out;
}

// Names that differ only in ASCII case are equal under this order, and a name sorts before its
// longer extensions. Bytes are compared as unsigned, so those from 0x80 up come after ASCII
// whatever the sign of char.
bool SettingsStore::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) { Load(); }

// The background thread uses this object, so it has to be joined before the members are destroyed.
SettingsStore::~SettingsStore() { StopWriter(); }

// The program's stores are never destroyed (other threads may use them to the
// end); what they have pending is written at exit instead.
SettingsStore& SettingsStore::User() {
  static SettingsStore* store = [] {
    auto* s = new SettingsStore(ConfigFolder() + "settings.txt");
    // Registered inside the one-time initialisation, so the handler is added once however many
    // threads ask for the store.
    std::atexit([] { User().StopWriter(); });
    return s;
  }();
  return *store;
}

SettingsStore& SettingsStore::Credentials() {
  static SettingsStore* store = [] {
    auto* s = new SettingsStore(ConfigFolder() + "credentials.txt");
    std::atexit([] { Credentials().StopWriter(); });
    return s;
  }();
  return *store;
}

// Takes no lock: the constructor runs it before the object is shared, and Reload holds mutex_
// around it. A file that cannot be opened leaves the store empty.
void SettingsStore::Load() {
  sections_.clear();
  RemoveStaleTemporaries(FollowLinks(path_));
  std::string data;
  if (!ReadWholeFile(path_, data)) return;
  // Stays null until the first header, so values above it are skipped.
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    std::string_view line(data.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string_view::npos || close == 0) {
        current = nullptr;  // a damaged header: its values are skipped
        continue;
      }
      // A section that appears twice is merged, and for a repeated key the later line wins.
      current = &sections_[UnescapeSettingText(line.substr(1, close - 1))];
      continue;
    }
    // The first equals sign splits the line. Keys have theirs escaped but values do not:
    // a\x3Db=c=d gives key a=b and value c=d.
    const size_t eq = line.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    (*current)[UnescapeSettingText(line.substr(0, eq))] = UnescapeSettingText(line.substr(eq + 1));
  }
}

// The caller must hold mutex_, as Flush does, so that the text shows one state of the map.
std::string SettingsStore::Serialize() const {
  std::string out = "# Tarvolin settings. Bytes outside printable ASCII are written as \\xNN.\n";
  for (const auto& [name, values] : sections_) {
    out += '[';
    out += EscapeSettingText(name, "[]");
    out += "]\n";
    for (const auto& [key, value] : values) {
      // An equals sign in a key would split the line too early, and a key starting with [ or #
      // would be read back as a header or a comment.
      out += EscapeSettingText(key, "=[#");
      out += '=';
      out += EscapeSettingText(value);
      out += '\n';
    }
  }
  return out;
}

bool SettingsStore::Flush() {
  std::string text;
  uint64_t generation;
  {
    // The text and its generation are taken under one lock so that they belong together. The lock
    // is released before the disk work, so reads and changes need not wait for it.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (generation_ == written_.load()) return true;
    text = Serialize();
    generation = generation_;
  }
  std::lock_guard<std::mutex> writer(write_mutex_);
  // Two threads can arrive here out of order. If one holds generation 5 while another has already
  // written 6, the older text is dropped instead of overwriting the newer file.
  if (generation <= written_.load()) return true;  // a later state is already on disk
  if (!ReplaceFileAtomically(path_, text)) return false;
  // Set only after success, so after a failed write the next Flush tries again.
  written_ = generation;
  return true;
}

// Returns without waiting for the disk while the background thread is in use, so the caller does
// not learn whether the write succeeded.
void SettingsStore::FlushSoon() {
  {
    std::lock_guard<std::mutex> lock(writer_start_);
    if (!writer_stopped_) {
      if (!writer_.joinable()) {
        writer_ = std::thread([this] {
          for (;;) {
            wake_writer_.Wait(Event::kInfinite);
            {
              std::lock_guard<std::mutex> stop(writer_start_);
              // Leaves without saving; StopWriter does the last flush after the join.
              if (writer_stopped_) return;
            }
            Flush();
          }
        });
      }
      wake_writer_.Set();
      return;
    }
  }
  // Once the writer has been stopped no new thread is started, and the change is written on the
  // calling thread. writer_start_ is already released here.
  Flush();
}

void SettingsStore::StopWriter() {
  std::thread writer;
  {
    std::lock_guard<std::mutex> lock(writer_start_);
    writer_stopped_ = true;
    // Moved out under the lock but joined outside it: the thread takes writer_start_ when it
    // wakes, so joining with the lock held would deadlock. A second call finds nothing to join and
    // only flushes.
    writer = std::move(writer_);
  }
  if (writer.joinable()) {
    wake_writer_.Set();
    writer.join();
  }
  Flush();
}

// When the section or key is missing, `out` keeps its old content.
bool SettingsStore::Read(std::string_view section, std::string_view key, std::string& out) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto s = sections_.find(section);
  if (s == sections_.end()) return false;
  const auto v = s->second.find(key);
  if (v == s->second.end()) return false;
  out = v->second;
  return true;
}

bool SettingsStore::Contains(std::string_view section, std::string_view key) const {
  std::string ignored;
  return Read(section, key, ignored);
}

// Changes memory only; the caller follows with Flush or FlushSoon to save it. Putting the same
// value again still raises the generation and so leads to a write.
void SettingsStore::Put(std::string_view section, std::string_view key, std::string_view value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto s = sections_.find(section);
  if (s == sections_.end()) s = sections_.emplace(std::string(section), Section()).first;
  auto v = s->second.find(key);
  if (v == s->second.end()) s->second.emplace(std::string(key), std::string(value));
  else v->second.assign(value);
  ++generation_;
}

// False means the file was not written; the new value stays in memory all the same.
bool SettingsStore::Write(std::string_view section, std::string_view key, std::string_view value) {
  Put(section, key, value);
  return Flush();
}

// False stands both for a missing value and for a failed save. The inner block ends the lock
// before Flush, so the disk write does not hold up other threads.
bool SettingsStore::DeleteValue(std::string_view section, std::string_view key) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto s = sections_.find(section);
    if (s == sections_.end()) return false;
    const auto v = s->second.find(key);
    if (v == s->second.end()) return false;
    s->second.erase(v);
    // A section that loses its last value goes too, so no empty header is written for it.
    if (s->second.empty()) sections_.erase(s);
    ++generation_;
  }
  return Flush();
}

bool SettingsStore::DeleteSection(std::string_view section) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto s = sections_.find(section);
    if (s == sections_.end()) return false;
    sections_.erase(s);
    ++generation_;
  }
  return Flush();
}

std::vector<std::string> SettingsStore::Sections() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& s : sections_) out.push_back(s.first);
  return out;
}

// Gives copies that stay valid after the lock is released; an unknown section gives an empty list.
std::vector<std::pair<std::string, std::string>> SettingsStore::Values(std::string_view section) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::pair<std::string, std::string>> out;
  const auto s = sections_.find(section);
  if (s != sections_.end())
    for (const auto& kv : s->second) out.push_back(kv);
  return out;
}

// Counts values over all sections, not the sections themselves.
size_t SettingsStore::Size() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  size_t n = 0;
  for (const auto& s : sections_) n += s.second.size();
  return n;
}

// Changes not yet saved are lost, as the file's content replaces the map. Marking the current
// generation as written keeps the next Flush from writing the same content back.
void SettingsStore::Reload() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Load();
  written_ = generation_;
}

}  // namespace platform
