#pragma once
// Event sinks: how worker threads tell the user interface something. A sink
// knows one destination window and posts messages to it through the UI queue;
// threads never touch windows themselves.
//
// Lifetimes: threads hold a sink by shared_ptr, and a sink holds the queue the
// same way, so neither the sink's owner nor the window system has to wait for
// the threads: a post to a window that no longer exists fails quietly and
// frees its payload.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/gui_types.h"
#include "platform/ui_queue.h"

namespace platform {
class WindowSystem;
}

class TEventoGPS {
 public:
  virtual ~TEventoGPS() = default;
  // Posts a message; non-zero when it was queued. A payload goes with the
  // message (a copy of the sender's data), and is freed when the post fails.
  virtual int Envia(uint32_t code, uintptr_t wparam, intptr_t lparam,
                    std::unique_ptr<platform::Payload> payload) = 0;
  int Envia(uint32_t code, uintptr_t wparam, intptr_t lparam) { return Envia(code, wparam, lparam, nullptr); }
  // Posts only when no message of this code waits for the destination; the
  // check and the post are one step against other posting threads.
  virtual void Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t lparam,
                                     std::unique_ptr<platform::Payload> payload) = 0;
  void Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t lparam) {
    Envia_Si_No_Pendiente(code, wparam, lparam, nullptr);
  }
};

// A sink bound to one window for its whole life.
class TEventoGPShWin : public TEventoGPS {
 public:
  TEventoGPShWin(std::shared_ptr<platform::UiQueue> queue, platform::WinHandle window);
  TEventoGPShWin(platform::WindowSystem& windows, platform::WinHandle window);
  using TEventoGPS::Envia;
  using TEventoGPS::Envia_Si_No_Pendiente;
  int Envia(uint32_t code, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) override;
  void Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t lparam,
                             std::unique_ptr<platform::Payload> payload) override;
  platform::WinHandle Window() const { return window_; }

 private:
  const std::shared_ptr<platform::UiQueue> queue_;
  const platform::WinHandle window_;
};

// A cell that holds a window handle which changes while threads post to it
// (a dialog sets it while it is open and clears it to 0 when it closes).
using TCeldaVentana = std::atomic<platform::WinHandle>;

// A sink that posts to whatever window the cell holds at the moment; nothing
// is posted while the cell holds 0.
class TEventoGPSWin : public TEventoGPS {
 public:
  TEventoGPSWin(std::shared_ptr<platform::UiQueue> queue, std::shared_ptr<TCeldaVentana> cell);
  TEventoGPSWin(platform::WindowSystem& windows, std::shared_ptr<TCeldaVentana> cell);
  using TEventoGPS::Envia;
  using TEventoGPS::Envia_Si_No_Pendiente;
  int Envia(uint32_t code, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) override;
  void Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t lparam,
                             std::unique_ptr<platform::Payload> payload) override;

 private:
  const std::shared_ptr<platform::UiQueue> queue_;
  const std::shared_ptr<TCeldaVentana> cell_;
};
