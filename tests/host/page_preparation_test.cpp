// SPDX-License-Identifier: AGPL-3.0-or-later
// The next page made ready before it is turned (tovpdf_prepare.h), seen from
// a host: a prepared page hands over exactly the bitmap that an unprepared
// drawing gives, in every form and at several zooms; annotations added after
// the preparation show; a jump drops what the old view wanted; the budget
// holds; page operations find no page left open; bad arguments are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_epaper.h"
#include "tovpdf/tovpdf_pages.h"
#include "tovpdf/tovpdf_prepare.h"
#include "tovpdf/tovpdf_summary.h"

namespace {

// Long enough for any preparation of these small pages, even under the
// sanitizers.
constexpr int32_t kWaitMs = 20000;

// How a drawing is asked for: the view's form and the options of the grey.
struct Form {
  const char* name;
  uint32_t format;
  int bits;         // grey only
  uint32_t dither;  // grey only
};

const Form kForms[] = {
    {"bgra", TOV_VIEW_BGRA, 0, 0},
    {"bgra-transparent", TOV_VIEW_BGRA_TRANSPARENT, 0, 0},
    {"grey8", TOV_VIEW_GREY8, 8, TOV_DITHER_NONE},
    {"grey4-ordered", TOV_VIEW_GREY4, 4, TOV_DITHER_ORDERED},
};

// The bytes of a drawing of page in form at zoom.
std::vector<uint8_t> Draw(ITovPage* page, const Form& form, float zoom) {
  std::vector<uint8_t> bytes;
  if (form.format == TOV_VIEW_BGRA || form.format == TOV_VIEW_BGRA_TRANSPARENT) {
    ITovBitmap* bitmap = page->Render(zoom, form.format == TOV_VIEW_BGRA ? 1 : 0);
    EXPECT_NE(bitmap, nullptr);
    if (bitmap == nullptr) return bytes;
    const uint8_t* p = bitmap->GetPixels();
    const size_t n = static_cast<size_t>(bitmap->GetWidth()) * bitmap->GetHeight() * 4;
    if (p != nullptr) bytes.assign(p, p + n);
    bytes.push_back(static_cast<uint8_t>(bitmap->GetWidth() & 255));
    bitmap->Release();
    return bytes;
  }
  TovGreyOptions options = {sizeof options, form.bits, 0, form.dither, 1.0f};
  ITovGreyBitmap* grey = nullptr;
  EXPECT_EQ(TovGetEpaper()->RenderGrey(page, zoom, &options, &grey), TOV_OK);
  if (grey == nullptr) return bytes;
  const uint8_t* p = grey->GetPixels();
  const size_t n = static_cast<size_t>(grey->GetStride()) * grey->GetHeight();
  if (p != nullptr) bytes.assign(p, p + n);
  bytes.push_back(static_cast<uint8_t>(grey->GetWidth() & 255));
  grey->Release();
  return bytes;
}

// The zoom at which the host draws a page for a view (as the header says).
float ViewZoom(ITovPage* page, const TovPageView& view) {
  if (view.zoom > 0) return view.zoom;
  StextRect r;
  page->GetBounds(&r);
  const float w = r.right - r.left, h = r.bottom - r.top;
  const float zx = view.fitWidth / w, zy = view.fitHeight / h;
  return zx < zy ? zx : zy;
}

uint32_t State(ITovDocument* doc, int32_t index, int32_t waitMs = kWaitMs) {
  uint32_t state = 0xffffffffu;
  EXPECT_EQ(TovGetPagePreparer()->GetPreparedState(doc, index, waitMs, &state), TOV_DONE);
  return state;
}

TovPageView View(int32_t page, float zoom, uint32_t format, int32_t direction = 1) {
  return TovPageView{sizeof(TovPageView), page, zoom, 0, 0, format, direction};
}

// A book of text pages, each with its number in large type, and a rule in
// blue (or in grey: then nothing of the page is colour).
std::string TextBook(int pages, bool blueRule = true) {
  tovtest::DocSpec spec;
  for (int i = 0; i < pages; ++i) {
    tovtest::PageSpec page;
    page.content = tovtest::TextLine(72, 72, 792, 36, "Page " + std::to_string(i + 1)) +
                   tovtest::TextLine(72, 140, 792, 11, "The quick brown fox jumps over the lazy dog.") +
                   (blueRule ? tovtest::FilledRect(72, 700, 468, 2, 792, 0.2, 0.3, 0.8)
                             : tovtest::FilledRect(72, 700, 468, 2, 792, 0.5, 0.5, 0.5));
    spec.pages.push_back(page);
  }
  return tovtest::MakePdf(spec);
}

class PagePreparation : public ::testing::Test {
 protected:
  void SetUp() override {
    prep_ = TovGetPagePreparer();
    ASSERT_NE(prep_, nullptr);
    ASSERT_EQ(prep_->GetVersion(), 1);
  }
  void TearDown() override {
    for (ITovDocument* d : docs_) d->Release();
  }
  ITovDocument* Open(const std::string& path) {
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
    if (doc != nullptr) docs_.push_back(doc);
    return doc;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    tovtest::WriteFile(path, bytes);
    return path;
  }
  // Every fixture page of tests/support/drawing_pages.h in one book (qpdf
  // puts them together): text, vectors, pictures, transparency, annotations.
  std::string DrawingBook() {
    std::string command = "qpdf --empty --pages";
    int i = 0;
    for (const tovtest::DrawingPage& page : tovtest::DrawingPages())
      command += " " + tovtest::ShellQuote(Write("k" + std::to_string(i++) + ".pdf", page.pdf));
    const std::string path = dir_.File("drawings.pdf");
    command += " -- " + tovtest::ShellQuote(path);
    EXPECT_EQ(tovtest::RunQuiet(command), 0) << command;
    return path;
  }

  ITovPagePreparer* prep_ = nullptr;
  tovtest::TempDir dir_;
  std::vector<ITovDocument*> docs_;
};

// Every page of every kind, as the next page, in every form, at zooms that
// give one pixel a point, more (a letter page beyond the banded size), less,
// and a box to fit: the prepared page hands over the unprepared bytes.
TEST_F(PagePreparation, PreparedPageHandsOverTheUnpreparedBytes) {
  const std::string path = DrawingBook();
  ITovDocument* prepared = Open(path);
  ITovDocument* plain = Open(path);
  ASSERT_NE(prepared, nullptr);
  ASSERT_NE(plain, nullptr);
  const int32_t count = prepared->GetPageCount();
  ASSERT_EQ(count, 5);
  struct Zoom {
    float zoom, fitWidth, fitHeight;
  };
  const Zoom zooms[] = {{1.0f, 0, 0}, {2.0f, 0, 0}, {0.5f, 0, 0}, {0, 758, 1024}};
  for (const Form& form : kForms) {
    for (const Zoom& z : zooms) {
      for (int32_t next = 0; next < count; ++next) {
        // Forward to every page but the first, backward to the first.
        const int32_t direction = next > 0 ? 1 : -1;
        TovPageView view = View(next - direction, z.zoom, form.format, direction);
        view.fitWidth = z.fitWidth;
        view.fitHeight = z.fitHeight;
        SCOPED_TRACE(std::string(form.name) + " zoom " + std::to_string(z.zoom) + " page " + std::to_string(next));
        ASSERT_EQ(prep_->SetView(prepared, &view), TOV_DONE);
        EXPECT_EQ(State(prepared, next), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
        ITovPage* turned = prepared->LoadPage(next);
        ITovPage* fresh = plain->LoadPage(next);
        ASSERT_NE(turned, nullptr);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(State(prepared, next, 0), 0u);  // handed over
        const float zoom = ViewZoom(fresh, view);
        EXPECT_EQ(Draw(turned, form, zoom), Draw(fresh, form, zoom));
        // The second drawing draws anew, as always.
        EXPECT_EQ(Draw(turned, form, zoom), Draw(fresh, form, zoom));
        turned->Release();
        fresh->Release();
      }
    }
  }
}

// The module's own reading of pages (the note summary loads every page with
// notes) leaves a prepared page to the host: it stays ready, and the host's
// turn to it still takes it.
TEST_F(PagePreparation, ModuleReadingLeavesThePreparedPageToTheHost) {
  ITovDocument* doc = Open(Write("book.pdf", TextBook(4)));
  ASSERT_NE(doc, nullptr);
  const TovPoint stroke[] = {{100, 300}, {300, 340}, {500, 300}};
  const int32_t red[] = {255, 0, 0};
  for (int32_t index : {1, 2}) {
    ITovPage* page = doc->LoadPage(index);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetAnnotManager()->AddInk(stroke, 3, red, 4.0f), nullptr);
    page->Release();
  }
  for (const Form& form : {kForms[0], kForms[2]}) {
    SCOPED_TRACE(form.name);
    TovPageView view = View(0, 2.0f, form.format);
    ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
    ASSERT_EQ(State(doc, 1), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
    ITovNoteSummary* summary = nullptr;
    ASSERT_EQ(TovLoadNoteSummary(doc, nullptr, &summary), TOV_DONE);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->GetNoteCount(), 2);
    summary->Release();
    EXPECT_EQ(State(doc, 1, 0), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
    ITovPage* turned = doc->LoadPage(1);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(State(doc, 1, 0), 0u);  // the host's turn took it
    // The prepared drawing, then a drawing anew: the same bytes, the stroke
    // in both.
    EXPECT_EQ(Draw(turned, form, 2.0f), Draw(turned, form, 2.0f));
    turned->Release();
    ASSERT_EQ(prep_->StopPreparing(doc), TOV_DONE);
  }
}

// Annotations are never prepared: a stroke added to a page after its
// preparation shows in its drawing, as on a page that was never prepared.
TEST_F(PagePreparation, AnnotationAddedAfterPreparationShows) {
  const std::string path = Write("book.pdf", TextBook(4));
  ITovDocument* prepared = Open(path);
  ITovDocument* plain = Open(path);
  ASSERT_NE(prepared, nullptr);
  ASSERT_NE(plain, nullptr);
  const TovPoint stroke[] = {{100, 300}, {300, 340}, {500, 300}};
  const int32_t red[] = {255, 0, 0};
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    TovPageView view = View(0, 1.5f, form.format);
    ASSERT_EQ(prep_->SetView(prepared, &view), TOV_DONE);
    ASSERT_EQ(State(prepared, 1), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
    ITovPage* turned = prepared->LoadPage(1);
    ITovPage* fresh = plain->LoadPage(1);
    ASSERT_NE(turned, nullptr);
    ASSERT_NE(fresh, nullptr);
    const std::vector<uint8_t> before = Draw(fresh, form, 1.5f);
    ASSERT_NE(turned->GetAnnotManager()->AddInk(stroke, 3, red, 4.0f), nullptr);
    ASSERT_NE(fresh->GetAnnotManager()->AddInk(stroke, 3, red, 4.0f), nullptr);
    const std::vector<uint8_t> after = Draw(turned, form, 1.5f);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Draw(fresh, form, 1.5f));
    turned->Release();
    fresh->Release();
    // The next turn to it (the stroke is in the document now) shows it too.
    view.pageIndex = 2;
    view.direction = -1;
    ASSERT_EQ(prep_->SetView(prepared, &view), TOV_DONE);
    ASSERT_EQ(State(prepared, 1), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
    turned = prepared->LoadPage(1);
    fresh = plain->LoadPage(1);
    EXPECT_EQ(Draw(turned, form, 1.5f), Draw(fresh, form, 1.5f));
    turned->Release();
    fresh->Release();
    // Next form: a clean slate.
    ASSERT_EQ(prep_->StopPreparing(prepared), TOV_DONE);
    plain->Release();
    prepared->Release();
    docs_.clear();
    tovtest::WriteFile(path, TextBook(4));
    prepared = Open(path);
    plain = Open(path);
    ASSERT_NE(prepared, nullptr);
    ASSERT_NE(plain, nullptr);
  }
}

// The next page first, then the previous one (interpreted only); the
// direction decides which is next; a jump drops what the old view wanted
// and prepares the new neighbours; a view of no page prepares nothing.
TEST_F(PagePreparation, NeighboursFollowTheViewAndAJumpDropsTheRest) {
  ITovDocument* doc = Open(Write("book.pdf", TextBook(40)));
  ASSERT_NE(doc, nullptr);
  TovPageView view = View(5, 2.0f, TOV_VIEW_BGRA);
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  EXPECT_EQ(State(doc, 6), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
  EXPECT_EQ(State(doc, 4), TOV_PREPARED_INTERPRETED);
  EXPECT_EQ(State(doc, 5), 0u);
  EXPECT_EQ(State(doc, 7), 0u);

  view.direction = -1;
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  EXPECT_EQ(State(doc, 4), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
  EXPECT_EQ(State(doc, 6), TOV_PREPARED_INTERPRETED);

  // A jump: at once nothing of the old view is left.
  view = View(30, 2.0f, TOV_VIEW_BGRA);
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  EXPECT_EQ(State(doc, 4, 0), 0u);
  EXPECT_EQ(State(doc, 6, 0), 0u);
  EXPECT_EQ(State(doc, 31), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
  EXPECT_EQ(State(doc, 29), TOV_PREPARED_INTERPRETED);

  // Jumps in quick succession: only the last view's pages are kept.
  for (int32_t p = 0; p < 20; ++p) {
    view.pageIndex = p;
    ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  }
  EXPECT_EQ(State(doc, 20), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
  EXPECT_EQ(State(doc, 18), TOV_PREPARED_INTERPRETED);
  for (int32_t p : {0, 1, 2, 10, 17, 21, 31, 29}) EXPECT_EQ(State(doc, p, 0), 0u) << p;

  // Another zoom: the next page is drawn again at it.
  view.zoom = 1.0f;
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  EXPECT_EQ(State(doc, 20), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
  ITovPage* page = doc->LoadPage(20);
  ASSERT_NE(page, nullptr);
  ITovBitmap* bitmap = page->Render(1.0f, 1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 612);
  bitmap->Release();
  page->Release();

  // The ends of the book: no page beyond them.
  view = View(39, 1.0f, TOV_VIEW_GREY8);
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  EXPECT_EQ(State(doc, 38), TOV_PREPARED_INTERPRETED);
  view.pageIndex = -1;
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  EXPECT_EQ(State(doc, 38), 0u);
  ASSERT_EQ(prep_->StopPreparing(doc), TOV_DONE);
}

// The budget: one page prepares the next only, a drawing larger than the
// bytes allowed is not made, none prepares nothing; what no longer fits
// goes at once.
TEST_F(PagePreparation, BudgetIsRespected) {
  ITovDocument* doc = Open(Write("book.pdf", TextBook(10)));
  ASSERT_NE(doc, nullptr);
  TovPageView view = View(3, 2.0f, TOV_VIEW_BGRA);
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  ASSERT_EQ(State(doc, 2), TOV_PREPARED_INTERPRETED);
  struct Case {
    int32_t pages;
    int64_t bytes;
    uint32_t next, previous;
  };
  const int64_t letterAtTwo = 1224LL * 1584 * 4;
  const Case cases[] = {
      {1, 0, TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN, 0},
      {2, letterAtTwo - 1, TOV_PREPARED_INTERPRETED, TOV_PREPARED_INTERPRETED},
      {2, letterAtTwo, TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN, TOV_PREPARED_INTERPRETED},
      {0, 0, 0, 0},
      {2, 0, TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN, TOV_PREPARED_INTERPRETED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.bytes) + " bytes");
    ASSERT_EQ(prep_->SetBudget(doc, c.pages, c.bytes), TOV_DONE);
    EXPECT_EQ(State(doc, 4), c.next);
    EXPECT_EQ(State(doc, 2), c.previous);
  }
  EXPECT_EQ(prep_->SetBudget(doc, 3, 0), TOV_E_INVALIDARG);
  EXPECT_EQ(prep_->SetBudget(doc, -1, 0), TOV_E_INVALIDARG);
  EXPECT_EQ(prep_->SetBudget(doc, 1, -5), TOV_E_INVALIDARG);
}

// A grey drawing is held as it is drawn: a page that paints colour in BGRA
// (four bytes a pixel, turned into grey when the host takes it), a grey
// page in one byte a pixel. The budget counts those bytes.
TEST_F(PagePreparation, BudgetCountsTheDrawingAsItIsHeld) {
  const std::string colourBook = Write("colour.pdf", TextBook(4, true));
  const std::string greyBook = Write("grey.pdf", TextBook(4, false));
  const int64_t pixels = 1224LL * 1584;  // a letter page at zoom 2
  const uint32_t drawn = TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN;
  struct Case {
    const char* name;
    const std::string& path;
    uint32_t format;
    int64_t bytes;
    uint32_t next;
  };
  const Case cases[] = {
      {"colour page, grey 8, a byte a pixel", colourBook, TOV_VIEW_GREY8, pixels,
       TOV_PREPARED_INTERPRETED},
      {"colour page, grey 4, a byte a pixel", colourBook, TOV_VIEW_GREY4, pixels,
       TOV_PREPARED_INTERPRETED},
      {"colour page, grey 8, four bytes a pixel", colourBook, TOV_VIEW_GREY8, 4 * pixels, drawn},
      {"grey page, grey 8, a byte a pixel", greyBook, TOV_VIEW_GREY8, pixels, drawn},
      {"grey page, grey 8, short of a byte a pixel", greyBook, TOV_VIEW_GREY8, pixels - 1,
       TOV_PREPARED_INTERPRETED},
      {"grey page, BGRA, a byte a pixel", greyBook, TOV_VIEW_BGRA, pixels,
       TOV_PREPARED_INTERPRETED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ITovDocument* doc = Open(c.path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(prep_->SetBudget(doc, 1, c.bytes), TOV_DONE);
    TovPageView view = View(0, 2.0f, c.format);
    ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
    EXPECT_EQ(State(doc, 1), c.next);
    // What is handed over is what a drawing anew gives.
    ITovPage* turned = doc->LoadPage(1);
    ASSERT_NE(turned, nullptr);
    const Form form = c.format == TOV_VIEW_BGRA ? kForms[0] : c.format == TOV_VIEW_GREY8 ? kForms[2] : kForms[3];
    EXPECT_EQ(Draw(turned, form, 2.0f), Draw(turned, form, 2.0f));
    turned->Release();
    ASSERT_EQ(prep_->StopPreparing(doc), TOV_DONE);
  }
}

// Prepared pages are open engine pages: the page operations, which need
// every page closed, drop them first, and preparation starts again with
// the next view, on the new page order.
TEST_F(PagePreparation, PageOperationsDropThePreparation) {
  const std::string path = Write("book.pdf", TextBook(6));
  ITovDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  TovPageView view = View(2, 1.0f, TOV_VIEW_BGRA);
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  ASSERT_EQ(State(doc, 3), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
  ITovPageEditor* editor = TovGetPageEditor(doc);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->MovePage(5, 0), TOV_DONE);
  EXPECT_EQ(State(doc, 3, 0), 0u);
  editor->Release();
  // Page 3 is the old page 3 (index 2) now.
  ASSERT_EQ(prep_->SetView(doc, &view), TOV_DONE);
  ASSERT_EQ(State(doc, 3), TOV_PREPARED_INTERPRETED | TOV_PREPARED_DRAWN);
  ITovDocument* plain = Open(path);
  ASSERT_NE(plain, nullptr);
  ITovPage* turned = doc->LoadPage(3);
  ITovPage* fresh = plain->LoadPage(2);
  ASSERT_NE(turned, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Draw(turned, kForms[0], 1.0f), Draw(fresh, kForms[0], 1.0f));
  turned->Release();
  fresh->Release();
}

TEST_F(PagePreparation, BadArgumentsAreRefused) {
  ITovDocument* doc = Open(Write("book.pdf", TextBook(3)));
  ASSERT_NE(doc, nullptr);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  const TovPageView good = View(0, 1.0f, TOV_VIEW_BGRA);
  struct Case {
    const char* name;
    TovPageView view;
  };
  std::vector<Case> cases;
  auto with = [&](const char* name, auto&& change) {
    TovPageView v = good;
    change(v);
    cases.push_back({name, v});
  };
  with("small size", [](TovPageView& v) { v.size -= 4; });
  with("page beyond", [](TovPageView& v) { v.pageIndex = 3; });
  with("page below -1", [](TovPageView& v) { v.pageIndex = -2; });
  with("negative zoom", [](TovPageView& v) { v.zoom = -1; });
  with("infinite zoom", [](TovPageView& v) { v.zoom = 1.0f / 0.0f; });
  with("fit without box", [](TovPageView& v) { v.zoom = 0; });
  with("fit with a NaN box", [](TovPageView& v) {
    v.zoom = 0;
    v.fitWidth = 0.0f / 0.0f;
    v.fitHeight = 100;
  });
  with("unknown format", [](TovPageView& v) { v.format = 4; });
  with("direction 0", [](TovPageView& v) { v.direction = 0; });
  with("direction 2", [](TovPageView& v) { v.direction = 2; });
  for (const Case& c : cases) EXPECT_EQ(prep_->SetView(doc, &c.view), TOV_E_INVALIDARG) << c.name;
  EXPECT_EQ(prep_->SetView(doc, nullptr), TOV_E_INVALIDARG);
  // Not documents of this module, or no document at all.
  auto* notADocument = reinterpret_cast<ITovDocument*>(page);
  EXPECT_EQ(prep_->SetView(notADocument, &good), TOV_E_INVALIDARG);
  EXPECT_EQ(prep_->SetView(nullptr, &good), TOV_E_INVALIDARG);
  EXPECT_EQ(prep_->StopPreparing(notADocument), TOV_E_INVALIDARG);
  EXPECT_EQ(prep_->SetBudget(nullptr, 2, 0), TOV_E_INVALIDARG);
  uint32_t state = 0;
  EXPECT_EQ(prep_->GetPreparedState(notADocument, 0, 0, &state), TOV_E_INVALIDARG);
  EXPECT_EQ(prep_->GetPreparedState(doc, 0, 0, nullptr), TOV_E_INVALIDARG);
  EXPECT_EQ(prep_->SetView(doc, &good), TOV_DONE);
  page->Release();
}

}  // namespace
