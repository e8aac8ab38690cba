// SPDX-License-Identifier: AGPL-3.0-or-later
// Runs the command-line host as a process from the tests of tests/tools/.
#ifndef TOVPDF_TESTS_TOOLS_CLI_RUN_H
#define TOVPDF_TESTS_TOOLS_CLI_RUN_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"

namespace tovtest {

struct CliResult {
  int status = -1;  // the exit status, -1 when the process did not exit
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs "tovpdf ARGS" through the shell (args are shell words, quoted by the
// caller) with its output captured in files of dir; input, when given, is
// what the process reads on standard input.
inline CliResult RunCli(const TempDir& dir, const std::string& args, const std::string& input = "") {
  CliResult r;
#ifdef TOVPDF_TEST_CLI
  const std::string out = dir.path() + "/../" + "cli-out-" + std::to_string(::getpid());
  const std::string err = out + ".err";
  const std::string in = out + ".in";
  WriteFile(in, input);
  const std::string command = std::string("'") + TOVPDF_TEST_CLI + "' " + args + " <'" + in + "' >'" + out +
                              "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  std::remove(in.c_str());
#else
  (void)dir;
  (void)args;
  (void)input;
#endif
  return r;
}

}  // namespace tovtest

#endif
