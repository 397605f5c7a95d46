#include "app/acerca_de.h"

#include <cmath>

#include "graphics/dib.h"
#include "graphics/symbol_cache.h"
#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "platform/gui_painter.h"
#include "platform/os_version.h"
#include "services/idioma.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

constexpr int kIdDialogo = 103;
constexpr int kVersion = 1015, kNombre = 1107, kSistema = 1145;

platform::DialogTemplate Plantilla() {
  platform::DialogTemplate t{kIdDialogo, "Tarvolin", {0, 0, 240, 294},
                             platform::kDialogDoneButton | platform::kDialogFullScreen, {}};
  t.controls = {{ControlKind::kStatic, kVersion, {8, 130, 232, 148}, "", platform::kStaticCenter},
                {ControlKind::kStatic, kNombre, {8, 150, 232, 168}, "", platform::kStaticCenter},
                {ControlKind::kStatic, kSistema, {8, 170, 232, 188}, "", platform::kStaticCenter}};
  return t;
}

void Registra() {
  static const bool hecho = [] {
    platform::RegisterDialogTemplate(Plantilla());
    return true;
  }();
  (void)hecho;
}

// The picture the program ships for the box, 16-bit, top row first; empty
// when neither file is there or loads.
const platform::OwnedPixels565& Imagen() {
  static platform::OwnedPixels565 imagen;
  static bool leida = false;
  if (leida) return imagen;
  leida = true;
  DString ruta, error;
  TDibIG dib;
  if (!(Fichero_Interno("symbols/internal/autopistas.bmp", ruta) || Fichero_Interno("symbols/internal/pro.bmp", ruta)) ||
      !dib.LoadFile(ruta.Text(), error))
    return imagen;
  const int w = dib.GetWidth(), h = std::abs(dib.GetHeight());
  imagen.Resize(w, h);
  const platform::Pixels565 v = imagen.View();
  dib.CopyTo565(v.Row(0), v.width, v.height, v.stride);
  return imagen;
}

constexpr const char* kNumeroVersion = "2.61";

// The splash shows before the language is loaded: it names the program
// itself, as its caption does, and says "Version" and "System" in English.
void Pone_Textos(Dialog& d, bool acerca_de) {
  d.SetItemText(kVersion, FormatLanguageText(LanguageTextOr("ZarerADE", 353, "Version %s").Text(), kNumeroVersion).Text());
  d.SetItemText(kNombre, acerca_de ? LanguageText("ZarerADE", 1).Text() : "Tarvolin");
  const DString sistema = Texto_Sistema();
  d.SetItemText(kSistema,
                sistema.IsEmpty() ? "" : FormatLanguageText(LanguageTextOr("ZarerADE", 354, "System: %s").Text(), sistema.Text()).Text());
}

// The picture in the top-left corner, and the version in bold white over it,
// sized by the screen's resolution.
void Pinta(Dialog& d) {
  platform::WindowSystem& ws = d.Windows();
  const platform::PaintContext pc = ws.BeginPaint(d.Handle());
  pc.Fill(ws.ClientRect(d.Handle()), platform::kLookLight);
  // The picture is made for a 96-DPI screen: sharper screens get it at the
  // shell's scale, so that the version drawn at its place still lies on it.
  const platform::OwnedPixels565& imagen = Imagen();
  const int s = d.Scale();
  if (imagen.Width() > 0)
    for (const platform::Rect& c : pc.clipRects)
      platform::StretchBlit(pc.screen,
                            {pc.origin.x, pc.origin.y, pc.origin.x + imagen.Width() * s, pc.origin.y + imagen.Height() * s},
                            imagen.View(), imagen.View().Bounds(), c);
  const double f = ws.Screen().ResolutionFactor();
  const int x = static_cast<int>(80 * f), y = static_cast<int>(50 * f), alto = static_cast<int>(17 * f);
  platform::CurrentGuiPainter().DrawText(pc, {x, y, ws.ClientRect(d.Handle()).right, y + alto},
                                         Texto_Version().Text(), 0xFFFF, alto, 0, true);
}

intptr_t Procedimiento(Dialog& d, Message& m, bool acerca_de) {
  switch (m.code) {
    case platform::kMsgInitDialog: {
      DString titulo = acerca_de ? LanguageText("Menu", 40) : DString("Tarvolin");
      titulo.RemoveAmpersand();
      d.SetCaption(titulo.Text());
      Pone_Textos(d, acerca_de);
      return 1;
    }
    case platform::kMsgActivate:
      Pone_Textos(d, acerca_de);
      return 0;
    case platform::kMsgPaint:
      Pinta(d);
      return 1;
    case platform::kMsgCommand:
      if (platform::CommandId(m) == platform::kIdOk || platform::CommandId(m) == platform::kIdCancel) {
        d.End(platform::CommandId(m));
        return 1;
      }
      return 0;
    case platform::kMsgButtonDown:
      d.End(platform::kIdCancel);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

const DString& Texto_Version() {
  static const DString texto(DString("Version ") + kNumeroVersion);
  return texto;
}

DString Texto_Sistema() {
  platform::OsVersion v;
  if (!platform::QueryOsVersion(v)) return DString();
  DString t(v.name.c_str());
  t += " Ver:";
  t.AppendInt(v.major);
  t += ".";
  t.AppendInt(v.minor);
  t += "  ";
  t += v.extra.c_str();
  return t;
}

void CreateSplash(platform::WinHandle& splash) {
  splash = 0;
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (ws == nullptr) return;
  Registra();
  // The splash is the same box without its OK button.
  platform::DialogTemplate t = Plantilla();
  t.flags &= ~platform::kDialogDoneButton;
  splash = platform::CreateDialog(*ws, t, 0, [](Dialog& d, Message& m) { return Procedimiento(d, m, false); });
  if (splash == 0) return;
  // Start-up runs no message loop until the splash goes: paint it now, the
  // frame before the picture it holds.
  if (Dialog* d = platform::DialogOf(*ws, splash)) ws->UpdateWindow(d->Frame());
  ws->UpdateWindow(splash);
  ws->PresentDirty();
}

void DestroySplash(platform::WinHandle& splash) {
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (splash != 0 && ws != nullptr) {
    if (Dialog* d = platform::DialogOf(*ws, splash))
      d->End(platform::kIdCancel);
  }
  splash = 0;
}

void AcercaDe(platform::WinHandle owner) {
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (ws == nullptr) return;
  Registra();
  platform::DialogBox(*ws, kIdDialogo, owner, [](Dialog& d, Message& m) { return Procedimiento(d, m, true); });
}
