// The shipped language file and the field registry: the file loads without an
// error, and every language entry that names a fixed field (display name, short
// name, the track-naming variant) holds a text.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>

#include "elements/campos.h"
#include "elements/campos_tablas.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/shell_hooks.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

int g_mensajes = 0;
std::string g_ultimo;
int Cuenta_Mensaje(void*, const char* texto, const char* titulo, unsigned) {
  ++g_mensajes;
  g_ultimo = std::string(titulo ? titulo : "") + ": " + (texto ? texto : "");
  return kMessageAnswerOk;
}

// "<section> <number>" at the start of a name: the section and the number, or
// an empty section.
std::pair<std::string, int> Entrada(const std::string& nombre) {
  const size_t blanco = nombre.find(' ');
  if (blanco == std::string::npos || blanco == 0) return {"", 0};
  size_t fin = blanco + 1;
  while (fin < nombre.size() && std::isdigit(static_cast<unsigned char>(nombre[fin]))) ++fin;
  if (fin == blanco + 1) return {"", 0};
  for (size_t i = 0; i < blanco; ++i)
    if (!std::isalnum(static_cast<unsigned char>(nombre[i]))) return {"", 0};
  return {nombre.substr(0, blanco), std::stoi(nombre.substr(blanco + 1, fin - blanco - 1))};
}

// The entries the registry asks for. The tests' language object answers every
// entry with the text "<section> <number>", so each name tells where it came from.
std::set<std::pair<std::string, int>> Entradas_Del_Registro() {
  elemtest::CargaEntorno();
  std::set<std::pair<std::string, int>> out;
  const bool vuelo = Config().Use_Flight_for_Track.Value();
  for (bool uso_vuelo : {false, true}) {
    Config().Use_Flight_for_Track.Set(uso_vuelo);
    for (int id = 0; id <= kUltimoCampoFijo; ++id) {
      DString nombre, corto;
      Nombre_Campo(id, nombre);
      Nombre_Corto_Campo(id, corto);
      // A fixed text of the tables is no entry, whatever it looks like.
      const NombreCampoFijo* fijo = Nombre_Campo_Fijo(id);
      const bool texto_fijo = fijo != nullptr && fijo->seccion == nullptr;
      for (const DString* t : {&nombre, &corto}) {
        if (texto_fijo && *t == nombre) continue;
        const auto e = Entrada(t->Text());
        if (!e.first.empty()) out.insert(e);
      }
    }
  }
  Config().Use_Flight_for_Track.Set(vuelo);
  return out;
}

TEST(TextosCampos, ShippedFileNamesEveryFixedField) {
  const auto entradas = Entradas_Del_Registro();
  // The tables name fields from a dozen sections; a handful would mean the
  // scan above no longer sees them.
  ASSERT_GT(entradas.size(), 200u);
  const std::string def = testenv::SourceDir() + "/data/idioma.def";
  const std::string cache = testenv::ScratchDir() + "idioma_enviado.fst";
  g_mensajes = 0;
  const MessageFunction anterior = SetMessageFunction(Cuenta_Mensaje);
  {
    TIdiomaDefGPS idioma(def.c_str(), cache.c_str());
    DString error;
    ASSERT_TRUE(idioma.Configure(0, error)) << error.Text();
    EXPECT_EQ(g_mensajes, 0) << g_ultimo;
    for (const auto& [seccion, n] : entradas) {
      const DString texto = idioma.Text(seccion.c_str(), n);
      EXPECT_FALSE(texto.IsEmpty()) << seccion << " " << n;
      EXPECT_STRNE(texto.Text(), "_???_") << seccion << " " << n;
    }
    EXPECT_EQ(g_mensajes, 0) << g_ultimo;
  }
  SetMessageFunction(anterior);
}

}  // namespace
