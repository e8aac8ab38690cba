// SPDX-License-Identifier: AGPL-3.0-or-later
// Page loads on malformed page trees: a tree that loops back through a node
// written in place is refused instead of sending the engine's lookup round
// for ever, and every tree the engine's lookup gets through loads as before.
#include "engine/engine_page_load.h"

#include <gtest/gtest.h>

#include <string>

#include "document/cpdf_document.h"
#include "engine/engine_call.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"

namespace {

// A PDF of the given objects 3 and up (catalog 1, page tree root 2 with the
// given /Kids and /Count), without a cross-reference table: the engine
// rebuilds it.
std::string TreePdf(const std::string& kids, int count, const std::string& objects) {
  return "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids " + kids + " /Count " + std::to_string(count) + " >> endobj\n" +
         objects + "trailer << /Root 1 0 R >>\n%%EOF\n";
}

const std::string kPage = " << /Type /Page /MediaBox [0 0 200 100] >> endobj\n";

class EnginePageLoad : public ::testing::Test {
 protected:
  CpdfDocument* Open(const std::string& bytes) {
    return static_cast<CpdfDocument*>(tovtest::OpenPdfBytes(
        CTovpdfModule::Instance(), dir_, "doc" + std::to_string(++files_) + ".pdf", bytes));
  }
  // EngineLookupOfPageEnds on the document's engine document.
  static bool LookupEnds(CpdfDocument* doc, int index) {
    cmmAutoLock guard(doc->DocumentLock());
    fz_context* ctx = CTovpdfModule::Instance()->Context();
    bool ends = false;
    fz_document* engineDoc = doc->EngineDocument();
    EXPECT_EQ(EngineTry(ctx, [&] { ends = tov::engine::EngineLookupOfPageEnds(ctx, engineDoc, index); }), 0);
    return ends;
  }

  tovtest::TempDir dir_;
  int files_ = 0;
};

TEST_F(EnginePageLoad, TreesThatLoopThroughANodeWrittenInPlaceAreRefused) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      // A node whose /Kids is the array it stands in.
      {"node in its own kids", TreePdf("3 0 R", 1, "3 0 obj [ << /Kids 3 0 R /Count 1 >> ] endobj\n")},
      // The same one level down, behind an indirect node and a page.
      // A null where the page should be, under a node written in place: the
      // engine looks at the same node again and again.
      {"null kid", TreePdf("[<< /Type /Pages /Kids [null] /Count 1 >>]", 1, "")},
      {"behind a page", TreePdf("[4 0 R 5 0 R]", 2,
                                "3 0 obj [ << /Type /Pages /Kids 3 0 R /Count 9 >> ] endobj\n"
                                "4 0 obj" + kPage + "5 0 obj << /Type /Pages /Kids 3 0 R /Count 9 >> endobj\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CpdfDocument* doc = Open(c.bytes);
    ASSERT_NE(doc, nullptr);
    const int last = doc->GetPageCount() - 1;
    EXPECT_FALSE(LookupEnds(doc, last));
    EXPECT_EQ(doc->LoadPage(last), nullptr);  // refused at once, not a lookup that never ends
    doc->Release();
  }
}

TEST_F(EnginePageLoad, TreesTheEngineGetsThroughLoadAsBefore) {
  const struct {
    const char* name;
    std::string bytes;
    int pages;       // pages that load
    int failing;     // an index whose load fails (the engine reports it), or -1
  } cases[] = {
      {"flat", TreePdf("[3 0 R 4 0 R]", 2, "3 0 obj" + kPage + "4 0 obj" + kPage), 2, -1},
      {"nested", TreePdf("[3 0 R 5 0 R]", 3,
                         "3 0 obj << /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >> endobj\n"
                         "4 0 obj" + kPage + "5 0 obj" + kPage + "6 0 obj" + kPage), 3, -1},
      // Not allowed, but the engine's lookup ends: nodes and pages in place.
      {"direct nodes", TreePdf("[<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 50 50] >> 3 0 R] /Count 2 >>]",
                               2, "3 0 obj" + kPage), 2, -1},
      // An indirect loop: the engine's own test stops the lookup.
      {"indirect loop", TreePdf("[3 0 R]", 1, "3 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"), 0, 0},
      // A null where the page should be, under an indirect node: the same.
      {"null kid, indirect node", TreePdf("[3 0 R]", 1, "3 0 obj << /Type /Pages /Kids [null] /Count 1 >> endobj\n"),
       0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CpdfDocument* doc = Open(c.bytes);
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < c.pages; ++i) {
      EXPECT_TRUE(LookupEnds(doc, i)) << i;
      ITovPage* page = doc->LoadPage(i);
      EXPECT_NE(page, nullptr) << i;
      if (page != nullptr) page->Release();
    }
    if (c.failing >= 0) {
      EXPECT_TRUE(LookupEnds(doc, c.failing));
      EXPECT_EQ(doc->LoadPage(c.failing), nullptr);
    }
    doc->Release();
  }
}

}  // namespace
