#pragma once
// The scripted HTTP(S) server tests/data/http_server.py (or another server
// script of tests/data that prints "PORT <n>" once it listens) as a child
// process on 127.0.0.1, for the tests of the network clients.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/test_env.h"

namespace testenv {

// The scripted server as a child process; stopped when the object goes.
class ScriptServer {
 public:
  explicit ScriptServer(std::vector<std::string> extra = {}, const std::string& name = "http_server.py") {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string script = testenv::FixtureDir() + name;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      std::vector<std::string> args = {"python3", script};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("python3", argv.data());
      static const char kNoPython[] = "ERROR python3 could not be run\n";
      (void)!::write(1, kNoPython, sizeof kNoPython - 1);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // Python starts in well under a second, but a loaded machine may take far longer.
    while (::poll(&p, 1, 60000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    if (line.rfind("PORT ", 0) == 0)
      port_ = std::stoi(line.substr(5));
    else
      why_ = line.empty() ? "it said nothing within 60 s" : line;
  }
  ~ScriptServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  // Why the server did not start (empty when it did).
  const std::string& why() const { return why_; }
  std::string Url(const std::string& path, const char* scheme = "http",
                  const char* host = "127.0.0.1") const {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string why_;
};

// The lines of a server's log file that begin with `prefix`, the prefix cut off.
inline std::vector<std::string> LogLines(const std::string& path, const char* prefix) {
  std::vector<std::string> out;
  std::ifstream f(path);
  for (std::string l; std::getline(f, l);)
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(std::string(prefix).size()));
  return out;
}

// A test CA made with openssl in `dir` (ca.pem) and two server certificates
// signed by it: ip.pem/ip.key names 127.0.0.1 (an IP name, so nothing waits on
// name look-ups), other.pem/other.key only a host name that is not this one.
inline bool MakeTestCertificates(const std::string& dir) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "ip.cnf") << "subjectAltName=IP:127.0.0.1\n";
  std::ofstream(dir + "other.cnf") << "subjectAltName=DNS:elsewhere.invalid\n";
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
  std::string cmd = "cd '" + dir + "' && openssl req -x509 " + ec +
                    "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Tarvolin Test CA'";
  for (const char* name : {"ip", "other"}) {
    const std::string n = name;
    cmd += " && openssl req " + ec + "-keyout " + n + ".key -out " + n + ".csr -subj '/CN=" + n +
           "' && openssl x509 -req -in " + n + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -out " +
           n + ".pem -days 2 -extfile " + n + ".cnf";
  }
  return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace testenv
