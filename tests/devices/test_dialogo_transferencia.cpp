// The transfer dialog without a window: its lines, progress and time estimate on
// the test clock, its message boxes and close rules, and whole orders run through
// the front ends on the headless host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/dialogo_transferencia.h"
#include "devices/evento_gps.h"
#include "devices/lista_protocolos.h"
#include "devices/ordenes_gps.h"
#include "devices/sentencia_nmea.h"
#include "devices/thread_comm.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/ui_queue.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/wait.h"
#include "tests/geodesy/referencia.h"
#include "transferencia.h"

namespace {

using devtest::DispositivoPty;

using devtest::Com;

using devtest::Sentencia_Sin_Fin;

struct VistaGrabada : TVistaTransferencia {
  struct Caja {
    std::string texto, titulo;
    bool fallo;
  };
  void Mensaje(const char* texto, const char* titulo, bool fallo) override { cajas.push_back({texto, titulo, fallo}); }
  void Muestra(int control, bool visible) override {
    if (control == kIdSatelites) satelites_visible = visible;
  }
  void Abre_Satelites() override { ++abiertos; }
  void Satelites(const char* s) override { sentencias = s; }
  void Cierra_Satelites() override { ++cerrar_pedido; }
  void Termina(int r) override { resultado = r; }
  std::vector<Caja> cajas;
  bool satelites_visible = false;
  int abiertos = 0, cerrar_pedido = 0, resultado = -1;
  std::string sentencias;
};

platform::Message Mensaje(uint32_t codigo, uintptr_t wparam = 0, intptr_t lparam = 0, const char* texto = nullptr) {
  platform::Message m;
  m.code = codigo;
  m.wparam = wparam;
  m.lparam = lparam;
  if (texto != nullptr) m.payload = platform::MakePayload(DString(texto));
  return m;
}

std::string Titulo() {
  DString t = LanguageText("Menu", 39);
  t.RemoveAmpersand();
  return t.Text();
}

class DialogoTransferencia : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaDatums(); }
  VistaGrabada vista_;
  TDialogoTransferencia dialogo_{kOrdenDescargaBalizas, nullptr, 0, &vista_};
};

TEST_F(DialogoTransferencia, PaquetesSinTotalYTotalSuperado) {
  dialogo_.Procesa(Mensaje(MSG_COMM_PROGRESO_RANGO, static_cast<uintptr_t>(-1)));
  EXPECT_EQ(dialogo_.Linea(kIdActividad).Text(), Com(148) + " 0 ");
  for (int i = 1; i <= 2; ++i) {
    dialogo_.Procesa(Mensaje(MSG_COMM_PROGRESO_PASO, kPasoRefresca, -1));
    EXPECT_EQ(dialogo_.Linea(kIdActividad).Text(), Com(148) + " " + std::to_string(i) + " ");
    EXPECT_STREQ(dialogo_.Linea(kIdTiempo).Text(), "");
  }
  dialogo_.Procesa(Mensaje(MSG_COMM_PROGRESO_RANGO, 10));
  // A step without the refresh flag moves the count and redraws nothing.
  dialogo_.Procesa(Mensaje(MSG_COMM_PROGRESO_PASO, 0, 4));
  EXPECT_EQ(dialogo_.Posicion(), 4);
  EXPECT_EQ(dialogo_.Linea(kIdActividad), FormatLanguageText(FormatLanguageText(Com(6).c_str(), "0").Text(), "10"));
  // A step beyond the total raises the total.
  dialogo_.Procesa(Mensaje(MSG_COMM_PROGRESO_PASO, kPasoRefresca, 15));
  EXPECT_EQ(dialogo_.Rango(), 15);
  EXPECT_EQ(dialogo_.Linea(kIdActividad), FormatLanguageText(FormatLanguageText(Com(6).c_str(), "15").Text(), "15"));
}

// Ten packets a second out of 100: no estimate until more than 25 packets and more
// than two seconds; then it only falls.
TEST_F(DialogoTransferencia, EstimacionDelTiempoRestante) {
  platform::ManualClock reloj;
  platform::ScopedClock instalado(reloj);
  dialogo_.Procesa(Mensaje(MSG_COMM_PROGRESO_RANGO, 100));
  int anterior = -1;
  for (int k = 1; k <= 100; ++k) {
    // A slower stretch in the middle would raise a fresh estimate; the shown one stays.
    reloj.Advance(k >= 50 && k < 60 ? 400 : 100);
    dialogo_.Procesa(Mensaje(MSG_COMM_PROGRESO_PASO, kPasoRefresca, k));
    const int e = dialogo_.Estimacion();
    if (k <= 25) {
      EXPECT_EQ(e, -1) << k;
      EXPECT_STREQ(dialogo_.Linea(kIdTiempo).Text(), "");
      continue;
    }
    if (k == 26) {
      EXPECT_EQ(e, 10);  // 74 packets at 26 per 3.6 s
    } else {
      EXPECT_LE(e, anterior) << k;
    }
    anterior = e;
  }
  EXPECT_EQ(dialogo_.Estimacion(), 0);
  EXPECT_EQ(dialogo_.Linea(kIdTiempo), FormatLanguageText(FormatLanguageText(Com(7).c_str(), "0").Text(), "0"));
}

TEST_F(DialogoTransferencia, MensajesDeFinYCierreDiferido) {
  // The receiver's satellites show the button; while the view is open they go to it,
  // and the end waits for the view to close.
  dialogo_.Procesa(Mensaje(MSG_COMM_ERROR_GPS, 0, 0, "$GPGSV,1,1,01,05,40,083,55*42"));
  EXPECT_TRUE(vista_.satelites_visible);
  dialogo_.Boton(kIdSatelites);
  EXPECT_EQ(vista_.abiertos, 1);
  dialogo_.Procesa(Mensaje(MSG_COMM_ERROR_GPS, 0, 0, "$GPGSA"));
  EXPECT_EQ(vista_.sentencias, "$GPGSA");
  dialogo_.Procesa(Mensaje(MSG_COMM_FIN, 1, 0, ""));
  EXPECT_FALSE(dialogo_.Terminado());
  EXPECT_EQ(vista_.cerrar_pedido, 1);
  dialogo_.Satelites_Cerrado();
  EXPECT_EQ(dialogo_.Resultado(), 1);
  EXPECT_EQ(vista_.resultado, 1);
  EXPECT_TRUE(vista_.cajas.empty());  // a success without a text shows nothing

  struct Caso {
    uint32_t codigo;
    uintptr_t exito;
    const char* texto;
    std::string caja;
    bool fallo;
    int resultado;
  };
  const Caso casos[] = {
      {MSG_COMM_ERROR_CONEXION, 0, "Sin puerto", "Sin puerto !!!! !!!!", true, 2},
      {MSG_COMM_FIN, 0, "NOP", "NOP", true, 2},
      {MSG_COMM_FIN, 1, "Hecho", "Hecho", false, 1},
  };
  for (const Caso& c : casos) {
    VistaGrabada v;
    TDialogoTransferencia d(kOrdenIdentifica, nullptr, 0, &v);
    d.Procesa(Mensaje(c.codigo, c.exito, 0, c.texto));
    EXPECT_EQ(d.Resultado(), c.resultado) << c.texto;
    ASSERT_EQ(v.cajas.size(), 1u) << c.texto;
    EXPECT_EQ(v.cajas[0].texto, c.caja);
    EXPECT_EQ(v.cajas[0].titulo, Titulo());
    EXPECT_EQ(v.cajas[0].fallo, c.fallo);
  }
}

class DialogoConDispositivo : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    ListaProtocolos().FillProtocolList();
    patrones_ = platform::SerialDevicePatterns();
    guardada_.Copia(Config().Puertos.At(0));
    platform::SetSerialDevicePatterns({gps_.Ruta()});
    TConfigPuerto& c = Config().Puertos.At(0);
    c.puerto = 0;
    c.baudios = 4800;
    c.nombre_protocolo = "NMEA";
  }
  void TearDown() override {
    platform::SetSerialDevicePatterns(patrones_);
    Config().Puertos.At(0).Copia(guardada_);
  }
  DispositivoPty gps_;
  std::vector<std::string> patrones_;
  TConfigPuerto guardada_;
};

// Cancel while the thread runs disables the button and lets the thread end the
// order; the dialog closes with the thread's failure.
TEST_F(DialogoConDispositivo, CancelarMientrasElHiloCorre) {
  gps_.Repite({Sentencia_Sin_Fin("GPGSV,1,1,01,05,40,083,55"), Sentencia_Sin_Fin("GPGGA,093802,,,,,0,00,,,M,,M,,")}, 100);
  VistaGrabada vista;
  TDialogoTransferencia dialogo(kOrdenEsperaPosicion, nullptr, 0, &vista);
  auto cola = std::make_shared<platform::UiQueue>();
  cola->OpenWindow(1);
  dialogo.Inicia(std::make_shared<TEventoGPShWin>(cola, 1));
  DString puerto;
  Config().Puertos.At(0).Descripcion(puerto);
  puerto += " 4800";
  EXPECT_EQ(dialogo.Linea(kIdPuerto), puerto);
  EXPECT_EQ(dialogo.Linea(kIdTitulo), LanguageText("Comunicaciones", 42));
  const auto bombea = [&] {
    platform::Message m;
    while (cola->TakePosted(m)) dialogo.Procesa(m);
  };
  ASSERT_TRUE(testenv::WaitUntil([&] {
    bombea();
    return dialogo.Boton_Satelites_Visible();
  }));
  EXPECT_STREQ(dialogo.Linea(kIdEstado).Text(), "");  // connected, no identification asked
  dialogo.Boton(kIdCancelar);
  EXPECT_FALSE(dialogo.Cancelar_Habilitado());
  EXPECT_FALSE(dialogo.Terminado());
  ASSERT_TRUE(testenv::WaitUntil([&] {
    bombea();
    return dialogo.Terminado();
  }));
  EXPECT_EQ(dialogo.Resultado(), 2);
  ASSERT_EQ(vista.cajas.size(), 1u);
  EXPECT_EQ(vista.cajas[0].texto, Com(8));
  cola->CloseWindow(1);
}

// The front ends on the headless host: an identification succeeds with the device's
// answer; the connection test ends when its thread has, with false.
TEST_F(DialogoConDispositivo, FrontalesSinVentana) {
  gps_.Repite({Sentencia_Sin_Fin("GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,")}, 100);
  DString id, otro, serie, extra;
  EXPECT_TRUE(Orden_Identifica(0, id, otro, serie, extra));
  EXPECT_STREQ(id.Text(), "NMEA");
  EXPECT_FALSE(Orden_Prueba_Conexion(0, nullptr, 0));
  // The main source speaks NMEA: its first valid fix ends the wait.
  EXPECT_TRUE(Orden_Envia_Punto(0, 0));
}

}  // namespace
