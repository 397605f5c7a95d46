#include "plugins/raster/jpeg_indice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace jpeg_indice {
namespace {

// The file's bytes in order from `desde` (where the file stands), read a
// block at a time: no more than a block past the rows indexed.
class Bytes {
 public:
  Bytes(std::FILE* f, long long desde) : f_(f), bloque_(size_t(64) << 10), inicio_(desde) {}
  // The next byte, -1 at the end of the file.
  int Siguiente() {
    if (p_ == n_) {
      inicio_ += static_cast<long long>(n_);
      n_ = std::fread(bloque_.data(), 1, bloque_.size(), f_);
      p_ = 0;
      if (n_ == 0) return -1;
    }
    return bloque_[p_++];
  }
  // The offset in the file of the byte Siguiente gives next.
  long long Posicion() const { return inicio_ + static_cast<long long>(p_); }
  // The bytes left in the block, to be taken by Avanza.
  const uint8_t* Quedan(size_t* n) const {
    *n = n_ - p_;
    return bloque_.data() + p_;
  }
  void Avanza(size_t n) { p_ += n; }

 private:
  std::FILE* f_;
  std::vector<uint8_t> bloque_;
  size_t n_ = 0, p_ = 0;
  long long inicio_;
};

// Codes up to this many bits are decoded at one look.
constexpr int kMirada = 11;

// A Huffman table for decoding: short codes at one look, longer ones by length.
struct Tabla {
  bool definida = false;
  uint16_t rapida[1 << kMirada] = {};  // (length << 8) | symbol; 0: a longer code
  // An AC code and the bits of its value at one look: (coefficients it
  // passes << 5) | bits, 64 coefficients at the end of the block; 0 when they
  // are longer than the look.
  uint16_t salto[1 << kMirada] = {};
  int maximo[17] = {};        // the largest code of each length, -1 when none
  int minimo[17] = {};
  int primero[17] = {};  // index of that length's first symbol
  uint8_t simbolos[256] = {};
};

// Builds the decoding table and the codes of a DHT table's counts and symbols.
bool Prepara(const uint8_t* cuentas, const uint8_t* simbolos, int total, Tabla* t, Codigos* c) {
  *t = Tabla();
  *c = Codigos();
  std::memcpy(t->simbolos, simbolos, static_cast<size_t>(total));
  int codigo = 0, k = 0;
  for (int l = 1; l <= 16; ++l) {
    t->primero[l] = k;
    t->minimo[l] = codigo;
    for (int i = 0; i < cuentas[l - 1]; ++i, ++k, ++codigo) {
      if (codigo >= (1 << l)) return false;  // more codes than the length holds
      const uint8_t s = simbolos[k];
      if (c->largo[s] == 0) {
        c->largo[s] = static_cast<uint8_t>(l);
        c->codigo[s] = static_cast<uint16_t>(codigo);
      }
      if (l > kMirada) continue;
      const int corrida = s >> 4, valor = s & 15;
      const int paso = valor != 0 ? corrida + 1 : corrida == 15 ? 16 : 64;
      for (int r = 0; r < (1 << (kMirada - l)); ++r) {
        const int i = (codigo << (kMirada - l)) | r;
        t->rapida[i] = static_cast<uint16_t>((l << 8) | s);
        if (l + valor <= kMirada) t->salto[i] = static_cast<uint16_t>((paso << 5) | (l + valor));
      }
    }
    t->maximo[l] = cuentas[l - 1] > 0 ? codigo - 1 : -1;
    codigo <<= 1;
  }
  t->definida = true;
  return true;
}

// The scan's bits, as the decoder takes them: stuffed zero bytes dropped, and
// zeros past the marker that ends the scan (which a whole scan never reaches).
class Bits {
 public:
  explicit Bits(Bytes* b) : b_(b) {}
  bool Llena() {
    while (n_ <= 56) {
      size_t quedan = 0;
      const uint8_t* p = b_->Quedan(&quedan);
      if (fin_ < 0 && quedan > 0 && p[0] != 0xFF) {
        // The bytes up to the next 0xFF at once, as many as fit.
        const long long pos = b_->Posicion();
        const size_t cabe = std::min(quedan, static_cast<size_t>(64 - n_) / 8);
        size_t i = 0;
        for (; i < cabe && p[i] != 0xFF; ++i) {
          acc_ = (acc_ << 8) | p[i];
          posiciones_[(cargados_ + static_cast<long long>(i)) & 7] = pos + static_cast<long long>(i);
        }
        b_->Avanza(i);
        cargados_ += static_cast<long long>(i);
        datos_ += static_cast<long long>(i);
        n_ += 8 * static_cast<int>(i);
        continue;
      }
      int v = 0;
      const long long pos = b_->Posicion();
      if (fin_ < 0) {
        v = b_->Siguiente();
        if (v >= 0 && v != 0xFF) {
          posiciones_[cargados_ & 7] = pos;
          ++datos_;
          ++cargados_;
          acc_ = (acc_ << 8) | static_cast<uint64_t>(v);
          n_ += 8;
          continue;
        }
        if (v < 0) {
          fin_ = pos;
          v = 0;
        } else if (v == 0xFF) {
          const int m = b_->Siguiente();
          if (m != 0x00) {
            fin_ = pos;  // a marker: the scan ends (a restart marker is not expected)
            v = 0;
          }
        }
      }
      posiciones_[cargados_ & 7] = fin_ >= 0 ? fin_ : pos;
      if (fin_ < 0) ++datos_;
      ++cargados_;
      acc_ = (acc_ << 8) | static_cast<uint64_t>(v);
      n_ += 8;
    }
    return true;
  }
  // Skips the first `k` bits of the first byte: a mark's bit.
  void Salta(int k) {
    Llena();
    n_ -= k;
  }
  int Mira(int k) const { return static_cast<int>((acc_ >> (n_ - k)) & ((1u << k) - 1)); }
  void Toma(int k) { n_ -= k; }
  int Lee(int k) {
    const int v = Mira(k);
    n_ -= k;
    return v;
  }
  // The coefficients an AC code and its value pass, taken at one look; 0
  // when they are longer (nothing taken).
  int Salto(const Tabla& t) {
    if (n_ < 32) Llena();
    const uint16_t e = t.salto[Mira(kMirada)];
    n_ -= e & 31;
    return e >> 5;
  }
  // The symbol of the next code, -1 when none matches.
  int Simbolo(const Tabla& t) {
    if (n_ < 32) Llena();
    const uint16_t r = t.rapida[Mira(kMirada)];
    if (r != 0) {
      n_ -= r >> 8;
      return r & 0xFF;
    }
    for (int l = kMirada + 1; l <= 16; ++l) {
      const int c = Mira(l);
      if (c <= t.maximo[l] && c >= t.minimo[l]) {
        n_ -= l;
        return t.simbolos[t.primero[l] + c - t.minimo[l]];
      }
    }
    return -1;
  }
  // The scan's data taken whole and more: a damaged or cut file.
  bool Agotado() const { return fin_ >= 0 && cargados_ * 8 - n_ > datos_ * 8; }
  // Where the next bit lies; false when it is past the scan's data.
  bool Marca(jpeg_indice::Marca* m) {
    Llena();
    const long long g = cargados_ * 8 - n_;
    if (g > datos_ * 8) return false;
    m->byte = posiciones_[(g / 8) & 7];
    m->bit = static_cast<int>(g % 8);
    return true;
  }

 private:
  Bytes* b_;
  uint64_t acc_ = 0;
  int n_ = 0;
  long long cargados_ = 0, datos_ = 0;  // bytes taken in, and of them the scan's
  long long fin_ = -1;                  // where the scan's data ends, once met
  long long posiciones_[8] = {};        // file offsets of the last bytes taken in
};

int Signo(int v, int s) { return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }

// A DC value no 8-bit image reaches (its coefficients lie within +-2047 x 8).
constexpr int kMaximoDc = 1 << 16;

// Skips one block's codes as the decoder reads them; false on a code no table
// has, or a DC value no image has.
bool Bloque(Bits& bits, const Tabla& dc, const Tabla& ac, int* prediccion) {
  const int s = bits.Simbolo(dc);
  if (s < 0 || s > 15) return false;
  if (s > 0) *prediccion += Signo(bits.Lee(s), s);
  if (std::abs(*prediccion) > kMaximoDc) return false;
  for (int k = 1; k < 64; ++k) {
    if (const int paso = bits.Salto(ac); paso != 0) {
      k += paso - 1;
      continue;
    }
    const int rs = bits.Simbolo(ac);
    if (rs < 0) return false;
    const int r = rs >> 4, t = rs & 15;
    if (t != 0) {
      k += r;
      bits.Toma(t);
    } else {
      if (r != 15) break;
      k += 15;
    }
  }
  return true;
}

// A stretch of a row is at least this many units of blocks (256 image
// columns with chroma at half resolution), and a row has at most this many:
// the index then takes at most 33 marks of 32 bytes a row. (Stretches half as
// wide save a zoom over a large map 3 % of its instructions.)
constexpr int kMcusTramo = 16;
constexpr int kTramosFila = 32;
// At most this many flat units lead each row of a zone's stretches.
constexpr int kPlanasFila = 4;

uint16_t Dos(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Reads the markers up to the scan's header into the index and the decoding
// tables; false when the file is not of the kind indexed.
bool Cabecera(std::FILE* f, Indice* x, Tabla (&dc)[4], Tabla (&ac)[4]) {
  uint8_t marca[4];
  if (std::fread(marca, 1, 2, f) != 2 || marca[0] != 0xFF || marca[1] != 0xD8) return false;
  x->cabecera.assign(marca, marca + 2);
  int frame = 0, hmax = 1, vmax = 1, ancho = 0;
  int id[4] = {}, h[4] = {}, v[4] = {};
  for (;;) {
    if (std::fread(marca, 1, 4, f) != 4 || marca[0] != 0xFF) return false;
    const int m = marca[1], largo = Dos(marca + 2);
    if (largo < 2) return false;
    std::vector<uint8_t> s(static_cast<size_t>(largo - 2));
    if (!s.empty() && std::fread(s.data(), 1, s.size(), f) != s.size()) return false;
    const size_t donde = x->cabecera.size();
    x->cabecera.insert(x->cabecera.end(), marca, marca + 4);
    x->cabecera.insert(x->cabecera.end(), s.begin(), s.end());
    if (m == 0xC0 || m == 0xC1) {
      if (s.size() < 6 || s[0] != 8) return false;
      x->pos_alto = donde + 5;
      x->alto = Dos(&s[1]);
      ancho = Dos(&s[3]);
      frame = s[5];
      if (frame < 1 || frame > 4 || s.size() < 6 + 3 * static_cast<size_t>(frame) || x->alto < 1 || ancho < 1)
        return false;
      for (int c = 0; c < frame; ++c) {
        id[c] = s[6 + 3 * c];
        h[c] = s[7 + 3 * c] >> 4;
        v[c] = s[7 + 3 * c] & 15;
        if (h[c] < 1 || h[c] > 4 || v[c] < 1 || v[c] > 4) return false;
        hmax = std::max(hmax, h[c]);
        vmax = std::max(vmax, v[c]);
      }
    } else if ((m >= 0xC2 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == 0xDC) {
      return false;  // progressive, lossless, arithmetic, or a height given after the scan
    } else if (m == 0xDD) {
      if (s.size() < 2 || Dos(s.data()) != 0) return false;  // restart markers
    } else if (m == 0xC4) {
      for (size_t p = 0; p < s.size();) {
        if (p + 17 > s.size()) return false;
        const int clase = s[p] >> 4, n = s[p] & 15;
        int total = 0;
        for (int i = 0; i < 16; ++i) total += s[p + 1 + static_cast<size_t>(i)];
        if (clase > 1 || n > 3 || total > 256 || p + 17 + static_cast<size_t>(total) > s.size()) return false;
        Codigos* codigos = clase == 0 ? &x->dc[n] : &x->ac[n];
        if (!Prepara(&s[p + 1], &s[p + 17], total, clase == 0 ? &dc[n] : &ac[n], codigos)) return false;
        p += 17 + static_cast<size_t>(total);
      }
    } else if (m == 0xDA) {
      if (frame == 0 || s.empty() || s[0] != frame || s.size() < 1 + 2 * static_cast<size_t>(frame) + 3) return false;
      x->componentes = frame;
      for (int i = 0; i < frame; ++i) {
        const int c = static_cast<int>(std::find(id, id + frame, s[1 + 2 * i]) - id);
        if (c == frame) return false;
        x->bloques[i] = frame == 1 ? 1 : h[c] * v[c];
        x->tabla_dc[i] = s[2 + 2 * i] >> 4;
        x->tabla_ac[i] = s[2 + 2 * i] & 15;
        if (x->tabla_dc[i] > 3 || x->tabla_ac[i] > 3 || !dc[x->tabla_dc[i]].definida || !ac[x->tabla_ac[i]].definida)
          return false;
      }
      int unidades = 0;
      for (int i = 0; i < frame; ++i) unidades += x->bloques[i];
      if (unidades > 10) return false;
      // One component alone has its blocks in rows, 8 image rows each;
      // interleaved ones, in units of each one's factors.
      x->ancho = ancho;
      x->ancho_mcu = frame == 1 ? 8 : 8 * hmax;
      x->alto_mcu = frame == 1 ? 8 : 8 * vmax;
      x->mcus_fila = (ancho + x->ancho_mcu - 1) / x->ancho_mcu;
      x->mcus_tramo = std::max(kMcusTramo, (x->mcus_fila + kTramosFila - 1) / kTramosFila);
      x->tramos = (x->mcus_fila + x->mcus_tramo - 1) / x->mcus_tramo;
      return true;
    } else if (m == 0xD8 || m == 0xD9 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
      return false;
    }
  }
}

// Whether none of the eight bytes is 0xFF.
bool SinFF(uint64_t w) {
  const uint64_t no = ~w;
  return ((no - 0x0101010101010101u) & ~no & 0x8080808080808080u) == 0;
}

// Writes bits after what the output holds, stuffing a zero byte after each
// 0xFF. The output is written through an index into room made ahead, grown by
// doubling: a row of a tile is some thousands of bytes, most of them taken
// eight at a time (Pon64).
class Escritor {
 public:
  explicit Escritor(std::vector<uint8_t>* s) : s_(s), pos_(s->size()) { Sitio(s->capacity() - pos_); }
  void Pon(uint32_t v, int n) {
    acc_ = (acc_ << n) | (v & ((1u << n) - 1));
    n_ += n;
    if (n_ >= 32) Vacia();
  }
  // Eight whole bytes at once.
  void Pon64(uint64_t v) {
    Vacia();  // fewer than 8 bits held
    const uint64_t w = n_ == 0 ? v : (acc_ << (64 - n_)) | (v >> n_);
    acc_ = v;
    Sitio(16);
    uint8_t* d = s_->data() + pos_;
    if (SinFF(w)) {
      for (int i = 0; i < 8; ++i) d[i] = static_cast<uint8_t>(w >> (56 - 8 * i));
      pos_ += 8;
      return;
    }
    for (int i = 0; i < 8; ++i) {
      const auto b = static_cast<uint8_t>(w >> (56 - 8 * i));
      s_->data()[pos_++] = b;
      if (b == 0xFF) s_->data()[pos_++] = 0;
    }
  }
  // Fills the last byte with ones, as an encoder pads, writes it, and leaves
  // the output holding what was written.
  void Cierra() {
    const int relleno = (8 - n_ % 8) % 8;
    acc_ = (acc_ << relleno) | ((1u << relleno) - 1);
    n_ += relleno;
    Vacia();
    s_->resize(pos_);
  }

 private:
  // Room for `n` more bytes.
  void Sitio(size_t n) {
    if (pos_ + n > s_->size()) s_->resize(std::max(s_->size() * 2, pos_ + n));
  }
  // Writes the whole bytes held.
  void Vacia() {
    Sitio(16);
    while (n_ >= 8) {
      const auto b = static_cast<uint8_t>(acc_ >> (n_ - 8));
      s_->data()[pos_++] = b;
      if (b == 0xFF) s_->data()[pos_++] = 0;
      n_ -= 8;
    }
  }

  std::vector<uint8_t>* s_;
  size_t pos_;
  uint64_t acc_ = 0;
  int n_ = 0;
};

int Categoria(int v) {
  int s = 0;
  for (int a = std::abs(v); a > 0; a >>= 1) ++s;
  return s;
}

// Flat units of blocks: each component's DC steps from `desde` to `hasta`,
// every block ending at once; false when a table lacks a code that needs, or
// the units have too few blocks for the steps. With no writer, only whether
// they can be written.
bool Plana(const Indice& x, const int* desde, const int* hasta, int unidades, Escritor* e) {
  int falta[4];
  for (int i = 0; i < x.componentes; ++i) falta[i] = hasta[i] - desde[i];
  for (int u = 0; u < unidades; ++u)
    for (int i = 0; i < x.componentes; ++i) {
      const Codigos& dc = x.dc[x.tabla_dc[i]];
      const Codigos& ac = x.ac[x.tabla_ac[i]];
      if (ac.largo[0] == 0) return false;
      for (int b = 0; b < x.bloques[i]; ++b) {
        // The largest step the table has a code for.
        int s = Categoria(falta[i]);
        while (s > 0 && dc.largo[s] == 0) --s;
        if (dc.largo[s] == 0) return false;
        const int magnitud = s == 0 ? 0 : std::min(std::abs(falta[i]), (1 << s) - 1);
        const int paso = falta[i] < 0 ? -magnitud : magnitud;
        falta[i] -= paso;
        if (e == nullptr) continue;
        e->Pon(dc.codigo[s], dc.largo[s]);
        if (s > 0) e->Pon(static_cast<uint32_t>(paso < 0 ? paso - 1 : paso), s);
        e->Pon(ac.codigo[0], ac.largo[0]);
      }
    }
  for (int i = 0; i < x.componentes; ++i)
    if (falta[i] != 0) return false;
  return true;
}

// Copies the scan's bits from `desde` to `hasta` (not included), the stuffed
// zeros dropped; `datos` holds the bytes read. False when the file is short.
bool Copia(std::FILE* f, const Marca& desde, const Marca& hasta, std::vector<uint8_t>& datos, Escritor& e) {
  // The stuffed bytes between, and the stuffed zero after the last one.
  datos.resize(static_cast<size_t>(hasta.byte - desde.byte + 2));
  if (std::fseek(f, desde.byte, SEEK_SET) != 0) return false;
  datos.resize(std::fread(datos.data(), 1, datos.size(), f));
  const size_t fin = static_cast<size_t>(hasta.byte - desde.byte);
  if (datos.size() < fin + (hasta.bit > 0 ? 1 : 0)) return false;
  size_t p = 0;
  int primero = desde.bit;
  while (p < fin) {
    if (primero == 0 && p + 8 <= fin) {
      // Eight bytes at once where none is 0xFF (so none is followed by a stuffed zero).
      uint64_t w = 0;
      for (int i = 0; i < 8; ++i) w = (w << 8) | datos[p + static_cast<size_t>(i)];
      if (SinFF(w)) {
        e.Pon64(w);
        p += 8;
        continue;
      }
    }
    const uint8_t v = datos[p];
    p += v == 0xFF ? 2 : 1;
    e.Pon(v, 8 - primero);
    primero = 0;
  }
  if (hasta.bit > 0) {
    if (p != fin) return false;
    const int n = hasta.bit - primero;
    if (n > 0) e.Pon(static_cast<uint32_t>(datos[p] >> (8 - hasta.bit)), n);
  }
  return true;
}

void PonDos(std::vector<uint8_t>* s, size_t donde, int v) {
  (*s)[donde] = static_cast<uint8_t>(v >> 8);
  (*s)[donde + 1] = static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

struct Tablas {
  Tabla dc[4], ac[4];
};

bool Abre(std::FILE* f, Indice* x) {
  auto tablas = std::make_shared<Tablas>();
  if (std::fseek(f, 0, SEEK_SET) != 0 || !Cabecera(f, x, tablas->dc, tablas->ac)) return false;
  x->tablas = std::move(tablas);
  const int filas = (x->alto + x->alto_mcu - 1) / x->alto_mcu;
  x->marcas.resize(static_cast<size_t>(filas) * static_cast<size_t>(x->tramos) + 1);
  return true;
}

bool Extiende(std::FILE* f, Indice* x, int filas) {
  const size_t hasta = std::min(x->marcas.size(), static_cast<size_t>(filas) * static_cast<size_t>(x->tramos) + 1);
  const size_t listas = x->listas.load(std::memory_order_relaxed);  // set by this thread alone
  if (listas >= hasta) return true;
  if (x->fallido) return false;
  // From the last mark set, whose stretch is read again to reach the next
  // (the marks set are not written again: zones may be reading them), or
  // from the scan's start, where the header read ends.
  size_t k = listas > 0 ? listas - 1 : 0;
  Marca desde;
  if (listas > 0) desde = x->marcas[k];
  else desde.byte = static_cast<long long>(x->cabecera.size());
  if (std::fseek(f, desde.byte, SEEK_SET) != 0) return false;
  Bytes bytes(f, desde.byte);
  Bits bits(&bytes);
  bits.Salta(desde.bit);
  int prediccion[4];
  std::copy(desde.dc, desde.dc + 4, prediccion);
  const Tabla* dc = x->tablas->dc;
  const Tabla* ac = x->tablas->ac;
  const auto danado = [x] {
    x->fallido = true;
    return false;
  };
  for (;; ++k) {
    if (k >= listas) {
      Marca& m = x->marcas[k];
      if (!bits.Marca(&m)) return danado();
      std::copy(prediccion, prediccion + 4, m.dc);
    }
    if (k + 1 == hasta) break;
    const int primera = static_cast<int>(k % static_cast<size_t>(x->tramos)) * x->mcus_tramo;
    for (int u = primera; u < std::min(x->mcus_fila, primera + x->mcus_tramo); ++u) {
      for (int i = 0; i < x->componentes; ++i)
        for (int b = 0; b < x->bloques[i]; ++b)
          if (!Bloque(bits, dc[x->tabla_dc[i]], ac[x->tabla_ac[i]], &prediccion[i])) return danado();
      // Zeros past the end would decode as blocks for as many rows as the header claims.
      if (bits.Agotado()) return danado();
    }
  }
  x->listas.store(hasta, std::memory_order_release);
  return true;
}

bool Extrae(std::FILE* f, const Indice& x, int a, int b, int t0, int t1, std::vector<uint8_t>* salida,
            Desplazamiento* d) {
  if (a < 0 || b < a || b >= x.Filas() || !x.Indexadas(b + 1) || t0 < 0 || t1 <= t0 || t1 > x.tramos) return false;
  const auto marca = [&x](int fila, int tramo) -> const Marca& {
    return x.marcas[static_cast<size_t>(fila) * static_cast<size_t>(x.tramos) + static_cast<size_t>(tramo)];
  };
  const int cero[4] = {};
  // The DC values each row's stretches start from, carried from the row before's.
  const auto antes = [&](int fila) { return fila == a ? (a > 0 ? marca(a, t0).dc : cero) : marca(fila - 1, t1).dc; };
  // The flat units that lead each row: as few as take every row's DC steps
  // (one, unless the tables lack the codes of large steps).
  int planas = 0;
  if (t0 > 0 || t1 < x.tramos) {
    for (planas = 1; planas <= kPlanasFila; ++planas) {
      int fila = a;
      while (fila <= b && Plana(x, antes(fila), marca(fila, t0).dc, planas, nullptr)) ++fila;
      if (fila > b) break;
    }
    if (planas > kPlanasFila) return false;
  }
  const int columna = t0 * x.mcus_tramo * x.ancho_mcu;  // the image's column the first stretch starts on
  const int unidades = std::min(x.mcus_fila, t1 * x.mcus_tramo) - t0 * x.mcus_tramo;
  d->filas = (a > 0 ? x.alto_mcu : 0) - a * x.alto_mcu;
  d->columnas = planas * x.ancho_mcu - columna;
  // Room for the rows' bytes, the flat units' and some stuffing.
  long long bytes = 0;
  for (int fila = a; fila <= b; ++fila) bytes += marca(fila, t1).byte - marca(fila, t0).byte;
  salida->reserve(x.cabecera.size() + static_cast<size_t>(bytes + bytes / 16) +
                  static_cast<size_t>(planas + unidades + (b - a + 1) * planas) * 8 + 64);
  salida->assign(x.cabecera.begin(), x.cabecera.end());
  PonDos(salida, x.pos_alto, std::min(x.alto, (b + 1) * x.alto_mcu) + d->filas);
  PonDos(salida, x.pos_alto + 2, (t1 == x.tramos ? x.ancho : columna + unidades * x.ancho_mcu) + d->columnas);
  Escritor e(salida);
  std::vector<uint8_t> datos;
  if (a > 0 && !Plana(x, cero, marca(a, t0).dc, planas + unidades, &e)) return false;
  if (planas == 0) {
    // Whole rows follow each other in the file: one run of bits.
    if (!Copia(f, marca(a, 0), marca(b + 1, 0), datos, e)) return false;
  } else {
    for (int fila = a; fila <= b; ++fila)
      if (!Plana(x, antes(fila), marca(fila, t0).dc, planas, &e) ||
          !Copia(f, marca(fila, t0), marca(fila, t1), datos, e))
        return false;
  }
  e.Cierra();
  salida->push_back(0xFF);
  salida->push_back(0xD9);
  return true;
}

}  // namespace jpeg_indice
