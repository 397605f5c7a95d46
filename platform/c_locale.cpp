#include "platform/c_locale.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>

namespace platform {

namespace {

locale_t CLocale() {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) throw std::bad_alloc();
    return l;
  }();
  return loc;
}

// Switches this thread to the C locale for the lifetime of the object.
class ThreadCLocale {
 public:
  ThreadCLocale() : previous_(uselocale(CLocale())) {}
  ~ThreadCLocale() { uselocale(previous_); }
  ThreadCLocale(const ThreadCLocale&) = delete;
  ThreadCLocale& operator=(const ThreadCLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

int VFormatC(char* buffer, std::size_t size, const char* format, va_list args) {
  ThreadCLocale c;
  return vsnprintf(buffer, size, format, args);
}

double StrToDoubleC(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

}  // namespace platform
