// The file of a track being recorded, kept in step point by point, in both
// formats that can grow by their point records (IGC and the own TRK format):
// appends grow the same file, every state of it reads whole (our reader, also
// reading the header alone, and gpsbabel for IGC agree on its points), the
// track's own save writes the whole form (signed IGC; TRK with its count and
// extent), and whatever makes the file differ from the track (a save, an edit,
// a new extension field, a removed or foreign-grown file, a header change) has
// it written whole again. The appends are made on the file thread: the test
// waits for them (Espera) before it reads the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "elements/fitxcont.h"
#include "geodesy/rect_proy.h"
#include "platform/files.h"
#include "services/config.h"
#include "tests/common/file_size_limit.h"
#include "tests/elements/elements_util.h"
#include "tests/tracks/igc_util.h"
#include "tests/tracks/track_util.h"
#include "tracks/campo_punt_vol.h"
#include "tracks/campos_punto.h"
#include "tracks/registro_vivo.h"

namespace {

using elemtest::LeeBytes;
using elemtest::Temporal;

class RegistroVivo : public testing::Test {
 protected:
  // A fresh track recorded at registro_vivo.<extension>.
  void Prepara(const std::string& extension) {
    elemtest::CargaEntorno();
    igc_ = extension == "igc";
    ruta_ = Temporal("registro_vivo." + extension);
    std::filesystem::remove(ruta_);
    registro_.Olvida();
    track_.Borra_Puntos([](int) { return true; });
    track_.extensiones.RemoveAll();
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
  static TLimitesGrados Limites(const TVolGPS& t) {
    TLimitesGrados g;
    EXPECT_TRUE(t.extension.Limites_WGS84(g));
    return g;
  }
  // The file holds exactly the track's first `n` points, for our reader without
  // a complaint and, for IGC, for gpsbabel, without a G record; a TRK log read
  // for its header alone gives the extent of those points.
  void Contiene(int n) {
    registro_.Espera();
    TVolGPS r(nullptr);
    DString error;
    ASSERT_TRUE(r.Lee_Fichero(ruta_.c_str(), error, nullptr, false)) << error.Text();
    EXPECT_TRUE(error.IsEmpty()) << error.Text();
    ASSERT_EQ(r.Num_Puntos(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(r.puntos[i].Segundos(), track_.puntos[i].Segundos()) << i;
      ASSERT_NEAR(r.puntos[i].posicion.lat, track_.puntos[i].posicion.lat, 2e-5) << i;  // thousandths of a minute
    }
    if (!igc_) {
      TVolGPS cabecera(nullptr);
      ASSERT_TRUE(cabecera.Lee_Fichero(ruta_.c_str(), error, nullptr, true)) << error.Text();
      EXPECT_EQ(cabecera.Num_Puntos(), n);
      const TLimitesGrados a = Limites(cabecera), b = Limites(r);
      EXPECT_DOUBLE_EQ(a.este, b.este);
      EXPECT_DOUBLE_EQ(a.norte, b.norte);
      EXPECT_DOUBLE_EQ(a.oeste, b.oeste);
      EXPECT_DOUBLE_EQ(a.sur, b.sur);
      return;
    }
    EXPECT_EQ(LeeBytes(ruta_).find("\nG"), std::string::npos);
    if (!elemtest::HayHerramienta("gpsbabel")) return;
    std::vector<igctest::FijoBabel> presion, gnss;
    ASSERT_TRUE(igctest::Lee_Con_Gpsbabel(ruta_, presion, gnss));
    EXPECT_EQ(presion.size(), static_cast<size_t>(n));
  }
  // The file is the track's whole save of `n` points: a signed IGC file; a TRK
  // file whose header alone gives the points' extent without reading them.
  void Entero(int n) {
    registro_.Espera();
    TVolGPS r(nullptr);
    DString error;
    ASSERT_TRUE(r.Lee_Fichero(ruta_.c_str(), error, nullptr, false)) << error.Text();
    EXPECT_EQ(r.Num_Puntos(), n);
    if (igc_) {
      EXPECT_EQ(r.Estado_Seguridad(), 1);
      return;
    }
    TVolGPS cabecera(nullptr);
    ASSERT_TRUE(cabecera.Lee_Fichero(ruta_.c_str(), error, nullptr, true)) << error.Text();
    EXPECT_EQ(cabecera.Num_Puntos(), 0);
    // The extent line has six decimals.
    EXPECT_NEAR(Limites(cabecera).este, Limites(r).este, 1e-6);
    EXPECT_NEAR(Limites(cabecera).norte, Limites(r).norte, 1e-6);
  }
  bool igc_ = true;
  std::string ruta_;
  TVolGPS track_{nullptr};
  TRegistroVivo registro_;
};

class RegistroVivoTest : public RegistroVivo, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { Prepara(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Formatos, RegistroVivoTest, testing::Values("igc", "trk"));

TEST_P(RegistroVivoTest, PointsAreAppendedToTheSameFileAndReadWhole) {
  DString error;
  Anyade(0, 3);
  ASSERT_TRUE(registro_.Anyade(track_, 2, error)) << error.Text();
  ASSERT_NO_FATAL_FAILURE(Contiene(2));
  const uint64_t inodo = Inodo();
  ASSERT_NE(inodo, 0u);
  for (int n = 3; n < 40; ++n) {
    Anyade(n, 1);
    ASSERT_TRUE(registro_.Anyade(track_, n, error)) << error.Text();
    registro_.Espera();
    // Appended: the file is the one written first, grown by whole lines.
    ASSERT_EQ(Inodo(), inodo) << n;
    const std::string bytes = LeeBytes(ruta_);
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << n;
    if (n % 9 == 0) ASSERT_NO_FATAL_FAILURE(Contiene(n)) << n;
  }
  ASSERT_NO_FATAL_FAILURE(Contiene(39));
  // Nothing new: nothing written.
  const std::string antes = LeeBytes(ruta_);
  ASSERT_TRUE(registro_.Anyade(track_, 39, error));
  registro_.Espera();
  EXPECT_EQ(LeeBytes(ruta_), antes);
}

// The track's save writes the whole file (signed, or with its count and
// extent); recording on, the file thread leaves the saved file as it is, and
// the next point has the file become a log again with every point; the next
// save writes the whole file again.
TEST_P(RegistroVivoTest, TheTracksSaveSignsTheFileAndRecordingGoesOn) {
  DString error;
  Anyade(0, 20);
  ASSERT_TRUE(registro_.Anyade(track_, 19, error)) << error.Text();
  ASSERT_TRUE(track_.Guarda(error, nullptr)) << error.Text();
  ASSERT_NO_FATAL_FAILURE(Entero(20));
  Anyade(20, 5);
  ASSERT_TRUE(registro_.Anyade(track_, 23, error)) << error.Text();
  ASSERT_NO_FATAL_FAILURE(Entero(20));
  ASSERT_TRUE(registro_.Anyade(track_, 24, error)) << error.Text();
  ASSERT_NO_FATAL_FAILURE(Contiene(24));
  ASSERT_TRUE(track_.Guarda(error, nullptr)) << error.Text();
  ASSERT_NO_FATAL_FAILURE(Entero(25));
}

// A disk that takes only part of an append (full: here a file size limit cuts
// the write short) leaves the file as it was before the append, ending in a
// whole record, the next point says why, and the writes after it fail while
// the disk stays full; once there is room again the file is written whole with
// every point.
TEST_P(RegistroVivoTest, AFullDiskLeavesTheFileEndingInAWholeRecord) {
  DString error;
  Anyade(0, 20);
  ASSERT_TRUE(registro_.Anyade(track_, 19, error)) << error.Text();
  const std::string antes = LeeBytes(ruta_);
  {
    // Room for half a record.
    testenv::FileSizeLimit lleno(antes.size() + 12);
    Anyade(20, 5);
    // Handed to the file thread, which finds the disk full.
    ASSERT_TRUE(registro_.Anyade(track_, 23, error)) << error.Text();
    registro_.Espera();
    EXPECT_EQ(LeeBytes(ruta_), antes);
    EXPECT_FALSE(registro_.Anyade(track_, 24, error));
    EXPECT_NE(std::string(error.Text()).find("File too large"), std::string::npos) << error.Text();
    EXPECT_EQ(LeeBytes(ruta_), antes);
    Anyade(25, 1);
    EXPECT_FALSE(registro_.Anyade(track_, 25, error));
    EXPECT_EQ(LeeBytes(ruta_), antes);
  }
  ASSERT_NO_FATAL_FAILURE(Contiene(19));
  ASSERT_TRUE(registro_.Anyade(track_, 25, error)) << error.Text();
  ASSERT_NO_FATAL_FAILURE(Contiene(25));
}

// Whatever makes the file differ from the track has it written whole again,
// never a record the header does not describe or a point that is gone. A change
// of the file itself is found by the file thread, which then appends nothing:
// the next point has the file written whole.
TEST_P(RegistroVivoTest, ChangesTheAppendsCannotCarryRewriteTheFile) {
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
    Prepara(GetParam());
    DString error;
    Anyade(0, 10);
    ASSERT_TRUE(registro_.Anyade(track_, 9, error)) << error.Text();
    c.cambio(track_, ruta_);
    const int n = track_.puntos.Count();
    Anyade(10, 3);
    ASSERT_TRUE(registro_.Anyade(track_, n + 1, error)) << error.Text();
    registro_.Espera();
    ASSERT_TRUE(registro_.Anyade(track_, n + 2, error)) << error.Text();
    ASSERT_NO_FATAL_FAILURE(Contiene(n + 2));
    if (Busca_Campo_Punto(track_.extensiones, campos_punto::kVientoVelocidad) >= 0) {
      TVolGPS r(nullptr);
      ASSERT_TRUE(r.Lee_Fichero(ruta_.c_str(), error, nullptr, false));
      EXPECT_NEAR(r.puntos[0].Viento_Velocidad(), 5.0, 0.3);
    }
  }
}

// A TRK log's header says how its point lines read (coordinate system) and what
// the track is (its texts), and the file has one encoding: a change of any of
// them has the file written whole, so the log never reads other than the track.
TEST_F(RegistroVivo, ATrkLogFollowsItsHeaderAndEncoding) {
  struct Restaura {
    int sistema = Config().Sistema_Guardar.Value();
    ~Restaura() { Config().Sistema_Guardar.Set(sistema); }
  } restaura;
  const struct {
    const char* que;
    std::function<void(TVolGPS&)> antes, cambio;  // before the log starts; before the next points
    std::function<void(const TVolGPS&)> comprueba;
  } casos[] = {
      // Point lines in UTM under a header that says degrees would read elsewhere.
      {"coordinates saved as UTM", nullptr, [](TVolGPS&) { Config().Sistema_Guardar.Set(0); }, nullptr},
      {"the pilot named", nullptr, [](TVolGPS& t) { t.piloto = "Ana"; },
       [](const TVolGPS& r) { EXPECT_STREQ(r.piloto.Text(), "Ana"); }},
      // The degree signs of the point lines in a file in UTF-8 (its pilot's
      // name): in the code page, the file would read as the code page.
      {"a UTF-8 file", [](TVolGPS& t) { t.piloto = "\xD0\x96" "enya"; }, nullptr,
       [](const TVolGPS& r) { EXPECT_STREQ(r.piloto.Text(), "\xD0\x96" "enya"); }},
      // A file in the code page (its pilot's name) gets captions beyond ASCII:
      // one the code page has, one it lacks (the file then goes whole to UTF-8).
      {"captions in a file in the code page", [](TVolGPS& t) { t.piloto = "Jos\xC3\xA9"; },
       [](TVolGPS& t) {
         t.puntos[10].Pon_Imagen("foto.jpg", "Caf\xC3\xA9", &t);
         t.puntos[11].Pon_Imagen("foto.jpg", "\xD0\x96", &t);
       },
       [](const TVolGPS& r) {
         EXPECT_STREQ(r.piloto.Text(), "Jos\xC3\xA9");
         const TVecFitxCont *a = r.puntos[10].Adjuntos(), *b = r.puntos[11].Adjuntos();
         ASSERT_NE(a, nullptr);
         ASSERT_NE(b, nullptr);
         EXPECT_STREQ(a->Descripcion().Text(), "Caf\xC3\xA9");
         EXPECT_STREQ(b->Descripcion().Text(), "\xD0\x96");
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    Config().Sistema_Guardar.Set(1);
    Prepara("trk");
    track_.piloto.Clear();
    if (c.antes) c.antes(track_);
    DString error;
    Anyade(0, 10);
    ASSERT_TRUE(registro_.Anyade(track_, 9, error)) << error.Text();
    Anyade(10, 3);
    if (c.cambio) c.cambio(track_);
    ASSERT_TRUE(registro_.Anyade(track_, 12, error)) << error.Text();
    ASSERT_NO_FATAL_FAILURE(Contiene(12));
    if (c.comprueba) {
      TVolGPS r(nullptr);
      ASSERT_TRUE(r.Lee_Fichero(ruta_.c_str(), error, nullptr, false)) << error.Text();
      c.comprueba(r);
    }
  }
}

}  // namespace
