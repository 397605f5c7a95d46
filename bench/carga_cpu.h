#pragma once
// Other work on the same cores: one process spinning at the ordinary priority
// (nice 0) on every core this process may use, as a build or a browser keeps a
// desktop busy. Started by Empieza, stopped (killed and reaped) by Para or at
// the end of the object's life.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

class CargaCpu {
 public:
  CargaCpu() = default;
  ~CargaCpu() { Para(); }
  CargaCpu(const CargaCpu&) = delete;
  CargaCpu& operator=(const CargaCpu&) = delete;

  // The cores this process may use (its affinity).
  static int Nucleos() {
    cpu_set_t s;
    return ::sched_getaffinity(0, sizeof s, &s) == 0 ? CPU_COUNT(&s) : 1;
  }

  // One spinning process per core this process may use; the number started.
  int Empieza() {
    Para();
    const pid_t padre = ::getpid();
    for (int i = Nucleos(); i > 0; --i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // Only a loop in the child (the parent's other threads held locks at the
        // fork), which ends with the parent however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != padre) ::_exit(0);
        ::setpriority(PRIO_PROCESS, 0, 0);
        for (;;) asm volatile("" ::: "memory");
      }
      if (pid < 0) {
        std::perror("bench: fork of a spinning process");
        break;
      }
      hijos_.push_back(pid);
    }
    return static_cast<int>(hijos_.size());
  }

  void Para() {
    for (const pid_t pid : hijos_) ::kill(pid, SIGKILL);
    for (const pid_t pid : hijos_) ::waitpid(pid, nullptr, 0);
    hijos_.clear();
  }

  // The 1-minute load average of the machine now.
  static double Carga() {
    double carga[1] = {0.0};
    return ::getloadavg(carga, 1) == 1 ? carga[0] : 0.0;
  }

 private:
  std::vector<pid_t> hijos_;
};

}  // namespace bench
