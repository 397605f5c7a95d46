#pragma once
// The built-in 10-degree geoid grid (geoide_tabla.cpp, written by geoide_tabla.py).
#include <cstdint>

// Geoid heights above the WGS 84 ellipsoid in whole metres. Row r is latitude
// 80 - 10 r degrees (80 N to 80 S); column c is longitude 10 c degrees east
// (kGeoideEste) or west (kGeoideOeste). Both share the meridians 0 and 180.
extern const int32_t kGeoideEste[17][19];
extern const int32_t kGeoideOeste[17][19];
