#pragma once
// The projection of a shapefile's .prj file: well-known text as GIS programs
// write it (GEOGCS[...] or PROJCS[...]). The program knows two of its forms:
// geographic coordinates in degrees on a datum of the datum list, and UTM
// zones (a transverse Mercator whose parameters are a zone's: scale 0.9996,
// false easting 500000 m, false northing 0 or 10000000 m, origin on the
// equator, central meridian 6z - 183) in metres. Any other projection, unit
// or datum is refused with its name in the error text.
#include "core/dstring.h"

class TProyeccion;

// [in] wkt: the file's text. [out] h: empty for geographic coordinates (the
// form a vector map reads as degrees), else the UTM zone; [out] datum: the
// datum's index. Both are written only on success.
bool Lee_Proyeccion_WKT(const DString& wkt, TProyeccion& h, int& datum, DString& error);
