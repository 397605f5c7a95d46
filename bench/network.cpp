// HTTP download of 200 MB from a loopback server into a file: our client
// against the curl command line on the same URL. Prints the speed ratio
// curl / ours. Before timing, both downloads are compared byte for byte.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "services/http.h"

namespace {

// Times two ways of saving the same served body and compares their best runs. main starts the
// server first, because that sets g_url, which both downloads read. SameFiles then has to succeed
// before the benchmarks run, and these leave their shortest times in g_ours and g_curl for the
// closing ratio. Connections are handled one after another on a single detached thread.
constexpr long long kSize = 200LL * 1000 * 1000;
const char kOurs[] = "/tmp/tarvolin_bench_dl_ours.bin";
const char kCurl[] = "/tmp/tarvolin_bench_dl_curl.bin";
double g_ours = 0, g_curl = 0;
std::string g_url;

// Serves every connection with a 200 MB body until the process ends.
void Serve(int listener) {
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
  for (;;) {
    const int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) return;
    std::string req;
    char buf[4096];
    // A request may arrive in pieces, so reading goes on until the blank line that ends its
    // headers.
    while (req.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, static_cast<size_t>(n));
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Length: " + std::to_string(kSize) +
                             "\r\nConnection: close\r\n\r\n";
    ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
    // The last send is cut to what remains: after 190 full blocks of 1,048,576 bytes, 770,560 are
    // left. MSG_NOSIGNAL turns a client's early hang-up into a failed send instead of a SIGPIPE
    // that would end the process.
    for (long long sent = 0; sent < kSize;) {
      const size_t want = static_cast<size_t>(std::min<long long>(kSize - sent, block.size()));
      const ssize_t n = ::send(c, block.data(), want, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
    }
    ::close(c);
  }
}

void StartServer() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing leaves the port at 0, so the system picks a free one; getsockname reads it back for
  // the URL.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::listen(s, 4);
  g_url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/big.bin";
  // Listening has already begun, so a client that connects before the thread reaches accept waits
  // in the queue.
  std::thread(Serve, s).detach();
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DownloadOurs(benchmark::State& state) {
  for (auto _ : state) {
    HttpConnection http;
    DString err;
    const auto t0 = std::chrono::steady_clock::now();
    if (!http.GetToFile(g_url.c_str(), kOurs, err, nullptr, nullptr, nullptr))
      state.SkipWithError(err.Text());
    const double s = Seconds(t0);
    // Zero means no time yet; after that the minimum stays, so 0.30, 0.25 and 0.28 s leave 0.25.
    if (g_ours == 0 || s < g_ours) g_ours = s;
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_DownloadCurl(benchmark::State& state) {
  const std::string cmd = "curl -s -o " + std::string(kCurl) + " " + g_url;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // The measured time includes starting the shell and the curl process.
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    const double s = Seconds(t0);
    if (g_curl == 0 || s < g_curl) g_curl = s;
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

// Both sides' downloads before timing: the two files must hold the same bytes,
// all of them.
bool SameFiles() {
  HttpConnection http;
  DString err;
  const bool ours = http.GetToFile(g_url.c_str(), kOurs, err, nullptr, nullptr, nullptr);
  const bool curl = std::system(("curl -s -o " + std::string(kCurl) + " " + g_url).c_str()) == 0;
  long long n = 0;
  bool same = ours && curl;
  std::FILE* a = std::fopen(kOurs, "rb");
  std::FILE* b = std::fopen(kCurl, "rb");
  std::vector<char> x(1 << 20), y(1 << 20);
  // Both files are read in step, and a differing block length or content ends the loop. Two empty
  // reads together mark the end.
  while (same && a != nullptr && b != nullptr) {
    const size_t na = std::fread(x.data(), 1, x.size(), a), nb = std::fread(y.data(), 1, y.size(), b);
    same = na == nb && std::memcmp(x.data(), y.data(), na) == 0;
    n += static_cast<long long>(na);
    if (na == 0) break;
  }
  if (a != nullptr) std::fclose(a);
  if (b != nullptr) std::fclose(b);
  // The total catches two downloads cut short at the same point, which would otherwise compare
  // equal.
  same = same && n == kSize;
  std::fprintf(same ? stdout : stderr, "downloads compared: %lld bytes%s\n", n,
               same ? ", equal" : ": the files differ, not timed");
  return same;
}

// Real time is used because the server thread and the curl process work outside the benchmark
// thread's own processor time.
BENCHMARK(BM_DownloadOurs)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadCurl)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  StartServer();
  if (!SameFiles()) {
    std::remove(kOurs);
    std::remove(kCurl);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(kOurs);
  std::remove(kCurl);
  // A benchmark filter can leave either time at zero, and then no ratio is printed. With 0.25 s
  // for ours and 0.30 s for curl it is 1.20, so above 1 ours is faster.
  if (g_ours > 0 && g_curl > 0)
    std::printf("HTTP 200 MB to a file: ours %.3f s, curl %.3f s, ratio curl/ours = %.2f\n",
                g_ours, g_curl, g_curl / g_ours);
  return 0;
}
