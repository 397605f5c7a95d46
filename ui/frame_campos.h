#pragma once
// TFrameCamposMovingMap: the data-field panel, a row (variant 0) or a grid
// (variant 1) of cells, one per field of the variant's field-list setting. Its
// menu chooses the fields, sets a field's alarm limits, removes a field and
// offers the field's reset command (which the viewer runs).
//
// Threading: the UI thread only.
#include <vector>

#include "core/containers.h"
#include "core/rect.h"
#include "ui/frame_poliv.h"
#include "ui/visor_campo.h"

class TServiciosPaneles;
class TstringConfig;

// The cells' rectangles in `area`, in list order: variant 0 one row of equal
// columns; variant 1 rows (3 at most below 10 cells on a landscape area, below
// 8 on a portrait one; else 4) whose first rows take one cell more when the
// cells do not share out evenly.
std::vector<RectI> Distribuye_Celdas(bool rejilla, int n, const RectI& area);

class TFrameCamposMovingMap : public TFramePoliv {
 public:
  static constexpr int kCmdLimites = 234, kCmdQuitaCampo = 240;

  // `servicios` (not owned) gives the field chooser; `permiso` null: the data
  // model's fleet says which alarms apply.
  TFrameCamposMovingMap(bool rejilla, TServiciosPaneles& servicios, TPermisoCampos* permiso = nullptr);

  void Paint(IDC& dc, const RectI& rect, int titulos) override;
  void Refresh() override;
  void Attach(TDatos_Tarvolin* modelo) override;
  int GetHeight() override { return rejilla_ ? 1000 : 34; }
  void GetContextMenu(int x, int y, TVectorComandas& lista) override;
  bool OnCommand(int id, int codigo) override;

  int Num_Celdas() const { return celdas_.Count(); }
  TFrame_Visor_Campo& Celda(int i) { return celdas_[i]; }
  int Celda_Menu() const { return celda_menu_; }
  TstringConfig& Lista_Campos() const { return campos_; }

 private:
  TDatos_Tarvolin* modelo_ = nullptr;
  TServiciosPaneles& servicios_;
  TPermisoCampos* permiso_;
  VectorP<TFrame_Visor_Campo> celdas_{10, 10, true};
  int celda_menu_ = 0;
  bool rejilla_;
  TstringConfig& campos_;
};
