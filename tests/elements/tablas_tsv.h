#pragma once
// Reads the field and symbol tables of tests/data/elements/, transcribed by hand
// apart from the program's own tables so that a slip in either shows as a
// difference. One row per line, fields separated by tabs, UTF-8:
//   campos.tsv   id, name (language "Section n" or a fixed text), name suffix,
//                alternative name (while the track-naming setting is on), short
//                name (when it is not the short form of the name), value kind,
//                column width; one row per fixed id;
//   sensores.tsv instrument channel code, field id, in table order;
//   defecto.tsv  the field chooser's default set, one id per line in order;
//   iconos.tsv   one row per symbol in order: Garmin number, name, GPX name
//                (empty when it equals the name), Ozi number, MLR letter, D103
//                code, Magellan code (-1 or empty for none).
#include <string>
#include <vector>

namespace prueba {

using FilaTsv = std::vector<std::string>;
// The rows of tests/data/elements/<nombre>; empty when the file is missing.
std::vector<FilaTsv> Lee_Tsv(const char* nombre);

}  // namespace prueba
