// SPDX-License-Identifier: AGPL-3.0-or-later
// Running a piece of a test in a child process with a time limit: a call
// that blocks (on a pipe, a device, a lock) fails the test instead of
// hanging it.
#ifndef TOVPDF_TESTS_SUPPORT_BOUNDED_CHILD_H
#define TOVPDF_TESTS_SUPPORT_BOUNDED_CHILD_H

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tovtest {

// How a child ended.
struct ChildEnd {
  bool inTime = false;  // it ended before the limit (else it was killed)
  int status = -1;      // its exit status; -1 when killed or ended by a signal
};

// Runs body in a forked child (its result is the child's exit status) and
// waits at most limit for it; a child still running then is killed. The
// child shares nothing back but its status and the files it writes.
ChildEnd RunBounded(const std::function<int()>& body,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// Runs the program with its arguments (standard input from /dev/null,
// output to the files outPath and errPath when given, else discarded),
// waiting as RunBounded does.
ChildEnd RunProgramBounded(const std::string& program, const std::vector<std::string>& args,
                           std::chrono::milliseconds limit = std::chrono::milliseconds(1000),
                           const std::string& outPath = "", const std::string& errPath = "");

}  // namespace tovtest

#endif
