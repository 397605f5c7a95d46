#pragma once
// The extension values of the B records of one IGC log, kept as the log wrote
// them: one row of the same width a fix (the columns from 36 to the last column
// of the I record), packed in pages of the block, so that a log read and saved
// again gives back every value, of codes the program knows and of codes it does
// not, without an allocation per fix.
//
// A point names its row by a 64-bit reference (see TPuntVol), which holds the
// block alive: the block goes when the last point that names it goes, so a copy
// of a point keeps its values wherever it is copied. Rows are only appended
// while the log is read and never change after, so copies may share them.
#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/containers.h"
#include "tracks/campo_punt_vol.h"

class TBloqueExtensiones {
 public:
  // A point's reference to no row.
  static constexpr uint64_t kSinFila = 0;

  // The widest row a block keeps (characters after column 35).
  static constexpr int kAnchoMaximo = 128;

  // A new block for the entries of an I record, its rows as wide as the I record
  // says or `ancho` (the first B record's extension text: some loggers write
  // more than they declare), at most kAnchoMaximo; held once by the caller
  // (Suelta ends that hold). Null for rows of no width or when 65,536 blocks are
  // alive.
  static TBloqueExtensiones* Crea(const Vector<TCampoPuntVol>& disposicion, int ancho);

  TBloqueExtensiones(const TBloqueExtensiones&) = delete;
  TBloqueExtensiones& operator=(const TBloqueExtensiones&) = delete;

  // Appends the row of a B record of `n` characters and gives the reference to it,
  // held once for the point that keeps it. A record shorter than the I record says
  // keeps its length (the row is padded with NUL); one longer is cut there.
  uint64_t Anyade(const char* linea, int n);

  // The block a reference names (null for kSinFila), its row (Ancho() bytes, NUL
  // after a short record's end) and the row's characters in use.
  static TBloqueExtensiones* De(uint64_t ref);
  static const char* Fila(uint64_t ref, int& largo);
  // One more or one less hold of the block a reference names (nothing for
  // kSinFila); the last release frees the block.
  static void Toma(uint64_t ref);
  static void Suelta(uint64_t ref);
  void Toma() { usos_.fetch_add(1, std::memory_order_relaxed); }
  void Suelta();

  // The value of data field `campo` in a row (base units, as TCampoPuntVol reads
  // it); false when the I record has no entry for the field.
  static bool Valor(uint64_t ref, int campo, double& valor);

  int Ancho() const { return ancho_; }
  const Vector<TCampoPuntVol>& Disposicion() const { return disposicion_; }
  // The block's entries are the first entries of `lista`, column for column.
  bool Encabeza(const Vector<TCampoPuntVol>& lista) const;

 private:
  // Page k holds kFilasPrimera << k rows, so a short log takes little and a long
  // one few pages, large enough for large pages.
  static constexpr uint64_t kFilasPrimera = 4096;
  TBloqueExtensiones() = default;
  ~TBloqueExtensiones();
  static int Pagina(uint64_t fila) { return std::bit_width(fila / kFilasPrimera + 1) - 1; }
  static uint64_t Inicio(int pagina) { return kFilasPrimera * ((uint64_t{1} << pagina) - 1); }
  const char* Fila(uint64_t fila) const {
    const int k = Pagina(fila);
    return paginas_[static_cast<size_t>(k)] + (fila - Inicio(k)) * static_cast<uint64_t>(ancho_);
  }
  size_t Bytes_Pagina(int pagina) const { return static_cast<size_t>((kFilasPrimera << pagina) * ancho_); }

  Vector<TCampoPuntVol> disposicion_;
  int ancho_ = 0;
  uint32_t hueco_ = 0;   // place in the table of live blocks
  uint64_t filas_ = 0;
  std::vector<char*> paginas_;  // owned
  std::atomic<int64_t> usos_{1};
};
