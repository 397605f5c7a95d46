// Reading a fast vector tile in every version, plain or packed, its queries
// and memory figure. Drawing is in dib_vect_dibujo.cpp.
#include "vector/dib_vect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/geometria.h"
#include "services/compress.h"
#include "services/fichero_datos.h"
#include "vector/capa_polilineas.h"
#include "vector/longitud_almacenada.h"

namespace {

// Most points a polyline record can hold (11 bits of the packed word).
constexpr uint32_t kMaxPuntosPolilinea = 0x7FF;
// Deflate cannot expand data by more than about 1032 to 1, so Lee_Empaquetado can refuse a larger
// declared length before allocating for it.
constexpr int64_t kRazonMaximaZlib = 1032;

int64_t Restantes(TFicheroQJX& f) { return f.Size() - f.Tell(); }

// Bytes of one stored polyline record. A version that yields 0 is unknown: Lee refuses it before
// it divides by this size, so a new version needs its entry here.
int Tamanyo_Registro(int version) {
  switch (version) {
    case 1: return 22;
    case 2: return 31;
    case 4: return 33;
    case 5: return 34;
    case 6:
    case 7: return 35;
    case 8: return 16;
    case 9: return 7;
    case 10: return 8;
    default: return 0;
  }
}

uint32_t Int(const unsigned char* b, int i) {
  return static_cast<uint32_t>(b[i]) | static_cast<uint32_t>(b[i + 1]) << 8 | static_cast<uint32_t>(b[i + 2]) << 16 |
         static_cast<uint32_t>(b[i + 3]) << 24;
}

// Drops the top byte and extends bit 23: 0xFFFFFF gives -1, 0x7FFFFF gives 8388607.
int32_t Con_Signo_24(uint32_t v) {
  v &= 0xFFFFFF;
  return (v & 0x800000) != 0 ? static_cast<int32_t>(v) - 0x1000000 : static_cast<int32_t>(v);
}

bool Fallo(TFicheroQJX& f, DString& error, const char* texto) {
  error = f.HasError() ? f.ErrorText() : DString(texto);
  return false;
}

}  // namespace

TDibVect::~TDibVect() = default;

// Brings every version's records to the packed word of versions 9 and 10, which the accessors of
// TPolilineaFast read. Lee must have accepted `v` and bounded `m` first, since both size the
// buffer.
bool TDibVect::Lee_Polilineas(TFicheroQJX& f, int v, int m, DString& error) {
  const int tam = Tamanyo_Registro(v);
  std::vector<unsigned char> b(static_cast<size_t>(tam) * static_cast<size_t>(m));
  if (m > 0 && !f.ReadBlock(b.data(), static_cast<int64_t>(b.size()))) return Fallo(f, error, "Damaged tile");
  polilineas_.resize(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const unsigned char* r = b.data() + static_cast<size_t>(i) * tam;
    TPolilineaFast& p = polilineas_[static_cast<size_t>(i)];
    uint32_t puntos = 0, forma = 0, capa = 0, bits = 0;
    if (v <= 7) {
      p.primero = static_cast<int32_t>(Int(r, 0) & 0xFFFFFF);
      puntos = Int(r, 4) & 0xFFFFFF;
      bits = static_cast<uint32_t>(r[3] >> 4) << 28;
      p.velocidad = r[7];
      if (v <= 2) {
        forma = r[17] & 3;
      } else {
        p.atributo = Con_Signo_24(Int(r, 16));
        const int32_t nombre = static_cast<int32_t>(Int(r, 20));
        p.nombre = nombre == 0 ? -1 : nombre;
        capa = Int(r, 24) & 0x3FFF;
        forma = r[29] & 3;
        if (v >= 5 && (r[33] & 1) != 0) bits |= 1u << 25;
      }
    } else if (v == 8) {
      const uint32_t a = Int(r, 0), c = Int(r, 4), n = Int(r, 12);
      p.atributo = Con_Signo_24(a);
      bits = (a >> 28) << 28;
      capa = c & 0x3FFF;
      p.velocidad = static_cast<uint8_t>(c >> 24);
      const int32_t nombre = static_cast<int32_t>(Int(r, 8));
      p.nombre = nombre == 0 ? -1 : nombre;
      puntos = n & 0x7FF;
      if ((n & (1u << 16)) != 0) bits |= 1u << 25;
      forma = (n >> 24) & 3;
    } else {
      p.empaquetado = Int(r, 0);
      // Built from single bytes because a version 9 record ends at r[6]; Int(r, 4) would read one
      // byte past it.
      p.atributo = Con_Signo_24(static_cast<uint32_t>(r[4]) | static_cast<uint32_t>(r[5]) << 8 |
                                static_cast<uint32_t>(r[6]) << 16);
      p.velocidad = v == 10 ? r[7] : 0;
      continue;
    }
    // Up to version 7 the count comes from 24 bits. 2048 shifted left by 14 would already land on
    // bit 25 and corrupt the flags, so 2047 is the limit.
    if (puntos > kMaxPuntosPolilinea) {
      error = "Damaged tile: a polyline of more points than a record can hold";
      return false;
    }
    p.empaquetado = capa | puntos << 14 | forma << 26 | bits;
  }
  return true;
}

// Up to version 8 the records carry offsets, which are only checked. Versions 9 and 10 imply them
// by order: code 1 repeats the current name, code 2 moves to the next, 0 and 3 give none, and the
// first 1 or 2 starts at offset 0. With "Sol", zero, one byte, "Mar", zero, the codes 1, 1, 2, 0,
// 1 give offsets 0, 0, 5, none, 5.
bool TDibVect::Asigna_Nombres(int v, DString& error) {
  const int k = static_cast<int>(nombres_.size());
  // A name must end inside the area.
  auto termina = [&](int offset) { return std::memchr(nombres_.data() + offset, 0, static_cast<size_t>(k - offset)); };
  if (v <= 8) {
    for (TPolilineaFast& p : polilineas_) {
      if (p.nombre < 0) continue;
      if (p.nombre >= k || termina(p.nombre) == nullptr) {
        error = "Damaged tile: a name outside the name area";
        return false;
      }
    }
    return true;
  }
  int actual = -1;
  bool agotado = false;
  for (TPolilineaFast& p : polilineas_) {
    p.nombre = -1;
    const int codigo = p.Codigo_Nombre();
    if (codigo == 0 || codigo == 3 || agotado) continue;
    int siguiente = 0;
    if (actual >= 0 && codigo == 2) {
      // Past this entry's text, its zero and the byte after it.
      siguiente = actual + static_cast<int>(std::strlen(nombres_.data() + actual)) + 2;
    } else if (actual >= 0) {
      p.nombre = actual;
      continue;
    }
    // The last name's successor falls at or past the end of the area. That is no error: this
    // polyline and all later ones go unnamed, even those with code 1.
    if (siguiente >= k) {
      agotado = true;
      continue;
    }
    if (termina(siguiente) == nullptr) {
      error = "Damaged tile: a name runs past the name area";
      return false;
    }
    actual = siguiente;
    p.nombre = actual;
  }
  return true;
}

// Reads the sections in file order: version, extent, points, polylines, names, labels. Above
// version 8 the caller supplies the version and a leading zero byte means an empty tile, which
// succeeds with nothing more read; otherwise the tile's own 16-bit number replaces `v`.
bool TDibVect::Lee(TFicheroQJX& f, const TCapasPolilineas* capas, int v, DString& error) {
  if (v > 8) {
    char lleno = 0;
    f.ReadChar(lleno);
    if (f.HasError()) return Fallo(f, error, "Damaged tile");
    if (lleno == 0) return true;
  } else {
    int16_t propia = 0;
    f.ReadShort(propia);
    if (f.HasError()) return Fallo(f, error, "Damaged tile");
    v = propia;
  }
  if (Tamanyo_Registro(v) == 0) {
    error = "Unknown fast vector tile version ";
    error.AppendInt(v);
    return false;
  }
  if (v > 8) {
    float l = 0, b = 0, r = 0, t = 0;
    f.ReadFloat(l).ReadFloat(b).ReadFloat(r).ReadFloat(t);
    caja_ = BoxD(l, r, t, b);
  } else {
    f.ReadDouble(caja_.xmin).ReadDouble(caja_.ymin).ReadDouble(caja_.xmax).ReadDouble(caja_.ymax);
  }
  int32_t n = 0;
  f.ReadInt32(n);
  if (f.HasError()) return Fallo(f, error, "Damaged tile");
  // Dividing the remaining bytes avoids the overflow a product could have, and caps the
  // allocation: 30 bytes left allow 10 packed points or 3 plain ones.
  const int por_punto = v > 8 ? 3 : 8;
  if (n < 0 || n > Restantes(f) / por_punto) {
    error = "Damaged tile: more points than the rest of the file holds";
    return false;
  }
  puntos_.resize(static_cast<size_t>(n));
  if (v > 8) {
    std::vector<unsigned char> b(static_cast<size_t>(n) * 3);
    if (n > 0 && !f.ReadBlock(b.data(), static_cast<int64_t>(b.size()))) return Fallo(f, error, "Damaged tile");
    for (int i = 0; i < n; ++i) {
      const unsigned char* q = b.data() + static_cast<size_t>(i) * 3;
      // Twelve bits each, the middle byte shared: bytes 0x34, 0x12, 0x56 give x = 52 + 512 = 564
      // and y = 1376 + 1 = 1377. The extent must already be read, as the codes are relative to it.
      const int x = q[0] + 256 * (q[1] & 0x0F), y = 16 * q[2] + (q[1] >> 4);
      puntos_[static_cast<size_t>(i)] = {Decodifica_Coordenada(x, caja_.xmin, caja_.xmax),
                                         Decodifica_Coordenada(y, caja_.ymin, caja_.ymax)};
    }
  } else {
    for (PointF& p : puntos_) f.ReadFloat(p.x).ReadFloat(p.y);
  }
  int32_t m = 0;
  f.ReadInt32(m);
  if (f.HasError()) return Fallo(f, error, "Damaged tile");
  if (m < 0 || m > Restantes(f) / Tamanyo_Registro(v)) {
    error = "Damaged tile: more polylines than the rest of the file holds";
    return false;
  }
  if (!Lee_Polilineas(f, v, m, error)) return false;
  if (v > 3) {
    int32_t k = 0;
    f.ReadInt32(k);
    if (f.HasError()) return Fallo(f, error, "Damaged tile");
    if (k < 0 || k > Restantes(f)) {
      error = "Damaged tile: a name area longer than the file";
      return false;
    }
    nombres_.resize(static_cast<size_t>(k));
    if (k > 0 && !f.ReadBlock(nombres_.data(), k)) return Fallo(f, error, "Damaged tile");
  }
  if (!Asigna_Nombres(v, error)) return false;
  int64_t siguiente = 0;
  // From version 8 the first point is not taken from the record: runs follow one another, so
  // counts 3, 2, 4 start at 0, 3, 5 and need 9 points. Earlier versions bring their own start. The
  // 64-bit sum is checked before any point of the run is touched.
  for (TPolilineaFast& p : polilineas_) {
    if (v >= 8) p.primero = static_cast<int32_t>(siguiente);
    siguiente = static_cast<int64_t>(p.primero) + p.Num_Puntos();
    if (siguiente > n) {
      error = "Damaged tile: a polyline reaches past the points";
      return false;
    }
    // The box is computed, not stored. An empty polyline keeps the default one; searching and
    // drawing skip such polylines before they look at it.
    if (p.Num_Puntos() > 0) {
      const PointF& a = puntos_[static_cast<size_t>(p.primero)];
      p.caja = BoxD(a.x, a.x, a.y, a.y);
      for (int j = 1; j < p.Num_Puntos(); ++j) {
        const PointF& q = puntos_[static_cast<size_t>(p.primero + j)];
        p.caja.xmin = std::min<double>(p.caja.xmin, q.x);
        p.caja.xmax = std::max<double>(p.caja.xmax, q.x);
        p.caja.ymin = std::min<double>(p.caja.ymin, q.y);
        p.caja.ymax = std::max<double>(p.caja.ymax, q.y);
      }
    }
    if (capas != nullptr) p.capa = capas->Busca_Capa(p.Numero_Capa());
  }
  int32_t l = 0;
  f.ReadInt32(l);
  if (f.HasError()) return Fallo(f, error, "Damaged tile");
  // A label is two floats, an empty text (3 bytes) and from version 7 a layer.
  if (l < 0 || l > Restantes(f) / (v > 6 ? 15 : 11)) {
    error = "Damaged tile: more labels than the rest of the file holds";
    return false;
  }
  etiquetas_.resize(static_cast<size_t>(l));
  for (TLabelFast& e : etiquetas_) {
    int32_t capa = 0;
    f.ReadFloat(e.x).ReadFloat(e.y).ReadString(e.texto);
    if (v > 6) f.ReadInt32(capa);
    if (f.HasError()) return Fallo(f, error, "Damaged tile");
    if (capas != nullptr && v > 6) e.capa = capas->Busca_Capa(capa);
  }
  return true;
}

bool TDibVect::Lee_Empaquetado(TFicheroQJX& f, int modo, const TCapasPolilineas* capas, int v, DString& error) {
  if (modo == 0) return Lee(f, capas, v, error);
  if (modo != 1) {
    error = "Unknown tile storage mode";
    return false;
  }
  int32_t guardada_c = 0, guardada_d = 0;
  f.ReadInt32(guardada_c).ReadInt32(guardada_d);
  if (f.HasError()) return Fallo(f, error, "Damaged tile");
  int64_t comprimida = 0, descomprimida = 0;
  // The packed length is limited by the bytes left, the unpacked one by kMaxima and by the
  // possible expansion: 100 packed bytes allow at most 100 * 1032 + 64 = 103264.
  if (!longitud_almacenada::Lee(guardada_c, Restantes(f), comprimida) ||
      !longitud_almacenada::Lee(guardada_d, std::min(longitud_almacenada::kMaxima, comprimida * kRazonMaximaZlib + 64),
                                descomprimida)) {
    error = "Damaged tile: packed lengths that do not fit the file";
    return false;
  }
  std::vector<char> origen(static_cast<size_t>(comprimida) + 20), destino(static_cast<size_t>(descomprimida) + 20);
  if (!f.ReadBlock(origen.data(), comprimida)) return Fallo(f, error, "Damaged tile");
  // Goes in as the buffer's full size, spare bytes included; afterwards it is the length given to
  // the memory stream, so Lee bounds its counts by it and not by the outer file.
  int64_t producida = static_cast<int64_t>(destino.size());
  if (!UncompressBuffer(origen.data(), comprimida, destino.data(), producida)) {
    error = "Damaged tile: the packed block does not inflate";
    return false;
  }
  TFicheroQJXdatos datos(TFicheroQJX::kRead | TFicheroQJX::kBinary, destino.data(), producida);
  return Lee(datos, capas, v, error);
}

// The pointer leads into the name area, so it lasts only as long as that vector is unchanged;
// Asigna_Nombres has made sure that a zero ends the text.
const char* TDibVect::Nombre(int i) const {
  if (i < 0 || i >= Num_Polilineas()) return nullptr;
  const int32_t o = polilineas_[static_cast<size_t>(i)].nombre;
  return o < 0 ? nullptr : nombres_.data() + o;
}

int64_t TDibVect::Memoria() const {
  return static_cast<int64_t>(nombres_.size()) + 56 * static_cast<int64_t>(polilineas_.size()) +
         8 * static_cast<int64_t>(puntos_.size()) + 120;
}

// Keeps the best squared distance across all polylines, starting at the search limit, so whatever
// is found must beat it. Each line's vertices are tried before its segments.
void TDibVect::Polilinea_Cercana(const vector2D& q, int& indice, double& vertice) const {
  indice = -1;
  vertice = -1.0;
  double mejor = kBusquedaInicial;
  for (int i = 0; i < Num_Polilineas(); ++i) {
    const TPolilineaFast& p = polilineas_[static_cast<size_t>(i)];
    if (p.atributo < 0 || p.Es_Area() || p.Num_Puntos() == 0) continue;
    if (q.x < p.caja.xmin - 10 || q.x > p.caja.xmax + 10 || q.y < p.caja.ymin - 10 || q.y > p.caja.ymax + 10)
      continue;
    const PointF* a = puntos_.data() + p.primero;
    for (int j = 0; j < p.Num_Puntos(); ++j) {
      const double dx = a[j].x - q.x, dy = a[j].y - q.y, d2 = dx * dx + dy * dy;
      if (d2 < mejor) {
        mejor = d2;
        indice = i;
        vertice = j;
      }
    }
    for (int j = 0; j + 1 < p.Num_Puntos(); ++j) {
      const double r = std::sqrt(mejor);
      const vector2D s0(a[j].x, a[j].y), s1(a[j + 1].x, a[j + 1].y);
      if (q.x < std::min(s0.x, s1.x) - r || q.x > std::max(s0.x, s1.x) + r || q.y < std::min(s0.y, s1.y) - r ||
          q.y > std::max(s0.y, s1.y) + r)
        continue;
      const double d = PointSegmentDistance(q, s0, s1);
      // A segment must be strictly nearer than the best so far, so a point nearest to an end keeps
      // that vertex's index instead of -1.
      if (d < r && d > -0.0001) {
        mejor = d * d;
        indice = i;
        vertice = -1.0;
      }
    }
  }
}
