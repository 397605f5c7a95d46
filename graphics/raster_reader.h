#pragma once
// The raster-reader interface: what the image code needs of the raster viewers
// of the raster-map layer (the reader of the program's own tiled files, the
// tiled reader over the tile cache, the reader of plug-in rasters), and the
// parameters of one region read. The raster layer installs its readers at
// start-up (InstallRasterReaders); until then only BMP and GIF files open.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/color.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "core/vectores.h"
#include "geodesy/puntos.h"

class TDibIG;
class TFiltroDib;
class IDC;
class TMonitorProc;
class TMatriz3;
struct ReadProgress;

// One region read (what the raster viewers take and fill). Everything but
// `text` is borrowed from the caller. The fields marked "result" are written by
// the read.
struct TParamsLeeRaster {
  // Called by a threaded tile read when it starts and when it ends, both times
  // with -1; on a reader thread, so it must only post.
  struct Listener {
    void (*function)(std::intptr_t context, float value) = nullptr;
    std::intptr_t context = 0;
  };
  // Given a point of the source image (pixels), the output point and its scale.
  struct PointCallback {
    bool (*function)(std::intptr_t context, const vector2D& source, vector2D& output, double& scale) = nullptr;
    std::intptr_t context = 0;
  };

  // The bitmap that receives the picture; the read creates its pixels when it
  // paints the first tile.
  TDibIG* target = nullptr;
  ReadProgress* progress = nullptr;
  double scale = 1.0;
  const TColorIG* map_colour = nullptr;
  // True: tiles missing from the cache are queued for reader threads and the
  // read returns at once with stand-ins; false: the read waits for every tile.
  bool multithread = true;

  // When set, tiles are drawn straight into this context instead of `target`.
  IDC* dc = nullptr;
  // Progress and cancel of the read; null: none.
  TMonitorProc* monitor = nullptr;
  Listener listener;
  // This colour is not drawn; null: opaque.
  const TColorIG* transparent = nullptr;
  // Result: the error text, or the status text of a loading tile.
  DString text;
  // Result: the mean load progress of the zone's tiles, 1 when all are loaded.
  double load_progress = 1.0;
  // Result: 0 nothing painted, 1 painted into `target`, 2 drawn into `dc`.
  int result_kind = 0;
  // Result: the number the decoder reported with its last zone; -1 none.
  double decoder_value = -1.0;
  // Draw progress bars over tiles that are still loading.
  bool bars = true;
  // A plug-in zone read keeps the file it produced under this path (null: no),
  // and says so in `saved` (result).
  DString* save_as = nullptr;
  bool saved = false;
  // Tiles missing from the cache are neither created nor read.
  bool find_only = false;
  // Each tile is drawn turned by `angle` (radians) and scaled about the point
  // that `point_callback` gives for the tile's centre; `tile_scale` is the
  // scale used for the last tile (result).
  bool centre_transform = false;
  double angle = 0.0;
  double tile_scale = 1.0;
  // When set, tiles are drawn through it, from source-image pixels to
  // context pixels.
  const TMatriz3* matrix = nullptr;
  PointCallback point_callback;
};

// How a plug-in raster is tiled (its tiling data): the tile cache it is
// shown through is built from these.
struct TDatosTeselado {
  int width = 0, height = 0;
  int tile_width = 0, tile_height = 0;
  int flags = 0;
  double scale = 0.5;       // the level bias
  bool threads = true;      // tiles are read by reader threads
  bool bars = true;         // progress bars over loading tiles
  bool clip = false;        // the image's border is cut
  int thread_limit = 0;     // reads of this image at once; 0: the shared reader
};

// A raster viewer. Rectangles have their right and bottom edges outside.
class TVisorRaster {
 public:
  virtual ~TVisorRaster() = default;
  virtual void Close() = 0;
  // Opens the file (`flag` 1: the usual open); false with a text in `error`.
  virtual bool Open(const char* path, DString& error, int flag) = 0;
  // Reads `source` (image pixels) into params.target, created at the size of
  // `destination`, or of `source` when that is smaller (never enlarged); a
  // tiled reader given params.dc draws into it at the size of `destination`.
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
