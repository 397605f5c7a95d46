#pragma once
// TListaMapasPlugIn: the loaded plug-in libraries, one list per process
// (ListaPlugIns()). Plug-ins are addressed by their index in the list. Start-up
// loads every "TarvoPlugIn_*.so" of the plug-in folders in name order, each load
// written to the program log; afterwards the list is only read.
//
// Every call into a plug-in goes through one operation here: it picks the
// plug-in (by the file's extension and the wanted kind, or by the index kept in
// an open record), checks the entry point, lends the call its records, guards
// it against exceptions and turns the outcome into a result and an error text.
//
// Threads: loading on the user-interface thread; the queries and operations
// take no lock (zone reads come from reader threads, serialised by the reader
// of each image unless its plug-in declares itself concurrent).
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "elements/elemento_gps.h"
#include "services/formatos_fichero.h"
#include "vector/formato_plugin.h"

class TDibIG;
class TMonitorProc;
class TPuntoCoord;
class TPuntoGrados;
class TVecDatosSubtipo;

// The per-map options a raster plug-in gives with its option text.
struct OpcionesMapaPlugIn {
  uint8_t constant_palete = 1;
  uint8_t cache_it = 0;
  int32_t cache_dx = 0;
  int32_t cache_dy = 0;
  double cache_quality = 0.5;
  uint8_t cache_multithread = 0;
  int32_t concurrent = 0;
  Vector<double> layer_scales{10, 10};
  uint8_t barritas = 1;
  uint8_t cutsburder = 0;
  uint8_t cache_disk = 0;
  uint8_t copyright = 0;

  // Reads "key=value" lines (CR or LF ends a line; keys compared exactly);
  // an empty text changes nothing, unknown keys are ignored.
  void Lee(const DString& texto);
};

// Registers the formats the loaded plug-ins read in the registry of formats
// (services/formatos_fichero.h), each known by the plug-ins' own check; once
// is enough (the checks ask the list as it is at the time).
void Registra_Formatos_PlugIn();

class TListaMapasPlugIn : public TElementoGPS {
 public:
  // Largest image a plug-in may have the program make for one zone.
  static constexpr int kLadoMaximo = 32768;
  static constexpr int64_t kPixelesMaximos = int64_t(1) << 28;

  TListaMapasPlugIn();
  ~TListaMapasPlugIn() override;

  // ---- Loading ----
  // Empties the list and loads the plug-ins of the program's plug-in folders
  // (platform::PlugInFolders); `error` gets one line per refused library.
  void Carga_PlugIns(DString& error);
  // The same from the folders given (absolute 8-bit paths).
  void Carga_PlugIns(const std::vector<std::string>& carpetas, DString& error);
  // Loads one library; its index, or -1 with the reason in `error`.
  int Carga_PlugIn(const char* path, DString& error);
  void Vacia() override;

  int Numero() const { return plugins_.Count(); }
  TFormatMapaPlugIn* PlugIn(int indice) const;

  // ---- Queries by extension (only the file's extension counts, any case) ----
  // The first plug-in in list order with a type of that kind for the file; -1
  // when none. With `marcado`, only the first raster type of each plug-in that
  // matches counts, and only when it is flagged.
  int Busca(int tipo, const char* fichero, bool marcado = false) const;
  bool Admite_Raster(const char* fichero, bool marcado = false) const;
  bool Admite_Calibracion(const char* fichero) const;
  bool Admite_DEM(const char* fichero) const;
  bool Admite_Vectorial(const char* fichero) const;
  bool Admite_Track(const char* fichero) const;
  bool Admite_Wpts(const char* fichero) const;
  // Whether a plug-in reads PNG images (start-up reads the maps only then).
  bool Hay_PlugIn_PNG() const;

  // ---- File-dialog filters ----
  // Appends "description (*.ext)|*.ext" per declared type of the kind (after a
  // '|' when the text is not empty), and one kind of code 20000 per type to the
  // list. The raster one with `marcado` takes only flagged types.
  void Filtros_Raster(TVecDatosSubtipo& lista, DString& filtro, bool marcado) const;
  void Filtros_Calibracion(TVecDatosSubtipo& lista, DString& filtro) const;
  void Filtros_Track(TVecDatosSubtipo& lista, DString& filtro) const;
  void Filtros_Wpts(TVecDatosSubtipo& lista, DString& filtro) const;
  void Filtros_Vectorial(TVecDatosSubtipo& lista, DString& filtro) const;
  void Filtros_DEM(TVecDatosSubtipo& lista, DString& filtro) const;
  // The types of a kind (TARVO_TIPO_*) every loaded plug-in declares, in list order.
  void Tipos_Declarados(int tipo, std::vector<TTipoDeclarado>& tipos) const;
  // Kind "other": "description|extension" per type, no pattern, no list entry.
  void Filtros_Otros(DString& filtro) const;

  // ---- Raster images ----
  bool Abre_Raster(const char* fichero, plugin_abi::TRasterPlugIn& raster, OpcionesMapaPlugIn& opciones,
                   DString& error);
  // One zone (image pixels) into `imagen`; `ancho` and `alto` ask for a size and
  // receive the one delivered. `valor` receives the plug-in's value; a zone the
  // plug-in delivers as a file is moved to `guardar_como` (with the file's own
  // extension) when one is given, and `guardado` tells whether that was done.
  bool AbreZona(plugin_abi::TRasterPlugIn& raster, const RectI& zona, int* ancho, int* alto, TDibIG* imagen,
                TMonitorProc* monitor, DString& error, double* valor, const char* guardar_como, bool* guardado);
  void Cierra_Raster(plugin_abi::TRasterPlugIn& raster);
  // A whole JPEG image held in memory (a tile of a tiled file), decoded by the
  // first plug-in that reads "jpg" rasters and offers decoding from memory.
  bool Abre_Jpeg_Memoria(const uint8_t* datos, size_t largo, TDibIG& imagen, DString& error);
  bool Coords_a_Geocode(plugin_abi::TRasterPlugIn* raster, const TPuntoCoord& posicion, int, int, DString& respuesta);
  int Calcula_Ruta(plugin_abi::TRasterPlugIn* raster, const TPuntoGrados& inicio, const TPuntoGrados& destino,
                   DString& ruta);
  int Consulta_Raster(plugin_abi::TRasterPlugIn*, int, int) { return 0; }

  // ---- Other files ----
  bool Lee_Calibracion(const char* fichero, DString& calibracion, DString& error);
  // The data block (when wanted) is the caller's, freed with std::free; its
  // size in bytes goes to `bytes_datos`.
  bool Lee_DEM(const char* fichero, DString& cabecera, DString& proyeccion, void** datos, uint64_t* bytes_datos,
               DString& error, bool con_datos, TMonitorProc* monitor);
  bool Lee_Track(const char* fichero, DString& track, DString& error, plugin_abi::TReceptorPlugIn* receptor);
  bool Lee_Wpts(const char* fichero, DString& balizas, DString& error, plugin_abi::TReceptorPlugIn* receptor);

  // ---- Vector maps (the handle is the caller's and lives while the map is open) ----
  bool Abre_Mapa_Vectorial(const char* fichero, plugin_abi::TMapaVectorPlugIn& mapa, DString& error);
  bool Lee_Vectores(plugin_abi::TMapaVectorPlugIn& mapa, plugin_abi::TLectorVectorPlugIn& lector, DString& error,
                    TMonitorProc* monitor);
  bool Anyade_Capa(plugin_abi::TMapaVectorPlugIn& mapa, plugin_abi::TElementoVectorPlugIn& capa, DString& error);
  bool Anyade_Polilinea(plugin_abi::TMapaVectorPlugIn& mapa, plugin_abi::TElementoVectorPlugIn& polilinea,
                        int num_puntos, const plugin_abi::TPuntoPlugIn* puntos, DString& error);
  bool Borra_Polilinea(plugin_abi::TMapaVectorPlugIn& mapa, int id, DString& error);
  bool Cierra_Mapa_Vectorial(plugin_abi::TMapaVectorPlugIn& mapa, DString& error);

 private:
  void Filtros(int tipo, TVecDatosSubtipo& lista, DString& filtro, bool marcado) const;
  bool Lee_Texto(int tipo, const char* fichero, DString& texto, DString& error, plugin_abi::TReceptorPlugIn* receptor,
                 bool track);
  bool Zona_De_Fichero(TFormatMapaPlugIn& plugin, const char* nombre, int alto_pedido, TDibIG* imagen,
                       DString& error, const char* guardar_como, bool* guardado);
  TFormatMapaPlugIn* PlugInDe(int32_t indice) const;

  VectorP<TFormatMapaPlugIn> plugins_{10, 10, true};
};

// The process's plug-in list.
TListaMapasPlugIn& ListaPlugIns();

// A raster record as the program builds one: sized, closed (plug-in -1).
plugin_abi::TRasterPlugIn Nuevo_Raster_PlugIn();
// A vector-map handle: sized, fields zeroed, for reading or for creating a file.
plugin_abi::TMapaVectorPlugIn Nuevo_Mapa_Vectorial_PlugIn(bool crear);
// A layer or polyline record with every field at its unset value.
plugin_abi::TElementoVectorPlugIn Nuevo_Elemento_Vector_PlugIn();
