#pragma once
// Opening a map file by its kind, for the map lists and the map index: which
// reader takes a path (by its extension, any case) and the map it reads. Only
// the definition is read; the image and the vector map open when the map is
// loaded for display (TMapa::Carga).
#include <memory>

#include "core/dstring.h"

class TMapa;
class TMonitorProc;

// The readers, in the order they are tried.
enum class TLectorMapa {
  kNinguno,           // no reader takes the path
  kDefinicion,        // "IMP": the program's own definition (text or older line format)
  kCalibracionPlugIn, // an extension a loaded plug-in reads as a calibration file
  kOzi,               // "MAP": an OziExplorer calibration file
  kPaquete,           // "ZMAP": a map package, whose main map is its member "mainfile.imp"
  kContenedor,        // "RMAP": a tiled raster file with its calibration embedded
  kVectorial,         // "MPV", "DBX", "TXT", "GML", "MPVF", "VMAP": a vector map shown as a map
};

// The reader of a map file by its extension.
TLectorMapa Lector_Mapa(const char* ruta);

// The extensions of the files taken for maps (upper case, ','): definitions,
// calibrations, packages, tiled rasters, vector maps, and the images a plug-in
// calibrates. The map index scans for these, and the program's format registry
// opens them as maps: one list for both.
inline constexpr const char kExtensionesMapa[] = "IMP,MAP,TIF,ECW,MPV,MPR,SID,KAP,GEO,DBX,MPVF,RMAP,JP2,ZMAP,GML,VMAP";

// A new map read from the file by its kind (TMapa::Lee); null with the reason
// in `error` when no reader takes it or the read fails.
std::unique_ptr<TMapa> Abre_Mapa(const char* ruta, DString& error, TMonitorProc* monitor = nullptr);
