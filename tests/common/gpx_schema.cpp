/*
 * Runs xmllint twice over a GPX file: once to read the root's version attribute, then to validate
 * the file against the schema that version picks. Both runs go through one helper that returns the
 * output and the exit status, so a rejected file is reported with xmllint's messages and its own
 * text.
 */
#include "tests/common/gpx_schema.h"

#include <cstdio>

#include "tests/common/test_env.h"

namespace testenv {

namespace {

// What the shell command wrote to its standard output and error; `ok` whether it exited with 0.
std::string Salida(const std::string& orden, bool& ok) {
  std::string out;
  ok = false;
  FILE* p = ::popen((orden + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ok = ::pclose(p) == 0;
  return out;
}

}  // namespace

::testing::AssertionResult GpxValido(const std::string& fichero) {
  if (!HaveTool("xmllint") || SharedTestdata().empty()) {
    if (UnderCi()) return ::testing::AssertionFailure() << "xmllint or tests/testdata missing";
    return ::testing::AssertionSuccess() << "not checked: xmllint or tests/testdata missing";
  }
  bool ok = false;
  std::string version = Salida("xmllint --xpath 'string(/*/@version)' '" + fichero + "'", ok);
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  // Only an exact "1.0" or "1.1" picks a schema, hence the line end trimmed above. Empty output,
  // or error text (standard error is merged in), leaves xsd null.
  const char* xsd = version == "1.0" ? "gpx10.xsd" : version == "1.1" ? "gpx11.xsd" : nullptr;
  if (!ok || xsd == nullptr)
    return ::testing::AssertionFailure() << fichero << ": no GPX version of a schema: " << version;
  const std::string out =
      Salida("xmllint --noout --schema '" + SharedTestdata() + "gpx-schema/" + xsd + "' '" + fichero + "'", ok);
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fichero << " (GPX " << version << "):\n" << out << FileText(fichero);
}

}  // namespace testenv
