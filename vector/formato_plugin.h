#pragma once
// TFormatMapaPlugIn: one loaded plug-in library, with the file types it
// declares and its entry points. Loading checks the library and its folder
// (platform/shared_library.h), calls its version and start-up entries and reads
// its type list; a library that fails any step is unloaded again.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"
#include "elements/elemento_gps.h"
#include "platform/shared_library.h"
#include "vector/plugin_abi.h"

// One file type a plug-in declares.
struct TTipotFitxPlugIn {
  int32_t tipo = 0;     // the declared code modulo 1000
  DString descripcion;  // shown in file dialogs
  DString extension;    // without the dot
  uint8_t marca = 0;    // the code divided by 1000 was 1
};

class TFormatMapaPlugIn : public TElementoGPS {
 public:
  TFormatMapaPlugIn();
  ~TFormatMapaPlugIn() override;

  // Loads one library; false with the reason in `error` (the library is then
  // unloaded and its temporary folder removed).
  bool Carga(const char* path, DString& error);

  // The type list of a kind (1, 2, 3, 6, 7, 8 or 9); null for any other kind.
  Vector<TTipotFitxPlugIn>* Tipos(int tipo);
  const Vector<TTipotFitxPlugIn>* Tipos(int tipo) const;

  DString nombre_dll;  // the name part of the path it was loaded from
  Vector<TTipotFitxPlugIn> calibraciones{5, 5};
  Vector<TTipotFitxPlugIn> rasters{5, 5};
  Vector<TTipotFitxPlugIn> dems{5, 5};
  Vector<TTipotFitxPlugIn> vectoriales{5, 5};
  Vector<TTipotFitxPlugIn> otros{5, 5};
  Vector<TTipotFitxPlugIn> tracks{5, 5};
  Vector<TTipotFitxPlugIn> balizas{5, 5};
  platform::SharedLibrary modulo;
  DString version;
  int32_t version_privada = 0;
  int32_t valor_init = 0;
  // The private folder the plug-in was given for its temporary files; zone
  // files it hands back are taken only from here.
  DString carpeta_temporal;

  plugin_abi::TarvoPlugIn_Abre_Raster_t Abre_Raster = nullptr;
  plugin_abi::TarvoPlugIn_Abre_Zona_t Abre_Zona = nullptr;
  plugin_abi::TarvoPlugIn_Cierra_Raster_t Cierra_Raster = nullptr;
  plugin_abi::TarvoPlugIn_Abre_Jpeg_Memoria_t Abre_Jpeg_Memoria = nullptr;
  plugin_abi::TarvoPlugIn_GetLocalizacion_t GetLocalizacion = nullptr;
  void* GetCoordsLocalizacion = nullptr;
  plugin_abi::TarvoPlugIn_CalculaRuta_t CalculaRuta = nullptr;
  plugin_abi::TarvoPlugIn_Lee_Calibracion_t Lee_Calibracion = nullptr;
  plugin_abi::TarvoPlugIn_Lee_DEM_t Lee_DEM = nullptr;
  plugin_abi::TarvoPlugIn_Read_Text_t Read_Track = nullptr;
  plugin_abi::TarvoPlugIn_Read_Receiver_t Read_Track2 = nullptr;
  plugin_abi::TarvoPlugIn_Read_Text_t Read_Wpts = nullptr;
  plugin_abi::TarvoPlugIn_Read_Receiver_t Read_Wpts2 = nullptr;
  plugin_abi::TarvoPlugIn_Read_Vector_Map3_t Read_Vector_Map3 = nullptr;
  plugin_abi::TarvoPlugIn_Open_Vector_Map_t Open_Vector_Map = nullptr;
  plugin_abi::TarvoPlugIn_Add_Layer_t Add_Layer = nullptr;
  plugin_abi::TarvoPlugIn_Add_Poliline_Vector_Map_t Add_Poliline_Vector_Map = nullptr;
  plugin_abi::TarvoPlugIn_Delete_Poliline_Vector_Map_t Delete_Poliline_Vector_Map = nullptr;
  plugin_abi::TarvoPlugIn_Close_Vector_Map_t Close_Vector_Map = nullptr;
  // Looked up and kept; the program never calls them.
  void* Configure_Task = nullptr;
  void* Validate_Track = nullptr;
  void* Download_Map = nullptr;
  void* Save_Raster_Create = nullptr;
  void* Save_Raster_AddLines = nullptr;
  void* Save_Raster_Close = nullptr;

 private:
  bool Carga_Con(const char* path, DString& error);
  void Lee_Tipos(const char* lista);
  template <typename F>
  F Busca(const char* nombre) const {
    return reinterpret_cast<F>(modulo.Symbol(nombre));
  }
  void Descarga();
};
