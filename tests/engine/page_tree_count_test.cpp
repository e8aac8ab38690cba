// SPDX-License-Identifier: AGPL-3.0-or-later
// Counting the pages that a page tree holds, against the root's /Count: the
// count is lowered to what the tree lists, never raised, and the walk ends
// quickly on loops, shared nodes and trees too deep to be real.
#include "engine/page_tree_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"

namespace {

const std::string kPage = "<< /Type /Page /MediaBox [0 0 200 100] >>";

using tovtest::Ref;

// A document whose catalog is object 1 and whose page tree root is object 2,
// "<< /Type /Pages /Kids [...] /Count N >>" as given; `more` fills objects 3
// and up in order. A correct cross-reference table: nothing is repaired.
std::string TreePdf(const std::string& root, const std::vector<std::string>& more) {
  tovtest::PdfBuilder b;
  const int catalog = b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(root);
  for (const std::string& body : more) b.Add(body);
  return b.Build(catalog);
}

// A chain of `levels` nodes below the root, each holding one page and the
// next node (nodes are objects 3, 5, 7 ..., their pages 4, 6, 8 ...), every
// node counting 999 pages.
std::string ChainPdf(int levels) {
  std::vector<std::string> more;
  for (int i = 0; i < levels; ++i) {
    const int node = 3 + 2 * i;
    const std::string next = i + 1 < levels ? " " + Ref(node + 2) : "";
    more.push_back("<< /Type /Pages /Kids [" + Ref(node + 1) + next + "] /Count 999 >>");
    more.push_back(kPage);
  }
  return TreePdf("<< /Type /Pages /Kids [3 0 R] /Count 999 >>", more);
}

// `levels` nodes, each listing the next one twice and counting 1 page: the
// tree lists 2^levels pages through 2 * levels references.
std::string DoublingPdf(int levels, const std::string& rootCount) {
  std::vector<std::string> more;
  for (int i = 0; i < levels; ++i) {
    const int node = 3 + i;
    const std::string kid = i + 1 < levels ? Ref(node + 1) : Ref(3 + levels);
    more.push_back("<< /Type /Pages /Kids [" + kid + " " + kid + "] /Count 1 >>");
  }
  more.push_back(kPage);
  return TreePdf("<< /Type /Pages /Kids [3 0 R] /Count " + rootCount + " >>", more);
}

class PageTreeCount : public ::testing::Test {
 protected:
  CpdfDocument* Open(const std::string& bytes) {
    return static_cast<CpdfDocument*>(tovtest::OpenPdfBytes(
        CTovpdfModule::Instance(), dir_, "doc" + std::to_string(++files_) + ".pdf", bytes));
  }
  static int Held(CpdfDocument* doc) {
    cmmAutoLock guard(doc->DocumentLock());
    return tov::engine::HeldPageCount(CTovpdfModule::Instance()->Context(), doc->EngineDocument());
  }

  tovtest::TempDir dir_;
  int files_ = 0;
};

TEST_F(PageTreeCount, CountsWhatTheTreeListsAndLowersTheEnginesCountToIt) {
  const struct {
    const char* name;
    std::string bytes;
    int held;   // the pages the tree lists
    int pages;  // GetPageCount
  } cases[] = {
      {"flat, agreeing", TreePdf("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", {kPage, kPage, kPage}), 3,
       3},
      {"nested, agreeing",
       TreePdf("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>",
               {"<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 >>", "<< /Type /Pages /Kids [7 0 R 8 0 R] /Count 2 >>",
                kPage, kPage, kPage, kPage}),
       4, 4},
      // The engine's count is the root's, cut to 32 bits: 1,410,065,407.
      {"huge count, one page", TreePdf("<< /Type /Pages /Kids [3 0 R] /Count 9999999999 >>", {kPage}), 1, 1},
      {"huge counts on every level",
       TreePdf("<< /Type /Pages /Kids [3 0 R] /Count 9999999999 >>",
               {"<< /Type /Pages /Kids [4 0 R] /Count 9999999999 >>", kPage}),
       1, 1},
      {"a count above the kids", TreePdf("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 >>", {kPage, kPage}), 2, 2},
      // The engine loads no page beyond the root's count, and no reader
      // shows more: the count stays.
      {"a count below the kids", TreePdf("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 1 >>", {kPage, kPage, kPage}),
       3, 1},
      // A node listed by two parents holds its pages for each.
      {"a shared node",
       TreePdf("<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 9999999999 >>",
               {"<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>", kPage, kPage}),
       4, 4},
      // A node that lists the root below itself: the engine's lookup refuses
      // the loop, so it holds nothing.
      {"a loop back to the root",
       TreePdf("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9999999999 >>",
               {kPage, "<< /Type /Pages /Kids [2 0 R] /Count 7 >>"}),
       1, 1},
      // A node written in place whose /Kids is the array it stands in.
      {"a node in its own kids",
       TreePdf("<< /Type /Pages /Kids 3 0 R /Count 9999999999 >>", {"[<< /Kids 3 0 R /Count 5 >> 4 0 R]", kPage}), 1,
       1},
      // Without /Type, a dictionary with /Kids and no /MediaBox is a node, as
      // in the engine's lookup; one that refers to no object is a page there.
      {"untyped node and missing kid",
       TreePdf("<< /Type /Pages /Kids [3 0 R 99 0 R] /Count 9999999999 >>", {"<< /Kids [4 0 R 5 0 R] >>", kPage, kPage}),
       3, 3},
      // The nodes down to depth kMaxPageTreeDepth counted, one page each.
      {"deeper than a tree can be", ChainPdf(tov::engine::kMaxPageTreeDepth + 10), tov::engine::kMaxPageTreeDepth,
       tov::engine::kMaxPageTreeDepth},
      {"a chain within the depth", ChainPdf(20), 20, 20},
      // 2^40 pages through 41 objects: counted once per node, saturated.
      {"doubling to 2^40", DoublingPdf(40, "9999999999"), INT_MAX, 1410065407},
      {"doubling to 2^10", DoublingPdf(10, "9999999999"), 1024, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    CpdfDocument* doc = Open(c.bytes);
    ASSERT_NE(doc, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(Held(doc), c.held);
    EXPECT_EQ(doc->GetPageCount(), c.pages);
    doc->Release();
  }
}

TEST_F(PageTreeCount, NoTreeOrNoDocumentIsUnknown) {
  EXPECT_EQ(tov::engine::CheckedPageCount(CTovpdfModule::Instance()->Context(), nullptr, 7), 7);
  EXPECT_EQ(tov::engine::HeldPageCount(CTovpdfModule::Instance()->Context(), nullptr), -1);
}

}  // namespace
