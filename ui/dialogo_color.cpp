// Dialog 152, the colour chooser.
#include "ui/dialogo_color.h"

#include "graphics/rgb565.h"
#include "platform/dialog_controls.h"
#include "platform/list_view.h"
#include "ui/dialogo_modal.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

constexpr int kLista = 1045;

platform::DialogTemplate Plantilla() {
  platform::DialogTemplate t{152, "", {0, 0, 200, 260}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kListView, kLista, {8, 8, 192, 214}, "",
                 platform::kListOwnerDrawRows | platform::kListFullRowSelect}};
  Anyade_Ok_Cancel(t, 252);
  return t;
}

// A row: its box in the selection or the normal colours; inside it, 10 pixels
// in from the sides and 2 from top and bottom, the colour or the word for
// transparent.
void Pinta_Fila(Dialog& d, const TFilasColor& filas, const platform::DrawItem& item) {
  // Owner-drawn rows arrive with an index from the list control. Without a paint context, or with
  // an index outside Valores, nothing is painted, which keeps the lookup below in range.
  if (item.pc == nullptr || item.row < 0 || item.row >= static_cast<int>(filas.Valores().size())) return;
  const platform::PaintContext& pc = *item.pc;
  const int s = d.Scale();
  pc.Fill(item.rect, item.selected ? platform::kLookHighlight : platform::kLookLight);
  // The insets grow with the dialog scale: at scale 2 the swatch starts 20 pixels in from the
  // sides and 4 from the top and bottom, so a rim of the row colour still shows which row is
  // selected.
  const platform::Rect dentro{item.rect.left + 10 * s, item.rect.top + 2 * s, item.rect.right - 10 * s,
                              item.rect.bottom - 2 * s};
  const int valor = filas.Valores()[item.row];
  if (valor == TFilasColor::kTransparente) {
    platform::CurrentGuiPainter().DrawText(pc, dentro, Texto_Dialogo("ZarerADE", 54),
                                           item.selected ? platform::kLookLight : platform::kLookText,
                                           platform::kDialogFontHeight * s,
                                           platform::kTextLeft | platform::kTextVCenter | platform::kTextSingleLine);
  } else {
    pc.Fill(dentro, Rgb565(static_cast<uint32_t>(valor)));
  }
}

}  // namespace

bool Dialogo_Color(int& color, uint8_t* transparente) {
  // Built once from the colour passed in and not changed afterwards, so row numbers mean the same
  // thing while filling, painting and accepting.
  const TFilasColor filas(color, transparente);
  const int r = Ejecuta_Dialogo(Plantilla(), [&](Dialog& d, Message& m) -> intptr_t {
    switch (m.code) {
      case platform::kMsgInitDialog: {
        d.SetCaption(Texto_Sin_Ampersand("Vuelos", 21));
        platform::ListView* lista = d.Control<platform::ListView>(kLista);
        if (lista == nullptr) return 1;
        lista->InsertColumn(0, "", 120 * d.Scale());
        // Row i must stay entry i of Valores, because Pinta_Fila and Aplica both look the value up
        // by row number. The text is empty since the rows are painted by hand.
        for (size_t i = 0; i < filas.Valores().size(); ++i)
          lista->InsertItem(static_cast<int>(i), "", -1, filas.Valores()[i]);
        // A colour missing from the palette gives -1: no row is selected here.
        if (filas.Seleccion() >= 0) {
          lista->Select(filas.Seleccion());
          lista->EnsureVisible(filas.Seleccion());
        }
        return 1;
      }
      case platform::kMsgDrawItem:
        if (static_cast<int>(m.wparam) != kLista) return 0;
        Pinta_Fila(d, filas, *reinterpret_cast<const platform::DrawItem*>(m.lparam));
        return 1;
      case platform::kMsgCommand:
        if (platform::CommandId(m) == platform::kIdOk) {
          platform::ListView* lista = d.Control<platform::ListView>(kLista);
          // Aplica writes straight into the caller's variables, and only on OK, so Cancel needs no
          // restoring. With no row chosen it refuses and the dialog stays open.
          if (lista != nullptr && filas.Aplica(lista->SelectedRow(), color, transparente)) d.End(platform::kIdOk);
          return 1;
        }
        return 0;
      default:
        return 0;
    }
  });
  return r == platform::kIdOk;
}
