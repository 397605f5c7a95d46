/*
 * Loads one plug-in library, reads the file types it declares and keeps its entry points for the
 * rest of the program. Carga runs the steps of Carga_Con and undoes them through Descarga when one
 * fails or throws. The order matters: path checks, opening, version, temporary folder, start-up
 * call, type list, and then the optional entries. Entries are looked up by name, and one that the
 * library lacks stays null.
 */
#include "vector/formato_plugin.h"

#include <string>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "platform/files.h"
#include "vector/texto_plugin.h"

TFormatMapaPlugIn::TFormatMapaPlugIn() : TElementoGPS(kTipoItem, nullptr) {}

TFormatMapaPlugIn::~TFormatMapaPlugIn() { Descarga(); }

// Runs from the destructor and after a failed load, so it can run twice on one object; clearing
// carpeta_temporal makes the second run skip the removal. The library is closed before its folder
// is deleted.
void TFormatMapaPlugIn::Descarga() {
  modulo.Close();
  if (!carpeta_temporal.IsEmpty()) platform::RemoveOwnFolder(carpeta_temporal.Text());
  carpeta_temporal.Clear();
}

// The result points at the member list itself, so Lee_Tipos can add to it directly.
Vector<TTipotFitxPlugIn>* TFormatMapaPlugIn::Tipos(int tipo) {
  switch (tipo) {
    case TARVO_TIPO_RASTER: return &rasters;
    case TARVO_TIPO_CALIBRACION: return &calibraciones;
    case TARVO_TIPO_DEM: return &dems;
    case TARVO_TIPO_VECTORIAL: return &vectoriales;
    case TARVO_TIPO_OTRO: return &otros;
    case TARVO_TIPO_TRACK: return &tracks;
    case TARVO_TIPO_WPTS: return &balizas;
    default: return nullptr;
  }
}

// Reuses the switch above. That overload only takes addresses, so casting const away changes
// nothing in the object.
const Vector<TTipotFitxPlugIn>* TFormatMapaPlugIn::Tipos(int tipo) const {
  return const_cast<TFormatMapaPlugIn*>(this)->Tipos(tipo);
}

bool TFormatMapaPlugIn::Carga(const char* path, DString& error) {
  bool ok = false;
  try {
    // An exception thrown during loading becomes an ordinary failure here, so it does not reach
    // the list and the clean-up below still runs.
    ok = Carga_Con(path, error);
  } catch (...) {
    error = "Error Initializing.";
    ok = false;
  }
  if (!ok) Descarga();
  return ok;
}

bool TFormatMapaPlugIn::Carga_Con(const char* path, DString& error) {
  using namespace plugin_abi;
  nombre_dll = FileNameOf(path);
  // A library runs with the user's rights: only files that no one else could
  // have put or changed there are loaded.
  std::string reason;
  if (!platform::IsTrustedCodePath(DirectoryOf(path).Text(), true, reason)) {
    error = "Error: unsafe plug-in folder: the folder ";
    error += reason.c_str();
    return false;
  }
  if (!platform::IsTrustedCodePath(path, false, reason)) {
    error = "Error: unsafe plug-in file: the file ";
    error += reason.c_str();
    return false;
  }
  std::string loader_error;
  // Opening a shared library can already run its static initialisers, so both path checks have to
  // come before this call.
  if (!modulo.Open(path, loader_error)) {
    error = "Error in LoadLibrary";
    return false;
  }
  auto version_fn = Busca<TarvoPlugIn_Version_t>("TarvoPlugIn_Version");
  if (!version_fn) {
    error = "Error: Function Ptr_TarvoPlugIn_Version not found.";
    return false;
  }
  // Compared for equality: a higher number is refused as well as a lower one.
  if (version_fn() != TARVO_PLUGIN_VERSION) {
    error = "Error: This PlugIn is compatible with an older version of Tarvolin.";
    return false;
  }
  // These entries are optional. Without them version stays empty and version_privada stays 0, and
  // loading goes on.
  if (auto f = Busca<TarvoPlugIn_VersionStr_t>("TarvoPlugIn_VersionStr")) version = TextoDePlugIn(f());
  if (auto f = Busca<TarvoPlugIn_VersionPriv_t>("TarvoPlugIn_VersionPriv")) version_privada = f();
  if (auto f = Busca<TarvoPlugIn_SetTempFolder_t>("TarvoPlugIn_SetTempFolder")) {
    // Each plug-in gets a private folder of its own, so that the files it hands
    // back can be told from any other file.
    carpeta_temporal = platform::MakePrivateTempFolder().c_str();
    // Handed over before the start-up call, so the plug-in knows its folder by then. If no folder
    // could be made, the entry is not called and loading continues.
    if (!carpeta_temporal.IsEmpty()) f(carpeta_temporal.Text());
  }
  auto init = Busca<TarvoPlugIn_Init_t>("TarvoPlugIn_Init");
  if (!init) {
    error = "Error: Function Ptr_TarvoPlugIn_Init not found.";
    return false;
  }
  // Zero means failure. The plug-in can leave a value in valor_init through the pointer.
  if (init(&valor_init) == 0) {
    error = "Error Initializing.";
    return false;
  }
  auto tipos = Busca<TarvoPlugIn_GetTipoArchivos_t>("TarvoPlugIn_GetTipoArchivos");
  if (!tipos) {
    error = "Error: Function Ptr_TarvoPlugIn_GetTipoArchivos not found.";
    return false;
  }
  const char* lista = tipos();
  if (lista == nullptr) {
    error = "Error in function Ptr_TarvoPlugIn_GetTipoArchivos.";
    return false;
  }
  // Must come before the raster check below, which depends on how many raster types were declared.
  Lee_Tipos(lista);
  // From here on a missing entry does not fail the load by itself, so code that uses one of these
  // pointers has to test it for null first.
  Abre_Raster = Busca<TarvoPlugIn_Abre_Raster_t>("TarvoPlugIn_Abre_Raster");
  Abre_Zona = Busca<TarvoPlugIn_Abre_Zona_t>("TarvoPlugIn_Abre_Zona");
  Cierra_Raster = Busca<TarvoPlugIn_Cierra_Raster_t>("TarvoPlugIn_Cierra_Raster");
  Abre_Jpeg_Memoria = Busca<TarvoPlugIn_Abre_Jpeg_Memoria_t>("TarvoPlugIn_Abre_Jpeg_Memoria");
  GetLocalizacion = Busca<TarvoPlugIn_GetLocalizacion_t>("TarvoPlugIn_GetLocalizacion");
  GetCoordsLocalizacion = modulo.Symbol("TarvoPlugIn_GetCoordsLocalizacion");
  CalculaRuta = Busca<TarvoPlugIn_CalculaRuta_t>("TarvoPlugIn_CalculaRuta");
  // Only a plug-in that declares at least one raster type must have these three; a plug-in for
  // tracks alone loads without them.
  if (rasters.Count() > 0 && (!Abre_Raster || !Abre_Zona || !Cierra_Raster)) {
    error = "Error: Raster functions not found.";
    return false;
  }
  Lee_Calibracion = Busca<TarvoPlugIn_Lee_Calibracion_t>("TarvoPlugIn_Lee_Calibracion");
  Lee_DEM = Busca<TarvoPlugIn_Lee_DEM_t>("TarvoPlugIn_Lee_DEM");
  Read_Track = Busca<TarvoPlugIn_Read_Text_t>("TarvoPlugIn_Read_Track");
  Read_Track2 = Busca<TarvoPlugIn_Read_Receiver_t>("TarvoPlugIn_Read_Track2");
  Read_Wpts = Busca<TarvoPlugIn_Read_Text_t>("TarvoPlugIn_Read_Wpts");
  Read_Wpts2 = Busca<TarvoPlugIn_Read_Receiver_t>("TarvoPlugIn_Read_Wpts2");
  Read_Vector_Map3 = Busca<TarvoPlugIn_Read_Vector_Map3_t>("TarvoPlugIn_Read_Vector_Map3");
  Open_Vector_Map = Busca<TarvoPlugIn_Open_Vector_Map_t>("TarvoPlugIn_Open_Vector_Map");
  Add_Layer = Busca<TarvoPlugIn_Add_Layer_t>("TarvoPlugIn_Add_Layer");
  Add_Poliline_Vector_Map = Busca<TarvoPlugIn_Add_Poliline_Vector_Map_t>("TarvoPlugIn_Add_Poliline_Vector_Map");
  Delete_Poliline_Vector_Map =
      Busca<TarvoPlugIn_Delete_Poliline_Vector_Map_t>("TarvoPlugIn_Delete_Poliline_Vector_Map");
  Close_Vector_Map = Busca<TarvoPlugIn_Close_Vector_Map_t>("TarvoPlugIn_Close_Vector_Map");
  Configure_Task = modulo.Symbol("TarvoPlugIn_Configure_Task");
  Validate_Track = modulo.Symbol("TarvoPlugIn_Validate_Track");
  Download_Map = modulo.Symbol("TarvoPlugIn_Download_Map");
  Save_Raster_Create = modulo.Symbol("TarvoPlugIn_Save_Raster_Create");
  Save_Raster_AddLines = modulo.Symbol("TarvoPlugIn_Save_Raster_AddLines");
  Save_Raster_Close = modulo.Symbol("TarvoPlugIn_Save_Raster_Close");
  return true;
}

// "code|description|extension|..." in groups of three; empty fields are
// dropped before grouping, and a trailing incomplete group is ignored.
void TFormatMapaPlugIn::Lee_Tipos(const char* lista) {
  Vector<DString> campos(30, 30);
  SplitFields(TextoDePlugIn(lista).Text(), "|", campos);
  // In "1001|Scan|abc|2|Grid|xyz|5" the groups start at 0 and 3; at 6 the test 8 < 7 fails and the
  // lone 5 is ignored.
  for (int i = 0; i + 2 < campos.Count(); i += 3) {
    const int codigo = campos[i].ToInt();
    TTipotFitxPlugIn tipo;
    tipo.tipo = codigo % 1000;
    tipo.descripcion = campos[i + 1];
    tipo.extension = campos[i + 2];
    // Code 1001 gives kind 1 with the flag set, code 1 gives kind 1 without it, and 2001 also
    // leaves it clear.
    tipo.marca = codigo / 1000 == 1 ? 1 : 0;
    // A kind without a list of its own gets null from Tipos and is dropped without failing the
    // load.
    if (Vector<TTipotFitxPlugIn>* destino = Tipos(tipo.tipo)) destino->Add(tipo);
  }
}
