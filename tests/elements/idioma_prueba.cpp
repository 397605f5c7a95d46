#include "tests/elements/idioma_prueba.h"

#include <gtest/gtest.h>

#include <string>

#include "core/filenames.h"
#include "services/idioma.h"
#include "tests/common/language_file.h"

namespace prueba {

namespace {

constexpr int kEntradas = 400;

std::string Texto(const std::string& seccion, int n) {
  if (seccion == "Windows" && n == 7) return "&Yes";
  if (seccion == "Windows" && n == 8) return "&No";
  return seccion + " " + std::to_string(n);
}

}  // namespace

void Carga_Idioma() {
  // Loaded again when another fixture of the same test program has loaded a
  // language of its own since (the command tests' one has empty entries).
  if (LanguageText("Balizas", 1).Text() == Texto("Balizas", 1)) return;
  testenv::WriteLanguageFile(JoinPath(ProgramDir().Text(), "idioma.def").Text(), kEntradas,
                             [](const std::string& s, int n) { return testenv::LanguageEntry{Texto(s, n), ""}; });
  DString error;
  ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
}

}  // namespace prueba
