/*
 * Sets up the state the geodesy tests share and runs outside commands as a reference. The datum
 * list and language are loaded once per process, while PreparaTextos puts the settings back on
 * each call. Ejecuta passes lines through a numbered scratch file and parses what the command
 * prints; Linea formats the points for it.
 */
#include "tests/geodesy/referencia.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/dstring.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"

namespace geotest {

void CargaDatums() {
  static std::once_flag once;
  // A failed ASSERT only leaves the lambda, and the load is not tried again. The count check after
  // it makes later calls fail too if the list stayed empty.
  std::call_once(once, [] {
    DString error;
    const bool ok = ListaDatums().Lee_Datums(error);
    ASSERT_TRUE(ok) << error.Text();
    // The projection names come from the language file (English).
    ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
  });
  ASSERT_GT(ListaDatums().Numero(), 0);
}

void PreparaTextos() {
  CargaDatums();
  ListaProyecciones().Lee_Proyecciones_TM_Usuario({}, nullptr);
  Config().Datum.Set(0);
  Config().Sistema.Set(1);
  Config().Modo_Grados_Min_Seg.Set(1);
  Config().Precision_Display.Set(0);
}

bool HayHerramienta(const char* nombre) { return testenv::HaveTool(nombre); }

std::vector<std::array<double, 3>> Ejecuta(const std::string& orden, const std::vector<std::string>& lineas) {
  static int n = 0;
  const std::string entrada = testenv::ScratchDir() + "proj_in_" + std::to_string(++n) + ".txt";
  {
    // The inner block closes and flushes the file before the shell opens it.
    std::ofstream f(entrada);
    for (const std::string& l : lineas) f << l << "\n";
  }
  std::vector<std::array<double, 3>> salida;
  FILE* p = popen((orden + " < " + entrada).c_str(), "r");
  if (p == nullptr) return salida;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) {
    std::istringstream s(buf);
    std::array<double, 3> v{0, 0, 0};
    // Missing numbers stay 0: "5 7" gives {5, 7, 0}. Each line read adds a row, so callers can
    // compare row and point counts.
    s >> v[0] >> v[1] >> v[2];
    salida.push_back(v);
  }
  pclose(p);
  std::remove(entrada.c_str());
  return salida;
}

std::string Linea(double x, double y) {
  char buf[100];
  // Twelve decimals of a degree are about a ten-thousandth of a millimetre, far below the tests'
  // tolerances.
  std::snprintf(buf, sizeof buf, "%.12f %.12f", x, y);
  return buf;
}

std::string Linea(double x, double y, double z) {
  char buf[150];
  std::snprintf(buf, sizeof buf, "%.12f %.12f %.12f", x, y, z);
  return buf;
}

}  // namespace geotest
