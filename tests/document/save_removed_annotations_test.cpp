// SPDX-License-Identifier: AGPL-3.0-or-later
// Removed annotations in the next update: one made and removed since the last
// save leaves nothing in it (nor in memory); removing a saved one writes only
// what the removal changes.
#include <malloc.h>

#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"
#include "tests/support/module_document.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"

using tovtest::DefinedObjects;
using tovtest::OpenDoc;
using tovtest::ReadFile;
using tovtest::RunQuiet;
using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kPlainAllocator = false;
#else
constexpr bool kPlainAllocator = true;
#endif
#else
constexpr bool kPlainAllocator = true;
#endif

// A winding pen stroke of `samples` points around (cx, cy).
std::vector<TovPoint> Stroke(int samples, float cx, float cy) {
  std::vector<TovPoint> points;
  for (int i = 0; i < samples; ++i) {
    const float t = static_cast<float>(i) / samples;
    points.push_back(TovPoint{cx + 150 * t + 8 * std::sin(t * 60), cy + 20 * std::cos(t * 37)});
  }
  return points;
}

// The object number of page 0 and the ink annotations on it, by a fresh
// MuPDF opening of the file.
struct PageFacts {
  int pageObject = -1;
  int inks = -1;
};
PageFacts ReadPage(const std::string& path) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  PageFacts facts;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path.c_str());
    facts.pageObject = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, 0));
    page = pdf_load_page(ctx, doc, 0);
    facts.inks = 0;
    for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr; a = pdf_next_annot(ctx, a))
      if (pdf_annot_type(ctx, a) == PDF_ANNOT_INK) ++facts.inks;
  }
  fz_always(ctx) {
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {}
  fz_drop_context(ctx);
  return facts;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

class RemovedAnnotations : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("book.pdf");
    tovtest::DocSpec spec;
    spec.pages.resize(1);
    spec.pages[0].content = tovtest::TextLine(72, 100, 792, 14, "A page to draw on.");
    WriteFile(path_, tovtest::MakePdf(spec));
  }
  TempDir dir_;
  std::string path_;
};

// 500 strokes of 1,000 samples drawn and erased before a save: the update
// holds only the page (its emptied /Annots), and the memory that the
// strokes took is given back.
TEST_F(RemovedAnnotations, StrokesDrawnAndErasedSinceTheLastSaveLeaveNothing) {
  const size_t original = ReadFile(path_).size();
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  ITovAnnotManager* manager = page->GetAnnotManager();
  // One stroke drawn and erased first, so that what every stroke leaves
  // behind for good (the page's pending copy, the engine's first
  // allocations) is in the baseline.
  const std::vector<TovPoint> first = Stroke(1000, 100, 300);
  ITovInkAnnot* warmUp = manager->AddInk(first.data(), 1000, nullptr, 2.0f);
  ASSERT_NE(warmUp, nullptr);
  manager->Remove(warmUp);
  const size_t heapBefore = HeapInUse();

  std::vector<ITovAnnot*> drawn;
  for (int i = 0; i < 500; ++i) {
    const std::vector<TovPoint> points = Stroke(1000, 50 + (i % 5) * 60, 150 + (i % 20) * 25);
    ITovInkAnnot* ink = manager->AddInk(points.data(), 1000, nullptr, 2.0f);
    ASSERT_NE(ink, nullptr);
    drawn.push_back(ink);
  }
  const size_t heapDrawn = HeapInUse();
  for (ITovAnnot* a : drawn) manager->Remove(a);
  EXPECT_EQ(manager->GetAll(nullptr, 0), 0);
  page->Release();
  ASSERT_EQ(doc->Save(nullptr), 1);

  const std::string saved = ReadFile(path_);
  const size_t update = saved.size() - original;

  EXPECT_LT(update, 4096u) << "the update holds " << update << " bytes";
  const PageFacts facts = ReadPage(path_);
  EXPECT_EQ(facts.inks, 0);
  EXPECT_EQ(DefinedObjects(saved.substr(original)), std::set<int>{facts.pageObject});
  EXPECT_EQ(RunQuiet("qpdf --check " + path_), 0);
  if (kPlainAllocator) {
    // The strokes took tens of megabytes; what stays is the engine's
    // bookkeeping of their object numbers.
    EXPECT_GT(heapDrawn, heapBefore + 8 * 1024 * 1024) << "the strokes were not drawn";
    const size_t heapAfter = HeapInUse();
    EXPECT_LT(heapAfter, heapBefore + 1024 * 1024)
        << "drawn and erased strokes still hold " << (heapAfter - heapBefore) << " bytes";
  }
}

// A stroke erased between two that stay: its numbers are left out of the
// update (no saved revision had them), the file stays clean, and a stroke
// drawn later gets a fresh number and is saved with the others.
TEST_F(RemovedAnnotations, AStrokeErasedBetweenKeptOnesLeavesAGapOnly) {
  const size_t original = ReadFile(path_).size();
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  ITovAnnotManager* manager = page->GetAnnotManager();
  std::vector<ITovInkAnnot*> inks;
  for (int i = 0; i < 3; ++i) {
    const std::vector<TovPoint> points = Stroke(300, 100, 200 + 100 * i);
    inks.push_back(manager->AddInk(points.data(), 300, nullptr, 2.0f));
    ASSERT_NE(inks.back(), nullptr);
  }
  manager->Remove(inks[1]);
  const std::vector<TovPoint> later = Stroke(300, 100, 600);
  ASSERT_NE(manager->AddInk(later.data(), 300, nullptr, 2.0f), nullptr);
  page->Release();
  ASSERT_EQ(doc->Save(nullptr), 1);
  EXPECT_EQ(ReadPage(path_).inks, 3);
  EXPECT_EQ(RunQuiet("qpdf --check " + path_), 0);
  // Three strokes' objects (an annotation and its appearance each) and the
  // page: nothing of the erased one.
  const std::set<int> written = DefinedObjects(ReadFile(path_).substr(original));
  EXPECT_EQ(written.size(), 7u);
}

// Removing a stroke that a saved revision holds: the next update writes the
// page's new /Annots and nothing else, whether the stroke was saved in this
// session or in an earlier one. The stroke stays in its own revision.
TEST_F(RemovedAnnotations, RemovingASavedStrokeWritesOnlyThePage) {
  for (const bool sameSession : {true, false}) {
    SCOPED_TRACE(sameSession ? "saved in this session" : "saved in an earlier session");
    OpenDoc first(path_);
    ASSERT_TRUE(first.ok);
    ITovPage* page = first->LoadPage(0);
    ASSERT_NE(page, nullptr);
    const std::vector<TovPoint> a = Stroke(200, 100, 300);
    const std::vector<TovPoint> b = Stroke(200, 100, 500);
    ASSERT_NE(page->GetAnnotManager()->AddInk(a.data(), 200, nullptr, 2.0f), nullptr);
    ASSERT_NE(page->GetAnnotManager()->AddInk(b.data(), 200, nullptr, 2.0f), nullptr);
    page->Release();
    ASSERT_EQ(first->Save(nullptr), 1);
    const std::string withBoth = ReadFile(path_);
    const int inksBefore = ReadPage(path_).inks;

    OpenDoc second(path_);
    CpdfDocument* doc = sameSession ? first.doc : second.doc;
    ASSERT_TRUE(second.ok);
    page = doc->LoadPage(0);
    ASSERT_NE(page, nullptr);
    ITovAnnotManager* manager = page->GetAnnotManager();
    ITovAnnot* last = nullptr;
    for (ITovAnnot* it = manager->GetFirst(); it != nullptr;) {
      if (last != nullptr) last->Release();
      last = it;
      it = manager->GetNext(it);
    }
    ASSERT_NE(last, nullptr);
    manager->Remove(last);
    last->Release();
    page->Release();
    ASSERT_EQ(doc->Save(nullptr), 1);

    const std::string after = ReadFile(path_);
    ASSERT_GT(after.size(), withBoth.size());
    const PageFacts facts = ReadPage(path_);
    EXPECT_EQ(facts.inks, inksBefore - 1);
    EXPECT_EQ(DefinedObjects(after.substr(withBoth.size())), std::set<int>{facts.pageObject});
    EXPECT_EQ(RunQuiet("qpdf --check " + path_), 0);
  }
}

}  // namespace
