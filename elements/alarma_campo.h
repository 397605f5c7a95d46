#pragma once
// TAlarmaCampo: the alarm of a data-field cell: an upper and a lower limit, each
// switched on or off, and an optional sound. The cell tests its value on every
// refresh; the record is kept in the settings under the field id, as the text
// "1,<upper on>,<upper>,<lower on>,<lower>,<sound on>,<sound file>" (flags 0 or
// 1, limits with 8 decimals; the leading 1 marks the format and is not read).
// Limits are in the field's base units.
#include "core/dstring.h"

class TAlarmaCampo {
 public:
  // The section of the settings the record lives in ("Alarms" for the cells).
  explicit TAlarmaCampo(const char* seccion);

  // Above an upper limit that is on, or below a lower limit that is on.
  bool Fuera_De_Limites(double valor) const;
  // Reads the record of a field id from the settings; a missing or short text
  // (fewer than 5 fields) leaves the limits as they are.
  void Lee_Alarma(int campo);
  // Reads the settings text itself (the parsing of Lee_Alarma).
  void Lee_Texto(const char* texto);
  // The settings text of the record.
  DString Texto() const;
  // Writes the record under its field id at once.
  void Guarda_Alarma() const;
  // Brings a range into the limits that are on: high down to the upper limit,
  // low up to the lower one.
  void Limita(double& bajo, double& alto) const;
  void Quita_Limites();

  double limite_superior = 0;
  double limite_inferior = 0;
  bool superior_activo = false;
  bool inferior_activo = false;
  int campo = -1;  // the field id, also the settings key; -1 until read
  bool sonido_activo = false;
  DString sonido;   // file queued to the sound player
  DString seccion;
};
