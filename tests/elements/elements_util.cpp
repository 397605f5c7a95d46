/*
 * Gives the element tests their surroundings: loaded datums and language, shell commands, and
 * whole files read and written as raw bytes. Nothing here deletes a scratch file.
 */
#include "tests/elements/elements_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/dstring.h"
#include "geodesy/datum.h"
#include "tests/common/test_env.h"
#include "tests/elements/idioma_prueba.h"

namespace elemtest {

void CargaEntorno() {
  // Outside the call_once, because another fixture may have loaded its own language since.
  prueba::Carga_Idioma();
  static std::once_flag once;
  std::call_once(once, [] {
    DString error;
    ASSERT_TRUE(ListaDatums().Lee_Datums(error)) << error.Text();
  });
}

bool HayHerramienta(const char* nombre) { return testenv::HaveTool(nombre); }

std::string Ejecuta(const std::string& orden, int* status) {
  std::string out;
  FILE* p = ::popen(orden.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // This is the wait status, not the bare exit code: on Linux, exit 1 arrives as 256. If popen
  // fails, `status` is left untouched.
  const int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

std::string LeeBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void EscribeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

bool Existe(const std::string& path) {
  std::ifstream f(path);
  return f.good();
}

std::string Temporal(const std::string& name) {
  // The counter keeps equal names apart within one run: t1_a.gpx, then t2_a.gpx.
  static int n = 0;
  return testenv::ScratchDir() + "t" + std::to_string(++n) + "_" + name;
}

std::vector<std::string> FicherosCompartidos(std::initializer_list<const char*> extensions) {
  std::vector<std::string> out;
  if (testenv::SharedTestdata().empty()) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testenv::SharedTestdata())) {
    const std::string ext = entry.path().extension().string();
    // The extension includes its dot and is compared with case, so ".GPX" does not match ".gpx".
    if (std::any_of(extensions.begin(), extensions.end(), [&ext](const char* e) { return ext == e; }))
      out.push_back(entry.path().string());
  }
  // Directory iteration has no fixed order; sorting makes runs repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace elemtest
