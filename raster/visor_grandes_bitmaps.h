#pragma once
// TVisorGrandesBitmaps: the root of the raster viewers. A viewer stands between
// an image file and everything that draws or samples it: the bitmap opened by
// kind (graphics/dib_format.h) keeps one as its reader and passes it every
// rectangle read, the questions for size, depth and palette, and the filter.
//
// What a subclass supplies:
// - Abre and Cierra (required): open the image, setting `width`, `height`
//   (negative: top-down rows) and what Bits_Pixel answers; close it.
// - Bits_Pixel (required).
// - Lee_Zona: the rectangle read; the root reads nothing (0).
// - Es_Pequena, Es_Teselado, Valor_Pixel, Color_Pixel: as the root answers
//   unless the image has better ways (a pyramid, a whole-image flag).
// - The map services (Tiene_Copyright to Escalas_Capas): none at the root; a
//   viewer over a decoder that offers them forwards them.
//
// Rectangles: a source rectangle is in image pixels, a destination rectangle
// in pixels of the target; both have their right and bottom edges outside, and
// rows are counted in memory order (on a bottom-up image, row 0 is the
// picture's last row), as the target bitmap is created with the image's row
// order.
//
// Pixel sampling (Color_Pixel_Params, Valor_Pixel) goes through a strip of
// about 128000 pixels read with the viewer's own Lee_Zona, so walking an
// image row by row costs one read per strip.
//
// Threads: one viewer's pixel sampling runs on one thread at a time; the tiled
// subclasses say which of their operations may run on reader threads.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "graphics/raster_reader.h"

class TDibIG;
class TFiltroDib;
class TPuntoCoord;

class TVisorGrandesBitmaps : public TVisorRaster {
 public:
  // An image below this many pixels on both sides is read whole.
  static constexpr int kLadoPequeno = 1100;
  // Pixels held by the sampling strip.
  static constexpr int kPixelesTira = 128000;

  TVisorGrandesBitmaps();
  ~TVisorGrandesBitmaps() override;

  // ---- What every viewer supplies ----
  virtual void Cierra() = 0;
  // Opens the image; false with the reason in `error`. `flag` 1 is the usual
  // open (subclasses may give other values a meaning of their own).
  virtual bool Abre(const char* fichero, DString& error, int flag) = 0;
  // Reads `origen` into the request's target (or draws it into its context)
  // at the size of `destino`; non-zero on success. A destination less than
  // one pixel wide answers 0.
  virtual int Lee_Zona(const RectI& origen, const RectI& destino, TParamsLeeRaster& peticion);
  // Whether the image may be read whole at once.
  virtual bool Es_Pequena() const;
  virtual bool Es_Teselado() const { return false; }
  virtual int Bits_Pixel() const = 0;

  // ---- Pixel sampling ----
  // The colour at (x, y); `reduccion` (source pixels per shown pixel) lets a
  // tiled viewer answer from a coarser level; the root ignores it.
  virtual TColorIG Color_Pixel(int x, int y, double reduccion);
  // The colour at (x, y) read with the caller's request (its monitor cancels).
  virtual TColorIG Color_Pixel_Params(int x, int y, TParamsLeeRaster& peticion);
  // The raw value (palette index, or the 16-bit word) at (x, y).
  virtual int Valor_Pixel(int x, int y, double reduccion);

  // ---- Filter ----
  // The filter applied to what the viewer produces (not owned; null: none).
  virtual TVisorGrandesBitmaps* Pon_Filtro(TFiltroDib* filtro);
  // The filter's settings changed: what was filtered is made again.
  virtual TVisorGrandesBitmaps* Filtro_Cambiado();
  TFiltroDib* Filtro() const { return filtro_; }

  // ---- Map services beyond the image (none at the root) ----
  // The copyright notice of the image.
  virtual bool Tiene_Copyright(DString& texto) { (void)texto; return false; }
  // The description of the place at a position: TVisorRaster::Geocodifica.
  // A query of three words, answered as the decoder defines.
  virtual int Consulta(std::intptr_t a, std::intptr_t b, std::intptr_t c) { (void)a, (void)b, (void)c; return 0; }
  // A route between two positions into `resultado` (the decoder's record).
  virtual int Calcula_Ruta(const TPuntoCoord& inicio, const TPuntoCoord& fin, void* resultado) {
    (void)inicio, (void)fin, (void)resultado;
    return 0;
  }
  // The state of a web map.
  virtual int Estado_Web(std::intptr_t a, std::intptr_t b) { (void)a, (void)b; return 0; }
  // The load state (0 to 1) and a text; false when the viewer has none.
  virtual bool Info_Carga(double& progreso, DString& texto) { (void)progreso, (void)texto; return false; }
  // The decoder's own list of level factors; false when it has none.
  virtual bool Escalas_Capas(std::vector<double>& escalas) { (void)escalas; return false; }

  // ---- The image loader's interface ----
  void Close() override { Cierra(); }
  bool Open(const char* path, DString& error, int flag) override { return Abre(path, error, flag); }
  // Never enlarged: a destination larger than the source reads at the
  // source's size.
  bool ReadRegion(const RectI& source, const RectI& destination, TParamsLeeRaster& params) override;
  bool ReadWhole() const override { return Es_Pequena(); }
  int BitsPerPixel() const override { return Bits_Pixel(); }
  void SetFilter(TFiltroDib* filter, void*) override { Pon_Filtro(filter); }

  // The rows of one sampling strip for this image width.
  static int FilasTira(int ancho);

 protected:
  // Drops the sampling strip (the image changed or closed).
  void OlvidaTira();

 private:
  // Reads the strip that holds row y; false when nothing could be read.
  bool CargaTira(int y, TParamsLeeRaster& peticion, bool conserva_ultima);
  TColorIG ColorTira(int x, int y) const;

  std::unique_ptr<TDibIG> tira_;
  RectI rect_tira_;  // image pixels the strip holds, bounds inclusive
  TFiltroDib* filtro_ = nullptr;
};
