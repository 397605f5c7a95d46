/*
 * Draws one frame at a time into an off-screen picture and copies that picture to the window's
 * invalid parts. Two paths lead to the screen: PintaPanel draws at once and sets imagen_nueva_, so
 * the paint that follows only copies, while a paint that finds the flag clear draws the frame
 * again with its titles. Whatever makes the picture stale (a move, a resize, a step to another
 * frame) must therefore clear the flag. CreaVentanaPaneles has to succeed before anything is
 * drawn. Commands are offered to the current frame first and go to the services when it declines
 * them.
 */
#include "ui/ventana_paneles.h"

#include "app/command_catalogue.h"
#include "core/rect.h"
#include "elements/vector_comandas.h"
#include "platform/popup_menu.h"
#include "services/config.h"
#include "ui/frame_campos.h"
#include "ui/frame_graficas.h"
#include "ui/frame_termica.h"
#include "ui/selector_campos.h"

using platform::Message;
using platform::WindowSystem;

platform::MenuRef TServiciosPanelesBasicos::Construye_Menu(const TVectorComandas& lista) {
  platform::MenuRef menu = platform::Menu::Create();
  for (int i = 0; i < lista.Count(); ++i) {
    const TComanda& c = lista[i];
    if (c.id == kCommandSeparator) {
      menu->AppendSeparator();
      continue;
    }
    // A copy, because CommandCaption fills it in and the list is const; an entry with its own text
    // keeps it.
    DString texto = c.texto;
    if (texto.IsEmpty()) CommandCaption(c.id, texto);
    menu->Append(platform::kMenuString, c.id, texto.Text());
  }
  return menu;
}

bool TServiciosPanelesBasicos::Elige_Campos(TstringConfig& campos) { return DataFieldChooser(campos); }

// The order matters: stepping follows it, and the first frame is both the one shown at start and
// the one a wrap returns to.
std::vector<std::unique_ptr<TFramePoliv>> Crea_Frames_Paneles(TServiciosPaneles& servicios) {
  std::vector<std::unique_ptr<TFramePoliv>> frames;
  frames.push_back(std::make_unique<TFrameCamposMovingMap>(false, servicios));
  frames.push_back(std::make_unique<TFrameCamposMovingMap>(true, servicios));
  frames.push_back(std::make_unique<TFrameGraficasInferior_Ruta>());
  frames.push_back(std::make_unique<TFrameGraficasInferior_Track>());
  frames.push_back(std::make_unique<TFrameCenterThermals>());
  return frames;
}

TVentanaPaneles::TVentanaPaneles(WindowSystem& ventanas, TServiciosPaneles& servicios)
    : ventanas_(ventanas), servicios_(servicios) {}

TVentanaPaneles::~TVentanaPaneles() {
  // Destroying the main window takes this child along, so the handle can already be stale here.
  if (ventana_ != 0 && ventanas_.IsWindow(ventana_)) ventanas_.DestroyWindow(ventana_);
}

bool TVentanaPaneles::CreaVentanaPaneles(platform::WinHandle principal, TDatos_Tarvolin* modelo,
                                         std::vector<std::unique_ptr<TFramePoliv>> frames) {
  if (!ventanas_.IsClassRegistered(kClase))
    ventanas_.RegisterClass({kClase, &TVentanaPaneles::Procedimiento, 0, platform::MakeRgb565(255, 255, 255)});
  principal_ = principal;
  modelo_ = modelo;
  visible_ = Config().WinPolivalenteVisible;
  // A creation size only: the layout replaces it at once.
  const platform::Rect cliente = ventanas_.ClientRect(principal);
  const int arriba = cliente.bottom * 3 / 4;
  // A client height of 320 gives 240 to 294; at 80 the top is 60 and 80 - 26 = 54 lies above it,
  // so the maximum gives an empty strip instead of an inverted one.
  const platform::Rect r{cliente.left, arriba, cliente.right, std::max(arriba, cliente.bottom - 26)};
  const uint32_t estilo = platform::kStyleChild | (visible_ ? platform::kStyleVisible : 0);
  ventana_ = ventanas_.CreateWindow(kClase, "", estilo, r, principal, kIdVentana);
  if (ventana_ == 0) return false;
  // The procedure reaches this record through the window; the record owns the window.
  ventanas_.SetObject(ventana_, std::shared_ptr<void>(this, [](void*) {}));
  frames_ = std::move(frames);
  for (const auto& f : frames_) f->Attach(modelo_);
  actual_ = frames_.empty() ? nullptr : frames_.front().get();
  return true;
}

int TVentanaPaneles::Indice_Actual() const {
  for (size_t i = 0; i < frames_.size(); ++i)
    if (frames_[i].get() == actual_) return static_cast<int>(i);
  return -1;
}

void TVentanaPaneles::PintaPanel(int titulos) {
  // With no frame or no client area nothing is invalidated, so after a step to none the strip
  // turns white only when something else invalidates it, as ColocaVentanaPaneles does.
  if (!Dibuja_Frame(titulos)) return;
  // The screen takes the picture at the next paint, without drawing it again.
  imagen_nueva_ = true;
  ventanas_.Invalidate(ventana_, nullptr, false);
}

bool TVentanaPaneles::Dibuja_Frame(int titulos) {
  if (actual_ == nullptr || ventana_ == 0) return false;
  const platform::Rect cliente = ventanas_.ClientRect(ventana_);
  if (cliente.IsEmpty()) return false;
  if (imagen_.Width() != cliente.Width() || imagen_.Height() != cliente.Height()) {
    // A new size holds nothing yet: everything is drawn, titles too.
    imagen_.Resize(cliente.Width(), cliente.Height(), platform::MakeRgb565(255, 255, 255));
    titulos = 1;
  }
  // The picture of another frame holds nothing of this one's.
  if (pintado_ != actual_) titulos = 1;
  pintado_ = actual_;
  const platform::Pixels565 v = imagen_.View();
  // The stride counts 16-bit pixels and the canvas takes bytes: 240 pixels make 480 bytes.
  lienzo_.BindPixels(v.pixels, v.width, v.height, v.stride * 2);
  dc_.width = v.width;
  dc_.height = v.height;
  // The integer resolution factor of the frames' sizes: dpi / 96 truncated.
  dc_.SetSizeFactor(std::max(1, ventanas_.Screen().dpi / 96));
  dc_.PushDC(&lienzo_);
  actual_->Paint(dc_, RectI(0, 0, v.width, v.height), titulos);
  dc_.PopDC();
  return true;
}

void TVentanaPaneles::Pinta_Ventana() {
  const platform::PaintContext pc = ventanas_.BeginPaint(ventana_);
  const bool nueva = imagen_nueva_;
  // Cleared before drawing, so one picture serves one paint; a later paint, such as after being
  // uncovered, draws afresh.
  imagen_nueva_ = false;
  if (!nueva && !Dibuja_Frame(1)) {
    pc.Fill(ventanas_.ClientRect(ventana_), platform::MakeRgb565(255, 255, 255));
    return;
  }
  for (const platform::Rect& c : pc.clipRects)
    platform::Blit(pc.screen, pc.origin.x, pc.origin.y, imagen_.View(), imagen_.View().Bounds(), c);
}

void TVentanaPaneles::RefrescaPanel() {
  if (actual_ != nullptr) actual_->Refresh();
}

// Takes no account of visibility or screen scale: the main window asks Visible() first and
// multiplies the answer by its shell scale.
int TVentanaPaneles::AlturaPanel() { return actual_ != nullptr ? actual_->GetHeight() : 0; }

void TVentanaPaneles::ConmutaPaneles() {
  visible_ = !visible_;
  ventanas_.ShowWindow(ventana_, visible_);
  Config().WinPolivalenteVisible.Set(visible_);
}

void TVentanaPaneles::EligeCamposPanel() {
  servicios_.Elige_Campos(Config().Campos_Status_MovingMap);
  if (actual_ != nullptr) actual_->Attach(modelo_);
  PintaPanel(1);
}

void TVentanaPaneles::ColocaVentanaPaneles(int top, int bottom) {
  const platform::Rect principal = ventanas_.ClientRect(principal_);
  // A bottom above the top gives height 0, for which Dibuja_Frame draws nothing.
  ventanas_.MoveWindow(ventana_, {0, top, principal.Width(), std::max(top, bottom)}, false);
  ventanas_.Invalidate(ventana_, nullptr, false);
  imagen_nueva_ = false;
}

// False also tells the main window's zoom button that no page was turned, and it then zooms the
// map instead.
bool TVentanaPaneles::PanelAnterior() {
  if (actual_ == nullptr || !actual_->Previous()) return false;
  PintaPanel(1);
  return true;
}

bool TVentanaPaneles::PanelSiguiente() {
  if (actual_ == nullptr || !actual_->Next()) return false;
  PintaPanel(1);
  return true;
}

void TVentanaPaneles::SiguientePanel(bool permite_ninguno, bool repinta) {
  if (frames_.empty()) return;
  if (actual_ == nullptr) {
    actual_ = frames_.front().get();
  } else {
    TFramePoliv* siguiente = nullptr;
    // Starts after the current frame, so with frame 1 current and only frame 4 able to show, it
    // picks 4. From the last frame the loop does not run, which leaves the choice between none and
    // the first.
    for (size_t i = static_cast<size_t>(Indice_Actual()) + 1; i < frames_.size() && siguiente == nullptr; ++i)
      if (frames_[i]->CanShow()) siguiente = frames_[i].get();
    if (siguiente != nullptr) actual_ = siguiente;
    else actual_ = permite_ninguno ? nullptr : frames_.front().get();
  }
  // Without repinta this is what makes the next paint draw the new frame rather than copy the old
  // one's picture.
  imagen_nueva_ = false;
  if (repinta) PintaPanel(1);
}

void TVentanaPaneles::Comando(int id, int codigo) {
  if (id == kCmdConmutaPaneles) {
    ConmutaPaneles();
    return;
  }
  // The toggle above never reaches the frame. The maximize command is offered to it but, if
  // declined, ends here and is not passed to the services.
  const bool tomado = actual_ != nullptr && actual_->OnCommand(id, codigo);
  if (id == kCmdMaximizaPanel) {
    // The frame now wants another height: the main window lays the strip out again.
    if (tomado) ventanas_.Post(principal_, kMsgRecolocaPaneles);
    return;
  }
  if (tomado) PintaPanel(1);
  else servicios_.Ejecuta_Comando(id);
}

void TVentanaPaneles::Toque(platform::Point punto) {
  // A hold with no current frame counts as a tap, so it still brings the first frame back.
  if (ventanas_.RecognizeHold(ventana_, punto) == platform::kGestureHold && actual_ != nullptr) {
    TVectorComandas lista;
    actual_->GetContextMenu(punto.x, punto.y, lista);
    if (lista.Count() == 0) return;
    // Kept in a member so the menu outlives this call; the chosen item comes back to this window
    // as a command message.
    menu_ = servicios_.Construye_Menu(lista);
    platform::TrackPopupMenu(ventanas_, menu_, 0, ventanas_.ClientToScreen(ventana_, punto), ventana_);
    return;
  }
  ventanas_.Post(principal_, kMsgSiguientePanel);
}

intptr_t TVentanaPaneles::Mensaje(Message& m) {
  switch (m.code) {
    case platform::kMsgPaint:
      Pinta_Ventana();
      return 1;
    case platform::kMsgCommand:
      // The low 16 bits are the id and the next 16 the code: 0x000100F1 is id 241 with code 1.
      Comando(static_cast<int>(m.wparam & 0xFFFF), static_cast<int>((m.wparam >> 16) & 0xFFFF));
      return 0;
    case platform::kMsgButtonDown:
      Toque(platform::UnpackPoint(m.lparam));
      return 0;
    case platform::kMsgSize:
      // The waiting picture has the old size; clearing the flag makes the next paint draw at the
      // new one.
      imagen_nueva_ = false;
      return WindowSystem::DefaultProc(ventanas_, m);
    default:
      return WindowSystem::DefaultProc(ventanas_, m);
  }
}

intptr_t TVentanaPaneles::Procedimiento(WindowSystem& ventanas, Message& m) {
  auto* record = ventanas.Object<TVentanaPaneles>(m.window);
  // No record is attached until CreateWindow has returned, so messages sent during creation get
  // the default handling.
  if (record == nullptr) return WindowSystem::DefaultProc(ventanas, m);
  return record->Mensaje(m);
}
