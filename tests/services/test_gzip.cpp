// gzip streams unpacked as they are pulled, against what gzip itself unpacks
// from the same files: members one after another, packings one inside another,
// and the bound that refuses a bomb whatever layer it hides in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "services/gzip.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"

namespace {

// Pulls the whole text in pieces of `pieza` bytes; false when refused.
bool Desempaqueta(const std::string& bytes, int64_t maximo, size_t pieza, std::string& texto, DString& error) {
  size_t leidos = 0;
  TDesempaquetado d(
      [&](char* buf, size_t n) -> long long {
        const size_t k = std::min(n, bytes.size() - leidos);
        bytes.copy(buf, k, leidos);
        leidos += k;
        return static_cast<long long>(k);
      },
      maximo, "f.gz");
  texto.clear();
  std::vector<char> buf(pieza);
  for (;;) {
    const long long r = d.Lee(buf.data(), buf.size());
    if (r < 0) {
      error = d.Error();
      return false;
    }
    if (r == 0) return true;
    texto.append(buf.data(), static_cast<size_t>(r));
  }
}

TEST(Gzip, UnpacksWhatGzipUnpacksAndRefusesWhatItCannot) {
  if (!testenv::HaveTool("gzip")) MISSING_REFERENCE() << "gzip not installed";
  DString error_idioma;
  ASSERT_TRUE(Idioma().Configure(0, error_idioma)) << error_idioma.Text();
  const std::string dir = testenv::ScratchDir() + "gzip/";
  ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  const auto sh = [&](const std::string& orden) { ASSERT_EQ(std::system(("cd '" + dir + "' && " + orden).c_str()), 0); };
  sh("seq 1 40000 > texto && printf 'B1038485346234N\\r\\n' > corto");
  sh("gzip -c texto > uno.gz && gzip -c corto > dos.gz && cat uno.gz dos.gz > miembros.gz");
  sh("gzip -c uno.gz > doble.gz && gzip -c -9 doble.gz > triple.gz");
  sh("head -c 3M /dev/zero | gzip -c | gzip -c > bomba_dentro.gz");
  const struct {
    const char* fichero;
    const char* referencia;  // the command that writes the text it holds; null: refused
    const char* error;  // how the refusal starts
  } casos[] = {
      {"texto", "cat texto", ""},  // not packed: as it stands
      {"uno.gz", "cat texto", ""},
      {"miembros.gz", "cat texto corto", ""},
      {"doble.gz", "cat texto", ""},
      {"triple.gz", "cat texto", ""},
      {"bomba_dentro.gz", nullptr, "f.gz: Compressed file too large"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fichero);
    const std::string bytes = testenv::FileText(dir + c.fichero);
    for (size_t pieza : {size_t{1}, size_t{4093}, size_t{1} << 20}) {
      std::string texto;
      DString error;
      const bool ok = Desempaqueta(bytes, int64_t{2} << 20, pieza, texto, error);
      if (c.referencia == nullptr) {
        EXPECT_FALSE(ok) << pieza;
        EXPECT_EQ(std::string(error.Text()).rfind(c.error, 0), 0u) << pieza << ": " << error.Text();
        continue;
      }
      ASSERT_TRUE(ok) << pieza << ": " << error.Text();
      sh(std::string(c.referencia) + " > esperado");
      const std::string esperado = testenv::FileText(dir + "esperado");
      EXPECT_EQ(texto.size(), esperado.size()) << pieza;
      EXPECT_TRUE(texto == esperado) << pieza;
    }
  }
}

}  // namespace
