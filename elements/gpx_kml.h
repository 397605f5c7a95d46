#pragma once
// What the GPX writers of waypoint sets, routes and tracks share: the attributes
// of the root element "gpx", the "metadata" element, and the GPX time text.
#include "core/dstring.h"

class TItemXML;
class TTemps;
class TPuntoCoord;
struct TLimitesGrados;

// The project's own address and name, written in every GPX file's metadata.
inline constexpr const char* kEnlaceGPX = "https://tarvolin.example.org/";
inline constexpr const char* kNombreEnlaceGPX = "Tarvolin";

// Adds the five root attributes (namespace, creator, version, schema instance
// namespace and schema location) to a "gpx" node.
void Escribe_Cabecera_GPX(TItemXML& root);
// The root attributes, then the "metadata" element: the link, the time given
// (callers pass the moment of writing in UTC) and, when a box is given, its
// "bounds" with six decimals.
void Escribe_Metadata_GPX(TItemXML& root, const TTemps& time, const TLimitesGrados* box);
// Widens `box` (`hay`: it holds a point already, set once it does) by a
// waypoint, route point or track point node, from its "lat" and "lon" as
// written: the bounds hold what is written, whatever each element was drawn in.
void Anyade_Limites_Punto(const TItemXML& punto, TLimitesGrados& box, bool& hay);

// `v` with `maximo` decimals, the zeros that end them dropped down to
// `minimo` ("36.403000" and "36.123456789" from %.9f with 6 and 9): a number
// read with up to `maximo` decimals is written back as it read.
DString Numero_Decimales_GPX(double v, int minimo, int maximo);

// "yyyy-mm-ddThh:mm:ssZ", the fraction of the second dropped. The time is
// written unchanged.
DString Texto_Hora_GPX(const TTemps& time);
// Reads a GPX time: year, month, day, hour, minute and whole seconds separated by
// 'T', 'Z', ':' or '-'; a zone offset after the seconds ("+02:00", "-0530",
// "+01") is applied so the result is UTC. Two-digit years: below 51 are 20yy,
// else 19yy. False (time unchanged) for fewer than six fields, a month outside
// 1-12 or a day outside 1-31.
bool Lee_Hora_GPX(const DString& text, TTemps& time);

// The position of a KML "Point" whose first child element is "coordinates":
// "lon,lat[,alt]" in WGS 84 degrees and metres, blanks around the numbers
// allowed. Without a third number the point has no altitude (con_altitud false,
// the altitude left as it was). False when the first child is another element
// or fewer than two numbers are given.
bool Lee_Punto_KML(const TItemXML& point, TPuntoCoord& p, bool& con_altitud);
