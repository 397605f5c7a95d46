/*
 * Shows images read by plug-ins as raster maps, and registers the plug-ins' readers with the rest
 * of the program. A viewer owns one raster_ record that its plug-in calls share: Abre has it
 * filled, Lee_Zona draws from it into the caller's bitmap, and Cierra gives it back.
 * Instala_Lectores_PlugIn connects the viewer, the JPEG tile decoder, the calibration and
 * elevation readers and the file filters.
 */
#include "vector/visor_plugin_rasters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "elements/tipos_fichero.h"
#include "geodesy/puntos.h"
#include "graphics/dib.h"
#include "raster/contenedor_raster.h"
#include "raster/servicios_mapa.h"
#include "vector/descarga_plugin.h"

TVisorPlugInRasters::TVisorPlugInRasters() : raster_(Nuevo_Raster_PlugIn()) {}

TVisorPlugInRasters::~TVisorPlugInRasters() { TVisorPlugInRasters::Cierra(); }

void TVisorPlugInRasters::Cierra() {
  // The plug-in closes first, while the download service still exists; then the record's pointer
  // to it is cleared before the service is destroyed.
  ListaPlugIns().Cierra_Raster(raster_);
  raster_.descarga = nullptr;
  descarga_.reset();
  OlvidaTira();
  opened = false;
}

bool TVisorPlugInRasters::Abre(const char* fichero, DString& error, int) {
  // An open viewer keeps its image and ignores the new name; Cierra has to come first to change
  // files.
  if (opened) return true;
  raster_.bits_pixel = 0;
  // Set up before the opening call, so that the plug-in finds the service in the record from the
  // start.
  descarga_ = std::make_unique<TServicioDescargaHost>(raster_);
  raster_.descarga = descarga_->Record();
  if (!ListaPlugIns().Abre_Raster(fichero, raster_, opciones_, error)) return false;
  // Only a zero height is refused: 800 x -600 passes, and height then keeps the minus sign.
  if (raster_.ancho < 1 || raster_.alto == 0) {
    error = "The plug-in gave no size for the image";
    Cierra();
    return false;
  }
  width = raster_.ancho;
  height = raster_.alto;
  opened = true;
  return true;
}

int TVisorPlugInRasters::Lee_Zona(const RectI& origen, const RectI& destino, TParamsLeeRaster& p) {
  if (p.target == nullptr) {
    p.text = "params.dib==NULL !";
    return 0;
  }
  if (!opened) return 0;
  // Local copies, because the plug-in call receives their addresses and may change them.
  int ancho = destino.Width(), alto = destino.Height();
  if (ancho < 1 || alto < 1) return 0;
  bool ok;
  {
    // The lock is taken only if the plug-in does not declare concurrent reading. It ends with this
    // block, so the filter below runs outside it.
    std::unique_lock<std::mutex> uno_a_uno(cerrojo_, std::defer_lock);
    if (opciones_.concurrent == 0) uno_a_uno.lock();
    ok = ListaPlugIns().AbreZona(raster_, origen, &ancho, &alto, p.target, p.monitor, p.text, &p.decoder_value,
                                 p.save_as != nullptr ? p.save_as->Text() : nullptr, &p.saved);
  }
  if (!ok) {
    // A mutex of its own lets ReadError answer without waiting for a zone being read; the latest
    // failure's text is the one kept.
    std::lock_guard<std::mutex> guarda(cerrojo_error_);
    error_ = p.text;
    return 0;
  }
  // Zero output bits mean the filter does not apply to this bitmap. The result goes to a second
  // bitmap and is swapped in only on success; otherwise the unfiltered image stands and the read
  // still succeeds.
  if (TFiltroDib* filtro = Filtro(); filtro != nullptr && filtro->Bits_Salida(*p.target) != 0) {
    TDibIG filtrada;
    if (filtro->Aplica(*p.target, filtrada, nullptr) == 1) p.target->Swap(filtrada);
  }
  p.result_kind = 1;
  return 1;
}

bool TVisorPlugInRasters::Datos_Abrir(TDatosTeselado& t) {
  // Tiles need a size: an image that asks for the cache without one is read
  // zone by zone.
  if (!opened || opciones_.cache_it == 0 || opciones_.cache_dx < 1 || opciones_.cache_dy < 1) return false;
  t.width = width;
  t.height = height;
  t.tile_width = opciones_.cache_dx;
  t.tile_height = opciones_.cache_dy;
  t.scale = opciones_.cache_quality;
  t.threads = opciones_.cache_multithread != 0;
  t.bars = opciones_.barritas != 0;
  t.clip = opciones_.cutsburder != 0;
  t.thread_limit = opciones_.concurrent;
  return true;
}

DString TVisorPlugInRasters::ReadError() const {
  std::lock_guard<std::mutex> guarda(cerrojo_error_);
  return error_;
}

bool TVisorPlugInRasters::Tiene_Copyright(DString& texto) {
  texto.Clear();
  return opciones_.copyright != 0;
}

bool TVisorPlugInRasters::Geocodifica(const TPuntoCoord& posicion, DString& texto) {
  return ListaPlugIns().Coords_a_Geocode(&raster_, posicion, 0, 0, texto);
}

int TVisorPlugInRasters::Consulta(std::intptr_t a, std::intptr_t b, std::intptr_t) {
  return ListaPlugIns().Consulta_Raster(&raster_, static_cast<int>(a), static_cast<int>(b));
}

int TVisorPlugInRasters::Calcula_Ruta(const TPuntoCoord& inicio, const TPuntoCoord& fin, void* resultado) {
  if (resultado == nullptr) return 0;
  TPuntoGrados a, b;
  inicio.A_Grados(a);
  fin.A_Grados(b);
  // The caller must pass the address of a DString, since the untyped pointer is cast without a
  // check.
  return ListaPlugIns().Calcula_Ruta(&raster_, a, b, *static_cast<DString*>(resultado));
}

bool TVisorPlugInRasters::Escalas_Capas(std::vector<double>& escalas) {
  if (opciones_.layer_scales.Count() == 0) return false;
  // Appended after whatever the list already holds.
  for (int i = 0; i < opciones_.layer_scales.Count(); ++i) escalas.push_back(opciones_.layer_scales[i]);
  return true;
}

namespace {

bool DecodificaJpegTesela(const std::uint8_t* datos, std::size_t largo, TDibIG& imagen, DString& error) {
  return ListaPlugIns().Abre_Jpeg_Memoria(datos, largo, imagen, error);
}

// Map files a plug-in reads as calibration files or elevation models.
TServiciosMapa Servicios_PlugIn() {
  TServiciosMapa s;
  s.lee_calibracion = [](const char* ruta, DString& definicion, DString& error) {
    return ListaPlugIns().Lee_Calibracion(ruta, definicion, error);
  };
  s.lee_dem = [](const char* ruta, DString& cabecera, DString& proyeccion, std::unique_ptr<uint8_t[]>& datos,
                 uint64_t& bytes, DString& error, bool con_datos, TMonitorProc* monitor) {
    void* bloque = nullptr;
    bytes = 0;
    const bool ok =
        ListaPlugIns().Lee_DEM(ruta, cabecera, proyeccion, &bloque, &bytes, error, con_datos, monitor);
    if (ok && bloque != nullptr && bytes > 0) {
      // Copied because the plug-in's block is released with free, while the caller's unique_ptr
      // uses delete[].
      datos.reset(new uint8_t[bytes]);
      std::memcpy(datos.get(), bloque, bytes);
    }
    // Reached on success and failure alike; free accepts the null of a call that gave no block.
    std::free(bloque);
    if (!ok) bytes = 0;
    return ok;
  };
  return s;
}

}  // namespace

void Instala_Lectores_PlugIn() {
  Registra_Formatos_PlugIn();
  InstallJpegTileDecoder(DecodificaJpegTesela);
  // Starts from the readers already installed and changes just the two plug-in entries, so the
  // others survive the reinstallation.
  TRasterReaders lectores = RasterReaders();
  lectores.plugin_accepts = [](const char* path) { return Es_Formato(path, TFormato::kPlugInImagen); };
  lectores.plugin_viewer = []() -> std::unique_ptr<TVisorRaster> { return std::make_unique<TVisorPlugInRasters>(); };
  InstallRasterReaders(lectores);
  Instala_Servicios_Mapa(Servicios_PlugIn());
  Instala_Filtros_PlugIn([](TVecDatosSubtipo& lista, DString& filtro, ClasePlugIn clase) {
    const TListaMapasPlugIn& plugins = ListaPlugIns();
    // A class without a case here leaves the list and the filter as they came.
    switch (clase) {
      case kPlugInTracks: plugins.Filtros_Track(lista, filtro); break;
      case kPlugInMapas: plugins.Filtros_Calibracion(lista, filtro); break;
      case kPlugInBalizas: plugins.Filtros_Wpts(lista, filtro); break;
      case kPlugInRaster: plugins.Filtros_Raster(lista, filtro, true); break;
    }
  });
}
