#pragma once
// TMonitorProc: the progress and cancel object handed to long operations. The
// operation declares its steps and advances through them; the user interface
// reads a percentage and a text; a cancel request reaches the operation through
// a flag it polls and an optional callback that can interrupt a blocking call.
// TMonitorProcHijo covers one step range of a parent with its own steps.
//
// Threads: one worker and the UI thread use a monitor at once. The counters and
// flags are atomic; the links between monitors, the texts, the cancel callback
// and the percentage are guarded by one lock shared by all monitors (held
// re-entrantly, so a child's values are read under the parent's hold).
#include <atomic>

#include "core/dstring.h"

class TMonitorProc {
 public:
  static constexpr int kMagic = 0xABCD;
  using CancelCallback = void (*)(void*);

  TMonitorProc();
  virtual ~TMonitorProc();
  TMonitorProc(const TMonitorProc&) = delete;
  TMonitorProc& operator=(const TMonitorProc&) = delete;

  // Whether the object is a live monitor (code handed a pointer from elsewhere
  // checks this before writing into it).
  bool IsValid() const { return magic_ == kMagic; }

  // Sets the cancelled flag, then (under the lock) calls the cancel callback and
  // cancels the active child range. The callback runs on the cancelling thread
  // with the lock held, so it must not wait for the worker.
  virtual void Cancel();
  // Position -1, total 10, main text empty, flags cleared, links cut; the detail
  // text, the weight and the cancel callback stay.
  virtual void Reset();
  virtual TMonitorProc* Self() { return this; }
  // Progress in percent, child range included; not capped at 100.
  virtual double Percent();
  // Position 0, total set, cancel request cleared.
  virtual void Start(int total);
  virtual void Advance(int steps = 1);

  // True when this monitor or any parent up the chain was cancelled.
  bool IsCancelled() const;
  // The innermost active range's text that is not empty; else the main text
  // followed by two blanks and the detail when there is one.
  void Retorna_Texto(DString& out);

  void SetText(const char* text);
  void SetDetail(const char* text);
  void SetCancelCallback(CancelCallback callback, void* argument);

  int Position() const { return position_.load(std::memory_order_relaxed); }
  void SetPosition(int position) { position_.store(position, std::memory_order_relaxed); }
  int Total() const { return total_.load(std::memory_order_relaxed); }
  void SetTotal(int total) { total_.store(total, std::memory_order_relaxed); }
  // The cancelled flag of this monitor alone.
  bool CancelRequested() const { return cancelled_.load(); }
  // Set by the worker when the operation has ended; the progress dialog watches it.
  bool IsFinished() const { return finished_.load(); }
  void SetFinished(bool finished) { finished_.store(finished); }
  int Weight() const { return weight_; }

 protected:
  friend class TMonitorProcHijo;
  std::atomic<int> position_{-1};
  std::atomic<int> total_{10};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  DString text_;
  DString detail_;
  TMonitorProc* parent_ = nullptr;
  TMonitorProc* child_ = nullptr;
  int weight_ = 0;
  int magic_ = kMagic;
  void* cancel_argument_ = nullptr;
  CancelCallback cancel_callback_ = nullptr;
};

// For a loop over many items (the points of a track): whether a cancel is
// heard at item `i`. Asked every kPasoCancelar items only, since a cancel is
// read under the monitors' lock; never without a monitor.
constexpr int kPasoCancelar = 4096;
inline bool Cancelado_En(const TMonitorProc* monitor, int i) {
  return (i & (kPasoCancelar - 1)) == 0 && monitor != nullptr && monitor->IsCancelled();
}

// A child range: stands for `weight` steps of its parent while it lives. Its end
// moves the parent by the weight and hands a cancel up to the parent.
class TMonitorProcHijo : public TMonitorProc {
 public:
  TMonitorProcHijo(TMonitorProc* parent, int weight);
  ~TMonitorProcHijo() override;
};
