/*
 * Turns a packet log into the points of one station. Lee_Track_APRS has the line reader call a
 * lambda for each line; the lambda decodes it, settles which station the track follows and passes
 * that station's packets to Punto_APRS, which builds the point. A log that was read but gave no
 * points ends as an error.
 */
#include "devices/track_aprs.h"

#include <cmath>
#include <memory>

#include "devices/aprs.h"
#include "devices/lineas_track.h"
#include "geodesy/datum.h"
#include "geodesy/puntos.h"
#include "tracks/lectores_track.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// The point of one decoded packet; null when its position has no place in
// the current datum.
std::unique_ptr<TPuntVol> Punto_APRS(const TPosicionAPRS& p) {
  auto punto = std::make_unique<TPuntVol>();
  punto->posicion.lon = p.lon;
  punto->posicion.lat = p.lat;
  // A raw NMEA sentence comes out of the sentence library in the current datum already.
  if (!p.nmea) {
    TPuntoGrados g(p.lon, p.lat);
    DString error;
    if (!Transforma_Grados_Datum(g, 0, -1, error)) return nullptr;
    punto->posicion.lon = g.x;
    punto->posicion.lat = g.y;
  }
  if (p.altitud) punto->Pon_Altitud_GPS(static_cast<float>(*p.altitud));
  punto->posicion.altitud = punto->Altura();
  // Divided by 3.6, as from km/h to m/s: 36 is stored as 10.
  if (p.velocidad) punto->Pon_Velocidad(static_cast<float>(*p.velocidad / 3.6));
  if (p.rumbo) punto->Pon_Rumbo(static_cast<float>(std::fmod(*p.rumbo, 360.0)));
  return punto;
}

}  // namespace

bool Lee_Track_APRS(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor) {
  DString estacion;
  const bool leido = Lee_Lineas_Track(fichero, error, monitor, [&](const DString& linea) {
    TPosicionAPRS p;
    if (linea.CharAt(0) == '#' || !Decodifica_APRS(linea.Text(), p) || p.nombre.IsEmpty()) return;
    // The name is taken before the datum conversion, so a first packet whose conversion fails
    // still settles the station.
    if (estacion.IsEmpty()) {
      estacion = p.nombre;
      track.nombre_corto = estacion;
    }
    // After release() the unique_ptr no longer frees the point.
    if (p.nombre == estacion)
      if (std::unique_ptr<TPuntVol> punto = Punto_APRS(p)) track.Inserta_Punto(punto.release(), -1, false);
  });
  if (!leido) return false;
  if (track.puntos.Count() == 0) {
    error = DString("No APRS position in: ") + fichero;
    return false;
  }
  return true;
}

void Instala_Lector_Track_APRS() { Registra_Lector_Track(TFormato::kTrackAPRS, Lee_Track_APRS); }
