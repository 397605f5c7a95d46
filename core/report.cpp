#include "core/report.h"

#include <condition_variable>
#include <mutex>

#include "core/temps.h"

namespace {

// The throttle's memory and the sink, guarded together: two threads reporting the
// same code at once pass the throttle only once.
struct SinkState {
  std::mutex mutex;
  ReportSinkFunction sink = nullptr;
  void* context = nullptr;
  int lastCode = -1;
  TTempsUTC lastTime;
  // Sink calls under way; a new sink is installed only when they are over, so
  // that no call uses a context its owner has already freed.
  int inFlight = 0;
  std::condition_variable idle;
};

// This thread's sink calls under way (a sink that reports, or installs, runs
// inside one): they are not waited for.
thread_local int t_callsHere = 0;

SinkState& State() {
  // Never destroyed: threads still reporting at exit find it intact.
  static SinkState* state = new SinkState;
  return *state;
}

}  // namespace

void ReportSink::Install(ReportSinkFunction sink, void* context) {
  SinkState& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.idle.wait(lock, [&] { return s.inFlight == t_callsHere; });
  s.sink = sink;
  s.context = context;
  s.lastCode = -1;
  s.lastTime = TTempsUTC();
}

int ReportProgress(int code, const char* text, int kind) {
  SinkState& s = State();
  ReportSinkFunction sink;
  void* context;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.sink == nullptr) return code;
    TTempsUTC now;
    now.SetNow();
    if (kind == kReportCauseGone) {
      // What comes after a cause that went is news, however soon.
      if (code == s.lastCode) s.lastCode = -1;
    } else if (kind == kReportNoticeLimited || kind == kReportErrorLimited) {
      const double since = SecondsBetween(now, s.lastTime).value;
      // A clock set back makes the interval negative: that is no recent repeat.
      if (code == s.lastCode && since >= 0.0 && since < 10.0) return 1;
      kind = kind == kReportNoticeLimited ? kReportNotice : kReportError;
    }
    if (kind != kReportCauseGone) {
      s.lastCode = code;
      s.lastTime = now;
    }
    sink = s.sink;
    context = s.context;
    ++s.inFlight;
    ++t_callsHere;
  }
  // Ends the call's count however the sink returns.
  struct Done {
    SinkState& s;
    ~Done() {
      std::lock_guard<std::mutex> lock(s.mutex);
      --s.inFlight;
      --t_callsHere;
      s.idle.notify_all();
    }
  } done{s};
  // Called outside the lock, so that a slow sink holds up no other reporter and a
  // sink may itself report.
  return sink(context, code, text == nullptr ? "" : text, kind);
}

int ReportCauseGone(int code) { return ReportProgress(code, "", kReportCauseGone); }
