// The receiver tools of File > Communication options, reached as a user
// reaches them: the main window's command, the real options sheet and the
// transfer dialog on the headless screen, a receiver scripted on a
// pseudo-terminal whose path is typed in the port list. Test ends by itself
// with what it found, or why not, in words; Auto-detect finds the receiver at
// the typed path although the device patterns do not give it.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devices/lista_protocolos.h"
#include "devices/lista_puertos_serie.h"
#include "platform/dialog.h"
#include "platform/property_sheet.h"
#include "platform/serial.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/dialog_script.h"
#include "tests/common/wait.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/ui/ventana_principal_prueba.h"
#include "ui/opciones.h"

namespace {

constexpr int kComandoOpcionesGps = 1013, kBotonPrueba = 1167, kBotonAutodetecta = 1148, kPlantillaTransferencia = 108;
// The program's own message box, in which the transfer dialog tells its result.
constexpr int kCajaPrograma = 167;

// A receiver on the far side of a pseudo-terminal: every 200 ms one second of
// its sentences (with a fix, or searching the sky), or nothing at all.
class ReceptorEnPty {
 public:
  enum Envia { kConFix, kSinFix, kNada };
  explicit ReceptorEnPty(Envia envia) {
    // Never blocked by a full line while nobody reads it.
    if (pty_.master >= 0) ::fcntl(pty_.master, F_SETFL, ::fcntl(pty_.master, F_GETFL) | O_NONBLOCK);
    hilo_ = std::thread([this, envia] {
      constexpr int64_t kInicio = 1717236000000;  // 2024-06-01 10:00:00 UTC
      for (int64_t s = 0; !fin_; ++s) {
        std::string t;
        if (envia == kConFix) t = trtest::Segundo_NMEA(kInicio + s * 1000, 42.5, 1.5, 500.0f, true);
        if (envia == kSinFix) {
          char hora[8];
          std::snprintf(hora, sizeof hora, "10%02d%02d", static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
          t = trtest::Sentencia(std::string("GPRMC,") + hora + ",V,,,,,,,010624,,,N") +
              trtest::Sentencia(std::string("GPGGA,") + hora + ",,,,,0,00,,,M,,M,,");
        }
        if (!t.empty() && ::write(pty_.master, t.data(), t.size()) < 0) {
          // Not opened yet, or its buffer full: lost, as on a real line.
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
  }
  ~ReceptorEnPty() {
    fin_ = true;
    hilo_.join();
  }
  const std::string& Ruta() const { return pty_.ruta; }

 private:
  trtest::Pty pty_;
  std::atomic<bool> fin_{false};
  std::thread hilo_;
};

class HerramientasReceptor : public uitest::VentanaPrincipalPrueba {
 protected:
  void SetUp() override {
    guardado_.Copia(Config().Puertos.At(0));
    // No device of this computer is listed or searched: only the one typed.
    platform::SetSerialDevicePatterns({"/nowhere/tty*"});
    Config().Cargar_Ultimos_Objetos.Set(false);
    Config().Ver_Mapa_Miniatura.Set(false);
    ListaProtocolos().FillProtocolList();
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana());
    Settle();
  }
  void TearDown() override {
    Destruye_Ventana();
    platform::SetSerialDevicePatterns(patrones_);
    Config().Puertos.ReplaceAll(guardado_);
  }

  // On the communication page of `hoja`: `ruta` typed in the port list, NMEA
  // at 4800 chosen, and button `boton` pressed.
  static void Escribe_Y_Pulsa(platform::Dialog& hoja, const std::string& ruta, int boton) {
    ASSERT_TRUE(platform::SheetSelectPage(hoja, 0));
    platform::Dialog* pagina = platform::SheetPage(hoja, 0);
    ASSERT_NE(pagina, nullptr);
    pagina->SetItemText(1017, ruta);
    guitest::ChooseInCombo(*pagina, 1018, "NMEA");
    guitest::ChooseInCombo(*pagina, 1019, "4800");
    pagina->Press(boton);
  }
  // The transfer dialog must end by itself, with box `id_caja` holding `caja`,
  // which is answered OK.
  static void Espera_Fin(guitest::DialogScript& guion, int id_caja, const std::string& caja) {
    guion.Act(kPlantillaTransferencia, [](platform::Dialog& d) {
      EXPECT_TRUE(testenv::WaitUntil([&] {
        d.Windows().RunUntilIdle();
        return d.Ended();
      })) << "the dialog is still open: \"" << d.Describe() << "\"";
    });
    guion.Press(id_caja, caja, platform::kIdOk);
  }
  // File > Communication options: Escribe_Y_Pulsa, then Espera_Fin, then the sheet's OK.
  void Pulsa(const std::string& ruta, int boton, int id_caja, const std::string& caja) {
    guitest::DialogScript guion;
    guion.Act(kHojaOpciones, [&](platform::Dialog& hoja) {
      Escribe_Y_Pulsa(hoja, ruta, boton);
      hoja.Press(platform::kIdOk);
    });
    Espera_Fin(guion, id_caja, caja);
    ASSERT_TRUE(principal_->Comando(kComandoOpcionesGps, DString()));
    guion.Verify();
  }

  uitest::IdiomaCargado idioma_;
  TConfigPuerto guardado_;
  const std::vector<std::string> patrones_ = platform::SerialDevicePatterns();
};

// Test with a working receiver showed its port and an empty bar for as long as
// one waited, and only Cancel ended it; with none at the path it said "Error
// opening the port ... !!!! !!!!". Now it ends by itself with what it found:
// the protocol and speed that answered and whether the receiver has a fix, or
// why nothing answered and what to do.
TEST_F(HerramientasReceptor, TestEndsByItselfWithWhatItFound) {
  const std::string ausente = "/dev/tarvolin-gps";
  ASSERT_FALSE(std::filesystem::exists(ausente));
  struct Caso {
    ReceptorEnPty::Envia envia;
    bool presente;
    std::string caja;  // %s: the device's path
  } casos[] = {
      {ReceptorEnPty::kConFix, true, "The receiver at %s answers in NMEA at 4800 baud, with a fix."},
      {ReceptorEnPty::kSinFix, true,
       "The receiver at %s answers in NMEA at 4800 baud, without a fix yet: take it where it sees the open sky."},
      {ReceptorEnPty::kNada, true,
       "Nothing answered at %s within 6 s. Check that the receiver is switched on, and its protocol and speed on "
       "this page."},
      {ReceptorEnPty::kNada, false,
       "Nothing is plugged in at %s. Plug the receiver in, or choose its port in the list."},
  };
  for (const Caso& c : casos) {
    ReceptorEnPty receptor(c.envia);
    const std::string ruta = c.presente ? receptor.Ruta() : ausente;
    SCOPED_TRACE(c.caja);
    const std::string caja = FormatLanguageText(c.caja.c_str(), ruta.c_str()).Text();
    ASSERT_NO_FATAL_FAILURE(Pulsa(ruta, kBotonPrueba, kCajaPrograma, caja));
    // The typed path became the port, kept by its path.
    EXPECT_EQ(Config().Puertos.At(0).puerto, PUERTO_RUTA);
    EXPECT_STREQ(Config().Puertos.At(0).dispositivo.Text(), ruta.c_str());
  }
}

// Auto-detect said "No GPS talking on any serial port" while the receiver on
// the path typed in the port list was sending: it searched only the devices
// the patterns give. It tries the typed path too, and the port becomes it.
TEST_F(HerramientasReceptor, AutoDetectFindsTheReceiverAtTheTypedPath) {
  ReceptorEnPty receptor(ReceptorEnPty::kConFix);
  ASSERT_NO_FATAL_FAILURE(
      Pulsa(receptor.Ruta(), kBotonAutodetecta, platform::kMessageBoxId, "GPS found on " + receptor.Ruta()));
  const TConfigPuerto& c = Config().Puertos.At(0);
  EXPECT_EQ(c.puerto, PUERTO_RUTA);
  EXPECT_STREQ(c.dispositivo.Text(), receptor.Ruta().c_str());
  EXPECT_STREQ(c.nombre_protocolo.Text(), "NMEA");
  EXPECT_EQ(c.baudios, 4800);
}

// Test on the second source's own sheet (opened from the first source's page)
// tested the first source. It tests the source of its page.
TEST_F(HerramientasReceptor, TestOnTheSecondSourcesSheetTestsThatSource) {
  ReceptorEnPty receptor(ReceptorEnPty::kConFix);
  Pon_Dispositivo(Config().Puertos.At(0), "/dev/tarvolin-gps");
  Config().Puertos.Save();
  guitest::DialogScript guion;
  guion.Act(kHojaOpciones, [&](platform::Dialog& hoja) {
    ASSERT_TRUE(platform::SheetSelectPage(hoja, 0));
    platform::Dialog* pagina = platform::SheetPage(hoja, 0);
    ASSERT_NE(pagina, nullptr);
    pagina->Press(1141);  // a second source
    pagina->Press(1146);  // its sheet
    hoja.Press(platform::kIdOk);
  });
  guion.Act(kHojaSegundaFuente, [&](platform::Dialog& hoja) {
    Escribe_Y_Pulsa(hoja, receptor.Ruta(), kBotonPrueba);
    hoja.Press(platform::kIdOk);
  });
  Espera_Fin(guion, kCajaPrograma,
             "The receiver at " + receptor.Ruta() + " answers in NMEA at 4800 baud, with a fix.");
  ASSERT_TRUE(principal_->Comando(kComandoOpcionesGps, DString()));
  guion.Verify();
  ASSERT_TRUE(Config().Puertos.Existe(1));
  EXPECT_STREQ(Config().Puertos.At(1).dispositivo.Text(), receptor.Ruta().c_str());
  EXPECT_STREQ(Config().Puertos.At(0).dispositivo.Text(), "/dev/tarvolin-gps");
}

}  // namespace
