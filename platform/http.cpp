/*
 * Performs one blocking HTTP request through a libcurl that is looked up at run time, and turns
 * its outcome into an HttpResult. HttpTransfer checks the URL, sets the options and runs the
 * transfer; meanwhile libcurl calls OnHeader, OnData and OnProgress, which share one Transfer
 * record and pass head, body and progress on to the caller's callbacks. A callback that stops the
 * transfer first sets a flag there saying why, since libcurl's own code is too general. After the
 * transfer those flags are read before the code, and their order decides which failure is
 * reported.
 */
#include "platform/http.h"

#include <chrono>
#include <exception>
#include <memory>

#include "platform/curl_library.h"

namespace platform {
namespace {

// The bytes are taken as unsigned so that those from 0x80 up, as in UTF-8, are not negative and
// mistaken for control characters.
bool HasControlOrBlank(const std::string& s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return true;
  return false;
}

// The state of one HttpTransfer call, living on its stack and handed to each libcurl callback as
// the user pointer. The pointers are borrowed and must stay valid until the transfer is over.
struct Transfer {
  const CurlLibrary* api = nullptr;
  CURL* curl = nullptr;
  const HttpCallbacks* cb = nullptr;
  HttpResult* result = nullptr;
  std::string header_block;  // header lines of the answer being received
  bool head_done = false;
  bool refused_status = false;
  bool sink_failed = false;
  bool cancelled = false;
  bool idle_expired = false;
  bool header_too_large = false;
  bool callback_failed = false;
  std::string callback_error;
  size_t header_bytes = 0;  // of the answer being received
  long long received = 0;
  // Idle time-out: the last moment bytes moved in either direction.
  int idle_ms = 0;
  // No real count is -1, so the first progress report always counts as movement and restarts the
  // idle clock.
  curl_off_t last_down = -1, last_up = -1;
  std::chrono::steady_clock::time_point last_move = std::chrono::steady_clock::now();

  // The final answer is known once the first body byte arrives or the
  // transfer ends; redirects and interim answers never get here.
  void Head() {
    if (head_done) return;
    // Set before on_head runs, so a callback that throws is not called a second time.
    head_done = true;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result->status);
    // Stays -1 when the server gave no length.
    curl_off_t len = -1;
    api->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    result->content_length = len;
    result->headers = header_block;
    if (result->status >= 200 && result->status < 300 && cb->on_head) cb->on_head(*result);
  }
};

// Runs a callback of ours from inside the library, which is C: whatever it
// throws is kept as a failure of the transfer and `failed` is returned instead.
template <class R, class F>
R Guarded(Transfer* t, R failed, F body) {
  try {
    return body();
  } catch (const std::exception& e) {
    t->callback_error = e.what();
  } catch (...) {
    t->callback_error = "unexpected error while receiving";
  }
  t->callback_failed = true;
  return failed;
}

// libcurl takes any return value other than len as an error and ends the transfer, hence the 0 on
// failure.
size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  return Guarded<size_t>(t, 0, [&]() -> size_t {
    // A status line starts the headers of a new answer (after a redirect or 100).
    if (len >= 5 && std::string(data, 5) == "HTTP/") {
      t->header_block.clear();
      // The size limit applies to each answer, not to a whole chain of redirects.
      t->header_bytes = 0;
    }
    t->header_bytes += len;
    // Checked before appending, so header_block cannot grow beyond the limit.
    if (t->header_bytes > kMaxHttpHeaderBytes) {
      t->header_too_large = true;
      return 0;
    }
    // Header bytes are traffic too: a slow header must not count as idle.
    t->last_move = std::chrono::steady_clock::now();
    t->header_block.append(data, len);
    return len;
  });
}

size_t OnData(char* data, size_t size, size_t n, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  // libcurl may deliver zero bytes for an empty body, where returning 0 would mean success;
  // CURL_WRITEFUNC_ERROR is an error at any length.
  return Guarded<size_t>(t, CURL_WRITEFUNC_ERROR, [&]() -> size_t {
    t->Head();
    // An error page's body is refused at its first bytes, so on_data receives only bodies of 2xx
    // answers.
    if (t->result->status < 200 || t->result->status >= 300) {
      t->refused_status = true;
      return CURL_WRITEFUNC_ERROR;
    }
    t->result->body_started = true;
    t->received += static_cast<long long>(len);
    if (t->cb->on_data && !t->cb->on_data(data, len)) {
      t->sink_failed = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return len;
  });
}

// libcurl calls this regularly even when nothing arrives, which is what lets it notice a stall. A
// result other than 0 aborts the transfer.
int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  Transfer* t = static_cast<Transfer*>(user);
  return Guarded<int>(t, 1, [&] {
    const auto now = std::chrono::steady_clock::now();
    // Tests for a difference, not for growth, because the counts can start again from zero after a
    // redirect.
    if (dlnow != t->last_down || ulnow != t->last_up) {
      t->last_down = dlnow;
      t->last_up = ulnow;
      t->last_move = now;
    } else if (now - t->last_move > std::chrono::milliseconds(t->idle_ms)) {
      t->idle_expired = true;
      return 1;
    }
    // Asked also when no bytes moved, so the caller can cancel a stalled transfer before the idle
    // limit is reached.
    if (t->cb->on_progress && !t->cb->on_progress(dlnow, dltotal)) {
      t->cancelled = true;
      return 1;
    }
    return 0;
  });
}

}  // namespace

// Sorts by libcurl's code alone. Codes not listed, such as the write error that a refusing OnData
// causes, end as kOther, so HttpTransfer looks at its own flags first.
HttpFailure ClassifyHttpCode(int code) {
  switch (static_cast<CURLcode>(code)) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HttpFailure::kBadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpFailure::kResolve;
    case CURLE_COULDNT_CONNECT: return HttpFailure::kConnect;
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::kTimeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return HttpFailure::kCertificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM: return HttpFailure::kTls;
    case CURLE_TOO_MANY_REDIRECTS: return HttpFailure::kRedirect;
    case CURLE_ABORTED_BY_CALLBACK: return HttpFailure::kCancelled;
    default: return HttpFailure::kOther;
  }
}

bool HttpLibraryReady(std::string* error) { return Curl(error) != nullptr; }

// Fills `parts` only after every required piece was read; on false it is untouched. The scheme
// must be written out, as none is guessed. A path "/a" with the query "b=1" gives "/a?b=1", and a
// fragment is dropped.
bool ParseHttpUrl(const std::string& url, UrlParts* parts) {
  const CurlLibrary* api = (url.empty() || HasControlOrBlank(url)) ? nullptr : Curl();
  if (api == nullptr) return false;
  std::unique_ptr<CURLU, void (*)(CURLU*)> u(api->url(), api->url_cleanup);
  if (!u || api->url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  auto part = [&](CURLUPart which, unsigned flags, std::string* out) {
    char* v = nullptr;
    if (api->url_get(u.get(), which, &v, flags) != CURLUE_OK) return false;
    *out = v;
    // The text was allocated by libcurl and has to be released by it too.
    api->free_text(v);
    return true;
  };
  std::string scheme, host, port, path, query;
  if (!part(CURLUPART_SCHEME, 0, &scheme) || !part(CURLUPART_HOST, 0, &host)) return false;
  if (scheme != "http" && scheme != "https") return false;
  // With this flag a URL that names no port yields its scheme's default, 443 for https.
  if (!part(CURLUPART_PORT, CURLU_DEFAULT_PORT, &port)) return false;
  part(CURLUPART_PATH, 0, &path);
  if (part(CURLUPART_QUERY, 0, &query)) path += "?" + query;
  parts->scheme = scheme;
  parts->host = host;
  parts->port = std::stoi(port);
  parts->path = path.empty() ? "/" : path;
  return true;
}

HttpResult HttpTransfer(const HttpRequest& req, const HttpCallbacks& cb) {
  HttpResult result;
  const CurlLibrary* api = Curl(&result.message);
  if (api == nullptr) {
    result.failure = HttpFailure::kOther;
    return result;
  }
  UrlParts parts;
  if (!ParseHttpUrl(req.url, &parts)) {
    result.failure = HttpFailure::kBadUrl;
    result.message = "malformed or unsupported URL";
    return result;
  }
  // Frees the handle on every return below.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(api->easy_init(), api->easy_cleanup);
  if (!curl) {
    result.failure = HttpFailure::kOther;
    result.message = "out of memory";
    return result;
  }
  CURL* c = curl.get();
  Transfer t;
  t.api = api;
  t.curl = c;
  t.cb = &cb;
  t.result = &result;
  char errbuf[CURL_ERROR_SIZE] = {0};
  const bool https = parts.scheme == "https";

  api->easy_setopt(c, CURLOPT_URL, req.url.c_str());
  api->easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals, which would affect the whole process when transfers run on
  // several threads.
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // An https request never continues over plain http.
  api->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api->easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(req.max_redirects));
  api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!req.ca_bundle.empty()) {
    api->easy_setopt(c, CURLOPT_CAINFO, req.ca_bundle.c_str());
    // Clears the default certificate directory, so that only the given bundle is consulted.
    api->easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connect_timeout_ms));
  // No limit is set on the total time: a long download may continue while bytes move, and
  // OnProgress enforces this one.
  t.idle_ms = req.idle_timeout_ms;
  api->easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024L);
  if (!req.agent.empty()) api->easy_setopt(c, CURLOPT_USERAGENT, req.agent.c_str());
  // Over plain http the request goes out without the credentials instead of failing. CURLAUTH_ANY
  // lets libcurl pick a method from those the server offers.
  if (https && !req.user.empty()) {
    api->easy_setopt(c, CURLOPT_USERNAME, req.user.c_str());
    api->easy_setopt(c, CURLOPT_PASSWORD, req.password.c_str());
    api->easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }
  if (req.post) {
    api->easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so req.body must stay unchanged until the transfer ends. The
    // explicit size lets it contain zero bytes.
    api->easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
    api->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  }
  api->easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  api->easy_setopt(c, CURLOPT_HEADERDATA, &t);
  api->easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  api->easy_setopt(c, CURLOPT_WRITEDATA, &t);
  api->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  api->easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Progress reports are off by default; without this line neither the idle time-out nor
  // cancelling would work.
  api->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const auto start = std::chrono::steady_clock::now();
  const CURLcode rc = api->easy_perform(c);
  result.elapsed_ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
  // An answer without a body never reached OnData, so its head is taken here; after a refused
  // status Head has already run and does nothing. Guarded because on_head may throw.
  if (rc == CURLE_OK || t.refused_status) {
    Guarded<int>(&t, 0, [&] {
      t.Head();
      return 0;
    });
  }
  // Comes first because an exception in a callback reaches libcurl only as an ordinary abort or
  // write error.
  if (t.callback_failed) {
    result.failure = HttpFailure::kCallback;
    result.code = static_cast<int>(rc);
    result.message = t.callback_error;
    return result;
  }
  result.code = static_cast<int>(rc);
  // A 404 with a body is refused in OnData and ends as a write error; one without a body ends as
  // CURLE_OK. Both become kStatus.
  if (t.refused_status || (rc == CURLE_OK && (result.status < 200 || result.status >= 300))) {
    result.failure = HttpFailure::kStatus;
    return result;
  }
  if (rc == CURLE_OK) return result;
  // An idle time-out and a cancel both come back as CURLE_ABORTED_BY_CALLBACK, so only the flags
  // tell them apart.
  result.failure = t.idle_expired       ? HttpFailure::kTimeout
                   : t.cancelled        ? HttpFailure::kCancelled
                   : t.sink_failed      ? HttpFailure::kSink
                   : t.header_too_large ? HttpFailure::kHeaderTooLarge
                                        : ClassifyHttpCode(rc);
  // libcurl does not fill the buffer for every error; its general text for the code then serves.
  result.message = errbuf[0] ? errbuf : api->easy_strerror(rc);
  // The request's own URL passed ParseHttpUrl, so a URL error after a 3xx answer concerns the
  // redirect's target. The status is asked for again because Head has not run on this path.
  if (result.failure == HttpFailure::kBadUrl) {
    long status = 0;
    api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400) {
      result.failure = HttpFailure::kRedirect;
      // An https request follows https only: the library's words ("protocol not
      // supported") hide why. The address is not repeated (it may carry a session).
      if (https && rc == CURLE_UNSUPPORTED_PROTOCOL) {
        result.failure = HttpFailure::kDowngrade;
        result.message = "the server redirected to an unencrypted address; refused";
      }
    }
  }
  return result;
}

}  // namespace platform
