// The WAV reader: a RIFF file of chunks (four-letter id, 32-bit little-endian
// size, the data, a pad byte after an odd size); "fmt " gives the encoding,
// "data" the samples. Other chunks are skipped.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/little_endian.h"
#include "live/lector_sonido.h"
#include "platform/files.h"

namespace {

constexpr int kFormatoPcm = 1;
constexpr int kFormatoExtensible = 0xFFFE;

class TLectorWav : public TLectorSonido {
 public:
  bool Abre(const char* ruta, DString& error) override {
    fichero_.Close();
    restantes_ = 0;
    if (!fichero_.Open(ruta, platform::File::kRead, platform::File::kOpenExisting)) {
      error = "The sound file cannot be opened: ";
      error.Append(platform::ErrorText(fichero_.Error()).c_str());
      return false;
    }
    const char* fallo = LeeCabecera();
    if (fallo != nullptr) {
      error = fallo;
      fichero_.Close();
      return false;
    }
    return true;
  }

  platform::AudioFormat Formato() const override { return formato_; }

  long Lee(int16_t* destino, size_t muestras, DString& error) override {
    if (restantes_ == 0) return 0;
    const size_t n = std::min<size_t>(muestras / static_cast<size_t>(formato_.channels), static_cast<size_t>(restantes_));
    if (n == 0) return 0;
    bytes_.resize(n * alineacion_);
    const int64_t leidos = fichero_.Read(bytes_.data(), bytes_.size());
    if (leidos < 0) {
      error = "The sound file cannot be read: ";
      error.Append(platform::ErrorText(fichero_.Error()).c_str());
      return -1;
    }
    // A file cut short plays what it holds, whole frames only.
    const size_t hechos = static_cast<size_t>(leidos) / alineacion_;
    restantes_ = hechos < n ? 0 : restantes_ - static_cast<int64_t>(n);
    const size_t total = hechos * static_cast<size_t>(formato_.channels);
    const uint8_t* p = bytes_.data();
    if (bits_ == 8) {
      // 8-bit samples are unsigned around 128.
      for (size_t i = 0; i < total; ++i) destino[i] = static_cast<int16_t>((p[i] - 128) * 256);
    } else {
      for (size_t i = 0; i < total; ++i) destino[i] = static_cast<int16_t>(LeU16(p + 2 * i));
    }
    return static_cast<long>(hechos);
  }

 private:
  // Walks the chunks up to "data"; null when the file can be played, else why not.
  const char* LeeCabecera() {
    uint8_t riff[12];
    if (fichero_.Read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
      return "Not a WAV file";
    const int64_t tamanyo = fichero_.Size();
    bool formato_visto = false;
    int64_t pos = 12;
    for (;;) {
      uint8_t cabecera[8];
      if (fichero_.ReadAt(pos, cabecera, 8) != 8) return formato_visto ? "The WAV file has no data" : "The WAV file has no format";
      const uint32_t talla = LeU32(cabecera + 4);
      pos += 8;
      if (std::memcmp(cabecera, "fmt ", 4) == 0) {
        const char* fallo = LeeFormato(pos, talla);
        if (fallo != nullptr) return fallo;
        formato_visto = true;
      } else if (std::memcmp(cabecera, "data", 4) == 0) {
        if (!formato_visto) return "The WAV file has no format before its data";
        // A size beyond the end (a recording cut short) means up to the end.
        const int64_t datos = std::min<int64_t>(talla, tamanyo - pos);
        restantes_ = datos / alineacion_;
        return fichero_.Seek(pos) == pos ? nullptr : "The WAV file cannot be read";
      }
      pos += talla + (talla & 1);
    }
  }

  const char* LeeFormato(int64_t pos, uint32_t talla) {
    if (talla < 16 || talla > 1024) return "The WAV file's format is damaged";
    uint8_t f[40] = {};
    const size_t n = std::min<size_t>(talla, sizeof f);
    if (fichero_.ReadAt(pos, f, n) != static_cast<int64_t>(n)) return "The WAV file's format is damaged";
    int codigo = LeU16(f);
    // The extensible form names the encoding by the first bytes of its subformat.
    if (codigo == kFormatoExtensible) codigo = talla >= 40 ? LeU16(f + 24) : 0;
    formato_.channels = LeU16(f + 2);
    formato_.rate = static_cast<int>(LeU32(f + 4));
    alineacion_ = LeU16(f + 12);
    bits_ = LeU16(f + 14);
    if (codigo != kFormatoPcm || (bits_ != 8 && bits_ != 16)) return "The WAV file's encoding is not 8- or 16-bit PCM";
    if (formato_.channels < 1 || formato_.channels > 2) return "The WAV file has more than two channels";
    if (formato_.rate < 8000 || formato_.rate > 192000) return "The WAV file's sampling rate cannot be played";
    if (alineacion_ != static_cast<size_t>(formato_.channels) * (bits_ / 8)) return "The WAV file's format is damaged";
    return nullptr;
  }

  platform::File fichero_;
  platform::AudioFormat formato_;
  size_t alineacion_ = 2;  // bytes per frame
  int bits_ = 16;
  int64_t restantes_ = 0;  // frames
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<TLectorSonido> Nuevo_Lector_Wav() { return std::make_unique<TLectorWav>(); }
