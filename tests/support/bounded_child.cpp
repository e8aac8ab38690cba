// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/bounded_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace tovtest {

namespace {

// Polls instead of blocking in waitpid, so that the limit can be kept. A failed fork (negative
// pid) returns the default result: not in time, status -1.
ChildEnd WaitBounded(pid_t child, std::chrono::milliseconds limit) {
  ChildEnd end;
  if (child < 0) return end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    // Checked before the deadline, so the child is polled at least once even with a limit of zero.
    if (waitpid(child, &status, WNOHANG) == child) {
      end.inTime = true;
      end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return end;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGKILL);
  // Waits for the killed child so that it does not stay behind as a zombie.
  waitpid(child, &status, 0);
  return end;
}

void Redirect(const std::string& path, int fd) {
  const int to = open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (to >= 0) dup2(to, fd);
}

}  // namespace

ChildEnd RunBounded(const std::function<int()>& body, std::chrono::milliseconds limit) {
  const pid_t child = fork();
  // _exit skips the exit handlers and stream buffers copied from the parent, which would otherwise
  // run or be written twice.
  if (child == 0) _exit(body());
  return WaitBounded(child, limit);
}

ChildEnd RunProgramBounded(const std::string& program, const std::vector<std::string>& args,
                           std::chrono::milliseconds limit, const std::string& outPath,
                           const std::string& errPath) {
  // Built before the fork. The pointers borrow from program and args, which outlive the call, and
  // execv needs the null at the end.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    Redirect(outPath, 1);
    Redirect(errPath, 2);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; 127 is also what a shell reports for a command it cannot
    // find.
    _exit(127);
  }
  return WaitBounded(child, limit);
}

}  // namespace tovtest
