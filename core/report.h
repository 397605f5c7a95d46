#pragma once
// Background reports: worker threads and catch-all handlers tell the user of
// trouble through one installable sink, without touching windows themselves.
#include "core/dstring.h"

// The sink receives the context given at installation, the code, the text and the
// kind; its result is handed back to the reporter. It may be called from any thread
// and must not keep `text` beyond the call.
using ReportSinkFunction = int (*)(void* context, int code, const char* text, int kind);

// Kinds: 0 and 1 are passed on as they are (1 is used for errors); 3 and 4 are
// their rate-limited forms, passed on as 0 and 1 unless the same code was
// reported less than 10 seconds before. 5 (ReportCauseGone) says that what the
// notices of its code told of is over, with an empty text.
enum ReportKind {
  kReportNotice = 0,
  kReportError = 1,
  kReportNoticeLimited = 3,
  kReportErrorLimited = 4,
  kReportCauseGone = 5
};

// The process-wide sink. The application shell installs its notice sink once at start-up.
struct ReportSink {
  // Installs the sink and its context (null removes it) and forgets the last
  // report. Waits for sink calls under way on other threads, so that once it
  // returns the old context is no longer used and may be freed.
  static void Install(ReportSinkFunction sink, void* context);
};

// Hands a report to the sink. Without a sink: returns the code. A dropped
// repeat returns 1. Otherwise returns what the sink returns. Safe from any thread.
int ReportProgress(int code, const char* text, int kind);
inline int ReportProgress(int code, const DString& text, int kind) { return ReportProgress(code, text.Text(), kind); }
// The cause of the notices reported with `code` (not 0) is gone: a receiver
// told absent is read, a server told down answers. The sink takes away what
// it still shows of them. Never rate-limited; safe from any thread.
int ReportCauseGone(int code);
