// SPDX-License-Identifier: AGPL-3.0-or-later
// The background page-image export and the page operations: an operation is
// refused while a run is active, and afterwards every image shows its page
// (renamed to the page's new index), no file is deleted, and a new run draws
// only what has no image.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf_pages.h"

using tovtest::TempDir;

namespace {

// Pages of one colour each, so that an image shows which page it is.
std::string ColouredPages() {
  tovtest::DocSpec spec;
  const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  for (const auto& c : colours) {
    tovtest::PageSpec p;
    p.width = 200;
    p.height = 200;
    p.content = tovtest::FilledRect(0, 0, 200, 200, 200, c[0], c[1], c[2]);
    spec.pages.push_back(p);
  }
  return tovtest::MakePdf(spec);
}

struct ExportRun {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  bool holdFirst = false;  // the first page callback waits for release
  bool inFirst = false;
  bool released = false;
  std::vector<int32_t> pages;
};

void TOVPDF_CALL OnPage(int32_t page, void* data) {
  ExportRun* run = static_cast<ExportRun*>(data);
  std::unique_lock<std::mutex> lock(run->mutex);
  if (page < 0) {
    run->ended = true;
  } else {
    run->pages.push_back(page);
    if (run->holdFirst && run->pages.size() == 1) {
      run->inFirst = true;
      run->changed.notify_all();
      // Held until the test lets go, at most a minute (a test that failed
      // before that lets the run end instead of hanging).
      run->changed.wait_for(lock, std::chrono::seconds(60), [&] { return run->released; });
    }
  }
  run->changed.notify_all();
}

// True once the run has ended, false when it did not within 20 seconds.
bool WaitForEnd(ExportRun* run) {
  std::unique_lock<std::mutex> lock(run->mutex);
  return run->changed.wait_for(lock, std::chrono::seconds(20), [&] { return run->ended; });
}

std::string ImageName(const std::string& prefix, int index) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", index);
  return prefix + digits + ".png";
}

TEST(PageOperationsAndExport, RefusedWhileARunIsActiveThenImagesFollowTheirPages) {
  TempDir dir;
  const std::string path = dir.File("colours.pdf");
  tovtest::WriteFile(path, ColouredPages());
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ITovPageEditor* editor = TovGetPageEditor(doc);
  ASSERT_NE(editor, nullptr);
  const std::string prefix = dir.File("page-");
  const std::basic_string<tovchar_t> prefix16 = tovtest::U16(prefix);

  ExportRun first;
  first.holdFirst = true;
  ASSERT_EQ(doc->StartPageImageExport(OnPage, &first, prefix16.c_str()), 1);
  {
    std::unique_lock<std::mutex> lock(first.mutex);
    ASSERT_TRUE(first.changed.wait_for(lock, std::chrono::seconds(20), [&] { return first.inFirst; }));
  }
  EXPECT_EQ(editor->MovePage(0, 2), TOV_E_BUSY);
  {
    std::lock_guard<std::mutex> lock(first.mutex);
    first.released = true;
  }
  first.changed.notify_all();
  ASSERT_TRUE(WaitForEnd(&first));
  ASSERT_EQ(first.pages.size(), 4u);
  std::map<int, std::string> before;
  for (int i = 0; i < 4; ++i) before[i] = tovtest::ReadFile(ImageName(prefix, i));
  // A host's file where the fifth page's image will go.
  tovtest::WriteFile(ImageName(prefix, 4), "the host's own file");

  // Red, green, blue, yellow -> green, blue, red, yellow (a move) -> green,
  // red, yellow (blue deleted) -> new, green, red, yellow (an insert first)
  // -> new, green, red, yellow, yellow (a duplicate at the end).
  ASSERT_EQ(editor->MovePage(0, 2), TOV_DONE);
  ASSERT_EQ(editor->DeletePage(1), TOV_DONE);
  ASSERT_EQ(editor->InsertPage(-1, nullptr), TOV_DONE);
  ASSERT_EQ(editor->DuplicatePage(3, 0), TOV_DONE);
  EXPECT_FALSE(tovtest::FileExists(ImageName(prefix, 0)));
  EXPECT_EQ(tovtest::ReadFile(ImageName(prefix, 1)), before[1]);
  EXPECT_EQ(tovtest::ReadFile(ImageName(prefix, 2)), before[0]);
  EXPECT_EQ(tovtest::ReadFile(ImageName(prefix, 3)), before[3]);
  EXPECT_FALSE(tovtest::FileExists(ImageName(prefix, 4)));
  // Nothing deleted: the deleted page's image (under the index it had
  // then) and the host's file are aside.
  EXPECT_EQ(tovtest::ReadFile(ImageName(prefix, 1) + ".removed"), before[2]);
  EXPECT_EQ(tovtest::ReadFile(ImageName(prefix, 4) + ".removed"), "the host's own file");

  tovchar_t got[256];
  uint8_t annotated = 9;
  EXPECT_EQ(doc->GetPageImagePath(0, got, &annotated), 0);
  ASSERT_EQ(doc->GetPageImagePath(2, got, &annotated), 1);
  EXPECT_EQ(tovtest::U8(got), ImageName(prefix, 2));
  EXPECT_EQ(annotated, 0);
  EXPECT_EQ(doc->GetPageImagePath(4, got, &annotated), 0);

  // A new run finds the renamed images and draws the new page only.
  ExportRun second;
  ASSERT_EQ(doc->StartPageImageExport(OnPage, &second, prefix16.c_str()), 1);
  ASSERT_TRUE(WaitForEnd(&second));
  EXPECT_EQ(second.pages.size(), 5u);
  EXPECT_TRUE(tovtest::FileExists(ImageName(prefix, 0)));
  EXPECT_EQ(tovtest::ReadFile(ImageName(prefix, 4)), before[3]);
  EXPECT_EQ(tovtest::ReadFile(ImageName(prefix, 2)), before[0]);

  editor->Release();
  doc->Release();
}

}  // namespace
