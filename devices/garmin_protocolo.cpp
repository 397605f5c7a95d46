// The Garmin protocol: identification and capability list, waypoint, route and
// track transfers, the real-time position, date set and power off, built from the
// link's packets and the data records.
#include <cmath>

#include "core/filenames.h"
#include "devices/datos_gps_actual.h"
#include "devices/evento_gps.h"
#include "devices/garmin_bytes.h"
#include "devices/garmin_enlace.h"
#include "devices/garmin_registros.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/texto_dispositivo.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

using namespace garmin_bytes;

bool (*TProtocoloGarmin::elige_nombre_track)(VectorI<TVolGPS>& tracks, DString& nombre) = nullptr;

namespace {

// Packet ids.
constexpr int kPidTransferComplete = 12;
constexpr int kPidFechaHora = 14;
constexpr int kPidPosicion = 17;
constexpr int kPidRegistros = 27;
constexpr int kPidPreparaSerie = 28;
constexpr int kPidCabeceraRuta = 29;
constexpr int kPidPuntoTrack = 34;
constexpr int kPidBaliza = 35;
constexpr int kPidRutaBaliza = 30;
constexpr int kPidNumeroSerie = 38;
constexpr int kPidPVT = 51;
constexpr int kPidEnlaceRuta = 98;
constexpr int kPidCabeceraTrack = 99;
constexpr int kPidSatelites = 114;
constexpr int kPidVuelta = 149;
constexpr int kPidProductoExt = 248;
constexpr int kPidProtocolos = 253;
constexpr int kPidPeticionProducto = 254;
constexpr int kPidProducto = 255;
constexpr int kPidCabeceraTrack16 = 1064;
constexpr int kPidPuntoTrack2 = 1065;

// Commands (packet 10).
constexpr int kCmdPosicion = 2;
constexpr int kCmdRutas = 4;
constexpr int kCmdFechaHora = 5;
constexpr int kCmdTracks = 6;
constexpr int kCmdBalizas = 7;
constexpr int kCmdApagar = 8;
constexpr int kCmdNumeroSerie = 14;
constexpr int kCmdIniciaPVT = 49;
constexpr int kCmdVueltas = 117;

constexpr int kProductoSinSerie = 96;

// What the receiver of one link announced.
class TEstadoGarmin : public TEstadoEnlace {
 public:
  TProtCaps caps;
  uint8_t pvt_iniciado = 0;
};

TEstadoGarmin& Estado(TPuertoCom& puerto) {
  auto* e = dynamic_cast<TEstadoGarmin*>(puerto.estado_enlace.get());
  if (e == nullptr) {
    puerto.estado_enlace = std::make_unique<TEstadoGarmin>();
    e = static_cast<TEstadoGarmin*>(puerto.estado_enlace.get());
  }
  return *e;
}

DString Comunicaciones(int n) { return LanguageText("Comunicaciones", n); }

[[noreturn]] void Falla(const char* detalle, const TPaqueteRx* p = nullptr) {
  LanzaError(TErrorPr::kFailed, Comunicaciones(1).Text(), detalle,
             p != nullptr ? Descripcion_Paquete(*p).Text() : nullptr);
}

[[noreturn]] void Cancelado() { LanzaError(TErrorPr::kNotOffered, Comunicaciones(8).Text()); }


// The link's fix status falls to "no data" and the real-time view is told.
void Sin_Datos(TEventoGPS* evento, TPuertoCom& puerto) {
  if (!puerto.estado) return;
  puerto.estado(kEstadoSinDatos);
  if (evento != nullptr) evento->Envia(MSG_TIEMPO_REAL, kFuenteNuevoEstado, 0);
}

int Pid_Wpt_Data(const TProtCaps& c) {
  if (c.enlace == 1) return kPidBaliza;
  if (c.enlace == 2) return 43;
  LanzaError(TErrorPr::kFailed, Comunicaciones(135).Text());
}
int Pid_Rte_Wpt_Data(const TProtCaps& c) {
  if (c.enlace == 1) return kPidRutaBaliza;
  if (c.enlace == 2) return 39;
  LanzaError(TErrorPr::kFailed, Comunicaciones(136).Text());
}

TPaqueteRx Recibe(TPuertoCom& puerto, int timeout_ms = -1) {
  TPaqueteRx p;
  Recibe_Paquete_O_Lanza(puerto, p, timeout_ms);
  return p;
}

// The count of a packet 27.
int Cuenta(const TPaqueteRx& p) {
  Exige(p.datos, 2, kPidRegistros);
  return I16(p.datos.data());
}

// ---------------------------------------------------------------- identification

// The capability list: every whole 3-byte entry, and its text after the extra texts.
void Lee_Protocolos(TEstadoGarmin& e, const TPaqueteRx& p, DString& extra) {
  if (p.id != kPidProtocolos) Falla(Comunicaciones(137).Text(), &p);
  e.caps.Pon_Defecto();
  DString texto;
  for (size_t i = 0; i + 3 <= p.datos.size(); i += 3) {
    const char tag = static_cast<char>(p.datos[i]);
    const int numero = U16(p.datos.data() + i + 1);
    e.caps.Pon(tag, numero);
    DString entrada;
    entrada.Format("%c%03d ", tag, numero);
    texto += entrada;
  }
  if (!extra.IsEmpty()) extra += "\r\n";
  extra += texto;
}

void Lee_Numero_Serie(TPuertoCom& puerto, DString& serie) {
  try {
    Envia_Con_ACK(puerto, TPaqueteRx(kPidPreparaSerie, 2, 0, 0), false);
    Envia_Con_ACK(puerto, Paquete_Comando(kCmdNumeroSerie), false);
    const TPaqueteRx p = Recibe(puerto);
    if (p.id != kPidNumeroSerie || p.Longitud() < 4) Falla(Comunicaciones(138).Text(), &p);
    serie.Clear();
    serie.AppendInt(static_cast<unsigned long>(U32(p.datos.data())));
    Envia_ACK(puerto, kPidNumeroSerie);
  } catch (const TErrorPr&) {
    platform::SleepMillis(100);
    serie = "NA";
  }
}

// The NUL-terminated text at `desde`, and where the next one starts (past the end
// when the text has no NUL inside the packet).
DString Texto_En(const BufferGarmin& d, size_t desde, size_t& siguiente) {
  size_t fin = desde;
  while (fin < d.size() && d[fin] != 0) ++fin;
  DString t;
  if (desde < d.size()) t = Texto_Recibido(reinterpret_cast<const char*>(d.data()) + desde, static_cast<int>(fin - desde));
  siguiente = fin < d.size() ? fin + 1 : d.size() + 1;
  return t;
}

// ---------------------------------------------------------------- tracks

struct TDescargaTrack {
  VectorI<TVolGPS>& tracks;
  TVolGPS* actual = nullptr;
  bool cabecera_recibida = false;  // the current track got its points from this download
  TPaqueteRx preparado = Paquete_ACK(kPidPuntoTrack);
  // A packet was received whose answer goes with the next fast read. Before the
  // first one there is nothing to answer: an early ACK would set the receiver one
  // packet ahead of the host, and a refused packet would then come twice.
  bool por_responder = false;
};

TVolGPS* Nuevo_Track(TDescargaTrack& d, bool copia) {
  auto* t = new TVolGPS(nullptr);
  if (copia && d.actual != nullptr) t->Copia_Datos(*d.actual, d.actual->puntos.Count(), 0);
  d.tracks.Insert(t, -1);
  d.actual = t;
  return t;
}

// One packet of the track download; true at its end.
bool Lee_Record_Track(TEventoGPS* evento, TPuertoCom& puerto, TEstadoGarmin& e, TDescargaTrack& d) {
  const bool rapido = Config().Comm_Fast_Garmin.Value();
  for (int errores = 0;;) {
    // In the fast exchange the answer to this packet, whatever it is, goes out with
    // the next read.
    bool acusado = rapido;
    TPaqueteRx p;
    DString error;
    try {
      if (rapido && d.por_responder) Transrec_Rapido(puerto, p, d.preparado);
      else Recibe_Paquete_O_Lanza(puerto, p, -1);
      d.por_responder = rapido;
      d.preparado = Paquete_ACK(kPidPuntoTrack);
      switch (p.id) {
        case kPidTransferComplete:
          return true;
        case kPidRegistros: {
          const int n = Cuenta(p);
          Envia_Rango(evento, n);
          if (n <= 0) return true;
          break;
        }
        case kPidPuntoTrack:
        case kPidPuntoTrack2: {
          if (!acusado) {
            Envia_Paquete(puerto, d.preparado, true);
            acusado = true;
          }
          if (d.actual == nullptr) Nuevo_Track(d, false);
          auto* punto = new TPuntVol();
          try {
            Lee_Punto_Track_Garmin(e.caps.punto_track, p.datos, *punto);
          } catch (...) {
            delete punto;
            throw;
          }
          d.actual->Anyade_Punto(punto, false);
          d.cabecera_recibida = true;
          break;
        }
        case kPidCabeceraTrack: {
          // The collection's empty track takes the first device track.
          if (d.actual == nullptr || d.cabecera_recibida || d.actual->puntos.Count() > 0) Nuevo_Track(d, true);
          d.cabecera_recibida = true;
          Lee_Cabecera_Track_Garmin(e.caps.cabecera_track, p.datos, *d.actual);
          d.actual->Pon_Nombre(d.actual->nombre_track_dispositivo.Text());
          break;
        }
        case kPidCabeceraTrack16: {
          Exige(p.datos, 2, kPidCabeceraTrack16);
          if (d.actual == nullptr) Nuevo_Track(d, false);
          else if (d.actual->puntos.Count() > 0) Nuevo_Track(d, true);
          d.cabecera_recibida = true;
          d.actual->indice_track_dispositivo = U16(p.datos.data());
          break;
        }
        default:
          // Not for this download: acknowledged and passed over (asking for it
          // again would bring the same packet back for ever).
          if (!acusado) Envia_Paquete(puerto, d.preparado, true);
          continue;
      }
      if (!acusado) Envia_Paquete(puerto, d.preparado, true);
      return false;
    } catch (const TErrorPr& x) {
      error = x.message;
      if (!x.detail.IsEmpty()) {
        error += " ";
        error += x.detail;
      }
    } catch (const std::bad_alloc&) {
      error = "Undefined error in TProtocoloGarmin::Lee_Record_Track";
    }
    if (++errores > 2) Falla(error.Text(), &p);
    d.preparado = Paquete_NAK(kPidPuntoTrack);
    if (!acusado) Envia_Paquete(puerto, d.preparado, true);
  }
}

// Laps split the downloaded tracks where they start and add their energy.
void Lee_Vueltas(TEventoGPS* evento, TPuertoCom& puerto, VectorI<TVolGPS>& tracks, const TCancelacion& cancel) {
  Envia_Con_ACK(puerto, Paquete_Comando(kCmdVueltas), true);
  while (!cancel.load()) {
    TPaqueteRx p;
    TErrorPr error;
    if (!Recibe_Paquete(puerto, p, -1, error)) return;
    if (p.id == kPidTransferComplete) return;
    if (p.id == kPidRegistros) {
      const int n = Cuenta(p);
      if (n < 1) return;
      Envia_Rango(evento, n);
    } else if (p.id == kPidVuelta && p.Longitud() >= 38) {
      const TTemps inicio = Garmin_A_Tiempo(U32(p.datos.data() + 4));
      const double julios = U16(p.datos.data() + 36) * 1000.0 * 4.186;
      for (int i = 0; i < tracks.Count(); ++i) {
        TVolGPS& t = *tracks.At(i);
        const int k = t.Indice_Punto_Tiempo(inicio, true);
        if (k < 0) continue;
        if (k > 0) t.Nuevo_Tramo(k);
        t.energia_reportada = static_cast<float>((t.energia_reportada > 0 ? t.energia_reportada : 0.0f) + julios);
      }
    }
  }
}

// ---------------------------------------------------------------- uploads

void Envia_Numero_Registros(TEventoGPS* evento, TPuertoCom& puerto, int n) {
  Envia_Rango(evento, n);
  BufferGarmin d(2);
  PonI16(d.data(), static_cast<int16_t>(n));
  Envia_Con_ACK(puerto, TPaqueteRx(kPidRegistros, std::move(d)), false);
}

void Envia_Baliza(TPuertoCom& puerto, const TEstadoGarmin& e, const TBaliza& b, bool en_ruta) {
  const TPaqueteRx p(en_ruta ? Pid_Rte_Wpt_Data(e.caps) : Pid_Wpt_Data(e.caps), Escribe_Baliza_Garmin(e.caps.baliza, b));
  for (int intento = 1;; ++intento) {
    try {
      Envia_Con_ACK(puerto, p, true);
      return;
    } catch (const TErrorPr&) {
      if (intento >= 5) throw;
    }
  }
}

// False when the point could not be sent in ten attempts.
bool Envia_Punto_Track(TPuertoCom& puerto, const TEstadoGarmin& e, const TPuntVol& punto) {
  const TPaqueteRx p(kPidPuntoTrack, Escribe_Punto_Track_Garmin(e.caps.punto_track, punto));
  for (int intento = 1; intento <= 10; ++intento) {
    try {
      Envia_Con_ACK(puerto, p, false);
      return true;
    } catch (const TErrorPr&) {
      platform::SleepMillis(20);
      DString t = "Garmin: a track point sent was not acknowledged, attempt ";
      t.AppendInt(intento);
      t += " of 10";
      Anota_Error(t.Text(), "");
    }
  }
  return false;
}

void Envia_Transfer_Complete(TPuertoCom& puerto, int n) {
  Envia_Con_ACK(puerto, TPaqueteRx(kPidTransferComplete, 2, static_cast<uint8_t>(n), 0), false);
}

// The name tracks go under: 1 with `nombre` (empty: each track's own), 0 to stop.
int Elige_Nombre_Track(TEventoGPS* evento, const TEstadoGarmin& e, VectorI<TVolGPS>& tracks, DString& nombre) {
  nombre.Clear();
  if (e.caps.cabecera_track < 0 || e.caps.Tiene_A1006()) return 3;
  auto* elige = TProtocoloGarmin::elige_nombre_track;
  if (elige == nullptr) {
    if (tracks.Count() > 0) nombre = FileTitleOf(tracks.At(0)->Nombre().Text());
    return 1;
  }
  struct Peticion {
    bool (*elige)(VectorI<TVolGPS>&, DString&);
    VectorI<TVolGPS>* tracks;
    DString nombre;
    bool ok = false;
  } peticion{elige, &tracks, DString(), false};
  auto llama = [](void* arg) {
    auto* q = static_cast<Peticion*>(arg);
    q->ok = q->elige(*q->tracks, q->nombre);
  };
  if (evento == nullptr || !TProtocolo::Ejecuta_En_Hilo_UI(*evento, llama, &peticion) || !peticion.ok) return 0;
  nombre = peticion.nombre;
  return 1;
}

// ---------------------------------------------------------------- real time

void Inicia_PVT(TPuertoCom& puerto, TEstadoGarmin& e) {
  Envia_Con_ACK(puerto, Paquete_Comando(kCmdIniciaPVT), false);
  e.pvt_iniciado = 1;
}

void Lee_PVT(TPuertoCom& puerto, TEstadoGarmin& e, TDatosGPSActual& fix, const TCancelacion& cancel) {
  fix.sentence_text = "PVT";
  if (!e.pvt_iniciado) Inicia_PVT(puerto, e);
  for (int fallos = 0;;) {
    TPaqueteRx p;
    TErrorPr error;
    const bool recibido = Recibe_Paquete(puerto, p, 1500, error);
    if (recibido && p.id == kPidSatelites) {
      Sentencia_Satelites_Garmin(p.datos, fix);
      return;
    }
    if (recibido && p.id == kPidPVT) {
      Lee_PVT_Garmin(e.caps.pvt, p.datos, fix);
      return;
    }
    ++fallos;
    if (fallos == 1) Inicia_PVT(puerto, e);
    if (fallos >= 5) {
      if (recibido) Falla(Comunicaciones(139).Text(), &p);
      fix.fix_valid = 0;
      return;
    }
    if (cancel.load()) Cancelado();
  }
}

void Lee_Posicion_Y_Hora(TPuertoCom& puerto, const TEstadoGarmin& e, TDatosGPSActual& fix) {
  fix.satellites = -1;
  fix.speed.reset();
  fix.course.reset();
  fix.true_heading.reset();
  Envia_Con_ACK(puerto, Paquete_Comando(kCmdPosicion), false);
  TPaqueteRx p = Recibe(puerto);
  if (p.id != kPidPosicion) Falla(Comunicaciones(140).Text(), &p);
  Exige(p.datos, 16, 700);
  TPuntoGrados g(F64(p.datos.data() + 8) * 180.0 / M_PI, F64(p.datos.data()) * 180.0 / M_PI);
  if (std::fabs(g.y) < 0.00001) Falla("Latitud 0!", &p);
  DString error;
  if (!Transforma_Grados_Datum(g, 0, -1, error)) LanzaError(TErrorPr::kFailed, error.Text());
  fix.position.lon = g.x;
  fix.position.lat = g.y;
  Envia_Con_ACK(puerto, Paquete_Comando(kCmdFechaHora), false);
  p = Recibe(puerto);
  if (p.id != kPidFechaHora) Falla("the reply is not a Pid_Date_Time_Data packet", &p);
  TTemps t;
  Lee_Fecha_Hora_Garmin(e.caps.fecha_hora, p.datos, t);
  static_cast<TTemps&>(fix.time) = t;
  fix.fix_valid = 1;
}

}  // namespace

// ---------------------------------------------------------------- TProtocoloGarmin

void TProtocoloGarmin::Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                                  const TCancelacion& cancel, int persiste, DString& texto2, DString&,
                                  DString& texto4, int) {
  TEstadoGarmin& e = Estado(puerto);
  e.pvt_iniciado = 0;
  identificacion.Clear();
  const TPaqueteRx peticion(kPidPeticionProducto, 1, 0x20, 0);
  for (int errores = 0;;) {
    if (cancel.load()) Cancelado();
    try {
      TPaqueteRx r;
      Envia_Recibe(puerto, peticion, r);
      if (r == peticion) LanzaError(TErrorPr::kFailed, Comunicaciones(19).Text(), Descripcion_Paquete(r).Text());
      if (r == Paquete_ACK(kPidPeticionProducto)) break;
    } catch (const TErrorPr& x) {
      if (!persiste) throw;
      Sin_Datos(evento, puerto);
      if (x.code == TErrorPr::kNotOffered) throw;
      if (x.flag) errores = 0;
      else ++errores;
    }
    if (errores > 3 && evento != nullptr)
      evento->Envia(MSG_COMM_TEXTO, 0, 0, std::make_unique<platform::PayloadOf<DString>>(Comunicaciones(20)));
  }
  platform::SleepMillis(200);
  TPaqueteRx p = Recibe(puerto);
  while (p.id == 2) p = Recibe(puerto);
  if (p.id != kPidProducto || p.Longitud() < 4) Falla("the reply is not a whole Pid_Product_Data packet", &p);
  const int producto = I16(p.datos.data());
  size_t siguiente = 0;
  const DString descripcion = Texto_En(p.datos, 4, siguiente);
  identificacion = "id=";
  identificacion.AppendInt(producto);
  identificacion += "  ";
  identificacion += descripcion;
  while (siguiente < p.datos.size()) {
    texto4 += Texto_En(p.datos, siguiente, siguiente);
    texto4 += "\r\n";
  }
  e.caps = TProtCaps::Por_Producto(producto);
  if (contexto != nullptr) *static_cast<int*>(contexto) = producto;
  Envia_ACK(puerto, kPidProducto);
  platform::SleepMillis(200);
  try {
    p = Recibe(puerto);
    if (p.id == kPidProductoExt) {
      size_t s = 0;
      texto4 += Texto_En(p.datos, 0, s);
      texto4 += "\r\n";
      p = Recibe(puerto);
    }
    if (p.id != kPidProtocolos) p = Recibe(puerto);
    Lee_Protocolos(e, p, texto4);
    if (producto != kProductoSinSerie) Lee_Numero_Serie(puerto, texto2);
  } catch (const TErrorPr&) {
    // An older receiver without a capability list keeps the defaults.
  }
}

void TProtocoloGarmin::Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                        const TCancelacion& cancel) {
  TEstadoGarmin& e = Estado(puerto);
  Envia_Con_ACK(puerto, Paquete_Comando(kCmdBalizas), true);
  // The set is marked modified (its extent recomputed) once, not at every one of
  // thousands of waypoints; also when the download fails halfway.
  struct Marca {
    TBalizas& balizas;
    int anyadidas = 0;
    ~Marca() {
      if (anyadidas > 0) balizas.Marca_Modificado();
    }
  } marca{balizas};
  for (bool fin = false; !fin;) {
    TPaqueteRx p = Recibe(puerto);
    if (p.id == kPidRegistros) {
      const int n = Cuenta(p);
      Envia_Rango(evento, n);
      if (n <= 0) return;
      Envia_ACK(puerto, kPidRegistros);
      p = Recibe(puerto);
    }
    if (p.id == kPidTransferComplete) {
      fin = true;
    } else if (p.id != kPidBaliza) {
      Falla(Comunicaciones(145).Text(), &p);
    } else {
      auto b = std::make_unique<TBaliza>();
      Lee_Baliza_Garmin(e.caps.baliza, p.datos, *b);
      Envia_ACK(puerto, kPidBaliza);
      balizas.Anyade_Baliza(b.release(), -1, false);
      ++marca.anyadidas;
    }
    Envia_Paso(evento, -1);
    if (!fin && cancel.load()) Cancelado();
  }
}

void TProtocoloGarmin::Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                                      const TCancelacion& cancel) {
  TEstadoGarmin& e = Estado(puerto);
  Envia_Con_ACK(puerto, Paquete_Comando(kCmdRutas), true);
  TRuta* actual = nullptr;
  for (bool fin = false; !fin;) {
    const TPaqueteRx p = Recibe(puerto);
    switch (p.id) {
      case kPidTransferComplete:
        fin = true;
        break;
      case kPidRegistros: {
        const int n = Cuenta(p);
        Envia_Rango(evento, n);
        if (n <= 0) return;
        break;
      }
      case kPidCabeceraRuta: {
        auto r = std::make_unique<TRuta>();
        Lee_Cabecera_Ruta_Garmin(e.caps.cabecera_ruta, p.datos, *r);
        actual = r.get();
        rutas.Insert(r.release(), -1);
        break;
      }
      case kPidRutaBaliza: {
        if (actual == nullptr) Falla(Comunicaciones(146).Text(), &p);
        auto b = std::make_unique<TBaliza>();
        Lee_Baliza_Garmin(e.caps.baliza, p.datos, *b);
        actual->Anyade_Baliza(b.release());
        break;
      }
      case kPidEnlaceRuta:
        break;
      default:
        Falla(Comunicaciones(146).Text(), &p);
    }
    Envia_Paso(evento, -1);
    Envia_ACK(puerto, p.id);
    if (!fin && cancel.load()) Cancelado();
  }
}

void TProtocoloGarmin::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                       const TCancelacion& cancel) {
  TEstadoGarmin& e = Estado(puerto);
  const uint64_t inicio = platform::MonotonicMillis();
  Envia_Con_ACK(puerto, Paquete_Comando(kCmdTracks), true);
  TDescargaTrack d{tracks};
  if (tracks.Count() > 0) d.actual = tracks.At(tracks.Count() - 1);
  bool fin = false;
  for (int llamadas = 1; !fin && !cancel.load(); ++llamadas) {
    fin = Lee_Record_Track(evento, puerto, e, d);
    if (llamadas % 5 == 0) Envia_Paso(evento, llamadas, 3);
  }
  // Points logged without a fix arrive with void positions: they take theirs
  // from the located points around them.
  for (int i = 0; i < tracks.Count(); ++i) {
    tracks.At(i)->Interpola_Huecos();
    tracks.At(i)->Recalculate();
  }
  if (tracks.Count() > 0)
    tracks.At(0)->valor_reportado = static_cast<int32_t>(platform::MonotonicMillis() - inicio);
  if (!fin) Cancelado();
  if (e.caps.Tiene_A906()) Lee_Vueltas(evento, puerto, tracks, cancel);
}

void TProtocoloGarmin::Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                     const TCancelacion& cancel) {
  const TEstadoGarmin& e = Estado(puerto);
  const int n = balizas.Num_Balizas();
  Envia_Numero_Registros(evento, puerto, n);
  for (int i = 0; i < n; ++i) {
    Envia_Baliza(puerto, e, *balizas.Retorna_Baliza(i), false);
    if (i + 1 < n && cancel.load()) Cancelado();
    Envia_Paso(evento, -1);
  }
  Envia_Transfer_Complete(puerto, 6);
}

void TProtocoloGarmin::Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto,
                                   const TCancelacion& cancel) {
  const TEstadoGarmin& e = Estado(puerto);
  const int n = ruta.Num_Balizas();
  Envia_Numero_Registros(evento, puerto, n + 1);
  Envia_Con_ACK(puerto, TPaqueteRx(kPidCabeceraRuta, Escribe_Cabecera_Ruta_Garmin(e.caps.cabecera_ruta, ruta)), false);
  Envia_Paso(evento, -1);
  for (int i = 0; i < n; ++i) {
    Envia_Baliza(puerto, e, *ruta.Retorna_Baliza(i), true);
    if (e.caps.a[2] == 201)
      Envia_Con_ACK(puerto, TPaqueteRx(kPidEnlaceRuta, Crea_Enlace_Ruta_Garmin(e.caps.enlace_ruta)), false);
    Envia_Paso(evento, -1);
    if (i + 1 < n && cancel.load()) Cancelado();
  }
  Envia_Transfer_Complete(puerto, 6);
}

void TProtocoloGarmin::Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                    const TCancelacion& cancel) {
  const TEstadoGarmin& e = Estado(puerto);
  DString nombre;
  if (Elige_Nombre_Track(evento, e, tracks, nombre) == 0) return;
  int perdidos = 0;
  for (int k = 0; k < tracks.Count(); ++k) {
    TVolGPS& t = *tracks.At(k);
    const int n = t.puntos.Count();
    Envia_Numero_Registros(evento, puerto, n + 1);
    if (e.caps.cabecera_track >= 0) {
      const DString propio = t.Nombre();
      if (!nombre.IsEmpty()) t.Pon_Nombre(nombre.Text());
      try {
        const BufferGarmin cabecera = Escribe_Cabecera_Track_Garmin(e.caps.cabecera_track, t);
        t.Pon_Nombre(propio.Text());
        Envia_Con_ACK(puerto, TPaqueteRx(kPidCabeceraTrack, cabecera), false);
      } catch (...) {
        t.Pon_Nombre(propio.Text());
        throw;
      }
    }
    for (int i = 0; i < n; ++i) {
      if (!Envia_Punto_Track(puerto, e, *t.puntos.At(i))) ++perdidos;
      if (i % 5 == 0) Envia_Paso(evento, i);
      platform::SleepMillis(0);
      if (i + 1 < n && cancel.load()) Cancelado();
    }
    platform::SleepMillis(20);
    try {
      Envia_Transfer_Complete(puerto, 6);
    } catch (const TErrorPr&) {
      Anota_Error("Garmin: the device did not acknowledge the end of the transfer", "");
    }
  }
  if (perdidos > 0) {
    DString m;
    m.Format("%d track points could not be sent", perdidos);
    LanzaError(TErrorPr::kFailed, Comunicaciones(1).Text(), m.Text());
  }
}

int TProtocoloGarmin::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto,
                                            const TCancelacion& cancel, int, TErrorPr& error) {
  TEstadoGarmin& e = Estado(puerto);
  TDatosGPSActual& fix = lote.Actual();
  try {
    if (e.caps.pvt >= 800) Lee_PVT(puerto, e, fix, cancel);
    else Lee_Posicion_Y_Hora(puerto, e, fix);
  } catch (const TErrorPr& x) {
    error = x;
    return 0;
  }
  return 1;
}

void TProtocoloGarmin::Apaga_Dispositivo(TPuertoCom& puerto) {
  Envia_Paquete(puerto, Paquete_Comando(kCmdApagar), true);
}

void TProtocoloGarmin::Envia_Fecha_Hora(TPuertoCom& puerto, void* datos) {
  const TEstadoGarmin& e = Estado(puerto);
  TTempsUTC t;
  if (datos != nullptr) t = *static_cast<const TTemps*>(datos);
  else t.SetNow();
  const TPaqueteRx p(kPidFechaHora, Escribe_Fecha_Hora_Garmin(e.caps.fecha_hora, t));
  for (int intento = 1;; ++intento) {
    try {
      TPaqueteRx r;
      Envia_Recibe(puerto, p, r);
      if (r != Paquete_ACK(kPidFechaHora)) Falla(Comunicaciones(141).Text(), &r);
      return;
    } catch (const TErrorPr&) {
      if (intento >= 5) throw;
    }
  }
}
