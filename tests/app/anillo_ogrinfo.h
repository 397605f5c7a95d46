#pragma once
// The first ring of a shapefile's feature as ogrinfo prints it, the
// reference of the area imports; the points of ogr2ogr's well-known text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/test_env.h"

namespace visortest {

// The vertices (x, y) of feature `fid`'s first ring.
inline std::vector<std::pair<double, double>> Anillo_Ogrinfo(const std::string& shp, int fid) {
  const std::string salida = testenv::ScratchDir() + "importa_poligono_ogrinfo.txt";
  const std::string orden = "ogrinfo -al -q -fid " + std::to_string(fid) + " '" + shp + "' > '" + salida + "'";
  EXPECT_EQ(std::system(orden.c_str()), 0) << orden;
  const std::string texto = testenv::FileText(salida);
  const size_t inicio = texto.find("((");
  const size_t fin = texto.find(')', inicio);
  std::vector<std::pair<double, double>> puntos;
  if (inicio == std::string::npos || fin == std::string::npos) return puntos;
  const std::string anillo = texto.substr(inicio + 2, fin - inicio - 2);
  const std::regex par(R"((-?[0-9.]+) (-?[0-9.]+))");
  for (auto it = std::sregex_iterator(anillo.begin(), anillo.end(), par); it != std::sregex_iterator(); ++it)
    puntos.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return puntos;
}

// Every x y pair of a text of well-known geometries, in order.
inline std::vector<std::pair<double, double>> Pares_Wkt(const std::string& texto) {
  std::vector<std::pair<double, double>> pares;
  for (size_t i = 0; (i = texto.find_first_of("(,", i)) != std::string::npos; ++i) {
    const char* p = texto.c_str() + i + 1;
    if (*p == '(') continue;
    double x, y;
    int n = 0;
    if (std::sscanf(p, "%lf %lf%n", &x, &y, &n) == 2) pares.emplace_back(x, y);
  }
  return pares;
}

}  // namespace visortest
