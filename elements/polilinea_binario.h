#pragma once
// The binary record of a coordinate polyline, as zone vector map files and the
// map index store polylines (a map's border is one). The record version is the
// caller's: the containing file's version, 1 for map borders.
//
// Versions below 23 store the style as fixed fields, 23 and later a presence
// byte for the style and the label size. What a polyline of this layer does not
// hold (layer id, level, one-way flag, label sizes, kilometre values, symbol) is
// written with its unset value and skipped when read.
class TFicheroQJX;
class TPolilineaCoords;

// The coordinate flag chooses the point form: geographic (three doubles) or UTM
// (easting, northing, altitude, zone, letter).
void Guarda_Binario(const TPolilineaCoords& polilinea, TFicheroQJX& f, bool geografico, int version);
// Replaces the points, the kind and the style values present in that version.
// False when the file ended or failed, or a count exceeds the bytes left.
bool Lee_Binario(TPolilineaCoords& polilinea, TFicheroQJX& f, bool geografico, int version);
