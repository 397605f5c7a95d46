// Auto-Detect on pseudo-terminals: the candidate sets, the device each scripted
// device is found to be, the round over a silent port, and the remembered choice.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capturas.h"
#include "devices/evento_gps.h"
#include "devices/lista_protocolos.h"
#include "devices/orden_gps.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/sentencia_nmea.h"
#include "digifly_sim.h"
#include "garmin_fixture.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"
#include "tracks/vol_gps.h"
#include "transferencia.h"

namespace {

using devtest::Sentencia_Sin_Fin;

class Autodetecta : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    ListaProtocolos().FillProtocolList();
    recordado_ = Config().Last_Autodetect_Protocol.Value();
  }
  void TearDown() override { Config().Last_Autodetect_Protocol.Set(recordado_); }

  TProtocoloGlobal& Auto() { return *static_cast<TProtocoloGlobal*>(ListaProtocolos().At(0)); }

  static std::vector<std::string> Nombres(const std::vector<int>& indices) {
    std::vector<std::string> r;
    for (int i : indices) r.emplace_back(ListaProtocolos().At(i)->name.Text());
    return r;
  }

  // Connects Auto-Detect to the device at `ruta` as port `numero`, for `orden`.
  int Conecta(const std::string& ruta, int orden, int persiste = 0, int numero = 0) {
    puerto_.Cierra_Puerto();
    if (!puerto_.Open_Device(ruta.c_str(), 4800, false)) return -1;
    puerto_.numero_puerto = numero;
    id_.Clear();
    return Auto().ConectaP(grabador_.get(), puerto_, id_, cancel_, nullptr, orden, t2_, t3_, t4_, persiste, error_);
  }
  // The candidates announced, in order (the text after the port).
  std::vector<std::string> Anunciados() const {
    std::vector<std::string> r;
    for (const auto& m : grabador_->De(MSG_COMM_AUTODETECCION)) r.push_back(m.texto);
    return r;
  }
  std::string Anuncio(const std::string& texto) const {
    return FormatLanguageText(LanguageText("Comunicaciones", 12).Text(), texto.c_str()).Text();
  }
  std::string Encontrado() const {
    DString n;
    ListaProtocolos().At(0)->Retorna_Nombre(n, &puerto_);
    return n.Text();
  }

  int recordado_ = 0;
  TPuertoCom puerto_;
  TCancelacion cancel_{0};
  DString id_, t2_, t3_, t4_;
  TErrorPr error_;
  std::unique_ptr<devtest::Grabador> grabador_ = std::make_unique<devtest::Grabador>();
};

TEST_F(Autodetecta, CandidateSets) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Nombres(TProtocoloGlobal::Crea_Candidatos(kOrdenEsperaPosicion, 0)), (V{"NMEA", "Sirf", "Garmin"}));
  EXPECT_EQ(Nombres(TProtocoloGlobal::Crea_Candidatos(kOrdenEsperaPosicion, 1)), (V{"NMEA", "Sirf"}));
  const V transferencia = Nombres(TProtocoloGlobal::Crea_Candidatos(kOrdenDescargaTracks, 1));
  ASSERT_GE(transferencia.size(), 2u);
  EXPECT_EQ(transferencia.front(), "Garmin");
  EXPECT_EQ(transferencia.back(), "Digifly");
}

// Each scripted device is told apart by the candidate that answers it, and what
// follows goes to that candidate.
TEST_F(Autodetecta, FindsTheDigiflyAndForwardsToIt) {
  const std::vector<digisim::Muestra> m = digisim::Muestras(120);
  digisim::Instrumento d(digisim::Linea_V("DIGIFLY RUNNER"), digisim::Vuelo(m), "");
  Config().Last_Autodetect_Protocol.Set(0);
  ASSERT_EQ(Conecta(d.Ruta(), kOrdenDescargaTracks), 1);
  EXPECT_STREQ(id_.Text(), "DIGIFLY RUNNER           ");
  EXPECT_EQ(Encontrado(), "Digifly");
  const int n = static_cast<int>(TProtocoloGlobal::Crea_Candidatos(kOrdenDescargaTracks, 0).size());
  EXPECT_EQ(Config().Last_Autodetect_Protocol.Value(), n - 1);
  EXPECT_EQ(puerto_.BaudRate(), 38400);
  VectorI<TVolGPS> tracks(1, 1, true);
  Auto().Descarga_Tracks_Elegido(nullptr, tracks, puerto_, cancel_, 0, -1);
  ASSERT_EQ(tracks.Count(), 1);
  EXPECT_EQ(tracks.At(0)->puntos.Count(), 120);

  // The next connection starts with it and needs one trial.
  grabador_ = std::make_unique<devtest::Grabador>();
  ASSERT_EQ(Conecta(d.Ruta(), kOrdenDescargaTracks, 0, 3), 1);
  EXPECT_EQ(Anunciados(), std::vector<std::string>{Anuncio(d.Ruta() + " Digifly")});
}

TEST_F(Autodetecta, FindsTheGarmin) {
  devtest::ReceptorGarmin r(R"({"product": 130, "version": 300, "description": "eTrex", "caps": "L001 A010"})");
  if (!r.Listo()) MISSING_REFERENCE() << "python3 for the scripted receiver";
  Config().Last_Autodetect_Protocol.Set(0);
  ASSERT_EQ(Conecta(r.Ruta(), kOrdenDescargaTracks), 1);
  EXPECT_EQ(std::string(id_.Text()).rfind("id=130", 0), 0u) << id_.Text();
  EXPECT_EQ(Encontrado(), "Garmin");
  EXPECT_EQ(Config().Last_Autodetect_Protocol.Value(), 0);
}

TEST_F(Autodetecta, FindsTheNmeaAndSirfReceivers) {
  devtest::DispositivoPty nmea;
  nmea.Repite({Sentencia_Sin_Fin("GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,")}, 100);
  Config().Last_Autodetect_Protocol.Set(0);
  ASSERT_EQ(Conecta(nmea.Ruta(), kOrdenEsperaPosicion, 0, 1), 1);
  EXPECT_FALSE(id_.IsEmpty());
  EXPECT_EQ(Encontrado(), "NMEA");

  REQUIRE_SHARED_TESTDATA();
  const std::string sirf = devtest::Bytes_Captura(devtest::CarpetaGpsd() + "bu303-nofix.log");
  ASSERT_GT(sirf.size(), 1000u);
  devtest::DispositivoPty binario;
  binario.Ejecuta([&sirf](devtest::DispositivoPty& d) {
    for (size_t i = 0; !d.Fin(); i = (i + 256) % sirf.size()) {
      if (!d.Escribe(sirf.substr(i, 256))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  ASSERT_EQ(Conecta(binario.Ruta(), kOrdenEsperaPosicion, 0, 1), 1);
  EXPECT_EQ(Encontrado(), "Sirf");
  EXPECT_EQ(Config().Last_Autodetect_Protocol.Value(), 1);
}

// Without the persist flag a silent port gets one round: the first candidate twice
// (its first trial does not count), then each other one, then the connection
// returns with no identification. A remembered index beyond the set starts the
// round at the first candidate.
TEST_F(Autodetecta, SilentPortEndsAfterItsRound) {
  platform::ManualClock reloj;
  platform::ScopedClock instalado(reloj);
  const std::vector<int> candidatos = TProtocoloGlobal::Crea_Candidatos(kOrdenDescargaTracks, 3);
  for (int recordado : {0, 99, -3}) {
    devtest::DispositivoPty mudo;
    // Each trial names the device by its path.
    std::vector<std::string> esperados;
    for (int i : {0, 0}) esperados.push_back(Anuncio(mudo.Ruta() + " " + Nombres({candidatos[static_cast<size_t>(i)]})[0]));
    for (size_t i = 1; i < candidatos.size(); ++i) esperados.push_back(Anuncio(mudo.Ruta() + " " + Nombres({candidatos[i]})[0]));
    grabador_ = std::make_unique<devtest::Grabador>();
    Config().Last_Autodetect_Protocol.Set(recordado);
    int estado = 7;
    puerto_.estado = [&estado](int e) { estado = e; };
    ASSERT_EQ(Conecta(mudo.Ruta(), kOrdenDescargaTracks, 0, 3), 1);
    puerto_.estado = nullptr;
    EXPECT_TRUE(id_.IsEmpty());
    EXPECT_EQ(Anunciados(), esperados) << recordado;
    EXPECT_EQ(Config().Last_Autodetect_Protocol.Value(), 0);
    // The round's end clears the link's status and says so.
    EXPECT_EQ(estado, 0);
    EXPECT_EQ(grabador_->De(MSG_TIEMPO_REAL).size(), 1u);
  }
}

}  // namespace
