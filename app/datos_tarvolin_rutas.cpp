// The data model's conversions between routes and tracks, the track security
// question and the relief altitudes of a waypoint set.
#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "core/filenames.h"
#include "core/temps.h"
#include "services/idioma.h"
#include "tracks/distancia_track.h"
#include "tracks/track_a_ruta.h"

namespace {

// The speed a route's track is timed at (m/s).
constexpr double kVelocidadRutaTrack = 10.0;
// A polyline point whose extra value is at least this stands for waypoint (value - this).
constexpr float kMarcaBaliza = 1000.0f;
// Leg points nearer than this (metres) to a waypoint or the leg point before are the same place.
constexpr double kMismoLugar = 1.0;

// A track point at a position, its altitude also the GPS and barometric
// altitude; one that stands for a waypoint starts a segment named after it.
TPuntVol* Punto_En(const TPuntoCoord& posicion, const TBaliza* baliza = nullptr) {
  auto* p = new TPuntVol;
  p->posicion = posicion;
  p->Pon_Altitud_GPS(posicion.altitud);
  p->Pon_Altitud_Baro(posicion.altitud);
  if (baliza != nullptr) p->Crea_Tramo()->nombre = baliza->nombre;
  return p;
}

// The next waypoint after i that has a position; null when none.
const TBaliza* Siguiente_Valida(const TRuta& ruta, int i) {
  for (int k = i + 1; k < ruta.Num_Balizas(); ++k)
    if (ruta.Retorna_Baliza(k)->posicion.Valida()) return ruta.Retorna_Baliza(k);
  return nullptr;
}

// A route still without its whole polyline, or with a leg of its own anywhere,
// goes by its waypoints.
bool Por_Balizas(const TRuta& ruta) {
  if (ruta.Polilinea() == nullptr) return true;
  for (int i = 0; i < ruta.Num_Balizas(); ++i)
    if (ruta.Retorna_Baliza(i)->Polilinea_Tramo() != nullptr) return true;
  return false;
}

}  // namespace

TRuta* TDatos_Tarvolin::Track_a_Ruta(const TVolGPS& track, double cuantos) {
  return Crea_Ruta_De_Track(track, Coleccion_Rutas, cuantos);
}

void TDatos_Tarvolin::Ruta_a_Track(TRuta& ruta, TVolGPS& track) {
  track.Borra_Puntos([](int) { return true; });
  if (Por_Balizas(ruta)) {
    const TPuntoCoord* anterior = nullptr;
    for (int i = 0; i < ruta.Num_Balizas(); ++i) {
      const TBaliza& b = *ruta.Retorna_Baliza(i);
      if (!b.posicion.Valida()) continue;
      track.Inserta_Punto(Punto_En(b.posicion, &b), -1, true);
      anterior = &b.posicion;
      const TPolilineaCoords* tramo = b.Polilinea_Tramo();
      if (tramo == nullptr) continue;
      const TBaliza* siguiente = Siguiente_Valida(ruta, i);
      for (int k = 0; k < tramo->Num_Puntos(); ++k) {
        // A leg begins at its waypoint and may end at the next: those ends are
        // not the same place twice, at the same time, in the track.
        const TPuntoCoord& q = tramo->Punto(k);
        if (Distancia_Track(q, *anterior) < kMismoLugar) continue;
        if (siguiente != nullptr && Distancia_Track(q, siguiente->posicion) < kMismoLugar) continue;
        track.Inserta_Punto(Punto_En(q), -1, true);
        anterior = &q;
      }
    }
  } else {
    const TPolilineaCoords& polilinea = *ruta.Polilinea();
    for (int k = 0; k < polilinea.Num_Puntos(); ++k) {
      const TPuntoCoord& q = polilinea.Punto(k);
      const bool es_baliza = q.valor_extra >= kMarcaBaliza && q.valor_extra < kMarcaBaliza + ruta.Num_Balizas();
      const TBaliza* b = es_baliza ? ruta.Retorna_Baliza(static_cast<int>(q.valor_extra - kMarcaBaliza)) : nullptr;
      track.Inserta_Punto(Punto_En(q, b), -1, true);
    }
  }
  track.Pon_Color(ruta.Color());
  if (track.Nombre().IsEmpty()) track.Pon_Nombre((FileTitleOf(ruta.Nombre().Text()) + ".trk").Text());
  TTempsUTC ahora;
  ahora.SetNow();
  track.Pon_Tiempos_Velocidad(ahora, kVelocidadRutaTrack);
}

bool TDatos_Tarvolin::Confirma_Track(TVolGPS& track, int modo) {
  const int estado = track.Estado_Seguridad();
  if (estado == 0 || (estado == 1 && modo == 0)) return true;
  const DString pregunta = track.Nombre() + ": " + LanguageText("Vuelos", 124);
  return Muestra_Mensaje(pregunta, LanguageText("ZarerADE", 1), mensaje::kSiNo) != mensaje::kNo;
}

void TDatos_Tarvolin::Aplica_Altura_DEM(TBalizas& set) {
  bool cambiada = false;
  for (int i = 0; i < set.Num_Balizas(); ++i) {
    TBaliza& b = *set.Retorna_Baliza(i);
    const std::optional<double> altura = Retorna_Altura_DEM(b.posicion);
    if (!altura) continue;
    b.posicion.altitud = static_cast<float>(*altura);
    cambiada = true;
  }
  if (cambiada) set.Marca_Modificado();
  else Muestra_Mensaje(LanguageText("Balizas", 65), LanguageText("ZarerADE", 0), mensaje::kIconoInformacion);
}
