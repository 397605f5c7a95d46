#pragma once
// TVisorPlugInRasters: the viewer of raster images that a plug-in decodes. It
// opens the image through the plug-in list and reads any zone by asking the
// plug-in for it at the size of the destination. Images the plug-in calls
// small are read whole by the image opener; the others zone by zone, through
// the tile cache when the plug-in's options for the image ask for it
// ("cache_it" with positive "cache_dx" and "cache_dy": Datos_Abrir then gives
// the tiling the cache is built from).
//
// While the image is open the viewer lends its plug-in a download service
// (vector/descarga_plugin.h) through the raster record.
//
// Threads: zone reads come from the owner's thread and from the tile cache's
// reader threads; they run one at a time, on the viewer's lock, unless the
// plug-in declares the image concurrent (option "concurrent" non-zero).
#include <memory>
#include <mutex>
#include <vector>

#include "raster/visor_grandes_bitmaps.h"
#include "vector/lista_plugins.h"

class TServicioDescargaHost;

class TVisorPlugInRasters : public TVisorGrandesBitmaps {
 public:
  TVisorPlugInRasters();
  ~TVisorPlugInRasters() override;

  // Closes the image in its plug-in and takes the download service back.
  void Cierra() override;
  // Opens once; a second call on an opened viewer answers true at once.
  bool Abre(const char* fichero, DString& error, int flag) override;
  // The plug-in's picture of `origen` at the size of `destino` into the
  // request's target (the destination's position is not used). 0 with the
  // reason in the request's text on failure.
  int Lee_Zona(const RectI& origen, const RectI& destino, TParamsLeeRaster& peticion) override;
  bool Es_Pequena() const override { return raster_.pequena != 0; }
  bool Es_Teselado() const override { return false; }
  int Bits_Pixel() const override { return raster_.bits_pixel; }
  bool Datos_Abrir(TDatosTeselado& teselado) override;
  DString ReadError() const override;

  // The option "copyright"; `texto` is emptied.
  bool Tiene_Copyright(DString& texto) override;
  bool Geocodifica(const TPuntoCoord& posicion, DString& texto) override;
  int Consulta(std::intptr_t a, std::intptr_t b, std::intptr_t c) override;
  // `resultado` is a DString that receives the route text.
  int Calcula_Ruta(const TPuntoCoord& inicio, const TPuntoCoord& fin, void* resultado) override;
  // Appends the option "layer_scales"; false when it is empty.
  bool Escalas_Capas(std::vector<double>& escalas) override;

  const OpcionesMapaPlugIn& Opciones() const { return opciones_; }
  const plugin_abi::TRasterPlugIn& Raster() const { return raster_; }
  // The download service while the image is open (null when closed).
  TServicioDescargaHost* Descarga() const { return descarga_.get(); }

 private:
  plugin_abi::TRasterPlugIn raster_;
  OpcionesMapaPlugIn opciones_;
  std::mutex cerrojo_;
  std::unique_ptr<TServicioDescargaHost> descarga_;
  mutable std::mutex cerrojo_error_;
  DString error_;
};

// Makes the image opener take the raster types of the loaded plug-ins (the
// other readers stay as installed), the JPEG tiles of tiled files go to the
// plug-in that reads JPEG from memory, and the file dialogs offer the
// plug-ins' types.
void Instala_Lectores_PlugIn();
