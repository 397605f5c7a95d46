#pragma once
// Opening a map file by its kind, for the map lists and the map index: which
// reader takes a path (by its format) and the map it reads. Only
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
  kVectorial,         // "MPV", "DBX", "GML", "MPVF", "VMAP": a vector map shown as a map
  kVectorialPlugIn,   // a plug-in's vector map (a shapefile): a map naming it as its vector map
};

// The reader of a map file by its format in the registry
// (services/formatos_fichero.h).
TLectorMapa Lector_Mapa(const char* ruta);

// A new map read from the file by its kind (TMapa::Lee); null with the reason
// in `error` when no reader takes it or the read fails.
std::unique_ptr<TMapa> Abre_Mapa(const char* ruta, DString& error, TMonitorProc* monitor = nullptr);
