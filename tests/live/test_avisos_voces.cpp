// The spoken prompts the program ships: every voice file a prompt can name, for
// any maneuver code and any distance, lies in the symbols folder the setting
// gives by default, and is a mono 16-bit WAV of spoken words that our reader
// plays; the folder holds nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/filenames.h"
#include "live/avisos_ruta.h"
#include "live/lector_sonido.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

// Every path Anyade_Sonidos_Maniobra, Nombre_Sonido_Maniobra and
// Anyade_Sonidos_Distancia give.
std::set<std::string> Voces_Posibles() {
  TListaSonidos lista;
  for (int codigo = -1; codigo <= 2000; ++codigo) {
    Anyade_Sonidos_Maniobra(codigo, lista);
    DString ruta;
    if (Nombre_Sonido_Maniobra(codigo, ruta)) lista.Add(ruta);
  }
  for (double d = 0; d <= 5000; d += 0.5) Anyade_Sonidos_Distancia(d, lista);
  std::set<std::string> rutas;
  for (int i = 0; i < lista.Count(); ++i) rutas.insert(lista.At(i)->Text());
  return rutas;
}

// The format fields of a plain PCM header ("fmt " first, as sox writes it).
struct Cabecera {
  int formato = 0, canales = 0, bits = 0;
};
Cabecera Lee_Cabecera(const std::string& bytes) {
  auto le16 = [&](size_t p) { return static_cast<uint8_t>(bytes[p]) | static_cast<uint8_t>(bytes[p + 1]) << 8; };
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(12, 4, "fmt ") != 0) return {};
  return {le16(20), le16(22), le16(34)};
}

TEST(AvisosVoces, EveryPromptFileIsShippedAsSpokenMono16BitWav) {
  elemtest::CargaEntorno();
  const DString antes = Config().IconosBalizas_Tot_2.Get();
  // The setting as a first start leaves it: "symbols" in the program's data.
  Config().IconosBalizas_Tot_2.Set(".");
  Fija_Carpeta_Defecto(Config().IconosBalizas_Tot_2, "symbols", false);
  const std::string carpeta = JoinPath(Config().IconosBalizas_Tot_2.Get().Text(), "sounds/es").Text();
  const std::set<std::string> voces = Voces_Posibles();
  Config().IconosBalizas_Tot_2.Set(antes);

  // 30 maneuver voices, the roundabout's "RbCross" and 8 exits, and 14 pieces
  // of distances: the walk reached them all.
  EXPECT_EQ(voces.size(), 53u);
  for (const std::string& ruta : voces) {
    SCOPED_TRACE(ruta);
    EXPECT_EQ(DirectoryOf(ruta.c_str()), DString(carpeta.c_str()));
    const Cabecera c = Lee_Cabecera(testenv::FileText(ruta));
    EXPECT_EQ(c.formato, 1);
    EXPECT_EQ(c.canales, 1);
    EXPECT_EQ(c.bits, 16);

    auto lector = Nuevo_Lector_Wav();
    DString error;
    ASSERT_TRUE(lector->Abre(ruta.c_str(), error)) << error.Text();
    EXPECT_EQ(lector->Formato().channels, 1);
    EXPECT_EQ(lector->Formato().rate, 11025);
    int16_t bloque[4096];
    long n, frames = 0;
    int pico = 0;
    while ((n = lector->Lee(bloque, 4096, error)) > 0) {
      frames += n;
      for (long i = 0; i < n; ++i) pico = std::max(pico, std::abs(static_cast<int>(bloque[i])));
    }
    EXPECT_EQ(n, 0) << error.Text();
    // Words, not silence: at least a quarter of a second, at full level.
    EXPECT_GT(frames, 11025 / 4);
    EXPECT_GT(pico, 16000);
  }

  // Nothing is shipped that no prompt names (a renamed voice leaves no orphan).
  std::set<std::string> enviadas, nombradas;
  for (const auto& f : std::filesystem::directory_iterator(carpeta)) enviadas.insert(f.path().filename().string());
  for (const std::string& ruta : voces) nombradas.insert(FileNameOf(ruta.c_str()).Text());
  EXPECT_EQ(enviadas, nombradas);
}

}  // namespace
