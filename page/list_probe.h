// SPDX-License-Identifier: AGPL-3.0-or-later
// Replaying a display list into a probe: a device that watches the drawing
// calls for one kind of mark (page/alpha_probe, page/colour_probe) and, with
// the replay's cookie, stops it at the first one it finds.
#ifndef TOVPDF_PAGE_LIST_PROBE_H
#define TOVPDF_PAGE_LIST_PROBE_H

#include <mupdf/fitz.h>

#include <cstring>

#include "engine/engine_call.h"

namespace tov::page {

// Purpose: replays list into the probe that newProbe(cookie) makes (a
//          Probe*: a struct whose first member is its fz_device `super` and
//          which sets its bool `found`, aborting through cookie).
// Returns: found; false for a null list; true when the list cannot be
//          replayed to its end (what cannot be read counts as found, the
//          safe answer of either probe). Never throws.
template <class Probe, class NewProbe>
bool ProbeList(fz_context* ctx, fz_display_list* list, NewProbe&& newProbe) noexcept {
  if (list == nullptr) return false;
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  Probe* probe = nullptr;
  bool found = true;
  EngineTry(
      ctx,
      [&] {
        probe = newProbe(&cookie);
        fz_run_display_list(ctx, list, &probe->super, fz_identity, fz_infinite_rect, &cookie);
        fz_close_device(ctx, &probe->super);
        found = probe->found;
      },
      [&] {
        if (probe != nullptr) fz_drop_device(ctx, &probe->super);
      });
  return found;
}

}  // namespace tov::page

#endif
