// Whole-track maintenance: aberrant points, gaps, download names, kilometre
// points, the safe IGC save, the live log and the GPX element.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/filenames.h"
#include "elements/fitxcont.h"
#include "services/config.h"
#include "services/fichero.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/tracks/igc_util.h"
#include "tests/tracks/track_util.h"

namespace {

using elemtest::Existe;
using elemtest::LeeBytes;
using elemtest::Temporal;
using tracktest::Punto_Metros;

class MantenimientoTest : public testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

// n points 20 m apart every 2 s from point `desde` on.
void Anyade(TVolGPS& t, int desde, int n) {
  for (int i = desde; i < desde + n; ++i) {
    TPuntVol* p = Punto_Metros(i * 20.0, 0, 500 + i % 7, i * 2.0);
    p->Pon_Altitud_Baro(static_cast<float>(480 + i % 5));
    t.Inserta_Punto(p, -1, false);
  }
}

TEST_F(MantenimientoTest, AberrantPoints) {
  // A first point stamped 1980 in a 2005 track goes; a jump out and back is one
  // point with both legs too fast.
  TVolGPS t(nullptr);
  Anyade(t, 0, 10);
  t.puntos[0].Pon_Tiempo(TTemps(1980, 1, 6, 0, 0, 0));
  for (int i = 1; i < 10; ++i) t.puntos[i].Pon_Tiempo(TTemps(2005, 3, 12, 10, 0, i));
  t.puntos[5].posicion.lat += 0.5;  // 55 km away and back within a second each
  Vector<int> lista;
  t.Busca_Puntos_Aberrantes(lista);
  ASSERT_EQ(lista.Count(), 2);
  EXPECT_EQ(lista[0], 0);
  EXPECT_EQ(lista[1], 5);
  t.puntos[3].Pon_Altitud_GPS(12000);
  t.Borra_Puntos_Marcados(lista);
  EXPECT_EQ(t.Num_Puntos(), 8);
  // The limit is a setting: the default resets 12,000 m, a raised one keeps it.
  EXPECT_EQ(t.puntos[2].Altitud_GPS().value_or(kAltitudSinDato), -1.0f);

  TVolGPS alto(nullptr);
  Anyade(alto, 0, 5);
  alto.puntos[2].Pon_Altitud_GPS(12000);
  Config().Aberrant_Altitude_Limit.Set(20000.0);
  alto.Borra_Puntos_Marcados(Vector<int>());
  Config().Aberrant_Altitude_Limit.Set(10000.0);
  EXPECT_EQ(alto.puntos[2].Altitud_GPS().value_or(kAltitudSinDato), 12000.0f);

  // Points within one day stay, whatever their year.
  TVolGPS viejo(nullptr);
  Anyade(viejo, 0, 10);
  for (int i = 0; i < 10; ++i) viejo.puntos[i].Pon_Tiempo(TTemps(1980, 1, 6, 10, 0, i * 2));
  viejo.Busca_Puntos_Aberrantes(lista);
  EXPECT_EQ(lista.Count(), 0);
}

TEST_F(MantenimientoTest, GapsAreFilledFromTheKnownPoints) {
  TVolGPS t(nullptr);
  Anyade(t, 0, 6);
  for (int i = 0; i < 6; ++i) t.puntos[i].flags = 0;
  t.puntos[1].flags = TPuntVol::kFijaPosicion | TPuntVol::kFijaAltitud;
  t.puntos[4].flags = TPuntVol::kFijaPosicion;
  t.puntos[1].posicion.lon = 1.0;
  t.puntos[4].posicion.lon = 4.0;
  t.puntos[1].Pon_Altitud_GPS(100);
  t.Interpola_Huecos();
  const double lon[] = {1, 1, 2, 3, 4, 4};
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(t.puntos[i].posicion.lon, lon[i]) << i;
    EXPECT_EQ(t.puntos[i].Altitud_GPS().value_or(kAltitudSinDato), 100.0f) << i;
  }
}

TEST_F(MantenimientoTest, KilometrePoints) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 30; ++i) t.Inserta_Punto(Punto_Metros(0, i * 100.0, 0, i), -1, false);
  t.Pon_PK(10, 12.5);
  EXPECT_NEAR(t.Valor_PK(10), 12.5, 1e-3);
  EXPECT_NEAR(t.Valor_PK(13), 12.8, 1e-3);
  EXPECT_NEAR(t.Valor_PK(5), 0.5, 1e-3);
  t.Pon_PK(10, 3.0);  // a new label replaces the old one
  EXPECT_NEAR(t.Valor_PK(13), 3.3, 1e-3);
  EXPECT_EQ(t.puntos[10].Adjuntos()->Count(), 1);
}

TEST_F(MantenimientoTest, DownloadNamesStayInTheirFolder) {
  const std::string carpeta = testenv::ScratchDir() + "descargas";
  std::filesystem::create_directories(carpeta);
  struct Caso {
    const char* dispositivo;
    const char* nombre;
  };
  const Caso casos[] = {{"../../etc/passwd", "passwd.IGC"},
                        {"a\x01:b|c", "abc.IGC"},
                        {"..", "track.IGC"},
                        {"FLIGHT 3", "FLIGHT 3.IGC"}};
  for (const Caso& c : casos) {
    TVolGPS t(nullptr);
    Anyade(t, 0, 3);
    t.Pon_Nombre((carpeta + "/x").c_str());
    t.nombre_track_dispositivo = c.dispositivo;
    t.Asigna_Nombre_Descarga(1, nullptr);
    EXPECT_EQ(std::string(t.Nombre().Text()), carpeta + "/" + c.nombre) << c.dispositivo;
    EXPECT_TRUE(t.Tiene_Flag(1));
  }
  // An existing file is never taken.
  elemtest::EscribeBytes(carpeta + "/FLIGHT 3.IGC", "x");
  TVolGPS t(nullptr);
  Anyade(t, 0, 3);
  t.Pon_Nombre((carpeta + "/x").c_str());
  t.nombre_track_dispositivo = "FLIGHT 3";
  t.Asigna_Nombre_Descarga(1, "b");
  EXPECT_EQ(std::string(t.Nombre().Text()), carpeta + "/FLIGHT 3-b.IGC");
  t.Asigna_Nombre_Descarga(1, nullptr);
  EXPECT_EQ(std::string(t.Nombre().Text()), carpeta + "/FLIGHT 3 (2).IGC");
  // "ACTIVE LOG" keeps the name built from the counter text.
  t.nombre_track_dispositivo = "ACTIVE LOG";
  Config().Default_Naming_Track.Set(1);
  t.Asigna_Nombre_Descarga(1, nullptr);
  EXPECT_NE(std::string(t.Nombre().Text()).find("Vuelos 34"), std::string::npos) << t.Nombre().Text();
  Config().Default_Naming_Track.Set(3);
}

TEST_F(MantenimientoTest, SafeSaveLeavesTheOldFileOnEveryFailure) {
  const std::string ruta = Temporal("seguro.IGC");
  TVolGPS t(nullptr);
  Anyade(t, 0, 2000);
  t.Pon_Nombre(ruta.c_str());
  DString error;
  ASSERT_TRUE(t.Guarda_IGC_Seguro(error, true)) << error.Text();
  const std::string antes = LeeBytes(ruta);
  Anyade(t, 2000, 10);
  {
    // The disk fills while the new file is written.
    testenv::FileSizeLimit limite(4096);
    EXPECT_FALSE(t.Guarda_IGC_Seguro(error, true));
  }
  EXPECT_EQ(LeeBytes(ruta), antes);
  EXPECT_FALSE(Existe(ruta + ".tmp"));
  // The writer refuses a point.
  t.puntos[100].posicion.lat = 95;
  EXPECT_FALSE(t.Guarda_IGC_Seguro(error, true));
  EXPECT_NE(std::string(error.Text()).find(" >>np=100"), std::string::npos) << error.Text();
  EXPECT_EQ(LeeBytes(ruta), antes);
  EXPECT_FALSE(Existe(ruta + ".tmp"));
  // The temporary file cannot be made.
  t.puntos[100].posicion.lat = 41;
  std::filesystem::create_directories(ruta + ".tmp");
  EXPECT_FALSE(t.Guarda_IGC_Seguro(error, true));
  EXPECT_EQ(LeeBytes(ruta), antes);
  std::filesystem::remove(ruta + ".tmp");
  ASSERT_TRUE(t.Guarda_IGC_Seguro(error, true));
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  EXPECT_EQ(r.Num_Puntos(), 2010);
  EXPECT_EQ(r.Estado_Seguridad(), 1);
}

TEST_F(MantenimientoTest, SaveAndOpenByExtension) {
  TVolGPS t(nullptr);
  Anyade(t, 0, 50);
  const std::string ruta = Temporal("por_extension.igc");
  DString error;
  ASSERT_TRUE(t.Guarda_Como(ruta.c_str(), error, nullptr)) << error.Text();
  EXPECT_STREQ(t.Nombre().Text(), ruta.c_str());  // the letter case of the name stays
  TVolGPS r(nullptr);
  ASSERT_TRUE(r.Lee_Fichero(ruta.c_str(), error, nullptr, false)) << error.Text();
  EXPECT_EQ(r.Num_Puntos(), 50);
  EXPECT_EQ(r.Estado_Seguridad(), 1);
}

TEST_F(MantenimientoTest, LiveLogEqualsOneFullWrite) {
  const std::string ruta = Temporal("vivo.igc");
  TVolGPS vivo(nullptr), todo(nullptr);
  vivo.Pon_Nombre(ruta.c_str());
  DString error;
  int n = 0;
  for (int ciclo = 0; ciclo < 50; ++ciclo) {
    const int k = 3 + ciclo % 5;
    Anyade(vivo, n, k);
    Anyade(todo, n, k);
    n += k;
    ASSERT_TRUE(vivo.GravateAppendReduciendo(error, 100)) << error.Text();
    EXPECT_EQ(vivo.Num_Puntos(), std::min(n, 100));
  }
  EXPECT_EQ(vivo.puntos_volcados, n - 100);
  ASSERT_TRUE(vivo.Cierra_Registro_Vivo(error, false)) << error.Text();

  const std::string completo = Temporal("completo.igc");
  TFicheroQJX f;
  todo.Pon_Color(vivo.Color());
  ASSERT_TRUE(f.Abre(completo.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
  ASSERT_TRUE(todo.Guarda_IGC_2(f, error, false));
  ASSERT_TRUE(f.Close());
  EXPECT_TRUE(LeeBytes(ruta) == LeeBytes(completo));

  if (elemtest::HayHerramienta("gpsbabel")) {
    std::vector<igctest::FijoBabel> presion, gnss;
    ASSERT_TRUE(igctest::Lee_Con_Gpsbabel(ruta, presion, gnss));
    ASSERT_EQ(presion.size(), static_cast<size_t>(n));
    EXPECT_NEAR(presion.back().segundos - presion.front().segundos, (n - 1) * 2.0, 0);
  }
}

// The own text formats: the points a live log appends batch after batch are the
// bytes one full write gives for them (attachment and segment lines included), the
// header is the one written with the first batch, and the log reads back whole.
TEST_F(MantenimientoTest, TextLiveLogAppendsEqualOneFullWrite) {
  // Everything from the first point line on.
  const auto puntos_de = [](const std::string& b) {
    const size_t i = b.find("\r\nT  ");
    return i == std::string::npos ? std::string() : b.substr(i + 2);
  };
  for (const char* ext : {"trk", "ple"}) {
    SCOPED_TRACE(ext);
    const std::string ruta = Temporal(std::string("vivo.") + ext);
    TVolGPS vivo(nullptr), todo(nullptr);
    vivo.Pon_Nombre(ruta.c_str());
    todo.Pon_Color(vivo.Color());
    DString error;
    std::string cabecera;
    int n = 0;
    for (int ciclo = 0; ciclo < 30; ++ciclo) {
      const int k = 2 + ciclo % 4;
      Anyade(vivo, n, k);
      Anyade(todo, n, k);
      if (ciclo % 7 == 3) {  // a photo at one point and a named segment at another
        for (TVolGPS* t : {&vivo, &todo}) {
          const int u = t->Num_Puntos() - 1;
          t->puntos[u].Crea_Adjuntos(t)->Anyade("/fotos/cumbre.jpg");
          t->puntos[u - 1].Crea_Tramo()->nombre = "tramo";
        }
      }
      n += k;
      ASSERT_TRUE(vivo.GravateAppendReduciendo(error, 40)) << error.Text();
      if (ciclo == 0) cabecera = LeeBytes(ruta).substr(0, LeeBytes(ruta).find("\r\nT  ") + 2);
    }
    const std::string completo = Temporal(std::string("completo.") + ext);
    ASSERT_TRUE(todo.Guarda_Como(completo.c_str(), error, nullptr)) << error.Text();
    const std::string registro = LeeBytes(ruta);
    EXPECT_EQ(registro.substr(0, cabecera.size()), cabecera);
    EXPECT_TRUE(puntos_de(registro) == puntos_de(LeeBytes(completo)));
    TVolGPS r(nullptr);
    ASSERT_TRUE(r.Lee_Fichero(ruta.c_str(), error, nullptr, false)) << error.Text();
    ASSERT_EQ(r.Num_Puntos(), n);
    int con_adjuntos = 0;
    for (int i = 0; i < n; ++i) con_adjuntos += r.puntos[i].Adjuntos() != nullptr ? 1 : 0;
    EXPECT_EQ(con_adjuntos, 4);
  }
}

TEST_F(MantenimientoTest, LiveLogSignedAtCloseVerifies) {
  const std::string ruta = Temporal("vivo_firmado.igc");
  TVolGPS vivo(nullptr);
  vivo.Pon_Nombre(ruta.c_str());
  DString error;
  for (int ciclo = 0; ciclo < 5; ++ciclo) {
    Anyade(vivo, ciclo * 10, 10);
    ASSERT_TRUE(vivo.GravateAppendReduciendo(error, 20)) << error.Text();
  }
  ASSERT_TRUE(vivo.Cierra_Registro_Vivo(error, true)) << error.Text();
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  EXPECT_EQ(r.Num_Puntos(), 50);
  EXPECT_EQ(r.Estado_Seguridad(), 1);
}

TEST_F(MantenimientoTest, AppendsStartOnANewLine) {
  // A file whose last line was cut short (a crash in the middle of a write).
  const std::string ruta = Temporal("cortado.igc");
  TVolGPS vivo(nullptr);
  vivo.Pon_Nombre(ruta.c_str());
  DString error;
  Anyade(vivo, 0, 10);
  ASSERT_TRUE(vivo.GravateAppendReduciendo(error, 10));
  std::string bytes = LeeBytes(ruta);
  bytes.resize(bytes.size() - 2);
  elemtest::EscribeBytes(ruta, bytes);
  Anyade(vivo, 10, 5);
  ASSERT_TRUE(vivo.GravateAppendReduciendo(error, 10)) << error.Text();
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta, &error));
  EXPECT_TRUE(error.IsEmpty()) << error.Text();
  EXPECT_EQ(r.Num_Puntos(), 15);
}

TEST_F(MantenimientoTest, LiveFileDeletedWhileRecordingIsReported) {
  const std::string ruta = Temporal("borrado.igc");
  TVolGPS vivo(nullptr);
  vivo.Pon_Nombre(ruta.c_str());
  DString error;
  Anyade(vivo, 0, 30);
  ASSERT_TRUE(vivo.GravateAppendReduciendo(error, 10));
  std::remove(ruta.c_str());
  Anyade(vivo, 30, 5);
  EXPECT_FALSE(vivo.GravateAppendReduciendo(error, 10));
  EXPECT_NE(std::string(error.Text()).find("disappeared"), std::string::npos) << error.Text();
  // What memory held is in the file again, and recording goes on.
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  EXPECT_EQ(r.Num_Puntos(), 15);
  Anyade(vivo, 35, 5);
  EXPECT_TRUE(vivo.GravateAppendReduciendo(error, 10)) << error.Text();
}

}  // namespace
