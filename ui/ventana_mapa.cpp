#include "ui/ventana_mapa.h"

#include <chrono>
#include <cstdlib>

#include "ui/ventana_principal.h"
#include "ui/visor_ventana.h"

using platform::Message;
using platform::Point;
using platform::WindowSystem;

namespace {
double Segundos() { return WindowSystem::TickCount() / 1000.0; }
}  // namespace

TVentanaMapa::TVentanaMapa(WindowSystem& ventanas, TVisorVentana& visor) : ventanas_(ventanas), visor_(visor) {}

TVentanaMapa::~TVentanaMapa() {
  if (ventana_ != 0 && ventanas_.IsWindow(ventana_)) ventanas_.DestroyWindow(ventana_);
}

bool TVentanaMapa::Crea(platform::WinHandle principal) {
  if (!ventanas_.IsClassRegistered(kClase))
    ventanas_.RegisterClass({kClase, &TVentanaMapa::Procedimiento,
                             platform::kClassRedrawOnSize | platform::kClassDoubleClicks, -1});
  principal_ = principal;
  const platform::Rect c = ventanas_.ClientRect(principal);
  ventana_ = ventanas_.CreateWindow(kClase, "", platform::kStyleChild | platform::kStyleVisible,
                                    {c.left, c.top, c.right, c.bottom * 3 / 4}, principal, kIdVentana);
  if (ventana_ == 0) return false;
  ventanas_.SetObject(ventana_, std::shared_ptr<void>(this, [](void*) {}));
  visor_.Asigna_Ventanas(ventana_, principal);
  visor_.ultimo_dibujo = Segundos();
  return true;
}

void TVentanaMapa::Coloca(int arriba, int abajo) {
  const platform::Rect c = ventanas_.ClientRect(principal_);
  ventanas_.MoveWindow(ventana_, {0, arriba, c.right, std::max(arriba, abajo)});
}

intptr_t TVentanaMapa::Procedimiento(WindowSystem& ventanas, Message& m) {
  auto* self = ventanas.Object<TVentanaMapa>(m.window);
  if (self == nullptr) return WindowSystem::DefaultProc(ventanas, m);
  return self->Mensaje(m);
}

intptr_t TVentanaMapa::Mensaje(Message& m) {
  switch (m.code) {
    case platform::kMsgButtonDown: Baja(platform::UnpackPoint(m.lparam)); return 0;
    case platform::kMsgMouseMove: Mueve(platform::UnpackPoint(m.lparam), (m.wparam & platform::kButtonLeft) != 0); return 0;
    case platform::kMsgButtonUp: Sube(platform::UnpackPoint(m.lparam)); return 0;
    case platform::kMsgButtonDoubleClick: Doble(platform::UnpackPoint(m.lparam)); return 0;
    case platform::kMsgPaint: Pinta(); return 1;
    case platform::kMsgTimer:
      if (m.wparam == kTimerTick) {
        if (tick) tick();
        ventanas_.Post(principal_, TVentanaPrincipal::kMsgRepintaPaneles);
      } else if (m.wparam == kTimerRedibujo) {
        ventanas_.KillTimer(ventana_, kTimerRedibujo);
        timer_redibujo_ = false;
        ventanas_.Post(ventana_, kMsgRedibujoDiferido);
      }
      return 0;
    case kMsgRedibujoDiferido: Redibujo_Diferido(Segundos()); return 0;
    case TVentanaPrincipal::kMsgRefrescaEstado:
    case TVentanaPrincipal::kMsgRepintaPaneles: ventanas_.Post(principal_, m.code); return 0;
    default: return WindowSystem::DefaultProc(ventanas_, m);
  }
}

// The picture is drawn whole by the viewer, then the dirty parts of it go to
// the screen: the screen never shows a half-drawn map.
void TVentanaMapa::Pinta() {
  const platform::PaintContext pc = ventanas_.BeginPaint(ventana_);
  const platform::Rect cliente = ventanas_.ClientRect(ventana_);
  if (cliente.IsEmpty()) return;
  if (imagen_.Width() != cliente.Width() || imagen_.Height() != cliente.Height())
    imagen_.Resize(cliente.Width(), cliente.Height(), platform::MakeRgb565(255, 255, 255));
  const platform::Pixels565 v = imagen_.View();
  lienzo_.BindPixels(v.pixels, v.width, v.height, v.stride * 2);
  const auto t0 = std::chrono::steady_clock::now();
  IDC_VevuduRAD& vista = visor_.Vista_Mapa();
  vista.PushDC(&lienzo_);
  visor_.Dibuja();
  vista.PopDC();
  visor_.tiempo_dibujo = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  visor_.ultimo_dibujo = Segundos();
  for (const platform::Rect& c : pc.clipRects) platform::Blit(pc.screen, pc.origin.x, pc.origin.y, v, v.Bounds(), c);
}

void TVentanaMapa::Redibujo_Diferido(double ahora) {
  if (timer_redibujo_) {
    ventanas_.KillTimer(ventana_, kTimerRedibujo);
    timer_redibujo_ = false;
  }
  const double pasado = ahora - visor_.ultimo_dibujo;
  double limite = 2.0 * visor_.tiempo_dibujo;
  limite += limite >= 2.0 ? 1.0 : 0.4;
  if (pasado > limite) {
    visor_.RedrawView(nullptr);
    visor_.ultimo_dibujo = ahora;
  } else {
    timer_redibujo_ = ventanas_.SetTimer(ventana_, kTimerRedibujo, kMilisRedibujo);
  }
}

void TVentanaMapa::Baja(Point p) {
  movido_ = false;
  menu_pendiente_ = false;
  ultimo_toque_ = p;
  visor_.ultimo_toque = PointI(p.x, p.y);
  if (ventanas_.RecognizeHold(ventana_, p) == platform::kGestureHold) {
    // The menu opens when the stylus is lifted where it was held.
    menu_pendiente_ = true;
    return;
  }
  visor_.Pulsa_Lapiz(PointI(p.x, p.y));
}

void TVentanaMapa::Mueve(Point p, bool pulsado) {
  if (!pulsado) return;
  ventanas_.SetCapture(ventana_);
  const int d = std::abs(ultimo_toque_.x - p.x) + std::abs(ultimo_toque_.y - p.y);
  const int umbral = 3 * ventanas_.Screen().ShellScale();
  if (d > umbral) movido_ = true;
  if (!menu_pendiente_) {
    visor_.Mueve_Lapiz(PointI(p.x, p.y));
  } else if (d > umbral) {
    // The hold turns into a drag.
    menu_pendiente_ = false;
    visor_.Pulsa_Lapiz(PointI(ultimo_toque_.x, ultimo_toque_.y));
    visor_.Mueve_Lapiz(PointI(p.x, p.y));
  }
}

void TVentanaMapa::Sube(Point p) {
  ventanas_.ReleaseCapture();
  if (!menu_pendiente_) {
    visor_.Suelta_Lapiz(PointI(p.x, p.y));
    return;
  }
  menu_pendiente_ = false;
  if (abre_menu) abre_menu(p);
}

void TVentanaMapa::Doble(Point p) {
  const int d = std::abs(ultimo_toque_.x - p.x) + std::abs(ultimo_toque_.y - p.y);
  if (d >= 4 * ventanas_.Screen().ShellScale()) return;
  ultimo_toque_ = p;
  visor_.ultimo_toque = PointI(p.x, p.y);
  if (abre_menu) abre_menu(p);
}
