// The date and time parsers, and the arithmetic on whatever they accept.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/temps.h"

// Every TTemps parser gets the same text and a fresh object; a refusal is fine, but an accepted
// time must give finite seconds or the run aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Without a NUL, find returns npos and substr keeps all the bytes.
  const DString text(bytes.substr(0, bytes.find('\0')).c_str());
  int (TTemps::*const parsers[])(const DString&) = {&TTemps::ParseTime,   &TTemps::ParseDate,
                                                    &TTemps::ParseDateIso, &TTemps::ParseDateMon,
                                                    &TTemps::ParseDateTime, &TTemps::ParseDateMonTime};
  for (auto parse : parsers) {
    TTemps t;
    if (!(t.*parse)(text)) continue;
    if (!std::isfinite(t.ToSeconds())) std::abort();
    TTemps later = t + TDifTemps(86400.5);
    later.Normalize();
    DString out;
    later.DateTimeIsoText(out);
    t.TimeText(out, true, true, true, true);
  }
  TTemps iso;
  if (iso.ParseDateTimeIso(text) && !std::isfinite(iso.ToSeconds())) std::abort();
  TDifTemps d;
  // Parse's result is ignored, so Text also formats whatever a refused input leaves in d.
  d.Parse(text);
  DString out;
  d.Text(out);
  return 0;
}
