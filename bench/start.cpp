// The program's start as a user meets it, timed from outside the program: from
// the program's exec to the first picture on the screen that is the painted
// map, the picture the window then keeps. A private Xvfb's screen is read back
// every 2 ms through shared memory (MIT-SHM, a fraction of a millisecond a
// read), so a figure is late by one read at most; each read is reduced to a
// hash, and once the screen has kept one picture of many colours (a map, not a
// flat fill) for a second and a half, the first read that showed that picture
// is the start. The time the window first showed anything (the splash, an
// empty frame) is printed beside it, and the processor time the program's
// threads had run by the map's read (the scheduler's count, which the other
// work on the machine changes far less than the time on the clock).
// One user folder for each load: its first start (a new user's: no settings, no
// caches; the language is set to English so no chooser asks) is printed apart,
// then N starts of that user, as every later start is, give the median and
// worst beside their aims: at most 150 ms on a quiet machine, 250 ms with a
// process spinning at nice 0 on every core the benchmark may use (started
// before the runs, stopped after). Beside them the program's minor page faults
// over a whole run (the kernel's count at its exit: mappings, relocations and
// first touches of fresh memory, most of a start's kernel time) against an aim
// of 1,280, half the 2,560 a start took before its libraries were trimmed, and
// the shared objects it had mapped once its picture settled. A miss is
// reported ("MISSED"), not failed.
// The program runs as a desktop user, who is not the superuser: run as root,
// the benchmark starts it as uid/gid 65534, its folders handed over to that
// user (libraries act otherwise for the superuser: the X library keeps no
// compose cache for it, which a user's first start writes and later starts
// read). Where that user cannot start the program or reach the private
// server, the program runs as root and the output says so.
//   bench_start [--program=PATH] [--runs=N] [--quiet] [--frames=FOLDER]
//     PATH  the program (the build tree's by default)
//     N     starts per load (11 by default)
//     --quiet  the quiet machine only
//     --frames=FOLDER  each picture a start shows written there as a PPM named
//              by the load, the start and its ms (a write delays the next read)
// Pin it as the other benchmarks: taskset -c 2-7 build/bench/bench/bench_start
#include <fcntl.h>
#include <grp.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bench/carga_cpu.h"
#include "tests/platform/xvfb.h"
// After the project's headers: the X headers define macros (None, Status...)
// that clash with names there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800, kHeight = 700;
constexpr auto kReadEvery = std::chrono::milliseconds(2);
// The picture is the start's last once it has stayed this long.
constexpr auto kSettled = std::chrono::milliseconds(1500);
// A start that shows no settled map in this time ends the benchmark.
constexpr auto kStartBound = std::chrono::seconds(30);
// A map, not a flat fill or an empty frame (as the program's start tests count).
constexpr size_t kMapColours = 200;
// Half the minor page faults of a start before its libraries were trimmed (2,560).
constexpr double kFaultsAim = 1280;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The screen of the private server, read back whole.
class ScreenReader {
 public:
  ScreenReader() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    const int s = DefaultScreen(display_);
    root_ = RootWindow(display_, s);
    if (!XShmQueryExtension(display_)) return;
    image_ = XShmCreateImage(display_, DefaultVisual(display_, s), DefaultDepth(display_, s), ZPixmap, nullptr, &shm_,
                             kWidth, kHeight);
    if (image_ == nullptr) return;
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * kHeight, IPC_CREAT | 0600);
    if (shm_.shmid < 0) return;
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    // Marked for removal at once: it goes with the last detach, however this ends.
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    attached_ = shm_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display_, &shm_);
  }
  ~ScreenReader() {
    if (attached_) XShmDetach(display_, &shm_);
    if (image_ != nullptr) {
      if (shm_.shmaddr != nullptr && shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  bool Usable() const { return attached_; }

  // Reads the screen; false when the server did not give it.
  bool Read() { return XShmGetImage(display_, root_, image_, 0, 0, AllPlanes) != 0; }

  // The last read's pixels reduced to one number (equal pictures, equal hashes).
  uint64_t Hash() const {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < kHeight; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image_->data + static_cast<size_t>(y) * image_->bytes_per_line);
      for (int x = 0; x < kWidth; ++x) h = (h ^ (row[x] & 0xFFFFFFu)) * 1099511628211ull;
    }
    return h;
  }

  // Writes the last read as a PPM picture.
  void Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image_->data + static_cast<size_t>(y) * image_->bytes_per_line);
      for (int x = 0; x < kWidth; ++x) {
        const char rgb[3] = {static_cast<char>(row[x] >> 16), static_cast<char>(row[x] >> 8), static_cast<char>(row[x])};
        out.write(rgb, 3);
      }
    }
  }

  // How many colours the last read has, counted up to `enough`.
  size_t Colours(size_t enough) const {
    std::unordered_set<uint32_t> seen;
    for (int y = 0; y < kHeight && seen.size() < enough; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image_->data + static_cast<size_t>(y) * image_->bytes_per_line);
      for (int x = 0; x < kWidth; ++x) seen.insert(row[x] & 0xFFFFFFu);
    }
    return seen.size();
  }

 private:
  Display* display_ = nullptr;
  Window root_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool attached_ = false;
};

// Where each picture a start shows is written (--frames), or empty.
std::string g_frames;

// One start's figures, in ms from the exec; negative when it failed.
struct Start {
  double window = -1, map = -1;
  double cpu = -1;       // the processor time the program's threads had run by the map's read
  double readEvery = 0;  // the mean time between two reads of the screen
  long faults = -1;      // the program's minor page faults over the whole run
  int objects = -1;      // the shared objects it had mapped once its picture settled
};

// The shared objects (files named *.so or *.so.N) a process has mapped.
int SharedObjects(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::unordered_set<std::string> files;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    const size_t so = path.find(".so");
    if (so != std::string::npos && (so + 3 == path.size() || path[so + 3] == '.' || path[so + 3] == '-'))
      files.insert(path);
  }
  return static_cast<int>(files.size());
}

// The processor time all threads of a process have run so far, in ms (the
// scheduler's own count, in ns: the tick-based counts are 10 ms steps).
double RunMs(pid_t pid) {
  double ns = 0;
  std::error_code e;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
    double run = 0;
    std::ifstream(task.path() / "schedstat") >> run;
    ns += run;
  }
  return ns / 1e6;
}

// The desktop user the program runs as when the benchmark runs as root.
constexpr uid_t kDesktopUser = 65534;
constexpr gid_t kDesktopGroup = 65534;
// Whether the program runs as that user (else as the benchmark's own user).
bool g_asDesktopUser = false;

// In a child about to run the program: becomes the desktop user when the
// program runs as one; false when the system refused.
bool BecomeTheDesktopUser() {
  return !g_asDesktopUser || (::setgroups(0, nullptr) == 0 && ::setresgid(kDesktopGroup, kDesktopGroup, kDesktopGroup) == 0 &&
                              ::setresuid(kDesktopUser, kDesktopUser, kDesktopUser) == 0);
}

// Hands a folder and everything in it to the desktop user.
void HandOver(const std::string& folder) {
  if (!g_asDesktopUser) return;
  ::chown(folder.c_str(), kDesktopUser, kDesktopGroup);
  std::error_code e;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder, e))
    ::lchown(f.path().c_str(), kDesktopUser, kDesktopGroup);
}

// Why the desktop user cannot run the program here (it cannot become that
// user, run the program or reach the private server), empty when it can.
std::string WhyNotAsDesktopUser(const std::string& program) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!BecomeTheDesktopUser()) ::_exit(1);
    if (::access(program.c_str(), X_OK) != 0) ::_exit(2);
    ::Display* x = XOpenDisplay(nullptr);
    ::_exit(x == nullptr ? 3 : 0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return "the trial could not be run";
  switch (WEXITSTATUS(status)) {
    case 0: return std::string();
    case 1: return "the system did not let the benchmark become that user";
    case 2: return "that user may not run " + program;
    case 3: return "that user cannot connect to the private X server";
    default: return "the trial failed";
  }
}

// A user's folders and settings: English (no language chooser), the plain picture path.
struct User {
  std::string root;
  explicit User(const std::string& folder) : root(folder) {
    for (const char* c : {"home", "config", "run"}) std::filesystem::create_directories(root + "/" + c);
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    std::ofstream(root + "/config/settings.txt") << "[General]\nnum_idioma=0\n[Windows]\nPantalla_Acelerada=0\n";
    HandOver(root);
  }
  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      for (const char* own : {"HOME=", "TARVOLIN_HOME=", "TARVOLIN_CONFIG_DIR=", "XDG_RUNTIME_DIR="})
        if (v.rfind(own, 0) == 0) goto skip;
      env.push_back(v);
    skip:;
    }
    env.push_back("HOME=" + root + "/home");
    env.push_back("TARVOLIN_HOME=" + root + "/home/tarvolin");
    env.push_back("TARVOLIN_CONFIG_DIR=" + root + "/config");
    env.push_back("XDG_RUNTIME_DIR=" + root + "/run");
    return env;
  }
};

// Starts the program as that user and times its start; the program is ended
// (SIGTERM, as a desktop's logout does) once its picture has settled.
Start TimeOneStart(ScreenReader& screen, const std::string& program, const User& user, const std::string& label,
                   std::string& why) {
  Start start;
  std::vector<std::string> env = user.Environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = user.root + "/out.txt";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // The screen before the start: what the window changes.
  if (!screen.Read()) {
    why = "the screen could not be read";
    return start;
  }
  const uint64_t before = screen.Hash();
  const Clock::time_point t0 = Clock::now();
  // A fork, not a spawn: the child becomes the desktop user before the exec.
  // It only calls what is safe after a fork; its exit codes say what failed.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(125);
    if (!BecomeTheDesktopUser()) ::_exit(126);
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  if (pid < 0) {
    why = "the program could not be started: " + std::string(std::strerror(errno));
    return start;
  }
  struct Read {
    double ms;
    uint64_t hash;
    double cpu;  // the program's processor time when the picture changed, else -1
  };
  std::vector<Read> reads;
  reads.reserve(16384);
  Clock::time_point next = t0, changed = t0;
  bool ended = false, settled = false;
  while (Clock::now() - t0 < kStartBound) {
    next += kReadEvery;
    std::this_thread::sleep_until(next);
    if (!screen.Read()) continue;
    const Clock::time_point t = Clock::now();  // the picture read was there by now
    const uint64_t h = screen.Hash();
    double cpu = -1;
    if (reads.empty() || reads.back().hash != h) {
      changed = t;
      cpu = RunMs(pid);
      if (!g_frames.empty()) screen.Save(g_frames + "/" + label + "-" + std::to_string(MsBetween(t0, t)) + ".ppm");
    }
    reads.push_back({MsBetween(t0, t), h, cpu});
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      ended = true;
      break;
    }
    if (h != before && t - changed >= kSettled && screen.Colours(kMapColours) >= kMapColours) {
      settled = true;
      break;
    }
  }
  // The program's own counts: its mappings while it still runs, its faults at its end.
  if (settled) start.objects = SharedObjects(pid);
  if (!ended) {
    kill(pid, SIGTERM);
    rusage usage{};
    if (::wait4(pid, nullptr, 0, &usage) == pid) start.faults = usage.ru_minflt;
  }
  if (!settled) {
    std::ifstream said(out);
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    why = std::string(ended ? "the program ended before its map settled" : "no settled map within the bound") +
          "; it said: " + text.substr(0, 400);
    return start;
  }
  const uint64_t last = reads.back().hash;
  for (const Read& r : reads) {
    if (start.window < 0 && r.hash != before) start.window = r.ms;
    if (r.hash == last) {
      start.map = r.ms;
      start.cpu = r.cpu;
      break;
    }
  }
  start.readEvery = reads.back().ms / static_cast<double>(reads.size());
  return start;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

struct Figures {
  double median = -1, worst = -1;
  double cpu = -1;  // the median processor time to the map
  double faults = -1;  // the median of the runs' minor page faults
  int objects = -1;    // the shared objects of the last run
  std::string load;
};

// A user's first start, then `runs` starts of that user; false when one failed.
bool TimeStarts(ScreenReader& screen, const std::string& program, const std::string& folder, int runs, const char* label,
                Figures& f) {
  const User user(folder);
  std::string why;
  const Start first = TimeOneStart(screen, program, user, std::string(label) + "-0", why);
  if (first.map < 0) {
    std::printf("%s, a new user's first start: %s\n", label, why.c_str());
    return false;
  }
  std::printf("%s, a new user's first start: window %.1f ms, painted map %.1f ms, processor %.1f ms (not counted: it "
              "writes the user's caches, the keyboard's compose table among them)\n",
              label, first.window, first.map, first.cpu);
  std::vector<double> maps, cpus, faults;
  for (int i = 1; i <= runs; ++i) {
    const Start s = TimeOneStart(screen, program, user, std::string(label) + "-" + std::to_string(i), why);
    if (s.map < 0) {
      std::printf("%s, start %d: %s\n", label, i, why.c_str());
      return false;
    }
    std::printf("%s, start %2d: window %6.1f ms, painted map %6.1f ms, processor %5.1f ms, %ld faults, %d shared "
                "objects (screen read every %.1f ms; load %s)\n",
                label, i, s.window, s.map, s.cpu, s.faults, s.objects, s.readEvery, Load().c_str());
    std::fflush(stdout);
    maps.push_back(s.map);
    cpus.push_back(s.cpu);
    faults.push_back(static_cast<double>(s.faults));
    f.objects = s.objects;
  }
  f.faults = Median(faults);
  f.median = Median(maps);
  f.worst = *std::max_element(maps.begin(), maps.end());
  f.cpu = Median(cpus);
  f.load = Load();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = TARVOLIN_PROGRAM;
  int runs = 11;
  bool quietOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--program=", 10) == 0)
      program = argv[i] + 10;
    else if (std::strncmp(argv[i], "--runs=", 7) == 0)
      runs = std::max(1, std::atoi(argv[i] + 7));
    else if (std::strncmp(argv[i], "--frames=", 9) == 0)
      g_frames = argv[i] + 9;
    else if (std::strcmp(argv[i], "--quiet") == 0)
      quietOnly = true;
    else {
      std::fprintf(stderr, "usage: bench_start [--program=PATH] [--runs=N] [--quiet] [--frames=FOLDER]\n");
      return 2;
    }
  }
  program = std::filesystem::absolute(program).string();
  guitest::XvfbServer server(kWidth, kHeight);
  if (!server.Running()) {
    std::fprintf(stderr, "bench_start: %s\n", server.Why().c_str());
    return 1;
  }
  ScreenReader screen;
  if (!screen.Usable()) {
    std::fprintf(stderr, "bench_start: the private server's screen cannot be read through shared memory\n");
    return 1;
  }
  char pattern[] = "/tmp/bench_start_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string folder = pattern;
  std::string as;
  if (::geteuid() != 0) {
    as = "the program runs as this user (uid " + std::to_string(::getuid()) + ")";
  } else {
    g_asDesktopUser = true;
    const std::string why = WhyNotAsDesktopUser(program);
    g_asDesktopUser = why.empty();
    as = why.empty() ? "the program runs as uid/gid 65534, a desktop user, not as the superuser this benchmark runs as"
                     : "the program runs as the superuser, which the X library keeps no compose cache for (not as "
                       "uid 65534: " + why + ")";
  }
  // The desktop user reaches its folders through this one.
  if (g_asDesktopUser) ::chmod(folder.c_str(), 0711);
  std::printf("%s: start to the painted map, %d starts per load on %d cores (load %s)\n%s\n", program.c_str(), runs,
              bench::CargaCpu::Nucleos(), Load().c_str(), as.c_str());
  Figures quiet, busy;
  bool ok = TimeStarts(screen, program, folder + "/quiet", runs, "quiet", quiet);
  int spinners = 0;
  if (ok && !quietOnly) {
    bench::CargaCpu carga;
    spinners = carga.Empieza();
    ok = TimeStarts(screen, program, folder + "/busy", runs, "busy", busy);
  }
  std::filesystem::remove_all(folder);
  if (!ok) return 1;
  std::printf("\nstart to the painted map (%d starts each)\n", runs);
  const auto line = [](const char* label, const Figures& f, double aim) {
    if (f.median < 0) return;
    std::printf("  %-5s median %6.1f ms, worst %6.1f ms, processor %5.1f ms (load %s); aim: median at most %.0f ms: %s\n",
                label, f.median, f.worst, f.cpu, f.load.c_str(), aim, f.median <= aim ? "holds" : "MISSED");
    std::printf("  %-5s %.0f minor page faults a run (median), %d shared objects mapped; aim: at most %.0f faults: %s\n",
                label, f.faults, f.objects, kFaultsAim, f.faults >= 0 && f.faults <= kFaultsAim ? "holds" : "MISSED");
  };
  line("quiet", quiet, 150);
  if (spinners > 0) std::printf("  busy: %d processes spinning at nice 0, one per core this benchmark may use\n", spinners);
  line("busy", busy, 250);
  return 0;
}
