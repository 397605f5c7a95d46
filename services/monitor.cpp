#include "services/monitor.h"

#include <mutex>

namespace {

// The one lock of all monitors; a function-local static so that it exists
// before any global monitor is built.
std::recursive_mutex& MonitorLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

TMonitorProc::TMonitorProc() { Reset(); }

TMonitorProc::~TMonitorProc() { magic_ = 0; }

void TMonitorProc::Cancel() {
  cancelled_.store(true);
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  if (cancel_callback_) cancel_callback_(cancel_argument_);
  if (child_) child_->Cancel();
}

void TMonitorProc::Reset() {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  position_.store(-1);
  total_.store(10);
  text_.Clear();
  cancelled_.store(false);
  finished_.store(false);
  parent_ = nullptr;
  child_ = nullptr;
}

double TMonitorProc::Percent() {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  const int total = total_.load();
  if (total < 1) return 0.0;
  double child_part = 0.0;
  if (child_) {
    double c = child_->Percent();
    if (c < 0) c = 0;
    child_part = c * 0.01 * child_->weight_;
  }
  double p = (position_.load() + child_part) / total;
  if (p < 0) p = 0;
  return p * 100.0;
}

void TMonitorProc::Start(int total) {
  position_.store(0);
  cancelled_.store(false);
  total_.store(total);
}

void TMonitorProc::Advance(int steps) { position_.fetch_add(steps, std::memory_order_relaxed); }

bool TMonitorProc::IsCancelled() const {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  for (const TMonitorProc* m = this; m; m = m->parent_)
    if (m->cancelled_.load()) return true;
  return false;
}

void TMonitorProc::Retorna_Texto(DString& out) {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  if (child_) {
    DString inner;
    child_->Retorna_Texto(inner);
    if (!inner.IsEmpty()) {
      out = inner;
      return;
    }
  }
  out = text_;
  if (!detail_.IsEmpty()) {
    out.Append("  ");
    out.Append(detail_);
  }
}

void TMonitorProc::SetText(const char* text) {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  text_.Assign(text);
}

void TMonitorProc::SetDetail(const char* text) {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  detail_.Assign(text);
}

void TMonitorProc::SetCancelCallback(CancelCallback callback, void* argument) {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  cancel_callback_ = callback;
  cancel_argument_ = argument;
}

TMonitorProcHijo::TMonitorProcHijo(TMonitorProc* parent, int weight) {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  parent_ = parent;
  weight_ = weight;
  if (parent) {
    cancelled_.store(parent->cancelled_.load());
    parent->child_ = this;
  }
}

TMonitorProcHijo::~TMonitorProcHijo() {
  std::lock_guard<std::recursive_mutex> hold(MonitorLock());
  if (parent_) {
    parent_->position_.fetch_add(weight_);
    parent_->child_ = nullptr;
    parent_->cancelled_.store(cancelled_.load());
  }
}
