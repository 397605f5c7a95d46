// Magellan receivers: the dialogue of their proprietary sentences. The host sends
// $PMGNCMD commands; the receiver answers a download with a burst of PMGNWPL,
// PMGNRTE or PMGNTRK sentences ended by "$PMGNCMD,END" (or refuses with UNABLE),
// and the host acknowledges each accepted sentence with $PMGNCSM and its checksum.
#include <cmath>
#include <memory>
#include <string>

#include "devices/descarga_util.h"
#include "devices/evento_gps.h"
#include "devices/magellan_lineas.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "elements/thread_block_elem.h"
#include "platform/clock.h"
#include "services/idioma.h"
#include "services/numeros_puerto.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// Unexpected lines a download bears before it gives up.
constexpr int kMaxRarasBalizas = 18;
constexpr int kMaxRarasRutas = 8;
constexpr int kMaxRarasTrack = 20;
// A pause longer than this between two track points starts a new segment (s).
constexpr double kPausaTramo = 600.0;

[[noreturn]] void Cancelado() { LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 8).Text()); }

void Envia(TPuertoCom& puerto, const TSentenciaNMEA& s) {
  DString texto;
  s.Genera(texto);
  puerto.Write(texto.Text(), texto.Length());
}

void Envia_Comando(TPuertoCom& puerto, const char* orden, const char* argumento = nullptr) {
  TSentenciaNMEA s("PMGNCMD", TSentenciaNMEA::kDireccion);
  s.Anyade_Campo(orden);
  if (argumento != nullptr) s.Anyade_Campo(argumento);
  Envia(puerto, s);
}

// The receiver waits for the checksum of each sentence it sent before the next.
void Acusa(TPuertoCom& puerto, const TSentenciaNMEA& recibida) {
  TSentenciaNMEA s("PMGNCSM", TSentenciaNMEA::kDireccion);
  DString suma = recibida.checksum_text;
  if (suma.IsEmpty()) suma.Format("%02X", recibida.checksum & 0xFF);
  s.Anyade_Campo(suma);
  Envia(puerto, s);
}

// The next line of the receiver, read and counted by the protocol's dialogue
// reader, parsed; silence and lines that are no sentence throw.
void Lee_Sentencia(const TProtocoloMagellan& protocolo, TPuertoCom& puerto, TSentenciaNMEA& s, int vacias = 2) {
  std::string linea;
  protocolo.Lee_Linea(puerto, linea, true, vacias);
  TErrorPr error;
  if (!s.Lee(linea.c_str(), error)) LanzaError(error);
}

}  // namespace

TLineaMagellan Clasifica_Linea_Magellan(const TSentenciaNMEA& s, const char* direccion) {
  // A damaged sentence is never decoded.
  if (s.Checksum_Erroneo()) return TLineaMagellan::kOtra;
  if (s.address == direccion && s.Num_Campos() >= 3) return TLineaMagellan::kDato;
  if (s.address != "PMGNCMD") return TLineaMagellan::kOtra;
  if (s.Campo_Es(1, "END")) return TLineaMagellan::kFin;
  return s.Campo_Es(1, "UNABLE") ? TLineaMagellan::kRehusa : TLineaMagellan::kOtra;
}

int TProtocoloMagellan::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion,
                                 const TCancelacion& cancel, void* contexto, int orden, DString& texto2,
                                 DString& texto3, DString& texto4, int persiste, TErrorPr& error) {
  if (puerto.numero_puerto == PUERTO_USB) return 0;
  const int r = TProtocolo::ConectaP(evento, puerto, identificacion, cancel, contexto, orden, texto2, texto3, texto4,
                                     persiste, error);
  puerto.Escape(5);  // DTR; a pseudo-terminal refuses it, which does not matter
  return r;
}

void TProtocoloMagellan::Identifica(TEventoGPS*, DString& identificacion, TPuertoCom& puerto, void*,
                                    const TCancelacion& cancel, int persiste, DString&, DString&, DString&, int) {
  do {
    Envia_Comando(puerto, "STOP");
    platform::SleepMillis(100);
    Envia_Comando(puerto, "HANDON");
    platform::SleepMillis(200);
    Envia_Comando(puerto, "VERSION");
    for (int i = 0; i < 8 && cancel.load() == 0; ++i) {
      TSentenciaNMEA s;
      Lee_Sentencia(*this, puerto, s, persiste != 0 ? 8 : 2);
      if (s.address == "PMGNVER" && s.Num_Campos() >= 3) {
        identificacion = s.Campo(2);
        identificacion += " ";
        identificacion += s.Campo(3);
        Acusa(puerto, s);
        return;
      }
    }
    platform::SleepMillis(200);
  } while (cancel.load() == 0 && persiste != 0);
  if (cancel.load() != 0 && identificacion.IsEmpty()) Cancelado();
}

void TProtocoloMagellan::Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                          const TCancelacion& cancel) {
  Envia_Rango(evento, 100);
  Envia_Comando(puerto, "WAYPOINT");
  // Not reset by the waypoints that come between: a receiver that mostly talks of
  // something else is not in the waypoint dialogue.
  int raras = 0;
  while (cancel.load() == 0) {
    TSentenciaNMEA s;
    Lee_Sentencia(*this, puerto, s);
    const TLineaMagellan linea = Clasifica_Linea_Magellan(s, "PMGNWPL");
    if (linea == TLineaMagellan::kDato) {
      auto b = std::make_unique<TBaliza>();
      Lee_PMGNWPL(s, *b);
      balizas.Anyade_Baliza(b.release(), -1, true);
      Acusa(puerto, s);
      Envia_Paso(evento, -1);
    } else if (linea == TLineaMagellan::kRehusa) {
      LanzaError(TErrorPr::kFailed, "PMGNCMD,UNABLE", s.raw_text.Text());
    } else if (linea == TLineaMagellan::kFin) {
      Acusa(puerto, s);
      return;
    } else {
      Envia_Texto(evento, MSG_COMM_AUTODETECCION, s.raw_text.Text());
      if (++raras > kMaxRarasBalizas)
        LanzaError(TErrorPr::kFailed, "Error reading waypoints, there are no messages of type PMGNWPL",
                   s.raw_text.Text());
    }
  }
  Cancelado();
}

void TProtocoloMagellan::Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                                        const TCancelacion& cancel) {
  TBalizas balizas;
  Descarga_Balizas(evento, balizas, puerto, cancel);
  Envia_Comando(puerto, "ROUTE");
  int raras = 0;
  while (cancel.load() == 0) {
    TSentenciaNMEA s;
    Lee_Sentencia(*this, puerto, s);
    const TLineaMagellan linea = Clasifica_Linea_Magellan(s, "PMGNRTE");
    if (linea == TLineaMagellan::kDato) {
      auto ruta = std::make_unique<TRuta>();
      TRutaNMEA leida;
      leida.balizas = ruta.get();
      Lee_PMGNRTE(s, balizas, true, leida);
      if (!leida.nombre.IsEmpty()) ruta->Pon_Nombre(leida.nombre.Text());
      // A route too long for one sentence goes on in the next ones of its series;
      // one whose first sentence was lost still stands on its own.
      if (leida.sentencia == 1 || rutas.Count() == 0) rutas.Insert(ruta.release(), -1);
      else rutas.At(rutas.Count() - 1)->Mueve_Balizas(*ruta);
      Acusa(puerto, s);
      Envia_Paso(evento, -1);
    } else if (linea == TLineaMagellan::kFin) {
      return;
    } else if (++raras > kMaxRarasRutas) {
      LanzaError(TErrorPr::kFailed, "Error reading tracks, no PMGNRTE are arriving", s.raw_text.Text());
    }
  }
  Cancelado();
}

void TProtocoloMagellan::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                         const TCancelacion& cancel) {
  if (tracks.Count() == 0) tracks.Insert(new TVolGPS(nullptr), -1);
  TVolGPS& track = *tracks.At(0);
  Envia_Rango(evento, -1);
  {
    TThreadBlockElem cerrojo(&track, true);
    if (!cerrojo) LanzaError(TErrorPr::kFailed, "The track is in use; the download cannot start");
    track.Borra_Puntos([](int) { return true; });
  }
  Envia_Comando(puerto, "HANDOFF");
  Envia_Comando(puerto, "TRACK", "2");
  int raras = 0;
  double anterior = 0.0;
  bool hay_puntos = false;
  while (cancel.load() == 0) {
    TSentenciaNMEA s;
    Lee_Sentencia(*this, puerto, s);
    const TLineaMagellan linea = Clasifica_Linea_Magellan(s, "PMGNTRK");
    if (linea == TLineaMagellan::kDato) {
      auto punto = std::make_unique<TPuntVol>();
      Lee_PMGNTRK(s, *punto);
      const double t = punto->Segundos();
      if (hay_puntos && std::fabs(t - anterior) > kPausaTramo) {
        punto->conectado = 0;
        punto->Crea_Tramo();
      }
      anterior = t;
      hay_puntos = true;
      if (!track.Anyade_Punto(punto.release(), false))
        LanzaError(TErrorPr::kFailed, "The track stayed locked; the download stopped");
      Envia_Paso(evento, track.Num_Puntos());
      raras = 0;
    } else if (linea == TLineaMagellan::kFin) {
      track.Recalculate();
      return;
    } else if (++raras > kMaxRarasTrack) {
      LanzaError(TErrorPr::kFailed, "Error reading tracks, there are no PMGNTRK messages", s.raw_text.Text());
    }
  }
  track.Recalculate();
  Cancelado();
}

void TProtocoloMagellan::Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                       const TCancelacion& cancel) {
  // The receiver stores one sentence at a time.
  const auto wpl = [&](int i, DString& texto) { Genera_PMGNWPL(*balizas.Retorna_Baliza(i), texto); };
  if (!Envia_Sentencias(evento, puerto, balizas.Num_Balizas(), 500, cancel, wpl)) Cancelado();
}

void TProtocoloMagellan::Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto,
                                     const TCancelacion& cancel) {
  Envia_Balizas(evento, ruta, puerto, cancel);
  DString texto;
  Genera_PMGNRTE(ruta, ruta.numero_ruta, texto);
  puerto.Write(texto.Text(), texto.Length());
  if (!Pausa_Cancelable(500, cancel)) Cancelado();
}

void TProtocoloMagellan::Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                      const TCancelacion& cancel) {
  if (!Envia_Puntos_Tracks(evento, tracks, puerto, 100, cancel, Genera_PMGNTRK)) Cancelado();
}

void TProtocoloMagellan::Borra_Tracks(TPuertoCom& puerto) { Envia_Comando(puerto, "DELETE", "TRACK"); }
void TProtocoloMagellan::Borra_Balizas(TPuertoCom& puerto) { Envia_Comando(puerto, "DELETE", "WAYPOINT"); }
void TProtocoloMagellan::Borra_Rutas(TPuertoCom& puerto) { Envia_Comando(puerto, "DELETE", "ROUTE"); }
