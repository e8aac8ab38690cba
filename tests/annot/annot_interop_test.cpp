// SPDX-License-Identifier: AGPL-3.0-or-later
// Annotations made by the module, saved, and read by other PDF readers:
// Poppler draws them, qpdf finds the file sound, and the module reopening
// the file lists the same annotations with the same ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annot/cpdf_ink_annot.h"
#include "tests/annot/annot_fixture.h"
#include "tests/support/oracles.h"
#include "tests/support/page_annots.h"
#include "tests/support/poppler.h"
#include "text/cpdf_stext_quads_list.h"

namespace {

using annottest::Docs;
using annottest::PageRef;

// Puts one ink stroke and three text marks on the second page of a blank document, saves it, and
// checks the file from outside and inside. The ids are noted before saving; qpdf then checks the
// file, Poppler's picture is searched for each mark's colour, and the reopened document must list
// the same types and ids in the same order. The document is closed before the checks, so they see
// only what reached the file.
std::vector<uint64_t> IdsOf(CpdfPage* page) {
  std::vector<uint64_t> ids;
  for (ITovAnnot* a : tovtest::ListedAnnots(page)) ids.push_back(page->GetAnnotManager()->GetId(a));
  return ids;
}

std::vector<int32_t> TypesOf(CpdfPage* page) {
  std::vector<int32_t> types;
  for (ITovAnnot* a : tovtest::ListedAnnots(page)) types.push_back(a->GetType());
  return types;
}

// Marks a single rectangle, given as left, right, top, bottom. A kind other than the three handled
// here gives null, as does a manager call that fails.
ITovStextAnnot* Mark(ITovAnnotManager* m, int kind, StextRect r, const int32_t* colour) {
  CpdfStextQuadsList* quads = CpdfStextQuadsList::Create();
  quads->Append(r);
  ITovStextAnnot* mark = nullptr;
  if (kind == TOV_ANNOT_HIGHLIGHT) mark = m->AddHighlight(quads, colour, 3);
  if (kind == TOV_ANNOT_UNDERLINE) mark = m->AddUnderline(quads, colour, 3);
  if (kind == TOV_ANNOT_STRIKEOUT) mark = m->AddStrikeOut(quads, colour, 3);
  // Drops the reference from Create, whether or not a mark was made.
  quads->Release();
  return mark;
}

TEST(AnnotInterop, SavedMarksRenderInPopplerAndReopenWithTheirIds) {
  Docs docs;
  std::string path;
  CpdfDocument* doc = docs.OpenBytes(annottest::BlankPdf(2, 300, 300), &path);
  std::vector<uint64_t> ids;
  {
    // The inner scope releases the page before the document is closed, as Close requires.
    PageRef page(doc->LoadPage(1));
    ITovAnnotManager* m = page.manager();
    const int32_t red[] = {255, 0, 0};
    const int32_t blue[] = {0, 0, 255};
    const int32_t green[] = {0, 160, 0};
    std::vector<TovPoint> stroke;
    // 41 points in steps of 6.5 run from x = 20 to 20 + 6.5 * 40 = 280, all at y = 40.
    for (int i = 0; i <= 40; ++i) stroke.push_back(TovPoint{20.0f + 6.5f * i, 40.0f});
    ASSERT_NE(m->AddInk(stroke.data(), static_cast<int32_t>(stroke.size()), red, 6), nullptr);
    // With a null colour the highlight takes its default, the yellow looked for below as 255, 229,
    // 0.
    ASSERT_NE(Mark(m, TOV_ANNOT_HIGHLIGHT, {20, 280, 90, 110}, nullptr), nullptr);
    ASSERT_NE(Mark(m, TOV_ANNOT_UNDERLINE, {20, 280, 150, 170}, blue), nullptr);
    ASSERT_NE(Mark(m, TOV_ANNOT_STRIKEOUT, {20, 280, 210, 230}, green), nullptr);
    ids = IdsOf(page.get());
    ASSERT_EQ(doc->Save(nullptr), 1);
  }
  docs.Close(doc);

  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + path), 0);

  // At 72 dots per inch one point is one pixel, so the page coordinates above serve directly as
  // pixel positions.
  const tovtest::RgbImage image = tovtest::RenderWithPoppler(path, 1, 72);
  ASSERT_TRUE(image.ok());
  ASSERT_EQ(image.width, 300);
  // The searched boxes stay 20 pixels inside the ends of the marks, and the minimum counts leave
  // room for blended edge pixels.
  EXPECT_GT(image.Count(40, 34, 260, 47, 255, 0, 0), 500);          // the red stroke
  EXPECT_GT(image.Count(40, 92, 260, 108, 255, 229, 0, 40), 2000);  // the yellow highlight
  EXPECT_GT(image.Count(40, 150, 260, 175, 0, 0, 255), 100);        // the blue underline
  EXPECT_GT(image.Count(40, 210, 260, 230, 0, 160, 0), 100);        // the green strike-out
  // The lowest mark ends at y = 230, so all 60 rows from 240 must be white, within a tolerance of
  // 5.
  EXPECT_EQ(image.Count(0, 240, 300, 300, 255, 255, 255, 5), 300 * 60);  // nothing below

  CpdfDocument* again = docs.OpenPath(path);
  PageRef page(again->LoadPage(1));
  EXPECT_EQ(TypesOf(page.get()), (std::vector<int32_t>{TOV_ANNOT_INK, TOV_ANNOT_HIGHLIGHT,
                                                        TOV_ANNOT_UNDERLINE, TOV_ANNOT_STRIKEOUT}));
  EXPECT_EQ(IdsOf(page.get()), ids);
  for (uint64_t id : ids) {
    ITovAnnot* found = page.manager()->FindById(id);
    ASSERT_NE(found, nullptr);
    found->Release();
  }
  // The module draws what it read back too.
  ITovBitmap* bitmap = page->Render(1.0f, 1);
  ASSERT_NE(bitmap, nullptr);
  // Pixels are blue first, so red reads 0, 0, 255, 255; (150, 40) is the middle of the stroke.
  EXPECT_EQ(annottest::PixelOf(bitmap, 150, 40), (std::vector<int>{0, 0, 255, 255}));
  bitmap->Release();
}

}  // namespace
