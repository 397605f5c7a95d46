#include "ui/ventana_mapa.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/menus_popup.h"
#include "app/visor_pocket.h"
#include "platform/popup_menu.h"
#include "elements/balizas.h"
#include "services/idioma.h"
#include "ui/ventana_principal.h"

using platform::Message;
using platform::Point;
using platform::WindowSystem;

namespace {
double Segundos() { return WindowSystem::TickCount() / 1000.0; }
}  // namespace

TVentanaMapa::TVentanaMapa(WindowSystem& ventanas, TVisor_TarvolinPocket& visor, const TEstadoComandos& estados)
    : ventanas_(ventanas), visor_(visor), estados_(estados) {}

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
  visor_.Asigna_Ventana_Mapa(ventanas_.SharedQueue(), ventana_);
  visor_.ultimo_dibujo = Segundos();
  return true;
}

void TVentanaMapa::Coloca(int arriba, int abajo) {
  const platform::Rect c = ventanas_.ClientRect(principal_);
  const platform::Rect antes = ventanas_.ClientRect(ventana_);
  ventanas_.MoveWindow(ventana_, {0, arriba, c.right, std::max(arriba, abajo)});
  // The view's canvas outside paints follows the window's new size.
  visor_.vista.AttachWindow(ventana_);
  // So does the view at once (the middle of the map stays in the middle), not
  // at the next zoom.
  const platform::Rect ahora = ventanas_.ClientRect(ventana_);
  if (ahora.Width() != antes.Width() || ahora.Height() != antes.Height())
    visor_.vista.Resized(RectI(antes.left, antes.top, antes.right, antes.bottom));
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
    case platform::kMsgCommand: Comando(m); return 0;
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
    case kMsgActualizaInterfaz:
    case TVentanaPrincipal::kMsgRepintaPaneles: ventanas_.Post(principal_, m.code); return 0;
    default: return WindowSystem::DefaultProc(ventanas_, m);
  }
}

// The viewer draws the whole view into the view's back buffer, which then
// goes to the window's dirty parts only: the screen never shows a half-drawn
// map, nor covers what lies over the window. While a slow view is dragged, the
// last picture (the back buffer as it was left) moves with the stylus instead.
void TVentanaMapa::Pinta() {
  const platform::PaintContext pc = ventanas_.BeginPaint(ventana_);
  const platform::Rect cliente = ventanas_.ClientRect(ventana_);
  const platform::Pixels565 s = pc.screen;
  if (cliente.IsEmpty() || pc.origin.x < 0 || pc.origin.y < 0 || pc.origin.x >= s.width || pc.origin.y >= s.height)
    return;
  IDC_VevuduRAD& vista = visor_.vista;
  const IDCBackBuffer* buffer = vista.BackBuffer();
  TDibIG* ultima = buffer != nullptr && buffer->IsValid() && buffer->Display() ? &buffer->Display()->dib : nullptr;
  if (vista.blit_drag != 0 && vista.view_moving != 0 && ultima != nullptr && ultima->GetBitsPerPixel() == 16 &&
      ultima->IsTopDown() && ultima->GetWidth() == cliente.Width() && -ultima->GetHeight() == cliente.Height()) {
    pc.Fill(cliente, platform::MakeRgb565(255, 255, 255));
    const platform::Pixels565 v{reinterpret_cast<uint16_t*>(ultima->GetBits()), cliente.Width(), cliente.Height(),
                                ultima->GetRowBytes() / 2};
    for (const platform::Rect& c : pc.clipRects)
      platform::Blit(s, pc.origin.x + vista.drag_offset.x, pc.origin.y + vista.drag_offset.y, v, v.Bounds(), c);
    return;
  }
  pantalla_.BindPixels(s.Row(pc.origin.y) + pc.origin.x, std::min(cliente.Width(), s.width - pc.origin.x),
                       std::min(cliente.Height(), s.height - pc.origin.y), s.stride * 2);
  std::vector<RectI> sucias;
  for (const platform::Rect& c : pc.clipRects)
    sucias.emplace_back(c.left - pc.origin.x, c.top - pc.origin.y, c.right - pc.origin.x, c.bottom - pc.origin.y);
  pantalla_.LimitTo(&sucias);
  const auto t0 = std::chrono::steady_clock::now();
  vista.BeginBackBuffer(&pantalla_);
  visor_.Dibuja();
  vista.EndBackBuffer();
  visor_.tiempo_dibujo = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  visor_.ultimo_dibujo = Segundos();
  pantalla_.Unbind();
  // The full picture follows a zoom step's draft as a deferred redraw: the
  // loop presents the draft while it waits.
  const bool boceto = vista.draft_drawn != 0;
  vista.zoom_draft = vista.draft_drawn = 0;
  if (boceto) Redibujo_Diferido(Segundos());
}

// A redraw asked for soon after the last drawing (each tile of a zoom that
// arrives asks for one) waits until that drawing is twice its own duration
// old, plus a margin, so drawing takes at most a third of the time however
// slow it is; and no longer: the timer is set for that moment, and one already
// set is left to run, so tiles arriving meanwhile do not put it off.
void TVentanaMapa::Redibujo_Diferido(double ahora) {
  const double pasado = ahora - visor_.ultimo_dibujo;
  double limite = 2.0 * visor_.tiempo_dibujo;
  limite += limite >= 2.0 ? 1.0 : kMargenRedibujo;
  if (pasado > limite) {
    if (timer_redibujo_) {
      ventanas_.KillTimer(ventana_, kTimerRedibujo);
      timer_redibujo_ = false;
    }
    visor_.RedrawView(nullptr);
    visor_.ultimo_dibujo = ahora;
  } else if (!timer_redibujo_) {
    const auto ms = static_cast<uint32_t>(std::ceil((limite - pasado) * 1000.0)) + 1;
    timer_redibujo_ = ventanas_.SetTimer(ventana_, kTimerRedibujo, ms);
  }
}

// A tap goes to the stylus and, with no GPS running, puts the cursor position
// there; a hold waits for the release, or opens the menu at once on an
// element other than a polyline, map or relief.
void TVentanaMapa::Baja(Point p) {
  movido_ = false;
  menu_pendiente_ = false;
  visor_.Marca_Actividad();
  ultimo_toque_ = p;
  visor_.ultimo_toque = PointI(p.x, p.y);
  en_banda_ = visor_.En_Banda_Modo(PointI(p.x, p.y));
  if (en_banda_) return;
  Marca_Toque(p);
  if (visor_.siguiente_toque != 0) {
    visor_.siguiente_toque = 0;
    visor_.Actualiza_Interfaz();
    Muestra_Menu();
    return;
  }
  if (ventanas_.RecognizeHold(ventana_, p) != platform::kGestureHold) {
    visor_.Pulsa_Lapiz(p.x, p.y, 1);
    if (!visor_.Flota.Hay_Moviles_Activos()) {
      TPuntoCoord posicion;
      bool en_mapa = false;
      try {
        en_mapa = !visor_.Vista_Vacia() && visor_.vista.ScreenToWorld(PointI(p.x, p.y), posicion);
      } catch (...) {
        // Beyond the projection's domain.
      }
      if (!en_mapa) {
        posicion.lon = 0.0;
        posicion.lat = 0.0;
      }
      visor_.Posicion_Cursor = posicion;
      ventanas_.Post(principal_, platform::kMsgTimer, TVentanaPrincipal::kTimerPaneles);
    }
    return;
  }
  const TElementoGPS* actual = visor_.Elemento_Actual();
  const int tipo = actual != nullptr ? actual->Tipo() : -1;
  if (actual == nullptr || tipo == kTipoRelieve || tipo == kTipoPolilinea || tipo == kTipoMapa) menu_pendiente_ = true;
  else Muestra_Menu();
}

// The tap shows at once, before the hold is decided: a black cross of
// 4 x s pixels each side, drawn straight on the window (the next paint of the
// map takes it away).
void TVentanaMapa::Marca_Toque(Point p) {
  IDC_VevuduRAD& vista = visor_.vista;
  vista.SetPen(TColorIG::Black, 1, kPenSolid);
  vista.Cross(PointI(p.x, p.y), 4 * ventanas_.Screen().ShellScale());
  vista.RestorePen();
  // Drawn straight on the window: it goes to the screen with the next presentation.
  ventanas_.BeginPaint(ventana_);
}

void TVentanaMapa::Mueve(Point p, bool pulsado) {
  if (!pulsado || en_banda_) return;
  ventanas_.SetCapture(ventana_);
  const int d = std::abs(ultimo_toque_.x - p.x) + std::abs(ultimo_toque_.y - p.y);
  const int umbral = 3 * ventanas_.Screen().ShellScale();
  if (d > umbral) movido_ = true;
  if (!menu_pendiente_) {
    visor_.Mueve_Lapiz(p.x, p.y);
    // A dragged element is drawn straight on the window: it goes to the screen.
    if (visor_.elemento_arrastrado != nullptr) ventanas_.BeginPaint(ventana_);
  } else if (d > umbral) {
    // The hold turns into a drag.
    menu_pendiente_ = false;
    visor_.Pulsa_Lapiz(ultimo_toque_.x, ultimo_toque_.y, 1);
    visor_.Mueve_Lapiz(p.x, p.y);
  }
}

void TVentanaMapa::Sube(Point p) {
  ventanas_.ReleaseCapture();
  visor_.Marca_Actividad();
  if (en_banda_) {
    en_banda_ = false;
    if (visor_.modo_edicion == TVisor_TarvolinPocket::kModoCreaBalizas) Elige_Fichero_Balizas(p);
    else Ofrece_Fin_Modo(p);
    return;
  }
  if (menu_pendiente_ || !movido_) visor_.Selecciona_Punto(PointI(p.x, p.y));
  if (!menu_pendiente_) {
    visor_.Suelta_Lapiz(p.x, p.y);
    // What the release drew straight on the window (a waypoint made by the
    // tap) goes to the screen now: the press was presented with its cross
    // before the stylus lifted, and nothing else may repaint the map for long.
    ventanas_.BeginPaint(ventana_);
    return;
  }
  menu_pendiente_ = false;
  if (Construye_Menu()) Abre_Menu(p);
}

void TVentanaMapa::Doble(Point p) {
  visor_.Marca_Actividad();
  const int d = std::abs(ultimo_toque_.x - p.x) + std::abs(ultimo_toque_.y - p.y);
  if (d >= 4 * ventanas_.Screen().ShellScale()) return;
  ultimo_toque_ = p;
  visor_.ultimo_toque = PointI(p.x, p.y);
  Muestra_Menu();
}

void TVentanaMapa::Comando(Message& m) { Comando_Menu(static_cast<int>(m.wparam & 0xFFFF)); }

// The menu's commands act on the current element; full screen is the main window's.
bool TVentanaMapa::Comando_Menu(int id) {
  visor_.Marca_Actividad();
  if (id == kCmdPantallaCompleta) {
    ventanas_.Post(principal_, platform::kMsgCommand, platform::PackCommand(id, 0));
    return true;
  }
  const bool hecho = visor_.Accion_Elemento(id, visor_.Elemento_Actual(), 0) != 0;
  if (!hecho) TVisor_TarvolinPocket::Registra_No_Ejecutado(id);
  ventanas_.Post(principal_, kMsgActualizaInterfaz);
  ventanas_.Post(principal_, TVentanaPrincipal::kMsgActualizaPaneles);
  return hecho;
}

bool TVentanaMapa::Construye_Menu() {
  menu_.reset();
  visor_.Menu_Contextual(lista_menu_);
  if (lista_menu_.Count() == 0) return false;
  menu_ = MenusPopup().BuildPopupMenu(lista_menu_, estados_, true);
  if (menu_construido) menu_construido(menu_);
  return true;
}

void TVentanaMapa::Muestra_Menu() {
  visor_.Selecciona_Punto(visor_.ultimo_toque);
  if (Construye_Menu()) Abre_Menu(ultimo_toque_);
}

// The banner of route editing, dragging or the place at a tap: a menu of the
// item that ends the mode, as the other menus caption and run it.
void TVentanaMapa::Ofrece_Fin_Modo(Point p) {
  lista_menu_.Clear(true);
  lista_menu_.Anyade_Comando(visor_.Comando_Fin_Modo(), false, nullptr);
  menu_ = MenusPopup().BuildPopupMenu(lista_menu_, estados_, true);
  if (menu_construido) menu_construido(menu_);
  Abre_Menu(p);
}

void TVentanaMapa::Abre_Menu(Point p) {
  platform::TrackPopupMenu(ventanas_, menu_, 0, ventanas_.ClientToScreen(ventana_, p), ventana_);
}

// Under a title, a row per open waypoint file, the current one checked; a file
// read from OziExplorer is greyed (it is written only as another file, so a
// waypoint put there could not be saved in it).
void TVentanaMapa::Elige_Fichero_Balizas(Point p) {
  const platform::MenuRef menu = platform::Menu::Create();
  DString titulo = LanguageText("Balizas", 60);
  titulo += ":";
  menu->Append(platform::kMenuString | platform::kMenuGrayed, 0, titulo.Text());
  TVecBalizas& ficheros = visor_.Coleccion_Balizas;
  const TBalizas* actual = visor_.Balizas_Para_Nueva();
  for (int i = 0; i < ficheros.Num_Balizas(); ++i) {
    const TBalizas& set = *ficheros.Balizas(i);
    uint32_t flags = platform::kMenuString;
    if (&set == actual) flags |= platform::kMenuChecked;
    if (set.Origen_Ozi()) flags |= platform::kMenuGrayed;
    menu->Append(flags, i + 1, TVisor_TarvolinPocket::Nombre_Fichero_Balizas(set).Text());
  }
  const int elegido = platform::TrackPopupMenu(ventanas_, menu, platform::kPopupReturnCommand,
                                               ventanas_.ClientToScreen(ventana_, p), ventana_);
  if (elegido < 1 || elegido > ficheros.Num_Balizas()) return;
  visor_.Elige_Balizas_Actual(ficheros.Balizas(elegido - 1));
  visor_.RedrawView(nullptr);
}
