// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/page_selection_copy.h"

#include "object/cmm_lock.h"
#include "object/holders.h"
#include "text/copy_wide_cut.h"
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

int32_t CopyPageSelection(const tov::engine::EngineHandle& engine, fz_page* page,
                          const StextRect& r, tovchar_t* dst, int32_t dstSize) {
  fz_context* ctx = engine.Context();
  if (ctx == nullptr) return 0;

  // The page is run afresh on every call, into structured text of this call's
  // own, under the document lock (the engine page and its fonts are the
  // document's). The copy and the conversion are short: the lock stays.
  cmmAutoLock lock(engine.Lock());
  fz_stext_page* text = nullptr;
  if (ExtractStructuredText(ctx, page, &text) != 0) return 0;
  const ScopedStext drop(ctx, text);
  cmmDeletePtr<tovchar_t> wide;
  int32_t units = 0;
  if (!CopyStextSelection(ctx, text, r, wide, &units)) return 0;
  CopyWideCut(dst, dstSize, wide.Get(), units);
  return 1;
}
