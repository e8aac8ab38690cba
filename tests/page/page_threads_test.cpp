// SPDX-License-Identifier: AGPL-3.0-or-later
// Pages against a second thread that works on the same engine document under
// the document lock, as the background page-image export does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "document/cpdf_document.h"
#include "engine/engine_call.h"
#include "module/tovpdf_module.h"
#include "page/cpdf_page.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/engine_worker.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"

namespace {

using namespace std::chrono_literals;

class PageThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    tovtest::DocSpec spec;
    for (int i = 0; i < 6; ++i) {
      tovtest::PageSpec page;
      page.content = tovtest::FilledRect(0, 0, 40, 40, 792, 1, 0, 0) +
                     tovtest::TextLine(72, 200, 792, 18, "Page " + std::to_string(i));
      spec.pages.push_back(page);
    }
    doc_ = static_cast<CpdfDocument*>(
        tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir_, "six.pdf", tovtest::MakePdf(spec)));
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    if (doc_ != nullptr) doc_->Release();
  }

  static bool TopLeftIsRed(ITovBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->GetPixels() == nullptr) return false;
    const uint8_t* p = bitmap->GetPixels() + (10 * bitmap->GetWidth() + 10) * 4;
    return p[0] == 0 && p[1] == 0 && p[2] == 255 && p[3] == 255;
  }

  tovtest::TempDir dir_;
  CpdfDocument* doc_ = nullptr;
};

// How long a holder keeps the document lock at most: well beyond every
// test's need, so that a test that fails before it lets go ends anyway.
constexpr auto kHoldLimit = 60s;

// Holds the document lock on another thread for as long as it lives.
class LockHolder {
 public:
  explicit LockHolder(CpdfDocument* doc)
      : thread_([this, doc] {
          cmmAutoLock guard(doc->DocumentLock());
          locked_.set_value();
          // Left at the latest after the limit, whatever the test does.
          unlock_.get_future().wait_for(kHoldLimit);
        }) {
    std::future<void> locked = locked_.get_future();
    tovtest::ReadyWithin(locked, 10s, "taking the document lock");
  }
  ~LockHolder() { Unlock(); }
  void Unlock() {
    if (!thread_.joinable()) return;
    unlock_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> locked_, unlock_;
  std::thread thread_;
};

TEST_F(PageThreads, RenderDrawsWithoutTheDocumentLockAndDestructionWaitsForIt) {
  ITovPage* page = doc_->LoadPage(0);
  ASSERT_NE(page, nullptr);

  // The contents list is the page's own: Render of a page without
  // annotations needs no document lock, also at a zoom that is drawn in bands.
  for (float zoom : {1.0f, 2.5f}) {
    LockHolder holder(doc_);
    auto rendering = std::async(std::launch::async, [&] { return page->Render(zoom, 1); });
    tovtest::ReadyWithin(rendering, 10s, "a render without annotations while the lock is held");
    ITovBitmap* bitmap = rendering.get();
    EXPECT_TRUE(TopLeftIsRed(bitmap)) << zoom;
    if (bitmap != nullptr) bitmap->Release();
  }

  // Annotations are objects of the engine document: their recording waits
  // for the lock, and the annotation shows once it got it.
  const std::vector<TovPoint> stroke = {{100, 300}, {150, 300}, {200, 300}, {250, 300}};
  const int32_t blue[] = {0, 0, 255};
  ASSERT_NE(page->GetAnnotManager()->AddInk(stroke.data(), 4, blue, 6), nullptr);
  {
    LockHolder holder(doc_);
    auto rendering = std::async(std::launch::async, [&] { return page->Render(1.0f, 1); });
    EXPECT_EQ(rendering.wait_for(100ms), std::future_status::timeout);
    holder.Unlock();
    tovtest::ReadyWithin(rendering, 10s, "the render after the lock was left");
    ITovBitmap* bitmap = rendering.get();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(TopLeftIsRed(bitmap));
    const uint8_t* p = bitmap->GetPixels() + (300 * bitmap->GetWidth() + 175) * 4;
    EXPECT_EQ(p[0], 255);  // blue first
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    bitmap->Release();
  }

  // The same for the release that destroys the page.
  std::promise<void> locked2, unlock2;
  std::thread holder2([&] {
    cmmAutoLock guard(doc_->DocumentLock());
    locked2.set_value();
    unlock2.get_future().wait_for(kHoldLimit);
  });
  std::future<void> taken2 = locked2.get_future();
  tovtest::ReadyWithin(taken2, 10s, "taking the document lock");
  auto releasing = std::async(std::launch::async, [&] { return page->Release(); });
  EXPECT_EQ(releasing.wait_for(100ms), std::future_status::timeout);
  unlock2.set_value();
  holder2.join();
  tovtest::ReadyWithin(releasing, 10s, "the release after the lock was left");
  EXPECT_EQ(releasing.get(), 0);
  EXPECT_EQ(doc_->DocumentLock().Count(), 0);
}

TEST_F(PageThreads, HostPagesWhileAWorkerRendersTheSameDocument) {
  // The worker: a clone of the engine context, each page loaded, drawn and
  // dropped under the document lock, like the page-image export.
  tovtest::EngineWorker worker(doc_, 6, 12);

  // The host: loads, renders and releases pages of the same document, also
  // the page the worker is on.
  int hostFailures = 0;
  for (int round = 0; round < 24; ++round) {
    ITovPage* page = doc_->LoadPage(round % 6);
    if (page == nullptr) {
      ++hostFailures;
      continue;
    }
    ITovBitmap* bitmap = page->Render(round % 2 == 0 ? 1.0f : 0.75f, 1);
    if (!TopLeftIsRed(bitmap)) ++hostFailures;
    if (bitmap != nullptr) bitmap->Release();
    page->Release();
  }
  worker.Stop();
  EXPECT_EQ(hostFailures, 0);
  EXPECT_EQ(worker.failures(), 0);
  EXPECT_GE(worker.pages(), 12);
  EXPECT_EQ(doc_->DocumentLock().Count(), 0);
}

}  // namespace
