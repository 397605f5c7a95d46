/*
 * Shows the whole data extent in a small popup window and lets the user scroll the map view by
 * dragging a frame over it. The viewer supplies the extent and the frame as overview pixels,
 * painting adds the caption height to them, and the mouse code subtracts it. A drag moves only the
 * frame; the map view scrolls once, when the button is released. The drawing callback renders into
 * a cached image, so repainting during a drag needs no new pass over the data.
 */
#include "ui/ventana_vista_general.h"

#include <algorithm>

#include "app/visor_base.h"
#include "graphics/map_view.h"
#include "platform/gui_painter.h"
#include "services/config.h"
#include "services/idioma.h"

using platform::Message;
using platform::Point;
using platform::WindowSystem;

namespace {
constexpr uint16_t kBlanco = platform::MakeRgb565(255, 255, 255);
constexpr uint16_t kNegro = 0;
}  // namespace

TVistaGeneral::TVistaGeneral(WindowSystem& ventanas, TZoomScrolls& vista) : ventanas_(ventanas), vista_(vista) {}

// Destroys the window directly instead of going through Oculta, so ending the program neither
// turns the overview setting off nor calls al_cerrar.
TVistaGeneral::~TVistaGeneral() {
  if (ventana_ != 0 && ventanas_.IsWindow(ventana_)) ventanas_.DestroyWindow(ventana_);
}

int TVistaGeneral::Titulo() const { return kAltoTitulo * ventanas_.Screen().ShellScale(); }

// Painting and hit testing share this square, so the drawn box and the clickable one agree. At
// scale 1 a client 100 wide gives x from 76 to 100.
platform::Rect TVistaGeneral::Caja_Cierre() const {
  const int t = Titulo();
  const int ancho = ventanas_.ClientRect(ventana_).Width();
  return {ancho - t, 0, ancho, t};
}

void TVistaGeneral::Muestra() {
  if (ventana_ != 0 && ventanas_.IsWindow(ventana_)) return;
  if (!ventanas_.IsClassRegistered(kClase))
    ventanas_.RegisterClass({kClase, &TVistaGeneral::Procedimiento, platform::kClassRedrawOnSize, -1});
  const int s = ventanas_.Screen().ShellScale();
  todo_ = RectI(0, 0, ventana_rect_.Width() * s, ventana_rect_.Height() * s);
  valido_ = false;
  // The caption height is added to the overview's own. At scale 2 the overview is 200 by 140 and
  // the window 200 by 188, placed at 200, 200.
  ventana_ = ventanas_.CreateWindow(
      kClase, LanguageText("ZarerADE", 86).Text(), platform::kStylePopup | platform::kStyleVisible | platform::kStyleCaption,
      {kX * s, kY * s, kX * s + todo_.Width(), kY * s + todo_.Height() + Titulo()});
  if (ventana_ == 0) return;
  // The empty deleter leaves ownership with the caller. Until this link exists, Procedimiento
  // sends messages to the default handler, so it must precede the update.
  ventanas_.SetObject(ventana_, std::shared_ptr<void>(this, [](void*) {}));
  ventanas_.UpdateWindow(ventana_);
}

void TVistaGeneral::Oculta() {
  if (ventana_ == 0) return;
  if (ventanas_.IsWindow(ventana_)) ventanas_.DestroyWindow(ventana_);
  // The handle is cleared and the setting stored before the callback, which therefore sees the
  // closed state and can call Oculta again without effect.
  ventana_ = 0;
  arrastrando_ = false;
  Config().Ver_Mapa_Miniatura.Set(false);
  if (al_cerrar) al_cerrar();
}

bool TVistaGeneral::Rectangulo_Cliente(RectI& cliente) {
  if (ventana_ == 0 || !ventanas_.IsWindow(ventana_)) return false;
  const platform::Rect c = ventanas_.ClientRect(ventana_);
  cliente = RectI(0, 0, c.Width(), c.Height() - Titulo());
  return true;
}

void TVistaGeneral::Muestra_Area(const RectI& todo, const RectI& area) {
  todo_ = todo;
  visible_ = area;
  // Both sides must exceed the whole to invalidate the frame: against 100 by 70, a view of 120 by
  // 60 stays valid and one of 120 by 80 does not.
  valido_ = !(area.Width() > todo.Width() && area.Height() > todo.Height());
  if (ventana_ != 0) ventanas_.Invalidate(ventana_);
}

intptr_t TVistaGeneral::Procedimiento(WindowSystem& ventanas, Message& m) {
  auto* self = ventanas.Object<TVistaGeneral>(m.window);
  if (self == nullptr) return WindowSystem::DefaultProc(ventanas, m);
  return self->Mensaje(m);
}

intptr_t TVistaGeneral::Mensaje(Message& m) {
  const Point p = platform::UnpackPoint(m.lparam);
  // The overview's own pixels start under the caption bar.
  const Point q{p.x, p.y - Titulo()};
  switch (m.code) {
    case platform::kMsgPaint: Pinta(); return 0;
    case platform::kMsgButtonDown:
      if (Caja_Cierre().Contains(p)) {
        ventanas_.Post(ventana_, platform::kMsgClose);
        return 0;
      }
      if (!valido_ || q.y < 0) return 0;
      arrastrando_ = true;
      // Capture keeps the moves and the release coming here when the pointer leaves the window.
      ventanas_.SetCapture(ventana_);
      Mueve_Rectangulo(q);
      return 0;
    case platform::kMsgMouseMove:
      if (arrastrando_ && valido_ && (m.wparam & platform::kButtonLeft) != 0) Mueve_Rectangulo(q);
      return 0;
    case platform::kMsgButtonUp:
      if (!arrastrando_) return 0;
      arrastrando_ = false;
      ventanas_.ReleaseCapture();
      // The viewer may have handed in an invalid frame during the drag; the drag then ends without
      // scrolling.
      if (!valido_) return 0;
      Mueve_Rectangulo(q);
      vista_.ScrollToOverviewRect(todo_, visible_);
      if (al_mover) al_mover();
      return 0;
    case platform::kMsgClose: Oculta(); return 0;
    default: return WindowSystem::DefaultProc(ventanas_, m);
  }
}

void TVistaGeneral::Mueve_Rectangulo(Point p) {
  // Halves are truncated, so an odd width of 31 becomes 30 at the first move and then stays.
  const int medio_ancho = static_cast<int>(visible_.Width() * 0.5);
  const int medio_alto = static_cast<int>(visible_.Height() * 0.5);
  visible_ = RectI(p.x - medio_ancho, p.y - medio_alto, p.x + medio_ancho, p.y + medio_alto);
  ventanas_.Invalidate(ventana_);
}

void TVistaGeneral::Pinta() {
  const platform::PaintContext pc = ventanas_.BeginPaint(ventana_);
  const platform::Rect c = ventanas_.ClientRect(ventana_);
  const int t = Titulo();
  const int s = ventanas_.Screen().ShellScale();
  // The caption bar: the title and a close box.
  pc.Fill({0, 0, c.right, t}, platform::kLookHighlight);
  platform::CurrentGuiPainter().DrawText(pc, {3 * s, 0, c.right - t, t}, ventanas_.Text(ventana_), kBlanco, 12 * s,
                                         platform::kTextLeft | platform::kTextVCenter | platform::kTextSingleLine);
  const platform::Rect x = Caja_Cierre();
  platform::CurrentGuiPainter().DrawText(pc, x, "x", kBlanco, 14 * s,
                                         platform::kTextCenter | platform::kTextVCenter | platform::kTextSingleLine, true);
  // The miniature, redrawn only when the whole extent moved in the window.
  const platform::Rect area{0, t, c.right, c.bottom};
  pc.Fill(area, kBlanco);
  if (miniatura && todo_.Width() > 0 && todo_.Height() > 0) {
    if (!(imagen_todo_ == todo_) || imagen_.Width() != area.Width() || imagen_.Height() != area.Height()) {
      imagen_.Resize(area.Width(), area.Height(), kBlanco);
      const platform::Pixels565 v = imagen_.View();
      Canvas lienzo;
      lienzo.BindPixels(v.pixels, v.width, v.height, v.stride * 2);
      miniatura(lienzo, todo_);
      imagen_todo_ = todo_;
    }
    const platform::Pixels565 v = imagen_.View();
    for (const platform::Rect& r : pc.clipRects) platform::Blit(pc.screen, pc.origin.x, pc.origin.y + t, v, v.Bounds(), r);
  }
  if (!valido_) return;
  const platform::Rect r{visible_.left, visible_.top + t, visible_.right, visible_.bottom + t};
  // Four strips one pixel thick keep the miniature visible inside the frame.
  pc.Fill({r.left, r.top, r.right, r.top + 1}, kNegro);
  pc.Fill({r.left, r.bottom - 1, r.right, r.bottom}, kNegro);
  pc.Fill({r.left, r.top, r.left + 1, r.bottom}, kNegro);
  pc.Fill({r.right - 1, r.top, r.right, r.bottom}, kNegro);
}

void Dibuja_Miniatura(TVisor_Tarvolin_Comun& visor, Canvas& lienzo, const RectI& todo) {
  IDC_Tarvolin* principal = visor.Vista();
  // On this early return the canvas keeps the white fill Pinta gave it.
  if (principal == nullptr || principal->GetProyeccion() == nullptr || !principal->data_box.valida) return;
  IDC_Tarvolin mini;
  mini.axis = principal->axis;
  mini.SetProjection(*principal->GetProyeccion());
  // The fixed rectangle comes first because the zoom fits the data's box into it.
  mini.SetFixedRect(todo);
  mini.ZoomToBox(principal->data_box, false);
  mini.PushDC(&lienzo);
  visor.Dibuja_Elementos(mini, true);
  mini.PopDC();
}
