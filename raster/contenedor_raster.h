#pragma once
// TContenedorRaster: the reader of the program's own tiled raster files (maps,
// extension "rmap"; elevation models, extension "qdem"), format versions 4 to 8.
//
// A file holds one image as a pyramid of levels, finest first, each cut into
// tiles; a tile is a zlib stream of padded bitmap rows (optionally with the
// file's byte-order exchange applied), a JPEG image, or empty. An optional extra
// data section carries a text (the map's calibration or the elevation header).
//
// Opening reads the file header, the list of level positions and the header
// of the full-resolution level, which must hold the image's sides in the
// image's tiles (a tile side larger than the image is taken as the image's;
// one beyond 4096 pixels is refused). Any other level's header is read the
// first time it is asked for and must be the image halved as often as its
// place says; tiles are read one at a time through the level's tile table. Every count, size and length the file
// gives is checked against the image, the tile and the bytes that remain before
// anything is allocated or read, so a damaged file gives an error text.
//
// Threads: Abre, Cierra and the destructor belong to the owner and must not run
// while another thread reads. Between them, LeeNivel, Nivel, Vacia, LeeCelda
// and Lee_Extra may be called from any thread: they meet at the file lock,
// which serialises every positioning and reading of the file; a tile's bytes
// are decoded after it is released, so several threads decode at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/dstring.h"
#include "graphics/dib.h"
#include "services/fichero.h"

// Decodes a JPEG image held in memory (`data`, `length` bytes) into `out`;
// false with a text in `error`. Installed by the JPEG decoder at start-up.
using DecodificadorJpegMemoria = bool (*)(const std::uint8_t* data, std::size_t length, TDibIG& out,
                                          DString& error);
// Installs the decoder of JPEG tiles (null: none, JPEG tiles then fail with a
// text). Safe from any thread; readers use the decoder installed when they
// reach a JPEG tile.
void InstallJpegTileDecoder(DecodificadorJpegMemoria decoder);

// One level of the pyramid. Its exponent is its place in the file's list of
// level positions (absent levels counted); its pixels are 2^exponent times
// coarser than the full image.
struct NivelContenedor {
  std::int64_t offset_cabecera = 0;  // file position of the level header
  std::int64_t offset_tabla = 0;     // position of the tile table; 0 until the header is read
  int exponente = 0;
  double factor = 1.0;               // 2^exponente
  // From the level header, once read (ancho -1 before).
  int ancho = -1;
  int alto = 0;                      // negative: top-down rows
  int columnas = 0;
  int filas = 0;
  bool Leida() const { return ancho > 0; }
};

class TContenedorRaster {
 public:
  // What reading one tile gave.
  enum class Celda {
    kCargada,  // the tile's pixels are in the bitmap
    kVacia,    // the file holds no data there (no error)
    kError,    // damaged or undecodable tile; the text says why
  };

  TContenedorRaster() = default;
  ~TContenedorRaster();
  TContenedorRaster(const TContenedorRaster&) = delete;
  TContenedorRaster& operator=(const TContenedorRaster&) = delete;

  // Opens the file and reads its header and level positions. Without
  // `solo_lectura` the file is opened for reading and writing when it can be.
  // False with the reason in `error`: the reader is then closed, unless it
  // was open already ("File already opened!"), when it stays as it was.
  bool Abre(const char* ruta, DString& error, bool solo_lectura = true);
  // Closes the file and forgets the header, palette and levels.
  void Cierra();
  bool Abierto() const { return fichero_.Esta_Abierto(); }

  // The present levels in the file's order (finest first). The list is fixed
  // while the file is open; use Nivel for a level's header fields.
  std::size_t NumNiveles() const { return niveles_.size(); }
  // Reads the level's header when it has not been read; false with a text.
  bool LeeNivel(std::size_t nivel, DString& error);
  // A copy of the level as it stands (the header fields once read).
  NivelContenedor Nivel(std::size_t nivel) const;
  // Forgets the level's header (it is read again when next needed).
  void Vacia(std::size_t nivel);

  // Reads the tile at (columna, fila) of the level into `celda`, reading the
  // level header first when needed. The bitmap has the file's depth and
  // palette and the tile's own size; for kVacia and kError it is left empty.
  Celda LeeCelda(std::size_t nivel, int columna, int fila, TDibIG& celda, DString& error);

  // The text of the extra data section; false with a text when there is none
  // or it is damaged.
  bool Lee_Extra(DString& texto, DString& error);

  // Whether the image is read whole: not an elevation file, both sides below 1100.
  bool Es_Pequena() const;

  // Header fields (valid while open).
  int version = 0;
  int ancho = 0;
  int alto = 0;  // negative: top-down rows
  int bits_pixel = 0;
  int ancho_celda = 128;
  int alto_celda = 128;
  std::int64_t offset_extra = 0;
  std::vector<RGBQuadIG> paleta;
  // Set for an old elevation file whose rows run top-down although its heights
  // are positive: every height is then kept negative.
  bool invertido = false;
  bool solo_lectura = true;
  const DString& Ruta() const { return ruta_; }

 private:
  bool LeeCabecera(DString& error);
  bool LeeNivelBloqueado(NivelContenedor& n, DString& error);
  // A tile's stored bytes, read under the file lock and decoded without it.
  struct Trozo {
    std::int32_t tipo = 0, ancho = 0, alto = 0;
    std::int64_t largo = 0;
    std::unique_ptr<std::uint8_t[]> datos;
  };
  Celda LeeTrozo(std::size_t nivel, int columna, int fila, Trozo& t, DString& error);
  bool LeeComprimida(std::int64_t offset, const unsigned char* cabecera, std::int64_t leidos, Trozo& t,
                     DString& error);
  bool LeeJpeg(std::int64_t offset, const unsigned char* cabecera, std::int64_t leidos, Trozo& t, DString& error);
  Celda Inflada(const Trozo& t, TDibIG& celda, DString& error) const;
  Celda Jpeg(const Trozo& t, TDibIG& celda, DString& error) const;
  std::int64_t Quedan();

  TFicheroQJX fichero_;
  DString ruta_;
  std::int64_t tamano_ = 0;
  std::vector<NivelContenedor> niveles_;
  mutable std::mutex cerrojo_;  // the file lock
};
