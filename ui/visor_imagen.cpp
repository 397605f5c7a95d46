// Dialog 173, the picture viewer.
#include "ui/visor_imagen.h"

#include <algorithm>
#include <memory>

#include "graphics/dib.h"
#include "graphics/dib_format.h"
#include "graphics/raster_reader.h"
#include "graphics/rgb565.h"
#include "platform/dialog_controls.h"
#include "platform/gui_painter.h"
#include "platform/surface.h"
#include "services/idioma.h"
#include "ui/dialogo_modal.h"

using platform::Dialog;
using platform::Message;

namespace {

// The one viewer of the process (UI thread only).
struct TVisor {
  DString fichero;
  bool abierto = false;
  platform::WinHandle ventana = 0;  // the open viewer's client window
  DString error;
  platform::OwnedPixels565 imagen;  // the picture, at most the window's size
};

TVisor& Visor() {
  static TVisor v;
  return v;
}

platform::DialogTemplate Plantilla() {
  return {173, "", {0, 0, 230, 230}, platform::kDialogDoneButton, {}};
}

// The pixels of a bitmap of w x h; the whole of it when it holds them, else
// read through its reader at the size of the window (never enlarged).
bool A_Pixeles(TDibIGformat& dib, int ancho, int alto, platform::OwnedPixels565& out) {
  TDibIG leida;
  const TDibIG* fuente = &dib;
  if (dib.HasReader()) {
    TParamsLeeRaster params;
    params.target = &leida;
    params.multithread = false;
    RectI origen(0, 0, dib.GetWidth(), std::abs(dib.GetHeight()));
    if (!dib.ReadRegion(RectI(0, 0, ancho, alto), origen, &params)) return false;
    fuente = &leida;
  }
  const int w = fuente->GetWidth(), h = std::abs(fuente->GetHeight());
  if (w <= 0 || h <= 0) return false;
  out.Resize(w, h);
  const platform::Pixels565 v = out.View();
  const bool abajo_arriba = !fuente->IsTopDown();
  for (int y = 0; y < h; ++y) {
    uint16_t* fila = v.Row(y);
    const int fy = abajo_arriba ? h - 1 - y : y;
    for (int x = 0; x < w; ++x) fila[x] = Rgb565(fuente->GetPixel(x, fy));
  }
  return true;
}

void Carga(Dialog& d) {
  TVisor& v = Visor();
  v.error.Clear();
  v.imagen.Resize(0, 0);
  int ancho = 230, alto = 230;
  TDibIGformat dib;
  if (dib.Open(v.fichero.Text(), v.error)) {
    Tamanyo_Visor_Imagen(dib.GetWidth(), dib.GetHeight(), ancho, alto);
    if (!A_Pixeles(dib, ancho, alto, v.imagen) && v.error.IsEmpty())
      v.error = LanguageText("ZarerADE", 325) + " " + v.fichero;
  }
  // Sized to the picture and centred on the screen, never off its top-left edge.
  platform::WindowSystem& ws = d.Windows();
  const int s = d.Scale();
  // The client area lies below the caption bar, across the whole frame.
  const platform::Rect cliente = ws.WindowRect(d.Handle());
  const int w = ancho * s, h = cliente.top + alto * s;
  const int x = std::max(0, (ws.Screen().width - w) / 2), y = std::max(0, (ws.Screen().height - h) / 2);
  ws.MoveWindow(d.Frame(), {x, y, x + w, y + h});
  ws.MoveWindow(d.Handle(), {0, cliente.top, w, h});
  ws.Invalidate(d.Handle());
}

void Pinta(Dialog& d) {
  TVisor& v = Visor();
  platform::WindowSystem& ws = d.Windows();
  const platform::PaintContext pc = ws.BeginPaint(d.Handle());
  const platform::Rect cliente = ws.ClientRect(d.Handle());
  pc.Fill(cliente, platform::kLookFace);
  if (!v.error.IsEmpty()) {
    platform::CurrentGuiPainter().DrawText(pc, cliente, v.error.Text(), platform::kLookText,
                                           platform::kDialogFontHeight * d.Scale(), platform::kTextWrap);
    return;
  }
  if (v.imagen.Width() == 0) return;
  const platform::Rect r = Rect_Imagen_Centrada(cliente, v.imagen.Width(), v.imagen.Height());
  for (const platform::Rect& c : pc.clipRects)
    platform::StretchBlit(pc.screen, r.Offset(pc.origin.x, pc.origin.y), v.imagen.View(), v.imagen.View().Bounds(), c);
}

}  // namespace

void Muestra_Imagen(const char* fichero) {
  TVisor& v = Visor();
  v.fichero = fichero;
  v.imagen.Resize(0, 0);
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (v.abierto) {
    if (ws != nullptr && v.ventana != 0) ws->Send(v.ventana, kMsgCargaImagen);
    return;
  }
  v.abierto = true;
  Ejecuta_Dialogo(Plantilla(), [&](Dialog& d, Message& m) -> intptr_t {
    switch (m.code) {
      case platform::kMsgInitDialog:
        v.ventana = d.Handle();
        d.Windows().Send(d.Handle(), kMsgCargaImagen);
        return 1;
      case kMsgCargaImagen:
        Carga(d);
        return 1;
      case platform::kMsgPaint:
        Pinta(d);
        return 1;
      case platform::kMsgButtonDown:
        d.End(platform::kIdCancel);
        return 1;
      default:
        return 0;
    }
  });
  v.abierto = false;
  v.ventana = 0;
  v.imagen.Resize(0, 0);
}
