/*
 * Posts messages to a window through the UI queue, with one sink bound to a fixed handle and the
 * other reading its handle from a shared cell at every post. Both share ownership of the queue, so
 * it outlives any sink that still posts. The payload is moved along with the message, which leaves
 * the caller nothing to free.
 */
#include "platform/evento_gps.h"

#include "platform/window_system.h"

TEventoGPShWin::TEventoGPShWin(std::shared_ptr<platform::UiQueue> queue, platform::WinHandle window)
    : queue_(std::move(queue)), window_(window) {}

// The window system is used only to obtain its shared queue; no reference to it is kept.
TEventoGPShWin::TEventoGPShWin(platform::WindowSystem& windows, platform::WinHandle window)
    : TEventoGPShWin(windows.SharedQueue(), window) {}

int TEventoGPShWin::Envia(uint32_t code, uintptr_t wparam, intptr_t lparam,
                          std::unique_ptr<platform::Payload> payload) {
  return queue_->Post(window_, code, wparam, lparam, std::move(payload)) ? 1 : 0;
}

void TEventoGPShWin::Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t lparam,
                                           std::unique_ptr<platform::Payload> payload) {
  queue_->PostUnlessQueued(window_, code, wparam, lparam, std::move(payload));
}

TEventoGPSWin::TEventoGPSWin(std::shared_ptr<platform::UiQueue> queue, std::shared_ptr<TCeldaVentana> cell)
    : queue_(std::move(queue)), cell_(std::move(cell)) {}

TEventoGPSWin::TEventoGPSWin(platform::WindowSystem& windows, std::shared_ptr<TCeldaVentana> cell)
    : TEventoGPSWin(windows.SharedQueue(), std::move(cell)) {}

int TEventoGPSWin::Envia(uint32_t code, uintptr_t wparam, intptr_t lparam,
                         std::unique_ptr<platform::Payload> payload) {
  // The handle is read once, so the zero test and the post use the same value even if another
  // thread changes the cell in between.
  const platform::WinHandle window = cell_->load();
  // Returning here destroys the payload, as this function owns it.
  if (window == 0) return 0;
  return queue_->Post(window, code, wparam, lparam, std::move(payload)) ? 1 : 0;
}

void TEventoGPSWin::Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t lparam,
                                          std::unique_ptr<platform::Payload> payload) {
  const platform::WinHandle window = cell_->load();
  if (window != 0) queue_->PostUnlessQueued(window, code, wparam, lparam, std::move(payload));
}
