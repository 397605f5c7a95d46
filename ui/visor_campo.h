#pragma once
// TFrame_Visor_Campo: one cell of the data-field panel: a short title band,
// the value in the largest font that fits, the unit under it. The cell turns
// red with white text while its value is outside the field's alarm limits (and
// the fleet accepts the field), queueing the alarm sound at every refresh.
//
// Threading: the UI thread only.
#include "core/color.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "elements/alarma_campo.h"
#include "elements/valcampo.h"

class IDC;
class TDatos_Tarvolin;

// Whether a field's alarm may fire: the fleet's Comando_Permitido, or what a
// test says.
class TPermisoCampos {
 public:
  virtual ~TPermisoCampos() = default;
  virtual bool Comando_Permitido(int campo) = 0;
};

// Heights of the value text, largest first; 0 ends the table.
inline constexpr int kAlturasValor[] = {130, 90, 70, 50, 30, 22, 14, 13, 12, 11, 10, 0};
// A full search from the top of the table once in this many fits.
inline constexpr int kAjustesPorBusqueda = 50;

// Where and how large a value text goes (the pure part of the text fitting).
struct TAjusteTexto {
  int indice = -1;  // table index of the height that fitted
  int altura = 0;   // the font height drawn: one step below the fitting one
  int peso = 0;     // 700 for heights of 12 and above
  RectI rect;       // the rectangle the text is drawn into
  int lineas = 1;
};

class TFrame_Visor_Campo {
 public:
  // Reads the title, the first value and the alarm limits of the field.
  // `permiso` null: the data model's fleet answers.
  TFrame_Visor_Campo(TDatos_Tarvolin* modelo, int campo, TPermisoCampos* permiso);

  // Reads the value, its unit and the colours; queues the alarm sound.
  void Refresh();
  // Paints the cell into `r`; `titulo`: the title band too.
  void Paint(IDC& dc, const RectI& r, bool titulo, bool letra_pequenya);

  // The fit of `texto` into a w x h box at (0, 0) (format kDtWordBreak may
  // break the text, which is why it is changed). Counts a fit and keeps the
  // index found.
  TAjusteTexto Ajusta(DString& texto, const RectI& caja, unsigned formato, bool letra_pequenya);

  int Campo() const { return campo_; }
  const DString& Titulo() const { return titulo_; }
  const TValCampo& Valor() const { return valor_; }
  const DString& Unidad() const { return unidad_; }
  TColorIG Fondo() const { return fondo_; }
  TColorIG Tinta() const { return tinta_; }
  const RectI& Rect() const { return rect_; }
  int Indice_Ajustado() const { return indice_ajustado_; }
  TAlarmaCampo& Limites() { return limites_; }

 private:
  void Colores();
  void Pinta_Texto(IDC& dc, DString texto, const RectI& caja, unsigned formato, bool letra_pequenya);
  void Pinta_Flecha(IDC& dc, const RectI& area);

  TDatos_Tarvolin* modelo_;
  TPermisoCampos* permiso_;
  DString titulo_;
  int campo_;
  TAlarmaCampo limites_{"Alarms"};
  TValCampo valor_;
  DString unidad_;
  TColorIG fondo_ = TColorIG::White;
  TColorIG tinta_ = TColorIG::Black;
  RectI rect_;
  int indice_ajustado_ = -1;
  int ajustes_ = 0;
};
