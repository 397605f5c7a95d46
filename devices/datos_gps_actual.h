#pragma once
// TDatosGPSActual: one GPS fix with its status, as every protocol's real-time read
// fills it and the live position consumes it; LoteDatosGPSActual: the batch one read
// fills (the newest record is the one being filled).
#include <cstdint>
#include <optional>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/temps.h"
#include "geodesy/puntos.h"

class TPuntVol;

// Status of a GPS source as its fixes report it.
enum EstadoGPS : int32_t {
  kEstadoSinDatos = 0,    // the data stopped
  kEstadoRecibiendo = 1,  // data arriving
  kEstadoConectando = 2,  // connecting, nothing received yet
};

class TDatosGPSActual {
 public:
  TDatosGPSActual();

  // Every field, texts by value.
  void Copia(const TDatosGPSActual& other) { *this = other; }
  // Fills a track point from the fix: position, time, satellites, speed, the GPS and
  // barometric altitudes (the point's "none" where the fix has no value); course,
  // vertical speed and air temperature only when the fix has them (the point keeps
  // its own).
  void Copia_a_PuntVol(TPuntVol& punto) const;

  // Values a sentence may or may not give are optional: "not known" is no value, never
  // a number that could be mistaken for one (a file's marker is the writer's business).
  TPuntoCoord position;          // current datum; its altitude is unused (see `altitude`)
  std::optional<float> altitude;  // metres
  TTempsUTC time;                // all zero when unset
  uint8_t time_valid = 1;        // 0 when a GLL sentence came without a time
  uint8_t fix_valid = 0;
  int32_t satellites = -1;       // used in the fix; -1 unknown
  uint8_t differential = 0;
  std::optional<double> speed;   // m/s
  std::optional<double> course;  // radians clockwise from true north
  DString mobile_name;           // another station's fix; empty for the own receiver
  uint8_t mobile_unverified = 0; // the name is what an unauthenticated sender claims
  double hdop = 0.0;
  DString sentence_text;         // the last position sentence
  DString extra_text_1, extra_text_2;  // free texts of the program's own GGA sentence
  DString gsv_text;              // the GSV sentences of the last series, each "$" + text
  DString gsa_text;              // the last GSA sentence(s), "$" + text
  DString protocol_code;         // the protocol that produced the fix
  DString spare_text_1, spare_text_2;  // filled by binary device protocols
  DString field_text;            // a field assignment for the mobile ("PRMLP:X<id>=<value>")
  DString status_text;           // a status message of the source for the mobile
  std::optional<double> glide_ratio;  // as the instrument reports it
  int32_t status = kEstadoConectando;
  int32_t spare_int = 1;
  uint32_t reception_mark = 0;   // timing of the read, set by the text protocols

  // Instrument values (flight instruments, marine sensors), base units.
  double vario = 0;              // m/s
  double value2 = 0;
  std::optional<double> baro_altitude;  // m
  double value3 = 0;
  double value4 = 0;
  double air_temperature = 0;    // K
  double value6 = 0, value7 = 0, value8 = 0;
  double wind_speed = 0;         // m/s
  double wind_direction = 0;     // radians (VWT), as sent (instrument "D" sentence)
  double value13 = 0, value12 = 0;
  std::optional<double> true_heading;  // radians
  double water_speed = 0;        // m/s
  double water_temperature = 0;  // K
  double depth = 0;              // m
  double relative_wind_speed = 0;  // m/s
  double relative_wind_angle = 0;  // radians

  uint8_t spare_flag_1 = 1;
  uint8_t vario_ok = 0;
  uint8_t spare_flag_2 = 0;
  uint8_t value4_ok = 0;
  uint8_t air_temperature_ok = 0;
  uint8_t spare_flag_3 = 0;
  uint8_t wind_ok = 0;
  uint8_t value13_ok = 0;
  uint8_t value12_ok = 0;
  uint8_t water_speed_ok = 0;
  uint8_t water_temperature_ok = 0;
  uint8_t depth_ok = 0;
  uint8_t relative_wind_ok = 0;
};

// The records one real-time read fills; created holding one fresh record.
class LoteDatosGPSActual {
 public:
  LoteDatosGPSActual();

  // The newest record; container error when the batch is empty.
  TDatosGPSActual& Actual() const;
  // Takes the record over and appends it.
  void Anyade(TDatosGPSActual* record);
  // Deletes the record at i (nothing when i is not in use).
  void Borra(int i) { records_.RemoveAt(i); }
  // Deletes every record but the first.
  void Deja_Primero();
  // Deletes every record.
  void Vacia() { records_.RemoveAll(); }
  int Count() const { return records_.Count(); }
  TDatosGPSActual& At(int i) const { return *records_.At(i); }

 private:
  VectorP<TDatosGPSActual> records_{20, 1000, true};
};
