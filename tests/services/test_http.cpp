// HttpConnection against the scripted server tests/data/http_server.py on
// 127.0.0.1, plain and with TLS under a test CA made with openssl.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/fatal.h"
#include "platform/http.h"
#include "services/http.h"
#include "services/monitor.h"
#include "tests/common/script_server.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"

namespace {

using testenv::ScriptServer;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using testenv::MsSince;

// Byte i is (i * 7 + i / 256) & 0xFF. The first term alone would repeat after 256 bytes; the
// second shifts each following block by one, so a lost or doubled 256-byte block shows up. Byte 0
// is 0, byte 1 is 7, and byte 256 is 1793 & 0xFF = 1. Since the first byte is a NUL, a body must
// be compared by length and not as a C string.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

using testenv::FileText;

// Files in the folder other than the expected ones (temporary leftovers).
std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  // The iterator gives names in no fixed order, so callers compare the result only with an empty
  // list or with a single name.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// One server process serves the whole suite, so the tests must not depend on what an earlier test
// asked of it. Each test makes its own HttpConnection, which keeps limits and time-outs from
// leaking into the next one.
class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new ScriptServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // A fatal failure here makes gtest skip the test body, so a server that did not start is
  // reported once per test with its reason, not as a string of failed downloads.
  void SetUp() override { ASSERT_GT(server_->port(), 0) << "the test server did not start: " << server_->why();
  }
  static ScriptServer* server_;
};
ScriptServer* HttpTest::server_ = nullptr;

// Bodies delimited each way, zero bytes included, to memory and to a file.
// A file limit ends a longer answer with its text and leaves no file.
TEST_F(HttpTest, FilesBeyondTheLimitAreRefused) {
  HttpConnection http;
  // The limit is inclusive: 5000 bytes pass and 5001 are refused.
  http.SetFileLimit(5000);
  DString err;
  const std::string path = testenv::ScratchDir() + "limited.bin";
  ASSERT_TRUE(http.GetToFile(server_->Url("/len/5000").c_str(), path.c_str(), err, nullptr, nullptr, nullptr))
      << err.Text();
  // Without this removal, the file of the accepted download would still be there and the exists()
  // checks below would fail for the wrong reason.
  fs::remove(path);
  // The first route announces its length, while a chunked body and one ended by closing give no
  // total, so those two can be refused only by counting the bytes as they come in.
  for (const char* route : {"/len/5001", "/chunked/9000", "/close/70000"}) {
    EXPECT_FALSE(http.GetToFile(server_->Url(route).c_str(), path.c_str(), err, nullptr, nullptr, nullptr));
    EXPECT_EQ(err, "Error reading HTTP: the answer is larger than 5000 bytes") << route;
    EXPECT_FALSE(fs::exists(path));
    // The partial file is named after the target with ".part" added; a refused download must
    // remove that one too.
    EXPECT_FALSE(fs::exists(path + ".part"));
  }
}

TEST_F(HttpTest, BodiesOfEveryFraming) {
  // The sizes avoid round powers of two, and the last case is a body of one byte, which is a NUL:
  // its text looks empty, so only the length tells that it came.
  const struct {
    const char* route;
    size_t size;
  } cases[] = {{"/len/", 100000}, {"/close/", 70001}, {"/chunked/", 54321}, {"/len/", 1}};
  for (const auto& c : cases) {
    const std::string url = server_->Url(c.route + std::to_string(c.size));
    HttpConnection http;
    DString out, err;
    // Starts at -1 so that a call that forgets to set the length cannot pass for a correct one.
    int length = -1;
    ASSERT_TRUE(http.GetToMemory(url.c_str(), out, err, nullptr, &length)) << url << err.Text();
    ASSERT_EQ(length, static_cast<int>(c.size)) << url;
    // The string is built from pointer and length because the body holds NUL bytes, the first one
    // at index 0.
    EXPECT_TRUE(std::string(out.Text(), length) == Pattern(c.size)) << url;
    // One NUL is kept after the body, outside the reported length, so a text answer can be used as
    // a C string.
    EXPECT_EQ(out.CharAt(length), '\0');

    const std::string path = testenv::ScratchDir() + "body.bin";
    DString type;
    ASSERT_TRUE(http.GetToFile(url.c_str(), path.c_str(), err, nullptr, nullptr, &type)) << url;
    EXPECT_TRUE(FileText(path) == Pattern(c.size)) << url;

    // The plain GET over a TCP connection gives the same bytes.
    ASSERT_TRUE(http.HttpGet(url.c_str(), false, &out, nullptr, err)) << url << err.Text();
    // HttpGet reports no length, so the expected size decides how many bytes are compared.
    EXPECT_TRUE(std::string(out.Text(), c.size) == Pattern(c.size)) << url;
  }
}

// Error answers fail, keep no file and leave an older file as it was.
TEST_F(HttpTest, ErrorStatusLeavesNoFile) {
  // A folder of its own lets the test list everything in it and so notice a leftover under
  // whatever name.
  const std::string dir = testenv::ScratchDir() + "status/";
  fs::create_directories(dir);
  const std::string path = dir + "map.png";
  std::ofstream(path) << "older";
  for (int code : {404, 500}) {
    HttpConnection http;
    DString err, out;
    const std::string url = server_->Url("/status/" + std::to_string(code));
    EXPECT_FALSE(http.GetToFile(url.c_str(), path.c_str(), err, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string(err.Text()), "HTTP error " + std::to_string(code));
    // The older content survives only if the target is left alone until the answer is known to be
    // good; opening it for writing at the start would have emptied it.
    EXPECT_EQ(FileText(path), "older");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"map.png"});
    EXPECT_FALSE(http.GetToMemory(url.c_str(), out, err, nullptr));
    EXPECT_FALSE(http.HttpGet(url.c_str(), false, &out, nullptr, err));
    EXPECT_EQ(std::string(err.Text()), "HTTP error " + std::to_string(code));
  }
  // The second half has no older file at the target: a failed download must not create one either.
  HttpConnection http;
  DString err;
  const std::string fresh = dir + "fresh.bin";
  EXPECT_FALSE(http.GetToFile(server_->Url("/status/404").c_str(), fresh.c_str(), err, nullptr,
                              nullptr, nullptr));
  EXPECT_FALSE(fs::exists(fresh));
  // The route itself would answer with 10 good bytes, so the failure can come only from the local
  // side. Missing parent folders are not created by the download.
  const std::string nowhere = dir + "missing/folder/a.bin";
  EXPECT_FALSE(http.GetToFile(server_->Url("/len/10").c_str(), nowhere.c_str(), err, nullptr,
                              nullptr, nullptr));
  EXPECT_EQ(std::string(err.Text()),
            "Error opening the local file for HTTP download: \"" + nowhere + "\"");
}

// An empty answer of 200 is a download of 0 bytes, by every route: an empty text, an
// empty file that replaces the older one.
TEST_F(HttpTest, EmptyReplyAndMonitorTexts) {
  HttpConnection http;
  // The old text shows whether an empty body really clears the output or merely leaves it
  // untouched.
  DString out = "older", err, text;
  int length = -1;
  const std::string url = server_->Url("/empty");
  ASSERT_TRUE(http.GetToMemory(url.c_str(), out, err, nullptr, &length)) << err.Text();
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(out.IsEmpty());
  const std::string path = testenv::ScratchDir() + "empty.bin";
  std::ofstream(path) << "older";
  ASSERT_TRUE(http.GetToFile(url.c_str(), path.c_str(), err, nullptr, nullptr, nullptr)) << err.Text();
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_FALSE(fs::exists(path + ".part"));
  // Filled again because the GetToMemory call above has already emptied it, which would hide an
  // HttpGet that writes nothing.
  out = "older";
  ASSERT_TRUE(http.HttpGet(url.c_str(), false, &out, nullptr, err)) << err.Text();
  EXPECT_TRUE(out.IsEmpty());

  // The same monitor serves both transfers below. After 5000 of 5000 bytes, the second one has no
  // announced length, so its total must go back to 0 and not keep the 5000 of the first.
  TMonitorProc monitor;
  ASSERT_TRUE(http.GetToMemory(server_->Url("/len/5000").c_str(), out, err, &monitor));
  EXPECT_EQ(monitor.Position(), 5000);
  EXPECT_EQ(monitor.Total(), 5000);
  monitor.Retorna_Texto(text);
  EXPECT_EQ(text, "5 Kb / 5 Kb transferred");
  ASSERT_TRUE(http.GetToMemory(server_->Url("/close/3000").c_str(), out, err, &monitor));
  monitor.Retorna_Texto(text);
  EXPECT_EQ(text, "3 Kb / 0 Kb transferred");  // no length given
}

// A cancel during a slow body ends the transfer and removes the partial file.
TEST_F(HttpTest, CancelStopsSlowDownload) {
  const std::string dir = testenv::ScratchDir() + "cancel/";
  fs::create_directories(dir);
  const std::string path = dir + "big.bin";
  HttpConnection http;
  TMonitorProc monitor;
  std::atomic<bool> done{false};
  // This thread plays the user: it cancels from outside while GetToFile is busy in the main
  // thread. Waiting for 20000 of the 2000000 bytes makes sure that the partial file has begun and
  // that the transfer is still far from its end.
  std::thread ui([&] {
    while (!done && monitor.Position() < 20000)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    monitor.Cancel();
  });
  DString err;
  const auto t0 = Clock::now();
  EXPECT_FALSE(http.GetToFile(server_->Url("/slow/2000000").c_str(), path.c_str(), err, &monitor,
                              nullptr, nullptr));
  // Must be set before the join: if the transfer fails before 20000 bytes, the position stops
  // growing and the thread would otherwise loop forever.
  done = true;
  ui.join();
  EXPECT_EQ(err, "Operation Canceled");
  EXPECT_LT(MsSince(t0), 5000);
  // An empty folder proves that neither big.bin nor its partial file is left.
  EXPECT_TRUE(FolderEntries(dir).empty());
}

TEST_F(HttpTest, IdleTimeout) {
  HttpConnection http;
  // The second value is the one at work here: waiting out the first, 5000, would break the time
  // bound at the end of the test.
  http.SetTimeouts(5000, 1000);
  DString out, err;
  const auto t0 = Clock::now();
  EXPECT_FALSE(http.GetToMemory(server_->Url("/stall").c_str(), out, err, nullptr));
  // rfind(text, 0) == 0 tests for a prefix; the figure after "tout=" is left open.
  EXPECT_EQ(std::string(err.Text()).rfind("Error reading HTTP 12002 TimeOUT Error  tout=", 0), 0u)
      << err.Text();
  EXPECT_LT(MsSince(t0), 5000);
}

// ---- Hostile servers: each ends in a failure with a text, soon, holding little ----

// The same GET through the HTTP library and through the plain TCP path.
bool GetBoth(HttpConnection& http, const std::string& url, bool plain, DString& out, DString& err) {
  // Both calls fill the same out and err, so a test can loop over plain = false and true and
  // demand the same outcome of two separate implementations.
  return plain ? http.HttpGet(url.c_str(), false, &out, nullptr, err)
               : http.GetToMemory(url.c_str(), out, err, nullptr);
}

TEST_F(HttpTest, HttpBodyBeyondTheMemoryLimitFails) {
  {
    // 3 GiB announced and sent, against the default limit.
    HttpConnection http;
    DString out, err;
    // 3221225472 is 3 * 2^30, above the largest 32-bit int (2147483647), so a length squeezed into
    // an int would turn negative and slip under the limit. The default limit is 64 * 2^20 =
    // 67108864 bytes.
    EXPECT_FALSE(http.GetToMemory(server_->Url("/huge/3221225472").c_str(), out, err, nullptr));
    EXPECT_EQ(err, "Error reading HTTP: the answer is larger than 67108864 bytes");
  }
  for (const bool plain : {false, true}) {
    // The first route can be refused from its announced length; the chunked one has to be stopped
    // while it is arriving.
    for (const char* route : {"/huge/3221225472", "/hugechunked"}) {
      SCOPED_TRACE(std::string(route) + (plain ? " plain" : " library"));
      HttpConnection http;
      // 4 << 20 is 4194304, the figure that the error text must show.
      http.SetMemoryLimit(4 << 20);
      DString out, err;
      EXPECT_FALSE(GetBoth(http, server_->Url(route), plain, out, err));
      EXPECT_EQ(err, "Error reading HTTP: the answer is larger than 4194304 bytes");
    }
    // Exactly the limit still arrives.
    HttpConnection http;
    http.SetMemoryLimit(100000);
    DString out, err;
    EXPECT_TRUE(GetBoth(http, server_->Url("/len/100000"), plain, out, err)) << err.Text();
  }
}

TEST_F(HttpTest, HttpHeaderBeyondTheLimitFails) {
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "library");
    HttpConnection http;
    DString out, err;
    const auto t0 = Clock::now();
    // 10485760 bytes of header are refused and 200000 are accepted, so the limit lies between the
    // two. The error needs only to contain the word "header", which leaves each path its own
    // wording.
    EXPECT_FALSE(GetBoth(http, server_->Url("/bigheader/10485760"), plain, out, err));
    EXPECT_NE(std::string(err.Text()).find("header"), std::string::npos) << err.Text();
    EXPECT_LT(MsSince(t0), 5000);
    // A large header within the limit is read.
    ASSERT_TRUE(GetBoth(http, server_->Url("/bigheader/200000"), plain, out, err)) << err.Text();
    EXPECT_EQ(out, "ok");
  }
}

// Header lines that keep coming are traffic: the idle time-out does not end them.
TEST_F(HttpTest, HttpSlowHeaderIsNotIdle) {
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "library");
    HttpConnection http;
    // The 600 has to count from the last bytes received, not from the start of the request, or a
    // header that arrives line by line would be cut off.
    http.SetTimeouts(5000, 600);
    DString out, err;
    ASSERT_TRUE(GetBoth(http, server_->Url("/slowheader/12"), plain, out, err)) << err.Text();
    EXPECT_EQ(out, "ok");
  }
}

TEST_F(HttpTest, HttpChunkedCodingIsCheckedAsItComes) {
  // In the first case, size 3 takes "abc", size 2 takes "de" with its ";ext=1" skipped, and size 0
  // ends the body: "abcde". In the second, the trailer line after the 0 is read but kept out of
  // the body.
  const struct {
    const char* coded;  // percent-encoded for the URL
    const char* body;   // null: refused
  } cases[] = {
      {"3%0D%0Aabc%0D%0A2;ext=1%0D%0Ade%0D%0A0%0D%0A%0D%0A", "abcde"},
      {"3%0D%0Aabc%0D%0A0%0D%0AX-Trailer:%201%0D%0A%0D%0A", "abc"},
      {"zz%0D%0Aabc%0D%0A0%0D%0A%0D%0A", nullptr},      // no size
      {"3%0D%0AabcXY0%0D%0A%0D%0A", nullptr},           // data not followed by CR LF
      {"3%0Aabc%0D%0A0%0D%0A%0D%0A", nullptr},          // a bare LF ends the size
      {"5%0D%0Aabc", nullptr},                          // closed inside a chunk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coded);
    HttpConnection http;
    DString out, err;
    // Goes through HttpGet, the plain TCP path, so these cases exercise its own chunk decoder.
    const bool ok = http.HttpGet(server_->Url(std::string("/rawchunked?body=") + c.coded).c_str(),
                                 false, &out, nullptr, err);
    ASSERT_EQ(ok, c.body != nullptr) << err.Text();
    if (ok) EXPECT_EQ(out, c.body);
    else EXPECT_EQ(err, "Error receiving http body: bad chunked encoding");
  }
}

// Whatever a callback throws ends the transfer with its text; nothing is thrown
// through the library.
TEST_F(HttpTest, HttpCallbackThatThrowsEndsTheTransfer) {
  // Calls the platform layer directly, below HttpConnection, because the callbacks are set there.
  platform::HttpRequest req;
  req.url = server_->Url("/len/100000");
  platform::HttpCallbacks cb;
  // For a standard exception, the message of the result is its what() text.
  cb.on_data = [](const char*, size_t) -> bool { throw std::bad_alloc(); };
  platform::HttpResult r = platform::HttpTransfer(req, cb);
  EXPECT_EQ(r.failure, platform::HttpFailure::kCallback);
  EXPECT_EQ(r.message, "std::bad_alloc");
  // Cleared so that the second failure can come only from on_head; a transfer accepts a missing
  // callback.
  cb.on_data = nullptr;
  // What RaiseFatalError throws is caught as well, but its text "no room" is not passed on: the
  // result carries a general message.
  cb.on_head = [](const platform::HttpResult&) { RaiseFatalError("no room"); };
  r = platform::HttpTransfer(req, cb);
  EXPECT_EQ(r.failure, platform::HttpFailure::kCallback);
  EXPECT_EQ(r.message, "unexpected error while receiving");
}

// A download over an existing file keeps its permission bits, and one to a
// symbolic link fills the file the link points to.
TEST_F(HttpTest, DownloadKeepsPermissionBitsAndSymlinks) {
  const std::string dir = testenv::ScratchDir() + "keep/";
  // Leftovers of an earlier run must go first, since create_symlink throws when the link already
  // exists.
  fs::remove_all(dir);
  fs::create_directories(dir + "real");
  const std::string file = dir + "real/tile.bin", link = dir + "tile.bin";
  std::ofstream(file) << "old";
  // Read and write for the owner only is narrower than a new file usually gets, so a replacement
  // file that did not take over the old bits would be noticed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  // The target is relative to the folder of the link, not to the working directory, so it resolves
  // to dir + "real/tile.bin".
  fs::create_symlink("real/tile.bin", link);
  HttpConnection http;
  DString err;
  ASSERT_TRUE(http.GetToFile(server_->Url("/len/300").c_str(), link.c_str(), err, nullptr, nullptr,
                             nullptr))
      << err.Text();
  // Renaming the finished download onto the link's own path would have replaced the link with a
  // plain file and left the real one old.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(FileText(file) == Pattern(300));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(dir + "real/tile.bin.part"));
}

TEST_F(HttpTest, ServerFileNamesAreReducedToBaseNames) {
  // The kept name is what follows the last '/', '\' or ':', whatever the host system uses as
  // separator. "C:autoexec.bat" has a drive but no slash; ".." and "dir/" leave no usable name and
  // give an empty one.
  const struct {
    const char* sent;
    const char* kept;
  } cases[] = {
      {"tiles.zip", "tiles.zip"},
      {"../../etc/passwd", "passwd"},
      {"..\\..\\boot.ini", "boot.ini"},
      {"C:autoexec.bat", "autoexec.bat"},
      {"..", ""},
      {"dir/", ""},
  };
  for (const auto& c : cases) {
    HttpConnection http;
    DString err, name, type;
    const std::string url = server_->Url("/disposition?name=" + std::string(c.sent));
    const std::string path = testenv::ScratchDir() + "disp.bin";
    // The name from the server is only reported to the caller; the body goes to the path given
    // here.
    ASSERT_TRUE(http.GetToFile(url.c_str(), path.c_str(), err, nullptr, &name, &type)) << c.sent;
    EXPECT_EQ(name, c.kept) << c.sent;
    EXPECT_EQ(type, "application/octet-stream");
  }
}

TEST_F(HttpTest, PostAndRefusedUrls) {
  HttpConnection http;
  DString out, err;
  ASSERT_TRUE(http.Post(server_->Url("/post").c_str(), "lat=40.1&lon=-3.2", out, err, nullptr));
  EXPECT_EQ(out, "got:lat=40.1&lon=-3.2");
  // In turn: a blank in the host, a CR LF that would smuggle in a header line, a scheme other than
  // http or https, no scheme, and an empty text. Both entry points have to refuse them.
  for (const char* bad : {"http://exa mple.com/", "http://127.0.0.1/a\r\nX-Evil: 1", "ftp://host/f",
                          "127.0.0.1/no-scheme", ""}) {
    EXPECT_FALSE(http.GetToMemory(bad, out, err, nullptr)) << bad;
    EXPECT_EQ(std::string(err.Text()).rfind("Error opening URL", 0), 0u) << bad;
    EXPECT_FALSE(http.HttpGet(bad, false, &out, nullptr, err)) << bad;
  }
}

TEST_F(HttpTest, ConnectionRefused) {
  int port = 0;
  {
    // Starting and ending a server yields a port that was free a moment ago and has no listener
    // now, so the connection is refused at once and not left to time out.
    ScriptServer gone;
    port = gone.port();
  }
  HttpConnection http;
  http.SetTimeouts(3000, 3000);
  DString out, err;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/len/10";
  EXPECT_FALSE(http.GetToMemory(url.c_str(), out, err, nullptr));
  EXPECT_EQ(err, "Error opening URL 12029 Verify your PC Internet connection.");
}

TEST_F(HttpTest, CredentialsNeedHttps) {
  HttpConnection http("pilot", "secret");
  DString out, err;
  // The connection holds a name and password but the address is plain http, so they stay unsent
  // and the server answers 401; the error says why.
  EXPECT_FALSE(http.GetToMemory(server_->Url("/auth").c_str(), out, err, nullptr));
  EXPECT_EQ(err, "Error autentification 401 (credentials are sent over https only)");
  // The password must not appear in an error text, which may end up on screen or in a log.
  EXPECT_EQ(std::string(err.Text()).find("secret"), std::string::npos);
}

TEST(HttpHeaders, Helpers) {
  // The blanks around "image/png" are part of the test: the value has to come back trimmed.
  const char* headers =
      "HTTP/1.1 200 OK\r\nContent-Type:  image/png \r\nContent-Length:1234\r\n"
      "Content-Disposition: attachment; filename=\"a b.png\"\r\n\r\n";
  EXPECT_EQ(HeaderContentLength(headers), 1234);
  // A header fragment without a status line is accepted, but the name must match in case, as the
  // next check shows.
  EXPECT_EQ(HeaderContentLength("Content-Length: 77\r\n"), 77);
  EXPECT_EQ(HeaderContentLength("content-length: 77\r\n"), -1);
  // A length beyond int does not wrap into a small one (2^32 + 1 is not 1).
  EXPECT_EQ(HeaderContentLength("Content-Length: 4294967297\r\n"), INT_MAX);
  std::string many;
  for (int i = 0; i < 40; ++i) many += "X-Filler: " + std::to_string(i) + "\r\n";
  // Only a limited number of leading lines is searched: behind 40 others, the length counts as not
  // given, which is -1.
  EXPECT_EQ(HeaderContentLength((many + "Content-Length: 5\r\n").c_str()), -1);
  EXPECT_EQ(HeaderContentType(headers), "image/png");
  EXPECT_EQ(HeaderContentType("Server: x\r\n"), "");
  EXPECT_EQ(HeaderFileName(headers), "a b.png");
  // Only a quoted file name is recognised; a bare one gives an empty text.
  EXPECT_EQ(HeaderFileName("Content-Disposition: attachment; filename=plain.txt\r\n"), "");
  // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would be
  // one character. The control bytes 0x01 and 0x7F are dropped from the name.
  EXPECT_EQ(SafeBaseName("a\x01" "b\x7f.txt"), "ab.txt");

  DString host, path;
  // The port stays with the host and the query with the path; the scheme is dropped. An address
  // without a path gets "/", so a request line can be built from it.
  HttpConnection::SplitUrl("http://tiles.example.org:8080/z/1/2.png?k=v", host, path);
  EXPECT_EQ(host, "tiles.example.org:8080");
  EXPECT_EQ(path, "/z/1/2.png?k=v");
  HttpConnection::SplitUrl("https://example.org", host, path);
  EXPECT_EQ(host, "example.org");
  EXPECT_EQ(path, "/");
}

// TLS under a CA made here: one server's certificate names 127.0.0.1 (an IP
// name, so no test waits on name look-ups), the other's only a name that is not
// this host's.
class HttpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = testenv::ScratchDir() + "tls/";
    ok_ = testenv::MakeTestCertificates(dir_);
    // The servers stay null when the certificates could not be made, and deleting null in the
    // teardown does nothing.
    if (!ok_) return;
    tls_ = new ScriptServer({"--cert", dir_ + "ip.pem", "--key", dir_ + "ip.key"});
    other_ = new ScriptServer({"--cert", dir_ + "other.pem", "--key", dir_ + "other.key"});
    plain_ = new ScriptServer();
  }
  static void TearDownTestSuite() {
    delete tls_;
    delete other_;
    delete plain_;
  }
  void SetUp() override {
    // Must come before the port checks: it ends SetUp while the server pointers may still be null.
    ASSERT_TRUE(ok_) << "openssl could not make the test certificates";
    ASSERT_GT(tls_->port(), 0) << "the TLS test server did not start: " << tls_->why();
    ASSERT_GT(other_->port(), 0) << "the TLS test server did not start: " << other_->why();
    ASSERT_GT(plain_->port(), 0) << "the test server did not start: " << plain_->why();
  }
  static std::string dir_;
  static bool ok_;
  static ScriptServer* tls_;
  static ScriptServer* other_;
  static ScriptServer* plain_;
};
std::string HttpsTest::dir_;
bool HttpsTest::ok_ = false;
ScriptServer* HttpsTest::tls_ = nullptr;
ScriptServer* HttpsTest::other_ = nullptr;
ScriptServer* HttpsTest::plain_ = nullptr;

TEST_F(HttpsTest, VerifiesPeerAndHostName) {
  DString out, err;
  {
    HttpConnection http;
    // From here on the test CA vouches for both servers, so the second request below can fail only
    // over the host name.
    http.SetCaBundle((dir_ + "ca.pem").c_str());
    ASSERT_TRUE(http.GetToMemory(tls_->Url("/len/4096", "https").c_str(), out, err,
                                 nullptr))
        << err.Text();
    EXPECT_TRUE(std::string(out.Text(), 4096) == Pattern(4096));
    // A certificate of the same CA that names another host.
    EXPECT_FALSE(http.GetToMemory(other_->Url("/len/10", "https").c_str(), out, err, nullptr));
    EXPECT_EQ(std::string(err.Text()).rfind("Error opening URL", 0), 0u);
  }
  {
    HttpConnection http;  // the system's CAs do not know the test CA
    EXPECT_FALSE(http.GetToMemory(tls_->Url("/len/10", "https").c_str(), out, err,
                                  nullptr));
    EXPECT_EQ(std::string(err.Text()).rfind("Error opening URL", 0), 0u);
    // And there is no fall-back to plain http.
    EXPECT_EQ(std::string(err.Text()).find("12029"), std::string::npos);
  }
}

TEST_F(HttpsTest, RedirectToPlainHttpIsRefused) {
  HttpConnection http;
  http.SetCaBundle((dir_ + "ca.pem").c_str());
  DString out, err;
  // The first redirect stays within https and is followed, which shows that it is the change to
  // http that is refused, not redirects as such.
  const std::string toHttps = tls_->Url("/len/7", "https");
  ASSERT_TRUE(http.GetToMemory(
      tls_->Url("/redirect?to=" + toHttps, "https").c_str(), out, err, nullptr))
      << err.Text();
  EXPECT_TRUE(std::string(out.Text(), 7) == Pattern(7));
  // This server is running and would answer the request, so the failure cannot come from an
  // unreachable target.
  const std::string toHttp = plain_->Url("/len/7");
  EXPECT_FALSE(http.GetToMemory(tls_->Url("/redirect?to=" + toHttp, "https").c_str(),
                                out, err, nullptr));
  EXPECT_EQ(std::string(err.Text()).rfind("Error opening URL", 0), 0u) << err.Text();
  EXPECT_NE(std::string(err.Text()).find("the server redirected to an unencrypted address; refused"), std::string::npos)
      << err.Text();
}

TEST_F(HttpsTest, CredentialsGoOverHttps) {
  // The same name and password as in CredentialsNeedHttps, now over a verified TLS connection:
  // here they are sent and the server lets them in.
  HttpConnection http("pilot", "secret");
  http.SetCaBundle((dir_ + "ca.pem").c_str());
  DString out, err;
  ASSERT_TRUE(
      http.GetToMemory(tls_->Url("/auth", "https").c_str(), out, err, nullptr))
      << err.Text();
  EXPECT_EQ(out, "welcome");
}

}  // namespace
