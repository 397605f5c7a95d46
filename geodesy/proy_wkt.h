#pragma once
// The projection of a shapefile's .prj file: well-known text as GIS programs
// write it (GEOGCS[...] or PROJCS[...]), in ESRI's spelling or OGC's. The datum
// is looked up by the names .prj files give it (FindDatumByGcsName). Read are:
// geographic coordinates in degrees from Greenwich; UTM zones (a transverse
// Mercator whose parameters are a zone's); and, in metres, the transverse
// Mercator, Lambert conformal conic (one or two standard parallels) and Albers
// equal-area projections with their parameters, angles in the geographic
// system's unit (degrees or grads) from its prime meridian. A projection that
// computes as one of the program's national grids on the same datum (British
// National Grid, French Lambert zones) is that grid. Any other projection, unit
// or datum is refused with its name in the error text.
#include "core/dstring.h"

class TProyeccion;

// [in] wkt: the file's text. [out] h: empty for geographic coordinates (the
// form a vector map reads as degrees), else the projection; [out] datum: the
// datum's index. Both are written only on success.
bool Lee_Proyeccion_WKT(const DString& wkt, TProyeccion& h, int& datum, DString& error);
