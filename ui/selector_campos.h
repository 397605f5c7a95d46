#pragma once
// The data-field chooser: the fields a panel or status line shows, chosen and
// ordered in dialog 114. TSelectorCampos is the list the dialog shows: the
// chosen fields first in their order, marked "[X] ", then every other offered
// field marked "[  ] "; at least one field stays chosen.
//
// Threading: the UI thread only.
#include <string>
#include <vector>

#include "core/dstring.h"

class TstringConfig;

class TSelectorCampos {
 public:
  struct Campo {
    int id;
    int ancho;  // display width, -1 for the field's own
  };
  // The field that stands in for a list that yields none.
  static constexpr int kCampoPorDefecto = 3;

  // The chosen fields read from a field-list text; the offered ones are the
  // default set.
  explicit TSelectorCampos(const char* texto);

  // The rows of the list box, chosen fields first.
  std::vector<std::string> Filas() const;
  int Num_Elegidos() const { return static_cast<int>(elegidos_.size()); }
  const std::vector<Campo>& Elegidos() const { return elegidos_; }
  // Moves the chosen field at row b up / down; the new selection, or -1 when
  // nothing moved (an unchosen row, or past either end of the chosen fields).
  int Sube(int b) { return Intercambia(b, b - 1); }
  int Baja(int b) { return Intercambia(b, b + 1); }
  // Adds the field of row a to the end of the chosen ones, or removes it
  // unless it is the only one; the selection after (row a while it is chosen,
  // else the last chosen field), -1 for a row that does not exist.
  int Conmuta(int a);
  // The chosen fields in the settings form.
  DString Texto() const;

 private:
  int Intercambia(int b, int a);
  // The offered fields not chosen, in their order.
  std::vector<int> No_Elegidos() const;

  std::vector<Campo> elegidos_;
  std::vector<int> ofrecidos_;
};

// Dialog 114 on the field list of `campos`; true when OK wrote the choice
// into the setting. Cancel leaves the setting as it was.
bool DataFieldChooser(TstringConfig& campos);
