// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/contents_recording.h"

#include "engine/engine_call.h"
#include "page/alpha_probe.h"
#include "page/band_drawing.h"
#include "page/colour_probe.h"
#include "page/tee_device.h"

namespace tov::page {

// Interprets the page once and sends each drawing call through nested tees to the list device and
// both probes. The list is stored in out as soon as it is made, so it outlives a later error,
// while the probes' answers are copied only after a complete run.
int RecordContents(fz_context* ctx, fz_page* page, fz_cookie* cookie, RecordedContents* out) noexcept {
  fz_device* dev = nullptr;
  fz_device* probe = nullptr;
  fz_device* colour = nullptr;
  fz_device* probes = nullptr;
  fz_device* tee = nullptr;
  bool closed = false;
  bool found = true;
  bool colourFound = true;
  const int code = EngineTry(
      ctx,
      [&] {
        out->bounds = fz_bound_page(ctx, page);
        out->list = fz_new_display_list(ctx, out->bounds);
        dev = fz_new_list_device(ctx, out->list);
        probe = NewAlphaProbeDevice(ctx);
        colour = NewColourProbeDevice(ctx);
        probes = NewTeeDevice(ctx, probe, colour);
        tee = NewTeeDevice(ctx, dev, probes);
        fz_run_page_contents(ctx, page, tee, fz_identity, cookie);
        // The tees are closed before the devices behind them, and closed is set only after the
        // last close, so an error on the way leaves the rest to the cleanup.
        fz_close_device(ctx, tee);
        fz_close_device(ctx, probes);
        fz_close_device(ctx, probe);
        fz_close_device(ctx, colour);
        fz_close_device(ctx, dev);
        closed = true;
        found = AlphaProbeFound(probe);
        colourFound = ColourProbeFound(colour);
      },
      [&] {
        fz_drop_device(ctx, tee);
        fz_drop_device(ctx, probes);
        // Each close has its own try, so that an error raised by it cannot skip the drops that
        // follow.
        if (!closed && probe != nullptr) EngineTry(ctx, [&] { fz_close_device(ctx, probe); });
        if (!closed && colour != nullptr) EngineTry(ctx, [&] { fz_close_device(ctx, colour); });
        fz_drop_device(ctx, probe);
        fz_drop_device(ctx, colour);
        FinishDevice(ctx, dev, closed);
      });
  // Contents cut short (an error, or an abort through the cookie) could lower
  // alpha after the cut: the question stays open.
  if (code == 0 && !(cookie != nullptr && cookie->abort)) {
    out->canLowerAlpha = found ? 1 : 0;
    out->paintsColour = colourFound ? 1 : 0;
  }
  return code;
}

}  // namespace tov::page
