// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/oracles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/files.h"

namespace tovtest {

// Runs command-line tools through the shell and hands back their output or exit status. MutoolRun
// and QpdfJson quote their file arguments with ShellQuote and go through RunCapture, which drops
// standard error so that warnings do not mix with the captured text.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string RunCapture(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return out;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  // A shell ended by a signal has no exit status and counts as -1.
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

int RunQuiet(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MutoolRun(const std::string& script, const std::vector<std::string>& args, int* status) {
  char path[] = "/tmp/tovpdf-oracle-XXXXXX.js";
  // The 3 is the length of ".js", the ending mkstemps must leave alone.
  const int fd = mkstemps(path, 3);
  if (fd < 0) throw std::runtime_error("no temporary file");
  close(fd);
  WriteFile(path, script);
  std::string command = "mutool run " + ShellQuote(path);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  std::string out = RunCapture(command, status);
  std::remove(path);
  return out;
}

nlohmann::json QpdfJson(const std::string& path, const std::string& key, const std::string& password) {
  std::string command = "qpdf --json --json-key=" + key;
  if (!password.empty()) command += " --password=" + ShellQuote(password);
  command += " " + ShellQuote(path);
  int status = 0;
  const std::string out = RunCapture(command, &status);
  if (status != 0 && status != 3) return nullptr;  // 3: warnings
  // With exceptions switched off, output that is not JSON gives a discarded value instead of a
  // throw.
  return nlohmann::json::parse(out, nullptr, false);
}

bool HaveFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace tovtest
