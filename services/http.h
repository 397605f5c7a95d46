#pragma once
// HttpConnection: HTTP and HTTPS fetches into memory or into a file, with
// progress and cancel through a TMonitorProc, and POSTs of a text body.
// Every operation gives a success flag and writes the reason of a failure
// into an error text given by the caller.
//
// Security: certificates and host names are verified; an https request is
// never continued over plain http (redirects to https only, at most five);
// credentials are sent over https only; a non-2xx answer is a failure
// ("HTTP error <code>") and leaves no file behind; a file name chosen by the
// server is reduced to a safe base name.
#include <climits>
#include <functional>

#include "core/dstring.h"
#include "services/net_failure.h"

class TMonitorProc;
class TFicheroQJX;

class HttpConnection {
 public:
  // Credentials for servers that ask for them (sent over https only).
  explicit HttpConnection(const char* user = "", const char* password = "");
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Prepares the HTTP library; true when it can be used.
  bool OpenInternet(DString& error);

  // Fetches url into `out`; every byte is kept (zero bytes included) and the
  // text is terminated; *length (when given) gets the byte count.
  bool GetToMemory(const char* url, DString& out, DString& error, TMonitorProc* monitor,
                   int* length = nullptr);
  // Fetches url into the file `path`. The body goes to path + ".part" and
  // replaces `path` only when all of it arrived; a failure deletes it.
  // fileName gets the server's name for it (a safe base name, empty when
  // none) and contentType the Content-Type; both may be null.
  bool GetToFile(const char* url, const char* path, DString& error, TMonitorProc* monitor,
                 DString* fileName, DString* contentType);
  bool HttpDownload(const char* url, bool toFile, DString* out, const char* path, DString& error,
                    TMonitorProc* monitor, DString* fileName, DString* contentType,
                    int* length = nullptr);
  // A plain HTTP/1.1 GET over a TCP connection (http URLs only), used when
  // the HTTP library cannot reach a server.
  bool HttpGet(const char* url, bool toFile, DString* out, const char* path, DString& error);
  // POSTs `body` (up to its terminating zero) and reads the answer into `out`.
  bool Post(const char* url, const char* body, DString& out, DString& error,
            TMonitorProc* monitor);

  // Host (with ":port" when the URL gives one) and path (with the query) of
  // an http or https URL; both empty when the URL is not one.
  static void SplitUrl(const char* url, DString& host, DString& path);

  DString agent_name;  // User-Agent, "Tarvolin" unless changed
  // PEM bundle of trusted certificate authorities ("" = the system's).
  void SetCaBundle(const char* path) { ca_bundle_ = path ? path : ""; }
  // The largest answer taken into memory (GetToMemory, Post); a larger one
  // fails the transfer.
  static constexpr long long kDefaultMemoryLimit = 64LL * 1024 * 1024;
  void SetMemoryLimit(long long bytes) {
    memory_limit_ = bytes < 0 ? 0 : bytes >= INT_MAX ? INT_MAX - 1 : bytes;  // a text's own limit
  }
  // The largest answer written to a file (GetToFile; 0: no limit); a larger
  // one fails the transfer and leaves no file.
  void SetFileLimit(long long bytes) { file_limit_ = bytes < 0 ? 0 : bytes; }
  // Called on the transferring thread as a body arrives, with the bytes so far
  // and the announced length (0 when unknown); an answer of false cancels the
  // transfer ("Operation Canceled"). For callers that follow progress in a
  // record of their own rather than a TMonitorProc.
  using ProgressHook = std::function<bool(long long done, long long total)>;
  void SetProgressHook(ProgressHook hook) { progress_hook_ = std::move(hook); }
  void SetTimeouts(int connectMs, int idleMs) {
    connect_timeout_ms_ = connectMs;
    idle_timeout_ms_ = idleMs;
  }
  // The kind of the last transfer's failure and the library's words for it
  // (an HTTP status: "HTTP <code>"); none after a success.
  const NetFailureRecord& Failure() const { return failure_; }

 private:
  struct Sink;
  bool Transfer(const char* url, bool post, const char* body, Sink& sink, DString& error,
                TMonitorProc* monitor, DString* fileName, DString* contentType);
  bool PlainGet(const char* url, Sink& sink, DString& error);
  bool OpenSink(Sink& sink, bool toFile, DString* out, const char* path, DString& error);

  ProgressHook progress_hook_;
  DString user_;
  DString password_;
  DString ca_bundle_;
  int connect_timeout_ms_ = 30000;
  int idle_timeout_ms_ = 60000;
  long long memory_limit_ = kDefaultMemoryLimit;
  long long file_limit_ = 0;
  NetFailureRecord failure_;
};

// "<position/1000> Kb / <total/1000> Kb transferred" as the monitor's text.
void SetTransferText(TMonitorProc* monitor);
// The name in the first header line holding filename="...", reduced to a
// safe base name (see SafeBaseName); empty when none.
DString HeaderFileName(const char* headers);
// The value of the first "Content-Type:" line, trimmed; empty when none.
DString HeaderContentType(const char* headers);
// The number of the first "Content-Length:" line (exact capitals) within
// the first 40 lines; -1 when none.
int HeaderContentLength(const char* headers);
// The last path component of a name with control characters removed; empty
// when what is left is empty, "." or "..".
DString SafeBaseName(const char* name);
