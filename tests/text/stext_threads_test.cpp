// SPDX-License-Identifier: AGPL-3.0-or-later
// Structured text against a second thread that works on the same engine
// document under the document lock, as the background page-image export does.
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

// Checks which structured-text calls wait for the document lock and which go ahead without it,
// then reads text while a worker uses the same document. The fixture builds a four-page PDF in a
// temporary folder and opens it afresh for each test. The first test steps through three rounds: a
// helper thread takes the lock, a call runs asynchronously, and whether it finishes before the
// unlock decides the result. The second test has no such steps and counts wrong or missing texts
// over many rounds instead.
class StextThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    tovtest::DocSpec spec;
    for (int i = 0; i < 4; ++i) {
      tovtest::PageSpec page;
      for (int line = 0; line < 20; ++line)
        page.content += tovtest::TextLine(72, 100 + 20.0 * line, 792, 12,
                                          "Page " + std::to_string(i) + " line " + std::to_string(line));
      spec.pages.push_back(page);
    }
    doc_ = static_cast<CpdfDocument*>(
        tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir_, "four.pdf", tovtest::MakePdf(spec)));
    ASSERT_NE(doc_, nullptr);
  }
  // Runs even when the assertion in SetUp fails, hence the null check. The document is released
  // here, before dir_ is destroyed.
  void TearDown() override {
    if (doc_ != nullptr) doc_->Release();
  }

  // Holds the document lock on another thread until the returned promise is set.
  std::thread HoldLock(std::promise<void>& locked, std::future<void> unlock) {
    return std::thread([this, &locked, unlock = std::move(unlock)]() mutable {
      cmmAutoLock guard(doc_->DocumentLock());
      locked.set_value();
      // Left at the latest after the limit, whatever the test does.
      unlock.wait_for(std::chrono::seconds(60));
    });
  }

  tovtest::TempDir dir_;
  CpdfDocument* doc_ = nullptr;
};

// A span of no height, x 60 to 300 at y 96. Lines are placed at 100, 120, 140 and so on, so it
// meets only the first.
const StextRect kFirstLine{60, 300, 96, 96};

TEST_F(StextThreads, ExtractionWaitsForTheDocumentLockSelectionDoesNot) {
  ITovPage* page = doc_->LoadPage(0);
  ASSERT_NE(page, nullptr);

  std::promise<void> locked, unlock;
  std::thread holder = HoldLock(locked, unlock.get_future());
  std::future<void> taken = locked.get_future();
  // Without this wait the calls below could take the lock before the holder does, and would not
  // block.
  tovtest::ReadyWithin(taken, 10s, "taking the document lock");
  auto making = std::async(std::launch::async, [&] { return page->CreateStructuredTextPage(); });
  auto copying = std::async(std::launch::async, [&] {
    tovchar_t buffer[64] = {};
    return page->CopySelectionText(&kFirstLine, buffer, 64);
  });
  EXPECT_EQ(making.wait_for(100ms), std::future_status::timeout);
  // One millisecond is enough, as this call was started before the 100 ms wait above.
  EXPECT_EQ(copying.wait_for(1ms), std::future_status::timeout);
  unlock.set_value();
  holder.join();
  tovtest::ReadyWithin(making, 10s, "making the structured text after the lock was left");
  tovtest::ReadyWithin(copying, 10s, "copying after the lock was left");
  ITovStructuredTextPage* text = making.get();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(copying.get(), 1);

  // Selecting and copying read only the structured text: they go ahead while
  // another thread holds the document lock.
  std::promise<void> locked2, unlock2;
  std::thread holder2 = HoldLock(locked2, unlock2.get_future());
  std::future<void> taken2 = locked2.get_future();
  tovtest::ReadyWithin(taken2, 10s, "taking the document lock");
  auto selecting = std::async(std::launch::async, [&] {
    const TovPoint a{60, 96}, b{300, 96};
    ITovStextQuadList* quads = nullptr;
    ITovAnnotList* marks = nullptr;
    const int32_t done = text->SelectText(&a, &b, &quads, &marks, 1);
    if (quads != nullptr) quads->Release();
    if (marks != nullptr) marks->Release();
    tovchar_t buffer[64] = {};
    return done == 1 && text->CopyText(&kFirstLine, buffer, 64) == 13 &&
           std::u16string(buffer) == u"Page 0 line 0";
  });
  // Taken before the unlock, since afterwards a call that had waited for the lock would finish
  // too. The 5 s stay well below the holder's 60 s limit.
  const bool finished = selecting.wait_for(5s) == std::future_status::ready;
  unlock2.set_value();
  holder2.join();
  EXPECT_TRUE(finished);
  tovtest::ReadyWithin(selecting, 10s, "selecting after the lock was left");
  EXPECT_TRUE(selecting.get());

  // Destruction drops the text under the lock.
  std::promise<void> locked3, unlock3;
  std::thread holder3 = HoldLock(locked3, unlock3.get_future());
  std::future<void> taken3 = locked3.get_future();
  tovtest::ReadyWithin(taken3, 10s, "taking the document lock");
  auto releasing = std::async(std::launch::async, [&] { return text->Release(); });
  EXPECT_EQ(releasing.wait_for(100ms), std::future_status::timeout);
  unlock3.set_value();
  holder3.join();
  tovtest::ReadyWithin(releasing, 10s, "the release after the lock was left");
  EXPECT_EQ(releasing.get(), 0);
  EXPECT_EQ(page->Release(), 0);
  EXPECT_EQ(doc_->DocumentLock().Count(), 0);
}

TEST_F(StextThreads, HostTextWhileAWorkerRendersTheSameDocument) {
  tovtest::EngineWorker worker(doc_, 4, 8);

  // Failures are counted, not asserted, so that the loop runs on and the worker is stopped before
  // the results are judged.
  int failures = 0;
  for (int round = 0; round < 24; ++round) {
    const int index = round % 4;
    ITovPage* page = doc_->LoadPage(index);
    if (page == nullptr) {
      ++failures;
      continue;
    }
    const std::u16string expected = u"Page " + std::u16string(1, u'0' + index) + u" line 0";
    tovchar_t buffer[64] = {};
    if (page->CopySelectionText(&kFirstLine, buffer, 64) != 1 || std::u16string(buffer) != expected)
      ++failures;
    ITovStructuredTextPage* text = page->CreateStructuredTextPage();
    if (text == nullptr) {
      ++failures;
    } else {
      // A fresh zeroed buffer: if nothing is copied, it compares as empty and not as the text read
      // before.
      tovchar_t copied[64] = {};
      text->CopyText(&kFirstLine, copied, 64);
      if (std::u16string(copied) != expected) ++failures;
      text->Release();
    }
    page->Release();
  }
  // Stopped before its failures are read and before TearDown releases the document it works on.
  worker.Stop();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(worker.failures(), 0);
}

}  // namespace
