#include "services/http.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/http.h"
#include "services/fichero.h"
#include "services/monitor.h"
#include "services/tcp.h"

namespace {

// The identification the plain GET sends.
const char kPlainGetAgent[] =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)";

int ClampInt(long long v) { return v > INT_MAX ? INT_MAX : v < 0 ? 0 : static_cast<int>(v); }

// The header lines, CR and LF both ending a line, empty lines dropped.
template <typename F>
void ForEachLine(const char* headers, F f) {
  std::string h = headers ? headers : "";
  size_t start = 0;
  while (start < h.size()) {
    size_t end = h.find_first_of("\r\n", start);
    if (end == std::string::npos) end = h.size();
    if (end > start && !f(h.substr(start, end - start))) return;
    start = end + 1;
  }
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool IEquals(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

void HeaderTooLarge(DString& error) {
  error = "Error receiving http header: larger than ";
  error.AppendInt(static_cast<int>(platform::kMaxHttpHeaderBytes));
  error += " bytes";
}

// Decodes a chunked body as it arrives and hands its data on, holding no more
// than one chunk-size line; trailers after the last chunk are of no interest.
class ChunkedDecoder {
 public:
  // False when the bytes are malformed (error set) or `put` refused its data.
  template <class Put>
  bool Feed(const char* data, size_t n, Put put, DString& error) {
    size_t at = 0;
    while (at < n && !done_) {
      if (state_ == State::kData) {
        const size_t take = static_cast<size_t>(std::min<unsigned long long>(left_, n - at));
        if (!put(data + at, take)) return false;
        at += take;
        left_ -= take;
        if (left_ == 0) state_ = State::kDataEnd;
        continue;
      }
      line_ += data[at++];
      if (state_ == State::kDataEnd) {
        if (line_.size() < 2) continue;
        if (line_ != "\r\n") return Malformed(error);
        line_.clear();
        state_ = State::kSize;
      } else if (line_.back() == '\n') {
        if (line_.size() < 2 || line_[line_.size() - 2] != '\r') return Malformed(error);
        char* end = nullptr;
        left_ = std::strtoull(line_.c_str(), &end, 16);
        if (end == line_.c_str()) return Malformed(error);
        line_.clear();
        done_ = left_ == 0;
        state_ = State::kData;
      } else if (line_.size() > kMaxSizeLine) {
        return Malformed(error);
      }
    }
    return true;
  }
  bool Done() const { return done_; }
  static bool Malformed(DString& error) {
    error = "Error receiving http body: bad chunked encoding";
    return false;
  }

 private:
  static constexpr size_t kMaxSizeLine = 1024;  // hex digits and extensions
  enum class State { kSize, kData, kDataEnd };
  State state_ = State::kSize;
  std::string line_;
  unsigned long long left_ = 0;  // data bytes of the current chunk still to come
  bool done_ = false;
};

}  // namespace

// Where the body goes: a file written under a temporary name (path + ".part")
// and put in place only when the transfer succeeded, or a text that keeps
// every byte.
struct HttpConnection::Sink {
  std::unique_ptr<TFicheroQJX> file;
  DString path;
  DString temp;
  DString* out = nullptr;
  long long count = 0;
  long long memory_limit = 0;  // the most bytes a text takes
  long long file_limit = 0;    // the most bytes a file takes; 0: no limit
  TMonitorProc* monitor = nullptr;
  const HttpConnection::ProgressHook* hook = nullptr;
  long long total = 0;  // the announced length, 0 when unknown
  bool cancelled = false;
  bool write_failed = false;
  bool too_large = false;

  bool Put(const char* data, size_t n) {
    if (monitor && monitor->IsCancelled()) {
      cancelled = true;
      return false;
    }
    if (static_cast<long long>(n) > Limit() - count) {
      too_large = true;
      return false;
    }
    if (file) {
      if (!file->WriteBlock(data, static_cast<int64_t>(n))) {
        write_failed = true;
        return false;
      }
    } else if (out && n > 0) {
      out->WriteAt(ClampInt(count), data, static_cast<int>(n));
      out->At(ClampInt(count + static_cast<long long>(n))) = '\0';
    }
    count += static_cast<long long>(n);
    if (monitor) {
      monitor->SetPosition(ClampInt(count));
      SetTransferText(monitor);
    }
    return Report();
  }
  // Hands the progress to the caller's hook; false (and cancelled) when it says stop.
  bool Report() {
    if (hook != nullptr && *hook && !(*hook)(count, total)) cancelled = true;
    return !cancelled;
  }
  // Keeps the file only when every write and the close worked.
  bool Finish() {
    if (!file) return true;
    const bool ok = file->Close() && platform::ReplaceFileNarrow(temp.Text(), path.Text());
    file.reset();
    if (!ok) {
      platform::DeleteFileNarrow(temp.Text());
      write_failed = true;
    }
    return ok;
  }
  void Abandon() {
    if (!file) return;
    file->Close();
    file.reset();
    platform::DeleteFileNarrow(temp.Text());
  }
  ~Sink() { Abandon(); }
  long long Limit() const {
    if (!file) return memory_limit;
    return file_limit > 0 ? file_limit : std::numeric_limits<long long>::max();
  }
  // The text of a failure of Put (not a cancel).
  void PutFailed(DString& error) const {
    if (!too_large) return WriteFailed(error);
    error = "Error reading HTTP: the answer is larger than ";
    error.AppendInt(ClampInt(Limit()));
    error += " bytes";
  }
  void WriteFailed(DString& error) const {
    error = "Error writing the local file for HTTP download: \"";
    error += path;
    error += "\"";
  }
};

HttpConnection::HttpConnection(const char* user, const char* password)
    : agent_name("Tarvolin"), user_(user), password_(password) {}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::OpenInternet(DString& error) {
  std::string why;
  if (platform::HttpLibraryReady(&why)) return true;
  error = "Error 2 connecting to Internet (";
  error += why.c_str();
  error += ")";
  return false;
}

bool HttpConnection::GetToMemory(const char* url, DString& out, DString& error,
                                 TMonitorProc* monitor, int* length) {
  return HttpDownload(url, false, &out, nullptr, error, monitor, nullptr, nullptr, length);
}

bool HttpConnection::GetToFile(const char* url, const char* path, DString& error,
                               TMonitorProc* monitor, DString* fileName, DString* contentType) {
  return HttpDownload(url, true, nullptr, path, error, monitor, fileName, contentType);
}

bool HttpConnection::OpenSink(Sink& sink, bool toFile, DString* out, const char* path,
                              DString& error) {
  if (toFile) {
    sink.path = path ? platform::SaveTargetNarrow(path).c_str() : "";  // a link is written through
    sink.temp = sink.path + ".part";
    sink.file = std::make_unique<TFicheroQJX>();
    if (sink.path.IsEmpty() ||
        !sink.file->Abre(sink.temp, TFicheroQJX::kWrite | TFicheroQJX::kBinary)) {
      sink.file.reset();
      error = "Error opening the local file for HTTP download: \"";
      error += path ? path : "";
      error += "\"";
      return false;
    }
  } else {
    sink.out = out;
    sink.memory_limit = memory_limit_;
    if (out) out->Clear();
  }
  return true;
}

bool HttpConnection::HttpDownload(const char* url, bool toFile, DString* out, const char* path,
                                  DString& error, TMonitorProc* monitor, DString* fileName,
                                  DString* contentType, int* length) {
  if (!OpenInternet(error)) return false;
  if (monitor && !monitor->IsValid()) monitor = nullptr;
  if (monitor) {
    monitor->SetPosition(0);
    monitor->SetTotal(1);
  }
  Sink sink;
  sink.monitor = monitor;
  sink.hook = &progress_hook_;
  sink.file_limit = file_limit_;
  if (!OpenSink(sink, toFile, out, path, error)) return false;
  bool ok = Transfer(url, false, nullptr, sink, error, monitor, fileName, contentType);
  if (ok && !sink.Finish()) {
    sink.WriteFailed(error);
    ok = false;
  }
  if (!ok) sink.Abandon();
  if (length) *length = ClampInt(sink.count);
  return ok;
}

bool HttpConnection::Post(const char* url, const char* body, DString& out, DString& error,
                          TMonitorProc* monitor) {
  if (!OpenInternet(error)) return false;
  if (monitor && !monitor->IsValid()) monitor = nullptr;
  Sink sink;
  sink.monitor = monitor;
  sink.hook = &progress_hook_;
  sink.out = &out;
  sink.memory_limit = memory_limit_;
  out.Clear();
  return Transfer(url, true, body ? body : "", sink, error, monitor, nullptr, nullptr);
}

bool HttpConnection::Transfer(const char* url, bool post, const char* body, Sink& sink,
                              DString& error, TMonitorProc* monitor, DString* fileName,
                              DString* contentType) {
  platform::HttpRequest req;
  req.url = url ? url : "";
  req.post = post;
  if (post) req.body = body;
  req.agent = agent_name.Text();
  req.user = user_.Text();
  req.password = password_.Text();
  req.ca_bundle = ca_bundle_.Text();
  req.connect_timeout_ms = connect_timeout_ms_;
  req.idle_timeout_ms = idle_timeout_ms_;

  platform::HttpCallbacks cb;
  cb.on_head = [&](const platform::HttpResult& head) {
    if (fileName) *fileName = HeaderFileName(head.headers.c_str());
    if (contentType) *contentType = HeaderContentType(head.headers.c_str());
    if (monitor) {
      monitor->SetPosition(0);
      monitor->SetTotal(ClampInt(head.content_length));
      SetTransferText(monitor);
    }
    sink.total = head.content_length > 0 ? head.content_length : 0;
  };
  cb.on_data = [&](const char* data, size_t n) { return sink.Put(data, n); };
  cb.on_progress = [&](long long, long long) {
    if (monitor && monitor->IsCancelled()) sink.cancelled = true;
    return sink.Report();
  };

  const platform::HttpResult r = platform::HttpTransfer(req, cb);
  using F = platform::HttpFailure;
  error.Clear();
  failure_.Set(NetFailureOf(r.failure), DString(r.message.c_str()));
  if (r.failure == F::kStatus) {
    failure_.detail = "HTTP ";
    failure_.detail.AppendInt(static_cast<int>(r.status));
    // A server error: the server is there but not ready (starting, overloaded).
    if (r.status >= 500 && r.status <= 599) failure_.kind = NetFailure::kUnavailable;
  }
  switch (r.failure) {
    case F::kNone:
      return true;  // an answer of 2xx, perhaps with an empty body: a download of 0 bytes
    case F::kCancelled:
      error = "Operation Canceled";
      return false;
    case F::kSink:
      if (sink.cancelled) error = "Operation Canceled";
      else sink.PutFailed(error);
      return false;
    case F::kCallback:
      error = "Error reading HTTP: ";
      error += r.message.c_str();
      return false;
    case F::kHeaderTooLarge:
      HeaderTooLarge(error);
      return false;
    case F::kStatus:
      if ((r.status == 401 || r.status == 407) && !user_.IsEmpty()) {
        error = "Error autentification ";
        error.AppendInt(r.status);
        if (std::strncmp(req.url.c_str(), "https:", 6) != 0)
          error += " (credentials are sent over https only)";
      } else {
        error = "HTTP error ";
        error.AppendInt(r.status);
      }
      return false;
    case F::kResolve:
      error = "Error opening URL 12007 The server name could not be resolved";
      return false;
    case F::kTimeout:
      error = r.body_started ? "Error reading HTTP 12002" : "Error opening URL 12002";
      error += " TimeOUT Error ";
      error += " tout=";
      error.AppendInt(r.elapsed_ms);
      return false;
    case F::kConnect: {
      platform::UrlParts parts;
      if (platform::ParseHttpUrl(req.url, &parts) && parts.scheme == "http" && !post &&
          sink.count == 0) {
        // One plain attempt for this request only; https never gets here.
        DString plainError;
        if (PlainGet(req.url.c_str(), sink, plainError)) {
          failure_ = NetFailureRecord();
          return true;
        }
      }
      error = "Error opening URL 12029 Verify your PC Internet connection.";
      return false;
    }
    case F::kBadUrl:
      error = "Error opening URL (not a valid http or https URL)";
      return false;
    default:
      error = r.body_started ? "Error reading HTTP " : "Error opening URL ";
      error.AppendInt(r.code);
      error += " ";
      error += r.message.c_str();
      return false;
  }
}

bool HttpConnection::HttpGet(const char* url, bool toFile, DString* out, const char* path,
                             DString& error) {
  Sink sink;
  if (!OpenSink(sink, toFile, out, path, error)) return false;
  bool ok = PlainGet(url, sink, error);
  if (ok && !sink.Finish()) {
    error = "Error creating file to download";
    ok = false;
  }
  if (!ok) sink.Abandon();
  return ok;
}

bool HttpConnection::PlainGet(const char* url, Sink& sink, DString& error) {
  platform::UrlParts parts;
  if (!platform::ParseHttpUrl(url ? url : "", &parts) || parts.scheme != "http") {
    error = "Error opening URL (not a valid http URL)";
    return false;
  }
  std::string host = parts.host;
  if (parts.port != 80) host.append(":").append(std::to_string(parts.port));
  const std::string request = "GET " + parts.path + " HTTP/1.1\r\nUser-Agent: " +
                              kPlainGetAgent + "\r\nHost: " + host +
                              "\r\nConnection: close\r\n\r\n";
  TcpSocket socket;
  socket.host = parts.host.c_str();
  socket.port = parts.port;
  socket.SetTimeouts(connect_timeout_ms_, idle_timeout_ms_);
  socket.SetPause(0);
  if (!socket.Connect(error) ||
      !socket.Send(request.data(), static_cast<int>(request.size()), error))
    return false;

  // The header is scanned as it grows, only over what is new, and limited as
  // the HTTP library limits it.
  std::string head;
  size_t blank = std::string::npos;
  DString chunk;
  while (blank == std::string::npos) {
    if (head.size() > platform::kMaxHttpHeaderBytes) {
      HeaderTooLarge(error);
      return false;
    }
    int size = 16384;
    if (!socket.Recv(chunk, size, error)) return false;
    if (size == 0) break;
    const size_t from = head.size() < 3 ? 0 : head.size() - 3;  // the mark may span two receives
    head.append(chunk.Text(), static_cast<size_t>(size));
    blank = head.find("\r\n\r\n", from);
  }
  if (blank == std::string::npos || blank == 0) {
    error = "Error receiving http header";
    return false;
  }
  if (blank + 4 > platform::kMaxHttpHeaderBytes) {
    HeaderTooLarge(error);
    return false;
  }
  std::string raw = head.substr(blank + 4);
  head.resize(blank + 2);
  const size_t sp = head.find(' ');
  const int status = sp == std::string::npos ? 0 : std::atoi(head.c_str() + sp + 1);
  if (status < 200 || status >= 300) {
    error = "HTTP error ";
    error.AppendInt(status);
    return false;
  }
  bool chunked = false;
  ForEachLine(head.c_str(), [&](const std::string& line) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && IEquals(line.substr(0, colon), "Transfer-Encoding"))
      chunked = IEquals(Trimmed(line.substr(colon + 1)), "chunked");
    return true;
  });
  const long long expected = chunked ? -1 : HeaderContentLength(head.c_str());
  const auto put = [&](const char* data, size_t n) {
    if (sink.Put(data, n)) return true;
    if (sink.cancelled) error = "Operation Canceled";
    else sink.PutFailed(error);
    return false;
  };
  // Every body streams out as it comes: a chunked one through its decoder.
  ChunkedDecoder chunks;
  const auto take = [&](const char* data, size_t n) {
    return chunked ? chunks.Feed(data, n, put, error) : put(data, n);
  };
  if (expected >= 0 && static_cast<long long>(raw.size()) > expected) raw.resize(expected);
  if (!raw.empty() && !take(raw.data(), raw.size())) return false;
  long long received = static_cast<long long>(raw.size());
  for (;;) {
    if ((expected >= 1 && received >= expected) || chunks.Done()) break;
    int size = expected >= 1 ? static_cast<int>(std::min<long long>(expected - received, 65535))
                             : 65535;
    if (!socket.Recv(chunk, size, error)) return false;
    if (size == 0) {
      if (expected >= 1) {
        error = "Error receiving http body: the server closed the connection early";
        return false;
      }
      break;
    }
    if (!take(chunk.Text(), static_cast<size_t>(size))) return false;
    received += size;
  }
  if (chunked && !chunks.Done()) return ChunkedDecoder::Malformed(error);
  return true;
}

void HttpConnection::SplitUrl(const char* url, DString& host, DString& path) {
  platform::UrlParts parts;
  host.Clear();
  path.Clear();
  if (!platform::ParseHttpUrl(url ? url : "", &parts)) return;
  std::string h = parts.host;
  const int defaultPort = parts.scheme == "https" ? 443 : 80;
  if (parts.port != defaultPort) h.append(":").append(std::to_string(parts.port));
  host = h.c_str();
  path = parts.path.c_str();
}

void SetTransferText(TMonitorProc* monitor) {
  if (!monitor) return;
  DString text;
  text.Format("%d Kb / %d Kb transferred", monitor->Position() / 1000, monitor->Total() / 1000);
  monitor->SetText(text.Text());
}

DString HeaderFileName(const char* headers) {
  DString name;
  ForEachLine(headers, [&](const std::string& line) {
    const size_t at = line.find("filename=\"");
    if (at == std::string::npos) return true;
    const size_t start = at + 10;
    const size_t end = line.find('"', start);
    name = SafeBaseName(line.substr(start, end == std::string::npos ? std::string::npos
                                                                    : end - start)
                            .c_str());
    return false;
  });
  return name;
}

DString HeaderContentType(const char* headers) {
  DString type;
  ForEachLine(headers, [&](const std::string& line) {
    const size_t at = line.find("Content-Type:");
    if (at == std::string::npos) return true;
    type = Trimmed(line.substr(at + 13)).c_str();
    return false;
  });
  return type;
}

int HeaderContentLength(const char* headers) {
  int result = -1, lines = 0;
  ForEachLine(headers, [&](const std::string& line) {
    if (++lines > 40) return false;
    const size_t at = line.find("Content-Length:");
    if (at == std::string::npos) return true;
    // Read wide and clamped: a length beyond int must not wrap into a small one.
    const long long v = std::strtoll(line.c_str() + at + 15, nullptr, 10);
    result = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return false;
  });
  return result;
}

DString SafeBaseName(const char* name) {
  std::string s = name ? name : "";
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  if (s.size() >= 2 && s[1] == ':') s.erase(0, 2);  // a drive prefix
  std::string clean;
  for (unsigned char c : s)
    if (c >= 0x20 && c != 0x7f) clean += static_cast<char>(c);
  const std::string t = Trimmed(clean);
  if (t.empty() || t == "." || t == "..") return DString();
  return DString(t.c_str());
}
