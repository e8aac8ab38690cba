// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/stext_extraction.h"

#include <cstring>

#include "engine/engine_call.h"

int ExtractStructuredText(fz_context* ctx, fz_page* page, fz_stext_page** out) noexcept {
  *out = nullptr;
  fz_stext_page* text = nullptr;
  fz_device* dev = nullptr;
  bool closed = false;
  // One zeroed cookie for the three runs: with it the interpreter counts the
  // errors of a damaged stream instead of raising them.
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  int code = EngineTry(
      ctx,
      [&] {
        const fz_rect bounds = page != nullptr ? fz_bound_page(ctx, page) : fz_make_rect(0, 0, 0, 0);
        // Both raise rather than return null when they fail.
        text = fz_new_stext_page(ctx, bounds);
        dev = fz_new_stext_device(ctx, text, nullptr);
        if (page != nullptr) {
          fz_run_page_contents(ctx, page, dev, fz_identity, &cookie);
          fz_run_page_annots(ctx, page, dev, fz_identity, &cookie);
          fz_run_page_widgets(ctx, page, dev, fz_identity, &cookie);
        }
        fz_close_device(ctx, dev);
        closed = true;
      },
      [&] {
        if (dev != nullptr) {
          // Closing after an error only flushes the device; its own errors
          // no longer matter.
          if (!closed) EngineTry(ctx, [&] { fz_close_device(ctx, dev); });
          fz_drop_device(ctx, dev);
        }
      });
  if (code != 0) {
    DropStructuredText(ctx, text);
    return code;
  }
  *out = text;
  return 0;
}

void DropStructuredText(fz_context* ctx, fz_stext_page* text) noexcept {
  if (text != nullptr) fz_drop_stext_page(ctx, text);
}
