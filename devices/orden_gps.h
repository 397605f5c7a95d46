#pragma once
// The numbered transfer orders (OrdenGPS, 1 to 26) and the records their front
// ends hand to the transfer thread. Every exchange with a receiver or instrument
// that the user starts is one order run by one TThreadComm behind the transfer
// dialog.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"

class TVolGPS;
class TBalizas;

using OrdenGPS = int;

enum : OrdenGPS {
  kOrdenEnviaBalizas = 1,
  kOrdenDescargaTracks = 2,
  kOrdenEnviaTracks = 3,
  kOrdenIdentifica = 4,
  kOrdenDescargaBalizas = 5,
  kOrdenEnviaRutas = 6,
  kOrdenDescargaRutas = 7,
  kOrdenDescargaBalizasYTracks = 8,
  kOrdenPruebaTiempoReal = 9,
  kOrdenNombreDispositivo = 10,
  kOrdenBorraTracks = 11,
  kOrdenApaga = 12,
  kOrden13 = 13,
  kOrdenEsperaPosicion = 14,
  kOrdenNada = 15,
  kOrden16 = 16,
  kOrden17 = 17,
  kOrden18 = 18,
  kOrdenFechaHora = 19,
  kOrdenDescargaTracks2 = 20,
  kOrdenBorraBalizas = 21,
  kOrdenBorraRutas = 22,
  kOrden23 = 23,
  kOrden24 = 24,
  kOrdenAutodetecta = 25,
  kOrdenPruebaConexion = 26,
};

// What an identification order gives back (order 4).
struct DatosIdentificacion {
  DString identificacion;
  DString numero_serie;
  DString otro;
  DString extra;
};

// Orders 2 and 20: the tracks downloaded (an empty first track is there to take
// the device's texts) and the protocol's flag.
struct TDescargaTracks {
  VectorI<TVolGPS>* tracks = nullptr;
  uint8_t flag = 0;
};

// Order 8: a track and a waypoint set filled together.
struct TDescargaBalizasTracks {
  TVolGPS* track = nullptr;
  TBalizas* balizas = nullptr;
};

// Order 25: which port talks, at which rate, in which protocol.
struct ResultadoAutodetect {
  int puerto = 0;       // 0-based: "COM" + (puerto + 1); PUERTO_RUTA for a device named by its path
  DString ruta;         // the device's path
  DString protocolo;    // "NMEA" or "Sirf"
  int baudios = 0;
  uint8_t encontrado = 0;
  DString mensaje;
};

// Orders 23 and 24 in turn: what the first step left for the second.
struct TParOrdenes {
  void* resultado = nullptr;
};

// The caption of an order in the dialog ("" for the orders without one), its first
// '&' removed; orders 2 and 5 name the first track or the waypoint set.
DString Titulo_Orden(OrdenGPS orden, const void* datos);

// Whether a block read from a port looks like NMEA traffic (at least 40 bytes, at
// most 10 of them above 0x7F, with a '$', a ',' and a line end) or like SiRF binary
// (at least 20 bytes, at least 4 above 0x7F, with the frame bytes 0xA0 and 0xA2).
bool Es_Trafico_NMEA(const char* datos, int n);
bool Es_Trafico_SiRF(const char* datos, int n);
