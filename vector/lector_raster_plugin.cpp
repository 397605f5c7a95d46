/*
 * Lets the raster opener and the map services work with files that plug-ins decode. A reader keeps
 * one raster_ record, which is filled when the image is opened, passed along with each region read
 * and given back on Close. Instala_Lectores_PlugIn hooks the plug-in list into the services; the
 * hooks ask the list when they are called, so plug-ins loaded after the installation count too.
 */
#include "vector/lector_raster_plugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "elements/tipos_fichero.h"
#include "graphics/dib.h"
#include "raster/contenedor_raster.h"
#include "raster/servicios_mapa.h"

TLectorRasterPlugIn::TLectorRasterPlugIn() : raster_(Nuevo_Raster_PlugIn()) {}

TLectorRasterPlugIn::~TLectorRasterPlugIn() { TLectorRasterPlugIn::Close(); }

// The destructor calls this even on a reader that was never opened; raster_ then still has plug-in
// index -1.
void TLectorRasterPlugIn::Close() {
  ListaPlugIns().Cierra_Raster(raster_);
  opened = false;
}

bool TLectorRasterPlugIn::Open(const char* path, DString& error, int) {
  if (opened) return true;
  // A fresh record, so nothing from an earlier or failed opening reaches the plug-in.
  raster_ = Nuevo_Raster_PlugIn();
  if (!ListaPlugIns().Abre_Raster(path, raster_, opciones_, error)) return false;
  // Width must be at least 1, but only a height of zero is refused: a negative one passes and is
  // kept as it is.
  if (raster_.ancho < 1 || raster_.alto == 0) {
    error = "The plug-in gave no size for the image";
    // The plug-in has already opened the image at this point, so it has to be released.
    Close();
    return false;
  }
  width = raster_.ancho;
  height = raster_.alto;
  opened = true;
  return true;
}

bool TLectorRasterPlugIn::ReadRegion(const RectI& source, const RectI& destination, TParamsLeeRaster& params) {
  if (params.target == nullptr || !opened) return false;
  // Never enlarged: the picture has the smaller of the two sizes.
  int ancho = std::min(destination.Width(), source.Width());
  // A source 1000 high for a destination 250 high is asked for at 250; one 100 high for 400 stays
  // at 100.
  int alto = std::min(destination.Height(), source.Height());
  if (ancho < 1 || alto < 1) return false;
  // Locked only when the plug-in is not concurrent, and then held until the function returns, so
  // the filter below runs under it too.
  std::unique_lock<std::mutex> uno_a_uno(lock_, std::defer_lock);
  if (opciones_.concurrent == 0) uno_a_uno.lock();
  double valor = -1.0;
  DString error;
  const bool ok = ListaPlugIns().AbreZona(raster_, source, &ancho, &alto, params.target, nullptr, error, &valor,
                                          nullptr, nullptr);
  if (!ok) {
    // Concurrent reads do not hold lock_ and may fail together, so the error text needs its own
    // lock.
    std::lock_guard<std::mutex> guarda(error_lock_);
    error_ = error;
    return false;
  }
  // The filter writes to a separate picture, swapped in only on result 1; otherwise the target
  // keeps the unfiltered one.
  if (filtro_ != nullptr && filtro_->Bits_Salida(*params.target) != 0) {
    TDibIG filtrada;
    if (filtro_->Aplica(*params.target, filtrada, nullptr) == 1) params.target->Swap(filtrada);
  }
  return true;
}

DString TLectorRasterPlugIn::ReadError() const {
  std::lock_guard<std::mutex> guarda(error_lock_);
  return error_;
}

namespace {

bool DecodificaJpegTesela(const std::uint8_t* datos, std::size_t largo, TDibIG& imagen, DString& error) {
  return ListaPlugIns().Abre_Jpeg_Memoria(datos, largo, imagen, error);
}

}  // namespace

namespace {

// Map files a plug-in reads as calibration files or elevation models.
TServiciosMapa Servicios_PlugIn() {
  TServiciosMapa s;
  s.admite_calibracion = [](const char* ruta) { return ListaPlugIns().Admite_Calibracion(ruta); };
  s.lee_calibracion = [](const char* ruta, DString& definicion, DString& error) {
    return ListaPlugIns().Lee_Calibracion(ruta, definicion, error);
  };
  s.admite_dem = [](const char* ruta) { return ListaPlugIns().Admite_DEM(ruta); };
  s.lee_dem = [](const char* ruta, DString& cabecera, DString& proyeccion, std::unique_ptr<uint8_t[]>& datos,
                 uint64_t& bytes, DString& error, bool con_datos, TMonitorProc* monitor) {
    void* bloque = nullptr;
    bytes = 0;
    const bool ok =
        ListaPlugIns().Lee_DEM(ruta, cabecera, proyeccion, &bloque, &bytes, error, con_datos, monitor);
    if (ok && bloque != nullptr && bytes > 0) {
      // The block is released with free, while datos uses delete[], so the bytes are copied
      // instead of handing the pointer over.
      datos.reset(new uint8_t[bytes]);
      std::memcpy(datos.get(), bloque, bytes);
    }
    // Reached on failure as well, so a block left by a failed read is also released; free accepts
    // null.
    std::free(bloque);
    if (!ok) bytes = 0;
    return ok;
  };
  return s;
}

}  // namespace

void Instala_Lectores_PlugIn() {
  InstallJpegTileDecoder(DecodificaJpegTesela);
  // Starts from the installed set, since building a new one would drop the other readers.
  TRasterReaders lectores = RasterReaders();
  lectores.plugin_accepts = [](const char* path) { return ListaPlugIns().Admite_Raster(path, false); };
  lectores.plugin_viewer = []() -> std::unique_ptr<TVisorRaster> { return std::make_unique<TLectorRasterPlugIn>(); };
  InstallRasterReaders(lectores);
  Instala_Servicios_Mapa(Servicios_PlugIn());
  Instala_Filtros_PlugIn([](TVecDatosSubtipo& lista, DString& filtro, ClasePlugIn clase) {
    const TListaMapasPlugIn& plugins = ListaPlugIns();
    switch (clase) {
      case kPlugInTracks: plugins.Filtros_Track(lista, filtro); break;
      case kPlugInMapas: plugins.Filtros_Calibracion(lista, filtro); break;
      case kPlugInBalizas: plugins.Filtros_Wpts(lista, filtro); break;
      // Only flagged raster types are offered here, though plugin_accepts above takes unflagged
      // ones too.
      case kPlugInRaster: plugins.Filtros_Raster(lista, filtro, true); break;
    }
  });
}
