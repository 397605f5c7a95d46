// The Garmin serial link: frames written out by hand from the frame table (DLE
// doubling, checksum), the receive checks, and the exchanges over a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "devices/garmin_enlace.h"
#include "devices/puerto_com.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

std::string B(std::initializer_list<int> v) {
  std::string s;
  for (int c : v) s += static_cast<char>(c);
  return s;
}

TEST(GarminEnlace, TramasEscritasAMano) {
  struct Caso {
    const char* que;
    TPaqueteRx paquete;
    std::string trama;
  } casos[] = {
      {"ACK of 254: 8 bytes", Paquete_ACK(254), B({0x10, 6, 2, 0xFE, 0, 0xFA, 0x10, 3})},
      {"command 7", Paquete_Comando(7), B({0x10, 10, 2, 7, 0, 0xED, 0x10, 3})},
      {"id 16 and a data byte 16 doubled", TPaqueteRx(16, 1, 0x10, 0),
       B({0x10, 0x10, 0x10, 1, 0x10, 0x10, 0xDF, 0x10, 3})},
      {"checksum 16 doubled", TPaqueteRx(10, 2, 228, 0), B({0x10, 10, 2, 228, 0, 0x10, 0x10, 0x10, 3})},
      {"length 16 doubled", TPaqueteRx(1, 16, 0, 0),
       B({0x10, 1, 0x10, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEF, 0x10, 3})},
      {"no data", TPaqueteRx(12, 0, nullptr), B({0x10, 12, 0, 0xF4, 0x10, 3})},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Trama_Garmin(c.paquete), c.trama) << c.que;
    EXPECT_EQ(Faltan_Bytes(c.trama), 0) << c.que;
    EXPECT_TRUE(Decodifica_Trama(c.trama) == c.paquete) << c.que;
    // Every head of the frame asks for more.
    for (size_t n = 3; n < c.trama.size(); ++n) EXPECT_GT(Faltan_Bytes(c.trama.substr(0, n)), 0) << c.que << n;
  }
  BufferGarmin largo(256, 1);
  EXPECT_THROW(Trama_Garmin(TPaqueteRx(35, largo)), TErrorPr);
}

TEST(GarminEnlace, TramasDefectuosas) {
  DString e;
  ASSERT_TRUE(Idioma().Configure(0, e)) << e.Text();
  const std::string ack = Trama_Garmin(Paquete_ACK(254));
  std::string checksum = ack;
  checksum[5] = static_cast<char>(checksum[5] + 1);
  std::string corta = ack;
  corta[2] = 3;
  struct Caso {
    std::string trama;
    std::string mensaje;
  } casos[] = {
      {checksum, "Checksum error"},
      {ack + B({1, 2}), "Error: the packet goes on after 0x10 0x03"},
      {B({0x10, 6, 2, 0x10, 5, 0, 0, 0x10, 3}), "Error: wrong character after 0x10"},
      {corta, "Packet of a mismatched length 8 9"},
      {B({0x10, 6, 0, 0x10, 3}), "Wrong packet, too short"},
      {Trama_Garmin(Paquete_NAK(35)), LanguageText("Comunicaciones", 67).Text()},
  };
  for (const Caso& c : casos) {
    try {
      if (Faltan_Bytes(c.trama) == 0) Decodifica_Trama(c.trama);
      ADD_FAILURE() << c.mensaje << " not raised";
    } catch (const TErrorPr& x) {
      EXPECT_EQ(x.message.Text(), c.mensaje);
      EXPECT_EQ(x.code, TErrorPr::kFailed);
    }
  }
}

// A port on a pseudo-terminal whose device side the test writes and reads.
class EnlacePty : public ::testing::Test {
 protected:
  void SetUp() override {
    DString e;
    ASSERT_TRUE(Idioma().Configure(0, e)) << e.Text();
    char nombre[256];
    int esclavo = -1;
    ASSERT_EQ(::openpty(&maestro_, &esclavo, nombre, nullptr, nullptr), 0);
    ::close(esclavo);
    ASSERT_TRUE(puerto_.Open_Device(nombre, 9600, true));
    timeout_ = Config().Comm_Timeout_Garmin.Value();
    Config().Comm_Timeout_Garmin.Set(300);
  }
  void TearDown() override {
    if (hilo_.joinable()) hilo_.join();
    Config().Comm_Timeout_Garmin.Set(timeout_);
    puerto_.Cierra_Puerto();
    ::close(maestro_);
  }
  // What the host wrote, waiting up to 2 s for `n` bytes.
  std::string LeeHost(size_t n) {
    std::string s;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (s.size() < n && std::chrono::steady_clock::now() < fin) {
      pollfd p{maestro_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[512];
      const ssize_t r = ::read(maestro_, buf, sizeof buf);
      if (r > 0) s.append(buf, static_cast<size_t>(r));
    }
    return s;
  }
  void Escribe(const std::string& s) { ASSERT_EQ(::write(maestro_, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  // The device answers the host's next frame (of `n` bytes) with `respuesta`, in pieces.
  void Responde(size_t n, std::string respuesta, size_t trozo = 1000) {
    hilo_ = std::thread([this, n, respuesta, trozo] {
      recibido_ = LeeHost(n);
      for (size_t i = 0; i < respuesta.size(); i += trozo) {
        Escribe(respuesta.substr(i, trozo));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }

  int maestro_ = -1;
  TPuertoCom puerto_;
  int timeout_ = 500;
  std::thread hilo_;
  std::string recibido_;
};

TEST_F(EnlacePty, UnaTramaQueLlegaATrozos) {
  BufferGarmin datos(40);
  for (size_t i = 0; i < datos.size(); ++i) datos[i] = static_cast<uint8_t>(i % 3 == 0 ? 0x10 : i);
  const TPaqueteRx baliza(35, datos);
  Responde(8, Trama_Garmin(Paquete_ACK(10)) + Trama_Garmin(baliza), 7);
  Envia_Con_ACK(puerto_, Paquete_Comando(7), false);
  TPaqueteRx p;
  Recibe_Paquete_O_Lanza(puerto_, p, -1);
  EXPECT_TRUE(p == baliza);
  hilo_.join();
  EXPECT_EQ(recibido_, Trama_Garmin(Paquete_Comando(7)));
}

TEST_F(EnlacePty, UnEcoNoEsUnACK) {
  const TPaqueteRx orden = Paquete_Comando(6);
  Responde(8, Trama_Garmin(orden));
  try {
    Envia_Con_ACK(puerto_, orden, false);
    ADD_FAILURE() << "an echo taken for the ACK";
  } catch (const TErrorPr& e) {
    EXPECT_STREQ(e.detail.Text(), "no ACK to the command sent Pid=10 datos.len=2");
  }
}

TEST_F(EnlacePty, SegundaOportunidadYNAK) {
  // Something else first, then the ACK: accepted with the second chance.
  Responde(8, Trama_Garmin(TPaqueteRx(2, 0, nullptr)) + Trama_Garmin(Paquete_ACK(10)));
  EXPECT_NO_THROW(Envia_Con_ACK(puerto_, Paquete_Comando(4), true));
  hilo_.join();
  Responde(8, Trama_Garmin(Paquete_NAK(10)));
  try {
    Envia_Con_ACK(puerto_, Paquete_Comando(4), true);
    ADD_FAILURE();
  } catch (const TErrorPr& e) {
    EXPECT_STREQ(e.message.Text(), LanguageText("Comunicaciones", 67).Text());
  }
}

TEST_F(EnlacePty, SinRespuestaYTramaCortada) {
  TPaqueteRx p;
  TErrorPr e;
  EXPECT_FALSE(Recibe_Paquete(puerto_, p, 200, e));
  EXPECT_EQ(e.flag, 1);
  EXPECT_STREQ(e.detail.Text(), "No contesta");
  // The frame's end never comes.
  Escribe(Trama_Garmin(TPaqueteRx(35, BufferGarmin(30, 1))).substr(0, 20));
  EXPECT_FALSE(Recibe_Paquete(puerto_, p, 200, e));
  EXPECT_STREQ(e.message.Text(), "Short packet received");
  EXPECT_EQ(e.flag, 0);
}

TEST_F(EnlacePty, LaRecepcionRapidaEnviaElACKYLeeElSiguiente) {
  const TPaqueteRx punto(34, BufferGarmin(21, 0x10));
  Responde(8, Trama_Garmin(punto));
  TPaqueteRx p;
  Transrec_Rapido(puerto_, p, Paquete_ACK(34));
  EXPECT_TRUE(p == punto);
  hilo_.join();
  EXPECT_EQ(recibido_, Trama_Garmin(Paquete_ACK(34)));
}

}  // namespace
