// SPDX-License-Identifier: AGPL-3.0-or-later
// The text slots of CpdfPage: copying the text between two points straight
// from the page, and making the page's structured text.
#include "engine/engine_call.h"
#include "engine/boundary.h"
#include "object/holders.h"
#include "page/cpdf_page.h"
#include "text/copy_wide_cut.h"
#include "text/cpdf_stext_page.h"
#include "text/stext_copy.h"
#include "text/stext_extraction.h"

namespace {

// Structured text of the caller's own, dropped when the scope ends. Declared
// after the document lock, so that the drop happens while the lock is held.
class ScopedStext {
 public:
  ScopedStext(fz_context* ctx, fz_stext_page* text) noexcept : ctx_(ctx), text_(text) {}
  ~ScopedStext() { DropStructuredText(ctx_, text_); }
  ScopedStext(const ScopedStext&) = delete;
  ScopedStext& operator=(const ScopedStext&) = delete;

 private:
  fz_context* ctx_;
  fz_stext_page* text_;
};

}  // namespace

int32_t CpdfPage::CopySelectionText(const StextRect* r, tovchar_t* dst, int32_t dstSize) try {
  // Without a buffer that holds at least the terminator there is nothing to
  // copy into; the page is not run.
  if (r == nullptr || dst == nullptr || dstSize <= 0) return 0;
  fz_context* ctx = Context();
  if (ctx == nullptr) return 0;

  // The page is run afresh on every call, into structured text of this call's
  // own, under the document lock (the engine page and its fonts are the
  // document's). The copy and the conversion are short: the lock stays.
  cmmAutoLock lock(document_.Lock());
  fz_stext_page* text = nullptr;
  if (ExtractStructuredText(ctx, enginePage_, &text) != 0) return 0;
  const ScopedStext drop(ctx, text);
  cmmDeletePtr<tovchar_t> wide;
  int32_t units = 0;
  if (!CopyStextSelection(ctx, text, *r, wide, &units)) return 0;
  CopyWideCut(dst, dstSize, wide.Get(), units);
  return 1;
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

ITovStructuredTextPage* CpdfPage::CreateStructuredTextPage() try {
  cmmReleasePtr<CpdfStextPage> text(NewObject<CpdfStextPage>());
  // A failed extraction releases the new object, and with it the page
  // reference it took.
  if (text->Init(document_, enginePage_, this, &annotations_.TextMarks()) < 0) return nullptr;
  return text.Detach();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}
