// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's messages reach the host's callback from the background
// export's worker too, while the host's thread changes the callback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"

namespace {

struct Seen {
  std::atomic<int> fromWorker{0};
  std::atomic<int> total{0};
  std::thread::id host;
};
Seen gSeen;

void TOVPDF_CALL Count(int32_t, const char*, void*) {
  ++gSeen.total;
  if (std::this_thread::get_id() != gSeen.host) ++gSeen.fromWorker;
}

struct Done {
  std::mutex mutex;
  std::condition_variable cv;
  bool ended = false;
};

void TOVPDF_CALL OnPage(int32_t page, void* user) {
  if (page >= 0) return;
  auto* d = static_cast<Done*>(user);
  std::lock_guard<std::mutex> guard(d->mutex);
  d->ended = true;
  d->cv.notify_all();
}

TEST(EngineMessagesThreads, ReachTheCallbackFromTheExportWorker) {
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  tovtest::PageSpec damaged;
  damaged.content = "0 0 1 rg 10 10 100 100 re f";
  damaged.damagedContent = true;  // the engine warns when it draws the page
  for (int i = 0; i < 6; ++i) spec.pages.push_back(damaged);
  gSeen.host = std::this_thread::get_id();
  ITovDocument* doc = tovtest::OpenPdfBytes(TovGetModule(), dir, "damaged.pdf", tovtest::MakePdf(spec));
  ASSERT_NE(doc, nullptr);
  TovSetMessageCallback(Count, nullptr);
  Done done;
  const std::u16string prefix = tovtest::U16(dir.File("page-"));
  ASSERT_EQ(doc->StartPageImageExport(OnPage, &done, prefix.c_str()), 1);
  // The host sets the callback again and again while the worker reports.
  for (int i = 0; i < 200; ++i) TovSetMessageCallback(Count, nullptr);
  {
    std::unique_lock<std::mutex> guard(done.mutex);
    ASSERT_TRUE(done.cv.wait_for(guard, std::chrono::seconds(20), [&] { return done.ended; }));
  }
  TovSetMessageCallback(nullptr, nullptr);
  doc->Release();
  EXPECT_GT(gSeen.fromWorker.load(), 0) << gSeen.total.load() << " messages in all";
}

}  // namespace
