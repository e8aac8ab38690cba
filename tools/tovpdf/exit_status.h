// SPDX-License-Identifier: AGPL-3.0-or-later
// How a command of the command-line host ends: its exit status and the
// failure that carries a message to main.
//
//   0  the command did its work
//   1  the work failed (a file that cannot be opened, read or written, a
//      page that cannot be loaded, an edit the module refused)
//   2  the command line is wrong (an unknown command or option, a missing or
//      malformed value, a number outside its range, a page the document
//      does not have)
//
// A failed command leaves every file it was given, and every file it would
// have written, as it was (see output_file.h).
#ifndef TOVPDF_TOOLS_EXIT_STATUS_H
#define TOVPDF_TOOLS_EXIT_STATUS_H

#include <stdexcept>
#include <string>

namespace cli {

enum ExitStatus : int {
  kExitOk = 0,
  kExitFailed = 1,
  kExitUsage = 2,
};

// Ends the command: main catches it, prints "tovpdf: " + what() on standard
// error and exits with status(). Thrown rather than exiting so that every
// module object on the way out is released (pages before their documents)
// and every unfinished output file is removed.
class CommandFailure : public std::runtime_error {
 public:
  CommandFailure(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

// The work failed: exit status 1.
[[noreturn]] void Fail(const std::string& message);
// The command line is wrong: exit status 2.
[[noreturn]] void UsageError(const std::string& message);

}  // namespace cli

#endif
