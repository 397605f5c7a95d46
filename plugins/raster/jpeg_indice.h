#pragma once
// The index of a JPEG's scan, built once by a pass over the file, so a zone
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
// Only a single interleaved baseline (or extended 8-bit) Huffman scan without
// restart markers is indexed; progressive and arithmetic files, or a damaged
// scan, give no index and are decoded from the top as before.
#include <cstdint>
#include <cstdio>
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

struct Indice {
  std::vector<uint8_t> cabecera;  // from the start of the file to the end of the scan's header
  size_t pos_alto = 0;            // where the frame's height lies in it
  int alto = 0;                   // the image's height
  int alto_mcu = 8;               // image rows in a row of blocks
  int mcus_fila = 0;              // units of blocks (MCUs) in a row
  int componentes = 0;            // in the scan's order, each with its
  int bloques[4] = {};            // blocks in a unit,
  int tabla_dc[4] = {}, tabla_ac[4] = {};  // and its tables
  Codigos dc[4], ac[4];
  std::vector<Marca> filas;  // one per row of blocks, and one at the end of the scan
};

// Reads the whole file into the index; false when the file is not of the kind
// indexed or its scan is damaged (the index is then not used).
bool Construye(std::FILE* f, Indice* indice);

// A JPEG in memory of the rows of blocks `a` to `b` (a >= 1), after one flat
// row of blocks; false when it cannot be made (a read failed, or the file's
// tables lack a code the flat row needs).
bool Extrae(std::FILE* f, const Indice& indice, int a, int b, std::vector<uint8_t>* salida);

}  // namespace jpeg_indice
