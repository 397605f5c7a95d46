/*
 * Runs gpsbabel over an IGC file and turns its text into fixes, and writes or reads tracks through
 * files on disk. gpsbabel runs twice: the GPX output tells which altitude tracks exist, the unicsv
 * output supplies the rows that are then shared out between them.
 */
#include "tests/tracks/igc_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "services/fichero.h"
#include "tests/elements/elements_util.h"

namespace igctest {

namespace {

// unicsv "No,Latitude,Longitude,Altitude,Date,Time" rows.
std::vector<FijoBabel> Filas(const std::string& csv) {
  std::vector<FijoBabel> out;
  std::istringstream in(csv);
  std::string l;
  // The first line holds the column names.
  std::getline(in, l);
  while (std::getline(in, l)) {
    FijoBabel f{};
    int n, y, mo, d, h, mi;
    double s;
    char alt[32] = {0};
    if (std::sscanf(l.c_str(), "%d,%lf,%lf,%31[^,],%d/%d/%d,%d:%d:%lf", &n, &f.lat, &f.lon, alt, &y, &mo, &d, &h, &mi,
                    &s) == 10) {
      // An empty altitude stops the first pattern, because %[^,] needs at least one character; the
      // second pattern expects the bare ",," and the altitude becomes NaN.
      f.alt = std::atof(alt);
    } else if (std::sscanf(l.c_str(), "%d,%lf,%lf,,%d/%d/%d,%d:%d:%lf", &n, &f.lat, &f.lon, &y, &mo, &d, &h, &mi, &s) ==
               9) {
      f.alt = NAN;
    } else {
      continue;
    }
    // TTemps gets 0 seconds and `s` is added afterwards, so 12.5 keeps its fraction.
    f.segundos = TTemps(y, mo, d, h, mi, 0).ToSeconds() + s;
    out.push_back(f);
  }
  return out;
}

}  // namespace

bool Lee_Con_Gpsbabel(const std::string& ruta, std::vector<FijoBabel>& presion, std::vector<FijoBabel>& gnss) {
  // Both lists are emptied first, so a false return leaves no old fixes.
  presion.clear();
  gnss.clear();
  int rc = 0;
  // The GPX output names the two tracks; each is then written as unicsv alone.
  const std::string gpx = elemtest::Ejecuta("gpsbabel -t -i igc -f '" + ruta + "' -o gpx -F - 2>/dev/null", &rc);
  if (rc != 0) return false;
  const bool hay_p = gpx.find("<name>PRESALTTRK</name>") != std::string::npos;
  const bool hay_g = gpx.find("<name>GNSSALTTRK</name>") != std::string::npos;
  const std::string csv = elemtest::Ejecuta("gpsbabel -t -i igc -f '" + ruta + "' -o unicsv -F - 2>/dev/null", &rc);
  if (rc != 0) return false;
  std::vector<FijoBabel> filas = Filas(csv);
  if (hay_p && hay_g) {
    // Takes the rows as two equally long tracks, pressure first: of 10 rows, 0-4 are pressure and
    // 5-9 GNSS.
    const size_t mitad = filas.size() / 2;
    presion.assign(filas.begin(), filas.begin() + static_cast<long>(mitad));
    gnss.assign(filas.begin() + static_cast<long>(mitad), filas.end());
  } else if (hay_p) {
    presion = filas;
  } else {
    gnss = filas;
  }
  return true;
}

std::string Escribe(TVolGPS& t, const std::string& ruta, bool firma) {
  TFicheroQJX f;
  EXPECT_TRUE(f.Abre(ruta.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
  DString error;
  EXPECT_TRUE(t.Guarda_IGC(f, error, firma)) << error.Text();
  // Closed before the bytes are read back through the path.
  EXPECT_TRUE(f.Close());
  return elemtest::LeeBytes(ruta);
}

bool Lee(TVolGPS& t, const std::string& ruta, DString* error) {
  DString e;
  const bool ok = t.Lee_IGC_Fichero(ruta.c_str(), e, nullptr, false);
  if (error != nullptr) *error = e;
  return ok;
}

}  // namespace igctest
