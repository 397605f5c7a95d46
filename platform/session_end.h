#pragma once
// The end of the session under a running program: a termination signal (the
// desktop's end, kill, an interrupt) or the loss of the X display it shows its
// window on. Neither leaves anyone to answer a question, so the program saves
// what cannot wait and ends.
#include <functional>

namespace platform {

// Blocks SIGTERM, SIGHUP and SIGINT in the calling thread and in every thread it
// starts afterwards, so that only WatchTerminationSignals' thread takes them.
// Called first thing, before any thread is started.
void BlockTerminationSignals();

// Starts a thread that waits for one of the blocked signals and then calls
// `fn(signal)` on that thread, once. `fn` must only hand the end over to the UI
// thread (post a message) or end the process.
void WatchTerminationSignals(std::function<void(int signal)> fn);

// When the connection to the X display breaks, `fn` runs on the thread that met
// the break (the UI thread, inside the display library), and the process then
// ends with exit code 1 without returning to the library, which cannot go on.
// Only the X11 video driver is watched; a null `fn` clears the watch.
void OnDisplayLost(std::function<void()> fn);

}  // namespace platform
