#pragma once
// HTTP and HTTPS transfers through libcurl (loaded at the first of them), with the program's security
// defaults: the peer certificate and host name are verified against the
// system CA bundle (or a given one), https requests are redirected only to
// https and at most five times, credentials go only over https, and every
// transfer has a connect and an idle time-out.
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// The most header bytes one answer may bring (libcurl's own limit): a server
// cannot make a client hold more.
constexpr size_t kMaxHttpHeaderBytes = 300 * 1024;

struct HttpRequest {
  std::string url;
  bool post = false;
  std::string body;          // request body of a POST, sent as it stands
  std::string agent;         // User-Agent
  std::string user;          // credentials: used for https URLs only
  std::string password;
  std::string ca_bundle;     // PEM file of trusted CAs; "" = the system's
  int connect_timeout_ms = 30000;
  int idle_timeout_ms = 60000;  // no byte (header or body) for this long ends the transfer
  int max_redirects = 5;
};

enum class HttpFailure {
  kNone,
  kBadUrl,       // not a well-formed http or https URL, or control characters
  kResolve,      // host name not resolved
  kConnect,      // no connection to the server
  kTimeout,      // connect or idle time-out
  kCertificate,  // the peer's certificate or host name did not verify
  kTls,          // the TLS handshake failed otherwise (a peer that speaks no TLS)
  kRedirect,     // a redirect that is not allowed, or too many
  kDowngrade,    // an https request redirected to plain http (refused)
  kStatus,       // the final answer is not 2xx (status holds it)
  kCancelled,    // the progress callback asked to stop
  kSink,         // the data sink refused the bytes
  kCallback,     // a callback failed (threw); message holds its text
  kHeaderTooLarge,  // the answer's header is beyond kMaxHttpHeaderBytes
  kOther,
};

struct HttpResult {
  HttpFailure failure = HttpFailure::kNone;
  int code = 0;             // the library's result code, 0 on success
  std::string message;      // the library's text for a failure
  long status = 0;          // HTTP status of the final answer (0 when none)
  std::string headers;      // raw header lines of the final answer, CR LF separated
  long long content_length = -1;  // from the final answer; -1 when not given
  bool body_started = false;      // at least one body byte arrived
  long elapsed_ms = 0;
};

struct HttpCallbacks {
  // Called once with the final answer's status, headers and length, before
  // the first body byte (or at the end when the body is empty).
  std::function<void(const HttpResult&)> on_head;
  // Receives body bytes; false ends the transfer as kSink.
  std::function<bool(const char* data, size_t len)> on_data;
  // Bytes received so far and the total (0 when unknown); false cancels.
  // Called at least once a second while the transfer runs.
  std::function<bool(long long got, long long total)> on_progress;
};

// The failure a result code of the HTTP library stands for (kOther for one
// without a kind of its own); the TLS links share it.
HttpFailure ClassifyHttpCode(int code);

// Loads and prepares the HTTP library once per process (at the first call, not
// at start); false when it cannot be used, with the reason in *error if given.
bool HttpLibraryReady(std::string* error = nullptr);

// Runs one transfer to its end. Only 2xx answers deliver their body. Nothing a
// callback throws passes through the library: it ends the transfer as kCallback.
HttpResult HttpTransfer(const HttpRequest& req, const HttpCallbacks& cb);

// Parts of an http or https URL; false for anything else or for a URL with
// control characters or blanks.
struct UrlParts {
  std::string scheme;  // lower case
  std::string host;
  int port = 0;
  std::string path;    // path and query, "/" when empty
};
bool ParseHttpUrl(const std::string& url, UrlParts* parts);

}  // namespace platform
