// SPDX-License-Identifier: AGPL-3.0-or-later
// The preparation lets go of the document lock for a thread that wants it
// (the host, the export) instead of holding it for the whole interpretation
// of a long page, and prepares the page again afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "document/cpdf_document.h"
#include "tests/support/files.h"
#include "tests/support/module_document.h"
#include "tests/support/pdf_builder.h"

namespace {

// A page of 1,500 lines of text in small type: long to interpret.
std::string LongPages(int pages) {
  tovtest::DocSpec spec;
  for (int i = 0; i < pages; ++i) {
    tovtest::PageSpec page;
    for (int line = 0; line < 1500; ++line)
      page.content += tovtest::TextLine(20 + (line % 3) * 190, 10 + (line / 3) * 1.5, 792, 2,
                                        "line " + std::to_string(line) + " of a long page");
    spec.pages.push_back(page);
  }
  return tovtest::MakePdf(spec);
}

TEST(PreparationLock, LetsGoOfTheDocumentLockAndPreparesAgain) {
  tovtest::TempDir dir;
  const std::string path = dir.File("long.pdf");
  tovtest::WriteFile(path, LongPages(3));
  tovtest::OpenDoc doc(path);
  ASSERT_TRUE(doc.ok);
  // How long the interpretation of such a page takes here (the page load
  // holds the document lock for as long).
  const auto loadStart = std::chrono::steady_clock::now();
  ITovPage* other = doc->LoadPage(2);
  ASSERT_NE(other, nullptr);
  const auto interpretation = std::chrono::steady_clock::now() - loadStart;
  other->Release();

  tov::document::PagePreparation& prep = doc->Preparation();
  // Interpretation only (the recorded contents fit the budget, a drawing at
  // zoom 8 does not): the page is ready as soon as its interpretation ends.
  prep.SetBudget(2, 32 << 20);
  tov::document::PageView view;
  view.page = 0;
  view.zoom = 8.0f;
  ASSERT_TRUE(prep.SetView(doc->Access(), doc->GetPageCount(), view));
  // The thread is inside page 1's interpretation by now.
  std::this_thread::sleep_for(interpretation / 8);
  const auto lockStart = std::chrono::steady_clock::now();
  {
    cmmAutoLock guard(doc->DocumentLock());
    const auto waited = std::chrono::steady_clock::now() - lockStart;
    // Had the preparation kept the lock to the end of the page, this would
    // have waited for most of an interpretation, and the page would be ready.
    EXPECT_LT(waited, interpretation / 2);
    EXPECT_EQ(prep.StateOf(1), 0u);
  }
  ASSERT_TRUE(prep.WaitIdle(60000));
  EXPECT_EQ(prep.StateOf(1), tov::document::PagePreparation::kInterpreted);
  EXPECT_EQ(prep.StateOf(0), 0u);  // the page shown
  EXPECT_EQ(doc->DocumentLock().Count(), 0);
}

}  // namespace
