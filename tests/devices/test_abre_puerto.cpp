// Port opening and the device search over pseudo-terminals: four ports, one of them
// a receiver talking NMEA, one silent, one sending noise and one held open by another
// process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devices/abre_puerto.h"
#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "platform/serial.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/idioma.h"
#include "tests/devices/transferencia.h"

namespace {

using Reloj = std::chrono::steady_clock;

struct PtyPar {
  int master = -1, slave = -1;
  std::string ruta;
  PtyPar() {
    char nombre[256];
    if (::openpty(&master, &slave, nombre, nullptr, nullptr) == 0) ruta = nombre;
    // Only the device's side stays open here: the port must be free to be searched.
    ::close(slave);
    slave = -1;
  }
  ~PtyPar() { ::close(master); }
};

class Busqueda : public ::testing::Test {
 protected:
  void SetUp() override {
    DString e;
    ASSERT_TRUE(Idioma().Configure(0, e)) << e.Text();
    guardados_ = platform::SerialDevicePatterns();
    std::vector<std::string> rutas;
    for (PtyPar& p : ptys_) rutas.push_back(p.ruta);
    platform::SetSerialDevicePatterns(rutas);
    // Port 1: another process holds it open.
    const std::string retenida = ptys_[1].ruta;
    retenedor_ = ::fork();
    ASSERT_GE(retenedor_, 0);
    if (retenedor_ == 0) {
      const int fd = ::open(retenida.c_str(), O_RDONLY | O_NOCTTY);
      ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(fd < 0 ? 126 : 127);
    }
    const auto limite = Reloj::now() + std::chrono::seconds(10);
    while (!platform::SerialDeviceHeldElsewhere(ptys_[1].ruta) && Reloj::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(platform::SerialDeviceHeldElsewhere(ptys_[1].ruta));
    config_.puerto = PUERTO_POR_NOMBRE;
    config_.baudios = 4800;
    permitidos_ = Config().Comm_Search_Ports.Get();
    Config().Comm_Search_Ports.Set("/dev/ttyUSB*;/dev/pts/*");
  }
  void TearDown() override {
    Config().Comm_Search_Ports.Set(permitidos_);
    fin_ = true;
    for (std::thread& h : dispositivos_) h.join();
    platform::SetSerialDevicePatterns(guardados_);
    if (retenedor_ > 0) {
      ::kill(retenedor_, SIGTERM);
      ::waitpid(retenedor_, nullptr, 0);
    }
  }
  // The device on port i writes `texto` every 100 ms until the test ends.
  void Dispositivo(int i, std::string texto) {
    dispositivos_.emplace_back([this, i, texto] {
      while (!fin_) {
        if (::write(ptys_[i].master, texto.data(), texto.size()) < 0) {
          // The port is not open yet: what was written is lost, as on a real line.
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }

  PtyPar ptys_[4];
  std::vector<std::string> guardados_;
  pid_t retenedor_ = -1;
  std::atomic<bool> fin_{false};
  std::vector<std::thread> dispositivos_;
  TConfigPuerto config_;
  TProtocoloNMEA nmea_;
  DString permitidos_;
};

TEST_F(Busqueda, EncuentraElReceptorYLoRecuerda) {
  Dispositivo(2, std::string(120, 'x'));  // noise, no sentence
  Dispositivo(3, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,*40\r\n");
  // Port 1 would answer too, but another process holds it.
  Dispositivo(1, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,*40\r\n");
  TPuertoCom puerto;
  TCancelacion cancel{0};
  DString id, t2, t3, t4;
  TErrorPr error;
  devtest::Grabador grabador;
  ASSERT_EQ(AbrePuertoGPS(&grabador, id, cancel, nullptr, 14, config_, nmea_, puerto, 1, t2, t3, t4, error), 1)
      << error.message.Text();
  EXPECT_STREQ(id.Text(), "NMEA");
  EXPECT_EQ(config_.puerto_actual, 3);
  EXPECT_STREQ(puerto.DevicePath().Text(), ptys_[3].ruta.c_str());
  puerto.Cierra_Puerto();
  // Each device tried is announced by its path ("COM2" on any system before,
  // and the one held elsewhere, never tried, too).
  std::vector<std::string> anunciados, esperados;
  for (const auto& m : grabador.De(MSG_COMM_AUTODETECCION)) anunciados.push_back(m.texto);
  for (int i : {0, 2, 3})
    esperados.push_back(FormatLanguageText(LanguageText("Comunicaciones", 12).Text(), ptys_[i].ruta.c_str()).Text());
  EXPECT_EQ(anunciados, esperados);
  // The next search starts where this one succeeded.
  TPuertoCom otro;
  ASSERT_EQ(AbrePuertoGPS(nullptr, id, cancel, nullptr, 14, config_, nmea_, otro, 1, t2, t3, t4, error), 1);
  EXPECT_EQ(config_.puerto_actual, 3);
}

TEST_F(Busqueda, UnaCancelacionLaParaEnMenosDeUnSegundo) {
  Dispositivo(2, std::string(120, 'x'));
  TPuertoCom puerto;
  TCancelacion cancel{0};
  DString id, t2, t3, t4;
  TErrorPr error;
  std::atomic<int64_t> cancelado{0};
  std::thread usuario([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cancelado = Reloj::now().time_since_epoch().count();
    cancel = 1;
  });
  EXPECT_EQ(AbrePuertoGPS(nullptr, id, cancel, nullptr, 14, config_, nmea_, puerto, 1, t2, t3, t4, error), 0);
  const int64_t fin = Reloj::now().time_since_epoch().count();
  usuario.join();
  EXPECT_LT(std::chrono::nanoseconds(fin - cancelado.load()), std::chrono::seconds(1));
  EXPECT_STREQ(error.message.Text(), LanguageText("Comunicaciones", 8).Text());
  EXPECT_FALSE(puerto.IsOpen());
}

TEST_F(Busqueda, PuertoFijoSinRespuestaYUSB) {
  TPuertoCom puerto;
  TCancelacion cancel{0};
  DString id, t2, t3, t4;
  TErrorPr error;
  TConfigPuerto usb;
  usb.puerto = PUERTO_USB;
  EXPECT_EQ(AbrePuertoGPS(nullptr, id, cancel, nullptr, 14, usb, nmea_, puerto, 1, t2, t3, t4, error), 0);
  EXPECT_STREQ(error.message.Text(),
               "This protocol does not admit USB connections. Try a serial COM port connection.");
  // A fixed port is opened without asking for an answer when `conecta` is 0.
  TConfigPuerto fijo;
  fijo.puerto = 0;
  EXPECT_EQ(AbrePuertoGPS(nullptr, id, cancel, nullptr, 14, fijo, nmea_, puerto, 0, t2, t3, t4, error), 1);
  EXPECT_TRUE(puerto.IsOpen());
  EXPECT_EQ(puerto.BaudRate(), 4800);  // forced -1, configured -1
}

}  // namespace
