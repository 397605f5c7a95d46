#include "tests/live/sonido_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cstdlib>

#include "platform/clock.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace sonidotest {

bool SalidaCaptura::Open(const platform::AudioFormat& formato, std::string&) {
  Close();
  std::lock_guard<std::mutex> lock(e_.m);
  Segmento s;
  s.formato = formato;
  s.abierto_ms = platform::MonotonicMillis();
  e_.segmentos.push_back(std::move(s));
  abierta_ = true;
  e_.cambio.notify_all();
  return true;
}

bool SalidaCaptura::Write(const int16_t* muestras, size_t frames) {
  std::unique_lock<std::mutex> lock(e_.m);
  if (!abierta_) return false;
  Segmento& s = e_.segmentos.back();
  const bool primera = s.muestras.empty();
  s.muestras.insert(s.muestras.end(), muestras, muestras + frames * static_cast<size_t>(s.formato.channels));
  if (primera && e_.retener) {
    e_.retenido = true;
    e_.cambio.notify_all();
    e_.cambio.wait(lock, [&] { return !e_.retener; });
    e_.retenido = false;
  }
  return true;
}

void SalidaCaptura::Close() {
  if (!abierta_) return;
  std::lock_guard<std::mutex> lock(e_.m);
  e_.segmentos.back().cerrado_ms = platform::MonotonicMillis();
  ++e_.cerrados;
  abierta_ = false;
  e_.cambio.notify_all();
}

std::vector<Segmento> Segmentos(SalidaCaptura::Estado& e) {
  std::lock_guard<std::mutex> lock(e.m);
  return e.segmentos;
}

int Cerrados(SalidaCaptura::Estado& e) {
  std::lock_guard<std::mutex> lock(e.m);
  return e.cerrados;
}

void Retiene(SalidaCaptura::Estado& e, bool retener) {
  std::lock_guard<std::mutex> lock(e.m);
  e.retener = retener;
  e.cambio.notify_all();
}

DiscoSdl::DiscoSdl() : tubo_(elemtest::Temporal("disco.pcm")) {
  mkfifo(tubo_.c_str(), 0600);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", tubo_.c_str(), 1);
  lector_ = std::thread([this] { Lee(); });
}

DiscoSdl::~DiscoSdl() {
  {
    std::lock_guard<std::mutex> lock(m_);
    fin_ = true;
  }
  // A reader waiting for the next writer is let go by one that writes nothing.
  const int fd = open(tubo_.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) close(fd);
  lector_.join();
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
  unlink(tubo_.c_str());
}

void DiscoSdl::Lee() {
  for (;;) {
    const int fd = open(tubo_.c_str(), O_RDONLY);
    if (fd < 0) return;
    std::string bytes;
    char bloque[65536];
    ssize_t n;
    while ((n = read(fd, bloque, sizeof bloque)) > 0) {
      bytes.append(bloque, static_cast<size_t>(n));
      std::lock_guard<std::mutex> lock(m_);
      todo_.append(bloque, static_cast<size_t>(n));
    }
    close(fd);
    std::lock_guard<std::mutex> lock(m_);
    if (fin_ && bytes.empty()) return;
    completos_.push_back(Pcm(bytes));
  }
}

std::vector<std::vector<int16_t>> DiscoSdl::Completos() {
  std::lock_guard<std::mutex> lock(m_);
  return completos_;
}

size_t DiscoSdl::Bytes() {
  std::lock_guard<std::mutex> lock(m_);
  return todo_.size();
}

std::vector<int16_t> DiscoSdl::Todo() {
  std::lock_guard<std::mutex> lock(m_);
  return Pcm(todo_);
}

std::vector<int16_t> Pcm(const std::string& bytes) {
  std::vector<int16_t> m(bytes.size() / 2);
  for (size_t i = 0; i < m.size(); ++i)
    m[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return m;
}

std::vector<int16_t> LecturaSox(const std::string& fichero) {
  return Pcm(elemtest::Ejecuta("sox -V1 '" + fichero + "' -t raw -e signed -b 16 -L - 2>/dev/null"));
}

std::vector<int16_t> DecodificacionOggdec(const std::string& fichero) {
  return Pcm(elemtest::Ejecuta("oggdec -Q -R -o - '" + fichero + "'"));
}

bool SoloConSilencio(const std::vector<int16_t>& segmento, const std::vector<std::vector<int16_t>>& partes) {
  // A loaded machine may let the device run dry inside a part, and it then
  // plays silence there too: the samples that are not silence must be the
  // parts' own, in order, and nothing else.
  std::vector<int16_t> esperado;
  for (const std::vector<int16_t>& parte : partes) {
    if (parte.empty()) return false;
    std::copy_if(parte.begin(), parte.end(), std::back_inserter(esperado), [](int16_t m) { return m != 0; });
  }
  size_t pos = 0;
  for (const int16_t m : segmento) {
    if (m == 0) continue;
    if (pos == esperado.size() || esperado[pos] != m) return false;
    ++pos;
  }
  return pos == esperado.size();
}

std::string Tono(const std::string& nombre, double segundos, int rate, int canales, const char* efecto) {
  const std::string ruta = elemtest::Temporal(nombre);
  const bool ogg = ruta.size() > 4 && ruta.compare(ruta.size() - 4, 4, ".ogg") == 0;
  const std::string wav = ogg ? ruta + ".wav" : ruta;
  elemtest::Ejecuta("sox -V1 -R -n -r " + std::to_string(rate) + " -c " + std::to_string(canales) + " -b 16 '" + wav +
                    "' synth " + std::to_string(segundos) + " " + efecto + " vol 0.5");
  if (ogg) elemtest::Ejecuta("oggenc -Q -q 3 -o '" + ruta + "' '" + wav + "'");
  return ruta;
}

}  // namespace sonidotest
