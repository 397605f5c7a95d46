// Mail hand-off: a stand-in mail program records the arguments it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services/mail.h"
#include "tests/common/test_env.h"

namespace {

// A mail program that writes its arguments, each ended by a zero byte, to
// `record` and exits with `code`.
std::string FakeMailer(const std::string& name, int code) {
  const std::string dir = testenv::ScratchDir();
  const std::string path = dir + name;
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it is made executable and run. The '>' empties the record on each run, so it holds the
  // arguments of the latest call.
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << path
                      << ".args'\nexit " << code << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// Splits at zero bytes because a mail body may itself contain line breaks. Bytes after the last
// zero are dropped, and a missing record gives an empty list.
std::vector<std::string> RecordedArgs(const std::string& mailer) {
  std::ifstream f(mailer + ".args", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string all = ss.str();
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

class MailTest : public ::testing::Test {
 protected:
  // The program set here outlives a single test, so it is put back even when an ASSERT ends the
  // test early.
  void TearDown() override { SetMailProgram("xdg-email"); }
};

TEST_F(MailTest, NoMailClient) {
  SetMailProgram("tarvolin-no-such-mailer");
  DString err;
  // The second pass starts with err already filled, so a message appended to the old one would
  // show.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(SendMapiMail("", "", "a@b.org", "s", "t", "", err));
    EXPECT_EQ(err, "Error: no mail client found (tarvolin-no-such-mailer is not installed)");
  }
}

// Every field is one argument as it stands: nothing reaches a shell.
TEST_F(MailTest, FieldsAreSeparateArguments) {
  const std::string mailer = FakeMailer("mailer_ok", 0);
  SetMailProgram(mailer.c_str());
  const std::string marker = testenv::ScratchDir() + "injected";
  // If a shell ever read this text, the separator or the substitution would create the marker
  // file.
  const std::string subject = "Track; touch " + marker + " $(touch " + marker + ") `id` \"q\"";
  const std::string body = "Line 1\nLine 2 with 'quotes' and \\ backslash\nTorre\xC3\xB3n \xD0\x96";
  const std::string attach = testenv::ScratchDir() + "my track.gpx";
  DString err;
  ASSERT_TRUE(SendMapiMail("me@example.org", "Me", "pilot@example.org", subject.c_str(),
                           body.c_str(), attach.c_str(), err))
      << err.Text();
  // Options come first and the recipient last, without an option name. The sender's address and
  // name are not passed on.
  const std::vector<std::string> expected = {"--utf8",   "--subject", subject,
                                             "--body",   body,        "--attach",
                                             attach,     "pilot@example.org"};
  EXPECT_EQ(RecordedArgs(mailer), expected);
  EXPECT_FALSE(std::filesystem::exists(marker));

  // An empty field leaves out its option altogether instead of passing an empty value.
  ASSERT_TRUE(SendMapiMail("", "", "", "", "", "", err));
  EXPECT_EQ(RecordedArgs(mailer), std::vector<std::string>{"--utf8"});
}

TEST_F(MailTest, RefusedFieldsAndClientFailure) {
  const std::string mailer = FakeMailer("mailer_fail", 4);
  SetMailProgram(mailer.c_str());
  DString err;
  // A recipient with a leading dash would be read by the mail program as an option, here one that
  // attaches a file.
  EXPECT_FALSE(SendMapiMail("", "", "--attach=/etc/shadow", "s", "t", "", err));
  EXPECT_EQ(err, "Error: the recipient address is not valid");
  EXPECT_FALSE(SendMapiMail("", "", "a@b.org", "s\r\nBcc: x@y", "t", "", err));
  // These fields are valid, so the script runs and its exit code 4 ends up in the message.
  EXPECT_FALSE(SendMapiMail("", "", "a@b.org", "s", "t", "", err));
  EXPECT_EQ(err, "Error in the mail client 4 (the action failed)");
}

}  // namespace
