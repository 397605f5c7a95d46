#pragma once
// TEventoGPS: how worker threads (real-time reading, device transfers) reach the UI
// thread: they post a message (code and two values) and never touch a window. The
// window system binds a sink to one of its windows; until one is installed, the
// queue below holds the messages for whoever pumps them.
#include <cstdint>
#include <deque>
#include <mutex>

class TEventoGPS {
 public:
  virtual ~TEventoGPS() = default;
  // Queues a message; false when it could not be queued (then the values are not
  // taken over: a pointer posted in them stays the caller's).
  virtual bool Envia(int codigo, intptr_t wparam, intptr_t lparam) = 0;
  // The same, unless a message of that code is already waiting (true then too).
  virtual bool Envia_Si_No_Hay(int codigo, intptr_t wparam, intptr_t lparam) = 0;
};

// Messages of the device layer to the UI thread.
inline constexpr int MSG_COMM_PREGUNTA = 5702;  // run a function on the UI thread

// A sink that keeps its messages in memory until the UI thread takes them: the
// headless stand-in for a window's queue. Safe to post from any thread.
class TColaEventosGPS : public TEventoGPS {
 public:
  struct Mensaje {
    int codigo;
    intptr_t wparam, lparam;
  };
  bool Envia(int codigo, intptr_t wparam, intptr_t lparam) override;
  bool Envia_Si_No_Hay(int codigo, intptr_t wparam, intptr_t lparam) override;
  // Takes the oldest message; false when none is waiting.
  bool Toma(Mensaje& m);

 private:
  std::mutex mutex_;
  std::deque<Mensaje> cola_;
};

// The UI thread's answer to MSG_COMM_PREGUNTA (its lparam): runs the requested
// function unless the requester has already given up, then wakes the requester.
// Frees what the message carried; to be called exactly once per such message.
void Atiende_Pregunta_Hilo_UI(intptr_t lparam);
