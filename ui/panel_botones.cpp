/*
 * Shows one page of commands as a two-column grid of buttons under a title band, and turns pen and
 * key input into a chosen command. Fija_Paginas and Cambia_Pagina filter the page's submenu into
 * botones_, whose indices are the positions that drawing, hit testing and keys share. Pen and key
 * handlers move resaltado_ and ask the host for a repaint, and Activa stores the choice for
 * Retorna_Comando. Reinicia empties the buttons and turns keys off, so the pages and the key
 * switch have to be set after it, and the rectangle before any drawing or hit test.
 */
#include "ui/panel_botones.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/command_catalogue.h"
#include "app/estado_comandos.h"
#include "core/filenames.h"
#include "elements/vector_comandas.h"
#include "graphics/back_buffer.h"
#include "graphics/beep.h"
#include "graphics/canvas.h"
#include "graphics/idc.h"
#include "graphics/idc_var.h"
#include "services/idioma.h"
#include "ui/imagenes_comandos.h"

namespace {

// Heights before scaling; Fondo_Titulo, Rect_Boton and Posicion all multiply them by escala_, so
// drawn buttons and pen hits agree only while the three use the same formula.
constexpr int kAltoTitulo = 44, kAltoBoton = 52;
const TColorIG kFondo(0xCF, 0xC7, 0xC7);  // 0xC7C7CF as 0x00BBGGRR
// The plain fills drawn when the images are missing.
const TColorIG kLiso(0xE8, 0xE8, 0xF0), kLisoResaltado(0x31, 0x6A, 0xC5);
// Pairs of normal and highlighted pictures, in the order of imagenes_: Dibuja passes the even
// index (0 title, 2 arrows, 4 buttons) and adds 1 for the highlight.
constexpr const char* kNombresImagen[6] = {"center_on.bmp", "center_sel.bmp", "right_on.bmp",
                                           "right_sel.bmp", "bot_on.bmp",     "bot_sel.bmp"};

void Pitido(int tipo) { MessageBeepIG(tipo, "button panel"); }

// The caption of an item: its own text (a language reference expanded) or the
// catalogue's, without '&', the first letter upper-cased.
DString Titulo_Item(const TComanda& c) {
  DString texto = c.texto;
  Idioma().ExpandReference(texto);
  if (texto.IsEmpty()) CommandCaption(c.id, texto);
  texto.RemoveAmpersand();
  std::string s = texto.Text();
  // The cast to unsigned char matters: toupper is undefined for negative values, which accented
  // letters can give where char is signed.
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return DString(s.c_str());
}

}  // namespace

void PanelBotones::Reinicia() {
  resaltado_ = kTitulo;
  pulsado_ = kNada;
  comando_ = -1;
  primera_fila_ = 0;
  num_botones_ = 0;
  teclas_ = false;
  botones_.clear();
}

// Neither pointer is owned, and both are read again when paging and drawing, so they must outlive
// their use here. The button list is a snapshot: a command that becomes hidden or disabled later
// stays until the page is set or turned again.
void PanelBotones::Fija_Paginas(const TVectorComandas* paginas, const TEstadoComandos* estado, int pagina) {
  paginas_ = paginas;
  estado_ = estado;
  pagina_ = pagina;
  botones_ = Comandos_Pagina();
  num_botones_ = static_cast<int>(botones_.size());
}

void PanelBotones::Fija_Rect(const RectI& rect, int dpi) {
  rect_ = rect;
  // Integer division: 144 dpi still gives 1, 192 dpi gives 2.
  factor_ = std::max(1, dpi / 96);
  // A large factor on a short screen would leave room for too few buttons.
  escala_ = factor_ > 1.5 && rect.Height() < 500 ? 1.3 : factor_;
}

int PanelBotones::Ancho_Flecha() const {
  // The title keeps 102 pixels times the factor and the arrows share the rest: a 480 wide panel at
  // factor 1 gives (480 - 102) / 2 = 189 each. On narrow panels an arrow never drops below 15.
  return std::max(15, static_cast<int>((rect_.Width() - 102 * factor_) * 0.5));
}

int PanelBotones::Fondo_Titulo() const { return rect_.top + static_cast<int>(kAltoTitulo * escala_); }

// Even buttons fill the left half, odd ones the right. With the panel at 0,0, 480 wide and scale
// 1, button 3 is in row 1: top 52 + 44 = 96, bottom 148, from x 240 to 480.
RectI PanelBotones::Rect_Boton(int j) const {
  const int q = j / 2 - primera_fila_;
  const int arriba = static_cast<int>((q * kAltoBoton + kAltoTitulo) * escala_ + rect_.top);
  const int abajo = static_cast<int>(arriba + kAltoBoton * escala_);
  const int m = (rect_.left + rect_.right) / 2;
  return j % 2 == 0 ? RectI(rect_.left, arriba, m, abajo) : RectI(m, arriba, rect_.right, abajo);
}

int PanelBotones::Posicion(const PointI& p) const {
  if (p.y < Fondo_Titulo()) {
    const int w = Ancho_Flecha();
    if (p.x < rect_.left + w) return kFlechaIzquierda;
    if (p.x > rect_.right - w) return kFlechaDerecha;
    return kTitulo;
  }
  // The inverse of Rect_Boton: at scale 1 with the panel at 0,0 and 480 wide, point (300, 100)
  // gives row (100 - 44) / 52 = 1 and the right half, so 3. The result is not limited to existing
  // buttons; Activa checks that.
  const int fila = static_cast<int>((p.y - Fondo_Titulo()) / (kAltoBoton * escala_));
  return 2 * fila + (p.x >= (rect_.left + rect_.right) / 2 ? 1 : 0);
}

std::vector<int> PanelBotones::Comandos_Pagina() const {
  std::vector<int> comandos;
  if (paginas_ == nullptr || pagina_ < 0 || pagina_ >= paginas_->Count()) return comandos;
  const TVectorComandas* botones = (*paginas_)[pagina_].submenu;
  if (botones == nullptr) return comandos;
  for (int i = 0; i < botones->Count(); ++i) {
    const int id = (*botones)[i].id;
    if (id == TComanda::kSeparador) continue;
    if (estado_ != nullptr) {
      const TEstadoComando e = estado_->CommandState(id);
      if (!e.visible || !e.enabled) continue;  // hidden and disabled leave no gap
    }
    comandos.push_back(id);
  }
  return comandos;
}

void PanelBotones::Repinta() {
  if (repinta_) repinta_();
}

void PanelBotones::Resalta(int posicion) {
  if (posicion == resaltado_) return;
  resaltado_ = posicion;
  Repinta();
}

void PanelBotones::Cambia_Pagina(int paso) {
  if (paginas_ == nullptr || paginas_->Count() == 0) return;
  const int n = paginas_->Count();
  // Wraps both ways; the extra + n is needed because % keeps the sign in C++: from page 0 of 3,
  // step -1 gives -1, then 2.
  pagina_ = ((pagina_ + paso) % n + n) % n;
  botones_ = Comandos_Pagina();
  num_botones_ = static_cast<int>(botones_.size());
  Repinta();
}

void PanelBotones::Pulsa(const PointI& p) {
  pulsado_ = resaltado_ = Posicion(p);
  Repinta();
}

void PanelBotones::Mueve(const PointI& p) {
  const int posicion = Posicion(p);
  if (posicion == resaltado_) return;
  // Sliding off the pressed position drops the press for good: coming back highlights it again,
  // but the lift no longer activates it.
  pulsado_ = kNada;
  Resalta(posicion);
}

bool PanelBotones::Suelta(const PointI& p) {
  const int posicion = Posicion(p);
  if (posicion != resaltado_) {
    pulsado_ = kNada;
    Resalta(posicion);
    return false;
  }
  // Only a lift where the pen went down activates.
  return resaltado_ == pulsado_ && Activa(resaltado_);
}

bool PanelBotones::Activa(int posicion) {
  if (posicion == kFlechaIzquierda || posicion == kFlechaDerecha) {
    Pitido(0);
    Cambia_Pagina(posicion == kFlechaIzquierda ? -1 : 1);
    return false;
  }
  if (posicion < 0) return false;
  // A position past the last button gives command -1 but still returns true, so the host ends with
  // nothing chosen.
  comando_ = posicion < static_cast<int>(botones_.size()) ? botones_[static_cast<size_t>(posicion)] : -1;
  Pitido(comando_ == -1 || comando_ == 11 ? 0 : 64);
  return true;
}

bool PanelBotones::Tecla(int tecla) {
  if (!teclas_) return false;
  // Any key, even one not handled below, cancels a pen press in progress.
  pulsado_ = kNada;
  const int h = resaltado_;
  if (tecla != kTeclaEnter && (tecla < kTeclaIzquierda || tecla > kTeclaAbajo)) return false;
  if (tecla != kTeclaEnter) Pitido(0);
  switch (tecla) {
    case kTeclaEnter:
      if (h == kFlechaIzquierda) Cambia_Pagina(-1);
      if (h == kFlechaDerecha) Cambia_Pagina(1);
      return h >= 0 && Activa(h);
    case kTeclaIzquierda:
      if (h == kNada) Resalta(0);
      else if (h == kTitulo || h == kFlechaIzquierda) Cambia_Pagina(-1);
      else if (h == kFlechaDerecha) Resalta(kTitulo);
      else if (h >= 1) Resalta(h - 1);
      return false;
    case kTeclaArriba:
      // One row up is two positions back: 5 goes to 3, while 0, 1 and the arrows go to the title.
      Resalta(h >= 2 ? h - 2 : kTitulo);
      return false;
    case kTeclaDerecha:
      if (h == kNada) Resalta(0);
      else if (h == kTitulo || h == kFlechaDerecha) Cambia_Pagina(1);
      else if (h == kFlechaIzquierda) Resalta(kTitulo);
      else if (h + 1 < num_botones_) Resalta(h + 1);
      return false;
    default:  // down
      if (h < 0) Resalta(0);
      else if (h + 2 < num_botones_) Resalta(h + 2);
      return false;
  }
}

void PanelBotones::Carga_Imagenes() {
  if (estado_imagenes_ != 0) return;
  // Set before loading so the files are tried only once; a single failure switches the whole panel
  // to plain fills, since mixed styles would clash with the text colours. Reinicia does not reset
  // it.
  estado_imagenes_ = 1;
  for (int i = 0; i < 6; ++i) {
    DString ruta("symbols/internal/");
    ruta += kNombresImagen[i];
    PathInProgramDir(ruta);
    DString error;
    if (!imagenes_[i].LoadFile(ruta.Text(), error)) estado_imagenes_ = 2;
  }
}

void PanelBotones::Dibuja(IDC& destino) {
  const int w = rect_.Width(), h = rect_.Height();
  if (w <= 0 || h <= 0) return;
  Carga_Imagenes();
  // Everything is drawn off screen and copied in one go, which avoids flicker; if the buffer can't
  // be made, the destination is left untouched.
  IDCBackBuffer buffer;
  if (!buffer.CreateGdi(w, h)) return;
  IDCdir dc;
  dc.width = w;
  dc.height = h;
  dc.SetSizeFactor(factor_);
  dc.PushDC(buffer.GetDC());
  dc.SetPen(kFondo, 1, kPenSolid);
  dc.SetBrush(kFondo);
  dc.Rectangle(RectI(0, 0, w, h));
  const bool imagenes = estado_imagenes_ == 1;
  auto fondo = [&](const RectI& r, int imagen, bool resaltado) {
    if (imagenes) {
      TDibIG& b = imagenes_[imagen + (resaltado ? 1 : 0)];
      // The height of a bitmap can be negative when its rows are stored top-down, hence the abs.
      dc.DrawDib(r, RectI(0, 0, b.GetWidth(), std::abs(b.GetHeight())), &b);
      return;
    }
    const TColorIG c = resaltado ? kLisoResaltado : kLiso;
    dc.SetPen(TColorIG::Black, 1, kPenSolid);
    dc.SetBrush(c);
    dc.Rectangle(r);
  };
  if (paginas_ != nullptr && pagina_ >= 0 && pagina_ < paginas_->Count()) {
    // Local coordinates: the buffer starts at the panel's corner.
    const int t = Fondo_Titulo() - rect_.top, fl = Ancho_Flecha();
    const RectI titulo(fl, 0, w - fl, t);
    fondo(titulo, 0, resaltado_ == kTitulo);
    dc.CreateFont("Arial", 15 * factor_, 700);
    dc.SetBkMode(kBkTransparent);
    dc.SetTextColor(resaltado_ == kTitulo && !imagenes ? TColorIG::White : TColorIG::Black);
    RectI r = titulo;
    dc.DrawText(Titulo_Item((*paginas_)[pagina_]).Text(), r, kDtCenter | kDtVCenter | kDtSingleLine);
    // The arrows: triangles pointing outwards.
    for (const int lado : {kFlechaIzquierda, kFlechaDerecha}) {
      const RectI area = lado == kFlechaIzquierda ? RectI(0, 0, fl, t) : RectI(w - fl, 0, w, t);
      fondo(area, 2, resaltado_ == lado);
      if (imagenes) continue;
      const int cx = (area.left + area.right) / 2, cy = t / 2;
      // Half height and half width of the triangle: 11 and 11 at scale 1, 14 and 14 at scale 1.3.
      const int mh = static_cast<int>(11 * escala_), mw = static_cast<int>(22 * escala_) / 2;
      const int punta = lado == kFlechaIzquierda ? cx - mw : cx + mw, base = lado == kFlechaIzquierda ? cx + mw : cx - mw;
      const PointI tri[3] = {{punta, cy}, {base, cy - mh}, {base, cy + mh}};
      dc.SetPen(TColorIG::Black, 1, kPenSolid);
      dc.SetBrush(TColorIG::Black);
      dc.Polygon(tri, 3);
    }
    for (size_t j = 0; j < botones_.size(); ++j) {
      RectI b = Rect_Boton(static_cast<int>(j));
      b = RectI(b.left - rect_.left, b.top - rect_.top, b.right - rect_.left, b.bottom - rect_.top);
      fondo(b, 4, resaltado_ == static_cast<int>(j));
      Dibuja_Boton(dc, static_cast<int>(j), botones_[j]);
    }
  }
  dc.PopDC();
  destino.BlitBackBuffer(buffer, rect_);
}

void PanelBotones::Dibuja_Boton(IDC& dc, int j, int comando) {
  RectI b = Rect_Boton(j);
  b = RectI(b.left - rect_.left, b.top - rect_.top, b.right - rect_.left, b.bottom - rect_.top);
  const bool izquierda = j % 2 == 0;
  // The icon area: 24 pixels starting 3 pixels inside the outer edge.
  const RectI icono = izquierda ? RectI(b.left + 3, b.top, b.left + 27, b.bottom)
                                : RectI(b.right - 27, b.top, b.right - 3, b.bottom);
  const int cy = (icono.top + icono.bottom) / 2;
  const int imagen = Imagen_Comando(comando);
  if (TDibIG* tira = imagen >= 0 ? Imagenes_Comandos() : nullptr) {
    // 16 pixels, 2 in from the icon area's left side, centred vertically.
    const RectI origen(imagen * 16, 0, imagen * 16 + 16, 16);
    dc.DrawDibTransparent(RectI(icono.left + 2, cy - 8, icono.left + 18, cy + 8), origen, tira, &kClaveImagenesComandos);
  }
  if (estado_ != nullptr && estado_->CommandState(comando).checked) {
    dc.SetPen(TColorIG::Red, 2, kPenSolid);
    dc.RectangleOutline(RectI(icono.left + 1, cy - 10, icono.right - 1, cy + 10));
  }
  RectI texto = izquierda ? RectI(icono.right, b.top, b.right - 2, b.bottom) : RectI(b.left + 3, b.top, icono.left, b.bottom);
  DString titulo;
  CommandCaption(comando, titulo);
  dc.CreateFont("Arial", 13 * factor_, 700);
  dc.SetBkMode(kBkTransparent);
  dc.SetTextColor(resaltado_ == j && estado_imagenes_ != 1 ? TColorIG::White : TColorIG::Black);
  // One line centred; a wrapped block measured and centred as a whole.
  RectI medida = texto;
  dc.DrawText(titulo.Text(), medida, kDtCenter | kDtWordBreak | kDtCalcRect);
  const int alto = medida.Height();
  // A caption 30 high in a 52 high button starts 11 lower; one too tall for the button keeps the
  // full rectangle and starts at its top.
  if (alto < texto.Height()) {
    texto.top += (texto.Height() - alto) / 2;
    texto.bottom = texto.top + alto;
  }
  dc.DrawText(titulo.Text(), texto, kDtCenter | kDtWordBreak);
}
