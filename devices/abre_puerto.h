#pragma once
// Opening the port of a saved connection and connecting its protocol, with the
// search that goes round the serial ports until a device answers.
//
// A search only ever reads from ports that are free: a port another process has
// open is skipped, every port is opened exclusively, and only the ports the user
// allows a search to use are tried (by default USB and Bluetooth serial devices,
// not the built-in UARTs that are consoles and modems more often than receivers).
#include "core/dstring.h"
#include "devices/protocolo.h"

class TConfigPuerto;
class TEventoGPS;
class TPuertoCom;

// Whether a port search may open port `numero`: its device path matches the
// setting "Comm_Search_Ports" and no other process has the device open.
bool Puerto_Buscable(int numero);

// Opens `puerto` as the configuration says: the main port at `baudios` (nothing
// for USB; the record's device path for PUERTO_RUTA, never another device), then
// the auxiliary input port (its failure throws "Error opening auxiliar IN COM
// port") and the auxiliary output port (silently absent when it fails).
// 1 open, 0 the main port failed; a port error throws TErrorPr code 1.
int Abre_Puerto(TPuertoCom& puerto, int baudios, int numero, int baudios_config, const TConfigPuerto& config);
// Abre_Puerto with its failures as the texts the user sees ("Comunicaciones" 5 with
// the device's path, and the port's own text in brackets when it gave one).
int AbrePuertoCOM(int baudios, int numero, TPuertoCom& puerto, int baudios_config, TErrorPr& error,
                  const TConfigPuerto& config);

// Opens the port of `config` for `protocolo` at its forced, configured or 4800
// baud and connects (unless `conecta` is 0). With PUERTO_POR_NOMBRE it searches:
// it starts at the port the last search found (config.puerto_actual) and tries
// each listed port in turn, announcing it through `evento`, until one answers with
// an identification (remembered in config.puerto_actual) or `cancel` is set.
// 1 connected, 0 with `error` filled.
int AbrePuertoGPS(TEventoGPS* evento, DString& identificacion, const TCancelacion& cancel, void* contexto, int orden,
                  TConfigPuerto& config, TProtocolo& protocolo, TPuertoCom& puerto, int conecta, DString& texto2,
                  DString& texto3, DString& texto4, TErrorPr& error);

// One round of the search for a receiver the user has not chosen: the serial
// devices present that a search may open (Puerto_Buscable), from the one at
// port number `desde` (the first when it is not listed) on, each opened and
// connected until a receiver answers there with an identification. 1 with the
// port open and connected; 0 when none answered, `error` naming the devices
// tried in its detail (empty when there was none to try).
int Busca_Receptor(TEventoGPS* evento, DString& identificacion, const TCancelacion& cancel, int orden,
                   const TConfigPuerto& config, TProtocolo& protocolo, TPuertoCom& puerto, int desde,
                   TErrorPr& error);
