// The Ogg Vorbis reader over the Vorbis file decoder. The decoder reads through
// callbacks on our own open file and never closes it: the file is closed once,
// by this reader, when it reopens or goes.
#include <algorithm>
#include <cerrno>
#include <string>

#include "live/lector_sonido.h"
#include "live/vorbis_library.h"
#include "platform/files.h"

namespace {

size_t LeeOgg(void* destino, size_t talla, size_t cuantos, void* fuente) {
  auto* f = static_cast<platform::File*>(fuente);
  if (talla == 0 || cuantos == 0) return 0;
  const int64_t n = f->Read(destino, talla * cuantos);
  if (n < 0) {
    // The decoder tells a read error from the end by errno.
    errno = f->Error() != 0 ? f->Error() : EIO;
    return 0;
  }
  return static_cast<size_t>(n) / talla;
}

int SituaOgg(void* fuente, ogg_int64_t desplazamiento, int origen) {
  return static_cast<platform::File*>(fuente)->Seek(desplazamiento, origen) < 0 ? -1 : 0;
}

long PosicionOgg(void* fuente) { return static_cast<long>(static_cast<platform::File*>(fuente)->Seek(0, 1)); }

const char* TextoErrorOgg(long codigo) {
  switch (codigo) {
    case OV_EREAD: return "The sound file cannot be read";
    case OV_ENOTVORBIS: return "Not an Ogg Vorbis file";
    case OV_EVERSION: return "The Ogg Vorbis file's version is not known";
    case OV_EBADHEADER: return "The Ogg Vorbis file's header is damaged";
    case OV_EBADLINK: return "The Ogg Vorbis stream is damaged";
    default: return "The Ogg Vorbis file is damaged";
  }
}

class TLectorOgg : public TLectorSonido {
 public:
  ~TLectorOgg() override { Cierra(); }

  bool Abre(const char* ruta, DString& error) override {
    Cierra();
    std::string sin_decodificador;
    ov_ = VorbisFile(&sin_decodificador);
    if (ov_ == nullptr) {
      error = sin_decodificador.c_str();
      return false;
    }
    if (!fichero_.Open(ruta, platform::File::kRead, platform::File::kOpenExisting)) {
      error = "The sound file cannot be opened: ";
      error.Append(platform::ErrorText(fichero_.Error()).c_str());
      return false;
    }
    const ov_callbacks llamadas = {LeeOgg, SituaOgg, nullptr, PosicionOgg};
    const int r = ov_->open_callbacks(&fichero_, &decodificador_, nullptr, 0, llamadas);
    if (r != 0) {
      // On failure the decoder released itself; the file is still ours.
      error = TextoErrorOgg(r);
      fichero_.Close();
      return false;
    }
    abierto_ = true;
    const vorbis_info* info = ov_->info(&decodificador_, -1);
    if (info == nullptr || !Admite(*info)) {
      error = "The Ogg Vorbis file's format cannot be played";
      Cierra();
      return false;
    }
    formato_ = {static_cast<int>(info->rate), info->channels};
    return true;
  }

  platform::AudioFormat Formato() const override { return formato_; }

  long Lee(int16_t* destino, size_t muestras, DString& error) override {
    if (!abierto_) return 0;
    // The decoder gives whole frames of the stream's link that it reads, so a
    // chained stream changing its channels stays within the room.
    const int talla = static_cast<int>(std::min<size_t>(muestras, 1 << 20) * 2);
    for (;;) {
      int seccion = 0;
      const long n = ov_->read(&decodificador_, reinterpret_cast<char*>(destino), talla,
                             kGranIndio, 2, 1, &seccion);
      // A gap in the stream (a lost page) is passed over, as players do.
      if (n == OV_HOLE) continue;
      if (n < 0) {
        error = TextoErrorOgg(n);
        return -1;
      }
      const vorbis_info* info = ov_->info(&decodificador_, seccion);
      if (info == nullptr || !Admite(*info)) {
        error = "The Ogg Vorbis file's format cannot be played";
        return -1;
      }
      formato_ = {static_cast<int>(info->rate), info->channels};
      return n / (formato_.channels * 2);
    }
  }

 private:
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  static constexpr int kGranIndio = 1;
#else
  static constexpr int kGranIndio = 0;
#endif

  static bool Admite(const vorbis_info& info) {
    return (info.channels == 1 || info.channels == 2) && info.rate >= 8000 && info.rate <= 192000;
  }

  void Cierra() {
    if (abierto_) ov_->clear(&decodificador_);
    abierto_ = false;
    fichero_.Close();
  }

  const VorbisFileLibrary* ov_ = nullptr;  // set by the first Abre
  platform::File fichero_;
  OggVorbis_File decodificador_{};
  bool abierto_ = false;
  platform::AudioFormat formato_;
};

}  // namespace

std::unique_ptr<TLectorSonido> Nuevo_Lector_Ogg() { return std::make_unique<TLectorOgg>(); }
