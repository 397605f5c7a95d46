#pragma once
// TLectorRasterPlugIn: the raster reader of images that a plug-in decodes. It
// opens the image through the plug-in list and reads any region by asking the
// plug-in for that zone at the size wanted. Images the plug-in calls small are
// read whole at once by the image opener; the others region by region.
//
// Threads: region reads of one image run one at a time unless the image's
// plug-in declares itself concurrent (option "concurrent").
#include <mutex>

#include "graphics/raster_reader.h"
#include "vector/lista_plugins.h"

class TLectorRasterPlugIn : public TVisorRaster {
 public:
  TLectorRasterPlugIn();
  ~TLectorRasterPlugIn() override;

  void Close() override;
  // Opens once; a second call on an opened reader answers true at once.
  bool Open(const char* path, DString& error, int flag) override;
  bool ReadRegion(const RectI& source, const RectI& destination, TParamsLeeRaster& params) override;
  bool ReadWhole() const override { return raster_.pequena != 0; }
  int BitsPerPixel() const override { return raster_.bits_pixel; }
  void SetFilter(TFiltroDib* filter, void*) override { filtro_ = filter; }

  DString ReadError() const override;

  const OpcionesMapaPlugIn& Opciones() const { return opciones_; }

 private:
  plugin_abi::TRasterPlugIn raster_;
  OpcionesMapaPlugIn opciones_;
  std::mutex lock_;
  TFiltroDib* filtro_ = nullptr;
  mutable std::mutex error_lock_;
  DString error_;
};

// Makes the image opener take the raster types of the loaded plug-ins (the
// other readers stay as installed), the JPEG tiles of tiled files go to the
// plug-in that reads JPEG from memory, and the file dialogs offer the
// plug-ins' types.
void Instala_Lectores_PlugIn();
