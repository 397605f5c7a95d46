// SplitFields: one line of a text file into a list of strings.
#include <cstring>
#include <new>

#include "core/containers.h"
#include "core/dstring_charset.h"
#include "core/dstring_parse.h"

namespace {

// Fills the list field by field. An owning list keeps its elements and their blocks
// for the new fields (a line after line costs no allocation once the list has grown);
// the elements left over are deleted at the end.
class FieldWriter {
 public:
  explicit FieldWriter(Vector<DString>& list) : list_(list) {
    if (!list_.Owns()) list_.Clear(false);
  }
  ~FieldWriter() {
    for (int i = list_.Base() + list_.Count() - 1; i >= list_.Base() + used_; --i) list_.RemoveAt(i);
  }
  void Add(const char* start, int n) {
    const int index = list_.Base() + used_;
    if (used_ < list_.Count() && list_.IsValidIndex(index)) {
      list_.At(index)->Assign(start, n);
    } else {
      auto* field = CheckAllocation(new (std::nothrow) DString);
      field->Assign(start, n);
      list_.Insert(field, used_ < list_.Count() ? index : -1);  // fills a hole or appends
    }
    ++used_;
  }
  int Count() const { return used_; }
  DString& Last() { return *list_.At(list_.Base() + used_ - 1); }

 private:
  Vector<DString>& list_;
  int used_ = 0;
};

bool PointsIntoList(const char* text, const Vector<DString>& list) {
  for (int i = list.Base(); i < list.Base() + list.Count(); ++i) {
    if (!list.IsValidIndex(i)) continue;
    const DString* field = list.At(i);
    if (!field->IsNull() && text >= field->Text() && text < field->Text() + field->Capacity() + 2)
      return true;
  }
  return false;
}

}  // namespace

int SplitFields(const char* text, const char* separators, Vector<DString>& list, int maxFields,
                bool keepEmpty) {
  if (text != nullptr && list.Owns() && PointsIntoList(text, list)) {
    DString copy(text);  // the line is one of the fields about to be rewritten
    return SplitFields(copy.Text(), separators, list, maxFields, keepEmpty);
  }
  FieldWriter fields(list);
  if (text == nullptr) return 1;
  const CharSet seps(separators);
  int start = 0;
  int j = 0;
  for (; text[j] != '\0'; ++j) {
    // A separator in the first place stays part of the first field unless empty
    // fields are kept: a leading '-' of a number survives a split at "-/.".
    if (!seps.Has(text[j]) || (j == 0 && !keepEmpty) || (maxFields >= 0 && fields.Count() >= maxFields))
      continue;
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
