// SPDX-License-Identifier: AGPL-3.0-or-later
// Shared pieces of the annotation tests: documents from fixture PDFs, the
// engine's own view of a page's annotations, and records built by hand.
#ifndef TOVPDF_TESTS_ANNOT_ANNOT_FIXTURE_H
#define TOVPDF_TESTS_ANNOT_ANNOT_FIXTURE_H

#include <gtest/gtest.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "engine/engine_call.h"
#include "module/tovpdf_module.h"
#include "page/cpdf_page.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/page_annots.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/records.h"

namespace annottest {

// Opens fixture PDFs written into a temporary folder; releases what it opened.
class Docs {
 public:
  ~Docs() {
    for (CpdfDocument* doc : docs_) doc->Release();
  }
  CpdfDocument* OpenBytes(const std::string& bytes, std::string* pathOut = nullptr) {
    const std::string path = dir_.File("doc" + std::to_string(docs_.size()) + ".pdf");
    tovtest::WriteFile(path, bytes);
    if (pathOut != nullptr) *pathOut = path;
    return OpenPath(path);
  }
  CpdfDocument* OpenPath(const std::string& path) {
    ITovDocument* doc = tovtest::OpenPdfFile(CTovpdfModule::Instance(), path);
    if (doc != nullptr) docs_.push_back(static_cast<CpdfDocument*>(doc));
    return static_cast<CpdfDocument*>(doc);
  }
  // Closes a document early (its pages must be released).
  void Close(CpdfDocument* doc) {
    for (size_t i = 0; i < docs_.size(); ++i)
      if (docs_[i] == doc) docs_.erase(docs_.begin() + static_cast<long>(i));
    doc->Release();
  }
  const tovtest::TempDir& dir() const { return dir_; }

 private:
  tovtest::TempDir dir_;
  std::vector<CpdfDocument*> docs_;
};

// One reference to a page, released at the end of the scope.
class PageRef {
 public:
  explicit PageRef(ITovPage* page) : page_(static_cast<CpdfPage*>(page)) {}
  ~PageRef() {
    if (page_ != nullptr) page_->Release();
  }
  PageRef(const PageRef&) = delete;
  PageRef& operator=(const PageRef&) = delete;
  CpdfPage* operator->() const { return page_; }
  CpdfPage* get() const { return page_; }
  ITovAnnotManager* manager() const { return page_->GetAnnotManager(); }

 private:
  CpdfPage* page_;
};

inline std::string BlankPdf(int pages = 1, double w = 612, double h = 792) {
  return tovtest::MakeBlankPdf(pages, w, h);
}

// A PDF with one page that carries the given annotation dictionaries.
inline std::string PdfWithAnnots(const std::vector<std::string>& annots, const std::string& content = "") {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.annots = annots;
  page.content = content;
  spec.pages.push_back(page);
  return tovtest::MakePdf(spec);
}

// The subtypes of the engine page's annotations, in the engine's order.
inline std::vector<std::string> EngineAnnotSubtypes(CpdfPage* page) {
  std::vector<std::string> names;
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page->EnginePage());
  for (pdf_annot* a = pdf_first_annot(ctx, pdfPage); a != nullptr; a = pdf_next_annot(ctx, a))
    names.push_back(pdf_string_from_annot_type(ctx, pdf_annot_type(ctx, a)));
  return names;
}

// The length of the page object's /Annots array.
inline int PageAnnotsLength(CpdfPage* page) {
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page->EnginePage());
  return pdf_array_len(ctx, pdf_dict_get(ctx, pdfPage->obj, PDF_NAME(Annots)));
}

using tovtest::FloatBits;
using tovtest::InkRecord;

inline int32_t Bytes(const std::vector<uint32_t>& record) {
  return static_cast<int32_t>(record.size() * 4);
}

// Blue, green, red, alpha of pixel (x, y) of a module bitmap.
inline std::vector<int> PixelOf(ITovBitmap* bitmap, int x, int y) {
  const uint8_t* p = bitmap->GetPixels() + (static_cast<size_t>(y) * bitmap->GetWidth() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace annottest

#endif
