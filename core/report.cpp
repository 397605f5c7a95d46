#include "core/report.h"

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
};

SinkState& State() {
  static SinkState state;
  return state;
}

}  // namespace

void ReportSink::Install(ReportSinkFunction sink, void* context) {
  SinkState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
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
    if (kind == kReportNoticeLimited || kind == kReportErrorLimited) {
      const double since = SecondsBetween(now, s.lastTime).value;
      // A clock set back makes the interval negative: that is no recent repeat.
      if (code == s.lastCode && since >= 0.0 && since < 10.0) return 1;
      kind = kind == kReportNoticeLimited ? kReportNotice : kReportError;
    }
    s.lastCode = code;
    s.lastTime = now;
    sink = s.sink;
    context = s.context;
  }
  // Called outside the lock, so that a slow sink holds up no other reporter and a
  // sink may itself report.
  return sink(context, code, text == nullptr ? "" : text, kind);
}
