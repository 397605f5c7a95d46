#pragma once
// A Digifly instrument for the tests and benchmarks, written from the instrument's
// format tables: an encoder of flight records (least significant bit first, flag
// bits, absolute or delta fields), a builder of memory dumps with their chained
// ring, and the instrument itself answering "V", "z" and "y" on a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "devices/graviter.h"

namespace digisim {

// Bytes from memory (not owned), given as the instrument's port would give them.
class Fuente_Bytes : public TFuenteGraviter {
 public:
  explicit Fuente_Bytes(std::string_view b) : b_(b) {}
  int Lee(uint8_t* d, int maximo) override {
    const size_t k = std::min(b_.size() - i_, static_cast<size_t>(maximo));
    std::memcpy(d, b_.data() + i_, k);
    i_ += k;
    return static_cast<int>(k);
  }

 private:
  std::string_view b_;
  size_t i_ = 0;
};

// One sample as the instrument records it.
struct Muestra {
  int tiempo = 0;         // seconds of the day
  int altitud = 0;        // m
  int vario = 0;          // tenths of m/s
  int aire = 0;           // km/h
  int rumbo = 0;
  int velocidad = 0;      // km/h (position records)
  double lat = 0, lon = 0;  // radians (position records)
  bool posicion = true;   // kind 3: carries the position fields
  bool dos = false;       // kind 3 with position: stands for two points
};

class Bits {
 public:
  void Pon(uint64_t v, int ancho) {
    for (int i = 0; i < ancho; ++i, ++n_) {
      if (n_ % 8 == 0) bytes_.push_back('\0');
      if ((v >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (n_ % 8)));
    }
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int n_ = 0;
};

// Chooses a delta when the change fits its field, else the absolute value; keeps
// the values the instrument's reader will hold.
class Codificador {
 public:
  explicit Codificador(int tipo) : tipo_(tipo) {}

  std::string Registro(const Muestra& m, bool fuerza_absolutos = false) {
    uint32_t flags = 0;
    struct Campo { uint64_t v; int ancho; };
    std::vector<Campo> campos;
    const auto entero = [&](int& actual, int nuevo, int bit_abs, int bit_signo, int ancho_abs, int ancho_delta,
                            bool con_signo_delta) {
      const int d = nuevo - actual;
      const int max_delta = (1 << ancho_delta) - 1;
      if (!fuerza_absolutos && std::abs(d) <= max_delta && (con_signo_delta || d >= 0)) {
        if (d < 0) flags |= 1u << bit_signo;
        campos.push_back({static_cast<uint64_t>(std::abs(d)), ancho_delta});
      } else {
        flags |= 1u << bit_abs;
        if (nuevo < 0 && bit_signo >= 0) flags |= 1u << bit_signo;
        campos.push_back({static_cast<uint64_t>(std::abs(nuevo)), ancho_abs});
      }
      actual = nuevo;
    };
    entero(alt_, m.altitud, 0, 4, 16, 3, true);
    entero(vario_, m.vario, 1, 5, 8, 4, true);
    entero(aire_, m.aire, 2, 6, 8, 3, true);
    entero(rumbo_, m.rumbo, 3, 7, 6, 2, true);
    entero(tiempo_, m.tiempo, 8, -1, 17, 3, false);
    const bool pos = tipo_ == 3 && m.posicion;
    if (pos) {
      flags |= 1u << 9;
      if (m.dos) flags |= 1u << 17;
      entero(vel_, m.velocidad, 11, 14, 8, 3, true);
      angulo(lat_, m.lat, 12, 15, flags, campos_ang_);
      angulo(lon_, m.lon, 13, 16, flags, campos_ang_);
      for (const auto& c : campos_ang_) campos.push_back({c.first, c.second});
      campos_ang_.clear();
    }
    Bits b;
    b.Pon(flags, tipo_ != 3 ? 9 : pos ? 18 : 10);
    for (const Campo& c : campos) b.Pon(c.v, c.ancho);
    // Every kind-3 record stands for two points when its bit 17 is set, whatever
    // field holds that bit; kind 2 stands for none.
    const std::string& r = b.Bytes();
    puntos_ = tipo_ == 2 ? 0 : tipo_ == 3 && (static_cast<uint8_t>(r[2]) & 0x02) ? 2 : 1;
    return r;
  }
  // The points the last record stands for.
  int Puntos() const { return puntos_; }

  // The values the reader holds after the last record (radians as it keeps them).
  double Lat() const { return lat_; }
  double Lon() const { return lon_; }

  static std::string Cabecera(int dia, int mes, int anyo, int hora, int minuto, int tipo, int registros) {
    std::string c(10, '\0');
    c[0] = static_cast<char>(dia);
    c[1] = static_cast<char>(mes);
    c[2] = static_cast<char>(anyo - 2000);
    c[3] = static_cast<char>(hora);
    c[4] = static_cast<char>(minuto);
    c[7] = static_cast<char>(tipo);
    c[8] = static_cast<char>(registros >> 8);
    c[9] = static_cast<char>(registros & 0xFF);
    return c;
  }

 private:
  // Latitude and longitude: 7-bit deltas of 1e-7 rad, or the float's bit pattern.
  void angulo(double& actual, double nuevo, int bit_abs, int bit_signo, uint32_t& flags,
              std::vector<std::pair<uint64_t, int>>& campos) {
    const double pasos = std::round((nuevo - actual) / 1e-7);
    if (std::fabs(pasos) <= 127 && std::fabs(nuevo - actual) < 1e-4) {
      if (pasos < 0) flags |= 1u << bit_signo;
      campos.push_back({static_cast<uint64_t>(std::fabs(pasos)), 7});
      actual += (pasos < 0 ? -1 : 1) * std::fabs(pasos) * 1e-7;
    } else {
      const float f = static_cast<float>(std::fabs(nuevo));
      uint32_t patron;
      std::memcpy(&patron, &f, 4);
      flags |= 1u << bit_abs;
      if (nuevo < 0) flags |= 1u << bit_signo;
      campos.push_back({patron, 32});
      actual = nuevo < 0 ? -static_cast<double>(f) : static_cast<double>(f);
    }
  }

  int tipo_;
  int puntos_ = 0;
  int alt_ = 0, vario_ = 0, aire_ = 0, rumbo_ = 0, tiempo_ = 0, vel_ = 0;
  double lat_ = 0, lon_ = 0;
  std::vector<std::pair<uint64_t, int>> campos_ang_;
};

// A flight: header and records of the samples.
inline std::string Vuelo(const std::vector<Muestra>& muestras, int tipo = 3, int dia = 14, int mes = 7,
                         int anyo = 2024, int hora = 10, int minuto = 0) {
  Codificador c(tipo);
  std::string v = Codificador::Cabecera(dia, mes, anyo, hora, minuto, tipo, static_cast<int>(muestras.size()));
  for (const Muestra& m : muestras) v += c.Registro(m);
  return v;
}

// A steady climb heading north-east from 46 N 7 E, one sample a second.
inline std::vector<Muestra> Muestras(int n, int desde = 36000) {
  std::vector<Muestra> r;
  const double rad = M_PI / 180.0;
  for (int i = 0; i < n; ++i) {
    Muestra m;
    m.tiempo = desde + i;
    m.altitud = 1200 + (i % 50);
    m.vario = (i % 7) - 3;
    m.aire = 35 + (i % 5);
    m.rumbo = (i / 10) % 64;
    m.velocidad = 30 + (i % 6);
    m.lat = (46.0 + i * 2e-5) * rad;
    m.lon = (7.0 + i * 3e-5) * rad;
    r.push_back(m);
  }
  return r;
}

// The memory: flights chained from the write address round the ring of `tamanyo`
// bytes at addresses 1700 on; the dump as the instrument sends it after "y".
class Memoria {
 public:
  explicit Memoria(size_t tamanyo = 131996, uint32_t escritura = 1700) : imagen_(tamanyo, '\xEE'), d_(escritura) {}
  // Appends a flight to the chain.
  void Anyade(const std::string& vuelo) { vuelos_.push_back(vuelo); }
  std::string Volcado() {
    // Each record starts with the address of the next one; the record after the
    // last flight holds only the end mark.
    uint32_t a = d_;
    for (const std::string& v : vuelos_) {
      const uint32_t siguiente = Envuelve(a + 3 + static_cast<uint32_t>(v.size()));
      Escribe(a, Puntero(siguiente));
      Escribe(a + 3, v);
      a = siguiente;
    }
    Escribe(a, Puntero(0xFFFFFF));
    std::string r{static_cast<char>(d_ >> 16), static_cast<char>(d_ >> 8), static_cast<char>(d_)};
    r += imagen_;
    uint8_t suma = 0;
    for (size_t i = 0; i < r.size(); ++i) suma ^= static_cast<uint8_t>(r[i]);
    r += '*';
    r += static_cast<char>(suma);
    r += "\r\n";
    return r;
  }
  // Overwrites bytes at a memory address (a damaged chain).
  void Escribe(uint32_t direccion, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) imagen_[Envuelve(direccion + static_cast<uint32_t>(i)) - 1700] = bytes[i];
  }
  static std::string Puntero(uint32_t p) {
    return std::string{static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
  }
  uint32_t Envuelve(uint32_t a) const {
    return 1700 + static_cast<uint32_t>((a - 1700) % imagen_.size());
  }
  std::string& Imagen() { return imagen_; }

 private:
  std::string imagen_;
  uint32_t d_;
  std::vector<std::string> vuelos_;
};

// The instrument on a pseudo-terminal, answering on a thread of its own until it
// is destroyed. `baudios` > 0 paces what it sends at that line rate (10 bits a byte).
class Instrumento {
 public:
  Instrumento(std::string identificacion, std::string ultimo_vuelo, std::string volcado, int baudios = 0)
      : id_(std::move(identificacion)), ultimo_(std::move(ultimo_vuelo)), volcado_(std::move(volcado)),
        baudios_(baudios) {
    char nombre[256];
    if (::openpty(&master_, &slave_, nombre, nullptr, nullptr) != 0) return;
    ruta_ = nombre;
    hilo_ = std::thread([this] { Corre(); });
  }
  ~Instrumento() {
    fin_ = true;
    if (hilo_.joinable()) hilo_.join();
    ::close(master_);
    ::close(slave_);
  }
  Instrumento(const Instrumento&) = delete;
  Instrumento& operator=(const Instrumento&) = delete;

  const std::string& Ruta() const { return ruta_; }
  // The commands received, in order.
  std::string Ordenes() const {
    std::string r;
    for (int i = 0; i < n_ordenes_.load(); ++i) r += ordenes_[i];
    return r;
  }

 private:
  void Corre() {
    while (!fin_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char c;
      if (::read(master_, &c, 1) != 1) return;
      if (n_ordenes_ < static_cast<int>(sizeof ordenes_)) ordenes_[n_ordenes_.load()] = c, ++n_ordenes_;
      if (c == 'V') Envia(id_);
      else if (c == 'z') Envia("z" + ultimo_);
      else if (c == 'y') Envia("y" + volcado_);
    }
  }
  void Envia(const std::string& bytes) {
    const auto inicio = std::chrono::steady_clock::now();
    constexpr size_t kTrozo = 256;
    for (size_t hecho = 0; hecho < bytes.size() && !fin_;) {
      const ssize_t n = ::write(master_, bytes.data() + hecho, std::min(kTrozo, bytes.size() - hecho));
      if (n <= 0) {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 20);
        continue;
      }
      hecho += static_cast<size_t>(n);
      if (baudios_ > 0)
        std::this_thread::sleep_until(inicio + std::chrono::microseconds(static_cast<int64_t>(hecho) * 10'000'000 /
                                                                         baudios_));
    }
  }

  std::string id_, ultimo_, volcado_;
  int baudios_;
  int master_ = -1, slave_ = -1;
  std::string ruta_;
  std::atomic<bool> fin_{false};
  // Room for what an auto-detection sends before it reaches this instrument (the
  // other candidates' identification sentences).
  char ordenes_[4096] = {};
  std::atomic<int> n_ordenes_{0};
  std::thread hilo_;
};

// An identification line of 60 characters: the model in 25, a blank, the serial
// number in 5, a blank, the firmware.
inline std::string Linea_V(const std::string& modelo, const std::string& serie = "01234",
                           const std::string& resto = "FW 2.31 build 77") {
  // A 26th character of the model takes the place of the blank.
  std::string l = modelo.substr(0, 25);
  l.resize(25, ' ');
  l += modelo.size() > 25 ? modelo[25] : ' ';
  l += serie;
  l += ' ';
  l += resto;
  l.resize(58, ' ');
  return l + "\r\n";
}

}  // namespace digisim
