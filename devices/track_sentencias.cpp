#include "devices/track_sentencias.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "devices/datos_gps_actual.h"
#include "devices/lector_nmea.h"
#include "devices/lectores_nmea.h"
#include "devices/lineas_track.h"
#include "core/error_pr.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "services/config_puertos.h"
#include "tracks/lectores_track.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

constexpr double kDia = 86400.0;

double Hora_Del_Dia(double segundos) {
  const double h = std::fmod(segundos, kDia);
  return h < 0 ? h + kDia : h;
}

// The reading of one file: the points so far and what dates them.
class Lectura {
 public:
  // Altitudes as the file gives them: no port's offset or geoid correction; the
  // lines are the file's, not a link's, so they stay out of the NMEA log.
  explicit Lectura(TVolGPS& track) : track_(track) {
    config_.opcion = false;
    lector_.registra = false;
  }

  // A Magellan track point: complete on its own line.
  void Magellan(const DString& linea) {
    TSentenciaNMEA s;
    TErrorPr error;
    if (!s.Lee(linea, error)) return;
    auto punto = std::make_unique<TPuntVol>();
    try {
      Lee_PMGNTRK(s, *punto);
    } catch (const TErrorPr&) {
      return;  // a damaged line
    }
    track_.Inserta_Punto(punto.release(), -1, false);
  }

  // A sentence of a receiver's cycle: each complete cycle is a point.
  // A cycle whose RMC gave a date is dated: the points before it get its date.
  void NMEA(const DString& linea) {
    lector_.Toma_Linea(linea.Text(), fix_, config_, [this](TDatosGPSActual&) {
      // Handed over before the line was merged (it opened the next cycle), it changed nothing yet.
      Punto(fecha_en_ciclo_ || Fechada());
      fecha_en_ciclo_ = false;
    });
    if (Fechada() && lector_.Ciclo_Pendiente()) fecha_en_ciclo_ = true;
  }
  // The file ended: its last cycle is complete.
  void Fin() {
    if (lector_.Cierra_Ciclo()) Punto(fecha_en_ciclo_);
  }

 private:
  void Punto(bool fechado) {
    if (!fix_.fix_valid || !fix_.position.Valida()) return;
    TPuntVol punto;
    fix_.Copia_a_PuntVol(punto);
    if (fechado && !con_fecha_) Fecha_Anteriores(punto.Segundos());
    con_fecha_ = con_fecha_ || fechado;
    const int n = track_.puntos.Count();
    // The same second as the last point: another sentence of its cycle.
    if (n > 0 && std::fabs(Hora_Del_Dia(track_.puntos[n - 1].Segundos()) - Hora_Del_Dia(punto.Segundos())) < 1e-3) {
      track_.puntos[n - 1] = punto;
      return;
    }
    track_.Inserta_Punto(new TPuntVol(punto), -1, false);
    if (!con_fecha_) sin_fecha_ = n + 1;
  }

  // The last line gave a date (an RMC whose date field was read).
  bool Fechada() const { return (lector_.Cambios() & kCambioFecha) != 0; }

  // The points before the first dated sentence had today's date.
  void Fecha_Anteriores(double fechado) {
    const double medianoche = fechado - Hora_Del_Dia(fechado);
    for (int i = 0; i < sin_fecha_ && i < track_.puntos.Count(); ++i) {
      TPuntVol& p = track_.puntos[i];
      const double hora = Hora_Del_Dia(p.Segundos());
      p.Pon_Segundos(medianoche + hora - (hora > Hora_Del_Dia(fechado) ? kDia : 0.0));
    }
  }

  TVolGPS& track_;
  TLectorNMEA lector_;
  TDatosGPSActual fix_;
  TConfigPuerto config_;
  bool con_fecha_ = false;
  bool fecha_en_ciclo_ = false;
  int sin_fecha_ = 0;
};

}  // namespace

bool Lee_Track_Sentencias(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor) {
  Lectura lectura(track);
  const bool leido = Lee_Lineas_Track(fichero, error, monitor, [&](const DString& linea) {
    if (std::strncmp(linea.Text(), "$PMGNTRK", 8) == 0)
      lectura.Magellan(linea);
    else if (linea.FindChar('$') >= 0)
      lectura.NMEA(linea);
  });
  if (!leido) return false;
  lectura.Fin();
  if (track.puntos.Count() == 0) {
    error = DString("No position in the sentences of: ") + fichero;
    return false;
  }
  return true;
}

void Instala_Lector_Track_Sentencias() { Registra_Lector_Track(TFormato::kTrackSentencias, Lee_Track_Sentencias); }
