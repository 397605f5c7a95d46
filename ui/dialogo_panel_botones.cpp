#include "ui/dialogo_panel_botones.h"

#include "core/rect.h"
#include "graphics/idc_var.h"
#include "platform/dialog.h"
#include "platform/window_system.h"
#include "ui/dialogo_modal.h"
#include "ui/panel_botones.h"
#include "ui/pinta_idc.h"

using platform::Dialog;
using platform::Message;

namespace {

PointI Punto(const Message& m) {
  const platform::Point p = platform::UnpackPoint(m.lparam);
  return PointI(p.x, p.y);
}

}  // namespace

int Dialogo_Panel_Botones(const TVectorComandas& paginas, const TEstadoComandos* estados, int pagina,
                          int tecla_cierre) {
  PanelBotones panel;
  const platform::DialogTemplate plantilla{kDialogoPanelBotones, "", {0, 0, 240, 294},
                                           platform::kDialogFullScreen | platform::kDialogDoneButton, {}};
  const int r = Ejecuta_Dialogo(plantilla, [&](Dialog& d, Message& m) -> intptr_t {
    platform::WindowSystem& ws = d.Windows();
    switch (m.code) {
      case platform::kMsgInitDialog: {
        const platform::Rect c = d.ClientRect();
        panel.Reinicia();
        panel.Fija_Habilitado(true);
        panel.Fija_Rect(RectI(0, 0, c.Width(), c.Height()), ws.Screen().dpi);
        panel.Fija_Paginas(&paginas, estados, pagina);
        panel.Fija_Repinta([&ws, &d] { ws.Invalidate(d.Handle()); });
        ws.SetFocus(d.Handle());
        return 1;
      }
      case platform::kMsgPaint: {
        const platform::PaintContext pc = ws.BeginPaint(d.Handle());
        Pinta_Con_IDC(pc, ws.ClientRect(d.Handle()), platform::MakeRgb565(0xCF, 0xC7, 0xC7), 1,
                      [&](IDCdir& dc, int, int) { panel.Dibuja(dc); });
        return 1;
      }
      case platform::kMsgKeyDown:
        if (panel.Tecla(static_cast<int>(m.wparam))) d.End(platform::kIdOk);
        return 1;
      case platform::kMsgKeyUp:
        if (static_cast<int>(m.wparam) == tecla_cierre) d.End(platform::kIdOk);
        return 1;
      case platform::kMsgButtonDown:
        ws.SetCapture(d.Handle());
        panel.Pulsa(Punto(m));
        return 1;
      case platform::kMsgMouseMove:
        if (m.wparam != 0) panel.Mueve(Punto(m));
        return 1;
      case platform::kMsgButtonUp:
        ws.ReleaseCapture();
        if (panel.Suelta(Punto(m))) d.End(platform::kIdOk);
        return 1;
      case platform::kMsgCommand:
        if (platform::CommandId(m) == platform::kIdOk) {
          if (panel.Tecla(PanelBotones::kTeclaEnter) || panel.Retorna_Comando() != -1) d.End(platform::kIdOk);
          return 1;
        }
        if (platform::CommandId(m) == platform::kIdCancel) {
          d.End(platform::kIdCancel);
          return 1;
        }
        return 0;
      default:
        return 0;
    }
  });
  return r == platform::kIdOk ? panel.Retorna_Comando() : -1;
}
