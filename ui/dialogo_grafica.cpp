#include "ui/dialogo_grafica.h"

#include <algorithm>

#include "app/shell_services.h"
#include "graphics/canvas.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/surface.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_modal.h"
#include "ui/fin_al_quitar.h"
#include "ui/grafica_track.h"
#include "ui/menu_comandos.h"

using platform::Dialog;
using platform::Message;

namespace {

// The graph drawn off screen at the client's size and copied.
void Pinta(Dialog& d, TGraficaTrack& g) {
  platform::WindowSystem& ws = d.Windows();
  const platform::PaintContext pc = ws.BeginPaint(d.Handle());
  const platform::Rect cliente = ws.ClientRect(d.Handle());
  platform::OwnedPixels565 imagen(std::max(1, cliente.Width()), std::max(1, cliente.Height()),
                                  platform::MakeRgb565(255, 255, 255));
  const platform::Pixels565 v = imagen.View();
  Canvas lienzo;
  lienzo.BindPixels(v.pixels, v.width, v.height, v.stride * 2);
  g.dc.ancho = v.width;
  g.dc.alto = v.height;
  g.dc.SetSizeFactor(std::max(1, ws.Screen().dpi / 96));
  g.dc.PushDC(&lienzo);
  g.Dibuja();
  g.dc.PopDC();
  for (const platform::Rect& c : pc.clipRects) platform::Blit(pc.screen, pc.origin.x, pc.origin.y, v, v.Bounds(), c);
}

}  // namespace

int Dialogo_Grafica_Track(TVolGPS& track, TDatos_Tarvolin* modelo) {
  track.Recalculate();
  // Another program's request may close the track while its graph shows: the
  // dialog then ends, and paints it no more.
  TFinAlQuitar fin(modelo, &track);
  TGraficaTrack grafica(&track, nullptr, false);
  platform::MenuRef menu;  // the hold menu shown last
  const platform::DialogTemplate plantilla{kDialogoGrafica, "", {0, 0, 240, 294},
                                           platform::kDialogFullScreen | platform::kDialogDoneButton, {}};
  return Ejecuta_Dialogo(plantilla, fin.Dialogo([&](Dialog& d, Message& m) -> intptr_t {
    switch (m.code) {
      case platform::kMsgInitDialog:
        d.SetCaption(Texto_Sin_Ampersand("Vuelos", 41));
        return 1;
      case platform::kMsgPaint:
        Pinta(d, grafica);
        return 1;
      case platform::kMsgButtonDown: {
        // Tap-and-hold: the x axis by distance or by time.
        platform::WindowSystem& ws = d.Windows();
        const platform::Point punto = platform::UnpackPoint(m.lparam);
        if (ShellRecognizeGesture(ws, d.Handle(), punto) != platform::kGestureHold) return 0;
        menu.reset();
        menu = Muestra_Menu_Comandos(ws, d.Handle(), ws.ClientToScreen(d.Handle(), punto),
                                     {kCmdGraficaDistancia, kCmdGraficaTiempo});
        return 1;
      }
      case platform::kMsgCommand: {
        const int id = platform::CommandId(m);
        if (id == platform::kIdOk || id == platform::kIdCancel) {
          d.End(id);
          return 1;
        }
        if (id != kCmdGraficaDistancia && id != kCmdGraficaTiempo) return 0;
        grafica.eje_x.modo = id == kCmdGraficaDistancia ? 1 : 0;
        Config().ParamX_Graficas.Set(grafica.eje_x.modo);
        d.Windows().Invalidate(d.Handle());
        return 1;
      }
      default:
        return 0;
    }
  }));
}
