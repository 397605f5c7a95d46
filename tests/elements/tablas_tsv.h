#pragma once
// Reads the tables that tests/data/elements/extract_tables.py extracted from
// the design text: one row per line, fields separated by tabs (Windows-1252).
#include <string>
#include <vector>

namespace prueba {

using FilaTsv = std::vector<std::string>;
// The rows of tests/data/elements/<nombre>; empty when the file is missing.
std::vector<FilaTsv> Lee_Tsv(const char* nombre);

}  // namespace prueba
