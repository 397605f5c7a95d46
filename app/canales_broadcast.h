#pragma once
// Following a broadcast channel of the live-tracking service: the channel
// list, read and checked against the device clock, and GPS source 2 started
// on the broadcast protocol or stopped.
//
// The list lives at "broadcast/channel_embedded.php?ver=2" of the service's
// host (GPRS_Web_Host: a bare host is reached over https, verified). Its body:
//   channel_list_version=2
//   fecha=1717236000            the server's UTC time, s since 1970
//   17|Alps|...                 identifier|name; empty fields do not count
// Lines end at any CR or LF; empty lines do not count.
//
// Threads: the user-interface thread; the download runs as a slow task.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"

class TVisor_Tarvolin_Comun;

// The largest difference allowed between the device clock and the server's (s).
constexpr double kDesfaseMaximo = 300.0;

// Checks and splits an answer of the list from `servidor` (the web host as the
// user gave it) given the device's UTC time `ahora` (s since 1970). False with
// the reason when the clocks differ by more than kDesfaseMaximo, or, in words
// that name the server and what to do, when the answer is not the list (the
// version is not 2, a line is missing, the time is not "fecha=" and a whole
// number); the lists are then untouched. A line with fewer than two fields is
// skipped; fields after the name are ignored.
bool Lee_Lista_Canales(const DString& texto, const DString& servidor, int64_t ahora, Vector<DString>& ids,
                       Vector<DString>& nombres, DString& error);
// Downloads the list as a slow task and reads it against the installed clock.
// `autoridades`: the PEM bundle the https peer is checked against ("" = the
// system's).
bool Descarga_Canales(Vector<DString>& ids, Vector<DString>& nombres, DString& error, const char* autoridades = "");
// Stops GPS source 2 when it runs (live sending then off); otherwise makes port
// configuration 2 the broadcast protocol on the network pseudo-port and starts
// it without a connection test.
void Conmuta_Broadcast(TVisor_Tarvolin_Comun& visor);
// Command 251: Conmuta_Broadcast when GPRS_Sending_Config_Ok is on.
void Comando_Broadcast(TVisor_Tarvolin_Comun& visor);

// Send my position, and Follow a broadcast channel.
constexpr int kComandoEnviaPosicion = 260;
constexpr int kComandoSigueCanal = 258;

// The title of the options' page where the user names the server.
constexpr const char* kPaginaSeguimiento = "Live tracking";
// The notice of a live-tracking command when the user has named no server.
extern const char* const kSinServidorSeguimiento;
// Whether the user named the live-tracking server in the options: the web host
// (channels, login), and for the positions the receiver's host or else the web
// host. No server is built in: without one the command says so and points to
// the options page (a notice on the visor), and false.
bool Servidor_Seguimiento_Nombrado(TVisor_Tarvolin_Comun& visor, bool para_posiciones);
// Why command `comando` would do nothing but say that no server is named
// (Send my position or Follow a broadcast channel, switching on, with none
// named): kSinServidorSeguimiento; empty for any other command or state.
DString Motivo_Sin_Servidor(TVisor_Tarvolin_Comun& visor, int comando);
