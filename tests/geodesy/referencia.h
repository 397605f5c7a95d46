#pragma once
// Shared pieces of the geodesy tests: the datum list loaded once from the built file,
// and PROJ's command-line tools as the independent reference.
#include <array>
#include <string>
#include <vector>

#include "tests/common/test_env.h"

namespace geotest {

// Loads the program's datum list once (the built-in file the build generated) and the
// English language texts.
void CargaDatums();

// The datums, the projection list without user files, and the settings the text tests
// assume: datum 0, latitude/longitude system, degrees and minutes, whole metres.
void PreparaTextos();

// Whether a PROJ tool is installed (the tests that need it skip otherwise).
bool HayHerramienta(const char* nombre);

// Runs a command once, feeding it the lines on its standard input, and gives the first
// three numbers of every output line.
std::vector<std::array<double, 3>> Ejecuta(const std::string& orden, const std::vector<std::string>& lineas);

// "x y" or "x y z" with 12 decimals.
std::string Linea(double x, double y);
std::string Linea(double x, double y, double z);

}  // namespace geotest

#define REQUIRE_PROJ_TOOL(tool)                                                      \
  do {                                                                               \
    if (!geotest::HayHerramienta(tool)) MISSING_REFERENCE() << tool " (proj-bin) not installed"; \
  } while (0)
