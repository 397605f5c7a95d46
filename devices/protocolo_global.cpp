// "Auto-Detect": the trial loop over the candidate protocols and the forwarding to
// the one that answered.
#include <algorithm>

#include "devices/datos_gps_actual.h"
#include "devices/evento_gps.h"
#include "devices/lista_protocolos.h"
#include "devices/orden_gps.h"
#include "devices/lista_puertos_serie.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

// Finds which protocol the device on a port speaks by trying candidates in turn, then passes later
// commands to the one chosen. ConectaP picks the candidates for the order, runs their Identifica
// and leaves the choice in the port's indice_detectado. The other methods read that index through
// Detectado, so a command has to follow a connection on the same port. The choice lives in the
// port and not in this object, so one port's detection does not alter another's. Commands sent
// through Reenvio throw when nothing is chosen, while the queries fall back to a generic answer.
struct TCandidato {
  const char* nombre;       // display name in the protocol list
  bool solo_primer_puerto;  // only on port number 0
};

// Waiting for a position: the receivers that stream fixes.
constexpr TCandidato kCandidatosPosicion[] = {
    {"NMEA", false},
    {"Sirf", false},
    {"Garmin", true},
};

// Transfers: the devices that answer an identification, in trial order.
constexpr TCandidato kCandidatosTransferencia[] = {
    {"Garmin", false},
    {"MLR", false},
    {"Magellan", false},
    {"Brauniger IQ-Compeo", false},
    {"Digifly", false},
};

// Marked noreturn because Reenvio dereferences its pointer right after the null branch that calls
// this.
[[noreturn]] void No_Admitida() { LanzaError(TErrorPr::kNotOffered, "NOP"); }

}  // namespace

TProtocoloGlobal::TProtocoloGlobal() : TProtocolo("Auto-Detect", "Auto") {
  ficha_.capacidades = 0;
  // Each capability is one bit, numbered by its enum value: a value of 3 sets 0x0008. The mask is
  // 16 bits wide, so a capability listed here needs a value below 16.
  for (Capacidad c : {kAdmiteIdentificar, kAdmiteTiempoReal, kAdmiteDescargaTracks, kAdmiteEnvioTracks,
                      kAdmiteEnvioBalizas, kAdmiteDescargaBalizas, kAdmiteOrden1011, kAdmiteEnvioRutas,
                      kAdmiteDescargaRutas})
    ficha_.capacidades = static_cast<uint16_t>(ficha_.capacidades | (1u << c));
  ficha_.opcion_datum = 0;
  ficha_.opcion_geoide = 1;
}

// Turns the names of the chosen table into indices of the protocol list, in trial order. A name
// the list does not know is skipped, so the result can be shorter than the table, or empty.
std::vector<int> TProtocoloGlobal::Crea_Candidatos(int orden, int numero_puerto) {
  const TListaProtocolos& lista = ListaProtocolos();
  std::vector<int> indices;
  const auto anyade = [&](const auto& tabla) {
    for (const TCandidato& c : tabla) {
      const int i = lista.Indice_Protocolo(c.nombre);
      if (i >= 0 && (!c.solo_primer_puerto || numero_puerto == 0)) indices.push_back(i);
    }
  };
  // Only the wait for a position listens for streaming receivers; every other order tries the
  // devices that answer an identification.
  if (orden == kOrdenEsperaPosicion) anyade(kCandidatosPosicion);
  else anyade(kCandidatosTransferencia);
  return indices;
}

int TProtocoloGlobal::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion,
                               const TCancelacion& cancel, void* contexto, int orden, DString& texto2,
                               DString& texto3, DString& texto4, int persiste, TErrorPr& error) {
  const std::vector<int> candidatos = Crea_Candidatos(orden, puerto.numero_puerto);
  // An empty set must stop here: the code below indexes the first candidate and takes a remainder
  // by n. This failure is thrown, while a cancel is reported through error and a 0 result.
  if (candidatos.empty()) LanzaError(TErrorPr::kNotOffered, "NOP");
  const int n = static_cast<int>(candidatos.size());
  // A remembered index this set does not have (another set, an edited setting)
  // starts from the first candidate.
  int k = Config().Last_Autodetect_Protocol.Value();
  if (k < 0 || k >= n) k = 0;
  const int inicio = k;
  bool primera = true;
  for (;;) {
    // k counts within candidatos, and candidatos[k] is the index in the protocol list. The port
    // stores the second, the configuration the first.
    TProtocolo& c = *ListaProtocolos().At(candidatos[static_cast<size_t>(k)]);
    puerto.indice_detectado = candidatos[static_cast<size_t>(k)];
    int baudios = c.Baudios_Forzados(&puerto, 0);
    // -1 means the candidate forces no speed, and 4800 is used. The port is reopened only when its
    // speed differs, so neighbouring candidates with the same speed share one opening.
    if (baudios == -1) baudios = 4800;
    if (puerto.BaudRate() != baudios) puerto.Reabre_Puerto(baudios, 0);
    DString anuncio;
    if (persiste == 0) {
      // The device open, by its path.
      if (!puerto.DevicePath().IsEmpty()) anuncio = puerto.DevicePath();
      else if (puerto.numero_puerto >= 0) anuncio = Nombre_Puerto_Serie(puerto.numero_puerto);
      if (!anuncio.IsEmpty()) anuncio += " ";
    }
    anuncio += c.name;
    Envia_Texto(evento, MSG_COMM_AUTODETECCION,
                FormatLanguageText(LanguageText("Comunicaciones", 12).Text(), anuncio.Text()).Text());
    identificacion.Clear();
    try {
      // The trial gets a persiste of 0 whatever the caller asked for, since a candidate that kept
      // waiting would hold up the ones after it. Repeating is the business of this loop.
      c.Identifica(evento, identificacion, puerto, contexto, cancel, 0, texto2, texto3, texto4, orden);
    } catch (const TErrorPr&) {
      // A TErrorPr counts as no answer. Text filled in before the throw has to go, because a
      // non-empty identification is what ends the search.
      identificacion.Clear();
    }
    if (!identificacion.IsEmpty() || cancel.load() != 0) break;
    // A trial without an answer: the source shows no data while the trials go
    // on (the window hears of it once a round); its owner hears of each.
    if (puerto.estado) puerto.estado(kEstadoSinDatos);
    // The starting candidate gets two trials in a row before the search moves on. With n = 3 and a
    // start at 1, the first round tries 1, 1, 2, 0.
    if (primera) {
      primera = false;
      continue;
    }
    k = (k + 1) % n;
    if (k == 0 && puerto.estado && evento != nullptr) evento->Envia(MSG_TIEMPO_REAL, kFuenteNuevoEstado, 0);
    // A round has tried every candidate once it is back where it started.
    if (k == inicio && persiste == 0) {
      // The port still holds the last candidate tried, so its index is brought back in step with
      // k. A single round without an answer therefore ends on the starting candidate, with
      // identificacion empty and a result of 1.
      puerto.indice_detectado = candidatos[static_cast<size_t>(k)];
      break;
    }
  }
  // A cancel wins even over an answer that came in the same trial, and the remembered candidate is
  // left as it was.
  if (cancel.load() != 0) {
    error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 8).Text());
    return 0;
  }
  Config().Last_Autodetect_Protocol.Set(k);
  return 1;
}

// ------------------------------------------------------------------ forwarding

TProtocolo* TProtocoloGlobal::Detectado(const TPuertoCom* puerto) const {
  if (puerto == nullptr) return nullptr;
  const TListaProtocolos& lista = ListaProtocolos();
  const int i = puerto->indice_detectado;
  // Index 0 counts as nothing detected, like an index outside the list.
  if (i <= 0 || i >= lista.Count()) return nullptr;
  TProtocolo* p = lista.At(i);
  // Returning this object would make each forwarding method call itself without end.
  return p == this ? nullptr : p;
}

// The reference is valid only for a port whose index names another protocol; otherwise this
// throws, so the forwarding methods need no check of their own.
TProtocolo& TProtocoloGlobal::Reenvio(TPuertoCom& puerto) const {
  TProtocolo* p = Detectado(&puerto);
  if (p == nullptr) No_Admitida();
  return *p;
}

// Identifies again with the protocol already chosen. The search does not pass through here:
// ConectaP calls the candidates directly.
void TProtocoloGlobal::Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3,
                                  DString& texto4, int orden) {
  Reenvio(puerto).Identifica(evento, identificacion, puerto, contexto, cancel, persiste, texto2, texto3, texto4,
                             orden);
}
void TProtocoloGlobal::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                       const TCancelacion& cancel) {
  Reenvio(puerto).Descarga_Tracks(evento, tracks, puerto, cancel);
}
void TProtocoloGlobal::Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                               const TCancelacion& cancel, uint8_t flag, int eleccion) {
  // The value of eleccion belongs to the detected protocol: it is a key from the list its own
  // Lista_Tracks filled, so both calls must meet the same detection.
  Reenvio(puerto).Descarga_Tracks_Elegido(evento, tracks, puerto, cancel, flag, eleccion);
}
void TProtocoloGlobal::Envia_Balizas(TEventoGPS* evento, TBalizas& b, TPuertoCom& puerto,
                                     const TCancelacion& cancel) {
  Reenvio(puerto).Envia_Balizas(evento, b, puerto, cancel);
}
void TProtocoloGlobal::Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& t, TPuertoCom& puerto,
                                    const TCancelacion& cancel) {
  Reenvio(puerto).Envia_Tracks(evento, t, puerto, cancel);
}
void TProtocoloGlobal::Descarga_Balizas(TEventoGPS* evento, TBalizas& b, TPuertoCom& puerto,
                                        const TCancelacion& cancel) {
  Reenvio(puerto).Descarga_Balizas(evento, b, puerto, cancel);
}
void TProtocoloGlobal::Envia_Rutas(TEventoGPS* evento, TRuta& r, TPuertoCom& puerto, const TCancelacion& cancel) {
  Reenvio(puerto).Envia_Rutas(evento, r, puerto, cancel);
}
void TProtocoloGlobal::Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& r, TPuertoCom& puerto,
                                      const TCancelacion& cancel) {
  Reenvio(puerto).Descarga_Rutas(evento, r, puerto, cancel);
}
int TProtocoloGlobal::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel,
                                            int flag, TErrorPr& error) {
  TProtocolo* p = Detectado(&puerto);
  if (p == nullptr) {
    // A missing detection is reported through error and 0, not thrown as Reenvio would, in keeping
    // with this method's way of returning failures.
    error = TErrorPr(TErrorPr::kNotOffered, "NOP");
    return 0;
  }
  return p->Pregunta_Datos_Actual(lote, puerto, cancel, flag, error);
}
void TProtocoloGlobal::Apaga_Dispositivo(TPuertoCom& puerto) { Reenvio(puerto).Apaga_Dispositivo(puerto); }
void TProtocoloGlobal::Pon_Nombre_Dispositivo(const DString& nombre, TPuertoCom& puerto) {
  Reenvio(puerto).Pon_Nombre_Dispositivo(nombre, puerto);
}
void TProtocoloGlobal::Borra_Tracks(TPuertoCom& puerto) { Reenvio(puerto).Borra_Tracks(puerto); }
void TProtocoloGlobal::Orden_13(TPuertoCom& puerto, void* datos) { Reenvio(puerto).Orden_13(puerto, datos); }
void TProtocoloGlobal::Orden_17(TEventoGPS* evento, TPuertoCom& puerto, void* datos, int cancelado) {
  Reenvio(puerto).Orden_17(evento, puerto, datos, cancelado);
}
void TProtocoloGlobal::Orden_18(TEventoGPS* evento, TPuertoCom& puerto, void* datos, int cancelado) {
  Reenvio(puerto).Orden_18(evento, puerto, datos, cancelado);
}
void TProtocoloGlobal::Envia_Fecha_Hora(TPuertoCom& puerto, void* datos) {
  Reenvio(puerto).Envia_Fecha_Hora(puerto, datos);
}
// A list can be asked for before any detection, so the base class fills it in that case instead of
// a throw.
void TProtocoloGlobal::Lista_Tracks(TPuertoCom& puerto, TVectorTracksDisp& lista) {
  TProtocolo* p = Detectado(&puerto);
  if (p != nullptr) p->Lista_Tracks(puerto, lista);
  else TProtocolo::Lista_Tracks(puerto, lista);
}

int TProtocoloGlobal::Baudios_Forzados(const TPuertoCom* puerto, int orden) const {
  const TProtocolo* p = Detectado(puerto);
  // -1 is the same "no forced speed" that ConectaP reads from its candidates.
  return p ? p->Baudios_Forzados(puerto, orden) : -1;
}

int TProtocoloGlobal::Admite(Capacidad c, const TPuertoCom* puerto) const {
  // Only these two capabilities depend on the detected device. The rest get the base class's
  // answer, even after a detection.
  if (c != kAdmiteDescargaBalizas && c != kAdmiteOrden1011) return TProtocolo::Admite(c, puerto);
  // Asked before a link exists the command is offered: the detection happens when it runs.
  if (puerto == nullptr) return 1;
  const TProtocolo* p = Detectado(puerto);
  // An open port with nothing detected yet gets the same yes as no port at all.
  return p ? p->Admite(c, puerto) : 1;
}

int TProtocoloGlobal::Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const {
  const TProtocolo* p = Detectado(puerto);
  // With nothing detected the result is 0 and texto is left untouched.
  return p ? p->Texto_Instrucciones(puerto, orden, texto) : 0;
}

void TProtocoloGlobal::Retorna_Nombre(DString& out, const TPuertoCom* puerto) const {
  const TProtocolo* p = Detectado(puerto);
  // Once a device is detected its own name is shown; until then, this protocol's. The two code
  // queries below follow the same rule.
  if (p) p->Retorna_Nombre(out, puerto);
  else out = name;
}

void TProtocoloGlobal::Retorna_Codigo(DString& out, const TPuertoCom* puerto) const {
  const TProtocolo* p = Detectado(puerto);
  if (p) p->Retorna_Codigo(out, puerto);
  else out = code;
}

void TProtocoloGlobal::Retorna_Codigo_Efectivo(DString& out, const TPuertoCom* puerto) const {
  const TProtocolo* p = Detectado(puerto);
  if (p) p->Retorna_Codigo_Efectivo(out, puerto);
  else out = code;
}
