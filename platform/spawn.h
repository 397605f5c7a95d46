#pragma once
// Starting helper programs without a shell: every argument is passed as it
// stands, so no text can change what runs.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Runs argv[0] (searched in PATH) with the given arguments and waits for it.
// True when it ran and exited; *exitCode holds its exit status. False when it
// could not be started (*err = the errno, ENOENT when not found) or was
// killed by a signal (*err = 0, *exitCode = -signal).
bool SpawnAndWait(const std::vector<std::string>& argv, int* exitCode, int* err);

// Starts argv[0] (searched in PATH) as SpawnAndWait does, and returns at once:
// a thread of its own waits for the program, which may run for as long as it
// likes, and then calls `ended` on that thread with its exit status (-signal
// when a signal killed it). False when it could not be started (*err = the
// errno, ENOENT when not found); `ended` is then never called.
bool SpawnWatched(const std::vector<std::string>& argv, std::function<void(int exitCode)> ended, int* err);

// What a finished child process cost: its CPU time (user + system) and its
// peak resident memory, as the kernel accounts them (microsecond resolution).
struct ProcessUsage {
  double cpu_seconds = 0;
  long peak_kib = 0;
};

// As SpawnAndWait, with the child's standard output and error sent to
// /dev/null, and *usage filled when it exited (timing whole processes).
bool SpawnQuietMeasured(const std::vector<std::string>& argv, int* exitCode, int* err, ProcessUsage* usage);

// Whether a program of that name is found in PATH and executable.
bool ProgramInPath(const std::string& name);

}  // namespace platform
