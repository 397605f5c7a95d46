/*
 * Makes one process the listener on a socket file and lets later ones pass it their argument
 * lists. InstanceFolder gives the checked folder; Start connects there and sends the encoded list,
 * or binds the socket and starts the thread that runs Listen and Serve. Stop wakes that thread
 * through an eventfd and joins it before closing the descriptors it polls. The fields the thread
 * uses are set before it starts and reset after the join, which is why they need no lock.
 */
#include "platform/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/poll_wait.h"

namespace platform {

namespace {

// Four characters with no ending zero, so it must be used with an explicit length.
constexpr char kMagic[4] = {'T', 'V', 'I', '1'};
constexpr char kAccepted = 'K';
const char* const kSocketName = "/instance";

std::string ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Whether the folder is the user's own: a real folder, no group or other bits.
bool OwnPrivateFolder(const std::string& folder, std::string& error) {
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0) {
    error = ErrnoText(folder, errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder (a link or a file); it is not used";
    return false;
  }
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    error = folder + " is not the user's own folder of mode 0700; it is not used";
    return false;
  }
  return true;
}

// Whether an existing socket file is the user's own, mode 0600.
bool OwnSocket(const struct stat& st, const std::string& path, std::string& error) {
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0777) != 0600) {
    error = path + " is not the user's own socket of mode 0600; no hand-over";
    return false;
  }
  return true;
}

// The user id of the process at the other end of a connected UNIX socket.
bool PeerIsUser(int fd) {
  struct ucred cred{};
  socklen_t len = sizeof(cred);
  // The kernel recorded these credentials when the connection was set up; they are not data sent
  // by the peer.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return false;
  return cred.uid == ::geteuid();
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  // A length equal to the array is refused too, since the ending zero is copied along with the
  // path.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void PutU32(std::string& out, uint32_t v) {
  // Lowest byte first: 258 becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const std::string& in, size_t at) {
  uint32_t v = 0;
  // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
  // higher bytes. The caller must have checked that four bytes are there.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

// Reads until the peer ends its side, at most `limit` bytes, every wait bounded
// by the deadline. False on a time-out, an error, or more than the limit.
bool ReadToEnd(int fd, std::string& out, size_t limit, std::chrono::steady_clock::time_point deadline) {
  char buffer[4096];
  for (;;) {
    int err = 0;
    // Each wait gets what is left of one fixed deadline, so a peer that sends a byte now and then
    // cannot stretch the whole read.
    const int ready = WaitForDescriptor(fd, POLLIN, MsLeft(deadline), &err);
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // Tested before the append, so `out` never grows past the limit.
    if (out.size() + static_cast<size_t>(n) > limit) return false;
    out.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

bool InstanceFolder(const char* runtime_dir, const char* tmp_dir, std::string& folder, std::string& error) {
  std::string candidate;
  if (runtime_dir != nullptr && runtime_dir[0] == '/') {
    candidate = std::string(runtime_dir) + "/tarvolin";
  } else {
    const std::string base = tmp_dir != nullptr && tmp_dir[0] == '/' ? tmp_dir : "/tmp";
    candidate = base + "/tarvolin-" + std::to_string(::geteuid());
  }
  // EEXIST says only that something has this name, perhaps a file or a link. The check below
  // therefore decides for new and existing folders alike, and `folder` is set only once it passes.
  if (::mkdir(candidate.c_str(), 0700) != 0 && errno != EEXIST) {
    error = ErrnoText(candidate, errno);
    return false;
  }
  if (!OwnPrivateFolder(candidate, error)) return false;
  folder = candidate;
  return true;
}

bool InstanceFolder(std::string& folder, std::string& error) {
  return InstanceFolder(::getenv("XDG_RUNTIME_DIR"), ::getenv("TMPDIR"), folder, error);
}

// No limit is checked here: a list beyond the limits is turned down by DecodeArguments at the
// other end, and the sender's Start then returns kAlone. The list {"ab"} takes 4 + 4 + 4 + 2 = 14
// bytes.
std::string EncodeArguments(const std::vector<std::string>& arguments) {
  std::string out(kMagic, sizeof(kMagic));
  PutU32(out, static_cast<uint32_t>(arguments.size()));
  for (const std::string& a : arguments) {
    PutU32(out, static_cast<uint32_t>(a.size()));
    out += a;
  }
  return out;
}

bool DecodeArguments(const std::string& message, std::vector<std::string>& arguments) {
  // Eight bytes are the mark and the count, so the count can be read without a further check.
  if (message.size() < 8 || message.size() > kMaxMessageBytes || message.compare(0, 4, kMagic, 4) != 0) return false;
  const uint32_t count = GetU32(message, 4);
  if (count > kMaxArguments) return false;
  std::vector<std::string> read;
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    // `at` never passes the end, so this subtraction cannot wrap. The length is likewise compared
    // with what remains instead of being added to `at`.
    if (message.size() - at < 4) return false;
    const uint32_t length = GetU32(message, at);
    at += 4;
    if (length > kMaxArgumentBytes || message.size() - at < length) return false;
    read.emplace_back(message, at, length);
    at += length;
  }
  // Bytes after the last argument make the message invalid. `arguments` is changed only after the
  // whole message has been read.
  if (at != message.size()) return false;
  arguments = std::move(read);
  return true;
}

SingleInstance::Role SingleInstance::Start(const std::string& folder, const std::vector<std::string>& arguments,
                                           Receiver receiver) {
  path_ = folder + kSocketName;
  sockaddr_un address;
  if (!FillAddress(path_, address)) {
    error_ = path_ + ": the path is too long for a socket";
    return Role::kAlone;
  }
  const std::string message = EncodeArguments(arguments);
  // Twice: another start may bind between our look and our bind.
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0) {
      if (!OwnSocket(st, path_, error_)) return Role::kAlone;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        error_ = ErrnoText("socket", errno);
        return Role::kAlone;
      }
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        if (!PeerIsUser(fd)) {
          ::close(fd);
          error_ = path_ + " is served by another user; no hand-over";
          return Role::kAlone;
        }
        int err = 0;
        std::string answer;
        // The shutdown marks the end of the message, which ReadToEnd in the listener waits for;
        // without it both sides would wait until the time-out. With a limit of 1, a longer answer
        // counts as a failure.
        const bool sent = WriteAllWaiting(fd, message.data(), message.size(), kIdleMs, true, &err) &&
                          ::shutdown(fd, SHUT_WR) == 0 &&
                          ReadToEnd(fd, answer, 1, std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdleMs));
        ::close(fd);
        if (sent && answer.size() == 1 && answer[0] == kAccepted) return Role::kHandedOver;
        error_ = "the running program did not take the arguments";
        return Role::kAlone;
      }
      const int err = errno;
      ::close(fd);
      // ECONNREFUSED means that the socket file is there but nobody listens on it. After other
      // errors the file is left alone.
      if (err != ECONNREFUSED) {
        error_ = ErrnoText(path_, err);
        return Role::kAlone;
      }
      // Left by a start that ended without removing it.
      ::unlink(path_.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error_ = ErrnoText("socket", errno);
      return Role::kAlone;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      const int err = errno;
      ::close(fd);
      // Another start made the file after the lstat above. The second round then finds it and
      // tries to connect; a second collision ends the loop.
      if (err == EADDRINUSE) continue;
      error_ = ErrnoText(path_, err);
      return Role::kAlone;
    }
    // The umask shapes the mode bind gives the file, while OwnSocket in a later start demands
    // exactly 0600. Listening comes last, so no connection succeeds before the mode is set. The
    // lstat supplies the inode that Stop compares.
    if (::chmod(path_.c_str(), 0600) != 0 || ::lstat(path_.c_str(), &st) != 0 || ::listen(fd, 8) != 0) {
      error_ = ErrnoText(path_, errno);
      ::close(fd);
      ::unlink(path_.c_str());
      return Role::kAlone;
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
      error_ = ErrnoText("eventfd", errno);
      ::close(fd);
      ::unlink(path_.c_str());
      return Role::kAlone;
    }
    // Set only after the steps above have succeeded, so their failures clean up the local
    // descriptor and leave Stop nothing to do. The thread comes last because it reads these fields
    // at once.
    listener_ = fd;
    inode_ = st.st_ino;
    receiver_ = std::move(receiver);
    thread_ = std::thread([this] { Listen(); });
    return Role::kFirst;
  }
  error_ = path_ + " is taken by a start that does not answer";
  return Role::kAlone;
}

void SingleInstance::Listen() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // The wake-up is looked at before the listener, so a stop wins over a client that is waiting.
    if (n < 0 || (fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    // The client must be non-blocking, or a recv could outlast the deadline of ReadToEnd. A failed
    // accept is passed over and the loop goes on.
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client >= 0) Serve(client);
  }
}

// One hand-over; a peer of another user, or a message that is late, too large
// or malformed, is dropped without an answer.
void SingleInstance::Serve(int client) {
  std::string message;
  std::vector<std::string> arguments;
  // The order matters: the peer's user is checked before a byte is read.
  const bool taken = PeerIsUser(client) &&
                     ReadToEnd(client, message, kMaxMessageBytes,
                               std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdleMs)) &&
                     DecodeArguments(message, arguments);
  if (taken) {
    int err = 0;
    // The answer goes out before the receiver runs, so the other start need not wait for its work.
    // It means that the list was decoded, not that it was acted on; the receiver runs even if this
    // write fails.
    WriteAllWaiting(client, &kAccepted, 1, kIdleMs, true, &err);
  }
  ::close(client);
  // The next client waits until the receiver returns. The receiver must not call Stop, which would
  // make this thread join itself.
  if (taken && receiver_) receiver_(std::move(arguments));
}

void SingleInstance::Stop() {
  // The poll in Listen has no time-out, so the eventfd write is what ends it. Without a running
  // thread this part is skipped, which lets Stop be called again.
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof(one));
    thread_.join();
  }
  if (listener_ >= 0) {
    // Only our own socket file: a later first start may have replaced it.
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
    ::close(listener_);
    listener_ = -1;
  }
  if (wake_ >= 0) {
    ::close(wake_);
    wake_ = -1;
  }
}

}  // namespace platform
