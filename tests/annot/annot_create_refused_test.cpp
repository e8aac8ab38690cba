// SPDX-License-Identifier: AGPL-3.0-or-later
// Pages on which the engine cannot create an annotation: the page object is
// not a dictionary, or the page's /Annots is something other than an array.
// The engine's pdf_create_annot of this version drops an uninitialised
// pointer when its inner creation step fails, so these pages must be refused
// before the engine is asked (found by fuzzing: a page tree whose second kid
// is a missing object, which the engine loads as a page with a null object).
// Every creating operation gives null, and the page and PDF stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/annot/annot_fixture.h"

namespace {

using annottest::Bytes;
using annottest::Docs;
using annottest::InkRecord;
using annottest::PageRef;

const std::string kText = "BT /F1 24 Tf 72 700 Td (Marked text here) Tj ET";

// One page of text whose dictionary ends with `pageExtra` (e.g. an /Annots
// entry), and, with missingKid, a second kid in the page tree that refers to
// an object the file does not have.
std::string PdfWithPage(const std::string& pageExtra, bool missingKid) {
  tovtest::PdfBuilder b;
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int contents = b.AddStream("", kText);
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                         " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                         std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(contents) +
                         " 0 R " + pageExtra + " >>");
  std::string kids = std::to_string(page) + " 0 R";
  int count = 1;
  if (missingKid) {
    kids += " " + std::to_string(b.Reserve()) + " 0 R";  // never written: a free entry
    ++count;
  }
  b.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  return b.Build(catalog);
}

// Every creating slot of the manager on page: all give null, nothing changes.
void ExpectNothingCreated(CpdfDocument* doc, ITovPage* page) {
  ITovAnnotManager* m = page->GetAnnotManager();
  const int before = m->GetAll(nullptr, 0);
  const TovPoint stroke[] = {{80, 80}, {120, 90}, {160, 140}, {200, 120}};
  EXPECT_EQ(m->AddInk(stroke, 4, nullptr, 2), nullptr);
  const std::vector<uint32_t> record = InkRecord({{{80, 80}, {120, 90}, {160, 140}}});
  EXPECT_EQ(m->CreateFromRecord(record.data(), Bytes(record)), nullptr);

  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  ASSERT_NE(text, nullptr);
  const TovPoint a{60, 80}, b{400, 100};
  ITovStextQuadList* quads = nullptr;
  if (text->SelectText(&a, &b, &quads, nullptr, 0) == 1) {
    EXPECT_EQ(m->AddHighlight(quads, nullptr, 0), nullptr);
    EXPECT_EQ(m->AddUnderline(quads, nullptr, 0), nullptr);
    EXPECT_EQ(m->AddStrikeOut(quads, nullptr, 0), nullptr);
    quads->Release();
  }
  text->Release();
  EXPECT_EQ(m->GetAll(nullptr, 0), before);
  EXPECT_FALSE(doc->IsModified());
  // The page still draws.
  ITovBitmap* bitmap = page->Render(0.25f, 1);
  ASSERT_NE(bitmap, nullptr);
  bitmap->Release();
}

TEST(AnnotCreateRefused, PageWhoseObjectIsMissing) {
  Docs docs;
  CpdfDocument* doc = docs.OpenBytes(PdfWithPage("", true));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->GetPageCount(), 2);
  ITovPage* loaded = doc->LoadPage(1);
  if (loaded == nullptr) GTEST_SKIP() << "the engine no longer loads a missing page object";
  PageRef page(loaded);
  ExpectNothingCreated(doc, page.get());
  // The sound page of the same file still takes annotations.
  PageRef first(doc->LoadPage(0));
  const TovPoint stroke[] = {{80, 80}, {120, 90}, {160, 140}, {200, 120}};
  EXPECT_NE(first.manager()->AddInk(stroke, 4, nullptr, 2), nullptr);
}

TEST(AnnotCreateRefused, AnnotsThatAreNotAnArray) {
  const char* const cases[] = {
      "/Annots 5",                // a number
      "/Annots << /A 1 >>",       // a dictionary
      "/Annots (text)",           // a string
      "/Annots 999 0 R",          // a reference to an object the file lacks
  };
  for (const char* extra : cases) {
    SCOPED_TRACE(extra);
    Docs docs;
    CpdfDocument* doc = docs.OpenBytes(PdfWithPage(extra, false));
    ASSERT_NE(doc, nullptr);
    PageRef page(doc->LoadPage(0));
    ASSERT_NE(page.get(), nullptr);
    ExpectNothingCreated(doc, page.get());
  }
}

// A null /Annots is no entry at all (the engine's parser leaves it out): the
// page takes annotations as one without /Annots does.
TEST(AnnotCreateRefused, NullAnnotsIsNoEntry) {
  Docs docs;
  CpdfDocument* doc = docs.OpenBytes(PdfWithPage("/Annots null", false));
  PageRef page(doc->LoadPage(0));
  const TovPoint stroke[] = {{80, 80}, {120, 90}, {160, 140}, {200, 120}};
  EXPECT_NE(page.manager()->AddInk(stroke, 4, nullptr, 2), nullptr);
  EXPECT_EQ(annottest::PageAnnotsLength(page.get()), 1);
}

}  // namespace
