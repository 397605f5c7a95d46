// Aircotec flight instruments: flights the user sends from the instrument (TNCOM
// and PWC lines), waypoints and routes as answered binary packets.
#include <cstring>
#include <memory>
#include <string>

#include "devices/aircotec_lineas.h"
#include "devices/descarga_util.h"
#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "platform/clock.h"
#include "services/idioma.h"
#include "tracks/punt_vol.h"
#include "tracks/registro_i_igc.h"
#include "tracks/vol_gps.h"

namespace {

// The extra values of every point of a TNCOM flight.
constexpr const char* kRegistroI = "I073639VAR4042IAS4345HDT4648GSP4951WDI5254WVE5557TMP";
// A time line corrects the points recorded since the one before it.
constexpr int kPuntosCorregidos = 6;
// Position lines a PWC flight may miss at its end.
constexpr int kLineasPerdidas = 10;
// Reads of the device's answers to a packet before the hint is shown.
constexpr int kIntentosSinAviso = 4;

DString Comunicaciones(int n) { return LanguageText("Comunicaciones", n); }

// Fails with the general communication text as the message and the specific cause as its detail.
[[noreturn]] void Falla(const char* detalle, const char* extra = nullptr) {
  LanzaError(TErrorPr::kFailed, Comunicaciones(1).Text(), detalle, extra);
}

// The datum of a flight's datum code; an unknown code fails with `texto`.
int Datum_Codigo(int codigo, const DString& texto, bool detalle) {
  // Returns a valid index or throws, so callers use the result unchecked. `detalle` chooses where
  // the unknown code goes: into the error's detail, or appended to the message.
  const int datum = ListaDatums().Busca_Por_Codigo(codigo);
  if (datum >= 0) return datum;
  DString numero;
  numero.AppendInt(codigo);
  if (detalle) LanzaError(TErrorPr::kFailed, texto.Text(), numero.Text());
  LanzaError(TErrorPr::kFailed, (texto + numero).Text());
}

// The point's position from the flight's datum to the current one.
void A_Datum_Actual(TPuntVol& p, int datum) {
  TPuntoGrados g;
  p.posicion.A_Grados(g);
  DString error;
  // -1 as the target stands for the current datum. The position is only written back once the
  // conversion has succeeded.
  if (!Transforma_Grados_Datum(g, datum, -1, error)) LanzaError(TErrorPr::kFailed, error.Text());
  p.posicion.lon = g.x;
  p.posicion.lat = g.y;
}

// Reads what has arrived into the link's pending input, up to `vacias` reads of
// `espera_ms`; the count of bytes that came.
int Lee_Bytes(TPuertoCom& puerto, int vacias, int espera_ms) {
  char buf[256];
  // Returns after the first read that brings something, so a result above 0 does not mean that a
  // whole packet is there. With nothing arriving the wait is up to `vacias` times `espera_ms`.
  for (int i = 0; i < vacias; ++i) {
    const int n = puerto.ReadAvailable(espera_ms, buf, static_cast<int>(sizeof buf), false);
    if (n > 0) {
      puerto.lector_nmea.Anyade(buf, static_cast<size_t>(n));
      return n;
    }
  }
  return 0;
}

void Sella_Track(TVolGPS& track, const TProtocolo& protocolo, const DString& version, const DString& instrumento) {
  DString ver = "Ver:";
  ver += version;
  track.Pon_Datos_GPS(protocolo.name.Text(), ver.Text(), instrumento.Text(), "", protocolo.code.Text());
}

}  // namespace

// Nothing is exchanged with the instrument and `identificacion` stays empty. A port the user chose
// is therefore accepted, while a port search, which insists on an identification, passes over it.
int TProtocoloTOP::ConectaP(TEventoGPS*, TPuertoCom&, DString&, const TCancelacion&, void*, int, DString&, DString&,
                            DString&, int, TErrorPr&) {
  return 1;
}

void TProtocoloTOP::Identifica(TEventoGPS*, DString&, TPuertoCom&, void*, const TCancelacion&, int, DString&, DString&,
                               DString&, int) {
  LanzaError(TErrorPr::kNotOffered, "NOP");
}

void TProtocoloTOP::Apaga_Dispositivo(TPuertoCom&) { LanzaError(TErrorPr::kNotOffered, "NOP"); }

void TProtocoloTOP::Envia_Tracks(TEventoGPS*, VectorI<TVolGPS>&, TPuertoCom&, const TCancelacion&) {
  LanzaError(TErrorPr::kNotOffered, Comunicaciones(30).Text());
}

// 1 when there are instructions for the order, 0 with `texto` untouched when there are none.
int TProtocoloTOP::Texto_Instrucciones(const TPuertoCom*, int orden, DString& texto) const {
  switch (orden) {
    case 1: texto = Comunicaciones(38); return 1;
    case 2:
    case 8:
    case 20:
      texto = Comunicaciones(34);
      texto += Comunicaciones(35);
      return 1;
    case 5: texto = Comunicaciones(37); return 1;
    default: return 0;
  }
}

int TProtocoloTOP_Rapido::Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const {
  if (orden != 2 && orden != 8 && orden != 20) return TProtocoloTOP::Texto_Instrucciones(puerto, orden, texto);
  texto = Comunicaciones(34);
  texto += Comunicaciones(40);
  return 1;
}

int TProtocoloAircotec_XC_MXP::Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const {
  // Reports success without writing `texto`, so the caller keeps whatever text it passed in.
  if (orden == 2 || orden == 8 || orden == 20) return 1;
  return TProtocoloTOP::Texto_Instrucciones(puerto, orden, texto);
}

// ---------------------------------------------------------------- flights

void TProtocoloTOP::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                    const TCancelacion& cancel) {
  // The length of a line alone tells its kind: 78 or 79 characters are the header, 31 a position,
  // 15 a time and wind line, 5 the end. The header must come first and only once, since it sets
  // the datum and the start time that the other lines rely on.
  TVolGPS& track = Primer_Track(tracks);
  int datum = -1;
  double corriente = 0;  // the running time, seconds since 1970 (UTC)
  for (bool primera = true;; primera = false) {
    std::string linea;
    Lee_Linea_Contada(puerto, linea, true, 8);
    const size_t n = linea.size();
    if (n == 78 || n == 79) {
      if (!primera) Falla(Comunicaciones(121).Text());
      TCabeceraTNCOM c;
      Lee_Cabecera_TNCOM(linea, c);
      datum = Datum_Codigo(c.datum, "Unknown datum code", true);
      track.Pon_Zona_Horaria(TimeZoneOffset);
      // The zone offset is added to the header's times to give the UTC seconds that `corriente`
      // counts in.
      const double inicio = c.inicio.ToSeconds() + TimeZoneOffset.value;
      const double fin = c.fin.ToSeconds() + TimeZoneOffset.value;
      track.lugar = c.lugar;
      // These two values come in tenths, so 25 becomes 2.5; the flight number and the highest
      // altitude are taken as they are.
      track.descenso_reportado = static_cast<float>(c.valores_v[0] / 10.0);
      track.ascenso_reportado = static_cast<float>(c.valores_v[1] / 10.0);
      track.numero_vuelo = c.valores_v[2];
      track.altitud_maxima_reportada = c.valores_v[3];
      Sella_Track(track, *this, c.version, c.instrumento);
      corriente = inicio;
      // Positions count one second each, so the duration estimates the number of points, with a
      // tenth to spare: a flight of 3600 s announces 3960 steps.
      Envia_Rango(evento, static_cast<int>((fin - inicio) * 1.1));
    } else if (n == 31) {
      if (primera) Falla(Comunicaciones(122).Text());
      auto punto = std::make_unique<TPuntVol>();
      Lee_Posicion_TNCOM(linea, *punto);
      // Converted while the unique_ptr still owns the point, so a failed conversion frees it;
      // release() then hands it to the track.
      A_Datum_Actual(*punto, datum);
      // Position lines get their time from the running clock, one second apart, until a time line
      // sets that clock again.
      punto->Pon_Segundos(corriente);
      corriente += 1.0;
      Anyade_Punto_Descargado(track, punto.release());
      const int cuenta = track.Num_Puntos();
      // Progress goes out at each 20th point, and from point 200 on it also asks for a refresh.
      if (cuenta % 20 == 0) Envia_Paso(evento, cuenta, cuenta > 180 ? kPasoRefresca : 0);
    } else if (n == 15) {
      if (primera) Falla(Comunicaciones(123).Text());
      int h = 0, m = 0, s = 0, direccion = 0;
      float viento = 0;
      Lee_Hora_Viento_TNCOM(linea, h, m, s, viento, direccion);
      TTemps t;
      t.FromSeconds(corriente);
      t.hour = h;
      t.minute = m;
      t.seconds = static_cast<float>(s);
      corriente = t.ToSeconds() + track.Retorna_Zona_Horaria().value;
      const int cuenta = track.Num_Puntos();
      if (cuenta > 0) {
        TPuntVol& ultimo = *track.puntos.At(cuenta - 1);
        ultimo.Pon_Viento_Velocidad(viento);
        ultimo.Pon_Viento_Direccion(direccion);
      }
      // The points since the last time line ran ahead of the instrument's clock.
      for (int i = std::max(0, cuenta - kPuntosCorregidos); i < cuenta; ++i) {
        TPuntVol& p = *track.puntos.At(i);
        if (p.Segundos() > corriente) p.Pon_Segundos(corriente);
      }
    } else if (n == 5) {
      break;
    } else if (n == 0) {
      LanzaError(TErrorPr::kFailed, Comunicaciones(24).Text(), linea.c_str());
    } else {
      DString texto = Comunicaciones(59);
      texto += "\r\n Data: ";
      texto.AppendInt(static_cast<int>(n));
      LanzaError(TErrorPr::kFailed, texto.Text(), linea.c_str());
    }
    if (cancel.load() != 0) Lanza_Cancelado();
  }
  Lee_Registro_I_IGC(track.extensiones, kRegistroI, nullptr);
  track.Recalculate();
}

void TProtocoloTOP_Rapido::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                           const TCancelacion& cancel) {
  TVolGPS& track = Primer_Track(tracks);
  std::string linea;
  Lee_Linea_Contada(puerto, linea, true, 8);
  const size_t n = linea.size();
  // The first line has to be a header of one of these lengths and begin with a known prefix; both
  // are checked before it is parsed.
  if (n != 33 && n != 38 && n != 39) {
    DString texto = Comunicaciones(59);
    texto += "\r\n Len: ";
    texto.AppendInt(static_cast<int>(n));
    texto += "\r\n Data: ";
    texto += linea.c_str();
    LanzaError(TErrorPr::kFailed, texto.Text());
  }
  if (linea.compare(0, 3, "@tn") != 0 && linea.compare(0, 3, "@xc") != 0)
    LanzaError(TErrorPr::kFailed, Comunicaciones(124).Text(), linea.c_str());
  TCabeceraPWC c;
  Lee_Cabecera_PWC(linea, version_larga_ != 0, c);
  track.Pon_Zona_Horaria(TimeZoneOffset);
  double inicio = c.inicio.ToSeconds();
  // Only "@tn" headers get the zone offset; the start time of an "@xc" header is used as it is.
  if (c.prefijo == "@tn") inicio += TimeZoneOffset.value;
  const int datum = Datum_Codigo(c.datum, LanguageText("ZarerADE", 56), false);
  Sella_Track(track, *this, c.version, c.instrumento);
  Envia_Rango(evento, c.lineas);
  double segundos = -1;
  for (int i = 0; i < c.lineas && cancel.load() == 0; ++i) {
    if (Lee_Linea_Contada(puerto, linea, false, 8) < 0) {
      // The instrument may drop its last few lines.
      if (i < c.lineas - kLineasPerdidas) Falla(Comunicaciones(125).Text());
      break;
    }
    auto punto = std::make_unique<TPuntVol>();
    Lee_Posicion_PWC(linea, inicio, segundos, *punto);
    A_Datum_Actual(*punto, datum);
    Anyade_Punto_Descargado(track, punto.release());
    if (i % 5 == 0) Envia_Paso(evento, i);
  }
  // A cancel also ends the loop above, so it is told apart here and throws before the partial
  // flight is recalculated.
  if (cancel.load() != 0) Lanza_Cancelado();
  track.Recalculate();
}

// ---------------------------------------------------------------- waypoints and routes

int TProtocoloTOP::Recibe_Paquete_WP(TPuertoCom& puerto, TBaliza& baliza, bool espera,
                                      const TCancelacion& cancel) const {
  // Gives 1 for a packet decoded and acknowledged, 0 when there was none, and -1 when one began
  // but its rest did not come. With `espera` it waits for the first bytes until the user cancels;
  // without it, one round of four empty reads is enough to give up.
  TLectorNMEA& lector = puerto.lector_nmea;
  while (lector.Pendientes() == 0) {
    if (cancel.load() != 0) return 0;
    if (Lee_Bytes(puerto, 4, read_timeout) == 0 && !espera) return 0;
  }
  for (;;) {
    // Taken anew on each pass, because Lee_Bytes appends to the pending input that this view looks
    // into.
    const std::string_view pendiente = lector.Pendiente();
    const size_t inicio = pendiente.find("@@WP");
    if (inicio == std::string_view::npos) {
      // Not a packet: dropped, but a start cut in two is kept for the next read.
      const std::string cola(pendiente.substr(pendiente.size() - std::min<size_t>(pendiente.size(), 3)));
      lector.Vacia();
      lector.Anyade(cola.data(), cola.size());
      return 0;
    }
    // Bytes in front of the marker do not count towards the packet: with the marker at offset 5,
    // kTamPaqueteWP + 5 bytes must be pending.
    if (pendiente.size() - inicio >= static_cast<size_t>(kTamPaqueteWP)) {
      // Copied before Vacia, which discards the bytes the view points to. Whatever followed the
      // packet is dropped with it, and this is done before the acknowledgement goes out so that
      // input arriving in answer to it is kept.
      const std::string paquete(pendiente.substr(inicio, kTamPaqueteWP));
      lector.Vacia();
      Lee_Paquete_WP(reinterpret_cast<const uint8_t*>(paquete.data()), kTamPaqueteWP, baliza);
      puerto.Write(kAcuseAircotec.data(), static_cast<int>(kAcuseAircotec.size()));
      return 1;
    }
    if (Lee_Bytes(puerto, 2, read_timeout) == 0) {
      lector.Vacia();
      return -1;
    }
  }
}

void TProtocoloTOP::Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                     const TCancelacion& cancel) {
  while (cancel.load() == 0) {
    auto baliza = std::make_unique<TBaliza>();
    const int r = Recibe_Paquete_WP(puerto, *baliza, true, cancel);
    // A packet left unfinished ends the download as the user's cancel would.
    if (r < 0) break;
    if (r == 0) continue;
    // A name already in the list is skipped. The packet has been acknowledged by then, so the
    // instrument is not told, and the unique_ptr frees the duplicate.
    if (balizas.Busca_Baliza(baliza->nombre.Text()) >= 0) continue;
    balizas.Anyade_Baliza(baliza.release(), -1, true);
    Envia_Paso(evento, balizas.Num_Balizas());
    if (evento != nullptr) evento->Envia(MSG_COMM_RESERVADO_1, 0, 0);
  }
  // The user ends the download: only an empty one is a failure.
  if (balizas.Num_Balizas() == 0) Lanza_Cancelado();
}

void TProtocoloTOP::Envia_Con_Respuesta(TEventoGPS* evento, TPuertoCom& puerto, const std::string& paquete,
                                        int esperados, const TCancelacion& cancel, const char* error) const {
  DString respuesta;
  // Sends the same packet again until some answer comes. There is no limit on the attempts: only
  // an answer or a cancel ends the wait, and the hint is shown once, after the fourth silent
  // attempt.
  for (int intentos = 1;; ++intentos) {
    if (puerto.Transact(paquete.data(), respuesta, 1000, static_cast<int>(paquete.size()), esperados) > 0) break;
    if (intentos == kIntentosSinAviso) Envia_Texto(evento, MSG_COMM_TEXTO, Comunicaciones(39).Text());
    if (cancel.load() != 0) Lanza_Cancelado();
  }
  // An answer that does not begin with "@@OK" is final and is not retried.
  if (respuesta.Length() < 4 || std::memcmp(respuesta.Text(), "@@OK", 4) != 0) Falla(error);
}

void TProtocoloTOP::Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                  const TCancelacion& cancel) {
  Envia_Rango(evento, balizas.Num_Balizas());
  for (int i = 0; i < balizas.Num_Balizas(); ++i) {
    // A cancel noticed between two waypoints returns without an error, while one noticed during
    // the wait for an answer throws from Envia_Con_Respuesta.
    if (cancel.load() != 0) return;
    std::string paquete;
    const TBaliza& baliza = *balizas.Retorna_Baliza(i);
    // Packets are built one at a time, so a waypoint that cannot be encoded stops the transfer
    // after the earlier ones have already been sent.
    if (!Genera_Paquete_WP(baliza, paquete))
      LanzaError(TErrorPr::kFailed, FormatLanguageText(Comunicaciones(155).Text(), baliza.nombre.Text()).Text());
    Envia_Con_Respuesta(evento, puerto, paquete, 31, cancel, Comunicaciones(142).Text());
    Envia_Paso(evento, i + 1);
  }
}

void TProtocoloTOP::Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto, const TCancelacion& cancel) {
  // The count goes first and must be acknowledged; the waypoints then follow in route order, as
  // the same packets a plain waypoint list uses.
  Envia_Con_Respuesta(evento, puerto, Genera_Paquete_RT(ruta.Num_Balizas()), 8, cancel,
                      Comunicaciones(143).Text());
  Envia_Balizas(evento, ruta, puerto, cancel);
}

void TProtocoloTOP::Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                                   const TCancelacion& cancel) {
  TLectorNMEA& lector = puerto.lector_nmea;
  // The header: "@@RT", the count, its check byte, CR LF (the count may be any byte).
  while (lector.Pendientes() < 8) {
    // With nothing received the wait goes on until the user cancels, which returns with no route
    // and no error. Once some bytes are in, eight empty reads end the wait and the checks below
    // judge what came.
    if (Lee_Bytes(puerto, 8, read_timeout) > 0) continue;
    if (lector.Pendientes() > 0) break;
    if (cancel.load() != 0) return;
  }
  const std::string cabecera(lector.Pendiente().substr(0, 8));
  const auto* b = reinterpret_cast<const uint8_t*>(cabecera.data());
  if (cabecera.size() <= 4) Falla("Short route message");
  if (cabecera.compare(0, 4, "@@RT") != 0) Falla("Wrong route message, not starting with @@WP");
  // The check byte is compared only when it has arrived; five bytes are enough to hold the count.
  if (cabecera.size() >= 6 && Xor_Aircotec(b, 2, 5) != b[5]) Falla("Wrong route message, check byte");
  // Read as an unsigned byte, so counts up to 255 stay positive.
  const int k = b[4];
  // The header must not stay pending: Recibe_Paquete_WP would find no waypoint marker in it and
  // return 0, using up one of the k rounds below.
  lector.Vacia();
  platform::SleepMillis(50);
  puerto.Write(kAcuseAircotec.data(), static_cast<int>(kAcuseAircotec.size()));
  lector.Vacia();
  platform::SleepMillis(100);
  lector.Vacia();
  // k rounds, not k waypoints: a round with no complete packet is passed over, so the route may
  // end up shorter than announced.
  for (int i = 0; i < k; ++i) {
    if (cancel.load() != 0) Lanza_Cancelado();
    auto baliza = std::make_unique<TBaliza>();
    if (Recibe_Paquete_WP(puerto, *baliza, false, cancel) <= 0) continue;
    // The route is created with the first waypoint received, so a transfer that brings none adds
    // no empty route.
    if (rutas.Count() == 0) rutas.Insert(new TRuta());
    TRuta& ruta = *rutas.At(0);
    ruta.Anyade_Baliza(baliza.release(), -1, true);
    Envia_Paso(evento, ruta.Num_Balizas());
    if (evento != nullptr) evento->Envia(MSG_COMM_RESERVADO_1, 0, 0);
  }
  if (cancel.load() != 0) Lanza_Cancelado();
}
