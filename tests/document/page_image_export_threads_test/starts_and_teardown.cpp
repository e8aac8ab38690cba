// SPDX-License-Identifier: AGPL-3.0-or-later
// The background page-image export's starts and teardown: a start during a
// run, from the end callback, a release during a run from every thread and
// place, and many short runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/document/page_image_export_threads_test/export_run.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"

namespace exporttest {

using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

TEST_F(PageImageExport, StartDuringARunLeavesItRunning) {
  const std::string path = dir_.File("many.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(40));
  CpdfDocument* doc = Open(path);
  Calls first, second;
  std::atomic<bool> startedSecond{false};
  first.onPage = [&](int page) {
    if (page == 2 && !startedSecond.exchange(true))
      doc->StartPageImageExport(&Calls::Callback, &second, U16(Prefix()).c_str());
  };
  doc->StartPageImageExport(&Calls::Callback, &first, U16(Prefix()).c_str());
  ASSERT_TRUE(first.WaitEnd());
  EXPECT_EQ(first.Pages(), Range(40));
  // Once the release has returned nothing calls back: what the second
  // caller heard by then is all it ever hears.
  doc->Release();
  EXPECT_TRUE(second.Pages().empty());
  EXPECT_EQ(second.Ends(), 0);
}

TEST_F(PageImageExport, TeardownDuringARunStopsItAndNothingFollows) {
  const std::string path = dir_.File("many.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(200));
  CpdfDocument* doc = Open(path);
  Calls calls;
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  ASSERT_TRUE(calls.WaitPages(3));
  doc->Release();
  const size_t atRelease = calls.Pages().size();
  // The stopped run has ended with its -1 by the time Release returns.
  EXPECT_EQ(calls.Ends(), 1);
  EXPECT_TRUE(calls.QuietFor(100ms));
  EXPECT_EQ(calls.Pages().size(), atRelease);
  EXPECT_LT(atRelease, 200u);
  EXPECT_EQ(calls.Ends(), 1);
  EXPECT_FALSE(calls.AfterEnd());
}

TEST_F(PageImageExport, ReleasingTheDocumentFromACallbackIsSafe) {
  const std::string path = dir_.File("many.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(20));
  CpdfDocument* doc = Open(path);
  Calls calls;
  std::atomic<bool> released{false};
  calls.onPage = [&](int page) {
    if (page == 1) {
      doc->Release();
      released = true;
    }
  };
  doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
  // Page 1 is counted once its callback, and the release in it, returned.
  ASSERT_TRUE(calls.WaitPages(2));
  ASSERT_TRUE(released);
  EXPECT_TRUE(calls.QuietFor(100ms));
  EXPECT_EQ(calls.Pages(), (std::vector<int>{0, 1}));
  // The -1 came from inside the Release, within page 1's callback.
  EXPECT_EQ(calls.Ends(), 1);
}

// A start while a run is active changes nothing of it: the running run's
// images keep its prefix, its record stays, the prefix query answers its
// prefix, and the second caller hears nothing, not even -1. Both from inside
// the running run's callback (the worker's thread) and from the host's thread
// while the run is held inside a callback.
TEST_F(PageImageExport, StartDuringARunChangesNothingOfIt) {
  const int kPages = 40;
  const std::string path = dir_.File("forty.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(kPages, 100, 100));
  for (const bool fromCallback : {true, false}) {
    SCOPED_TRACE(fromCallback ? "from the callback" : "from the host's thread");
    const std::string a = dir_.File(std::string(fromCallback ? "cb" : "host") + "-a-");
    const std::string b = dir_.File(std::string(fromCallback ? "cb" : "host") + "-b-");
    auto name = [](const std::string& prefix, int page) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%06d", page);
      return prefix + digits + ".png";
    };
    CpdfDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Calls first, second;
    Gate gate;
    std::atomic<int32_t> secondResult{-7};
    first.onPage = [&](int page) {
      if (page != 2) return;
      if (fromCallback) {
        secondResult = doc->StartPageImageExport(&Calls::Callback, &second, U16(b).c_str());
      } else {
        gate.Wait();
      }
      // Pages 0 to 2 were recorded before the second start: still there.
      tovchar_t buf[256];
      EXPECT_EQ(doc->GetPageImagePath(0, buf, nullptr), 1);
      EXPECT_EQ(tovtest::U8(buf), name(a, 0));
    };
    ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &first, U16(a).c_str()), 1);
    if (!fromCallback) {
      ASSERT_TRUE(gate.WaitReached());
      secondResult = doc->StartPageImageExport(&Calls::Callback, &second, U16(b).c_str());
      gate.Open();
    }
    ASSERT_TRUE(first.WaitEnd());
    EXPECT_EQ(secondResult.load(), 1);
    EXPECT_EQ(first.Pages(), Range(kPages));
    EXPECT_EQ(first.Ends(), 1);
    tovchar_t buf[256];
    for (int i = 0; i < kPages; ++i) {
      EXPECT_TRUE(tovtest::FileExists(name(a, i))) << i;
      EXPECT_FALSE(tovtest::FileExists(name(b, i))) << i;
      ASSERT_EQ(doc->GetPageImagePath(i, buf, nullptr), 1) << i;
      EXPECT_EQ(tovtest::U8(buf), name(a, i));
    }
    tovchar_t prefix[260];
    ASSERT_EQ(doc->GetPageImagePrefix(prefix, 260), 1);
    EXPECT_EQ(tovtest::U8(prefix), a);
    // Nothing calls back once the release has returned.
    doc->Release();
    EXPECT_TRUE(second.Pages().empty());
    EXPECT_EQ(second.Ends(), 0);
    EXPECT_EQ(first.Ends(), 1);
  }
}

// A start from inside the -1 callback begins a new run: the run flag is
// back to 0 by then.
TEST_F(PageImageExport, StartFromTheEndCallbackBeginsANewRun) {
  const std::string path = dir_.File("three.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(3, 100, 100));
  CpdfDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  Calls first, second;
  std::atomic<int32_t> secondResult{-7};
  first.onPage = [&](int page) {
    if (page == -1)
      secondResult = doc->StartPageImageExport(&Calls::Callback, &second, U16(dir_.File("next-")).c_str());
  };
  doc->StartPageImageExport(&Calls::Callback, &first, U16(Prefix()).c_str());
  ASSERT_TRUE(first.WaitEnd());
  ASSERT_TRUE(second.WaitEnd());
  EXPECT_EQ(secondResult.load(), 1);
  EXPECT_EQ(second.Pages(), Range(3));
  EXPECT_TRUE(tovtest::FileExists(dir_.File("next-000002.png")));
  doc->Release();
  EXPECT_EQ(first.Ends(), 1);
  EXPECT_EQ(second.Ends(), 1);
}

// Release during a run: the run ends with exactly one -1, delivered before
// Release returns, and nothing follows it. The release comes from the host's
// thread while the worker renders, from the host's thread while the worker
// is inside a page callback, and from inside a page callback on the worker's
// thread.
TEST_F(PageImageExport, ReleaseDuringARunGetsOneEndBeforeItReturns) {
  const std::string path = dir_.File("many.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(200, 200, 200));
  enum class When { kWhileRendering, kWhileInCallback, kInsideCallback };
  for (const When when : {When::kWhileRendering, When::kWhileInCallback, When::kInsideCallback}) {
    SCOPED_TRACE(static_cast<int>(when));
    const std::string prefix = dir_.File("r" + std::to_string(static_cast<int>(when)) + "-");
    CpdfDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Calls calls;
    Gate gate;
    std::atomic<bool> released{false};
    std::atomic<int> endsAtReturn{-1};
    calls.onPage = [&](int page) {
      if (page != 2) return;
      if (when == When::kWhileInCallback) {
        gate.Wait();
        // Still inside page 2's callback while Release waits on the host's
        // thread: the document is still whole.
        tovchar_t buf[256];
        EXPECT_EQ(doc->GetPageImagePath(2, buf, nullptr), 1);
      } else if (when == When::kInsideCallback) {
        doc->Release();
        endsAtReturn = calls.Ends();
        released = true;
      }
    };
    ASSERT_EQ(doc->StartPageImageExport(&Calls::Callback, &calls, U16(prefix).c_str()), 1);
    switch (when) {
      case When::kWhileRendering:
        ASSERT_TRUE(calls.WaitPages(3));
        doc->Release();
        endsAtReturn = calls.Ends();
        break;
      case When::kWhileInCallback: {
        ASSERT_TRUE(gate.WaitReached());
        std::thread opener([&] {
          std::this_thread::sleep_for(30ms);
          gate.Open();
        });
        doc->Release();  // waits for the callback, then for the -1
        endsAtReturn = calls.Ends();
        opener.join();
        break;
      }
      case When::kInsideCallback: {
        // Page 2 is counted once its callback, and the release in it, returned.
        ASSERT_TRUE(calls.WaitPages(3));
        ASSERT_TRUE(released);
        break;
      }
    }
    EXPECT_EQ(endsAtReturn.load(), 1);
    const std::vector<int> atRelease = calls.Pages();
    EXPECT_TRUE(calls.QuietFor(50ms));
    EXPECT_EQ(calls.Ends(), 1);
    EXPECT_FALSE(calls.AfterEnd());
    EXPECT_EQ(calls.Pages(), atRelease);
    EXPECT_LT(atRelease.size(), 200u);
    // The pages reported are those before the stop, in order.
    EXPECT_EQ(atRelease, Range(static_cast<int>(atRelease.size())));
    if (when != When::kWhileRendering) {
      EXPECT_EQ(atRelease, Range(3));
    }
  }
}

TEST_F(PageImageExport, ManyStartCloseCycles) {
  const std::string path = dir_.File("cycles.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(6, 100, 100));
  for (int i = 0; i < 200; ++i) {
    CpdfDocument* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Calls calls;
    doc->StartPageImageExport(&Calls::Callback, &calls, U16(dir_.File("c" + std::to_string(i % 3) + "-")).c_str());
    if (i % 2 == 0) doc->StartPageImageExport(&Calls::Callback, &calls, U16(Prefix()).c_str());
    if (i % 5 == 0) std::this_thread::sleep_for(1ms);
    doc->Release();
    // Nothing reaches `calls` once the release has returned.
    const size_t seen = calls.Pages().size();
    EXPECT_TRUE(calls.QuietFor(std::chrono::microseconds(200)));
    EXPECT_EQ(calls.Pages().size(), seen);
  }
}

TEST_F(PageImageExport, ClosingWithoutExportIsImmediate) {
  const std::string path = dir_.File("one.pdf");
  WriteFile(path, tovtest::MakeBlankPdf(1));
  CpdfDocument* doc = Open(path);
  const auto start = std::chrono::steady_clock::now();
  doc->Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

}  // namespace exporttest
