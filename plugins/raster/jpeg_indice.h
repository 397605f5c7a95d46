#pragma once
// The index of a JPEG's scan, built by a pass over the file, so a zone
// of a large image is decoded from its own rows of blocks instead of from the
// top of the file: a baseline scan has no place to start in its middle, as its
// codes run on across rows of blocks and each block's DC value follows the
// one before. The index keeps where each row of blocks (MCU row) begins, to
// the bit, and the DC values carried into it; from it a short JPEG of some
// rows is made in memory that the library decodes as any other: the file's
// own header (the height changed), one flat row of blocks whose DC steps
// bring the values carried into the first row taken, then that row's codes
// and those after it, copied bit for bit.
//
// A row's codes must all be decoded to reach its last blocks, so the index
// also keeps where each stretch of a row begins: a zone narrower than the
// image is made of its own stretches of each row, each row led by a flat
// unit of blocks (or a few, where the tables lack the codes of large steps)
// whose DC steps bring the values carried into its first stretch, and the
// decoder reads only those: a tile of a wide map about its own share of the
// codes instead of its whole rows'.
//
// The scan is indexed only as deep as the zones asked for so far need: a zone
// at the top of a large image reads its own rows of the file, not the whole
// scan, and a deeper zone extends the index from its last mark.
//
// Only a single interleaved baseline (or extended 8-bit) Huffman scan without
// restart markers is indexed; progressive and arithmetic files, or a damaged
// scan, give no index (or none past the damage) and are decoded from the top
// as before.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace jpeg_indice {

// A place in the scan: the byte holding its first bit, that bit (0 the
// highest), and each component's DC value carried into it.
struct Marca {
  long long byte = 0;
  int bit = 0;
  int dc[4] = {0, 0, 0, 0};
};

// A table's code for each symbol (length 0: the table lacks it).
struct Codigos {
  uint16_t codigo[256] = {};
  uint8_t largo[256] = {};
};

// The scan's decoding tables, kept to index further.
struct Tablas;

struct Indice {
  std::vector<uint8_t> cabecera;  // from the start of the file to the end of the scan's header
  size_t pos_alto = 0;            // where the frame's height lies in it (the width follows)
  int alto = 0, ancho = 0;        // the image's size
  int alto_mcu = 8;               // image rows in a row of blocks
  int ancho_mcu = 8;              // image columns in a unit of blocks
  int mcus_fila = 0;              // units of blocks (MCUs) in a row
  int mcus_tramo = 0;             // units in a stretch of a row
  int tramos = 0;                 // stretches in a row, the last perhaps shorter
  int componentes = 0;            // in the scan's order, each with its
  int bloques[4] = {};            // blocks in a unit,
  int tabla_dc[4] = {}, tabla_ac[4] = {};  // and its tables
  Codigos dc[4], ac[4];
  // Where each stretch of each row begins (row r's stretch t at
  // r * tramos + t, so r * tramos + tramos is where the row ends), and one at
  // the end of the scan: sized for the whole scan when the header is read,
  // the first `listas` set. Marks once set do not change, so zones read them
  // while the index is extended past them.
  std::vector<Marca> marcas;
  std::atomic<size_t> listas{0};
  bool fallido = false;  // the scan is damaged past the marks set
  std::shared_ptr<const Tablas> tablas;

  int Filas() const { return tramos > 0 ? static_cast<int>(marcas.size() - 1) / tramos : 0; }
  // Whether the rows of blocks above `filas` are indexed, with where the
  // last of them ends.
  bool Indexadas(int filas) const {
    return listas.load(std::memory_order_acquire) > static_cast<size_t>(filas) * static_cast<size_t>(tramos);
  }
};

// Reads the file's header into the index, its scan not yet indexed; false
// when the file is not of the kind indexed.
bool Abre(std::FILE* f, Indice* indice);

// Indexes the scan on from its last mark until the rows of blocks above
// `filas` are indexed; false when the scan is damaged before (the index is
// then not extended again). Not to be called by two threads at once; zones
// may read the marks already set meanwhile.
bool Extiende(std::FILE* f, Indice* indice, int filas);

// Where the image's pixel (0, 0) lies in a JPEG made by Extrae.
struct Desplazamiento {
  int columnas = 0, filas = 0;
};

// A JPEG in memory of the rows of blocks `a` to `b` (indexed), after one flat
// row of blocks when `a` > 0, of stretches `t0` to `t1` (exclusive) of each
// row; when those are not the whole row, each row is led by a flat unit of
// blocks. The image's column x and row y are the JPEG's column x + d.columnas
// and row y + d.filas. False when it cannot be made (a read failed, or the
// file's tables lack a code a flat unit needs).
bool Extrae(std::FILE* f, const Indice& indice, int a, int b, int t0, int t1, std::vector<uint8_t>* salida,
            Desplazamiento* d);

}  // namespace jpeg_indice
