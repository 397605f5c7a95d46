#pragma once
// The geoid height (separation of the geoid above the WGS 84 ellipsoid) from the
// built-in 10-degree grid, for receivers that report no separation of their own.
#include "geodesy/puntos.h"

// [in] pos: a position in the current datum. Gives the geoid height in metres by
// bilinear interpolation between the four grid nodes around it. Latitudes beyond
// +-80 degrees take the 80-degree rows, longitudes beyond +-180 the 180 meridian.
// The grid's values are whole metres; between nodes the interpolation departs from
// the full-resolution geoid by up to a few tens of metres in rough regions.
double Altura_Geoide(const TPuntoCoord& pos);
// The same for a longitude and latitude in degrees on WGS 84.
double Altura_Geoide_Grados(double lon, double lat);
