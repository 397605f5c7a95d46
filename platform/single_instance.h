#pragma once
// One running program per user: the first start listens on a UNIX socket in a
// folder only the user can enter; a later start connects, hands its arguments
// over as data and ends. Nothing received is run: the receiver gets a list of
// texts.
//
// The folder is $XDG_RUNTIME_DIR/tarvolin, or, without a usable runtime
// folder, $TMPDIR/tarvolin-<uid> (else /tmp/tarvolin-<uid>). It is created with
// mode 0700; an existing one is used only when it is a real folder (no link)
// owned by the user with no group or other permission bits. The socket file
// in it must be a socket owned by the user with mode 0600. Both ends check the
// other's user with SO_PEERCRED.
//
// The hand-over: "TVI1", the argument count (32-bit little-endian), then each
// argument as its byte length (32-bit little-endian) and its bytes; the first
// start answers one byte, 'K' when it took them. At most kMaxArguments
// arguments of at most kMaxArgumentBytes each, kMaxMessageBytes in all; each
// read and write waits at most kIdleMs.
//
// Threads: the listener runs on its own thread and calls the receiver there;
// Stop (or the destructor) ends and joins it and removes the socket file.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

constexpr size_t kMaxArguments = 256;
constexpr size_t kMaxArgumentBytes = 4096;
constexpr size_t kMaxMessageBytes = 65536;
constexpr int kIdleMs = 2000;

// The instance folder for these values of XDG_RUNTIME_DIR and TMPDIR (null or
// empty: unset), created when missing. False, with the reason, when it cannot
// be made or is not the user's own 0700 folder.
bool InstanceFolder(const char* runtime_dir, const char* tmp_dir, std::string& folder, std::string& error);
// The same from the environment.
bool InstanceFolder(std::string& folder, std::string& error);

// The hand-over message of a list of arguments, and back. Parse is false for a
// message that is cut short, too large, or carries more than the limits.
std::string EncodeArguments(const std::vector<std::string>& arguments);
bool DecodeArguments(const std::string& message, std::vector<std::string>& arguments);

class SingleInstance {
 public:
  using Receiver = std::function<void(std::vector<std::string> arguments)>;
  enum class Role {
    kFirst,       // listening; later starts hand over to this one
    kHandedOver,  // another start of the user took the arguments: end now
    kAlone,       // no hand-over is possible (reason in error()): run on
  };

  SingleInstance() = default;
  ~SingleInstance() { Stop(); }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // In `folder` (from InstanceFolder): hands the arguments to a running first
  // start, or becomes the first start and calls `receiver` on the listener
  // thread with the arguments of each later start. A socket file no one
  // listens on any more is replaced.
  Role Start(const std::string& folder, const std::vector<std::string>& arguments, Receiver receiver);
  // Stops listening (joins the listener) and removes the socket file.
  void Stop();
  const std::string& error() const { return error_; }

 private:
  void Listen();
  void Serve(int client);

  std::string path_;
  std::string error_;
  Receiver receiver_;
  int listener_ = -1;
  int wake_ = -1;  // eventfd that tells the listener to end
  unsigned long long inode_ = 0;
  std::thread thread_;
};

}  // namespace platform
