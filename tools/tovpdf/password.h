// SPDX-License-Identifier: AGPL-3.0-or-later
// The password of the file a command opens: --password PW or
// --password-file FILE (its first line; "-" reads standard input), as qpdf
// takes them. A password on the command line is visible to other users of
// the machine in the process list; a file is not.
#ifndef TOVPDF_TOOLS_PASSWORD_H
#define TOVPDF_TOOLS_PASSWORD_H

#include <CLI/CLI.hpp>

#include <string>

namespace cli {

// Adds --password and --password-file to a command that opens a PDF.
void AddPasswordOptions(CLI::App* cmd);

// The password the command line gave as UTF-16 (empty when none); reads the
// password file on first use (status 1 when it cannot be read).
const std::u16string& GivenPassword();

// Overwrites every copy of the password this host made (and the option
// parser's): after the document is open it is needed no more.
void ForgetPassword();

}  // namespace cli

#endif
