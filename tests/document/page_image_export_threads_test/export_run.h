// SPDX-License-Identifier: AGPL-3.0-or-later
// What the background export's tests share: the callbacks of one run as
// they came, a gate that holds a callback until the test opens it, the
// fixture and small page makers. Every wait here has a time limit, so a run
// that stops calling back fails its test instead of hanging it.
#ifndef TOVPDF_TESTS_DOCUMENT_EXPORT_RUN_H
#define TOVPDF_TESTS_DOCUMENT_EXPORT_RUN_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"

namespace exporttest {

using namespace std::chrono_literals;

// Collects the callbacks of one run.
struct Calls {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> pages;
  bool ended = false;
  int ends = 0;             // -1 callbacks
  int all = 0;              // every callback
  bool afterEnd = false;    // a callback began after a -1
  std::function<void(int)> onPage;  // runs inside the callback

  static void TOVPDF_CALL Callback(int32_t page, void* user) {
    auto* self = static_cast<Calls*>(user);
    {
      std::lock_guard<std::mutex> guard(self->mutex);
      if (self->ended) self->afterEnd = true;
    }
    if (self->onPage) self->onPage(page);
    std::lock_guard<std::mutex> guard(self->mutex);
    ++self->all;
    if (page == -1) {
      self->ended = true;
      ++self->ends;
    } else {
      self->pages.push_back(page);
    }
    self->changed.notify_all();
  }

  // True once the -1 has come, false when it did not within limit.
  bool WaitEnd(std::chrono::milliseconds limit = 20s) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, limit, [&] { return ended; });
  }
  // True once at least n pages have been reported (false after limit).
  bool WaitPages(size_t n, std::chrono::milliseconds limit = 20s) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, limit, [&] { return pages.size() >= n; });
  }
  // True when no callback at all comes within limit: the check that a run
  // that must have stopped stays stopped. A callback that comes ends the
  // wait at once (and the check fails).
  bool QuietFor(std::chrono::microseconds limit) {
    std::unique_lock<std::mutex> guard(mutex);
    const int before = all;
    return !changed.wait_for(guard, limit, [&] { return all != before; });
  }
  std::vector<int> Pages() {
    std::lock_guard<std::mutex> guard(mutex);
    return pages;
  }
  int Ends() {
    std::lock_guard<std::mutex> guard(mutex);
    return ends;
  }
  bool AfterEnd() {
    std::lock_guard<std::mutex> guard(mutex);
    return afterEnd;
  }
};

// A gate that a callback waits at until the test opens it: at most
// kGateLimit, so that a test that fails before it opens the gate lets the
// run go on to its end instead of holding it (and the test) for ever.
constexpr std::chrono::seconds kGateLimit(30);
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool reached = false;
  bool open = false;
  bool timedOut = false;

  void Wait() {
    std::unique_lock<std::mutex> guard(mutex);
    reached = true;
    changed.notify_all();
    if (!changed.wait_for(guard, kGateLimit, [&] { return open; })) timedOut = true;
  }
  bool WaitReached(std::chrono::milliseconds limit = 20s) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, limit, [&] { return reached; });
  }
  void Open() {
    std::lock_guard<std::mutex> guard(mutex);
    open = true;
    changed.notify_all();
  }
};

inline CpdfDocument* Open(const std::string& path) {
  CpdfDocument* doc = NewObject<CpdfDocument>(CTovpdfModule::Instance()->Engine());
  if (CpdfDocument::OpenGuarded(doc, tovtest::U16(path).c_str()) != 0) {
    doc->Release();
    return nullptr;
  }
  return doc;
}

inline std::vector<int> Range(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

inline const char* const kHighlight =
    "<< /Type /Annot /Subtype /Highlight /Rect [70 640 370 660] /C [1 1 0] "
    "/QuadPoints [72 658 368 658 72 642 368 642] >>";

// Pages of 200 x 200 points, each with a blue square whose middle is at
// (96, 96) of its 480-pixel image.
inline tovtest::DocSpec BlueSquarePages(int count) {
  tovtest::DocSpec spec;
  for (int i = 0; i < count; ++i) {
    tovtest::PageSpec p;
    p.width = 200, p.height = 200;
    p.content = tovtest::FilledRect(20, 20, 60, 60, 200, 0, 0, 1);
    spec.pages.push_back(p);
  }
  return spec;
}

// A file's last write set an hour back: a run that writes it again shows
// by a newer time, without waiting for the clock to move on.
inline std::filesystem::file_time_type SetBack(const std::string& path) {
  const auto earlier = std::filesystem::last_write_time(path) - std::chrono::hours(1);
  std::filesystem::last_write_time(path, earlier);
  return std::filesystem::last_write_time(path);
}

class PageImageExport : public ::testing::Test {
 protected:
  std::string Prefix() const { return dir_.path() + "/thumb-"; }
  std::string Name(int page, bool annotated = false) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", page);
    return Prefix() + digits + (annotated ? "A" : "") + ".png";
  }
  tovtest::TempDir dir_;
};

}  // namespace exporttest

#endif
