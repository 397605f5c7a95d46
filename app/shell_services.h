#pragma once
// The handheld shell's services as the program sees them, with what stands in
// for each here. The handheld looked its shell library up at run time and fell
// back where it was missing; this system has no such library, so every call
// takes the fallback its handheld counterpart took without one:
// - the done button becomes the caption's OK button (an ex-style bit; a
//   dialog's caption bar shows it);
// - the input panel (the on-screen keyboard) does not exist: raising and
//   lowering it are remembered and do nothing else;
// - dialog set-up, full screen, setting-change handling, the menu-bar call
//   and hardware-key association answer "not done" (the window layer builds
//   the bars and delivers the keys itself);
// - tap-and-hold is the window system's hold gesture;
// - storage cards are the mounted removable volumes (services/shell_hooks.h);
// - battery state comes from the kernel's power-supply class;
// - switching the display off is left to the desktop's power management.
//
// Threads: the user-interface thread.
#include <cstdint>

#include "core/dstring.h"
#include "platform/gui_types.h"
#include "platform/power_status.h"

namespace platform {
class WindowSystem;
}

// The caption's OK button (ex-style bit).
constexpr uint32_t kExStyleCaptionOk = 0x80000000u;

// Shows (state 1) or hides (any other state) the done button of the window
// (a dialog or a control of it: the dialog's caption bar); 1.
int ShellDoneButton(platform::WindowSystem& windows, platform::WinHandle window, int state);
// State 0 raises the input panel, 1 lowers it (1: done); other states 0.
int ShellSipPreference(platform::WinHandle window, int state);
// Whether the input panel was last raised (what the program asked for).
bool InputPanelRaised();
// No shell library: 0 ("not done") for each.
int ShellInitDialog(platform::WinHandle dialog);
int ShellFullScreen(platform::WinHandle window, uint32_t flags);
int ShellSettingChange(platform::WinHandle window, uintptr_t wparam, intptr_t lparam);
int ShellCreateMenuBar(platform::WinHandle window);
int ShellAppKey(uint32_t key, platform::WinHandle window);
// platform::kGestureHold (1000) when the stylus stays down at `clientPoint` long enough,
// else 0 (called from the stylus-down handler).
int ShellRecognizeGesture(platform::WindowSystem& windows, platform::WinHandle window, platform::Point clientPoint);
// Storage cards are looked for (mounted volumes); this also selects the
// handheld's screen layout. Always true here.
bool HayTarjetasFlash();
// The power supply's state: 1 when it could be read, else 0 (status unknown).
int EstadoBateria(platform::PowerStatus& status, bool update);
// No input panel: false, the record untouched.
struct TInputPanelInfo {
  platform::Rect visibleDesktop;
  platform::Rect inputPanel;
};
bool InfoPanelEntrada(TInputPanelInfo& info);

// Display power: {queried, unsupported}.
struct TDisplayPower {
  bool queried = false;
  bool unsupported = false;
};
// The desktop's own power management switches the display off; the program
// does not, so the state becomes "unsupported" and nothing else happens.
void ApagaPantalla(TDisplayPower& state);

// The handheld passed HTTP requests to a desktop computer through two files in
// its root folder. This system makes its requests itself, and a shared answer
// file anyone could plant is not kept: false, with that said in `error`.
bool PeticionEscritorio(const char* request, DString& answer, DString& error);

// File attributes are not changed on this system: always 0, nothing changed.
int SetFileAttributesStub(const char* path, int attributes);
