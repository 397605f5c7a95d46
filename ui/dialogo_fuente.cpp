/*
 * Lets the user edit a logical font in a modal dialog with a live preview, and converts between
 * font heights in pixels and sizes in points. The dialog works on a copy of the caller's font.
 * Face and size changes go into that copy at once, while the style boxes are read directly by the
 * preview and reach the copy only on OK. The sample text is stored as the text of the preview
 * control, so a change sets it, invalidates the control and lets the draw message paint it. The
 * caller's font is replaced only when the dialog ends with OK.
 */
#include "ui/dialogo_fuente.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/font.h"
#include "graphics/font_families.h"
#include "graphics/idc_var.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "platform/surface.h"
#include "platform/window_system.h"
#include "ui/dialogo_modal.h"
#include "ui/pinta_idc.h"

using platform::Dialog;
using platform::Message;

namespace {

constexpr int kCara = 1019, kTamanyo = 1018, kNegrita = 1141, kCursiva = 1188, kSubrayado = 1187, kClearType = 1189,
              kMuestra = 1192;
// Suggestions only: the size box is editable, so any other number of up to three digits can be
// typed.
constexpr const char* kTamanyos[] = {"8", "9", "10", "11", "12", "14", "16", "20", "24", "28", "36"};
constexpr int kPesoNegrita = 700, kPesoNormal = 400;
constexpr uint8_t kCalidadClearType = 5;
// Limits typing in the face box and also cuts the text handed to SetFace, so both must use the
// same length.
constexpr int kLargoCara = 31;

platform::DialogTemplate Plantilla_Fuente() {
  using platform::ControlKind;
  platform::DialogTemplate t{kDialogoFuente, "", {0, 0, 236, 200}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kComboEdit, kCara, {8, 8, 160, 30}, "", 0, kLargoCara},
                {ControlKind::kComboEdit, kTamanyo, {168, 8, 228, 30}, "", platform::kEditNumber, 3},
                {ControlKind::kCheck, kNegrita, {8, 38, 116, 58}, ""},
                {ControlKind::kCheck, kCursiva, {120, 38, 228, 58}, ""},
                {ControlKind::kCheck, kSubrayado, {8, 62, 116, 82}, ""},
                {ControlKind::kCheck, kClearType, {120, 62, 228, 82}, ""},
                {ControlKind::kOwnerPaint, kMuestra, {8, 90, 228, 160}, ""}};
  Anyade_Ok_Cancel(t, 200);
  return t;
}

int Ppp(const Dialog& d) { return d.Windows().Screen().dpi; }

void Muestra(Dialog& d, const TLogFont& f) {
  d.SetItemText(kMuestra, std::string(f.Face().Text()) + " " + std::to_string(Puntos_De_Altura(f.height, Ppp(d))));
  d.Windows().Invalidate(d.Item(kMuestra));
}

// The preview: its text in the font being edited (face, size and the styles
// ticked), centred on white.
void Pinta_Muestra(Dialog& d, const platform::DrawItem& item, const TLogFont& f) {
  if (item.pc == nullptr) return;
  // Face and height come from the working copy, the styles from the boxes, because the copy does
  // not receive them until OK. ClearType is not part of this request.
  const FontRequest fuente{f.Face().Text(), f.height, d.IsChecked(kNegrita) ? kPesoNegrita : kPesoNormal,
                           d.IsChecked(kCursiva), d.IsChecked(kSubrayado)};
  const std::string texto = d.ItemText(kMuestra);
  Pinta_Con_IDC(*item.pc, item.rect, platform::MakeRgb565(255, 255, 255), d.Scale(), [&](IDCdir& dc, int ancho, int alto) {
    dc.SelectFont(fuente);
    dc.SetTextColor(TColorIG::Black);
    dc.SetBkMode(kBkTransparent);
    RectI r(0, 0, ancho, alto);
    dc.DrawText(texto.c_str(), r, kDtCenter | kDtVCenter | kDtSingleLine);
    dc.RestoreFont();
  });
}

}  // namespace

// The sign of the height is dropped and 72 points make an inch: a height of -16 at 96 dots per
// inch gives 16 * 72 / 96 = 12 points. A resolution of zero or less gives 0 instead of a division
// by zero.
int Puntos_De_Altura(int altura, int ppp) {
  return ppp > 0 ? static_cast<int>(std::floor(std::abs(altura) * 72.0 / ppp + 0.5)) : 0;
}

// The inverse, always without a sign for a positive size: 10 points at 96 dots per inch is 13.33,
// rounded to 13, and 13 converts back to 10.
int Altura_De_Puntos(int puntos, int ppp) { return static_cast<int>(std::floor(puntos * ppp / 72.0 + 0.5)); }

bool Dialogo_Fuente(TLogFont& fuente) {
  TLogFont copia = fuente;
  const int r = Ejecuta_Dialogo(Plantilla_Fuente(), [&](Dialog& d, Message& m) -> intptr_t {
    switch (m.code) {
      case platform::kMsgInitDialog: {
        Textos_Ok_Cancel(d);
        d.SetCaption(Texto_Dialogo("ZarerADE", 173));
        const std::pair<int, int> estilos[] = {{kNegrita, 334}, {kCursiva, 335}, {kSubrayado, 336}, {kClearType, 337}};
        for (const auto& [control, texto] : estilos) d.SetItemText(control, Texto_Dialogo("ZarerADE", texto));
        platform::ComboBox* caras = d.Control<platform::ComboBox>(kCara);
        platform::ComboBox* tamanyos = d.Control<platform::ComboBox>(kTamanyo);
        if (caras == nullptr || tamanyos == nullptr) return 1;
        for (const std::string& familia : Font_Families()) caras->AddString(familia);
        const std::string cara = copia.Face().Text();
        caras->SetCurSel(caras->FindStringExact(cara));
        // Set after the selection, so that a face not among the listed families is still shown by
        // name.
        d.SetItemText(kCara, cara);
        for (const char* t : kTamanyos) tamanyos->AddString(t);
        const std::string puntos = std::to_string(Puntos_De_Altura(copia.height, Ppp(d)));
        // A size outside the list, such as 13, is written as text instead of being selected.
        const int fila = tamanyos->FindStringExact(puntos);
        if (fila >= 0)
          tamanyos->SetCurSel(fila);
        else
          d.SetItemText(kTamanyo, puntos);
        d.SetCheck(kNegrita, copia.weight == kPesoNegrita);
        d.SetCheck(kCursiva, copia.italic != 0);
        d.SetCheck(kSubrayado, copia.underline != 0);
        d.SetCheck(kClearType, copia.quality == kCalidadClearType);
        Muestra(d, copia);
        return 1;
      }
      case platform::kMsgDrawItem: {
        if (static_cast<int>(m.wparam) != kMuestra) return 0;
        Pinta_Muestra(d, *reinterpret_cast<const platform::DrawItem*>(m.lparam), copia);
        return 1;
      }
      case platform::kMsgCommand: {
        const int id = platform::CommandId(m), codigo = platform::CommandCode(m);
        // A style tick only needs a repaint, since the preview reads the boxes itself. The
        // ClearType box is left out because the preview does not use it.
        if (id == kNegrita || id == kCursiva || id == kSubrayado) {
          d.Windows().Invalidate(d.Item(kMuestra));
          return 1;
        }
        const bool cambio = codigo == platform::kCommandSelChange || codigo == platform::kCommandComboEditChange;
        if (id == kTamanyo && cambio) {
          platform::ComboBox* tamanyos = d.Control<platform::ComboBox>(kTamanyo);
          const int puntos = tamanyos != nullptr ? std::atoi(tamanyos->Text().c_str()) : 0;
          // The sign of the old height is kept: from -13, choosing 12 points at 96 dots per inch
          // gives -16. An empty or zero size leaves the height alone, and the preview goes on
          // showing the last valid one.
          if (puntos > 0) copia.height = (copia.height < 0 ? -1 : 1) * Altura_De_Puntos(puntos, Ppp(d));
          Muestra(d, copia);
          return 1;
        }
        if (id == kCara && cambio) {
          platform::ComboBox* caras = d.Control<platform::ComboBox>(kCara);
          if (caras != nullptr) copia.SetFace(caras->Text().substr(0, kLargoCara).c_str());
          Muestra(d, copia);
          return 1;
        }
        if (id == platform::kIdOk) {
          // The weight becomes one of two values, 700 or 400, whatever it was before.
          copia.weight = d.IsChecked(kNegrita) ? kPesoNegrita : kPesoNormal;
          copia.italic = d.IsChecked(kCursiva) ? 1 : 0;
          copia.underline = d.IsChecked(kSubrayado) ? 1 : 0;
          // Unticking ClearType resets the quality to 0 only if it was ClearType, so any other
          // quality the font came with is kept.
          if (d.IsChecked(kClearType))
            copia.quality = kCalidadClearType;
          else if (copia.quality == kCalidadClearType)
            copia.quality = 0;
          d.End(platform::kIdOk);
          return 1;
        }
        return 0;
      }
      default:
        return 0;
    }
  });
  if (r != platform::kIdOk) return false;
  fuente = copia;
  return true;
}
