// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfStextPage: a page's text as structured text, for selecting text between
// two points, copying it as UTF-16 and finding the text marks (highlight,
// underline, strike-out) that a selection touches.
//
// The text is taken once, when the object is made (Init): the page's
// contents, annotation appearances and form widgets. Selections and copies
// then work on that stored text. The object holds one reference on its page
// from Init to its destruction, so the page (its engine page, its marks)
// outlives it.
//
// Threads. Making and dropping the text use engine objects of the document
// (the engine page, the fonts the text keeps), so they run under the page's
// document lock, like every other use of the engine document. SelectText and
// CopyText take no lock: they walk only this object's own structured text
// (its private memory pool, no document object), and the page's annotation
// objects they read are changed by the host's own calls alone.
#ifndef TOVPDF_TEXT_CPDF_STEXT_PAGE_H
#define TOVPDF_TEXT_CPDF_STEXT_PAGE_H

#include <mupdf/fitz.h>

#include <cstdint>

#include "engine/engine_handle.h"
#include "object/base_object.h"
#include "object/class_names.h"
#include "text/page_marks.h"
#include "tovpdf/tovpdf.h"

class CpdfStextPage
    : public cmmBaseObject<CpdfStextPage, ITovStructuredTextPage, &glszBNCpdfStextPage> {
 public:
  // Room of the selection buffer: a selection yields at most this many boxes.
  static constexpr int32_t kMaxSelectionQuads = 1000;

  CpdfStextPage() = default;
  // Drops the structured text (under the document lock), then releases the page.
  ~CpdfStextPage() override;
  CpdfStextPage(const CpdfStextPage&) = delete;
  CpdfStextPage& operator=(const CpdfStextPage&) = delete;

  // Takes a reference on page and extracts the text of enginePage (the
  // page's engine page, of the document of engine); marks are the page's
  // text marks (borrowed: the page keeps them). 0 when done; TOV_E_STEXT
  // when there is no page, no engine context, or the engine fails (the
  // reference is kept and goes with the object).
  int32_t Init(const tov::engine::EngineHandle& engine, fz_page* enginePage, ITovPage* page,
               const tov::text::PageMarks* marks);

  // ITovStructuredTextPage
  int32_t SelectText(const TovPoint* a, const TovPoint* b, ITovStextQuadList** outQuads,
                     ITovAnnotList** outAnnots, int32_t extend) override;
  int32_t CopyText(const StextRect* r, tovchar_t* dst, int32_t dstSize) override;

  // The stored structured text; null until Init succeeded.
  fz_stext_page* Text() const noexcept { return text_; }

 private:
  // One selection pass; widens (and runs a second pass) only when mayWiden.
  int32_t Select(TovPoint a, TovPoint b, ITovStextQuadList** outQuads, ITovAnnotList** outAnnots,
                 bool mayWiden);

  tov::engine::EngineHandle engine_;
  ITovPage* page_ = nullptr;
  const tov::text::PageMarks* marks_ = nullptr;
  fz_stext_page* text_ = nullptr;
};

#endif
