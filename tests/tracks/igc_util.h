#pragma once
// Fixtures of the IGC tests: reading and writing tracks through files in the
// scratch folder, and gpsbabel's reading of an IGC file.
#include <string>
#include <vector>

#include "tracks/vol_gps.h"

namespace igctest {

// A fix as gpsbabel's unicsv output gives it: position, time and the altitude of
// one of its two tracks (NaN when it writes none).
struct FijoBabel {
  double lat, lon, alt, segundos;
};

// gpsbabel's tracks of an IGC file: the pressure-altitude track and the GNSS one
// (either may be empty). False when gpsbabel does not read the file.
bool Lee_Con_Gpsbabel(const std::string& ruta, std::vector<FijoBabel>& presion, std::vector<FijoBabel>& gnss);
// Writes the track as IGC to `ruta`; the text written.
std::string Escribe(TVolGPS& t, const std::string& ruta, bool firma);
// Reads an IGC file into the track; false with the error in `error`.
bool Lee(TVolGPS& t, const std::string& ruta, DString* error = nullptr);

}  // namespace igctest
