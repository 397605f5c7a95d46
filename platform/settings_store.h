#pragma once
// The per-user settings store: sections of named text values kept in one file of
// the settings folder. Values are byte strings kept exactly; the file is plain
// ASCII (every other byte is written as an escape), is rewritten as a whole on
// every change through a temporary file, fsync and rename, and is only ever
// readable by its owner (mode 0600). Section and key names compare without regard
// to ASCII case and keep the spelling of their first write.
#include <atomic>
#include <thread>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/thread.h"

namespace platform {

class SettingsStore {
 public:
  // A store kept in the file `path`; the file is read now (missing = empty store).
  explicit SettingsStore(std::string path);
  // Writes what FlushSoon left pending: no change is lost.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The program's store: "settings.txt" in ConfigFolder(). Built on first use.
  static SettingsStore& User();
  // The store of secrets (passwords): "credentials.txt" in ConfigFolder(), kept
  // apart so that the settings file never holds one.
  static SettingsStore& Credentials();

  // True and `out` set when the value exists; false leaves `out` unchanged.
  bool Read(std::string_view section, std::string_view key, std::string& out) const;
  bool Contains(std::string_view section, std::string_view key) const;
  // Sets the value and saves the file. False when the file could not be written;
  // the value is kept in memory all the same.
  bool Write(std::string_view section, std::string_view key, std::string_view value);
  // The two halves of Write: Put changes the value in memory only; Flush writes
  // the file when it is behind. A caller that holds Mutex() may Put and then
  // Flush after letting go, so that readers never wait for the disk.
  void Put(std::string_view section, std::string_view key, std::string_view value);
  bool Flush();
  // Flush for a thread that must not wait for the disk: the store's writer
  // thread writes the file soon after, once for any number of calls in between.
  // A write that fails is tried again at the next change.
  void FlushSoon();
  // Removes a value or a whole section and saves the file; false when it was absent
  // or the file could not be written.
  bool DeleteValue(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

  std::vector<std::string> Sections() const;
  // The values of a section as (key, value) in key order.
  std::vector<std::pair<std::string, std::string>> Values(std::string_view section) const;
  // Number of values over every section.
  size_t Size() const;

  // Forgets what is in memory and reads the file again.
  void Reload();

  const std::string& Path() const { return path_; }
  // The one lock of the store. Holders may call the store again.
  std::recursive_mutex& Mutex() const { return mutex_; }

 private:
  struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using Section = std::map<std::string, std::string, NoCaseLess>;

  void Load();
  std::string Serialize() const;
  // Ends the writer thread, then writes what is pending; later FlushSoon calls
  // write at once. The destructor, and the program's stores at exit.
  void StopWriter();

  std::string path_;
  std::map<std::string, Section, NoCaseLess> sections_;
  mutable std::recursive_mutex mutex_;
  // Changes made in memory, and the change the file holds. The writer lock is
  // never held while mutex_ is taken, so the two cannot deadlock.
  uint64_t generation_ = 0;
  std::atomic<uint64_t> written_{0};
  std::mutex write_mutex_;
  // The writer thread of FlushSoon, started by its first call.
  std::mutex writer_start_;
  std::thread writer_;
  Event wake_writer_;
  bool writer_stopped_ = false;  // under writer_start_
};

// The escaped form used in the file, and its inverse. `extra` lists further
// characters to escape (such as '=' in keys); blanks at either end are escaped.
std::string EscapeSettingText(std::string_view text, std::string_view extra = {});
std::string UnescapeSettingText(std::string_view text);

}  // namespace platform
