/*
 * Answers shell-style calls through the platform layer. The done button, hold gesture and battery
 * query are passed on to it, while most other calls just return a fixed result. The one piece of
 * state is the input panel flag, which ShellSipPreference sets and InputPanelRaised reads.
 */
#include "app/shell_services.h"

#include "platform/dialog.h"
#include "platform/window_system.h"

namespace {

bool g_input_panel_raised = false;

}  // namespace

int ShellDoneButton(platform::WindowSystem& windows, platform::WinHandle window, int state) {
  const uint32_t ex = windows.ExStyle(window);
  // Only the OK bit changes: state 1 sets it, any other value clears it.
  windows.SetExStyle(window, state == 1 ? ex | kExStyleCaptionOk : ex & ~kExStyleCaptionOk);
  // A dialog's caption bar draws the button.
  if (platform::Dialog* dialog = platform::DialogOf(windows, window)) dialog->ShowDoneButton(state == 1);
  return 1;
}

int ShellSipPreference(platform::WinHandle, int state) {
  // Any other state returns 0 and leaves the flag as it was.
  if (state != 0 && state != 1) return 0;
  // The sense is inverted: 0 raises the panel, 1 lowers it.
  g_input_panel_raised = state == 0;
  return 1;
}

bool InputPanelRaised() { return g_input_panel_raised; }

int ShellInitDialog(platform::WinHandle) { return 0; }
int ShellFullScreen(platform::WinHandle, uint32_t) { return 0; }
int ShellSettingChange(platform::WinHandle, uintptr_t, intptr_t) { return 0; }
int ShellCreateMenuBar(platform::WinHandle) { return 0; }
int ShellAppKey(uint32_t, platform::WinHandle) { return 0; }

int ShellRecognizeGesture(platform::WindowSystem& windows, platform::WinHandle window, platform::Point clientPoint) {
  return windows.RecognizeHold(window, clientPoint);
}

bool HayTarjetasFlash() { return true; }

int EstadoBateria(platform::PowerStatus& status, bool) { return platform::QueryPowerStatus(status) ? 1 : 0; }

bool InfoPanelEntrada(TInputPanelInfo&) { return false; }

void ApagaPantalla(TDisplayPower& state) {
  state.queried = true;
  state.unsupported = true;
}

bool PeticionEscritorio(const char*, DString& answer, DString& error) {
  // Cleared so that no text from an earlier call stands beside the error.
  answer.Clear();
  error = "No desktop relay on this system";
  return false;
}

int SetFileAttributesStub(const char*, int) { return 0; }
