// Fix intake of the live element: plausibility, the trail and the values derived
// from it, odometers, the recording into the live track with its periodic save,
// and the batches for the live-position sender.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "core/fatal.h"
#include "core/report.h"
#include "elements/thread_block_elem.h"
#include "geodesy/coord_texto.h"
#include "geodesy/distancias.h"
#include "graphics/beep.h"
#include "live/movil_moving_map.h"

#include "core/filenames.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tracks/campo_punt_vol.h"
#include "tracks/distancia_track.h"

namespace {

constexpr double kGradosPorRadian = 57.29577951308232;

// The last point of `track`, of the time of `p`, takes the altitude `p` brings
// in place of the one it borrowed from the point before.
void Pon_Altitud_Propia(TVolGPS& track, const TPuntVol& p) {
  TThreadBlockElem cerrojo(&track, true);
  const int n = track.puntos.Count();
  if (!cerrojo.Adquirido() || n == 0 || track.puntos[n - 1].Milisegundos() != p.Milisegundos()) return;
  TPuntVol& u = track.puntos[n - 1];
  u.posicion.altitud = p.posicion.altitud;
  u.Pon_Altitud_GPS(p.Altitud_GPS());
}
// Moving threshold of a road vehicle in on-road mode (m/s), and of anything else.
constexpr double kUmbralCarretera = 5.0 / 3.6;
constexpr double kUmbralMovimiento = 0.2;
// Turn radii above this (metres) count as straight on.
constexpr double kRadioRecto = 2000.0;
// Odometers: steps longer than this or slower than kVelocidadOdometro do not count.
constexpr double kPasoOdometro = 10000.0;
constexpr double kVelocidadOdometro = 0.5;
constexpr double kEscrituraOdometro = 5000.0;
// Cumulative distances of the trail above this are counted again from its
// oldest point (metres).
constexpr float kRebaseTrail = 100000.0f;
// Gap limits of the recording (seconds) other than the time mode's.
constexpr double kHuecoDefecto = 120.0;
constexpr double kHuecoCopia = 120.0;
// Course change that makes a point due in course mode (degrees).
constexpr double kGiroDebido = 7.5;
// The notice that the live track's file is not written, or written again.
constexpr int kCodigoRegistroVivo = 13001;
// The most points a batch may carry, whatever the setting says.
constexpr int kMaximoPorLote = 70;
// Data-field ids of the per-point values the recording registers.
constexpr int kCampoVientoVelocidad = 8, kCampoVientoDireccion = 9, kCampoSatelites = 13;

double Ahora_Segundos() { return static_cast<double>(platform::NowUtcMillis()) * 0.001; }

// The recorded point's leg length, as the track counts it.
double Tramo_Ultimo(const TVolGPS& t) {
  const int n = t.puntos.Count();
  if (n < 2 || !t.puntos[n - 1].conectado) return 0.0;
  const double d = Distancia_Track(t.puntos[n - 2].posicion, t.puntos[n - 1].posicion);
  return d < TPuntosTrack::kTramoMaximo ? d : 0.0;
}

// Whether a step of d metres from a to b is a jump.
bool Salto(double d, const TPuntVol& a, const TPuntVol& b) {
  if (d > TDatosMovilMovingMap::kSaltoDistancia) return true;
  const double dt = b.Segundos() - a.Segundos();
  return dt > 0.0 && d / dt > TDatosMovilMovingMap::kSaltoVelocidad;
}

bool Misma_Posicion(const TPuntoCoord& a, const TPuntoCoord& b) {
  return std::bit_cast<uint64_t>(a.lat) == std::bit_cast<uint64_t>(b.lat) &&
         std::bit_cast<uint64_t>(a.lon) == std::bit_cast<uint64_t>(b.lon);
}

}  // namespace

bool Punto_Aberrante(const TPuntVol& a, const TPuntVol& b) {
  return Salto(Distancia_Track(a.posicion, b.posicion), a, b);
}

bool TDatosMovilMovingMap::Punto_Aceptable(const TPuntVol& punto) {
  if (!punto.Valida()) return false;
  if (!tiene_posicion) return true;
  const int n = rastro.puntos.Count();
  const TPuntVol& ultimo = rastro.puntos[n - 1];
  // The step is measured once: the odometers of an accepted fix take it too.
  paso_medido_ = {ultimo.posicion, punto.posicion, Distancia_Track(ultimo.posicion, punto.posicion)};
  if (Salto(paso_medido_.metros, ultimo, punto) && (!punto_rechazado_flag || Punto_Aberrante(punto_rechazado, punto))) {
    punto_rechazado_flag = 1;
    punto_rechazado = punto;
    return false;
  }
  punto_rechazado_flag = 0;
  return true;
}

bool TDatosMovilMovingMap::Anyade(const TDatosGPSActual& fix, bool ultimo_del_lote) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  int paso = 0;
  try {
    return Anyade_Pasos(fix, ultimo_del_lote, paso);
  } catch (...) {
    char texto[96];
    std::snprintf(texto, sizeof(texto), "catch(...) => TDatosMovilMovingMap::Anyade =>%d", paso);
    ProgramLog().Write(texto, true);
    MessageBeepIG(0, texto);
    return false;
  }
}

bool TDatosMovilMovingMap::Condicion_Grabacion() const {
  return Config().GravarTrack_MovingMap.Value() && vuelo != nullptr && Config().Modo_Intervalo_Grabacion.Value() != 3;
}

bool TDatosMovilMovingMap::Anyade_Pasos(const TDatosGPSActual& fix, bool ultimo_del_lote, int& paso) {
  // 1. The fix, complete as its source hands it over (no altitude is taken from
  // another one). The copy is made where step 3 keeps it (a fix carries a dozen texts).
  paso = 1;
  {
    std::lock_guard<std::mutex> textos(cerrojo_textos);
    actual = fix;
  }
  const TDatosGPSActual& copia = actual;

  // 2. Its point. A receiver whose week number rolled over reports a date far in
  // the past: such a time becomes the clock's.
  paso = 2;
  auto punto = std::make_unique<TPuntVol>();
  copia.Copia_a_PuntVol(*punto);
  if (punto->Tiene_Tiempo()) {
    TTemps t = punto->Tiempo();
    t.Normalize();
    punto->Pon_Tiempo(t);
  }
  const double ahora = Ahora_Segundos();
  if (ahora - punto->Segundos() > kAntiguedadMaxima) punto->Pon_Segundos(ahora);

  // 3. The current fix and what it carries for the mobile.
  paso = 3;
  if (!copia.field_text.IsEmpty()) Aplica_Campo_Recibido(copia.field_text);
  if (!copia.status_text.IsEmpty()) Pon_Texto_Guardado(texto_estado, copia.status_text);

  // 4. Plausibility (an invalid fix is not remembered as a rejected jump).
  paso = 4;
  if (!copia.fix_valid || !Punto_Aceptable(*punto)) return false;
  // The point's time as a date, for the own GPS's stored position and wind.
  const TTempsUTC hora = nombre.IsEmpty() ? punto->Tiempo() : TTempsUTC();

  // 6. A second message about the same fix only completes it.
  paso = 6;
  bool duplicado;
  {
    TThreadBlockElem cerrojo(&rastro, true);
    if (!cerrojo.Adquirido()) return false;
    duplicado = tiene_posicion && rastro.Fusiona_Ultimo_Punto(*punto);
  }
  // 5. The live-position sender, once per time.
  paso = 5;
  if (!duplicado) Envia_Posicion(*punto, paso);
  tiene_posicion = 1;
  activo = 1;
  const bool grabando = Condicion_Grabacion();
  if (duplicado) {
    // 7. A cycle handed over before its altitude came (another program's first
    // RMC before its GGA) borrowed the previous point's: its own replaces it.
    paso = 7;
    if (altitud_prestada && punto->Altitud_GPS()) {
      altitud_prestada = 0;
      Pon_Altitud_Propia(rastro, *punto);
      if (grabando) Pon_Altitud_Propia(*vuelo, *punto);
    }
    if (grabando) {
      TThreadBlockElem cerrojo(vuelo, true);
      if (cerrojo.Adquirido()) vuelo->Fusiona_Ultimo_Punto(*punto);
    }
  } else {
    // 8.
    paso = 8;
    const int n = rastro.puntos.Count();
    const float altura_previa = rastro.puntos[n - 1].Altura();
    altitud_prestada = punto->Altura() < -9998.0f && altura_previa > 0.0f;
    if (altitud_prestada) {
      punto->posicion.altitud = altura_previa;
      punto->Pon_Altitud_GPS(altura_previa);
    }
    if (nombre.IsEmpty()) {
      const int minuto = hora.minute;
      if (minuto != ultimo_minuto) {
        ultimo_minuto = minuto;
        DString texto;
        Texto_Grados(punto->posicion, texto, ",", 1);
        Config().LastGPSPosition.Set(texto);
      }
    }
    paso = 83;
    {
      TThreadBlockElem cerrojo(&rastro, true);
      if (!cerrojo.Adquirido()) return false;
      rastro.puntos.InsertCopy(*punto);
      if (rastro.puntos.Count() > kPuntosRastro) rastro.puntos.Remove(0);
    }
    punto_nuevo = 1;
    paso = 84;
    Actualiza_Odometros();
    paso = 85;
    if (baliza_posicion) baliza_posicion->posicion = punto->posicion;
    if (!casa && Config().Mark_Home_WPT.Value()) Ir_a_Casa();
  }

  // 9. Values derived from the trail.
  paso = 9;
  Valores_Derivados(*punto, copia, hora);

  // 10. Navigation.
  paso = 10;
  Calcula_Navegacion();

  // 11.
  if (duplicado) return false;

  // 12. The copy track takes every accepted point.
  paso = 12;
  if (copia_track != nullptr) {
    auto* c = new TPuntVol(*punto);
    TThreadBlockElem cerrojo(copia_track, true);
    if (!cerrojo.Adquirido() || copia_track->Inserta_Punto_Tiempo(c, kHuecoCopia) < 0) delete c;
  }

  // 13. Recording.
  paso = 13;
  bool es_ultimo = false;
  if (grabando) {
    es_ultimo = Graba_Punto(punto.release());
  } else {
    inicio_tramo = 1;
  }

  // 14. The place description of the latest position.
  paso = 14;
  if (ultimo_del_lote && (!grabando || es_ultimo) && modelo != nullptr) {
    // Looked up into a record of its own: the lookup takes time, and the fields
    // read the shown record meanwhile.
    auto nueva = std::make_unique<TDireccion>();
    TPuntoCoord p;
    Retorna_Ultima_Posicion(p);
    modelo->Coords_a_Geocode(p, *nueva);
    std::lock_guard<std::mutex> textos(cerrojo_textos);
    direccion = std::move(nueva);
  }
  return true;
}

void TDatosMovilMovingMap::Actualiza_Odometros() {
  const int n = rastro.puntos.Count();
  if (n < 2) return;
  TPuntVol& u = rastro.puntos[n - 1];
  const TPuntVol& a = rastro.puntos[n - 2];
  // The trail starts with empty points, and perhaps the last known position
  // (no distance): a step from one of them is no step.
  const bool medido = Misma_Posicion(paso_medido_.desde, a.posicion) && Misma_Posicion(paso_medido_.hasta, u.posicion);
  const double d = !a.Valida() || a.distancia < 0.0f ? 0.0 : medido ? paso_medido_.metros : Distancia_Track(a.posicion, u.posicion);
  {
    TThreadBlockElem cerrojo(&rastro, true);
    if (cerrojo.Adquirido()) {
      u.distancia = static_cast<float>(std::max(a.distancia, 0.0f) + d);
      // Only differences along the trail count: counted from its oldest point
      // once they grow long, they keep centimetres that a float of thousands of
      // kilometres would lose (a step at 10 Hz is a metre or two).
      const float origen = rastro.puntos[0].distancia;
      if (u.distancia > kRebaseTrail && origen > 0.0f)
        for (int i = 0; i < n; ++i) rastro.puntos[i].distancia -= origen;
    }
  }
  if (d <= kPasoOdometro && velocidad >= kVelocidadOdometro) {
    odometro_total += d;
    odometro_parcial += d;
  }
  if (odometro_total - Config().Total_Odometer.Value() > kEscrituraOdometro) Config().Total_Odometer.Set(odometro_total);
}

void TDatosMovilMovingMap::Valores_Derivados(TPuntVol& punto, const TDatosGPSActual& fix, const TTempsUTC& hora) {
  const int n = rastro.puntos.Count();
  const int u = n - 1;
  velocidad = rastro.Velocidad_Punto(u);
  const double umbral =
      Config().OffRoadOnRoadMode.Value() == 1 && Config().Vehicle_Type.Value() > 1 ? kUmbralCarretera : kUmbralMovimiento;
  if (velocidad > umbral) rumbo = Config().Use_GPS_bearing.Value() ? rastro.Rumbo_Punto(u) : rastro.Calcula_Rumbo(u);
  if (fix.true_heading) rumbo_brujula = *fix.true_heading;
  velocidad_maxima = std::max(velocidad_maxima, velocidad);
  altitud_maxima = std::max(altitud_maxima, static_cast<double>(punto.Altura()));

  if (destino == nullptr && vuelo != nullptr) {
    double duracion = vuelo->Duracion();
    const double parado = vuelo->estadisticas.tiempo_parado.value;
    if (parado < duracion) duracion -= parado;
    if (duracion > 1.0) velocidad_aproximacion = vuelo->Distancia_Total() / duracion;
  }

  radio_giro[2] = radio_giro[1];
  radio_giro[1] = radio_giro[0];
  vector2D media;
  rastro.Aceleraciones(u, radio_giro[0], aceleracion_lateral, aceleracion_tangencial, false, media);
  if (std::fabs(radio_giro[0]) > kRadioRecto && std::fabs(radio_giro[1]) > kRadioRecto &&
      std::fabs(radio_giro[2]) > kRadioRecto)
    sentido_giro = 0;
  else if (radio_giro[0] > 0 && radio_giro[1] > 0 && radio_giro[2] > 0)
    sentido_giro = -1;
  else if (radio_giro[0] < 0 && radio_giro[1] < 0 && radio_giro[2] < 0)
    sentido_giro = 1;
  else
    sentido_giro = 0;

  if (nombre.IsEmpty()) {
    if (fix.wind_ok) {
      viento_velocidad = fix.wind_speed;
      viento_direccion = fix.wind_direction + Retorna_Rumbo();
    } else {
      if (!estimador_viento) estimador_viento = std::make_unique<TEstimadorViento>();
      estimador_viento->Anyade_Muestra(velocidad, rumbo, viento_velocidad, viento_direccion, hora);
      punto.Pon_Viento_Velocidad(static_cast<float>(viento_velocidad));
      punto.Pon_Viento_Direccion(static_cast<int32_t>(viento_direccion * kGradosPorRadian));
      if (vuelo != nullptr && (Busca_Campo_Punto(vuelo->extensiones, kCampoVientoVelocidad) < 0 ||
                               Busca_Campo_Punto(vuelo->extensiones, kCampoVientoDireccion) < 0)) {
        TThreadBlockElem cerrojo(vuelo, true);
        if (cerrojo.Adquirido()) {
          Busca_o_Anyade_Campo(vuelo->extensiones, kCampoVientoVelocidad, 3);
          Busca_o_Anyade_Campo(vuelo->extensiones, kCampoVientoDireccion, 3);
        }
      }
    }
  }
  if (fix.satellites > 0 && vuelo != nullptr && Busca_Campo_Punto(vuelo->extensiones, kCampoSatelites) < 0) {
    TThreadBlockElem cerrojo(vuelo, true);
    if (cerrojo.Adquirido()) Busca_o_Anyade_Campo(vuelo->extensiones, kCampoSatelites, 2);
  }
}

bool TDatosMovilMovingMap::Graba_Punto(TPuntVol* p) {
  std::unique_ptr<TPuntVol> punto(p);
  punto->conectado = inicio_tramo ? 0 : 1;
  const bool empieza = inicio_tramo != 0;
  inicio_tramo = 0;
  const int n = vuelo->puntos.Count();
  if (n == 0) {
    TThreadBlockElem cerrojo(vuelo, true);
    if (!cerrojo.Adquirido()) return false;
    vuelo->Inserta_Copia_Tiempo(*punto, 0.0);
    return true;
  }
  const TPuntVol& ultimo = vuelo->puntos[n - 1];
  const double dt = punto->Segundos() - ultimo.Segundos();
  const TPuntVol* previo = n >= 2 ? &vuelo->puntos[n - 2] : nullptr;

  bool debido = false;
  double hueco = kHuecoDefecto;
  switch (Config().Modo_Intervalo_Grabacion.Value()) {
    case 0: {
      const double intervalo = Config().Intervalo_Grabacion.Value();
      debido = previo == nullptr || std::fabs(punto->Segundos() - previo->Segundos()) > intervalo;
      hueco = 30.0 * intervalo;
      break;
    }
    case 1:
      debido = previo == nullptr ||
               Distancia_Track(previo->posicion, punto->posicion) > Config().Intervalo_Grabacion_Dist.Value();
      break;
    case 2:
      // The leg before the floating point's predecessor (north, 0, before the
      // track's third point) against the course; a turn through north is a turn.
      debido = std::fabs(AngleNormalizePi(vuelo->Calcula_Rumbo(n - 3), rumbo)) * kGradosPorRadian > kGiroDebido;
      break;
    default:
      break;
  }
  // An IGC record holds whole seconds: a point due in the second of the
  // floating point takes that point's place rather than leaving it behind as a
  // second record of one second (a receiver of 10 fixes a second); the floating
  // point, always later, then never shares a second with the one before it.
  if (debido && !empieza && n >= 2 && ultimo.conectado && std::floor(ultimo.Segundos()) == std::floor(punto->Segundos())) {
    // A save on the worker may rename the track meanwhile.
    std::shared_lock<std::shared_timed_mutex> fichero(vuelo->Cerrojo_Fichero());
    if (HasExtension(vuelo->Nombre().Text(), "igc")) debido = false;
  }

  if (debido) {
    int k;
    {
      TThreadBlockElem cerrojo(vuelo, true);
      if (!cerrojo.Adquirido()) return false;
      // A point that starts a segment keeps its break whatever its gap.
      k = vuelo->Inserta_Copia_Tiempo(*punto, empieza ? 0.0 : hueco);
    }
    if (k >= 0) Guarda_Puntos();
    return k >= 0 && k == vuelo->puntos.Count() - 1;
  }
  if (dt <= 0.0) return false;
  // The floating last point moves to the new position; a segment's first point
  // is never replaced.
  TThreadBlockElem cerrojo(vuelo, true);
  if (!cerrojo.Adquirido()) return false;
  const int m = vuelo->puntos.Count();
  if (vuelo->puntos[m - 1].conectado) {
    vuelo->estadisticas.longitud -= Tramo_Ultimo(*vuelo);
    vuelo->Quita_Ultimo_Punto();
  }
  // The insertion marks the track modified and keeps its drawing in step.
  vuelo->Inserta_Copia_Tiempo(*punto, 0.0);
  return true;
}

void TDatosMovilMovingMap::Guarda_Puntos() {
  DString error, fichero_track;
  bool ok = false;
  bool admite = true;
  {
    // The last point floats with the position: every point before it is final.
    // A save on the worker may rename the track and replace its file meanwhile.
    TThreadBlockElem cerrojo(vuelo, false);
    if (cerrojo.Adquirido()) {
      std::lock_guard<std::shared_timed_mutex> fichero(vuelo->Cerrojo_Fichero());
      fichero_track = vuelo->Nombre();
      admite = TRegistroVivo::Admite(fichero_track.Text());
      ok = admite && registro_vivo.Anyade(*vuelo, vuelo->puntos.Count() - 1, error);
    }
  }
  if (!admite) {
    // A file kind with no appending record is saved whole now and then.
    TTempsUTC ahora;
    ahora.SetNow();
    if (SecondsBetween(ahora, ultimo_guardado).value <= kIntervaloGuardado) return;
    ok = Guarda_Track(error);
  }
  // A failing disk (full) is told once in the window, not at every point or
  // save, and so is a write that works again.
  if (ok != (registro_fallido == 0)) {
    DString aviso = FormatLanguageText(LanguageText("DaviriRev", ok ? 126 : 125).Text(), fichero_track.Text());
    if (!ok && !error.IsEmpty()) {
      aviso += "\n";
      aviso += error;
    }
    ReportProgress(kCodigoRegistroVivo, aviso, kReportError);
  }
  registro_fallido = ok ? 0 : 1;
}

bool TDatosMovilMovingMap::Guarda_Track(DString& error) {
  DString linea("Saving the live track, ");
  linea.AppendInt(vuelo->puntos.Count());
  linea += " points, to ";
  linea += vuelo->Nombre();
  ProgramLog().Write(linea, true);
  const uint64_t inicio = platform::MonotonicMillis();
  bool ok = false;
  try {
    ok = vuelo->Guarda(error, nullptr);
  } catch (const std::exception& e) {
    error = e.what();
  }
  ultimo_guardado.SetNow();
  DString fin(ok ? "Saved the live track in " : "The live track was not saved, in ");
  fin.AppendInt(static_cast<unsigned long long>(platform::MonotonicMillis() - inicio));
  fin += " ms, ";
  fin.AppendInt(vuelo->puntos.Count());
  fin += " points";
  if (!ok) {
    fin += ": ";
    fin += error;
  }
  ProgramLog().Write(fin, true);
  return ok;
}

void TDatosMovilMovingMap::Envia_Posicion(const TPuntVol& punto, int& paso) {
  paso = 301;
  if (!nombre.IsEmpty() || fuente != 0 || !Config().GPRS_Sending_Enabled.Value()) return;
  // A record holds whole seconds, so each second goes once, as its first fix (the
  // one nearest the second): a 10 Hz receiver's other fixes of a second go nowhere.
  const double segundo = std::floor(punto.Segundos());
  const bool primero = segundo > segundo_ofrecido;
  segundo_ofrecido = std::max(segundo_ofrecido, segundo);
  if (!primero || segundo <= ultimo_segundo_enviado) return;
  paso = 302;
  TEmisorPosiciones* emisor = TEmisorPosiciones::Emisor();
  if (emisor == nullptr || !emisor->Puede_Enviar()) return;
  paso = 303;
  // The recorded seconds not sent yet, each by its first point (points are in time
  // order; the new point is recorded after it is sent, so it is not among them),
  // thinned to the points per packet.
  std::vector<int> anteriores;
  if (vuelo != nullptr) {
    const int n = vuelo->puntos.Count();
    const double desde = ultimo_segundo_enviado + 1.0;
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (vuelo->puntos[mid].Segundos() >= desde) hi = mid; else lo = mid + 1;
    }
    std::vector<int> primeros;
    double previo = ultimo_segundo_enviado;
    for (int i = lo; i < n && vuelo->puntos[i].Segundos() < segundo; ++i) {
      const double s = std::floor(vuelo->puntos[i].Segundos());
      if (s > previo) primeros.push_back(i);
      previo = std::max(previo, s);
    }
    const int resto = static_cast<int>(primeros.size());
    const int por_lote = std::clamp(Config().GPRS_Sending_PointsPerPacket.Value(), 1, kMaximoPorLote);
    const int paso_lote = std::max(1, resto / por_lote);
    const int cuenta = std::min(resto, por_lote);
    for (int i = 0; i < cuenta; ++i) anteriores.push_back(primeros[static_cast<size_t>(i * paso_lote)]);
  }
  paso = 304;
  std::vector<TMLP_data> registros;
  registros.reserve(anteriores.size() + 1);
  const auto llena = [&registros](const TPuntVol& origen) {
    TMLP_data& r = registros.emplace_back();
    TPuntVol q(origen);
    q.Cambia_Datum(-1, 0);
    r.longitud = grados_a_MLP(q.posicion.lon);
    r.latitud = grados_a_MLP(q.posicion.lat);
    Pon_Altitud_MLP(r, origen.Altitud());
    const double s = std::trunc(origen.Segundos()) - static_cast<double>(kSegundos1970a2000);
    r.tiempo = s > 0 ? static_cast<uint32_t>(std::min(s, 4294967295.0)) : 0u;
  };
  for (size_t i = 0; i < anteriores.size(); ++i) {
    paso = 30000 + static_cast<int>(i);
    llena(vuelo->puntos[anteriores[i]]);
  }
  paso = 305;
  llena(punto);
  ultimo_segundo_enviado = segundo;
  paso = 306;
  emisor->Envia(registros.data(), static_cast<int>(registros.size()));
  paso = 307;
}
