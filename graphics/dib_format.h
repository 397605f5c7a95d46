#pragma once
// TDibIGformat: a bitmap opened from an image file of any supported kind. Small
// images are read whole into the bitmap; large ones keep a raster reader
// (graphics/raster_reader.h) that answers their size and depth and reads scaled
// regions on demand, while the bitmap holds no pixels.
//
// Kinds by extension: BMP and GIF (read here), RMAP and QDEM (the raster layer's
// readers), and whatever a raster plug-in opens. An "http://" or "https://"
// path is first downloaded into a private temporary folder (generated names,
// a size limit, certificates verified), opened from there and deleted.
#include <memory>

#include "core/dstring.h"
#include "graphics/dib.h"
#include "graphics/raster_reader.h"

class TDibIGformat : public TDibIG {
 public:
  TDibIGformat();
  ~TDibIGformat() override;

  // Opens a file or an http(s) URL; false with the reason in `error`, the
  // bitmap empty.
  bool Open(const char* path, DString& error, ReadProgress* progress = nullptr);
  // Reads `source` (image pixels) of a windowed image into params->target at
  // the size of `destination`; `source` comes back as (0, 0, width, height) of
  // the picture produced, which is never enlarged. Only one region read runs
  // at a time in the whole program; the others wait.
  int ReadRegion(const RectI& destination, RectI& source, TParamsLeeRaster* params) override;

  int GetWidth() const override;
  int GetHeight() const override;
  int GetBitsPerPixel() const override;
  int HasReader() const override { return reader_ != nullptr; }
  // The reader's place description at a position; false without a reader.
  bool Geocodifica(const TPuntoCoord& position, DString& text) { return reader_ && reader_->Geocodifica(position, text); }
  // Deletes the reader, then frees the bitmap.
  void Free() override;
  // With a reader, the filter goes to the reader, which applies it to what it
  // reads; without one nothing happens.
  void ApplyFilter(TFiltroDib& filter, const std::vector<const TDibIG*>* neighbours = nullptr) override;

 private:
  bool OpenLocal(const char* path, DString& error, ReadProgress* progress);
  bool OpenTiled(const char* path, DString& error, ReadProgress* progress);
  bool OpenPlugIn(const char* path, DString& error, ReadProgress* progress);
  bool FinishOpen(const char* path, DString& error, ReadProgress* progress);

  std::unique_ptr<TVisorRaster> reader_;
};

// Width, height and bits per pixel of an image file from its header: BMP files
// only; every other kind gives false.
bool Tamanyo_Imagen_Por_Extension(const char* path, int& width, int& height, int& bits);

// Where downloaded images come from: the certificate authorities trusted ("" =
// the system's) and the largest download accepted.
struct ImageDownloadOptions {
  DString ca_bundle;
  long long max_bytes = 64ll << 20;
};
void SetImageDownloadOptions(const ImageDownloadOptions& options);
