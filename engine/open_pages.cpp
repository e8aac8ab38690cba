// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/open_pages.h"

#include "engine/engine_version.h"

namespace tov::engine {

bool HasLoadedPages(fz_context* ctx, fz_document* doc) noexcept {
  if (doc == nullptr) return false;
  // The list is changed under the engine's allocation lock (document.c).
  fz_lock(ctx, FZ_LOCK_ALLOC);
  const bool any = doc->open != nullptr;
  fz_unlock(ctx, FZ_LOCK_ALLOC);
  return any;
}

bool CountsPagesFromTree(const pdf_document* pdf) noexcept {
  return pdf != nullptr && pdf->linear_page_count == 0;
}

}  // namespace tov::engine
