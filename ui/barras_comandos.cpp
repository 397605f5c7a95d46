/*
 * Fills one menu bar and three command bars from command lists and keeps them in step with the
 * command states. Crea makes the four windows and calls Recarga, which reads the lists first and
 * then rebuilds the bars from them. Llena_Barra also counts the items of each bar, and Coloca
 * later uses that count to hide an empty one. Actualiza_Estados changes the buttons in place,
 * without a rebuild. The bars are looked up by handle at each use, and one that is not there is
 * skipped.
 */
#include "ui/barras_comandos.h"

#include "app/command_catalogue.h"
#include "app/command_files.h"
#include "app/estado_comandos.h"
#include "app/menus_popup.h"
#include "platform/toolbar.h"
#include "services/idioma.h"
#include "ui/imagenes_comandos.h"

using platform::Toolbar;
using platform::ToolbarButton;

namespace {

// The drawn caption of a button without an image: the command's caption up to
// its first word break past a few letters, the whole caption as its tooltip.
std::string Rotulo_Corto(const DString& rotulo) {
  // "&Guardar como" loses its mark, then the search for a space from index 3 finds index 7 and
  // leaves "Guardar". A space at index 0 to 2 does not cut, so "Ir a casa" gives "Ir a" and not
  // "Ir". A word without a space is held to nine.
  std::string s = rotulo.Text();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '&') s.erase(i, 1);
  const size_t espacio = s.find(' ', 3);
  if (espacio != std::string::npos) s.resize(espacio);
  if (s.size() > 9) s.resize(9);
  return s;
}

// Only numbers of language entries are kept here. The texts are looked up each time the menu bar
// is built, so a rebuild takes them anew.
struct Fijo {
  int id;
  const char* simbolo;  // the caption when it is a symbol, not a word
  int rotulo;           // else the language entry (ZarerADE) of the caption
  const char* seccion;  // the language text of the tooltip
  int texto;
};
// The menu bar's own buttons: the zoom, more-buttons and about buttons show
// symbols; the two sources' buttons name them.
constexpr Fijo kFijos[] = {
    {TBarrasComandos::kZoomEntra, "+", 0, "Menu", 28},     {TBarrasComandos::kZoomSale, "-", 0, "Menu", 29},
    {TBarrasComandos::kFuente0, nullptr, 300, "Menu", 38}, {TBarrasComandos::kBarraExtra, "...", 0, "ZarerADE", 333},
    {TBarrasComandos::kAcercaDe, "?", 0, "Menu", 40},      {TBarrasComandos::kFuente1, nullptr, 301, "DaviriRev", 76},
};

}  // namespace

TBarrasComandos::TBarrasComandos(platform::WindowSystem& ventanas, const TEstadoComandos& estados)
    : ventanas_(ventanas), estados_(estados) {
  // Only the names are given here; the lists are read in Recarga.
  const char* nombres[3] = {"ButtonsPPC.qvp", "Buttons2PPC.qvp", "Buttons3PPC.qvp"};
  for (size_t i = 0; i < 3; ++i) listas_[i] = std::make_unique<TVectorComandas>(nombres[i], true);
}

// A list that fails adds its error on a line of its own and does not stop the ones after it.
void TBarrasComandos::Carga(TVectorComandas& lista, DString& errores) {
  DString error;
  if (Carga_Comandas(lista, error)) return;
  if (!errores.IsEmpty()) errores += "\n";
  errores += error;
}

bool TBarrasComandos::Crea(platform::WinHandle principal, DString& errores) {
  principal_ = principal;
  const int s = ventanas_.Screen().ShellScale();
  const platform::Rect c = ventanas_.ClientRect(principal);
  // All four windows start in the same bottom row, one pixel wider than the client area on each
  // side; Coloca spreads them out later. With a client bottom of 320 and scale 1 the row runs from
  // 294 to 320.
  const platform::Rect fila{-1, c.bottom - kAlto * s, c.right + 1, c.bottom};
  menu_bar_ = Toolbar::Create(ventanas_, principal, kIdMenuBar, fila);
  // Only the menu bar is indispensable. A command bar that could not be made keeps a zero handle,
  // which Coloca passes over.
  if (menu_bar_ == 0) return false;
  for (size_t i = 0; i < 3; ++i) {
    barras_[i] = Toolbar::Create(ventanas_, principal, kIdBarra + static_cast<int>(i), fila);
    if (Toolbar* bar = Toolbar::Of(ventanas_, barras_[i]))
      bar->SetImages(Imagenes_Comandos_565().View(), platform::MakeRgb565(255, 0, 255));
  }
  Recarga(errores);
  return true;
}

void TBarrasComandos::Recarga(DString& errores) {
  // Every list is read before a bar is rebuilt, because the two building methods below take their
  // buttons from menu_ and listas_.
  Carga(teclas_, errores);
  Carga(menu_, errores);
  Carga(panel_, errores);
  for (auto& l : listas_) Carga(*l, errores);
  Construye_Menu_Bar();
  for (int i = 0; i < 3; ++i) Llena_Barra(i);
}

// The drop-down menus first, one per submenu of the menu list, then the fixed
// buttons; a rebuild replaces every button.
void TBarrasComandos::Construye_Menu_Bar() {
  Toolbar* bar = Toolbar::Of(ventanas_, menu_bar_);
  if (bar == nullptr) return;
  while (bar->ButtonCount() > 0) bar->DeleteButton(bar->ButtonCount() - 1);
  std::vector<std::string> ayudas;
  for (int i = 0; i < menu_.Count(); ++i) {
    const TComanda& item = menu_[i];
    // An entry without a submenu gets no button. The buttons that follow still carry their
    // position in menu_ as id, so the ids may have gaps.
    if (item.submenu == nullptr) continue;
    DString rotulo;
    Retorna_Texto(item, rotulo);
    Idioma().ExpandReference(rotulo);
    // Takes out the first '&' only: for "Fic&hero" amp is 3, and "Fic" is joined to the text from
    // index 4, "hero".
    const int amp = rotulo.FindChar('&');
    if (amp >= 0) {
      DString sin = rotulo.Substring(0, amp);
      sin += rotulo.Text() + amp + 1;
      rotulo = sin;
    }
    rotulo.Capitalize();
    ToolbarButton b = ToolbarButton::Make(i, -2, platform::kButtonEnabled, 0x98, rotulo.Text());
    b.menu = MenusPopup().BuildPopupMenu(*item.submenu, estados_, false);
    bar->InsertButton(-1, b);
    // One tooltip is added for each button, in the order of insertion, here and for the fixed
    // buttons below. A button inserted without its text would shift the tooltips after it.
    ayudas.push_back(rotulo.Text());
  }
  for (const Fijo& f : kFijos) {
    const std::string rotulo = f.simbolo != nullptr ? f.simbolo : LanguageText("ZarerADE", f.rotulo).Text();
    bar->InsertButton(-1, ToolbarButton::Make(f.id, -1, platform::kButtonEnabled, platform::kButtonStyleAutoSize, rotulo));
    DString ayuda = LanguageText(f.seccion, f.texto);
    ayuda.RemoveAmpersand();  // a tooltip is no menu: its accelerator mark would show
    ayudas.push_back(ayuda.Text());
  }
  bar->SetTooltips(ayudas);
  ventanas_.Invalidate(menu_bar_);
}

void TBarrasComandos::Llena_Barra(int i) {
  Toolbar* bar = Toolbar::Of(ventanas_, barras_[static_cast<size_t>(i)]);
  if (bar == nullptr) return;
  while (bar->ButtonCount() > 0) bar->DeleteButton(bar->ButtonCount() - 1);
  int elementos = 0;
  std::vector<std::string> ayudas;
  // An entry with an id of zero or less that matches neither special id is passed over.
  const TVectorComandas& lista = *listas_[static_cast<size_t>(i)];
  for (int k = 0; k < lista.Count(); ++k) {
    const int id = lista[k].id;
    if (id == kComandoSeparador) {
      bar->InsertButton(-1, ToolbarButton::MakeSeparator());
    } else if (id == kComandoCombo) {
      bar->AddCombo(kIdCombo, 50, {"elem1"});
      ++elementos;
    } else if (id > 0) {
      DString rotulo;
      CommandCaption(id, rotulo);
      const TEstadoComando e = estados_.CommandState(id);
      // A command that is hidden or disabled still gets its button, only without the enabled flag,
      // so the others keep their places. Actualiza_Estados applies the same rule; the two must
      // agree.
      uint8_t estado = (e.enabled && e.visible) ? platform::kButtonEnabled : 0;
      if (e.checked) estado |= platform::kButtonChecked;
      // A button draws its image; a command without one draws its caption.
      const int imagen = Imagen_Comando(id);
      bar->InsertButton(-1, ToolbarButton::Make(id, imagen, estado, platform::kButtonStyleAutoSize,
                                                imagen >= 0 ? std::string() : Rotulo_Corto(rotulo)));
      ayudas.push_back(rotulo.Text());
      ++elementos;
    }
  }
  bar->SetTooltips(ayudas);
  // Separators are not counted, so a bar holding nothing else has 0 here and Coloca does not show
  // it.
  elementos_[static_cast<size_t>(i)] = elementos;
  ventanas_.Invalidate(barras_[static_cast<size_t>(i)]);
}

// The source and extra-bar buttons of the menu bar take their state from the arguments; the popup
// menus and command bars ask estados_.
void TBarrasComandos::Actualiza_Estados(bool extra, bool fuente0, bool fuente1, bool segundo_puerto) {
  if (Toolbar* bar = Toolbar::Of(ventanas_, menu_bar_)) {
    bar->CheckButton(kBarraExtra, extra);
    bar->CheckButton(kFuente0, fuente0);
    bar->CheckButton(kFuente1, fuente1);
    bar->EnableButton(kFuente1, segundo_puerto);
  }
  MenusPopup().Retorna_Registro_Menus().Actualiza_Estados(estados_);
  for (size_t i = 0; i < 3; ++i) {
    Toolbar* bar = Toolbar::Of(ventanas_, barras_[i]);
    if (bar == nullptr) continue;
    for (int k = 0; k < bar->ButtonCount(); ++k) {
      const ToolbarButton& b = bar->Button(k);
      // Separators and the combo box stand for no command, so there is no state to ask for.
      if (b.Separator() || b.Combo()) continue;
      const TEstadoComando e = estados_.CommandState(b.id);
      bar->EnableButton(b.id, e.enabled && e.visible);
      bar->CheckButton(b.id, e.checked);
    }
    ventanas_.Invalidate(barras_[i]);
  }
  ventanas_.Invalidate(menu_bar_);
}

// y is the lowest free edge and moves up as bars are placed. With alto 320, scale 1 and everything
// shown, the menu bar takes 294 to 320, bar 1 269 to 295, bar 2 246 to 272 and bar 3 222 to 248,
// and 222 is returned. In full screen nothing is placed and alto comes back unchanged.
int TBarrasComandos::Coloca(int ancho, int alto, bool pantalla_completa, bool extra, bool tercera) {
  const int s = ventanas_.Screen().ShellScale();
  const int h = kAlto * s;
  int y = alto;
  ventanas_.ShowWindow(menu_bar_, !pantalla_completa);
  if (!pantalla_completa) {
    ventanas_.MoveWindow(menu_bar_, {-1, y - h, ancho + 1, y});
    y -= h;
  }
  const bool muestra[3] = {extra, extra, tercera};
  for (size_t i = 0; i < 3; ++i) {
    const bool visible = barras_[i] != 0 && elementos_[i] > 0 && muestra[i] && !pantalla_completa;
    if (barras_[i] != 0) ventanas_.ShowWindow(barras_[i], visible);
    // A hidden bar leaves y alone, so the next visible one takes its place without a gap.
    if (!visible) continue;
    // Each bar overlaps the one below by its top rows: it advances 24 x s.
    const int arriba = y - h + (i == 0 ? 1 : 2);
    ventanas_.MoveWindow(barras_[i], {-1, arriba, ancho + 1, arriba + h});
    y -= kAvance * s;
  }
  return y;
}
