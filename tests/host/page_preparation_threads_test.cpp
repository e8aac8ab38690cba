// SPDX-License-Identifier: AGPL-3.0-or-later
// The preparation's thread against the host's (tovpdf_prepare.h): the
// document released at any moment of the work, from the thread that set the
// view or another one; page turns with no pause for the preparation, beside
// the background export, drawing exactly what unprepared pages draw; jumps
// while a page is being interpreted. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_prepare.h"

namespace {

// Pages full of text (60 lines each), so that interpreting and drawing one
// takes long enough to be caught in the middle.
std::string DenseBook(int pages) {
  tovtest::DocSpec spec;
  for (int i = 0; i < pages; ++i) {
    tovtest::PageSpec page;
    for (int line = 0; line < 60; ++line)
      page.content += tovtest::TextLine(36, 30 + line * 12.5, 792, 10,
                                        "Page " + std::to_string(i + 1) + " line " + std::to_string(line) +
                                            ": the quick brown fox jumps over the lazy dog 0123456789");
    spec.pages.push_back(page);
  }
  return tovtest::MakePdf(spec);
}

std::vector<uint8_t> RenderBytes(ITovPage* page, float zoom) {
  std::vector<uint8_t> bytes;
  ITovBitmap* bitmap = page->Render(zoom, 1);
  EXPECT_NE(bitmap, nullptr);
  if (bitmap == nullptr) return bytes;
  const uint8_t* p = bitmap->GetPixels();
  bytes.assign(p, p + static_cast<size_t>(bitmap->GetWidth()) * bitmap->GetHeight() * 4);
  bitmap->Release();
  return bytes;
}

TovPageView View(int32_t page, float zoom) {
  return TovPageView{sizeof(TovPageView), page, zoom, 0, 0, TOV_VIEW_BGRA, 1};
}

class PreparationThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("dense.pdf");
    tovtest::WriteFile(path_, DenseBook(12));
  }
  tovtest::TempDir dir_;
  std::string path_;
};

// Released after 0 to about 6 ms of work: interpreting the next page,
// drawing it, interpreting the previous one, or idle. Half of the releases
// come from a thread other than the one that set the view.
TEST_F(PreparationThreads, ReleaseAtAnyMomentOfThePreparation) {
  ITovPagePreparer* prep = TovGetPagePreparer();
  for (int i = 0; i < 24; ++i) {
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path_);
    ASSERT_NE(doc, nullptr);
    const TovPageView view = View(i % 10, 2.0f);
    ASSERT_EQ(prep->SetView(doc, &view), TOV_DONE);
    const auto pause = std::chrono::microseconds(250 * i);
    if (i % 2 == 0) {
      std::this_thread::sleep_for(pause);
      doc->Release();
    } else {
      std::thread([doc, pause] {
        std::this_thread::sleep_for(pause);
        doc->Release();
      }).join();
    }
  }
}

// Reading forward without a pause, then with a short one, beside the
// background export: every turn draws what an unprepared document draws,
// whether the page was ready, half ready or not begun.
TEST_F(PreparationThreads, TurnsDuringThePreparationDrawTheUnpreparedBytes) {
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path_);
  ITovDocument* plain = tovtest::OpenPdfFile(TovGetModule(), path_);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(plain, nullptr);
  std::atomic<int> exported{0};
  const std::u16string prefix = tovtest::U16(dir_.File("thumb-"));
  ASSERT_EQ(doc->StartPageImageExport(
                [](int32_t page, void* user) {
                  if (page >= 0) static_cast<std::atomic<int>*>(user)->fetch_add(1);
                },
                &exported, reinterpret_cast<const tovchar_t*>(prefix.c_str())),
            1);
  ITovPagePreparer* prep = TovGetPagePreparer();
  const int32_t count = doc->GetPageCount();
  for (int round = 0; round < 2; ++round) {
    for (int32_t i = 0; i < count; ++i) {
      ITovPage* page = doc->LoadPage(i);
      ITovPage* fresh = plain->LoadPage(i);
      ASSERT_NE(page, nullptr);
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(RenderBytes(page, 1.5f), RenderBytes(fresh, 1.5f)) << "page " << i << " round " << round;
      const TovPageView view = View(i, 1.5f);
      ASSERT_EQ(prep->SetView(doc, &view), TOV_DONE);
      page->Release();
      fresh->Release();
      if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  plain->Release();
  doc->Release();
}

// Jumps, one after the other, while pages are being interpreted and drawn:
// each ends the work for the old view, and the last view's next page is
// drawn as an unprepared one.
TEST_F(PreparationThreads, JumpsDuringTheWorkCancelIt) {
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path_);
  ITovDocument* plain = tovtest::OpenPdfFile(TovGetModule(), path_);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(plain, nullptr);
  ITovPagePreparer* prep = TovGetPagePreparer();
  for (int i = 0; i < 40; ++i) {
    const TovPageView view = View((i * 7) % 11, 2.0f);
    ASSERT_EQ(prep->SetView(doc, &view), TOV_DONE);
    std::this_thread::sleep_for(std::chrono::microseconds(150 * (i % 5)));
  }
  const int32_t last = (39 * 7) % 11;
  uint32_t state = 0;
  ASSERT_EQ(prep->GetPreparedState(doc, last + 1, 20000, &state), TOV_DONE);
  EXPECT_EQ(state, TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
  for (int32_t p = 0; p < doc->GetPageCount(); ++p) {
    if (p == last + 1 || p == last - 1) continue;
    ASSERT_EQ(prep->GetPreparedState(doc, p, 0, &state), TOV_DONE);
    EXPECT_EQ(state, 0u) << p;
  }
  ITovPage* page = doc->LoadPage(last + 1);
  ITovPage* fresh = plain->LoadPage(last + 1);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(RenderBytes(page, 2.0f), RenderBytes(fresh, 2.0f));
  page->Release();
  fresh->Release();
  plain->Release();
  doc->Release();
}

}  // namespace
