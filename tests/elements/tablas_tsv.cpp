#include "tests/elements/tablas_tsv.h"

#include <fstream>
#include <sstream>

#include "tests/common/test_env.h"

namespace prueba {

std::vector<FilaTsv> Lee_Tsv(const char* nombre) {
  std::ifstream in(testenv::FixtureDir() + "elements/" + nombre, std::ios::binary);
  std::vector<FilaTsv> filas;
  std::string linea;
  while (std::getline(in, linea)) {
    FilaTsv fila;
    std::stringstream ss(linea);
    std::string campo;
    while (std::getline(ss, campo, '\t')) fila.push_back(campo);
    // A line ending in a tab has an empty last field that getline does not give.
    if (!linea.empty() && linea.back() == '\t') fila.emplace_back();
    filas.push_back(fila);
  }
  return filas;
}

}  // namespace prueba
