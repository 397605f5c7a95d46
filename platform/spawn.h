#pragma once
// Starting helper programs without a shell: every argument is passed as it
// stands, so no text can change what runs.
#include <string>
#include <vector>

namespace platform {

// Runs argv[0] (searched in PATH) with the given arguments and waits for it.
// True when it ran and exited; *exitCode holds its exit status. False when it
// could not be started (*err = the errno, ENOENT when not found) or was
// killed by a signal (*err = 0, *exitCode = -signal).
bool SpawnAndWait(const std::vector<std::string>& argv, int* exitCode, int* err);

// Whether a program of that name is found in PATH and executable.
bool ProgramInPath(const std::string& name);

}  // namespace platform
