#pragma once
// Shared pieces of the element tests: outside tools, files in the scratch folder,
// the program's datum list and English texts.
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/common/test_env.h"

namespace elemtest {

// Loads the built-in datum list and the tests' language file once.
void CargaEntorno();
// Whether a command is installed.
bool HayHerramienta(const char* nombre);
// Runs a shell command (ours, built from fixed texts and scratch paths); gives its
// standard output, and its exit status in `status` when asked.
std::string Ejecuta(const std::string& orden, int* status = nullptr);
std::string LeeBytes(const std::string& path);
void EscribeBytes(const std::string& path, const std::string& bytes);
bool Existe(const std::string& path);
// A fresh path in the scratch folder ending in `name`.
std::string Temporal(const std::string& name);
// The files of tests/testdata whose extension is one of `extensions`
// (".gpx"), in the order of their paths; none when the data is not there.
std::vector<std::string> FicherosCompartidos(std::initializer_list<const char*> extensions);

}  // namespace elemtest
