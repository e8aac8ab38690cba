// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/password.h"

#include <string.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tovpdf/exit_status.h"
#include "tovpdf/host.h"

namespace cli {

namespace {

// Holds the password options' values for the whole process and hands the password out as UTF-16.
// AddPasswordOptions binds the parser to the shared state, GivenPassword converts the chosen
// source on its first call, and ForgetPassword overwrites the stored text once the document is
// open. The order matters: GivenPassword must run after parsing and before ForgetPassword.
struct PasswordState {
  std::string text;  // --password
  std::string file;  // --password-file
  CLI::Option* textOption = nullptr;
  std::u16string wide;
  bool read = false;
};

// A function-local static, so the strings CLI11 refers to stay at one address until the process
// ends.
PasswordState& State() {
  static PasswordState state;
  return state;
}

void Wipe(std::string& s) {
  // explicit_bzero is not optimized away as a plain memset before clear could be. It runs first,
  // while size still gives the length to overwrite.
  if (!s.empty()) explicit_bzero(&s[0], s.size());
  s.clear();
}

void Wipe(std::u16string& s) {
  if (!s.empty()) explicit_bzero(&s[0], s.size() * sizeof(char16_t));
  s.clear();
}

// The first line of the file ("-": standard input), without its line end.
std::string ReadPasswordFile(const std::string& path) {
  FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (f == nullptr) Fail("the password file " + path + " cannot be read: " + std::strerror(errno));
  std::string line;
  line.reserve(1024);  // one buffer: no copies left behind by growth (most passwords)
  for (int c; (c = std::fgetc(f)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
  // Drops the carriage return of a file with Windows line ends, which would otherwise count as
  // part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (f != stdin) std::fclose(f);
  return line;
}

}  // namespace

void AddPasswordOptions(CLI::App* cmd) {
  PasswordState& s = State();
  CLI::Option* text =
      cmd->add_option("--password", s.text,
                      "the file's password (user or owner); other users may see it in the process list")
          ->type_name("PW");
  CLI::Option* file = cmd->add_option("--password-file", s.file,
                                      "read the password from the first line of FILE (-: standard input)")
                          ->type_name("FILE");
  // Makes the parser refuse a command line that gives both options.
  text->excludes(file);
  s.textOption = text;
}

const std::u16string& GivenPassword() {
  PasswordState& s = State();
  if (!s.read) {
    // Set once and not reset by ForgetPassword, so standard input is read one time only, and a
    // call after ForgetPassword returns an empty string.
    s.read = true;
    if (!s.file.empty()) {
      std::string line = ReadPasswordFile(s.file);
      s.wide = ToU16(line);
      Wipe(line);
    } else {
      s.wide = ToU16(s.text);
    }
  }
  // The reference is to the shared string, so ForgetPassword empties it for callers that still
  // hold it.
  return s.wide;
}

void ForgetPassword() {
  PasswordState& s = State();
  Wipe(s.text);
  Wipe(s.wide);
  // The option parser keeps the text it read as the option's result.
  if (s.textOption != nullptr)
    for (const std::string& r : s.textOption->results()) {
      std::string& result = const_cast<std::string&>(r);
      if (!result.empty()) explicit_bzero(&result[0], result.size());
    }
}

}  // namespace cli
