// SPDX-License-Identifier: AGPL-3.0-or-later
// Waiting for another thread's work with a time limit inside a test.
#ifndef TOVPDF_TESTS_SUPPORT_BOUNDED_WAIT_H
#define TOVPDF_TESTS_SUPPORT_BOUNDED_WAIT_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace tovtest {

// Waits at most limit for future to be ready. When it still is not, the
// test program ends there and then (exit status 1) with a message that
// names what blocked: a test that went on would hang the run, since the
// thread that blocks can be neither stopped nor left (a std::async future
// even waits for its task in its destructor). ctest runs each test in a
// program of its own, so the one test fails.
template <class Future>
void ReadyWithin(Future& future, std::chrono::milliseconds limit, const char* what) {
  if (future.wait_for(limit) == std::future_status::ready) return;
  std::fprintf(stderr, "%s did not end within %lld ms: ending the test program\n", what,
               static_cast<long long>(limit.count()));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace tovtest

#endif
