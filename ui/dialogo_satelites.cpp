#include "ui/dialogo_satelites.h"

#include <algorithm>

#include "app/datos_tarvolin.h"
#include "devices/datos_gps_actual.h"
#include "devices/evento_gps.h"
#include "devices/vista_satelites.h"
#include "elements/valcampo.h"
#include "graphics/idc_var.h"
#include "platform/dialog.h"
#include "platform/surface.h"
#include "platform/window_system.h"
#include "ui/dialogo_modal.h"
#include "ui/mensajes.h"
#include "ui/pinta_idc.h"

using platform::Dialog;
using platform::Message;

namespace {

constexpr int kIdRefresca = 1012, kIdCampo49 = 1013;
constexpr int kCampoSatelites = 49;

platform::DialogTemplate Plantilla_Satelites() {
  platform::DialogTemplate t{kDialogoSatelites, "", {0, 0, 240, 300}, platform::kDialogDoneButton, {}};
  t.controls = {{platform::ControlKind::kButton, kIdRefresca, {8, 272, 116, 294}, "GSV"},
                {platform::ControlKind::kButton, kIdCampo49, {124, 272, 232, 294}, "?"}};
  return t;
}

// The view over the client area less the button row, drawn off screen and copied.
void Pinta(Dialog& d) {
  platform::WindowSystem& ws = d.Windows();
  const platform::PaintContext pc = ws.BeginPaint(d.Handle());
  platform::Rect vista = ws.ClientRect(d.Handle());
  vista.bottom = vista.top + std::max(1, vista.Height() - 32 * d.Scale());
  Pinta_Con_IDC(pc, vista, platform::MakeRgb565(255, 255, 255), std::max(1, ws.Screen().dpi / 96),
                [](IDCdir& dc, int ancho, int alto) { VistaSatelites().Dibuja(dc, RectI(0, 0, ancho, alto)); });
}

void Lee_Flota(Dialog& d, TDatos_Tarvolin* modelo) {
  if (modelo != nullptr) {
    const TDatosGPSActual f = modelo->Flota.GPS_Actual();
    VistaSatelites().Lee_NMEA((f.gsv_text + f.gsa_text).Text(), f.fix_valid != 0, modelo->Flota.Hay_Moviles_Activos());
  }
  d.Windows().Invalidate(d.Handle());
}

}  // namespace

int Dialogo_Satelites(TDatos_Tarvolin* modelo, std::atomic<platform::WinHandle>* ventana) {
  const int r = Ejecuta_Dialogo(Plantilla_Satelites(), [&](Dialog& d, Message& m) -> intptr_t {
    switch (m.code) {
      case platform::kMsgInitDialog:
        if (ventana != nullptr) ventana->store(d.Handle());
        VistaSatelites().Lee_NMEA("", false, false);
        if (ventana == nullptr) d.Windows().SetTimer(d.Handle(), kTimerSatelites, kPeriodoSatelites);
        d.SetCaption(Texto_Dialogo("DaviriRev", 46));
        d.SetItemText(kIdRefresca, Texto_Dialogo("Comunicaciones", 74));
        return 1;
      case platform::kMsgTimer:
        if (m.wparam != kTimerSatelites) return 0;
        Lee_Flota(d, modelo);
        return 1;
      case MSG_COMM_ERROR_GPS: {
        // The sender's text travels as a copy the message owns.
        const DString* texto = Texto_Mensaje(m);
        VistaSatelites().Lee_NMEA(texto != nullptr ? texto->Text() : "", (m.wparam & 1) != 0, (m.wparam & 2) != 0);
        d.Windows().Invalidate(d.Handle());
        return 1;
      }
      case platform::kMsgPaint:
        Pinta(d);
        return 1;
      case platform::kMsgCommand:
        switch (platform::CommandId(m)) {
          case kIdRefresca:
            Lee_Flota(d, modelo);
            return 1;
          case kIdCampo49: {
            TValCampo valor;
            if (modelo != nullptr) modelo->Retorna_Val_Campo_Global(kCampoSatelites, valor);
            MessageDialog(valor.texto, DString(""), 0);
            return 1;
          }
          case platform::kIdOk:
          case platform::kIdCancel:
            if (ventana == nullptr) d.Windows().KillTimer(d.Handle(), kTimerSatelites);
            d.End(platform::CommandId(m));
            return 1;
          default:
            return 0;
        }
      default:
        return 0;
    }
  });
  if (ventana != nullptr) ventana->store(0);
  return r;
}
