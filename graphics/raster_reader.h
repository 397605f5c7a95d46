#pragma once
// The raster-reader interface: what the image code needs of the raster viewers
// of the raster-map layer (the reader of the program's own tiled files, the
// tiled reader over the tile cache, the reader of plug-in rasters), and the
// parameters of one region read. The raster layer installs its readers at
// start-up (InstallRasterReaders); until then only BMP and GIF files open.
#include <functional>
#include <memory>

#include "core/color.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "geodesy/puntos.h"

class TDibIG;
class TFiltroDib;
struct ReadProgress;

// One region read: the bitmap that receives it, the progress record, the scale
// and the map colour.
struct TParamsLeeRaster {
  TDibIG* target = nullptr;
  ReadProgress* progress = nullptr;
  double scale = 1.0;
  const TColorIG* map_colour = nullptr;
  bool multithread = true;
};

// How a plug-in raster is tiled (its tiling data).
struct TDatosTeselado {
  int width = 0, height = 0;
  int tile_width = 0, tile_height = 0;
  int flags = 0;
  double scale = 0.5;
};

// A raster viewer. Rectangles have their right and bottom edges outside.
class TVisorRaster {
 public:
  virtual ~TVisorRaster() = default;
  virtual void Close() = 0;
  // Opens the file (`flag` 1: the usual open); false with a text in `error`.
  virtual bool Open(const char* path, DString& error, int flag) = 0;
  // Reads `source` (image pixels) into params.target, created at the size of
  // `destination`, or of `source` when that is smaller (never enlarged).
  virtual bool ReadRegion(const RectI& source, const RectI& destination, TParamsLeeRaster& params) = 0;
  // Whether the image is small enough to be read at once.
  virtual bool ReadWhole() const = 0;
  virtual int BitsPerPixel() const = 0;
  // The filter applied to what the reader produces (null: none).
  virtual void SetFilter(TFiltroDib* filter, void* context) = 0;
  // The tiling of a plug-in raster; false when it offers no tiles.
  virtual bool Datos_Abrir(TDatosTeselado&) { return false; }
  // The place description at a position (current datum), from the service
  // behind the raster (a web map's place names); false when it offers none.
  virtual bool Geocodifica(const TPuntoCoord&, DString&) { return false; }
  // Why the last region read failed; empty when the reader does not say.
  virtual DString ReadError() const { return DString(); }

  int width = 0;
  int height = 0;
  bool opened = false;
};

// The readers the raster and plug-in layers provide; an empty one is missing.
struct TRasterReaders {
  // The reader of the program's own tiled files (RMAP and QDEM).
  std::function<std::unique_ptr<TVisorRaster>()> own_tiled;
  // The tiled reader over the tile cache that takes over an opened reader's
  // decoder (it closes that reader).
  std::function<std::unique_ptr<TVisorRaster>(std::unique_ptr<TVisorRaster> inner)> cached;
  // Whether a loaded plug-in opens the path's extension as a raster image.
  std::function<bool(const char* path)> plugin_accepts;
  std::function<std::unique_ptr<TVisorRaster>()> plugin_viewer;
};

// Installs the readers (all missing by default: no plug-in takes any file).
void InstallRasterReaders(const TRasterReaders& readers);
const TRasterReaders& RasterReaders();
