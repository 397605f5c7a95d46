#pragma once
// UTM zones and latitude bands. A zone pair is two bytes, zone number first (1..60,
// a signed byte) then the band letter: 'A'..'M' are southern bands (northings carry
// the 10,000,000 m false northing), 'N'..'Z' northern ones.
#include "core/dstring.h"

class TPuntoUTM;

// Sets the letter from a latitude in degrees: eight-degree bands, each open below and
// closed above; the equator falls in 'M', above 84 is 'Z', below -80 is 'A', -80 itself
// is 'C' (the southern edge of UTM). Not-a-number leaves the letter as it was.
void Letra_Banda_Latitud(char* zl, double lat);
// Sets the letter from a northing: northern flag set, the band borders as northings of
// their parallels on the central meridian (0 or less leaves the letter); flag clear,
// v = 10,000,000 - y read against the southern borders, 80 S itself in 'C' (a negative
// y gives 'T'; not-a-number leaves the letter).
void Letra_Banda_UTM(char* zl, double y, bool norte);
// Letter 'T' for 'N' or 'n', 'G' for anything else.
void Pon_Letra_Hemisferio(char* zl, char hemisferio);
inline bool Es_Banda_Sur(const char* zl) { return zl[1] >= 'A' && zl[1] <= 'M'; }
bool Es_Letra_Valida(const char* zl);  // letter in 'A'..'Z'
inline bool Es_Zona_Valida(int zona) { return zona >= 1 && zona <= 60; }
bool Es_Zona_Este(const char* zl);     // zone number above 30
char Letra_NS(const char* zl);         // 'S' for a southern band, else 'N'
char Letra_EW(const char* zl);         // 'W' up to zone 30, else 'E'
bool Zona_Igual(const char* a, const char* b);
bool Zona_Distinta(const char* a, const char* b);
int Meridiano_Oeste_Zona(const char* zl);  // 6 * zone - 186 degrees
int Meridiano_Este_Zona(const char* zl);   // 6 * zone - 180 degrees
// The zone of a longitude in degrees: trunc(lon / 6) - (1 when lon < 0) + 31, the
// longitude first brought into [-180, 180) so that 180 and -180 belong to zone 1;
// always 1..60 for a finite longitude, 0 (no zone) for one that is not.
int Zona_De_Longitud(double lon);
// Brings a longitude in degrees into [-180, 180).
double Normaliza_Longitud(double lon);
// The northing measured from the equator: without the 10,000,000 m false northing of a
// southern band letter. The northing limit of +-9,886,785 m applies to it, so that
// southern points close to the equator (northings up to 10,000,000) stay usable.
double Norte_Desde_Ecuador(const char* zl, double y);
constexpr double kMaxNorteUTM = 9886785.0;

// Reads a zone text: the zone number from the first two characters, the letter from
// the third in upper case ('T' when there are only two). A text shorter than two
// characters or a zone number outside 1..60 changes nothing and answers false.
bool Lee_Zona_UTM(char* zl, const DString& text);
// Reads and checks a typed UTM position: zone 1..60 and letter 'A'..'Z', northing at
// most 9,886,785 m from the equator, easting 50,000..950,000. The northing is taken
// as typed (a southern one includes the false northing).
bool Lee_UTM_Texto(TPuntoUTM& p, const DString& x, const DString& y, const DString& zone,
                   DString& error);
// A southern point: northing - 10,000,000 and letter 'T'; other points unchanged.
void Quita_Falso_Norte(TPuntoUTM& p);
// The first point, with easting, zone and letter of the second when the second orders
// before (Minimo) or after (Maximo) the first by zone number, then easting.
void Minimo_X_UTM(TPuntoUTM& out, const TPuntoUTM& a, const TPuntoUTM& b);
void Maximo_X_UTM(TPuntoUTM& out, const TPuntoUTM& a, const TPuntoUTM& b);
// East-west extremes (easting, zone, letter of the winners) and the extreme northings
// of n points.
void Extremos_X_UTM(const TPuntoUTM* puntos, int n, TPuntoUTM& min, TPuntoUTM& max);
