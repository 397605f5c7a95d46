#pragma once
// What the panels and their frames ask of the program around them: the
// viewer's command handler, popup menus built from command items, and the
// data-field chooser.
#include "platform/menu.h"

class TstringConfig;
class TVectorComandas;

// The viewer gives its own; TServiciosPanelesBasicos answers without a viewer.
class TServiciosPaneles {
 public:
  virtual ~TServiciosPaneles() = default;
  // A command no frame took: the viewer's command handler (parameter 0, no text).
  virtual void Ejecuta_Comando(int id) = 0;
  // The popup menu of the items (captions from the command catalogue).
  virtual platform::MenuRef Construye_Menu(const TVectorComandas& lista) = 0;
  // Lets the user choose the fields of a field-list setting; true when the
  // setting may have changed.
  virtual bool Elige_Campos(TstringConfig& campos) = 0;
};

// Menus from the command catalogue's captions and fields chosen in the
// data-field chooser; commands go nowhere.
class TServiciosPanelesBasicos : public TServiciosPaneles {
 public:
  void Ejecuta_Comando(int /*id*/) override {}
  platform::MenuRef Construye_Menu(const TVectorComandas& lista) override;
  bool Elige_Campos(TstringConfig& campos) override;
};
