#pragma once
// The error record TErrorPr, thrown by value by device protocols, ports, transfers,
// the tile cache and the moving map when an exchange fails or an operation is not
// offered, and the "COMM Error: " entries that every record writes to the program
// log when it is built.
#include <cstdint>

#include "core/dstring.h"

class TErrorPr {
 public:
  // Codes in use.
  static constexpr std::uint8_t kNotOffered = 0;  // not offered, or not found ("NOP")
  static constexpr std::uint8_t kFailed = 1;      // bad data or a failed exchange; may be retried

  // Empty message and detail, code 0; writes nothing.
  TErrorPr() = default;
  // Copies message and detail (null gives empty); a non-null `extra` is appended to
  // the detail after a blank. Then writes the record once to the program log
  // (Anota_Error); when that throws, "(...)" is appended to the message instead.
  TErrorPr(int code, const char* message, const char* detail = nullptr, const char* extra = nullptr);
  // Copies never write to the log.
  TErrorPr(const TErrorPr&) = default;
  TErrorPr& operator=(const TErrorPr&) = default;

  DString message;
  DString detail;
  std::uint8_t code = 0;
  std::uint8_t flag = 0;
};

// Builds a record as the constructor above (so it is logged once) and throws it.
[[noreturn]] void LanzaError(int code, const char* message, const char* detail = nullptr,
                             const char* extra = nullptr);
// Throws a copy of an existing record (not logged again).
[[noreturn]] void LanzaError(const TErrorPr& error);

// Writes "COMM Error: " + message + " " + detail to the program log (core/fatal.h),
// at most for the first 19 calls of a run (every call counts, written or not), and
// not when the line equals the last one written this way. A failing log write
// propagates to the caller. Safe to call from any thread.
void Anota_Error(const char* message, const char* detail);
// Starts a new run: the call count and the remembered line are forgotten.
void ResetCommErrorLog();
