/*
 * Inflates gzip data, including data packed several times over, by pulling it through a chain of
 * layers. Prepara builds the chain on first use, peeking at two bytes of each level and adding a
 * layer while they are a gzip signature. A read then asks the last layer, which refills its input
 * from the one before it, down to the origin. Failures are sticky: a layer keeps its own in
 * fallo_, and the whole object in fallido_. InflateGzip runs this twice over a block of memory,
 * first to measure and then to fill.
 */
#include "services/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "services/idioma.h"

bool Es_Gzip(const char* bytes, size_t n) {
  // The casts matter where char is signed: the byte 0x8B would otherwise compare as -117 and never
  // match.
  return n >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// One gzip layer: inflates the bytes its source gives, member after member.
class TDesempaquetado::TCapa {
 public:
  explicit TCapa(TOrigenBytes fuente) : fuente_(std::move(fuente)) {}
  ~TCapa() {
    if (iniciado_) inflateEnd(&z_);
  }
  // z_ points into entrada_, zlib's state refers back to z_, and the next layer's source holds
  // this object's address, so a layer must stay where it was built.
  TCapa(const TCapa&) = delete;
  TCapa& operator=(const TCapa&) = delete;

  enum class Fallo { kNinguno, kFuente, kDanyado, kTruncado, kInicio };

  // Up to n inflated bytes, 0 at the end of the last member, -1 on a failure (Que()).
  long long Lee(char* buf, size_t n) {
    if (fallo_ != Fallo::kNinguno) return -1;
    // Asking for 0 bytes also gives 0, so that answer means the end only when n is above 0.
    if (fin_ || n == 0) return 0;
    // 16 + window bits: a gzip header and trailer.
    if (!iniciado_ && inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) return Falla(Fallo::kInicio);
    iniciado_ = true;
    z_.next_out = reinterpret_cast<Bytef*>(buf);
    // avail_out is a uInt, so a larger request is cut to 1 GiB and the caller gets a short read.
    z_.avail_out = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    const uInt pedido = z_.avail_out;
    while (z_.avail_out > 0) {
      if (z_.avail_in == 0 && !fuente_acabada_ && !Rellena()) return -1;
      const int r = inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        // Another member may follow.
        if (z_.avail_in == 0 && !fuente_acabada_ && !Rellena()) return -1;
        if (z_.avail_in == 0) {
          fin_ = true;
          break;
        }
        // Readies zlib for the next member's header but keeps the unread input. Bytes after a
        // member that are not gzip then fail as kDanyado.
        inflateReset(&z_);
        continue;
      }
      // zlib could make no progress without input. That is a truncated file if the source has
      // ended; otherwise the next turn refills.
      if (r == Z_BUF_ERROR && z_.avail_in == 0) {
        if (fuente_acabada_) return Falla(Fallo::kTruncado);
        continue;
      }
      if (r != Z_OK) return Falla(Fallo::kDanyado);
    }
    producidos_ += pedido - z_.avail_out;
    return static_cast<long long>(pedido - z_.avail_out);
  }
  Fallo Que() const { return fallo_; }
  int64_t Producidos() const { return producidos_; }

 private:
  bool Rellena() {
    const long long r = fuente_(entrada_, sizeof entrada_);
    if (r < 0) {
      Falla(Fallo::kFuente);
      return false;
    }
    // Once the source has answered 0 it is not asked again.
    fuente_acabada_ = r == 0;
    z_.next_in = reinterpret_cast<Bytef*>(entrada_);
    z_.avail_in = static_cast<uInt>(r);
    return true;
  }
  long long Falla(Fallo f) {
    fallo_ = f;
    return -1;
  }

  TOrigenBytes fuente_;
  // Zeroed because inflateInit2 reads the allocator fields and the input pointer; null allocators
  // select zlib's own.
  z_stream z_{};
  bool iniciado_ = false;
  bool fuente_acabada_ = false;
  bool fin_ = false;
  int64_t producidos_ = 0;
  Fallo fallo_ = Fallo::kNinguno;
  char entrada_[1 << 16];
};

TDesempaquetado::TDesempaquetado(TOrigenBytes origen, int64_t maximo, const DString& nombre)
    : origen_(std::move(origen)), maximo_(maximo), nombre_(nombre) {}

TDesempaquetado::~TDesempaquetado() = default;

long long TDesempaquetado::Falla(const DString& motivo) {
  fallido_ = true;
  error_ = nombre_.IsEmpty() ? motivo : nombre_ + ": " + motivo;
  return -1;
}

// Why a read failed: the layer that failed on its own says it (the layers above
// it then fail for want of input); a failing source has its own reason.
long long TDesempaquetado::Fallo_Capa() {
  // capas_ runs from the layer nearest the origin to the last one. A layer that failed only
  // through its source has kFuente and is passed over, so the first match is the root cause.
  for (const auto& capa : capas_) {
    switch (capa->Que()) {
      case TCapa::Fallo::kDanyado: return Falla("Damaged compressed file");
      case TCapa::Fallo::kTruncado: return Falla("Truncated compressed file");
      case TCapa::Fallo::kInicio: return Falla("Cannot start the decompression");
      default: break;
    }
  }
  fallido_ = true;
  return -1;
}

// Looks at the first bytes of each layer: while they open a gzip stream,
// another layer inflates what the one beneath gives, those bytes first.
bool TDesempaquetado::Prepara() {
  if (preparado_) return !fallido_;
  preparado_ = true;
  TOrigenBytes encima = origen_;
  for (;;) {
    cabeza_.clear();
    char c[2];
    // A source may give fewer bytes than asked, so one call need not bring both.
    while (cabeza_.size() < 2) {
      const long long r = encima(c, 2 - cabeza_.size());
      if (r < 0) {
        Fallo_Capa();
        return false;
      }
      if (r == 0) break;
      cabeza_.append(c, static_cast<size_t>(r));
    }
    if (!Es_Gzip(cabeza_.data(), cabeza_.size())) return true;
    // Tested before adding, so exactly kMaximoCapasGzip layers are accepted and one more signature
    // is refused.
    if (static_cast<int>(capas_.size()) == kMaximoCapasGzip) {
      DString motivo("packed with gzip more than ");
      motivo.AppendInt(kMaximoCapasGzip);
      motivo += " times over";
      Falla(motivo);
      return false;
    }
    // The two peeked bytes are already gone from the level beneath, so the new layer's source
    // replays them first. Its first refill therefore brings just 2 bytes, and the later ones read
    // from beneath.
    capas_.push_back(std::make_unique<TCapa>([cabeza = cabeza_, encima](char* buf, size_t n) mutable -> long long {
      if (cabeza.empty()) return encima(buf, n);
      const size_t k = std::min(n, cabeza.size());
      std::memcpy(buf, cabeza.data(), k);
      cabeza.erase(0, k);
      return static_cast<long long>(k);
    }));
    TCapa* capa = capas_.back().get();
    // The raw pointer stays valid when capas_ grows, since the vector moves the unique_ptr and not
    // the layer.
    encima = [capa](char* buf, size_t n) { return capa->Lee(buf, n); };
  }
}

bool TDesempaquetado::Empaquetado() { return Prepara() && !capas_.empty(); }

long long TDesempaquetado::Lee(char* buf, size_t n) {
  if (!Prepara()) return -1;
  // The peek in Prepara took these bytes from the top level, so they must go out before anything
  // newer.
  size_t hecho = std::min(n, cabeza_.size());
  std::memcpy(buf, cabeza_.data(), hecho);
  cabeza_.erase(0, hecho);
  if (hecho == n) return static_cast<long long>(hecho);
  const long long r = capas_.empty() ? origen_(buf + hecho, n - hecho) : capas_.back()->Lee(buf + hecho, n - hecho);
  if (r < 0) return Fallo_Capa();
  // No layer gives more than the bound (an inner bomb, or an outer one of empty blocks).
  for (const auto& capa : capas_)
    if (capa->Producidos() > maximo_) return Falla(LanguageText("ZarerADE", 209));
  // Reached only with each layer at or under maximo_: for a bound of 100, a layer that gave 100
  // bytes passes and one that gave 101 fails.
  return static_cast<long long>(hecho) + r;
}

// Reads to the end and keeps only the count. The object is used up afterwards, so getting the
// content takes a new one.
long long TDesempaquetado::Mide() {
  std::vector<char> buf(1 << 16);
  long long total = 0;
  for (;;) {
    const long long r = Lee(buf.data(), buf.size());
    if (r < 0) return -1;
    if (r == 0) return total;
    total += r;
  }
}

bool InflateGzip(const void* src, int64_t length, int64_t maximo, const char* nombre, std::string& out,
                 DString& error) {
  out.clear();
  // Each call makes a source with its own p and resto, so the second pass starts again at src.
  const auto memoria = [src, length]() -> TOrigenBytes {
    return [p = static_cast<const char*>(src), resto = length](char* buf, size_t n) mutable -> long long {
      const int64_t k = std::min<int64_t>(resto, static_cast<int64_t>(n));
      std::memcpy(buf, p, static_cast<size_t>(k));
      p += k;
      resto -= k;
      return k;
    };
  };
  const DString fichero(nombre != nullptr ? nombre : "");
  TDesempaquetado medida(memoria(), maximo, fichero);
  // Measuring first means that out is allocated once, at its exact size, and not at all when the
  // data is damaged or over the bound.
  const long long total = medida.Mide();
  if (total < 0) {
    error = medida.Error();
    return false;
  }
  // The same bytes again, into their place.
  out.resize(static_cast<size_t>(total));
  TDesempaquetado texto(memoria(), maximo, fichero);
  size_t hecho = 0;
  for (;;) {
    const long long r = texto.Lee(out.data() + hecho, out.size() - hecho);
    if (r < 0) {
      error = texto.Error();
      out.clear();
      return false;
    }
    hecho += static_cast<size_t>(r);
    // Empty content ends here on the first turn, as both sizes are 0, and counts as success.
    if (r == 0 || hecho == out.size()) break;
  }
  return true;
}
