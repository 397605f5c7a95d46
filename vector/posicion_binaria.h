#pragma once
// The position record of the zone files and of the polyline records in them:
// geographic (longitude, latitude, altitude as three doubles) or UTM
// (easting, northing as doubles, altitude as a float, zone and letter bytes),
// read into the current datum.
class TFicheroQJX;
class TPuntoCoord;

constexpr int kBytesGeograficas = 24;
constexpr int kBytesUTM = 22;

void Guarda_Posicion(TFicheroQJX& f, const TPuntoCoord& p, bool geograficas);
// False when the file ended or failed.
bool Lee_Posicion(TFicheroQJX& f, TPuntoCoord& p, bool geograficas);
