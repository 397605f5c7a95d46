#include "ui/dialogo_proyeccion.h"

#include <memory>
#include <vector>

#include "geodesy/datum.h"
#include "services/idioma.h"
#include "ui/combo_dialogo.h"
#include "ui/dialogo_modal.h"
#include "ui/edicion_proyeccion.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

constexpr int kComboProyeccion = 1018, kComboDatum = 1026;
// Ids of the run-time rows: label kPrimeraFila + 2 i, input the next one.
constexpr int kPrimeraFila = 3000;
// Row geometry (template pixels): the first row's top, the step between rows.
constexpr int kYFilas = 110, kPasoFila = 25;

platform::DialogTemplate Plantilla() {
  platform::DialogTemplate t{185, "", {0, 0, 236, 250}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1184, {10, 8, 226, 26}, ""},
                {ControlKind::kComboList, kComboProyeccion, {10, 28, 226, 50}, ""},
                {ControlKind::kStatic, 1025, {10, 56, 226, 74}, ""},
                {ControlKind::kComboList, kComboDatum, {10, 76, 226, 98}, ""}};
  Anyade_Ok_Cancel(t, 250);
  return t;
}

// The rows of the parameters on screen, and the number of rows made.
class TFilasParametros {
 public:
  explicit TFilasParametros(Dialog& d) : d_(d) {}

  void Borra() {
    platform::WindowSystem& ws = d_.Windows();
    for (int i = 0; i < filas_; ++i)
      for (int id : {kPrimeraFila + 2 * i, kPrimeraFila + 2 * i + 1})
        if (const platform::WinHandle h = d_.Item(id)) ws.DestroyWindow(h);
    filas_ = 0;
  }

  void Construye(const std::vector<TEdicionProyeccion::Fila>& filas) {
    Borra();
    const int s = d_.Scale();
    int y = kYFilas;
    for (const TEdicionProyeccion::Fila& f : filas) {
      const int id = kPrimeraFila + 2 * filas_;
      DString etiqueta = f.etiqueta;
      etiqueta.RemoveAmpersand();
      d_.AddControl({ControlKind::kStatic, id, {10 * s, y * s, 110 * s, (y + 20) * s}, etiqueta.Text()});
      if (f.tipo == TParamProy::kHemisferio) {
        // The list drops down in a window of its own: the box is one row high.
        d_.AddControl({ControlKind::kComboList, id + 1, {110 * s, y * s, 210 * s, (y + 20) * s}, ""});
        TComboDialogo combo(d_, id + 1);
        combo.Anyade("N");
        combo.Anyade("S");
        combo.Selecciona(f.norte ? 0 : 1);
      } else {
        d_.AddControl({ControlKind::kEdit, id + 1, {110 * s, y * s, 210 * s, (y + 20) * s}, f.texto.Text()});
      }
      y += kPasoFila;
      ++filas_;
    }
  }

  // The text of every row's input: an edit's text, a list's selected entry.
  std::vector<DString> Valores(const std::vector<TEdicionProyeccion::Fila>& filas) {
    std::vector<DString> out;
    for (int i = 0; i < filas_ && i < static_cast<int>(filas.size()); ++i) {
      const int id = kPrimeraFila + 2 * i + 1;
      DString v;
      if (filas[i].tipo == TParamProy::kHemisferio) {
        TComboDialogo combo(d_, id);
        combo.Texto(combo.Seleccion(), v);
      } else {
        v = Texto_Item(d_, id, 1000);
      }
      out.push_back(v);
    }
    return out;
  }

 private:
  Dialog& d_;
  int filas_ = 0;
};

}  // namespace

bool Dialogo_Parametros_Proyeccion(const char* titulo, TProyeccion& holder, int& datum, const TPuntoCoord* lugar) {
  TEdicionProyeccion edicion;
  std::vector<TEdicionProyeccion::Opcion> opciones;
  std::unique_ptr<TFilasParametros> filas;
  const int r = Ejecuta_Dialogo(Plantilla(), [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      filas = std::make_unique<TFilasParametros>(d);
      d.SetCaption(titulo);
      d.SetItemText(1025, Texto_Dialogo("Opciones", 15));
      d.SetItemText(1184, Texto_Dialogo("Mapas", 20));
      edicion.Abre(holder, datum, lugar);
      opciones = TEdicionProyeccion::Opciones();
      TComboDialogo proyecciones(d, kComboProyeccion);
      for (size_t i = 0; i < opciones.size(); ++i) {
        const int pos = proyecciones.Anyade(opciones[i].nombre);
        proyecciones.Pon_Dato(pos, opciones[i].tipo);
      }
      proyecciones.Selecciona(edicion.Opcion_Actual());
      TComboDialogo datums(d, kComboDatum);
      ListaDatums().Llena_Combo(datums, edicion.Datum());
      filas->Construye(edicion.Filas());
      return 1;
    }
    if (m.code != platform::kMsgCommand) return 0;
    const int id = platform::CommandId(m);
    if (id == kComboProyeccion && platform::CommandCode(m) == platform::kCommandSelChange) {
      TComboDialogo proyecciones(d, kComboProyeccion);
      const int sel = proyecciones.Seleccion();
      if (sel < 0) return 1;
      const int preferido = edicion.Elige_Tipo(static_cast<int>(proyecciones.Dato(sel)));
      if (preferido >= 0) {
        DString nombre;
        ListaDatums().Nombre(nombre, preferido);
        TComboDialogo datums(d, kComboDatum);
        const int pos = datums.Busca(nombre);
        if (pos >= 0) datums.Selecciona(pos);
      }
      filas->Construye(edicion.Filas());
      return 1;
    }
    if (id == platform::kIdOk) {
      TComboDialogo datums(d, kComboDatum);
      DString error;
      if (!edicion.Acepta(filas->Valores(edicion.Filas()), ListaDatums().Datum_Combo(datums), error)) {
        platform::MessageBox(d.Windows(), d.Handle(), error.Text(), Texto_Dialogo("ZarerADE", 1), 16);
        return 1;
      }
      filas->Borra();
      d.End(platform::kIdOk);
      return 1;
    }
    if (id == platform::kIdCancel) {
      filas->Borra();
      d.End(platform::kIdCancel);
      return 1;
    }
    return 0;
  });
  if (r != platform::kIdOk) return false;
  edicion.Confirma(holder, datum);
  return true;
}
