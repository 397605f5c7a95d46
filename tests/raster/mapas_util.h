#pragma once
// Shared pieces of the map tests: the datum list and texts, maps read from a text
// written on the spot, and the outside tools (GDAL, PROJ) as references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "raster/mapa.h"
#include "tests/common/test_env.h"

namespace maptest {

// Datums, language texts and the projection list, with WGS 84 as the current datum.
void Prepara();
// Writes `texto` to a scratch file of that name and gives its path.
std::string Escribe(const std::string& nombre, const std::string& texto);
// A map read from the file; the error text in `error`.
std::unique_ptr<TMapa> Lee(const std::string& ruta, DString& error);
// The file's bytes.
std::string Bytes(const std::string& ruta);
bool Hay(const char* herramienta);
TPuntoCoord Pos(double lon, double lat);

}  // namespace maptest
