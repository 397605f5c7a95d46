#pragma once
// Dialog 103: the start-up splash (modeless, no owner, without its OK button)
// and the About box (modal). Both show the program's picture with its version
// over it, the program's name and the operating system's version; a tap
// closes the About box.
#include "core/dstring.h"
#include "platform/gui_types.h"

namespace platform {
class Dialog;
class WindowSystem;
}  // namespace platform

// "Version 2.61".
const DString& Texto_Version();
// The operating system line: "<system> Ver:<major>.<minor>  <rest of the
// release>", empty when the system does not say.
DString Texto_Sistema();

// Shows the splash; `splash` gets its window (0 when no window system runs).
void CreateSplash(platform::WinHandle& splash);
// Closes the splash when there is one; `splash` becomes 0.
void DestroySplash(platform::WinHandle& splash);
// Runs the About box modally with that owner (0: the current owner window).
void AcercaDe(platform::WinHandle owner);
