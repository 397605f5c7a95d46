// The data fields of a live mobile: the values the panels show (speed, course,
// altitudes, odometers, wind, turn, navigation, place, identity texts, marine
// channels), the fields it offers and lets the user edit, and text assignment.
//
// Values are in base units (metres, m/s, m/s2, radians, seconds) until the shared
// formatter turns them into the user's units; "--" is the text of a field that
// has no value now.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "core/filenames.h"
#include "core/units.h"
#include "elements/campos.h"
#include "elements/mapa.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"
#include "geodesy/coord_texto.h"
#include "geodesy/distancias.h"
#include "graphics/dib_format.h"
#include "live/movil_moving_map.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

constexpr const char* kSinValor = "--";
// Text of the age and of the two clock fields when the trail's last point carries no time.
constexpr const char* kSinHora = "--:--:--";
constexpr int kMetodoDistancia = 1;
// Ages from this many seconds on are told as a count of whole days; shorter ones as a time span.
constexpr double kDosDias = 2 * 86400.0;

// Field ids the mobile answers itself (those with a name in the program).
enum CampoMovil {
  kReferencia = 0,
  kAcelTangencial = 17,
  kDistanciaReferencia = 18,
  kPosicion = 19,
  kRumboReferencia = 20,
  kVelocidad = 21,
  kRumbo = 22,
  kRadioGiro = 25,
  kAlturaSuelo = 37,
  kAcelLateral = 39,
  kAltitud = 41,
  kLugar = 46,
  kTextosFix = 49,
  kAltitudTerreno = 57,
  kPlaneo = 58,
  kPendiente = 59,
  kPotencia = 61,
  kVario = 62,
  kConflicto = 63,
  kOdometroTotal = 64,
  kOdometroParcial = 65,
  kVientoVelocidad = 68,
  kVientoDireccion = 69,
  kSentidoGiro = 70,
  kAltitudMaxima = 71,
  kVelocidadMaxima = 72,
  kContador = 73,
  kTemperatura = 74,
  kValorExtra = 75,
  kVersion = 77,
  kPuntosHoy = 79,
  kEnvio = 81,
  kContadorFix = 82,
  kTiempoParado = 83,
  kDuracion = 84,
  kTiempoMovimiento = 85,
  kAdjunto = 87,
  kDiferencial = 89,
  kSatelites = 90,
  kAltitudGPS = 91,
  kAltitudBaro = 92,
  // Has no source here: the value stays at the 0 it was reset to and is formatted as such, and so
  // is that of kCero151.
  kCero93 = 93,
  kCarretera = 95,
  kPuntoKilometrico = 96,
  kVelocidadLimite = 99,
  // This id and the next go straight to the recording track, without asking the attached object
  // first.
  kTrack110 = 110,
  kTrack111 = 111,
  kCero151 = 151,
  kHDOP = 152,
  // Has no case of its own in Retorna_Val_Campo_Global, so it reaches the default branch: the
  // attached object first, then the recording track. An edit of it goes to the track as well.
  kTrackTexto = 170,
  kDistSiguiente = 300,
  kDistFinal = 301,
  kTiempoSiguiente = 302,
  kTiempoFinal = 303,
  kLlegadaSiguiente = 304,
  kLlegadaFinal = 305,
  kVelAproximacion = 306,
  kRumboDestino = 307,
  kNombreDestino = 308,
  kDistRuta = 309,
  kPosicionRuta = 310,
  kPorcentajeRuta = 311,
  kDesnivelDestino = 312,
  kRumboRelativo = 313,
  kSimboloDestino = 314,
  kPlaneoSiguiente = 315,
  kPlaneoFinal = 316,
  kTransversal = 317,
  kEstadoEnlace = 330,
  kNombre = 605,
  kEstado = 606,
  kEdad = 607,
  kHoraUTC = 608,
  kHoraLocal = 609,
  kCanal = 611,
  kFlota = 612,
  kIcono = 903,
  kNombreCorto = 904,
  kMatricula = 905,
  kColorTrack = 906,
  kCorreo = 907,
  kVelocidadAgua = 2601,
  kTemperaturaAgua = 2602,
  kProfundidad = 2603,
  kVientoAparente = 2604,
  kAnguloVientoRumbo = 2605,
  kOfrecido2606 = 2606,  // offered; answered by the attached object or the track
  kSinDato2607 = 2607,
  kSinDato2608 = 2608,
  kBrujula = 2609,
  kAnguloViento = 2610,
  kVientoDireccion2 = 2611,
};

// What a field answer ends with: formatted by kind and unit, a text of its own,
// or the text "--".
enum class Fin { kFormato, kTexto, kNada };

// The sign and length of the span are left to TDifTemps; con_segundos is false for travel times,
// where seconds would only flicker, and true for durations and ages.
DString Diferencia_Texto(double segundos, bool con_segundos) {
  DString out;
  TDifTemps(segundos).Text(out, true, true, con_segundos);
  return out;
}

// The local time `segundos` from now as hours and minutes.
DString Hora_Llegada(double segundos) {
  // Starts from the local clock at the moment of the call, so the answer moves on with it: 5400 s
  // asked at 14:10 give 15:40.
  TTempsLocal llegada;
  llegada.SetNow();
  llegada.AddSeconds(TDifTemps(segundos));
  DString out;
  llegada.TimeText(out, true, true, false);
  return out;
}

// A point's time as the panels show it: date and time from a day old on, else
// the time alone.
DString Hora_Punto(const TTemps& t, double edad) {
  DString out;
  // The limit belongs to the dated form: an age of 86399 s still shows the time alone, 86400 s
  // shows the date too.
  if (edad >= 86400.0)
    t.DateTimeIsoText(out);
  else
    t.TimeText(out);
  return out;
}

}  // namespace

// Answers one field in three stages: it copies the trail's last point with the values that need
// its neighbours, lets the switch put a number or a text into v and choose how to end, and then
// formats accordingly. False comes back when the mobile is not active, the trail's lock is not
// had, the track refuses one of its two own fields, or an exception is caught. A field without a
// value is still a true answer.
bool TDatosMovilMovingMap::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  // Anyade holds this same mutex for the whole intake of a fix, so speed, course, odometers and
  // navigation are not read here halfway through its update.
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  try {
    // The caller may reuse v. Several cases append to the text or leave the number alone, so both
    // must start empty or the previous field would show through.
    v.texto.Clear();
    v.valor = 0;
    v.imagen = nullptr;
    // Anyade_Pasos sets activo once a fix has been accepted. Before that the text stays empty, not
    // "--", and the false result tells the caller so.
    if (!activo) return false;
    bool sin_posicion;
    {
      std::lock_guard<std::mutex> textos(cerrojo_textos);
      // actual is the latest fix received, even one that was then refused as a jump, while the
      // trail's last point is the latest one accepted. The two can therefore belong to different
      // fixes, and this flag speaks for the first.
      sin_posicion = actual.status == kEstadoSinDatos || !actual.fix_valid;
    }
    // The trail's last point, copied under the trail's lock (the real-time thread
    // changes the trail).
    TPuntVol p;
    // These need the points before the last one, which the copy p does not bring along, so they
    // are worked out while the trail is locked. With an empty trail they stay 0.
    double vario = 0, pendiente = 0, planeo_punto = 0, potencia = 0;
    {
      TThreadBlockElem cerrojo(&rastro, false);
      if (!cerrojo.Adquirido()) return false;
      const int n = rastro.puntos.Count();
      if (n > 0) {
        p = rastro.puntos[n - 1];
        vario = rastro.Vario_Punto(n - 1);
        pendiente = rastro.Pendiente(n - 1);
        planeo_punto = rastro.Planeo_Punto(n - 1);
        // Unlike the three values above, which are asked for the last point, this one spans the
        // trail from its oldest point to its newest.
        potencia = rastro.Potencia_Entre(0, n - 1);
      }
    }
    // No point of a position yet (a fix kept while the GPS is off): no speed,
    // altitude or course to show.
    if (!p.Valida()) sin_posicion = true;
    const TPuntoCoord& pos = p.posicion;
    // A missing altitude arrives here as a number below -9998, the same limit the fix intake
    // tests; each case that shows a height has to rule it out.
    const double altura = p.Altura();
    // Terrain height under the point, or -9999 without a model, relief data or a valid position.
    // Callers compare with -9998 instead of testing for equality, which leaves room for rounding.
    auto suelo = [&]() {
      TRelieves* r = modelo != nullptr ? modelo->Relieves() : nullptr;
      return r != nullptr && pos.Valida() ? r->Altura_Punto(pos, -9999.0) : -9999.0;
    };
    // Both times are UTC, so the time zone plays no part. A point stamped ahead of the computer's
    // clock gives a negative age.
    auto edad_punto = [&]() {
      TTempsUTC ahora;
      ahora.SetNow();
      return ahora.ToSeconds() - p.Segundos();
    };
    // Glide ratio needed to reach b: from 1200 m to a waypoint at 200 m that is 15000 m away,
    // 15000 / 1000 = 15. Below one metre of height difference the answer is a fixed 100, which
    // avoids dividing by almost nothing. A target above the mobile gives a negative ratio. b must
    // not be null.
    auto planeo_hasta = [&](const TBaliza* b, double distancia) {
      const double desnivel = altura - b->posicion.altitud;
      v.valor = std::fabs(desnivel) < 1.0 ? 100.0 : distancia / desnivel;
    };
    // What reads the recording track's points or statistics holds its lock:
    // the real-time thread appends to it, which may move its point list. Nothing
    // is read when the lock cannot be had.
    auto con_vuelo = [&](const auto& lee) {
      // When lee does not run, v keeps what the case put there before: 0, an empty text, or the
      // mobile's own maximum. Callers set that fallback first.
      if (vuelo == nullptr) return;
      TThreadBlockElem cerrojo(vuelo, false);
      if (cerrojo.Adquirido()) lee();
    };
    // Navigation values are -1 when missing.
    auto navegacion = [&](double valor) {
      // The number is stored even when it is negative, so a caller that reads v.valor still finds
      // the -1 beside the text "--". A distance of 0 is a real value and gets formatted.
      v.valor = valor;
      return valor < 0 ? Fin::kNada : Fin::kFormato;
    };
    Fin fin = Fin::kFormato;
    switch (campo) {
      case kReferencia:
        Texto(punto_referencia, v.texto, false);
        fin = Fin::kTexto;
        break;
      case kAcelTangencial: v.valor = aceleracion_tangencial; break;
      case kDistanciaReferencia: {
        // Leaves at once with 0 and an empty text; the closing step that writes "--" is skipped.
        if (!punto_referencia.Valida() || !pos.Valida()) return true;
        v.valor = Distancia(pos, punto_referencia, kMetodoDistancia);
        int unidad = 0;
        // The formatter works on a copy, so v.valor stays in metres whatever unit the text ends up
        // in.
        double valor = v.valor;
        FormatDistance(valor, unidad, v.texto, true, false, true);
        fin = Fin::kTexto;
        break;
      }
      case kPosicion:
        // actual is read here, and in the cases below that take plain numbers from it, without
        // cerrojo_textos: Anyade_Pasos replaces it while Anyade holds cerrojo_movil, which is held
        // here too.
        if (!actual.fix_valid) {
          fin = Fin::kNada;
        } else {
          Texto(pos, v.texto, false);
          fin = Fin::kTexto;
        }
        break;
      case kRumboReferencia:
        // If either point is invalid the value stays 0 and is formatted like a real course.
        if (punto_referencia.Valida() && pos.Valida()) v.valor = Rumbo(pos, punto_referencia);
        break;
      case kVelocidad:
        // The member itself is corrected, not just the shown value, so whoever reads velocidad
        // next finds 0 as well.
        if (velocidad < 0) velocidad = 0;
        v.valor = velocidad;
        if (sin_posicion) fin = Fin::kNada;
        break;
      case kRumbo: {
        // Shown in whole degrees, rounded (186.51 reads 187; the field's format cuts
        // the fraction), 359.5 and above reading 000.
        const double grados = std::fmod(std::round(rumbo * 180.0 / M_PI) + 360.0, 360.0);
        // The millionth of a degree guards the trip through radians and back: a whole 187 could
        // return as 186.9999999 and be cut to 186. The 360 added above brings a negative course
        // into range, so -90 becomes 270.
        v.valor = (grados + 1e-6) * M_PI / 180.0;
        if (sin_posicion) fin = Fin::kNada;
        break;
      }
      case kRadioGiro: v.valor = radio_giro[0]; break;
      case kAlturaSuelo: {
        const double s = suelo();
        // At 850 m over terrain of 620 m this gives 230. If either height is missing the
        // difference means nothing, and the next line turns the field into "--".
        v.valor = altura - s;
        if (s < -9998 || altura < -9998 || sin_posicion) fin = Fin::kNada;
        break;
      }
      case kAcelLateral: v.valor = aceleracion_lateral; break;
      case kAltitud:
        v.valor = altura;
        // The limit covers the missing-altitude number and still lets real ground below sea level
        // through: -150 m is shown.
        if (altura < -200 || sin_posicion) fin = Fin::kNada;
        break;
      case kLugar: {
        // Anyade_Pasos replaces direccion with a new record under this lock, which destroys the
        // old one; the test and the reading must stay under it together. Without a place yet the
        // text is empty, not "--".
        std::lock_guard<std::mutex> textos(cerrojo_textos);
        if (direccion) direccion->Texto(v.texto);
        fin = Fin::kTexto;
        break;
      }
      case kTextosFix: {
        std::lock_guard<std::mutex> textos(cerrojo_textos);
        v.texto = actual.extra_text_1;
        v.texto.Append(actual.extra_text_2);
        fin = Fin::kTexto;
        break;
      }
      case kAltitudTerreno:
        v.valor = suelo();
        if (v.valor < -9998) fin = Fin::kNada;
        break;
      // A ratio delivered by the source goes before the one computed from the trail.
      case kPlaneo: v.valor = actual.glide_ratio ? *actual.glide_ratio : planeo_punto; break;
      case kPendiente: v.valor = pendiente; break;
      case kPotencia: v.valor = potencia; break;
      case kVario:
        v.valor = sin_posicion ? 0.0 : vario;
        if (sin_posicion) fin = Fin::kNada;
        break;
      case kConflicto:
        // The analysis runs at each request for this field, and distancia_conflicto is read after
        // it.
        Analiza_Ruta_Proa();
        fin = navegacion(distancia_conflicto);
        break;
      case kOdometroTotal: v.valor = odometro_total; break;
      case kOdometroParcial: v.valor = odometro_parcial; break;
      // Wind measured by the source goes first; otherwise the mobile's stored wind is shown, which
      // for the own GPS comes from the estimator.
      case kVientoVelocidad: v.valor = actual.wind_ok ? actual.wind_speed : viento_velocidad; break;
      case kVientoDireccion:
      case kVientoDireccion2:
        v.valor = actual.wind_ok ? actual.wind_direction : viento_direccion;
        break;
      case kSentidoGiro:
        v.valor = sentido_giro;
        // The sign needs the last three turn radii to agree: three positive ones give "-", three
        // negative ones "+". Mixed signs, or three radii all beyond 2000 m, give the blank.
        v.texto = sentido_giro > 0 ? "+" : sentido_giro < 0 ? "-" : " ";
        fin = Fin::kTexto;
        break;
      case kAltitudMaxima: v.valor = altitud_maxima; break;
      case kVelocidadMaxima:
        v.valor = velocidad_maxima;
        // The larger of the mobile's own maximum and the track's. Without a track or its lock the
        // mobile's own value stands.
        con_vuelo([&] { v.valor = std::max(v.valor, vuelo->Velocidad_Maxima()); });
        break;
      case kContador:
      case kContadorFix:
        v.valor = campo == kContador ? contador : actual.spare_int;
        v.texto.AppendInt(static_cast<int>(v.valor));
        fin = Fin::kTexto;
        break;
      case kTemperatura:
        v.valor = p.Temperatura();
        // Only exactly -1 stands for no reading, so other negative temperatures are shown: -5 is a
        // valid value.
        if (v.valor == -1.0) fin = Fin::kNada;
        break;
      case kValorExtra:
        v.valor = p.Velocidad_Aire();
        if (v.valor < 0) fin = Fin::kNada;
        break;
      case kVersion:
        v.texto = "3.2v";
        fin = Fin::kTexto;
        break;
      case kPuntosHoy:
        con_vuelo([&] {
          TTempsLocal hoy;
          hoy.SetNow();
          const TTemps inicio = vuelo->Hora_Inicio_Local();
          // The day compared is the local one on which the track began, not that of each point, so
          // the answer is the track's whole count or 0.
          if (inicio.year == hoy.year && inicio.month == hoy.month && inicio.day == hoy.day)
            v.valor = vuelo->puntos.Count();
        });
        break;
      case kEnvio: {
        v.texto = "Off";
        // "Off" remains both when sending is disabled and when there is no sender object.
        TEmisorPosiciones* emisor = Config().GPRS_Sending_Enabled ? TEmisorPosiciones::Emisor() : nullptr;
        if (emisor != nullptr) v.texto = emisor->Estado();
        fin = Fin::kTexto;
        break;
      }
      case kTiempoParado:
      case kDuracion:
      case kTiempoMovimiento:
        con_vuelo([&] {
          const double parado = vuelo->estadisticas.tiempo_parado.value, duracion = vuelo->Duracion();
          // With 3600 s of duration and 600 s stopped, the moving time is 3000 s. The floor at 0
          // covers statistics whose stopped time exceeds the duration. Only the text is filled;
          // v.valor stays 0.
          const double t = campo == kTiempoParado ? parado
                           : campo == kDuracion   ? duracion
                                                  : std::max(0.0, duracion - parado);
          v.texto = Diferencia_Texto(t, true);
        });
        fin = Fin::kTexto;
        break;
      case kAdjunto:
        v.texto = fichero_adjunto;
        fin = Fin::kTexto;
        break;
      case kDiferencial:
        v.texto = actual.differential ? "YES" : "NO";
        fin = Fin::kTexto;
        break;
      case kSatelites: v.valor = p.satelites; break;
      case kAltitudGPS:
      case kAltitudBaro: {
        const std::optional<float> a = campo == kAltitudGPS ? p.Altitud_GPS() : p.Altitud_Baro();
        // -1000 stands in for an altitude the point does not have, and lies below the -300 limit
        // of the next line, so it ends as "--".
        v.valor = a ? *a : -1000.0;
        if (v.valor < -300 || sin_posicion) fin = Fin::kNada;
        break;
      }
      case kCero93:
      case kCero151: break;
      case kCarretera: {
        std::lock_guard<std::mutex> textos(cerrojo_textos);
        if (direccion) v.texto = direccion->carretera;
        fin = Fin::kTexto;
        break;
      }
      case kPuntoKilometrico: {
        std::lock_guard<std::mutex> textos(cerrojo_textos);
        if (direccion) direccion->Texto_Punto_Kilometrico(v.texto);
        fin = Fin::kTexto;
        break;
      }
      case kVelocidadLimite: {
        std::lock_guard<std::mutex> textos(cerrojo_textos);
        // Without a place record the limit is -1, and any negative limit is shown as "--".
        v.valor = direccion ? direccion->velocidad_maxima : -1.0;
        if (v.valor < 0) fin = Fin::kNada;
        break;
      }
      case kTrack110:
      case kTrack111: {
        bool respuesta = true;
        // The track fills v itself and its answer is returned as it is, past the formatter below.
        // Without a track or its lock the result is true with an empty text.
        con_vuelo([&] { respuesta = vuelo->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad); });
        return respuesta;
      }
      case kHDOP: v.valor = actual.hdop; break;
      case kDistSiguiente: fin = navegacion(distancia_siguiente); break;
      case kDistFinal: fin = navegacion(distancia_final); break;
      case kTiempoSiguiente:
      case kTiempoFinal: {
        const double t = campo == kTiempoSiguiente ? tiempo_siguiente : tiempo_final;
        v.valor = t;
        // Zero counts as no estimate, as a negative time does. The comma expression writes the
        // text and returns true in one step, so v.valor keeps t.
        if (t <= 0) return v.texto = kSinValor, true;
        v.texto = Diferencia_Texto(t, false);
        fin = Fin::kTexto;
        break;
      }
      case kLlegadaSiguiente:
      case kLlegadaFinal: {
        const double t = campo == kLlegadaSiguiente ? tiempo_siguiente : tiempo_final;
        // Tested before the clock is read: a missing travel time added to the present would show a
        // believable but false arrival.
        if (t <= 0) return v.texto = kSinValor, true;
        v.texto = Hora_Llegada(t);
        fin = Fin::kTexto;
        break;
      }
      case kVelAproximacion: fin = navegacion(velocidad_aproximacion); break;
      case kRumboDestino: {
        // A negative course means there is none and leaves here, so the rounding below works on
        // angles from 0 up and the three digits carry no minus sign. A course of 359.6 rounds to
        // 360, and the remainder makes it 000.
        fin = navegacion(rumbo_destino);
        if (fin == Fin::kNada) break;
        char grados[16];
        // Whole degrees rounded, 359.5 and above reading 000.
        const int g = static_cast<int>(std::lround(rumbo_destino * 180.0 / M_PI)) % 360;
        std::snprintf(grados, sizeof grados, "%03d", g);
        v.texto = grados;
        v.texto.Append(LanguageText("ZarerADE", 97));
        fin = Fin::kTexto;
        break;
      }
      case kNombreDestino:
        if (destino != nullptr) v.texto = destino->nombre;
        fin = Fin::kTexto;
        break;
      case kDistRuta: fin = navegacion(distancia_ruta); break;
      case kPosicionRuta: {
        v.valor = posicion_ruta;
        char texto[32];
        std::snprintf(texto, sizeof texto, "%.2f", posicion_ruta);
        v.texto = texto;
        fin = Fin::kTexto;
        break;
      }
      case kPorcentajeRuta: {
        const double largo = ruta != nullptr ? ruta->Distancia_Total() : 0.0;
        // Keeps a missing or zero-length route out of the division below. With a route of 10000 m
        // and distancia_ruta at 2500 the field reads 25%; the cast cuts the fraction, so 99.9
        // reads 99%.
        if (largo <= 0.001) return v.texto = kSinValor, true;
        v.valor = distancia_ruta / largo * 100;
        v.texto.AppendInt(static_cast<int>(v.valor));
        v.texto.Append("%");
        fin = Fin::kTexto;
        break;
      }
      case kDesnivelDestino:
        if (destino == nullptr) return v.texto = kSinValor, true;
        // Positive while the mobile is higher than the destination.
        v.valor = altura - destino->posicion.altitud;
        break;
      case kRumboRelativo:
        // Without a destination the formatter receives -100, far outside the range of a normalised
        // angle in radians.
        v.valor = destino != nullptr ? AngleNormalizePi(rumbo_destino, rumbo) : -100.0;
        break;
      case kSimboloDestino:
        if (destino != nullptr) {
          destino->Carga_Simbolo();
          v.texto = destino->nombre_simbolo;
        }
        fin = Fin::kTexto;
        break;
      case kPlaneoSiguiente:
        if (destino == nullptr) return v.texto = kSinValor, true;
        planeo_hasta(destino, distancia_siguiente);
        break;
      case kPlaneoFinal: {
        if (destino == nullptr) return v.texto = kSinValor, true;
        // The final glide aims at the route's last waypoint, or at the destination itself when
        // there is no route or it is empty. A destination is required either way, by the return
        // above.
        const TBaliza* fin_ruta =
            ruta != nullptr && ruta->Num_Balizas() > 0 ? ruta->Retorna_Baliza(ruta->Num_Balizas() - 1) : destino;
        planeo_hasta(fin_ruta, distancia_final);
        break;
      }
      case kTransversal:
        v.valor = distancia_transversal;
        if (ruta == nullptr || distancia_transversal < 0) fin = Fin::kNada;
        break;
      case kEstadoEnlace:
        // The status is tested before the validity of the fix: a valid fix left over from a source
        // that now gives no data reads 3, not 5.
        v.valor = actual.status == kEstadoSinDatos     ? 3
                  : actual.status == kEstadoConectando ? 2
                  : actual.fix_valid                   ? 5
                                                       : 4;
        break;
      case kNombre:
        // An empty nombre marks the own mobile. It takes the user's name from the settings only
        // when the fleet holds more than one mobile; alone, it shows its empty name.
        v.texto = nombre.IsEmpty() && Flota() != nullptr && Flota()->Num_Moviles() > 1 ? Config().GPRS_User_Name.Get()
                                                                                        : nombre;
        fin = Fin::kTexto;
        break;
      case kEstado: {
        std::lock_guard<std::mutex> textos(cerrojo_textos);
        v.texto = texto_estado;
        fin = Fin::kTexto;
        break;
      }
      case kEdad:
        if (!p.Tiene_Tiempo()) return v.texto = kSinHora, true;
        v.valor = edad_punto();
        // Up to two days the age is a time span; beyond that, whole days with the fraction cut:
        // 200000 s / 86400 = 2.3 reads 2.
        if (v.valor < kDosDias) {
          v.texto = Diferencia_Texto(v.valor, true);
        } else {
          v.texto.AppendInt(static_cast<int>(v.valor / 86400.0));
          v.texto.Append(" ");
          v.texto.Append(LanguageText("ZarerADE", 138));
        }
        fin = Fin::kTexto;
        break;
      case kHoraUTC:
      case kHoraLocal: {
        if (!p.Tiene_Tiempo()) return v.texto = kSinHora, true;
        v.valor = p.Segundos();
        // Taken from the UTC time before any shift to local time, so the choice between time alone
        // and date with time is the same for both fields.
        const double edad = edad_punto();
        TTemps hora = p.Tiempo();
        // The offset is what must be added to local time to get UTC, hence the minus: -7200 puts
        // the local clock two hours ahead.
        if (campo == kHoraLocal) hora.AddSeconds(TDifTemps(-TimeZoneOffset.value));
        v.texto = Hora_Punto(hora, edad);
        fin = Fin::kTexto;
        break;
      }
      case kCanal: v.texto = Texto_Guardado(texto_611); fin = Fin::kTexto; break;
      case kFlota: v.texto = Texto_Guardado(texto_612); fin = Fin::kTexto; break;
      case kIcono:
        v.texto = Texto_Guardado(fichero_icono);
        // The only case in this switch that fills v.imagen itself, besides the file name as text.
        v.imagen = icono.GetDib();
        fin = Fin::kTexto;
        break;
      case kNombreCorto:
        // The own mobile's short name lives in the settings, another mobile's in its stored text.
        v.texto = nombre.IsEmpty() ? Config().GPRS_Sending_Nick.Get() : Texto_Guardado(nombre_corto);
        fin = Fin::kTexto;
        break;
      case kMatricula: v.texto = Texto_Guardado(texto_905); fin = Fin::kTexto; break;
      case kColorTrack:
        // Without a track the answer is an empty text, since 0 would be formatted as though it
        // were a colour.
        if (vuelo == nullptr) return true;
        v.valor = vuelo->Color();
        break;
      case kCorreo: v.texto = Texto_Guardado(texto_907); fin = Fin::kTexto; break;
      // The marine channels read 0, not "--", while the source does not deliver them; each has its
      // own flag in the fix.
      case kVelocidadAgua: v.valor = actual.water_speed_ok ? actual.water_speed : 0.0; break;
      case kTemperaturaAgua: v.valor = actual.water_temperature_ok ? actual.water_temperature : 0.0; break;
      case kProfundidad: v.valor = actual.depth_ok ? actual.depth : 0.0; break;
      case kVientoAparente: v.valor = actual.relative_wind_ok ? actual.relative_wind_speed : 0.0; break;
      case kAnguloVientoRumbo:
        v.valor = actual.relative_wind_ok ? actual.relative_wind_angle - Retorna_Rumbo() : 0.0;
        break;
      case kSinDato2607:
      case kSinDato2608:
        v.valor = 3333;
        v.texto = "!!!!";
        fin = Fin::kTexto;
        break;
      case kBrujula:
        // rumbo_brujula keeps the last heading received, so the latest fix is asked whether it
        // brought one; otherwise an old heading would go on showing.
        if (!actual.true_heading) return v.texto = kSinValor, true;
        v.valor = rumbo_brujula;
        break;
      case kAnguloViento: v.valor = actual.relative_wind_ok ? actual.relative_wind_angle : 0.0; break;
      default:
        // The attached object is asked before the track and ends the search if it knows the field.
        // The track's own result is not looked at: the answer is true even for an id nobody
        // recognises.
        if (objeto_adjunto != nullptr && objeto_adjunto->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad))
          return true;
        con_vuelo([&] { vuelo->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad); });
        return true;
    }
    // Only the text is replaced; v.valor keeps whatever the case computed. An ending of kTexto
    // passes through both branches untouched, which is why such cases must have finished their
    // text themselves.
    if (fin == Fin::kNada) {
      v.texto = kSinValor;
    } else if (fin == Fin::kFormato) {
      FormatFieldValue(campo, v, bruto, con_unidad);
    }
    return true;
  } catch (...) {
    // The message takes the place of the field's value and the exception stops here. The locks are
    // released by their guards as the stack unwinds.
    v.texto = "Undef Error in TDatosMovilMovingMap::Retorna_Val_Campo_Global";
    return false;
  }
}

// Offers fewer fields than the value function answers; kFlota, for one, is editable but is not in
// this list. The attached object adds its own between the time fields and the marine ones.
void TDatosMovilMovingMap::Retorna_Lista_Campos(TListaCampos& lista) {
  for (int id : {kNombre, kNombreCorto, kIcono, kCorreo, kMatricula, kColorTrack, kLugar, kEstado, kPosicion,
                 kAltitud, kOdometroParcial, kVelocidad, kVelAproximacion, kVelocidadMaxima, kPuntosHoy})
    Anyade_Campo(lista, id);
  // The age is offered for named mobiles only, not for the own GPS.
  if (!nombre.IsEmpty()) Anyade_Campo(lista, kEdad);
  for (int id : {kDuracion, kTiempoMovimiento, kTiempoParado, kTrack110, kTrack111, kHoraUTC, kHoraLocal})
    Anyade_Campo(lista, id);
  if (objeto_adjunto != nullptr) objeto_adjunto->Retorna_Lista_Campos(lista);
  for (int id : {kBrujula, kVelocidadAgua, kTemperaturaAgua, kProfundidad, kVientoAparente, kAnguloVientoRumbo,
                 kOfrecido2606, kSinDato2607, kSinDato2608, kTrackTexto, kAdjunto, kCanal})
    Anyade_Campo(lista, id);
}

// Each id accepted here has its case in Asigna_Val_Campo_Texto; a new editable field needs both.
// Registration and mail are editable on the own mobile alone, while another mobile's can still be
// assigned by the program.
bool TDatosMovilMovingMap::Es_Campo_Editable(int campo) {
  switch (campo) {
    case kTrackTexto:
    case kAdjunto:
    case kCanal:
    case kFlota:
    case kIcono:
    case kNombreCorto:
    case kColorTrack: return true;
    case kMatricula:
    case kCorreo: return nombre.IsEmpty();
    default: return false;
  }
}

namespace {

// Where an attached picture is read: a name without a folder (all another
// mobile may send) in the folder of mobiles' pictures, never the working
// folder; a whole path, which only the user types, as it stands. Empty: nowhere.
DString Ruta_Foto_Movil(const DString& nombre) {
  // An empty name comes back empty, which the caller takes as nothing to open.
  if (nombre.IsEmpty() || IsAbsolutePath(nombre.Text())) return nombre;
  // A folder setting that is not a whole path gives the empty answer, because joined with the name
  // it would still depend on the working folder.
  const DString carpeta = Config().Fotos_Moviles.Get();
  return IsAbsolutePath(carpeta.Text()) ? JoinPath(carpeta.Text(), nombre.Text()) : DString();
}

}  // namespace

// Stores a text in the field's member, the settings or the track, under the same mutex the value
// function takes. It does not consult Es_Campo_Editable: whether the user may edit is for the
// caller to ask. An id without a case is ignored, and numero matters only to the track.
void TDatosMovilMovingMap::Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  // A null text counts as an empty one, which clears the stored fields.
  const DString valor(texto != nullptr ? texto : "");
  switch (campo) {
    case kAdjunto: {
      fichero_adjunto = valor;
      fichero_adjunto.Trim();
      // The old picture goes before the new one is tried, so a name that cannot be opened leaves
      // no picture instead of the previous one. The name itself is kept, and the error text is not
      // passed on.
      imagen_adjunta.reset();
      const DString ruta = Ruta_Foto_Movil(fichero_adjunto);
      auto imagen = std::make_unique<TDibIGformat>();
      DString error;
      if (!ruta.IsEmpty() && imagen->Open(ruta.Text(), error)) imagen_adjunta = std::move(imagen);
      break;
    }
    case kTrackTexto:
      if (vuelo != nullptr) vuelo->Asigna_Val_Campo_Texto(campo, texto, numero);
      break;
    case kCanal: Pon_Texto_Guardado(texto_611, valor); break;
    case kFlota: Pon_Texto_Guardado(texto_612, valor); break;
    case kMatricula: Pon_Texto_Guardado(texto_905, valor); break;
    case kCorreo: Pon_Texto_Guardado(texto_907, valor); break;
    case kIcono:
      // The name is stored first because Carga_Bitmaps takes no argument and has to find it in the
      // object.
      Pon_Texto_Guardado(fichero_icono, valor);
      Carga_Bitmaps();
      break;
    case kNombreCorto:
      Pon_Texto_Guardado(nombre_corto, valor);
      // The own mobile's short name is read back from this setting, so it is written here too, but
      // only in a fleet of more than one mobile. The track's second text follows the new name in
      // either case.
      if (nombre.IsEmpty() && Flota() != nullptr && Flota()->Num_Moviles() > 1) Config().GPRS_Sending_Nick.Set(valor);
      if (vuelo != nullptr) vuelo->segundo_texto = valor;
      break;
    case kColorTrack:
      // The colour comes as a number written in text, the same number the value function puts in
      // v.valor.
      if (vuelo != nullptr) vuelo->Pon_Color(static_cast<uint32_t>(valor.ToInt()));
      break;
    default: break;
  }
}
