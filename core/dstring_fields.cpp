// SplitFields: one line of a text file into a list of strings.
#include <cstring>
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
  // A field string with no text (a new one when none is kept).
  DString* Take() {
    if (count_ > 0) return spare_[--count_];
    return CheckAllocation(new (std::nothrow) DString);
  }
  // Keeps or deletes a string taken out of a list.
  void Give(DString* s) {
    if (count_ == kKept || s->Capacity() > kLargestKept) {
      delete s;
      return;
    }
    // As a new string would be: empty, numbers appended with the default precision.
    s->Clear();
    s->SetPrecision(DString().Precision());
    spare_[count_++] = s;
  }

 private:
  static constexpr int kKept = 64;
  static constexpr int kLargestKept = 256;
  DString* spare_[kKept];
  int count_ = 0;
};

thread_local SpareFields tlsSpareFields;

}  // namespace

// Fills the list field by field (a friend of DString, for AssignField: every field is
// followed by a separator or the terminator and holds no NUL). An owning list keeps its elements and their blocks
// for the new fields (a line after line costs no allocation once the list has grown);
// the elements left over go to the spare store at the end. The elements already in
// the list are looked up once, before the line is read (see Prepare).
class DStringFieldWriter {
 public:
  explicit DStringFieldWriter(Vector<DString>& list) : list_(list) {
    if (!list_.Owns()) list_.Clear(false);
  }
  ~DStringFieldWriter() {
    for (int i = list_.Base() + list_.Count() - 1; i >= list_.Base() + used_; --i) {
      if (list_.Owns() && list_.IsValidIndex(i))
        tlsSpareFields.Give(list_.Extract(i));
      else
        list_.RemoveAt(i);
    }
  }
  DStringFieldWriter(const DStringFieldWriter&) = delete;
  DStringFieldWriter& operator=(const DStringFieldWriter&) = delete;

  // Notes the elements of the list and tells whether `text` lies in the block of one
  // of them (it would be overwritten as the fields are written).
  bool Prepare(const char* text) {
    bool inside = false;
    const int count = list_.Count();
    for (int k = 0; k < count; ++k) {
      const int i = list_.Base() + k;
      DString* field = list_.IsValidIndex(i) ? list_.At(i) : nullptr;
      if (k < kNoted) noted_[k] = field;
      if (text != nullptr && field != nullptr && !field->IsNull() && text >= field->Text() &&
          text < field->Text() + field->Capacity() + 2)
        inside = true;
    }
    return inside;
  }

  void Add(const char* start, int n) {
    const int index = list_.Base() + used_;
    DString* existing = nullptr;
    if (used_ < list_.Count()) {
      if (used_ < kNoted)
        existing = noted_[used_];
      else if (list_.IsValidIndex(index))
        existing = list_.At(index);
    }
    if (existing != nullptr) {
      existing->AssignField(start, n);
    } else {
      DString* field = tlsSpareFields.Take();
      field->AssignField(start, n);
      list_.Insert(field, used_ < list_.Count() ? index : -1);  // fills a hole or appends
    }
    ++used_;
  }
  int Count() const { return used_; }
  DString& Last() { return *list_.At(list_.Base() + used_ - 1); }

 private:
  static constexpr int kNoted = 64;
  Vector<DString>& list_;
  int used_ = 0;
  DString* noted_[kNoted];  // the list's elements (null for a hole), the first kNoted
};

int SplitFields(const char* text, const char* separators, Vector<DString>& list, int maxFields,
                bool keepEmpty) {
  DStringFieldWriter fields(list);
  DString copy;
  if (fields.Prepare(text)) {
    copy = text;  // the line is one of the fields about to be rewritten
    text = copy.Text();
  }
  if (text == nullptr) return 1;
  // One table look-up per character finds both the separators and the end.
  unsigned char stops[256] = {1};
  if (separators != nullptr)
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(separators); *s; ++s) stops[*s] = 1;
  int start = 0;
  int j = 0;
  for (;; ++j) {
    while (!stops[static_cast<unsigned char>(text[j])]) ++j;
    if (text[j] == '\0') break;
    // A separator in the first place stays part of the first field unless empty
    // fields are kept: a leading '-' of a number survives a split at "-/.".
    if ((j == 0 && !keepEmpty) || (maxFields >= 0 && fields.Count() >= maxFields)) continue;
    if (j > start || keepEmpty) fields.Add(text + start, j - start);
    start = j + 1;
  }
  if (maxFields >= 0 && fields.Count() > 0 && fields.Count() >= maxFields) {
    // The last field takes the rest of the line from the separator that was not used.
    fields.Last().Append(text + start - 1);
  } else if (start < j) {
    fields.Add(text + start, j - start);
  }
  return 1;
}

int SplitFieldsTrimmed(const char* text, const char* separators, Vector<DString>& list) {
  SplitFields(text, separators, list, -1, false);
  for (int i = list.Base(); i < list.Base() + list.Count(); ++i) list.At(i)->Trim();
  return 1;
}
