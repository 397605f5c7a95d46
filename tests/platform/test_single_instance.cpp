/*
 * Checks how a later program start hands its arguments to the first one over a Unix socket, and
 * when a start refuses to share. Each test makes a scratch runtime folder, lets InstanceFolder
 * make or check the private folder in it, and starts one or more SingleInstance objects on the
 * socket file "instance" there. The first start listens on a thread of its own, so what arrives is
 * collected under a lock and awaited before it is checked. Other helpers work on the socket
 * directly, to set up or send what an ordinary start would not.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "tests/common/test_env.h"
#include "tests/common/wait.h"

namespace {

using platform::SingleInstance;

// A fresh runtime folder per test, as the session manager makes it (0700).
std::string RuntimeDir(const std::string& name) {
  const std::string dir = testenv::ScratchDir() + "run-" + name;
  // mkdir fails on a folder that exists, so one left by an earlier run or loop round has to go
  // first.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(::mkdir(dir.c_str(), 0700), 0);
  return dir;
}

std::string InstanceFolderIn(const std::string& runtime) {
  std::string folder, error;
  EXPECT_TRUE(platform::InstanceFolder(runtime.c_str(), nullptr, folder, error)) << error;
  return folder;
}

// What the first start received, from its listener thread.
struct Received {
  // Guards lists, which the listener thread fills while the test thread counts.
  std::mutex mutex;
  std::vector<std::vector<std::string>> lists;
  // The returned function keeps a pointer to this object, so declare a Received before the
  // SingleInstance that uses it: it is then destroyed after it.
  SingleInstance::Receiver Receiver() {
    return [this](std::vector<std::string> a) {
      std::lock_guard<std::mutex> lock(mutex);
      lists.push_back(std::move(a));
    };
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return lists.size();
  }
};

// A socket file bound and left behind, as a start that crashed leaves it.
void LeaveSocket(const std::string& path, mode_t mode) {
  // Closing a bound Unix socket does not remove its file. The path stays behind with nothing
  // listening on it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ::close(fd);
  // Set after bind because the umask affects the mode bind gives the file. A failed ASSERT leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Sends raw bytes to the first start and gives its answer ("" when none).
std::string SendRaw(const std::string& path, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed
    // by the other end into an error, where SIGPIPE would end the whole test program.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  char c = 0;
  // Sending was shut down above, so the receiver sees the end of the message. This waits for one
  // answer byte; a close or a reset without one gives "".
  const ssize_t n = ::recv(fd, &c, 1, 0);
  ::close(fd);
  return n == 1 ? std::string(1, c) : std::string();
}

TEST(SingleInstance, ASecondStartHandsItsArgumentsToTheFirstAsData) {
  const std::string folder = InstanceFolderIn(RuntimeDir("handover"));
  Received got;
  SingleInstance first;
  ASSERT_EQ(first.Start(folder, {}, got.Receiver()), SingleInstance::Role::kFirst) << first.error();

  // Texts are bytes: spaces, an empty one, shell characters and invalid UTF-8
  // arrive as they were given.
  const std::vector<std::string> files = {"/data/a b.gpx", "", "; rm -rf ~", "\xFF\xFEname.trk"};
  SingleInstance second;
  EXPECT_EQ(second.Start(folder, files, nullptr), SingleInstance::Role::kHandedOver) << second.error();
  SingleInstance third;
  EXPECT_EQ(third.Start(folder, {}, nullptr), SingleInstance::Role::kHandedOver) << third.error();
  // Waits through the lock for both handovers. No start is sent after them, so the lists can then
  // be read without it.
  ASSERT_TRUE(testenv::WaitUntil([&] { return got.Count() == 2; }));
  // The second start has returned before the third begins, so its list comes first.
  EXPECT_EQ(got.lists[0], files);
  EXPECT_TRUE(got.lists[1].empty()) << "a start without arguments still brings the first forward";

  struct stat st{};
  // lstat does not follow links, so the mode checked belongs to the entry itself.
  ASSERT_EQ(::lstat((folder + "/instance").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  first.Stop();
  EXPECT_NE(::lstat((folder + "/instance").c_str(), &st), 0) << "the socket goes with the first start";
  // With the socket gone, the same folder serves a new first start.
  SingleInstance next;
  EXPECT_EQ(next.Start(folder, {}, nullptr), SingleInstance::Role::kFirst) << next.error();
}

TEST(SingleInstance, ASocketNoOneListensOnIsReplaced) {
  const std::string folder = InstanceFolderIn(RuntimeDir("stale"));
  // The mode is the one a live socket has, so only the missing listener tells the two apart.
  LeaveSocket(folder + "/instance", 0600);
  SingleInstance first;
  EXPECT_EQ(first.Start(folder, {}, nullptr), SingleInstance::Role::kFirst) << first.error();
}

// What is not the user's own private folder or socket is never used: the start
// runs on its own and says why.
TEST(SingleInstance, FoldersAndSocketsThatAreNotPrivateAreRefused) {
  std::string folder, error;
  const std::string open = RuntimeDir("open");
  ASSERT_TRUE(platform::InstanceFolder(open.c_str(), nullptr, folder, error)) << error;
  // The call above made the folder private. Opening it up afterwards makes the next call judge a
  // folder that already exists.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_FALSE(platform::InstanceFolder(open.c_str(), nullptr, folder, error));
  EXPECT_NE(error.find("0700"), std::string::npos) << error;

  const std::string linked = RuntimeDir("link");
  const std::string target = RuntimeDir("target");
  // The link has the name InstanceFolder uses inside the runtime folder, and its target is itself
  // 0700. Only being a link can cause the refusal.
  ASSERT_EQ(::symlink(target.c_str(), (linked + "/tarvolin").c_str()), 0);
  EXPECT_FALSE(platform::InstanceFolder(linked.c_str(), nullptr, folder, error)) << "a link to a private folder";

  struct Case {
    const char* what;
    bool socket;
    mode_t mode;
  } cases[] = {{"a socket open to others", true, 0666},
               {"a socket open to the group", true, 0660},
               {"a plain file in the socket's place", false, 0600}};
  // Each round gets an emptied runtime folder. The plain file has the accepted mode 0600, so there
  // the file type alone is wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string f = InstanceFolderIn(RuntimeDir("mode"));
    if (c.socket) {
      LeaveSocket(f + "/instance", c.mode);
    } else {
      std::ofstream((f + "/instance").c_str()) << "x";
      ASSERT_EQ(::chmod((f + "/instance").c_str(), c.mode), 0);
    }
    SingleInstance s;
    EXPECT_EQ(s.Start(f, {"x.gpx"}, nullptr), SingleInstance::Role::kAlone);
    EXPECT_NE(s.error().find("not the user's own socket"), std::string::npos) << s.error();
    EXPECT_TRUE(std::filesystem::exists(f + "/instance")) << "what is not ours is left alone";
  }
}

TEST(SingleInstance, WithoutARuntimeFolderThePrivateFolderGoesUnderTheTemporaryFolder) {
  const std::string tmp = RuntimeDir("tmp");
  std::string folder, error;
  // The cast gives the list one element type. A missing, an empty and a relative runtime folder
  // all fall back to the temporary one; the second and third rounds also show that a private
  // folder already there is accepted again.
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative/run"}) {
    ASSERT_TRUE(platform::InstanceFolder(runtime, tmp.c_str(), folder, error)) << error;
    // The user id in the name keeps users who share a temporary folder apart.
    EXPECT_EQ(folder, tmp + "/tarvolin-" + std::to_string(::geteuid()));
    struct stat st{};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST(SingleInstance, MessagesOutsideTheLimitsAreDropped) {
  using platform::DecodeArguments;
  using platform::EncodeArguments;
  // Starts filled to show that a good message replaces the contents and does not add to them.
  std::vector<std::string> out = {"kept"};
  const std::string good = EncodeArguments({"a", "bc"});
  ASSERT_TRUE(DecodeArguments(good, out));
  EXPECT_EQ(out, (std::vector<std::string>{"a", "bc"}));

  std::string many = EncodeArguments(std::vector<std::string>(platform::kMaxArguments + 1, "x"));
  std::string count_lies = good;
  // The count follows the four magic bytes. With 3 there, the decoder looks for a third argument
  // and runs out of bytes.
  count_lies[4] = 3;  // says three arguments, holds two
  // Apart from the empty one, each message breaks one rule. The last holds 20 times 4000 bytes,
  // 80000 bytes of text in all.
  struct Case {
    const char* what;
    std::string message;
  } cases[] = {
      {"empty", ""},
      {"other magic", "XXXX" + good.substr(4)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"bytes after the last argument", good + "z"},
      {"more arguments than allowed", many},
      {"an argument longer than allowed", EncodeArguments({std::string(platform::kMaxArgumentBytes + 1, 'a')})},
      {"a count that lies", count_lies},
      {"larger than a message may be", EncodeArguments(std::vector<std::string>(20, std::string(4000, 'a')))},
  };
  for (const Case& c : cases) {
    // Filled anew each round, so a decoder that cleared or partly filled the output before failing
    // would show.
    out = {"kept"};
    EXPECT_FALSE(DecodeArguments(c.message, out)) << c.what;
    EXPECT_EQ(out, std::vector<std::string>{"kept"}) << c.what;
  }

  // On the wire: a bad message gets no answer and reaches no one; the next
  // good one still does.
  const std::string folder = InstanceFolderIn(RuntimeDir("limits"));
  Received got;
  SingleInstance first;
  ASSERT_EQ(first.Start(folder, {}, got.Receiver()), SingleInstance::Role::kFirst) << first.error();
  EXPECT_EQ(SendRaw(folder + "/instance", std::string(platform::kMaxMessageBytes + 10, 'a')), "");
  EXPECT_EQ(SendRaw(folder + "/instance", good.substr(0, 9)), "");
  // "K" is the one-byte answer to an accepted message.
  EXPECT_EQ(SendRaw(folder + "/instance", good), "K");
  // A count of exactly one also shows that neither bad message, both sent earlier, reached the
  // receiver.
  ASSERT_TRUE(testenv::WaitUntil([&] { return got.Count() == 1; }));
  EXPECT_EQ(got.lists[0], (std::vector<std::string>{"a", "bc"}));
}

}  // namespace
