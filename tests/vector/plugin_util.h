#pragma once
// Helpers of the plug-in tests: a fresh plug-in folder per test holding
// copies of the scripted test plug-ins (tests/vector/plugins), scripts for
// them, and the global plug-in list emptied after each test; or the program's
// own plug-ins, loaded once for a suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/test_env.h"
#include "tests/vector/decodificaciones_raster.h"
#include "vector/lista_plugins.h"
#include "vector/visor_plugin_rasters.h"

namespace plugtest {

namespace fs = std::filesystem;

class PlugInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = testenv::ScratchDir() + name;
    fs::remove_all(root_);
    carpeta_ = root_ + "/plugins";
    datos_ = root_ + "/data";
    fs::create_directories(carpeta_);
    fs::create_directories(datos_);
    ::chmod(root_.c_str(), 0755);
    ::chmod(carpeta_.c_str(), 0755);
    for (const char* v : {"TARVO_TEST_VERSION", "TARVO_TEST_INIT", "TARVO_TEST_TYPES"}) ::unsetenv(v);
  }
  void TearDown() override {
    ListaPlugIns().Vacia();
    for (const char* v : {"TARVO_TEST_VERSION", "TARVO_TEST_INIT", "TARVO_TEST_TYPES"}) ::unsetenv(v);
  }

  // Copies the test plug-in of that variant in as TarvoPlugIn_<name>.so.
  std::string Instala(const std::string& variante, std::string nombre = "") {
    if (nombre.empty()) nombre = variante;
    const std::string destino = carpeta_ + "/TarvoPlugIn_" + nombre + ".so";
    // Appended piece by piece: GCC 12 sees a false bound in a chain of '+'.
    std::string origen = TARVOLIN_TEST_PLUGIN_DIR;
    origen += "/TarvoPlugIn_";
    origen += variante;
    origen += ".so";
    fs::copy_file(origen, destino, fs::copy_options::overwrite_existing);
    ::chmod(destino.c_str(), 0755);
    return destino;
  }

  DString Carga() {
    DString error;
    ListaPlugIns().Carga_PlugIns({carpeta_}, error);
    return error;
  }

  // A script file for the test plug-in (lines "key=value").
  std::string Guion(const std::string& nombre, const std::string& texto) {
    const std::string path = datos_ + "/" + nombre;
    std::ofstream(path) << texto;
    return path;
  }

  std::string root_, carpeta_, datos_;
};

// The program's own plug-ins (the build's plugins folder) as the map readers,
// for a whole suite. A derived SetUp calls this one first and stops on its failure.
class PlugInsPrograma : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DString error;
    ListaPlugIns().Carga_PlugIns({TARVOLIN_PLUGIN_DIR}, error);
    carga_ = error.Text();
    Instala_Lectores_PlugIn();
  }
  static void TearDownTestSuite() { ListaPlugIns().Vacia(); }
  void SetUp() override { ASSERT_EQ(carga_, ""); }

  static inline std::string carga_;
};

}  // namespace plugtest
