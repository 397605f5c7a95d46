// MD5 of a 500 MB file: our digest (reading the file in 1 MiB blocks) against
// the md5sum command on the same file. Prints the speed ratio md5sum / ours.
// The two digests are compared before timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/md5.h"

namespace {

const char kPath[] = "/tmp/tarvolin_bench_md5_500m.bin";
constexpr size_t kSize = 500u * 1000u * 1000u;
double g_ours = 0, g_md5sum = 0;

void MakeData() {
  FILE* f = std::fopen(kPath, "wb");
  if (!f) std::abort();
  std::vector<uint64_t> block(1 << 17);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t done = 0; done < kSize; done += block.size() * 8) {
    for (auto& w : block) {  // xorshift64: incompressible and quick to make
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    std::fwrite(block.data(), 1, std::min(block.size() * 8, kSize - done), f);
  }
  std::fclose(f);
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Our digest of the file, read in blocks of buf's size.
void OurDigest(std::vector<char>& buf, uint8_t (&d)[16]) {
  FILE* f = std::fopen(kPath, "rb");
  Md5Context ctx;
  Md5Init(&ctx);
  size_t n;
  while (f != nullptr && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0) Md5Update(&ctx, buf.data(), n);
  if (f != nullptr) std::fclose(f);
  Md5Final(d, &ctx);
}

// Ours and md5sum's digests of the file before timing: they must be equal.
bool SameDigest() {
  std::vector<char> buf(1 << 20);
  uint8_t d[16];
  OurDigest(buf, d);
  char ours[33];
  for (int i = 0; i < 16; ++i) std::snprintf(ours + 2 * i, 3, "%02x", d[i]);
  char ref[33] = "";
  if (FILE* p = popen((std::string("md5sum ") + kPath).c_str(), "r")) {
    if (std::fscanf(p, "%32s", ref) != 1) ref[0] = '\0';
    pclose(p);
  }
  const bool same = std::strcmp(ours, ref) == 0;
  std::fprintf(same ? stdout : stderr, "digests: ours %s, md5sum %s%s\n", ours, ref,
               same ? "" : ": they differ, not timed");
  return same;
}

void BM_Md5Ours(benchmark::State& state) {
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    uint8_t d[16];
    OurDigest(buf, d);
    benchmark::DoNotOptimize(d);
    const double s = Seconds(t0);
    if (g_ours == 0 || s < g_ours) g_ours = s;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_Md5sum(benchmark::State& state) {
  const std::string cmd = std::string("md5sum ") + kPath + " > /dev/null";
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("md5sum failed");
    const double s = Seconds(t0);
    if (g_md5sum == 0 || s < g_md5sum) g_md5sum = s;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_Md5Ours)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Md5sum)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  MakeData();
  if (!SameDigest()) {
    std::remove(kPath);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(kPath);
  if (g_ours > 0 && g_md5sum > 0)
    std::printf("MD5 500 MB: ours %.3f s, md5sum %.3f s, ratio md5sum/ours = %.2f\n", g_ours,
                g_md5sum, g_md5sum / g_ours);
  return 0;
}
