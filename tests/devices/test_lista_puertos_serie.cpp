// The serial port list over a fake device folder, sysfs tty class and by-id folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "devices/lista_puertos_serie.h"
#include "platform/serial.h"

namespace {

namespace fs = std::filesystem;

class ListaPuertos : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz_ = fs::temp_directory_path() / ("tarvolin_puertos_" + std::to_string(::getpid()));
    fs::remove_all(raiz_);
    const fs::path dev = raiz_ / "dev", sys = raiz_ / "sys", ids = raiz_ / "by-id";
    for (const fs::path& p : {dev, sys, ids}) fs::create_directories(p);
    for (const char* d : {"ttyUSB0", "ttyUSB1", "rfcomm0", "ttyS0", "ttyS1"}) std::ofstream(dev / d) << "";
    Driver(sys, "ttyUSB0", "ftdi_sio");
    Driver(sys, "ttyUSB1", "pl2303");
    Driver(sys, "ttyS0", "serial8250");
    Driver(sys, "ttyS1", "serial8250");
    std::ofstream(sys / "ttyS0" / "type") << "4\n";
    std::ofstream(sys / "ttyS1" / "type") << "0\n";  // a slot without a chip
    // The product name of the USB device above the port's interface.
    std::ofstream(sys / "ttyUSB1" / "product") << "USB-Serial Controller\n";
    fs::create_symlink(dev / "ttyUSB0", ids / "usb-FTDI_FT232R_USB_UART_A1B2-if00-port0");
    guardados_ = platform::SerialDevicePatterns();
    const std::string d = dev.string();
    platform::SetSerialDevicePatterns({d + "/ttyUSB*", d + "/ttyACM*", d + "/rfcomm*", d + "/ttyS*"});
    sys_ = sys.string();
    ids_ = ids.string();
  }
  void TearDown() override {
    platform::SetSerialDevicePatterns(guardados_);
    fs::remove_all(raiz_);
  }
  static void Driver(const fs::path& sys, const char* tty, const char* driver) {
    fs::create_directories(sys / tty / "device");
    fs::create_symlink(fs::path("../../../bus/drivers") / driver, sys / tty / "device" / "driver");
  }

  fs::path raiz_;
  std::string sys_, ids_;
  std::vector<std::string> guardados_;
};

TEST_F(ListaPuertos, NombresYNumeracion) {
  ListaPuertosSerie lista;
  lista.Actualiza(sys_, ids_);
  ASSERT_EQ(lista.Count(), 4);
  const std::string dev = (raiz_ / "dev").string() + "/";
  const struct {
    int numero;
    const char* puerto;
    const char* nombre;
    std::string estable;  // the path the port is kept by
  } esperado[] = {{0, "COM1", "usb-FTDI_FT232R_USB_UART_A1B2-if00-port0", ids_ + "/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0"},
                  {1, "COM2", "USB-Serial Controller", dev + "ttyUSB1"},
                  {2, "COM3", "Bluetooth", dev + "rfcomm0"},
                  {3, "COM4", "serial8250", dev + "ttyS0"}};
  for (int i = 0; i < 4; ++i) {
    const TDescPuertoSerie d = lista.At(i);
    EXPECT_EQ(d.port_number, esperado[i].numero);
    EXPECT_STREQ(d.port_name.Text(), esperado[i].puerto);
    EXPECT_STREQ(d.friendly_name.Text(), esperado[i].nombre);
    EXPECT_EQ(d.stable_path, esperado[i].estable.c_str());
    EXPECT_EQ(platform::SerialStablePath(d.device_path.Text(), ids_), esperado[i].estable);
  }
  // Port 4 (the empty UART slot) keeps its number in the device list but is not offered.
  EXPECT_EQ(platform::SerialDevicePath(4), (raiz_ / "dev" / "ttyS1").string());
  EXPECT_EQ(lista.Busca(2), 2);
  EXPECT_EQ(lista.Busca(4), 0);
  EXPECT_EQ(lista.Siguiente(1), 2);
  EXPECT_EQ(lista.Siguiente(3), 0);  // wraps
  EXPECT_EQ(lista.Siguiente(4), 0);  // not listed: the first
  lista.Pon_Nombre(1, "GPS mouse");
  EXPECT_STREQ(lista.At(1).friendly_name.Text(), "GPS mouse");
  ListaPuertosSerie vacia;
  EXPECT_EQ(vacia.Busca(3), 0);
  EXPECT_EQ(vacia.Siguiente(3), 0);
}

// Rebuilt from two threads while read: one lock keeps the list whole.
TEST_F(ListaPuertos, ReconstruidaDesdeVariosHilos) {
  ListaPuertosSerie lista;
  std::thread otro([&] {
    for (int i = 0; i < 50; ++i) lista.Actualiza(sys_, ids_);
  });
  for (int i = 0; i < 50; ++i) {
    lista.Actualiza(sys_, ids_);
    const int n = lista.Count();
    EXPECT_TRUE(n == 0 || n == 4);
    EXPECT_GE(lista.Siguiente(0), 0);
  }
  otro.join();
  EXPECT_EQ(lista.Count(), 4);
}

}  // namespace
