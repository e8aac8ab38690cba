// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/open_pages.h"

#include "engine/engine_version.h"

namespace tov::engine {

bool HasLoadedPages(fz_context* ctx, fz_document* doc) noexcept {
  if (doc == nullptr) return false;
  // The list is changed under the engine's allocation lock (document.c).
  // The context's lock callbacks are called as fz_lock calls them: fz_lock
  // is inline, and in builds without NDEBUG it calls the engine's lock
  // checker, which Debian's release archive of the engine does not hold.
  ctx->locks.lock(ctx->locks.user, FZ_LOCK_ALLOC);
  const bool any = doc->open != nullptr;
  ctx->locks.unlock(ctx->locks.user, FZ_LOCK_ALLOC);
  return any;
}

bool CountsPagesFromTree(const pdf_document* pdf) noexcept {
  return pdf != nullptr && pdf->linear_page_count == 0;
}

}  // namespace tov::engine
