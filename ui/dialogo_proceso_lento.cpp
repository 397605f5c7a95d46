#include "ui/dialogo_proceso_lento.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "live/proceso_lento.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "services/config.h"
#include "services/idioma.h"
#include "ui/dialogo_modal.h"

namespace {

constexpr uint32_t kTimerProgreso = 1;
constexpr uint32_t kPeriodoProgresoMs = 500;
// A cancelled task that has not moved for longer than this is given up.
constexpr uint64_t kSinMovimientoMs = 20000;
constexpr int kRangoBarra = 10000;

// The run of one progress dialog.
struct TDialogoProgreso {
  TMonitorProc* monitor = nullptr;
  int ultima_posicion = -1;
  uint64_t ultimo_movimiento = 0;  // monotonic ms of the clock
  bool abandonar = false;
};

std::string Texto_Cancelar() {
  const DString& t = Idioma().Windows().Button(1).text;
  return t.IsEmpty() ? "&Cancel" : t.Text();
}

void Tick(platform::Dialog& d, TDialogoProgreso& r) {
  TMonitorProc& m = *r.monitor;
  if (m.IsFinished()) {
    d.End(1);
    return;
  }
  DString texto;
  m.Retorna_Texto(texto);
  if (!texto.IsEmpty()) d.SetItemText(kProgresoTexto, texto.Text());
  const int posicion = m.Position();
  if (posicion < 0) return;
  d.ShowItem(kProgresoBarra, true);
  d.ShowItem(platform::kIdCancel, true);
  // A new range clears a Cancel the task has not heard yet: offer it again.
  if (!m.CancelRequested()) d.EnableItem(platform::kIdCancel, true);
  if (auto* barra = d.Control<platform::ProgressBar>(kProgresoBarra)) {
    barra->SetRange(0, kRangoBarra);
    // A task may advance past the range it announced: the bar stays full.
    barra->SetPos(static_cast<int>(std::clamp(m.Percent(), 0.0, 100.0) * 100));
  }
  const uint64_t ahora = platform::MonotonicMillis();
  if (posicion > r.ultima_posicion) {
    r.ultimo_movimiento = ahora;
    r.ultima_posicion = posicion;
    return;
  }
  if (ahora - r.ultimo_movimiento > kSinMovimientoMs && m.IsCancelled()) {
    r.abandonar = true;
    d.End(1);
  }
}

intptr_t Procedimiento_Progreso(platform::Dialog& d, platform::Message& msg, TDialogoProgreso& r,
                                const char* mensaje, const char* titulo) {
  switch (msg.code) {
    case platform::kMsgInitDialog:
      d.SetItemText(platform::kIdCancel, Texto_Cancelar());
      d.SetCaption(titulo);
      d.SetItemText(kProgresoMensaje, mensaje);
      d.SetItemText(kProgresoTexto, "");
      d.ShowItem(kProgresoBarra, false);
      d.ShowItem(platform::kIdCancel, false);
      r.ultima_posicion = -1;
      d.Windows().SetTimer(d.Handle(), kTimerProgreso, kPeriodoProgresoMs);
      return 1;
    case platform::kMsgTimer:
      if (msg.wparam == kTimerProgreso) Tick(d, r);
      return 1;
    case platform::kMsgCommand:
      switch (platform::CommandId(msg)) {
        case platform::kIdCancel:
          // Escape lands here too; nothing happens until the task has a range.
          if (r.monitor->Position() >= 0 && !r.monitor->CancelRequested()) {
            d.EnableItem(platform::kIdCancel, false);
            r.monitor->Cancel();
          }
          return 1;
        case platform::kIdOk:
          return 1;  // Enter does not end a running task's dialog
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// Dialog 113 grown to show the whole message wrapped (a long file name reads
// whole), the texts, bar and Cancel below it moved down with it; no taller than
// the screen, past which the message scrolls.
platform::DialogTemplate Plantilla_Para(const platform::WindowSystem& ws, const std::string& mensaje) {
  platform::DialogTemplate t;
  if (!platform::FindDialogTemplate(kDialogoProgreso, t)) return t;
  auto caja = std::find_if(t.controls.begin(), t.controls.end(),
                           [](const platform::ControlTemplate& c) { return c.id == kProgresoMensaje; });
  if (caja == t.controls.end()) return t;
  const int ancho = caja->rect.right - caja->rect.left, alto = caja->rect.bottom - caja->rect.top;
  const int s = ws.Screen().ShellScale();
  const int cabe = ws.Screen().height / s - platform::kDialogCaptionHeight - (t.rect.bottom - t.rect.top - alto);
  const int necesita = platform::WrappedTextHeight(ws, mensaje, ancho);
  const int crece = std::max(0, std::min(necesita, cabe) - alto);
  if (necesita > cabe) caja->style |= platform::kStaticScroll;
  const int debajo = caja->rect.bottom;
  caja->rect.bottom += crece;
  for (platform::ControlTemplate& c : t.controls) {
    if (c.id == kProgresoMensaje || c.rect.top < debajo) continue;
    c.rect.top += crece;
    c.rect.bottom += crece;
  }
  t.rect.bottom += crece;
  return t;
}

}  // namespace

bool Dialogo_Proceso_Lento(TMonitorProc* monitor, const char* mensaje, const char* titulo, bool& abandonar) {
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (ws == nullptr || monitor == nullptr) return false;
  TDialogoProgreso r;
  r.monitor = monitor;
  const std::string m(mensaje != nullptr ? mensaje : ""), t(titulo != nullptr ? titulo : "");
  const platform::DialogTemplate plantilla = Plantilla_Para(*ws, m);
  if (plantilla.id != kDialogoProgreso) return false;
  const int fin = platform::DialogBox(*ws, plantilla, 0, [&](platform::Dialog& d, platform::Message& msg) {
    return Procedimiento_Progreso(d, msg, r, m.c_str(), t.c_str());
  });
  if (fin < 0) return false;
  abandonar = r.abandonar;
  return true;
}

int Dialogo_Conectar_Cada() {
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (ws == nullptr) return -1;
  TConfig& config = Config();
  return platform::DialogBox(*ws, kDialogoConectarCada, 0, [&](platform::Dialog& d, platform::Message& msg) {
    if (msg.code == platform::kMsgInitDialog) {
      d.SetItemText(kConectarEtiqueta, Texto_Dialogo("Comunicaciones", 70));
      d.SetItemText(kConectarSegundos, std::to_string(config.GPRS_Sending_Timing.Value()));
      return intptr_t{1};
    }
    if (msg.code == platform::kMsgCommand && platform::CommandId(msg) == platform::kIdOk) {
      // Text that is no number reads as 0, which keeps the dialog open; a
      // number beyond the int range reads as the nearest int.
      const long long leido = std::strtoll(Texto_Item(d, kConectarSegundos, 100).Text(), nullptr, 10);
      const int segundos = static_cast<int>(std::clamp<long long>(leido, INT_MIN, INT_MAX));
      if (segundos > 3) {
        config.GPRS_Sending_Timing.Set(segundos);
        d.End(platform::kIdOk);
      }
      return intptr_t{1};
    }
    return intptr_t{0};
  });
}

void Instala_Dialogos_Progreso() {
  using platform::ControlKind;
  platform::RegisterDialogTemplate(platform::DialogTemplate{
      kDialogoProgreso,
      "",
      {0, 0, 220, 104},
      0,
      {{ControlKind::kStatic, kProgresoMensaje, {8, 8, 212, 24}, "", platform::kStaticWrap},
       {ControlKind::kStatic, kProgresoTexto, {8, 28, 212, 44}, ""},
       {ControlKind::kProgress, kProgresoBarra, {8, 50, 212, 64}, "", platform::kControlHidden},
       {ControlKind::kButton, platform::kIdCancel, {70, 74, 150, 96}, "&Cancel", platform::kControlHidden}}});
  platform::RegisterDialogTemplate(platform::DialogTemplate{
      kDialogoConectarCada,
      "",
      {0, 0, 200, 64},
      platform::kDialogDoneButton,
      {{ControlKind::kStatic, kConectarEtiqueta, {8, 8, 192, 24}, ""},
       {ControlKind::kEdit, kConectarSegundos, {8, 30, 192, 50}, "", 0, 100}}});
  Instala_Dialogo_Proceso_Lento(Dialogo_Proceso_Lento);
}
