#pragma once
// Number formatting and parsing in the C locale whatever locale the user runs in, so
// that files always carry '.' as the decimal mark.
#include <cstdarg>
#include <cstddef>

namespace platform {

// vsnprintf in the C locale: at most size - 1 characters and a terminator.
int VFormatC(char* buffer, std::size_t size, const char* format, va_list args);
// strtod in the C locale.
double StrToDoubleC(const char* text, char** end);

}  // namespace platform
