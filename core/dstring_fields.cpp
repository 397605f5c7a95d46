// SplitFields: one line of a text file into a list of strings.
#include <new>

#include "core/containers.h"
#include "core/dstring_parse.h"

namespace {

// Field strings that a shorter line left over, kept by each thread for its next longer
// line: splitting lines of varying length then costs no allocation once the list and
// this store have grown. Small in number and in size, so it holds little memory.
class SpareFields {
 public:
  SpareFields() = default;
  SpareFields(const SpareFields&) = delete;
  SpareFields& operator=(const SpareFields&) = delete;
  ~SpareFields() {
    for (int i = 0; i < count_; ++i) delete spare_[i];
  }
  // A field string whose text is about to be assigned (a new one when none is kept).
  DString* Take() {
    if (count_ > 0) return spare_[--count_];
    return CheckAllocation(new (std::nothrow) DString);
  }
  // Keeps or deletes a string taken out of a list; `capacity` is its Capacity(). Its
  // text stays: whoever takes it assigns a field.
  void Give(DString* s, int capacity) {
    if (count_ == kKept || capacity > kLargestKept) {
      delete s;
      return;
    }
    // Numbers appended to it use the precision of a new string.
    if (s->Precision() != newPrecision_) s->SetPrecision(newPrecision_);
    spare_[count_++] = s;
  }

 private:
  static constexpr int kKept = 64;
  static constexpr int kLargestKept = 256;
  DString* spare_[kKept];
  int count_ = 0;
  const int8_t newPrecision_ = DString().Precision();
};

thread_local SpareFields tlsSpareFields;

}  // namespace

// Fills the list field by field. An owning list keeps its elements and their blocks for
// the new fields (a line after line costs no allocation once the list has grown); the
// elements left over go to the spare store at the end. A friend of DString: every field
// holds no NUL and is followed by a separator or the terminator, so its bytes can be
// copied without measuring them again.
class DStringFieldWriter {
 public:
  explicit DStringFieldWriter(Vector<DString>& list) : list_(list) {
    if (!list_.Owns()) list_.Clear(false);
  }
  ~DStringFieldWriter() {
    for (int i = list_.Base() + list_.Count() - 1; i >= list_.Base() + used_; --i) {
      if (list_.Owns() && list_.IsValidIndex(i)) {
        DString* field = list_.Extract(i);
        tlsSpareFields.Give(field, field->text_ != nullptr ? field->BlockCounts()[0] : 0);
      } else {
        list_.RemoveAt(i);
      }
    }
  }
  DStringFieldWriter(const DStringFieldWriter&) = delete;
  DStringFieldWriter& operator=(const DStringFieldWriter&) = delete;

  // Adds the n characters at line + start. An element about to be rewritten may hold
  // the line itself (a caller splitting one of the fields): the line then moves to
  // `copy` first, at the same positions. Nothing read so far has been overwritten, as
  // each element written before was checked the same way.
  void Add(const char*& line, int start, int n, DString& copy) {
    const int index = list_.Base() + used_;
    DString* existing = used_ < list_.Count() && list_.IsValidIndex(index) ? list_.At(index) : nullptr;
    if (existing != nullptr) {
      const char* const block = existing->text_;
      if (block != nullptr && line >= block && line < block + existing->BlockCounts()[0] + 2) {
        copy = line;
        line = copy.Text();
      }
      Write(*existing, line + start, n);
    } else {
      DString* field = tlsSpareFields.Take();
      Write(*field, line + start, n);
      list_.Insert(field, used_ < list_.Count() ? index : -1);  // fills a hole or appends
    }
    ++used_;
  }
  int Count() const { return used_; }
  DString& Last() { return *list_.At(list_.Base() + used_ - 1); }

 private:
  // AssignField, its usual case inline: a short field into a block of known length
  // (which also means no raw access is pending) that does not hold the line.
  static void Write(DString& field, const char* start, int n) {
    char* const base = field.text_;
    if (base != nullptr && n < 16) {
      int32_t* const counts = field.BlockCounts();
      if (counts[1] >= 0 && n <= counts[0] - 2) {
        if (n > 0) DString::CopyShort(base, start, static_cast<size_t>(n) + 1);
        base[n] = '\0';
        counts[1] = n;
        return;
      }
    }
    field.AssignField(start, n);
  }

  Vector<DString>& list_;
  int used_ = 0;
};

int SplitFields(const char* text, const char* separators, Vector<DString>& list, int maxFields,
                bool keepEmpty) {
  DStringFieldWriter fields(list);
  if (text == nullptr) return 1;
  // One table look-up per character finds both the separators and the end.
  unsigned char stops[256] = {1};
  if (separators != nullptr)
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(separators); *s; ++s) stops[*s] = 1;
  DString copy;  // the line, when one of the fields to be rewritten holds it
  const char* line = text;
  int start = 0;
  int j = 0;
  for (;; ++j) {
    while (!stops[static_cast<unsigned char>(line[j])]) ++j;
    if (line[j] == '\0') break;
    // A separator in the first place stays part of the first field unless empty
    // fields are kept: a leading '-' of a number survives a split at "-/.".
    if ((j == 0 && !keepEmpty) || (maxFields >= 0 && fields.Count() >= maxFields)) continue;
    if (j > start || keepEmpty) fields.Add(line, start, j - start, copy);
    start = j + 1;
  }
  if (maxFields >= 0 && fields.Count() > 0 && fields.Count() >= maxFields) {
    // The last field takes the rest of the line from the separator that was not used.
    fields.Last().Append(line + start - 1);
  } else if (start < j) {
    fields.Add(line, start, j - start, copy);
  }
  return 1;
}

int SplitFieldsTrimmed(const char* text, const char* separators, Vector<DString>& list) {
  SplitFields(text, separators, list, -1, false);
  for (int i = list.Base(); i < list.Base() + list.Count(); ++i) list.At(i)->Trim();
  return 1;
}
