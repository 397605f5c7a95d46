#pragma once
// TValCampo: the value of a data field as an element reports it (field id beside
// it), and FormatFieldValue, which turns its number into the display text in the
// user's units.
#include "core/dstring.h"

class TDibIG;

class TValCampo {
 public:
  TValCampo() = default;
  TValCampo(double v, const char* t, TDibIG* img = nullptr) : imagen(img), valor(v), texto(t) {}

  // The value truncated to an integer.
  int Valor_Entero() const { return static_cast<int>(valor); }

  TDibIG* imagen = nullptr;  // symbol image shown beside the value; not owned
  void* objeto = nullptr;    // the object the value stands for (position, attachment list, font); not owned
  double valor = 0;          // in the base unit of its magnitude until formatted
  DString texto;             // display text, or the text of a text field
  int unidad = 0;            // unit code of the number after formatting (0 before)
};

// Formats the value of field `campo` in place. Text, time and date fields keep
// the element's own text. Unless `bruto` (the number is already in the current
// unit), the number is converted from its base unit into the user's unit and the
// unit code stored. The number alone is printed (decimals by unit and field);
// with `con_unidad` a blank and the unit name follow.
void FormatFieldValue(int campo, TValCampo& valor, bool bruto, bool con_unidad);

// A line's width on the ground, negative while never set, as a field's value:
// false for an unset width, whose field has no value (an empty text), never
// "-1 m"; else the value to format.
bool GroundWidthValue(double metres, TValCampo& valor);

// A statistic of an element's altitudes (highest, lowest, difference, total
// climb...) as a field's value: false when `counted` is false (no altitude to
// count it from), whose field has no value (an empty text), never "0 m" nor the
// marker of a missing altitude; else the value to format.
bool AltitudeStatisticValue(bool counted, double metres, TValCampo& valor);
