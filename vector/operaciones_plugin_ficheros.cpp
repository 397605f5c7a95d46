// The file operations of the plug-in list: calibrations, elevation models,
// tracks, waypoints and vector maps.
#include <cstdlib>
#include <type_traits>

#include "core/filenames.h"
#include "vector/lista_plugins.h"
#include "vector/texto_plugin.h"

namespace {

// Largest elevation block a plug-in may have the program allocate.
constexpr uint64_t kBytesDemMaximos = uint64_t(4) << 30;

// The elevation answer record with the block it was given, so that only a
// block of the size the program allocated reaches the caller.
struct TDemHost {
  // Must stay the first member: Reserva receives the address of this record and casts it back to
  // the whole TDemHost.
  plugin_abi::TDemPlugIn record;
  // Owned by this record until Lee_DEM frees it or hands it to the caller.
  void* bloque;
  uint64_t bytes;
};
// In a standard-layout type a pointer to the object and one to its first member are
// interchangeable, which the cast in Reserva depends on.
static_assert(std::is_standard_layout_v<TDemHost>, "the record must sit at the start");

// The plug-in calls this through the record during Lee_DEM. It gives back the block but does not
// store it in datos: the plug-in has to do that, and Lee_DEM compares the two afterwards.
void* Reserva(plugin_abi::TDemPlugIn* dem, uint64_t bytes) {
  // A refused size leaves an earlier block in place. Exactly 4 GiB is accepted, one byte more is
  // not.
  if (dem == nullptr || bytes == 0 || bytes > kBytesDemMaximos) return nullptr;
  TDemHost* host = reinterpret_cast<TDemHost*>(dem);
  // One block is kept per record, so a second accepted request ends the life of the first block
  // and its contents are not carried over.
  std::free(host->bloque);
  host->bloque = std::malloc(bytes);
  // The size follows the block, so a failed allocation leaves a null block with zero bytes.
  host->bytes = host->bloque ? bytes : 0;
  return host->bloque;
}

}  // namespace

bool TListaMapasPlugIn::Lee_Calibracion(const char* fichero, DString& calibracion, DString& error) {
  int indice = Busca(TARVO_TIPO_CALIBRACION, fichero);
  // With no calibration plug-in for the file, the one that would open it as a raster is used,
  // provided it has a calibration entry.
  if (indice < 0) indice = Busca(TARVO_TIPO_RASTER, fichero);
  if (indice < 0) {
    error = "There is No plugIn for this extension";
    return false;
  }
  TFormatMapaPlugIn* plugin = PlugIn(indice);
  if (!plugin->Lee_Calibracion) {
    error = "TarvoPlugIn_Lee_Calibracion not present";
    return false;
  }
  TTextoHost texto, texto_error;
  texto.texto.Reserve(2010);
  int resultado = 0;
  try {
    resultado = plugin->Lee_Calibracion(fichero, texto.Record(), texto_error.Record());
  } catch (...) {
    error = "Exception in TarvoPlugIn_Lee_Calibracion";
    resultado = 0;
  }
  // Text the plug-in wrote is handed over even when the result is zero, so the returned bool
  // decides whether it counts.
  if (!texto.texto.IsEmpty()) calibracion = texto.texto;
  if (!texto_error.texto.IsEmpty()) error = texto_error.texto;
  // The general text is the last resort, so that a failure does not come back without an
  // explanation.
  if (resultado == 0 && error.IsEmpty()) error = "Error in TarvoPlugIn_Lee_Calibracion";
  return resultado != 0;
}

bool TListaMapasPlugIn::Lee_DEM(const char* fichero, DString& cabecera, DString& proyeccion, void** datos,
                                uint64_t* bytes_datos, DString& error, bool con_datos, TMonitorProc* monitor) {
  const int indice = Busca(TARVO_TIPO_DEM, fichero);
  if (indice < 0) {
    error = "There is No plugIn for this extension";
    return false;
  }
  TFormatMapaPlugIn* plugin = PlugIn(indice);
  if (!plugin->Lee_DEM) {
    error = "TarvoPlugIn_Lee_DEM not present";
    return false;
  }
  TTextoHost texto_cabecera, texto_proyeccion, texto_error;
  TDemHost dem{};
  // The size is that of the plug-in's own record, without the two host fields that follow it.
  dem.record.size = sizeof dem.record;
  dem.record.cabecera = texto_cabecera.Record();
  dem.record.proyeccion = texto_proyeccion.Record();
  dem.record.Reserva = Reserva;
  TMonitorProcessPlugInPriv progreso(monitor);
  int resultado = 0;
  try {
    // The plug-in is told whether the elevations are wanted; without them the header and
    // projection are the answer.
    resultado = plugin->Lee_DEM(fichero, &dem.record, texto_error.Record(), progreso.Record(), con_datos ? 1 : 0);
  } catch (...) {
    error = "Exception in TarvoPlugIn_Lee_DEM";
    resultado = 0;
  }
  // Two null pointers also match, so a plug-in that succeeds without asking for a block gives the
  // caller null data and zero bytes.
  if (resultado != 0 && con_datos && dem.record.datos != dem.bloque) {
    // Only the block the program allocated (and so knows the size of) is taken.
    error = "The plug-in's elevation data did not come from the program's allocator";
    resultado = 0;
  }
  if (resultado == 0) {
    if (!texto_error.texto.IsEmpty()) error = texto_error.texto;
    // The block is released on every failure, the refusal above included. A plug-in that did not
    // call Reserva leaves it null, which free accepts.
    std::free(dem.bloque);
    return false;
  }
  cabecera = texto_cabecera.texto;
  proyeccion = texto_proyeccion.texto;
  if (con_datos && datos != nullptr) {
    *datos = dem.bloque;
    // Ownership has passed to the caller with the pointer. The block came from malloc, so it must
    // be released with std::free.
    if (bytes_datos) *bytes_datos = dem.bytes;
  } else {
    // The plug-in may have reserved a block although no data was asked for, or the caller gave
    // nowhere to put it; nobody else would free it.
    std::free(dem.bloque);
  }
  return true;
}

// No exception guard here: an exception of the plug-in goes on to the caller.
bool TListaMapasPlugIn::Lee_Texto(int tipo, const char* fichero, DString& texto, DString& error,
                                  plugin_abi::TReceptorPlugIn* receptor, bool track) {
  const int indice = Busca(tipo, fichero);
  if (indice < 0) {
    error = "There is No plugIn for this extension";
    return false;
  }
  TFormatMapaPlugIn* plugin = PlugIn(indice);
  // Tracks and waypoints share this body and differ in the pair of entries. The receiver entry is
  // preferred whenever the plug-in has it, whatever receptor holds, and the text entry is used
  // otherwise.
  const auto con_receptor = track ? plugin->Read_Track2 : plugin->Read_Wpts2;
  const auto con_texto = track ? plugin->Read_Track : plugin->Read_Wpts;
  TTextoHost salida, texto_error;
  int resultado = 0;
  if (con_receptor) {
    resultado = con_receptor(fichero, receptor, texto_error.Record());
  } else if (con_texto) {
    resultado = con_texto(fichero, salida.Record(), texto_error.Record());
  } else {
    error = track ? "TarvoPlugIn_Read_Track not present" : "TarvoPlugIn_Read_Wpts not present";
    return false;
  }
  if (resultado == 0) {
    error = texto_error.texto;
    return false;
  }
  // A track read through the receiver leaves the caller's text untouched. Waypoints read that way
  // set it to the empty salida, which was not given to the plug-in.
  if (!con_receptor || !track) texto = salida.texto;
  return true;
}

bool TListaMapasPlugIn::Lee_Track(const char* fichero, DString& track, DString& error,
                                  plugin_abi::TReceptorPlugIn* receptor) {
  // The type chooses the plug-in and the last argument chooses the entries and the error text, so
  // the two must agree.
  return Lee_Texto(TARVO_TIPO_TRACK, fichero, track, error, receptor, true);
}

bool TListaMapasPlugIn::Lee_Wpts(const char* fichero, DString& balizas, DString& error,
                                 plugin_abi::TReceptorPlugIn* receptor) {
  return Lee_Texto(TARVO_TIPO_WPTS, fichero, balizas, error, receptor, false);
}

bool TListaMapasPlugIn::Abre_Mapa_Vectorial(const char* fichero, plugin_abi::TMapaVectorPlugIn& mapa,
                                            DString& error) {
  const int indice = Busca(TARVO_TIPO_VECTORIAL, fichero);
  if (indice < 0) {
    error = "There is No plugIn for this...";
    return false;
  }
  TFormatMapaPlugIn* plugin = PlugIn(indice);
  // The close entry is required before opening, so a map is not opened that Cierra_Mapa_Vectorial
  // could not close.
  if (!plugin->Open_Vector_Map || !plugin->Close_Vector_Map) {
    error = "The plugin has no vector map open functions.";
    return false;
  }
  // Kept in a named variable because mapa points into its text; a temporary would be gone before
  // the plug-in is called.
  const DString carpeta = ProgramDir();
  mapa.carpeta_programa = carpeta.Text();
  TTextoHost texto_error;
  int resultado = 0;
  try {
    resultado = plugin->Open_Vector_Map(fichero, &mapa, texto_error.Record());
  } catch (...) {
    error = "Exception in TarvoPlugIn_Open_Vector_Map";
    resultado = 0;
  }
  // The folder text lives only for the call.
  mapa.carpeta_programa = nullptr;
  if (resultado == 0) {
    if (!texto_error.texto.IsEmpty()) error = texto_error.texto;
    return false;
  }
  // Stored only after a successful open, since the calls below use it to find the plug-in.
  mapa.indice_plugin = indice;
  return true;
}

namespace {

// The common frame of the calls on an open vector map: the entry, its name for
// the exception text, and the call itself.
template <typename Llamada>
bool LlamaVectorial(bool presente, const char* ausente, const char* nombre, DString& error, Llamada llamada) {
  // The callers' lambdas use the plug-in pointer without testing it, so they must not run when
  // this flag is false.
  if (!presente) {
    error = ausente;
    return false;
  }
  TTextoHost texto_error;
  int resultado = 0;
  try {
    resultado = llamada(texto_error.Record());
  } catch (...) {
    error = "Exception in ";
    error += nombre;
    return false;
  }
  // A zero result passes on the plug-in's text, even an empty one.
  if (resultado == 0) {
    error = texto_error.texto;
    return false;
  }
  return true;
}

}  // namespace

bool TListaMapasPlugIn::Lee_Vectores(plugin_abi::TMapaVectorPlugIn& mapa, plugin_abi::TLectorVectorPlugIn& lector,
                                     DString& error, TMonitorProc* monitor) {
  TFormatMapaPlugIn* plugin = PlugInDe(mapa.indice_plugin);
  TMonitorProcessPlugInPriv progreso(monitor);
  // The test of the pointer comes first in the flag, so a map without a plug-in gets the same
  // error as a plug-in without the entry.
  return LlamaVectorial(plugin && plugin->Read_Vector_Map3, "The plugin has no vector map reading functions v3.",
                        "TarvoPlugIn_Read_Vector_Map3", error, [&](plugin_abi::TTextoPlugIn* e) {
                          return plugin->Read_Vector_Map3(&mapa, &lector, e, progreso.Record());
                        });
}

bool TListaMapasPlugIn::Anyade_Capa(plugin_abi::TMapaVectorPlugIn& mapa, plugin_abi::TElementoVectorPlugIn& capa,
                                    DString& error) {
  TFormatMapaPlugIn* plugin = PlugInDe(mapa.indice_plugin);
  // Layers are optional: with no plug-in or no entry this reports success and leaves capa as it
  // was.
  if (plugin == nullptr || !plugin->Add_Layer) return true;
  return LlamaVectorial(true, "", "TarvoPlugIn_Add_Layer", error,
                        [&](plugin_abi::TTextoPlugIn* e) { return plugin->Add_Layer(&mapa, &capa, e); });
}

bool TListaMapasPlugIn::Anyade_Polilinea(plugin_abi::TMapaVectorPlugIn& mapa,
                                         plugin_abi::TElementoVectorPlugIn& polilinea, int num_puntos,
                                         const plugin_abi::TPuntoPlugIn* puntos, DString& error) {
  TFormatMapaPlugIn* plugin = PlugInDe(mapa.indice_plugin);
  // Unlike a layer, a polyline that cannot be added is a failure, so the caller does not take it
  // as saved.
  return LlamaVectorial(plugin && plugin->Add_Poliline_Vector_Map, "The plugin has no vector map saving functions.",
                        "TarvoPlugIn_Add_Poliline_Vector_Map", error, [&](plugin_abi::TTextoPlugIn* e) {
                          return plugin->Add_Poliline_Vector_Map(&mapa, &polilinea, num_puntos, puntos, e);
                        });
}

bool TListaMapasPlugIn::Borra_Polilinea(plugin_abi::TMapaVectorPlugIn& mapa, int id, DString& error) {
  TFormatMapaPlugIn* plugin = PlugInDe(mapa.indice_plugin);
  return LlamaVectorial(plugin && plugin->Delete_Poliline_Vector_Map,
                        "The plugin has no vector map deleting functions.", "TarvoPlugIn_Delete_Poliline_Vector_Map",
                        error, [&](plugin_abi::TTextoPlugIn* e) {
                          return plugin->Delete_Poliline_Vector_Map(&mapa, id, e);
                        });
}

bool TListaMapasPlugIn::Cierra_Mapa_Vectorial(plugin_abi::TMapaVectorPlugIn& mapa, DString& error) {
  TFormatMapaPlugIn* plugin = PlugInDe(mapa.indice_plugin);
  // Opening already demanded this entry, so the absent text serves for a map whose index leads to
  // no plug-in. The index is left in mapa after the close.
  return LlamaVectorial(plugin && plugin->Close_Vector_Map, "TarvoPlugIn_Close_Vector_Map not present",
                        "TarvoPlugIn_Close_Vector_Map", error,
                        [&](plugin_abi::TTextoPlugIn* e) { return plugin->Close_Vector_Map(&mapa, e); });
}
