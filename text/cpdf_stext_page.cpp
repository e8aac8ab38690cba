// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/cpdf_stext_page.h"

#include <new>
#include <vector>

#include "engine/boundary.h"
#include "engine/engine_call.h"
#include "object/holders.h"
#include "text/copy_wide_cut.h"
#include "text/cpdf_stext_quads_list.h"
#include "text/stext_copy.h"
#include "text/stext_extraction.h"

CpdfStextPage::~CpdfStextPage() {
  if (text_ != nullptr) {
    cmmAutoLock lock(engine_.Lock());
    DropStructuredText(engine_.Context(), text_);
    text_ = nullptr;
  }
  if (page_ != nullptr) {
    ITovPage* page = page_;
    page_ = nullptr;
    page->Release();
  }
}

int32_t CpdfStextPage::Init(const tov::engine::EngineHandle& engine, fz_page* enginePage,
                            ITovPage* page, const tov::text::PageMarks* marks) {
  if (page == nullptr) return TOV_E_STEXT;
  if (page_ == nullptr) {
    page->AddRef();
    page_ = page;
  }
  engine_ = engine;
  marks_ = marks;
  fz_context* ctx = engine_.Context();
  if (ctx == nullptr) return TOV_E_STEXT;
  cmmAutoLock lock(engine_.Lock());
  fz_stext_page* text = nullptr;
  if (ExtractStructuredText(ctx, enginePage, &text) != 0) return TOV_E_STEXT;
  DropStructuredText(ctx, text_);
  text_ = text;
  return 0;
}

int32_t CpdfStextPage::SelectText(const TovPoint* a, const TovPoint* b,
                                  ITovStextQuadList** outQuads, ITovAnnotList** outAnnots,
                                  int32_t extend) try {
  if (a == nullptr || b == nullptr || outQuads == nullptr) return 0;
  return Select(*a, *b, outQuads, outAnnots, extend != 0);
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

int32_t CpdfStextPage::Select(TovPoint a, TovPoint b, ITovStextQuadList** outQuads,
                              ITovAnnotList** outAnnots, bool mayWiden) {
  fz_context* ctx = page_ != nullptr ? engine_.Context() : nullptr;
  if (ctx == nullptr || text_ == nullptr) return 0;

  // The quads of the selected characters, as few per line as the engine can
  // merge them into. The buffer is made before the engine work (it may throw).
  cmmDeletePtr<fz_quad> buffer(new fz_quad[kMaxSelectionQuads]);
  fz_quad* quads = buffer.Get();
  fz_stext_page* text = text_;
  const fz_point pa = fz_make_point(a.x, a.y);
  const fz_point pb = fz_make_point(b.x, b.y);
  int n = 0;
  const int code = EngineTry(
      ctx, [&] { n = fz_highlight_selection(ctx, text, pa, pb, quads, kMaxSelectionQuads); });
  if (code != 0 || n <= 0) return 0;
  if (n > kMaxSelectionQuads) n = kMaxSelectionQuads;

  cmmReleasePtr<CpdfStextQuadsList> selection(CpdfStextQuadsList::Create());
  for (int i = 0; i < n; ++i) {
    const fz_quad& q = quads[i];
    if (selection->Append(StextRect{q.ul.x, q.lr.x, q.ul.y, q.lr.y}) < 0) throw std::bad_alloc();
  }

  // The text marks of the page that the selection touches, in the page's
  // order. The snapshot holds plain pointers: nothing here changes the page's
  // list, and the touched list takes its own reference on each mark.
  std::vector<ITovAnnot*> touched;
  std::vector<ITovStextQuadList*> touchedQuads;
  const std::vector<tov::text::TextMark> snapshot =
      marks_ != nullptr ? marks_->Marks() : std::vector<tov::text::TextMark>();
  for (const tov::text::TextMark& mark : snapshot) {
    bool overlaps = false;
    for (int32_t i = 0; i < selection->Count() && !overlaps; ++i)
      overlaps = FindOverlap(mark.quads, selection->At(i)) >= 0;
    if (!overlaps) continue;
    touched.push_back(mark.annot);
    touchedQuads.push_back(mark.quads);
  }

  // Widening: once, from the earliest start to the latest end among the
  // selection and the marks it touches, then a plain selection between those
  // two ends.
  if (mayWiden && !touchedQuads.empty()) {
    for (ITovStextQuadList* markQuads : touchedQuads)
      if (!MergeFrom(selection.Get(), markQuads)) return 0;
    TovPoint start;
    TovPoint end;
    selection->GetStartPoint(&start);
    selection->GetEndPoint(&end);
    selection.Reset();
    return Select(start, end, outQuads, outAnnots, false);
  }

  cmmReleasePtr<ITovAnnotList> touchedList;
  if (outAnnots != nullptr && marks_ != nullptr) touchedList.Assign(marks_->NewList(touched));
  *outQuads = selection.Detach();
  if (outAnnots != nullptr) *outAnnots = touchedList.Detach();
  return 1;
}

int32_t CpdfStextPage::CopyText(const StextRect* r, tovchar_t* dst, int32_t dstSize) try {
  if (dst != nullptr && dstSize > 0) dst[0] = 0;
  if (r == nullptr) return 0;
  cmmDeletePtr<tovchar_t> wide;
  int32_t units = 0;
  if (!CopyStextSelection(engine_.Context(), text_, *r, wide, &units)) return 0;
  CopyWideCut(dst, dstSize, wide.Get(), units);
  return units;
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}
