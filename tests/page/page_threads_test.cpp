// Pages against a second thread that works on the same engine document under
// the document lock, as the background page-image export does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "document/cpdf_document.h"
#include "engine/engine_call.h"
#include "module/tovpdf_module.h"
#include "page/cpdf_page.h"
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

TEST_F(PageThreads, RenderAndDestructionWaitForTheDocumentLock) {
  ITovPage* page = doc_->LoadPage(0);
  ASSERT_NE(page, nullptr);

  // Another thread holds the document lock: Render waits until it lets go.
  std::promise<void> locked, unlock;
  std::thread holder([&] {
    cmmAutoLock guard(doc_->DocumentLock());
    locked.set_value();
    unlock.get_future().wait();
  });
  locked.get_future().wait();
  auto rendering = std::async(std::launch::async, [&] { return page->Render(1.0f, 1); });
  EXPECT_EQ(rendering.wait_for(100ms), std::future_status::timeout);
  unlock.set_value();
  holder.join();
  ITovBitmap* bitmap = rendering.get();
  EXPECT_TRUE(TopLeftIsRed(bitmap));
  bitmap->Release();

  // The same for the release that destroys the page.
  std::promise<void> locked2, unlock2;
  std::thread holder2([&] {
    cmmAutoLock guard(doc_->DocumentLock());
    locked2.set_value();
    unlock2.get_future().wait();
  });
  locked2.get_future().wait();
  auto releasing = std::async(std::launch::async, [&] { return page->Release(); });
  EXPECT_EQ(releasing.wait_for(100ms), std::future_status::timeout);
  unlock2.set_value();
  holder2.join();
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
