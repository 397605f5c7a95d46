/*
 * Sends a message by running a mail program with the fields as arguments and turning its outcome
 * into an error text. SendMapiMail copies the program name under the lock, checks the fields,
 * builds the argument list and waits for the exit code. SetMailProgram may change the name
 * meanwhile; a call already past the copy keeps the old one.
 */
#include "services/mail.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/spawn.h"

namespace {

std::mutex g_program_lock;
std::string g_program = "xdg-email";


bool HasControl(const char* text) {
  // Read as unsigned, so that the bytes of UTF-8 characters, 0x80 and above, do not compare as
  // negative and count as controls. Null counts as empty.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p)
    if (*p < 0x20 || *p == 0x7f) return true;
  return false;
}

const char* ExitMeaning(int code) {
  switch (code) {
    case 1: return " (error in command line syntax)";
    case 2: return " (a file on the command line does not exist)";
    case 3: return " (a required tool could not be found)";
    case 4: return " (the action failed)";
    case 5: return " (no permission to read the attachment)";
    default: return "";
  }
}

}  // namespace

void SetMailProgram(const char* program) {
  std::lock_guard<std::mutex> lock(g_program_lock);
  g_program = program ? program : "";
}

bool SendMapiMail(const char*, const char*, const char* recipient, const char* subject,
                  const char* noteText, const char* attachment, DString& error) {
  std::string program;
  {
    // The lock covers only the copy, so that a running mail program does not block SetMailProgram.
    std::lock_guard<std::mutex> lock(g_program_lock);
    program = g_program;
  }
  if (!platform::ProgramInPath(program)) {
    error = "Error: no mail client found (";
    error += program.c_str();
    error += " is not installed)";
    return false;
  }
  const std::string to = recipient ? recipient : "";
  // An address must not pass for an option of the mail program.
  if (!to.empty() && (to[0] == '-' || HasControl(recipient))) {
    error = "Error: the recipient address is not valid";
    return false;
  }
  // The note text is not checked, as it may hold line breaks and tabs.
  if (HasControl(attachment) || HasControl(subject)) {
    error = "Error: the subject or the attachment path holds control characters";
    return false;
  }
  std::vector<std::string> argv = {program, "--utf8"};
  // Empty fields are left out together with their option. The recipient goes last, without an
  // option of its own.
  if (subject && *subject) argv.insert(argv.end(), {"--subject", std::string(subject)});
  if (noteText && *noteText) argv.insert(argv.end(), {"--body", std::string(noteText)});
  if (attachment && *attachment) argv.insert(argv.end(), {"--attach", std::string(attachment)});
  if (!to.empty()) argv.push_back(std::string(recipient));
  int exitCode = 0, err = 0;
  if (!platform::SpawnAndWait(argv, &exitCode, &err)) {
    error = "Error: the mail client could not be started";
    // With no system error, the exit code holds the negated signal number: -9 is reported as
    // signal 9.
    if (err == 0) {
      error += " (ended by signal ";
      error.AppendInt(-exitCode);
      error += ")";
    }
    return false;
  }
  if (exitCode != 0) {
    error = "Error in the mail client ";
    error.AppendInt(exitCode);
    error += ExitMeaning(exitCode);
    return false;
  }
  return true;
}
