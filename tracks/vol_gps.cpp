#include "tracks/vol_gps.h"

#include <algorithm>
#include <cmath>

#include "core/color.h"
#include "core/filenames.h"
#include "core/report.h"
#include "elements/fitxcont.h"
#include "elements/thread_block_elem.h"
#include "services/config.h"
#include "tracks/bloque_extensiones.h"
#include "tracks/cache_dibujo_track.h"
#include "tracks/distancia_track.h"
#include "tracks/gps_utc.h"

namespace {

// Seconds since 1970 of 1990-01-01 00:00:00.
constexpr double k1990 = 631152000.0;
// Points closer in time (s) and place (m) than these to a point are the same fix.
constexpr double kDuplicadoSegundos = 0.001;
constexpr double kDuplicadoMetros = 2.0;

}  // namespace

// ---- Construction and defaults ----

TVolGPS::TVolGPS(TElementoGPS* padre) : TTrackRutaBase(kTipoTrack, padre) {
  Pon_Color_Nuevo();
  masa = Config().Masa_Objeto.Value();
  if (Config().Simple_File_Mode.Value()) Pon_Flag(kFlagGuardarSinPreguntar);
}

TVolGPS::~TVolGPS() {
  delete tarea;
  Pon_Bloque_Extensiones(nullptr);
}

void TVolGPS::Pon_Bloque_Extensiones(TBloqueExtensiones* bloque) {
  if (bloque_extensiones_ != nullptr) bloque_extensiones_->Suelta();
  bloque_extensiones_ = bloque;
}

void TVolGPS::Pon_Valores_Defecto() {
  TConfig& c = Config();
  lugar = c.Defecto_Nombre_Despegue.Get();
  piloto = c.Defecto_Nombre_Piloto.Get();
  segundo_texto.Clear();
  tipo_planeador = c.Defecto_Glider_Type.Get();
  id_planeador = c.Default_glider_id.Get();
  clase_competicion = c.Default_competition_class.Get();
  id_competicion = c.Default_competition_id.Get();
}

void TVolGPS::Pon_Color_Nuevo() { Pon_Color(NextPaletteColourNotWhite().Value()); }

void TVolGPS::Pon_Datos_GPS(const char* modelo, const char* version, const char* id, const char* piloto_gps,
                            const char* serie) {
  serie_dispositivo = serie;
  modelo_dispositivo.Format("%s  %s", modelo != nullptr ? modelo : "", version != nullptr ? version : "");
  id_dispositivo = id;
  if (piloto_gps != nullptr && *piloto_gps) piloto = piloto_gps;
}

void TVolGPS::Pon_Zona_Horaria(const TDifTemps& offset) {
  zona_propia = 1;
  zona_horaria = offset;
  Marca_Modificado();
}

TDifTemps TVolGPS::Retorna_Zona_Horaria() const { return zona_propia ? zona_horaria : TimeZoneOffset; }

void TVolGPS::Borra_Firma_IGC() {
  if (firma_conservada) return;
  firma.Clear();
  texto_igc.Clear();
  cabeceras_igc[kCabeceraA].Clear();
  firma_leida = 0;
  firma_propia = 0;
}

// ---- Points ----

void TVolGPS::Reserva_Puntos(long long n, long long bytes_fichero) {
  if (n <= 0 || puntos.Count() > 0) return;
  if (bytes_fichero >= 0) n = std::min(n, bytes_fichero / kBytesMinimosPorPunto + 1);
  n = std::min<long long>(n, kBloqueMaximo / static_cast<long long>(sizeof(TPuntVol)));
  puntos.ReserveBlock(static_cast<int>(n), true);
}

void TVolGPS::Reserva_Tras_Primeros(long long n, long long bytes_fichero) {
  const int k = puntos.Count();
  if (k == 0 || k > 16 || puntos.IsBlock() || n <= k) return;
  std::vector<TPuntVol> primeros;
  for (int i = 0; i < k; ++i) primeros.push_back(puntos[i]);
  puntos.Clear();
  Reserva_Puntos(n, bytes_fichero);
  for (const TPuntVol& p : primeros) *Nuevo_Punto() = p;
}

bool TVolGPS::Anyade_Punto(TPuntVol* p, bool recalcular) {
  {
    TThreadBlockElem cerrojo(this, true);
    if (!cerrojo) {
      delete p;
      return false;
    }
    const bool en_paso = Dibujo_En_Paso();
    if (puntos.Count() >= puntos.Capacity()) puntos.ReserveBlock(std::max(1000, puntos.Count() / 2 * 3), false);
    const int k = puntos.Insert(p);
    // A reader that gets the lock next sees the new point's distance, not -1.
    if (p->distancia < 0) {
      if (k == 0) {
        p->distancia = 0.0f;
      } else {
        const TPuntVol& a = puntos[k - 1];
        const bool unido = p->conectado != 0;
        p->distancia = Acumula(std::max(a.distancia, 0.0f), unido ? Distancia_Track(a.posicion, p->posicion) : 0.0, unido);
      }
    }
    Marca_Modificado();
    Borra_Firma_IGC();
    Sigue_Cambio(en_paso, puntos.Count() - 1, &TCacheDibujoTrack::Inserta);
    // Recalculated before the lock goes, so no reader sees the track half-updated.
    if (recalcular) Recalcula_Sin_Cerrojo();
  }
  return true;
}

template <class Coloca>
int TVolGPS::Coloca_Punto(Coloca coloca, bool actualiza) {
  // Room grows by half, so that appending a long live recording stays linear.
  const bool en_paso = Dibujo_En_Paso();
  if (puntos.Count() >= puntos.Capacity()) puntos.ReserveBlock(std::max(1000, puntos.Count() / 2 * 3), false);
  const int i = coloca();
  estadisticas.extension_valida = 1;
  if (actualiza) {
    // The box of all points is the old box grown by the new point.
    if (extension.valida) {
      extension.Extiende(puntos[i].posicion);
      Extiende_Caja_Valida(puntos[i].posicion);
    } else {
      Recalcula_Limites();
    }
    Marca_Modificado();
  }
  Sigue_Cambio(en_paso, i, &TCacheDibujoTrack::Inserta);
  return i;
}

int TVolGPS::Inserta_Punto(TPuntVol* p, int indice, bool actualiza) {
  return Coloca_Punto([&] { return puntos.Insert(p, indice); }, actualiza);
}

template <class Coloca>
int TVolGPS::Inserta_En_Tiempo(const TPuntVol& p, double hueco_maximo, Coloca coloca) {
  const int n0 = puntos.Count();
  const double t = p.Segundos();
  int c = -1;
  if (n0 > 0 && p.Tiene_Tiempo() && t <= puntos[n0 - 1].Segundos()) {
    // The first point at or after the new one's time. A live track is kept in time
    // order, so the walk back from its end finds it after the few points the fix
    // came late by, not after a scan of the whole recording.
    c = n0 - 1;
    while (c > 0 && puntos[c - 1].Segundos() >= t) --c;
    if (c >= 0 && puntos[c].Segundos() - t < kDuplicadoSegundos &&
        Distancia_Track(puntos[c].posicion, p.posicion) < kDuplicadoMetros)
      return -1;
  }
  // The leg from point k - 1 to k; the one into the new point is asked up to three
  // times below and measured once.
  int nuevo = -1;
  double hacia_nuevo = -1.0;
  const auto pierna = [&](int k) {
    if (k != nuevo) return Distancia_Track(puntos[k - 1].posicion, puntos[k].posicion);
    if (hacia_nuevo < 0) hacia_nuevo = Distancia_Track(puntos[k - 1].posicion, puntos[k].posicion);
    return hacia_nuevo;
  };
  // The length is kept as a sum of legs in double precision (the points' float
  // distances lose centimetres over a long flight): the leg the new point splits
  // goes out, the legs it makes come in.
  const auto tramo = [&](int k) {
    if (k <= 0 || k >= puntos.Count() || !puntos[k].conectado) return 0.0;
    const double d = pierna(k);
    return d < kTramoMaximo ? d : 0.0;
  };
  const double partido = c > 0 ? tramo(c) : 0.0;
  c = coloca(c);
  nuevo = c;
  const int n = puntos.Count();
  // Line flags first, so that the distances below follow the same rules as the
  // full recalculation (a break or a leg of 100 km adds nothing).
  if (hueco_maximo > 0) {
    if (c > 0) puntos[c].conectado = t - puntos[c - 1].Segundos() < hueco_maximo ? 1 : 0;
    if (c + 1 < n) puntos[c + 1].conectado = puntos[c + 1].Segundos() - t < hueco_maximo ? 1 : 0;
  }
  int i = c;
  while (i > 0 && puntos[i].distancia < 0.5f) --i;
  double cos_previo = i > 0 ? Coseno_Latitud(puntos[i - 1].posicion) : 0.0;
  for (int k = i; k < n; ++k) {
    TPuntVol& q = puntos[k];
    const double cos_k = Coseno_Latitud(q.posicion);
    if (k == 0) {
      q.distancia = 0.0f;
    } else {
      const bool unido = q.conectado != 0;
      const double d = !unido ? 0.0
                       : k == nuevo ? pierna(k)
                                    : Distancia_Track_Cos(puntos[k - 1].posicion, cos_previo, q.posicion, cos_k);
      q.distancia = Acumula(puntos[k - 1].distancia, d, unido);
    }
    cos_previo = cos_k;
  }
  estadisticas.longitud += tramo(c) + tramo(c + 1) - partido;
  if (c == n - 1 && c > 0) {
    const TPuntVol& a = puntos[c - 1];
    const double dt = t - a.Segundos();
    if (dt > 0.1 && pierna(c) / dt < Config().Stopped_Points_Speed.Value())
      estadisticas.tiempo_parado += TDifTemps(dt);
    if (t > k1990) tiempos_invalidos = 0;
  }
  return c;
}

int TVolGPS::Inserta_Punto_Tiempo(TPuntVol* p, double hueco_maximo) {
  return Inserta_En_Tiempo(*p, hueco_maximo,
                           [&](int c) { return Coloca_Punto([&] { return puntos.Insert(p, c); }, true); });
}

int TVolGPS::Inserta_Copia_Tiempo(const TPuntVol& p, double hueco_maximo) {
  return Inserta_En_Tiempo(p, hueco_maximo,
                           [&](int c) { return Coloca_Punto([&] { return puntos.InsertCopy(p, c); }, true); });
}

void TVolGPS::Quita_Ultimo_Punto() {
  const int n = puntos.Count();
  if (n == 0) return;
  const bool en_paso = Dibujo_En_Paso();
  const bool borde = En_Borde_Extension(puntos[n - 1].posicion);
  const TPuntoCoord quitado = puntos[n - 1].posicion;
  puntos.Remove(n - 1);
  Sigue_Caja_Valida(quitado, borde);
  Marca_Modificado();
  Sigue_Cambio(en_paso, n - 1, &TCacheDibujoTrack::Quita);
}

bool TVolGPS::En_Borde_Extension(const TPuntoCoord& c) const {
  return caja_valida.hay && c.Valida() &&
         (c.lon <= caja_valida.bajo.lon || c.lat <= caja_valida.bajo.lat || c.altitud <= caja_valida.bajo.altitud ||
          c.lon >= caja_valida.alto.lon || c.lat >= caja_valida.alto.lat || c.altitud >= caja_valida.alto.altitud);
}

bool TVolGPS::Quita_Punto(int i) {
  if (!Valido(i)) return false;
  const bool en_paso = Dibujo_En_Paso();
  const bool borde = En_Borde_Extension(puntos[i].posicion);
  const TPuntoCoord quitado = puntos[i].posicion;
  puntos.Remove(i);
  // The first point left carries the track's first segment as a line start.
  if (i == 0 && puntos.Count() > 0) puntos[0].conectado = 1;
  Sigue_Caja_Valida(quitado, borde);
  Marca_Modificado();
  Sigue_Cambio(en_paso, i, &TCacheDibujoTrack::Quita);
  return true;
}

bool TVolGPS::Mueve_Punto(int i, const TPuntoCoord& posicion) {
  if (!Valido(i)) return false;
  const bool en_paso = Dibujo_En_Paso();
  const bool borde = En_Borde_Extension(puntos[i].posicion);
  const TPuntoCoord antes = puntos[i].posicion;
  puntos[i].posicion = posicion;
  if (!extension.valida || !Quita_De_Caja_Valida(antes)) {
    Recalcula_Limites();
  } else {
    Extiende_Caja_Valida(posicion);
    if (borde) Pon_Extension();
    else extension.Extiende(posicion);
  }
  Marca_Modificado();
  Sigue_Cambio(en_paso, i, &TCacheDibujoTrack::Mueve);
  return true;
}

bool TVolGPS::Fusiona_Ultimo_Punto(const TPuntVol& p) {
  if (puntos.Count() == 0 || !p.Tiene_Tiempo()) return false;
  TPuntVol& u = puntos[puntos.Count() - 1];
  if (p.Milisegundos() != u.Milisegundos() || !u.Tiene_Tiempo()) {
    if (u.Altura() < 1 && p.Altura() >= 0) u.Pon_Altura(p.Altura());
    return false;
  }
  // What the last point misses (none, or not above the bound) and the new one has.
  if (u.Velocidad().value_or(0.0f) <= 0 && p.Velocidad().value_or(0.0f) > 0) u.Pon_Velocidad(p.Velocidad());
  if (u.Rumbo().value_or(0.0f) <= 0 && p.Rumbo().value_or(0.0f) > 0) u.Pon_Rumbo(p.Rumbo());
  if (u.Altitud_GPS().value_or(0.0f) < 1 && p.Altitud_GPS().value_or(0.0f) >= 1) u.Pon_Altitud_GPS(p.Altitud_GPS());
  if (u.Altitud_Baro().value_or(0.0f) < 1 && p.Altitud_Baro().value_or(0.0f) >= 1) u.Pon_Altitud_Baro(p.Altitud_Baro());
  if (u.satelites < 1 && p.satelites > 0) u.satelites = p.satelites;
  return true;
}

// ---- Segments ----

int TVolGPS::Inicio_Tramo(int indice) const {
  int i = std::min(indice, Ultimo());
  while (i > 0 && !puntos[i].Empieza_Tramo()) --i;
  return std::max(i, 0);
}

int TVolGPS::Fin_Tramo(int indice) const {
  const int n = puntos.Count();
  for (int j = std::max(indice + 1, 0); j < n; ++j)
    if (puntos[j].Empieza_Tramo()) return j - 1;
  return n;
}

void TVolGPS::Pon_Color_Tramo_Nuevo(int k) {
  // Colour of the segment a point lies in (the track's where no record says).
  const auto color_en = [this](int i) -> int64_t {
    if (!Valido(i)) return -2;
    const TDatosTramoTrack* r = puntos[Inicio_Tramo(i)].Tramo();
    return r != nullptr && r->color != -1 ? r->color : static_cast<int64_t>(Color());
  };
  const int64_t antes = color_en(k - 1), despues = color_en(Fin_Tramo(k) + 1);
  uint32_t c = NextPaletteColourNotWhite().Value();
  // Bounded: a palette whose every colour equals a neighbour's gives its last try.
  for (int intento = 1; intento < kIntentosColorTramo && (c == antes || c == despues); ++intento)
    c = NextPaletteColourNotWhite().Value();
  puntos[k].Tramo()->color = static_cast<int32_t>(c);
}

void TVolGPS::Nuevo_Tramo(int indice) {
  if (indice <= 1 || !Valido(indice) || !puntos[indice].conectado) return;
  auto* copia = new TPuntVol(puntos[indice]);
  copia->conectado = 0;
  copia->Crea_Tramo();
  const bool en_paso = Dibujo_En_Paso();
  const bool al_dia = !Necesita_Recalculo();
  const int k = puntos.Insert(copia, indice + 1);
  Pon_Color_Tramo_Nuevo(k);
  Marca_Modificado();
  // Statistics that were up to date follow the change near the new segment;
  // else (or where only the whole pass can tell) they are computed whole.
  if (al_dia && Sigue_Nuevo_Tramo(k))
    recalcular_ = 0;
  else
    Recalcula_Sin_Cerrojo();
  // The drawing follows the new segment without projecting the track again.
  Sigue_Cambio(en_paso && dibujo_->Vigente(), k, &TCacheDibujoTrack::Inserta);
}

void TVolGPS::Borra_Tramo(int indice) {
  if (!Valido(indice)) return;
  const int a = Inicio_Tramo(indice);
  int b = Ultimo();
  for (int j = indice + 1; j < puntos.Count(); ++j)
    if (puntos[j].Empieza_Tramo()) {
      b = j - 1;
      break;
    }
  puntos.RemoveWhere([&](int i, const TPuntVol&) { return i >= a && i <= b; });
  recalcular_ = 1;
  Recalcula_Sin_Cerrojo();
  Marca_Modificado();
}

// ---- Times ----

TTemps TVolGPS::Hora_Inicio_Local() const {
  const TTemps t = Hora_Inicio();
  return t.IsUnset() ? t : t - Retorna_Zona_Horaria();
}

TTemps TVolGPS::Hora_Final_Local() const {
  const TTemps t = Hora_Final();
  return t.IsUnset() ? t : t - Retorna_Zona_Horaria();
}

int TVolGPS::Indice_Punto_Tiempo(const TTemps& tiempo, bool forzado) {
  const int n = puntos.Count();
  if (n == 0) return -1;
  const double t = tiempo.ToSeconds();
  if (!forzado && (t < puntos[0].Segundos() || t > puntos[n - 1].Segundos())) return -1;
  for (int i = 0; i < n; ++i)
    if (puntos[i].Segundos() >= t) return i;
  return n - 1;
}

void TVolGPS::Cambia_Fecha(const TTemps& fecha) {
  TTemps dia = fecha;
  double anterior = 0;
  for (int k = 0; k < puntos.Count(); ++k) {
    TTemps t = puntos[k].Tiempo();
    const double leido = puntos[k].Segundos();
    // A time earlier than its predecessor's: the recording crossed midnight.
    if (k > 0 && leido < anterior) dia += TDifTemps(86400.0);
    anterior = leido;
    t.day = dia.day;
    t.month = dia.month;
    t.year = dia.year;
    puntos[k].Pon_Tiempo(t);
  }
  tiempos_invalidos = 0;
  formato = 0;
  Marca_Modificado();
  Recalcula_Sin_Cerrojo();
}

void TVolGPS::Corrige_Segundos_GPS() {
  for (int k = 0; k < puntos.Count(); ++k) puntos[k].Pon_Tiempo(Tiempo_GPS_A_UTC(puntos[k].Tiempo()));
  Marca_Modificado();
}

bool TVolGPS::Tiene_Pausas() const {
  for (int k = 1; k + 2 < puntos.Count(); ++k)
    if (!puntos[k].conectado &&
        std::fabs(puntos[k].Segundos() - puntos[k - 1].Segundos()) > 600.0)
      return true;
  return false;
}

// ---- Projection and extent ----

void TVolGPS::Proyecta_Puntos(const TProyeccion* p) { Cache_Dibujo().Prepara(puntos, p); }

bool TVolGPS::Proyectado(int i, vector2D& p) const { return Dibujo_En_Paso() && dibujo_->Plano(i, p); }

TCacheDibujoTrack& TVolGPS::Cache_Dibujo() {
  if (dibujo_ == nullptr) dibujo_ = std::make_unique<TCacheDibujoTrack>();
  const uint64_t cambios = cambios_.load();
  if (version_dibujo_ != cambios) {
    dibujo_->Invalida();
    version_dibujo_ = cambios;
  }
  return *dibujo_;
}

void TVolGPS::Sigue_Cambio(bool en_paso, int i, void (TCacheDibujoTrack::*sigue)(const VectorQ<TPuntVol>&, int)) {
  if (!en_paso) return;
  ((*dibujo_).*sigue)(puntos, i);
  version_dibujo_ = cambios_.load();
}

void TVolGPS::Sigue_Caja_Valida(const TPuntoCoord& quitado, bool borde) {
  if (!Quita_De_Caja_Valida(quitado)) Recalcula_Limites();
  else if (borde) Pon_Extension();
}

void TVolGPS::Recalcula_Limites() {
  caja_valida = TCajaValida();
  for (int k = 0; k < puntos.Count(); ++k) Extiende_Caja_Valida(puntos[k].posicion);
  Pon_Extension();
}

void TVolGPS::Pon_Extension() {
  if (!estadisticas.extension_valida) return;
  extension.Invalida();
  // The box of the valid positions is that of its two corners (longitudes, latitudes
  // and altitudes at their extremes): two extensions instead of one per point.
  if (!caja_valida.hay) return;
  extension.Extiende(caja_valida.bajo);
  extension.Extiende(caja_valida.alto);
}

bool TVolGPS::Anyade_Limites_Puntos(TRectProy& caja, int primero, int ultimo) const {
  if (!estadisticas.extension_valida) return false;
  const int n = puntos.Count();
  if (ultimo < 0 || ultimo >= n) ultimo = n - 1;
  primero = std::max(primero, 0);
  bool fijos = false;
  for (int k = primero; k <= ultimo && !fijos; ++k) fijos = (puntos[k].flags & TPuntVol::kFijaPosicion) != 0;
  for (int k = primero; k <= ultimo; ++k)
    if (!fijos || (puntos[k].flags & TPuntVol::kFijaPosicion)) caja.Extiende(puntos[k].posicion);
  return true;
}

void TVolGPS::Invalida_Pantalla() {
  if (dibujo_ != nullptr) dibujo_->Olvida_Pantalla(nullptr);
}

// ---- Statistics ----

bool TVolGPS::Recalculate(const TMonitorProc* monitor) {
  if (!Necesita_Recalculo()) return true;
  TThreadBlockElem cerrojo(this, true);
  if (!cerrojo) return true;  // the lock logged its time-out; the flag stays for the next reader
  return Recalcula_Sin_Cerrojo(monitor);
}

bool TVolGPS::Recalcula_Sin_Cerrojo(const TMonitorProc* monitor) {
  if (!recalcular_.exchange(0)) return true;
  try {
    Normaliza_Puntos();
    if (!Calcula_Estadisticas(altitud_maxima_reportada, monitor)) {
      recalcular_ = 1;
      return false;
    }
    if (dibujo_ != nullptr) dibujo_->Comprueba_Tramos(puntos);
    Pon_Extension();
  } catch (...) {
    ReportProgress(4001, "Exception in TVolGPS::Recalculate()", 1);
  }
  return true;
}

double TVolGPS::Ascenso_Maximo() const {
  const int e = static_cast<int>(std::fabs(ascenso_reportado));
  return e >= 1 && e <= 9999 ? ascenso_reportado : estadisticas.vario_maximo;
}

double TVolGPS::Descenso_Maximo() const {
  const int e = static_cast<int>(std::fabs(descenso_reportado));
  return e >= 1 && e <= 9999 ? descenso_reportado : estadisticas.vario_minimo;
}

void TVolGPS::Altitudes_Extremas(int& maxima, int& minima) const {
  maxima = altitud_maxima_reportada > 0 ? altitud_maxima_reportada : static_cast<int>(estadisticas.altitud_maxima);
  minima = altitud_minima_reportada > 0 ? altitud_minima_reportada : static_cast<int>(estadisticas.altitud_minima);
}

bool TVolGPS::Retorna_Indicador_3() {
  if (estadisticas.tiene_gps || estadisticas.tiene_baro) return true;
  if (puntos.Count() == 0) return false;
  const TPuntVol& u = puntos[Ultimo()];
  if (u.Altitud_GPS().value_or(0.0f) > 0) estadisticas.tiene_gps = 1;
  if (u.Altitud_Baro().value_or(0.0f) > 0) estadisticas.tiene_baro = 1;
  return estadisticas.tiene_gps || estadisticas.tiene_baro;
}

// ---- Element operations ----

DString& TVolGPS::Retorna_Nombre(DString& out) {
  out = FileNameOf(Nombre().Text());
  return out;
}

void TVolGPS::Vacia() {
  {
    TThreadBlockElem cerrojo(this, true);
    if (!cerrojo) return;
    puntos.Clear();
  }
  nombre_corto.Clear();
  descripcion.Clear();
  TTrackRutaBase::Vacia();
}

DString& TVolGPS::Retorna_Fichero_Guardar(DString& out) {
  if (Comun_Propio() != nullptr) return TTrackRutaBase::Retorna_Fichero_Guardar(out);
  out = Nombre();
  // A track read from a format it cannot be written in (PLT, the receiver and
  // APRS logs, a plug-in's format...) is proposed as the program's own file.
  if (!ExtensionOf(out.Text()).IsEmpty() && !HasExtensionIn(out.Text(), "TRK,PLE,GPX,IGC")) ChangeExtension(out, "TRK");
  return out;
}

void TVolGPS::Retorna_Icono(int& icono, DString& fichero) {
  icono = 3;
  fichero.Clear();
}

bool TVolGPS::Se_Puede_Guardar() {
  const char* n = Nombre().Text();
  // Plug-ins that write track formats are not loaded: none claims the file.
  return !(HasExtension(n, "DGN") || HasExtension(n, "DXF") || HasExtension(n, "SHP"));
}

bool TVolGPS::Es_Formato_Exportacion(const char* f) {
  for (const char* e : {"DGN", "DXF", "SHP", "DWG", "CSV"})
    if (HasExtension(f, e)) return true;
  return false;
}

void TVolGPS::Marca_Modificado() {
  TTrackRutaBase::Marca_Modificado();
  recalcular_.store(1, std::memory_order_release);
  cambios_.fetch_add(1);
}

bool TVolGPS::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  if (!soltar || item == nullptr) return false;
  const int t = item->Tipo();
  return t == kTipoTrack || t == kTipoBaliza || t == kTipoBalizas || t == 17 || t == kSoltadoFichero;
}

TPuntoCoord* TVolGPS::Retorna_Posicion(int i) { return Valido(i) ? &puntos[i].posicion : nullptr; }

bool TVolGPS::Anyade_Limites(TRectProy& caja, int) {
  if (puntos.Count() > 0) return Anyade_Limites_Puntos(caja, 0, -1);
  // Only the header was read: the extent stored in the file stands for the points.
  if (!extension.valida) return false;
  caja.Extiende_Rect(extension);
  return true;
}

TTempsLocal& TVolGPS::Tiempo_Punto(TTempsLocal& out, int i) {
  TTempsUTC u;
  Tiempo_Punto_UTC(u, i);
  out = TTempsLocal(u.IsUnset() ? static_cast<TTemps>(u) : u - Retorna_Zona_Horaria());
  return out;
}

TTempsUTC& TVolGPS::Tiempo_Punto_UTC(TTempsUTC& out, int i) {
  out = puntos.Count() == 0 ? TTempsUTC() : TTempsUTC(puntos[std::clamp(i, 0, Ultimo())].Tiempo());
  return out;
}

double TVolGPS::Distancia_Hasta(int i) {
  if (i < 0 || puntos.Count() == 0) return 0.0;
  return puntos[std::min(i, Ultimo())].distancia;
}

const char* TVolGPS::Nombre_Punto(int, int i) {
  if (!Valido(i)) return nullptr;
  const TDatosTramoTrack* r = puntos[i].Tramo();
  return r != nullptr ? r->nombre.Text() : "";
}

int TVolGPS::Indice_Punto_Distancia(double distancia) {
  for (int i = 0; i < puntos.Count(); ++i)
    if (puntos[i].distancia >= distancia) return i;
  return Ultimo();
}

bool TVolGPS::Descompone_Indice(int indice, int& baliza, int& sub_punto) {
  baliza = 0;
  sub_punto = indice;
  return true;
}

bool TVolGPS::Retorna_Val_Campo_Subpunto(int campo, int, int sub_punto, TValCampo& valor, int flags) {
  return Retorna_Val_Campo_Punto(campo, sub_punto, valor, (flags & 1) != 0, (flags & 2) != 0);
}
