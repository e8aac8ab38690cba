// SPDX-License-Identifier: AGPL-3.0-or-later
// The page's internals: the contents recorded once at load, the annotation
// list and its release order, and loads that fail.
#include <gtest/gtest.h>

#include <mupdf/pdf.h>

#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "object/base_object.h"
#include "engine/engine_call.h"
#include "module/tovpdf_module.h"
#include "page/cpdf_page.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"

namespace {

class PageLoad : public ::testing::Test {
 protected:
  CpdfDocument* Open(const std::string& bytes) {
    return static_cast<CpdfDocument*>(tovtest::OpenPdfBytes(
        CTovpdfModule::Instance(), dir_, "doc" + std::to_string(++files_) + ".pdf", bytes));
  }
  static CpdfPage* Load(CpdfDocument* doc, int32_t index) {
    return static_cast<CpdfPage*>(doc->LoadPage(index));
  }
  // Blue, green, red, alpha of pixel (x, y).
  static std::vector<int> PixelOf(ITovBitmap* bitmap, int x, int y) {
    const uint8_t* p = bitmap->GetPixels() + (y * bitmap->GetWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  tovtest::TempDir dir_;
  int files_ = 0;
};

// Replaces the content stream of page 0 in the engine document.
void RewriteContents(CpdfDocument* doc, const std::string& content) {
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  pdf_document* pdf = doc->Pdf();
  ASSERT_NE(pdf, nullptr);
  cmmAutoLock guard(doc->DocumentLock());
  const char* data = content.data();
  const size_t size = content.size();
  fz_buffer* buffer = nullptr;
  const int code = EngineTry(
      ctx,
      [&] {
        pdf_obj* page = pdf_lookup_page_obj(ctx, pdf, 0);
        pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data), size);
        pdf_update_stream(ctx, pdf, contents, buffer, 0);
      },
      [&] { fz_drop_buffer(ctx, buffer); });
  ASSERT_EQ(code, 0);
}

TEST_F(PageLoad, RenderReplaysTheContentsRecordedAtLoad) {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = tovtest::FilledRect(0, 0, 20, 20, 792, 1, 0, 0);
  CpdfDocument* doc = Open(tovtest::MakePdf(spec));
  CpdfPage* page = Load(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->ContentsList(), nullptr);
  ASSERT_NE(page->EnginePage(), nullptr);
  EXPECT_EQ(page->Document().EngineDocument(), doc->EngineDocument());
  EXPECT_EQ(page->Document().Lock(), &doc->DocumentLock());
  EXPECT_EQ(page->GetPageIndex(), 0);

  // The page's content stream now draws blue; the loaded page object still
  // draws what it recorded, a new one reads the stream again.
  RewriteContents(doc, tovtest::FilledRect(0, 0, 20, 20, 792, 0, 0, 1));
  ITovBitmap* before = page->Render(1.0f, 1);
  EXPECT_EQ(PixelOf(before, 10, 10), (std::vector<int>{0, 0, 255, 255}));
  CpdfPage* fresh = Load(doc, 0);
  ASSERT_NE(fresh, nullptr);
  ITovBitmap* after = fresh->Render(1.0f, 1);
  EXPECT_EQ(PixelOf(after, 10, 10), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_NE(fresh->ContentsList(), page->ContentsList());

  after->Release();
  before->Release();
  fresh->Release();
  page->Release();
  doc->Release();
}

TEST_F(PageLoad, APageTheEngineCannotLoadLeavesNothing) {
  // The page tree holds two pages, but the node above the first counts it
  // as five: the engine's lookup of the second goes into that node and does
  // not find it there.
  tovtest::PdfBuilder b;
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  const int node = b.Reserve();
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(node) +
                         " 0 R /MediaBox [0 0 612 792] >>");
  const int lost = b.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                           " 0 R /MediaBox [0 0 612 792] >>");
  b.Set(node, "<< /Type /Pages /Parent " + std::to_string(pages) + " 0 R /Kids [" + std::to_string(page) +
                  " 0 R] /Count 5 >>");
  b.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(node) + " 0 R " + std::to_string(lost) +
                   " 0 R] /Count 2 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  CpdfDocument* doc = Open(b.Build(catalog));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->GetPageCount(), 2);
  EXPECT_EQ(doc->LoadPage(1), nullptr);
  PageLocation second = {};
  second.pageIndex = 1;
  EXPECT_EQ(doc->LoadPageAt(&second), nullptr);
  ITovPage* first = doc->LoadPage(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(doc->LoadRelativePage(first, 1), nullptr);
  first->Release();
  // Nothing of the attempts holds the document lock.
  EXPECT_EQ(doc->DocumentLock().Count(), 0);
  doc->Release();
}

// A stand-in annotation that notes when it is released and whether its page
// still held an engine page at that moment.
const tovchar_t* const glszBNFakeAnnot = u"FakeAnnot";
struct ReleaseLog {
  std::vector<int> order;
  std::vector<bool> enginePageGone;
};

class FakeAnnot : public cmmBaseObject<FakeAnnot, ITovInkAnnot, &glszBNFakeAnnot>,
                  public tov::annot::ModuleAnnotation {
 public:
  FakeAnnot(int id, ReleaseLog* log, CpdfPage* page)
      : ModuleAnnotation(this), id_(id), log_(log), page_(page) {}
  int32_t Release() override {
    if (page_ != nullptr) {
      log_->order.push_back(id_);
      log_->enginePageGone.push_back(page_->EnginePage() == nullptr);
    }
    return cmmBaseObject::Release();
  }
  void ForgetPage() { page_ = nullptr; }
  int32_t GetType() override { return TOV_ANNOT_INK; }
  const char* GetTypeName() override { return "ink"; }
  void* Reserved6() override { return nullptr; }
  ITovInkAnnot* AsInk() override { return this; }
  ITovStextAnnot* AsStext() override { return nullptr; }
  int32_t Serialize(uint32_t*, uint32_t) override { return -1; }
  void Reserved10() override {}
  TovReserved16 Reserved11() override { return {}; }
  void Reserved12() override {}
  int32_t Reserved13() override { return 0; }
  bool Load(fz_context*, pdf_annot*) noexcept override { return false; }
  tov::annot::AnnotIdContent IdContent() const noexcept override { return {}; }

 private:
  int id_;
  ReleaseLog* log_;
  CpdfPage* page_;
};

TEST_F(PageLoad, AnnotationListIterationAndReleaseAfterTheEnginePage) {
  CpdfDocument* doc = Open(tovtest::MakeBlankPdf(1));
  CpdfPage* page = Load(doc, 0);
  ASSERT_NE(page, nullptr);
  ReleaseLog log;
  FakeAnnot* annots[3];
  for (int i = 0; i < 3; ++i) {
    annots[i] = NewObject<FakeAnnot>(i, &log, page);
    page->AnnotManager().Adopt(annots[i]);  // the list takes the reference
  }
  ITovAnnotManager* manager = page->GetAnnotManager();

  EXPECT_EQ(manager->GetAll(nullptr, 0), 3);
  EXPECT_EQ(manager->GetAll(nullptr, -5), 3);
  ITovAnnot* out[4] = {};
  EXPECT_EQ(manager->GetAll(out, 0), 0);
  EXPECT_EQ(manager->GetAll(out, -1), 0);
  EXPECT_EQ(out[0], nullptr);
  EXPECT_EQ(manager->GetAll(out, 2), 2);  // never beyond capacity
  EXPECT_EQ(out[0], annots[0]);
  EXPECT_EQ(out[1], annots[1]);
  EXPECT_EQ(out[2], nullptr);
  EXPECT_EQ(annots[0]->RefCount(), 2);
  EXPECT_EQ(annots[2]->RefCount(), 1);
  EXPECT_EQ(manager->GetAll(out, 4), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], annots[i]);

  ITovAnnot* first = manager->GetFirst();
  EXPECT_EQ(first, annots[0]);
  ITovAnnot* next = manager->GetNext(first);
  EXPECT_EQ(next, annots[1]);
  ITovAnnot* last = manager->GetNext(next);
  EXPECT_EQ(last, annots[2]);
  EXPECT_EQ(manager->GetNext(last), nullptr);
  EXPECT_EQ(manager->GetNext(nullptr), nullptr);
  ReleaseLog strangerLog;
  FakeAnnot* stranger = NewObject<FakeAnnot>(9, &strangerLog, nullptr);
  EXPECT_EQ(manager->GetNext(stranger), nullptr);
  stranger->Release();

  // Drop the references the test took: GetAll twice (2 + 3), GetFirst and
  // the two GetNext that found something.
  log.order.clear();
  log.enginePageGone.clear();
  for (ITovAnnot* a : std::vector<ITovAnnot*>{out[0], out[1], out[2], annots[0], annots[1], first, next, last})
    a->Release();
  log.order.clear();
  log.enginePageGone.clear();
  for (FakeAnnot* a : annots) EXPECT_EQ(a->RefCount(), 1);

  // The host keeps one of them past the page.
  annots[1]->AddRef();
  page->Release();
  EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(log.enginePageGone, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(annots[1]->RefCount(), 1);
  annots[1]->ForgetPage();
  EXPECT_EQ(annots[1]->GetType(), TOV_ANNOT_INK);
  annots[1]->Release();
  doc->Release();
}

}  // namespace
