#pragma once
// Positions as text: the screen texts in the user's coordinate system and latitude /
// longitude format, the three-field form of the program's own waypoint, route and track
// files, the fixed-width IGC form, and the readers of typed coordinates.
//
// Settings of section "Coordenadas": Sistema (0 UTM, 1 latitude/longitude, any other
// value a projection type code), Modo_Grados_Min_Seg (the format below) and
// Precision_Display (2 gives UTM metres with two decimals).
//
// Latitude/longitude formats, for 41.5125 N:
//   0  41.5125000\xC2\xBAN          decimal degrees
//   1  41\xC2\xBA30.750'N           degrees and decimal minutes
//   2  41\xC2\xBA30'45.0"N          degrees, minutes and decimal seconds
//   3  46.1250000gr N         grads; longitudes are counted from the Paris meridian
//   4  41.5125000             signed decimal degrees
// The degree sign is U+00BA (in UTF-8 the bytes 0xC2 0xBA).
#include "core/dstring.h"
#include "core/vectores.h"

template <class T>
class Vector;
class TokenSplitter;
class TPuntoCoord;
class TPuntoGrados;
class TPuntoUTM;

// The longitude of the Paris meridian east of Greenwich, degrees: the origin of the
// grads longitudes.
inline constexpr double kMeridianoParis = 2.337229166666667;

// ---- Screen texts ----

// One latitude (flag set) or longitude: its magnitude and hemisphere letter in a format
// (-1 = the setting). Unknown formats, and magnitudes that are not finite or pass 90
// (180) degrees, give the empty text: nothing is printed for what is not a position.
void Texto_Grados(bool latitud, DString& out, double magnitud, char hemisferio, int formato = -1);
void Texto_Lat(const TPuntoGrados& p, DString& out, int formato = -1);
void Texto_Lon(const TPuntoGrados& p, DString& out, int formato = -1);
// The latitude text, a tab (tab set) or one blank, the longitude text; empty when either
// is.
void Texto_LatLon(const TPuntoGrados& p, DString& out, bool tab, int formato = -1);
// The screen text of a position in the system of the setting Sistema.
void Texto(const TPuntoCoord& p, DString& out, bool tab);
// The screen text in a given system: empty for an undefined position or one that is not
// a position at all; in a projection that cannot express the position, "---".
void Texto_Sistema(const TPuntoCoord& p, DString& out, int sistema, bool tab);

// UTM easting and northing: whole metres, or two decimals with Precision_Display 2;
// empty for a value that is not finite (Texto_UTM then gives the empty text too).
void Texto_UTM_X(const TPuntoUTM& u, DString& out);
void Texto_UTM_Y(const TPuntoUTM& u, DString& out);
// Zone text ("00T" when the point has none), separator, easting, separator, northing.
void Texto_UTM(const TPuntoUTM& u, DString& out, const char* separador);
// Data-field texts: in UTM "31  430124" and "4581234" (zone, easting and northing cut
// to whole metres), in any other system the longitude and latitude texts.
void Texto_Campo_UTM_X(const TPuntoCoord& p, DString& out);
void Texto_Campo_UTM_Y(const TPuntoCoord& p, DString& out);
// Appends " x=", x, "y=", y with the text's own number of decimals.
void Texto_XY(const vector2D& v, DString& text);

// A value as "%02d" of its whole part, '.', and its fraction in `decimales` digits,
// rounded; a fraction that rounds up carries into the whole part, and a whole part that
// reaches `wrap` becomes 0 and answers 1 (the carry into the next unit), else 0.
int Texto_Grados_Minutos_IGC(DString& out, double valor, int decimales, int wrap);

// The minutes part |v| 60 - |whole degrees| 60, the hemisphere letters and the whole
// degrees of a point.
double Minutos_Lat(const TPuntoGrados& p);
double Minutos_Lon(const TPuntoGrados& p);
char Letra_Hemisferio_Lat(const TPuntoGrados& p);
char Letra_Hemisferio_Lon(const TPuntoGrados& p);
int Grados_Enteros_Lat(const TPuntoGrados& p);
int Grados_Enteros_Lon(const TPuntoGrados& p);

// ---- The three-field form of the program's own files ----
// Mode 1: "A", latitude and longitude with 10 decimals, the degree sign and their
// letters. Mode 0: the UTM zone text, easting and northing with one decimal, northings
// of southern bands written with a further 10,000,000 m. Only the first character of
// the separator is used. Other modes write nothing.

void Texto_Grados(const TPuntoCoord& p, DString& out, const char* separador, int modo);
// The values the form writes: the zone text, then longitude and latitude (mode 1) or
// easting and northing as written (mode 0). False for other modes.
bool Campos_Texto(const TPuntoCoord& p, int modo, DString& zona, double& primero, double& segundo);
// The position from those values, its longitude within +-180 degrees; false for other
// modes, for values that are not a position and for a UTM zone text that does not name
// a zone (the position is then left as it was).
bool Desde_Campos(TPuntoCoord& p, int modo, const DString& zona, double primero, double segundo);
// A coordinate field: the number at its start, negated when an 'S' or 'W' follows.
double Lee_Campo_Coordenada(const char* campo);
// Reads the form from three fields from `indice` on (zone, then the two coordinates in
// either order: the one marked 'N' or 'S' is the latitude). False when fewer than three
// fields are there or Desde_Campos refuses them.
bool Lee_Campos(TPuntoCoord& p, const TokenSplitter& campos, int indice, int modo);
bool Lee_Lista_Campos(TPuntoCoord& p, const Vector<DString>& campos, int indice, int modo);
// Splits the text at the separators into at most three fields and reads them.
bool Lee_Texto_Separado(TPuntoCoord& p, const DString& texto, const char* separadores, int modo);

// ---- Typed coordinates ----

// The signs web pages, word processors and phones write in coordinates, as the ASCII
// ones the readers below take: the prime and the typographic single quotes (and the
// acute accent and modifier prime) as "'", the double prime and the typographic double
// quotes as '"', the ring above as the degree sign, the no-break, narrow and thin
// spaces as a blank, and the typographic minus and the en dash as '-' (and the double
// acute accent some write for the second sign as '"'). Every reader of typed
// coordinates passes its text through it first.
void Normaliza_Texto_Coordenada(DString& texto);

// The axis a typed value without hemisphere letter is read on, when the caller knows
// it (the field typed in); kNinguno refuses such a value.
enum class TEjeSinLetra { kNinguno, kLatitud, kLongitud };

// Reads one typed latitude or longitude: decimal degrees, or degrees, minutes and
// seconds separated by blanks or the degree, minute and second signs, with a
// hemisphere letter N, S, E or W anywhere ("41\xC2\xBA30'45 N", "41 30 45 N", "2.1E",
// "N 41 30.75"). A minus sign, the letter S or W, or both ("-41.5 S") make the value
// south or west. Without letter, the same texts with or without sign ("57.55",
// "-11.52", "-41\xC2\xB0" "30'45\"", "-2 10 26") are read on the axis `sin_letra` names,
// the sign giving the hemisphere. The flag tells whether it was a latitude. False with an error text for
// a missing letter, a field that is not a number, more than three fields, minutes or
// seconds outside 0 to 60, or a value beyond 90 (latitude) or 180 degrees.
bool Lee_Texto_Grados(const DString& texto, bool& latitud, double& valor, DString& error,
                      TEjeSinLetra sin_letra = TEjeSinLetra::kNinguno);
// Two typed values, one latitude and one longitude in either order; a value without
// letter takes the axis the other leaves, and two without letter are the latitude and
// then the longitude.
bool Lee_Texto_LatLon(TPuntoGrados& p, const DString& texto1, const DString& texto2, DString& error);

// The field texts of an entry dialog for a signed latitude or longitude in a format
// (-1 = the setting): degrees, minutes, seconds (unused ones empty) and the hemisphere
// letter to select. A value that is not a latitude (longitude) leaves all three empty.
void Campos_Grados(double valor, bool latitud, int formato, DString& grados, DString& minutos, DString& segundos,
                   char& hemisferio);
// The value back from the three field texts and the hemisphere sign (negative for S or
// W). Minutes or seconds outside 0 to 60, numbers that are not finite and values beyond
// 90 (180) degrees are refused with the language text of the entry dialogs.
bool Lee_Campos_Grados(const DString& grados, const DString& minutos, const DString& segundos, int signo,
                       bool latitud, int formato, double& valor, DString& error);
// A longitude and then a latitude from their field texts and signs.
bool Lee_Campos_LatLon(TPuntoGrados& p, const DString (&lon)[3], int signo_lon, const DString (&lat)[3],
                       int signo_lat, int formato, DString& error);
// "41.30.45N,2.6.0E": whole degrees, minutes and seconds separated by '.', the two
// fields separated by ',' in either order.
bool Lee_Texto_DMS_Puntos(TPuntoGrados& p, const DString& texto);

// ---- IGC ----
// "DDMMmmmNDDDMMmmmE": latitude and longitude in degrees, minutes and thousandths; the
// empty text for a point that is not a position.
void Texto_IGC_LatLon(const TPuntoGrados& p, DString& out);
// Reads that form from the first 17 characters of the text; false, the point
// unchanged, when the text is shorter, a digit or letter is out of place, or the
// minutes (above 60.000) or degrees are out of range.
bool Lee_IGC_LatLon(TPuntoGrados& p, const char* texto);
