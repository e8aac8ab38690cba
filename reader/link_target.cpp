// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/link_target.h"

#include <cmath>

namespace tov::reader {

TovTarget ResolveTarget(fz_context* ctx, fz_document* doc, const char* uri, bool* external) {
  TovTarget target{-1, 0, 0.0f, 0.0f};
  *external = false;
  if (uri == nullptr || uri[0] == 0) return target;
  // The engine writes every destination inside the document as a fragment
  // ("#page=3&zoom=..."); what it cannot resolve it keeps as written. A URI
  // without "#" (a web address, another file, a relative name) leads out.
  if (uri[0] != '#') {
    *external = true;
    target.flags = TOV_TARGET_EXTERNAL;
    return target;
  }
  const fz_link_dest dest = fz_resolve_link_dest(ctx, doc, uri);
  if (dest.loc.page < 0 || dest.loc.page >= fz_count_pages(ctx, doc)) return target;
  target.pageIndex = dest.loc.page;
  // A destination that names no left or top edge (a "fit" view, or null in
  // an XYZ one) comes back as NaN.
  if (std::isfinite(dest.x)) {
    target.flags |= TOV_TARGET_HAS_X;
    target.x = dest.x;
  }
  if (std::isfinite(dest.y)) {
    target.flags |= TOV_TARGET_HAS_Y;
    target.y = dest.y;
  }
  return target;
}

}  // namespace tov::reader
