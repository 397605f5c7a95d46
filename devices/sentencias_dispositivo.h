#pragma once
// The waypoint, route and track sentences that GPS devices exchange beside the
// standard ones: the MLR receivers' "WPL" and "RTE" (waypoints in a packed text
// field), Magellan's PMGNWPL, PMGNRTE and PMGNTRK, the flight instruments' PBRWPR,
// and the plain NMEA "WPL" of a waypoint upload.
//
// Readers throw TErrorPr (code 1 for a malformed sentence, code 0 for a route that
// names a waypoint the set does not hold) with the sentence as detail; they never
// read past the sentence. Writers give one whole sentence with checksum and line end;
// names and comments never carry a character that would break it.
#include "core/dstring.h"
#include "devices/sentencia_nmea.h"

class TBaliza;
class TBalizas;
class TPuntVol;

// A route as its sentences carry it: number, name or comment, its waypoints.
struct TRutaNMEA {
  int numero = 0;
  DString nombre;
  TBalizas* balizas = nullptr;  // the route's own set, receives copies (not owned)
  int total_sentencias = 0;     // of the route's sentence series
  int sentencia = 0;            // this sentence's number in the series
};

// ---- Readers ----
// $GPWPL,lat,N,lon,E,NNNNNNScomment: name (6), symbol letter, comment ('-' padded).
void Lee_WPL_MLR(const TSentenciaNMEA& s, TBaliza& baliza);
// A track point of an MLR track download ("WPL" with the point packed in field 5).
void Lee_Punto_Track_MLR(const TSentenciaNMEA& s, TPuntVol& punto, int& numero);
// $GPRTE,total,n,C,route,wpt1,...,wpt5: the waypoints looked up by name in `balizas`.
void Lee_RTE_MLR(const TSentenciaNMEA& s, const TBalizas& balizas, TRutaNMEA& ruta);
// $PMGNWPL,lat,N,lon,E,altitude,unit,name,comment,symbol
void Lee_PMGNWPL(const TSentenciaNMEA& s, TBaliza& baliza);
// $PMGNRTE,total,n,c,route,comment,wpt,symbol,wpt,symbol...; `sin_nombre` when the
// device sends no comment field.
void Lee_PMGNRTE(const TSentenciaNMEA& s, const TBalizas& balizas, bool sin_nombre, TRutaNMEA& ruta);
// $PMGNTRK,lat,N,lon,E,altitude,unit,hhmmss.ss,A,,ddmmyy
void Lee_PMGNTRK(const TSentenciaNMEA& s, TPuntVol& punto);
// $PBRWPR,lat,N,lon,E,,name,comment,altitude
void Lee_WPR(const TSentenciaNMEA& s, TBaliza& baliza);

// ---- Writers ----
void Genera_WPL(const TBaliza& baliza, DString& out);
void Genera_WPL_MLR(const TBaliza& baliza, DString& out);
void Genera_Punto_Track_MLR(const TPuntVol& punto, bool primero, DString& out);
// Sentence k (from 0) of a route of the MLR: its waypoints 5k to 5k+4.
void Genera_RTE_MLR(const TBalizas& ruta, int numero_ruta, int k, DString& out);
int Num_Sentencias_RTE_MLR(const TBalizas& ruta);
void Genera_PMGNWPL(const TBaliza& baliza, DString& out);
// One sentence numbered 1 of 1: every waypoint's name upper-cased, each followed
// by the plain symbol "a".
void Genera_PMGNRTE(const TBalizas& ruta, int numero_ruta, DString& out);
void Genera_PMGNTRK(const TPuntVol& punto, DString& out);
// The text sent as the name follows the setting "Mode_Sending_Names".
void Genera_WPR(const TBaliza& baliza, DString& out);
// The flight instruments' 17-character text field: accents folded, made safe,
// padded with spaces and cut.
DString Texto_Instrumento(const char* texto);
// The text a flight instrument stores for the waypoint (the setting
// "Mode_Sending_Names": name, comment or both), as Texto_Instrumento.
DString Texto_WPR(const TBaliza& baliza);
// $PBRRTR,rr,nn,00,name: the header of route rr of n waypoints (nn = n + 1).
void Genera_RTR_Cabecera(const char* nombre, int numero_ruta, int num_balizas, DString& out);
// $PBRRTR,rr,nn,ii,,text: waypoint ii (from 1) of the route.
void Genera_RTR_Punto(const TBaliza& baliza, int numero_ruta, int num_balizas, int indice, DString& out);
