#pragma once
// TSymbianIniManager: reads, queries and edits an INI settings file ("[section]"
// lines followed by "key=value" lines). The whole file is kept as one text
// with an index of where each section and key line starts; values are edited
// in place and the text is written back at once when the last write lies
// more than 10 seconds back, otherwise at a later change or at destruction.
#include <string>
#include <vector>

#include "core/temps.h"

class TSymbianIniManager {
 public:
  TSymbianIniManager();
  virtual ~TSymbianIniManager();
  TSymbianIniManager(const TSymbianIniManager&) = delete;
  TSymbianIniManager& operator=(const TSymbianIniManager&) = delete;

  // Reads the file; a missing file reads as an empty one. Always true.
  bool Load(const char* fileName);
  // Index of the first section of that exact name, -1 when none.
  int FindSection(const char* name) const;
  // In the section's key lines, the first "key=" line (exact capitals); its
  // value (up to the line end) goes to `value`. The line's index, or -1.
  int FindKey(int section, const char* key, std::string& value) const;
  bool GetValue(std::string& value, const char* section, const char* key) const;
  // Sets key=value in the section, adding the section or the key as needed.
  // Refused (false, nothing changed) when a part would not read back as itself:
  // a line break in any part, a ']' in the section name, or a key that is empty,
  // holds '=' or begins with '[' or ';'.
  bool SetValue(const char* section, const char* key, const char* value);
  void MarkModified();
  // Writes the text when it differs from the file; on failure it stays modified.
  void Save();

  bool IsModified() const { return modified_; }
  const std::string& Text() const { return text_; }
  int SectionCount() const { return static_cast<int>(sections_.size()); }
  int SectionPosition(int section) const;
  int KeyLineCount(int section) const;
  int KeyLineOffset(int section, int line) const;

 private:
  struct TSeccionIni {
    std::string name;
    int position = 0;        // offset of the '[' line
    std::vector<int> lines;  // offsets of its key lines, in file order
  };

  const TSeccionIni& Section(int index) const;
  void ParseLine(int start, int length);
  // Adds CR LF when the text does not end with a line end.
  void EndWithLineBreak();
  // Moves every recorded offset at or after `from` by delta.
  void Shift(int from, int delta);

  std::vector<TSeccionIni> sections_;
  std::string text_;
  std::string file_name_;
  bool modified_ = false;
  TTempsUTC last_save_;
};
