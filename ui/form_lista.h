#pragma once
// TForm_Lista: a list of elements in dialog 112. The form gives the rows (the
// elements, not owned), the columns (data-field ids), the cell texts, a context
// menu and a default command made of command items, and what OK, a double tap
// and the extra buttons do. Every command goes to the viewer's command table
// with the selected element, as from the map's menus; the list is then filled
// again from the model with the row of an element the command made selected,
// else the row of the element selected before.
//
// Forms nest (a command of one list can open another): each showing runs its
// own dialog procedure bound to its form, so no form is looked up by window.
//
// While it shows, a form hears the model's notice before an element goes
// (another program's request answered inside the form's loop, a command of
// the form or of a nested one): the element's row leaves at once, and when the
// element is the form's `contexto` (the file, route or vector map whose
// children it lists) or holds it (a vector map's map), the form empties and
// ends, so no row is ever drawn from a deleted element.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/dstring.h"
#include "elements/elemento_gps.h"
#include "elements/vector_comandas.h"
#include "platform/dialog.h"
#include "platform/menu.h"

class TVisor_Tarvolin_Comun;

// What a list form asks of the viewer beyond its data model.
class TServiciosLista {
 public:
  virtual ~TServiciosLista() = default;
  // The viewer's plain command handler (no element selected).
  virtual void Ejecuta_Comando(int id) = 0;
  // The viewer's element command handler.
  virtual void Comando_Elemento(int id, TElementoGPS* elemento) = 0;
  // The popup menu of the items (captions from the command catalogue).
  virtual platform::MenuRef Construye_Menu(const TVectorComandas& lista) = 0;
};

class TForm_Lista {
 public:
  // Control ids of dialog 112.
  static constexpr int kLista = 1052;
  static constexpr int kResumen = 1157;
  static constexpr int kSube = 1012;
  static constexpr int kBaja = 1013;
  static constexpr int kBotonExtra = 1194;

  TForm_Lista(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios, int tipo);
  virtual ~TForm_Lista() = default;
  TForm_Lista(const TForm_Lista&) = delete;
  TForm_Lista& operator=(const TForm_Lista&) = delete;

  // Shows the form modally: 1 OK, 2 cancel.
  int ShowList();

  // ---- What a subclass changes ----
  // Stores the selected row and ends with 1 when there is one.
  virtual void Acepta_Seleccion();
  // The information line: the number of rows.
  virtual void Texto_Resumen(DString& texto);
  // Rebuilds the rows from the model.
  virtual void Rellena() {}
  virtual void Texto_Celda(int fila, int campo, TValCampo& valor);
  // The context-menu commands for the selected row.
  virtual void Comandos(TVectorComandas&) {}
  // The element a command acts on while no row is selected (null: the
  // command runs without one).
  virtual TElementoGPS* Elemento_Sin_Seleccion() { return nullptr; }
  virtual int Imagen_Fila(int) { return 0; }
  virtual void Mueve(int) {}
  virtual void Boton_Extra() {}

  // ---- State ----
  TListaElementos filas;
  std::vector<int> campos;
  int seleccion = -1;
  int tipo_elementos;
  TElementoGPS* contexto = nullptr;
  DString titulo = "List";
  bool con_ok = false;
  bool acepta = false;
  bool con_flechas = false;
  DString texto_extra;
  int bitmap = 0;

 protected:
  TVisor_Tarvolin_Comun& visor_;
  TServiciosLista& servicios_;
  // The dialog while it shows; null otherwise.
  platform::Dialog* dialogo_ = nullptr;

  // Fills the list view again, `fila` selected (-1: none). The cells are
  // asked of `Texto_Celda` as their rows show.
  void Rellena_Lista(int fila);
  // The list view's selected row, -1 when none or not showing.
  int Fila_Seleccionada() const;
  // Ends the dialog with `resultado`.
  void Termina(int resultado);
  // Runs command `id` as the dialog does: the viewer's command table, on the
  // selected element (else `Elemento_Sin_Seleccion`), then the list filled again.
  void Comando(int id);

 private:
  int Fila_Tras_Comando(const std::unordered_set<const TElementoGPS*>& antes, const TElementoGPS* elegido) const;
  // The model's notice: see the class comment.
  void Antes_De_Quitar(const TElementoGPS* elemento);
  intptr_t Procedimiento(platform::Dialog& d, platform::Message& m);
  void Abre(platform::Dialog& d);
  void Notificacion(const platform::NotifyHeader& n);
  // The text of row `fila`'s column; empty past the rows or columns.
  std::string Texto_Fila(intptr_t fila, int columna);
  // While a command or a double tap runs, the model may change under the rows
  // before they are filled again, and a nested dialog lets the list paint
  // meanwhile: the rows that show keep the texts they have and no cell is
  // asked of the model until the command is over.
  class TFilasCongeladas {
   public:
    explicit TFilasCongeladas(TForm_Lista& form);
    ~TFilasCongeladas();
    TFilasCongeladas(const TFilasCongeladas&) = delete;
    TFilasCongeladas& operator=(const TFilasCongeladas&) = delete;

   private:
    TForm_Lista& form_;
  };
  platform::MenuRef menu_;
};

// For every field of the list: its name (short with `corto`), ": ", the
// element's value text and two blanks.
void Texto_Campos_Elemento(TElementoGPS& elemento, DString& texto, const std::vector<int>& campos, bool corto);
