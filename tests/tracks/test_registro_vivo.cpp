// The IGC file of a track being recorded, kept in step point by point: appends
// grow the same file, every state of it reads whole (our reader and gpsbabel
// agree on its points), the track's own save signs it, and whatever makes the
// file differ from the track (a save, an edit, a new extension field, a removed
// or foreign-grown file) has it written whole again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/elements/elements_util.h"
#include "tests/tracks/igc_util.h"
#include "tests/tracks/track_util.h"
#include "tracks/campo_punt_vol.h"
#include "tracks/campos_punto.h"
#include "tracks/registro_vivo.h"

namespace {

using elemtest::LeeBytes;
using elemtest::Temporal;

class RegistroVivoTest : public testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    ruta_ = Temporal("registro_vivo.igc");
    std::filesystem::remove(ruta_);
    track_.Pon_Nombre(ruta_.c_str());
  }
  // Points i..i+n-1, two seconds apart.
  void Anyade(int desde, int n) {
    for (int i = desde; i < desde + n; ++i) {
      TPuntVol* p = tracktest::Punto_Metros(i * 20.0, i * 5.0, 500 + i % 7, i * 2.0);
      p->Pon_Altitud_Baro(static_cast<float>(480 + i % 5));
      track_.Inserta_Punto(p, -1, false);
    }
  }
  uint64_t Inodo() {
    platform::FileStatus s;
    return platform::GetFileStatus(ruta_.c_str(), &s) ? s.inode : 0;
  }
  // The file holds exactly the track's first `n` points for our reader and for
  // gpsbabel, and no G record.
  void Contiene(int n) {
    TVolGPS r(nullptr);
    DString error;
    ASSERT_TRUE(igctest::Lee(r, ruta_, &error)) << error.Text();
    ASSERT_EQ(r.Num_Puntos(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(r.puntos[i].Segundos(), track_.puntos[i].Segundos()) << i;
      ASSERT_NEAR(r.puntos[i].posicion.lat, track_.puntos[i].posicion.lat, 2e-5) << i;  // thousandths of a minute
    }
    EXPECT_EQ(LeeBytes(ruta_).find("\nG"), std::string::npos);
    if (!elemtest::HayHerramienta("gpsbabel")) return;
    std::vector<igctest::FijoBabel> presion, gnss;
    ASSERT_TRUE(igctest::Lee_Con_Gpsbabel(ruta_, presion, gnss));
    EXPECT_EQ(presion.size(), static_cast<size_t>(n));
  }
  std::string ruta_;
  TVolGPS track_{nullptr};
  TRegistroVivo registro_;
};

TEST_F(RegistroVivoTest, PointsAreAppendedToTheSameFileAndReadWhole) {
  DString error;
  Anyade(0, 3);
  ASSERT_TRUE(registro_.Anyade(track_, 2, error)) << error.Text();
  ASSERT_NO_FATAL_FAILURE(Contiene(2));
  const uint64_t inodo = Inodo();
  ASSERT_NE(inodo, 0u);
  for (int n = 3; n < 40; ++n) {
    Anyade(n, 1);
    ASSERT_TRUE(registro_.Anyade(track_, n, error)) << error.Text();
    // Appended: the file is the one written first, grown by whole lines.
    ASSERT_EQ(Inodo(), inodo) << n;
    const std::string bytes = LeeBytes(ruta_);
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << n;
  }
  ASSERT_NO_FATAL_FAILURE(Contiene(39));
  // Nothing new: nothing written.
  const std::string antes = LeeBytes(ruta_);
  ASSERT_TRUE(registro_.Anyade(track_, 39, error));
  EXPECT_EQ(LeeBytes(ruta_), antes);
}

// The track's save writes the whole file with its G record; recording on, the
// file becomes a log again with every point, and the next save signs it again.
TEST_F(RegistroVivoTest, TheTracksSaveSignsTheFileAndRecordingGoesOn) {
  DString error;
  Anyade(0, 20);
  ASSERT_TRUE(registro_.Anyade(track_, 19, error)) << error.Text();
  ASSERT_TRUE(track_.Guarda(error, nullptr)) << error.Text();
  TVolGPS firmado(nullptr);
  ASSERT_TRUE(igctest::Lee(firmado, ruta_));
  EXPECT_EQ(firmado.Num_Puntos(), 20);
  EXPECT_EQ(firmado.Estado_Seguridad(), 1);
  Anyade(20, 5);
  ASSERT_TRUE(registro_.Anyade(track_, 24, error)) << error.Text();
  ASSERT_NO_FATAL_FAILURE(Contiene(24));
  ASSERT_TRUE(track_.Guarda(error, nullptr)) << error.Text();
  TVolGPS final(nullptr);
  ASSERT_TRUE(igctest::Lee(final, ruta_));
  EXPECT_EQ(final.Num_Puntos(), 25);
  EXPECT_EQ(final.Estado_Seguridad(), 1);
}

// Whatever makes the file differ from the track has it written whole again,
// never a B record the header does not describe or a point that is gone.
TEST_F(RegistroVivoTest, ChangesTheAppendsCannotCarryRewriteTheFile) {
  const struct {
    const char* que;
    std::function<void(TVolGPS&, const std::string&)> cambio;
  } casos[] = {
      {"a written point deleted",
       [](TVolGPS& track, const std::string&) { track.Borra_Puntos([](int i) { return i == 3; }); }},
      {"an extension field added",
       [](TVolGPS& track, const std::string&) {
         Busca_o_Anyade_Campo(track.extensiones, campos_punto::kVientoVelocidad, 3);
         for (int i = 0; i < track.puntos.Count(); ++i) track.puntos[i].Pon_Viento_Velocidad(5.0f);
       }},
      {"the file removed", [](TVolGPS&, const std::string& ruta) { std::filesystem::remove(ruta); }},
      {"the file grown by another writer",
       [](TVolGPS&, const std::string& ruta) { elemtest::EscribeBytes(ruta, LeeBytes(ruta) + "Bjunk"); }},
      {"the file replaced",
       [](TVolGPS&, const std::string& ruta) {
         elemtest::EscribeBytes(ruta + ".x", "AXXX\r\n");
         std::filesystem::rename(ruta + ".x", ruta);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    SetUp();
    track_.Borra_Puntos([](int) { return true; });
    track_.extensiones.RemoveAll();
    registro_.Olvida();
    DString error;
    Anyade(0, 10);
    ASSERT_TRUE(registro_.Anyade(track_, 9, error)) << error.Text();
    c.cambio(track_, ruta_);
    const int n = track_.puntos.Count();
    Anyade(10, 3);
    ASSERT_TRUE(registro_.Anyade(track_, n + 2, error)) << error.Text();
    ASSERT_NO_FATAL_FAILURE(Contiene(n + 2));
    if (Busca_Campo_Punto(track_.extensiones, campos_punto::kVientoVelocidad) >= 0) {
      TVolGPS r(nullptr);
      ASSERT_TRUE(igctest::Lee(r, ruta_));
      EXPECT_NEAR(r.puntos[0].Viento_Velocidad(), 5.0, 0.3);
    }
  }
}

}  // namespace
