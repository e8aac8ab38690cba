// SPDX-License-Identifier: AGPL-3.0-or-later
#include "summary/note_crop.h"

#include <cmath>
#include <cstring>

#include "document/page_image_png.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "page/band_drawing.h"
#include "platform/temp_file.h"

namespace tov::summary {

// Turns a piece of a page into a PNG. CropArea first widens a note's box and cuts it to the page,
// and CropZoom then bounds the pixel count. WriteCrop scales that area, draws the contents with
// the annotations over them, and moves the finished picture into place. The annotation list has to
// be recorded beforehand, because WriteCrop draws from lists and never from the page itself.
fz_rect CropArea(const fz_rect& box, const fz_rect& bounds) {
  const fz_rect wide = fz_make_rect(box.x0 - kCropMargin, box.y0 - kCropMargin, box.x1 + kCropMargin,
                                    box.y1 + kCropMargin);
  return fz_intersect_rect(wide, bounds);
}

float CropZoom(const fz_rect& area, float zoom) {
  const double w = static_cast<double>(area.x1 - area.x0) * zoom, h = static_cast<double>(area.y1 - area.y0) * zoom;
  if (!(w * h > kMaxCropPixels)) return zoom;
  // Pixels grow with the square of the zoom, hence the root: 4096 by 4096 points at zoom 2 is four
  // times the limit, so the zoom becomes 2 * sqrt(1/4) = 1.
  return static_cast<float>(zoom * std::sqrt(kMaxCropPixels / (w * h)));
}

fz_display_list* RecordCropAnnotations(fz_context* ctx, fz_page* page) noexcept {
  if (ctx == nullptr || page == nullptr) return nullptr;
  return tov::page::RecordList(
      ctx, [&](fz_device* dev, fz_cookie* cookie) { fz_run_page_annots(ctx, page, dev, fz_identity, cookie); });
}

bool WriteCrop(fz_context* ctx, fz_display_list* contents, bool contentsCanLowerAlpha, fz_display_list* annots,
               const fz_rect& area, float zoom, const std::string& path) {
  if (ctx == nullptr || fz_is_empty_rect(area)) return false;
  const float scale = CropZoom(area, zoom);
  const fz_matrix ctm = fz_scale(scale, scale);
  // The box keeps its offset on the scaled page, so ctm needs no translation to line the drawing
  // up with the pixmap.
  const fz_irect box = fz_round_rect(fz_transform_rect(area, ctm));
  // Rounding to whole pixels can leave a very thin area without width or height.
  if (box.x1 <= box.x0 || box.y1 <= box.y0) return false;
  // A picture drawn without the glyphs the engine ran out of memory for is
  // not written.
  const tov::engine::ShortfallWatch memory;
  fz_pixmap* pixmap = nullptr;
  if (EngineTry(ctx, [&] { pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 1); }) != 0)
    return false;
  bool drawn = tov::page::DrawContents(ctx, pixmap, contents, ctm, true, contentsCanLowerAlpha, nullptr, nullptr);
  if (drawn && annots != nullptr) drawn = tov::page::DrawOverlay(ctx, pixmap, annots, ctm, true);
  bool written = false;
  if (drawn && !memory.RanShort()) {
    const std::string temp = tov::platform::CreateTempFileBeside(path);
    if (!temp.empty()) {
      written = tov::document::WriteRgbaPng(temp.c_str(), fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap),
                                            fz_pixmap_height(ctx, pixmap), fz_pixmap_stride(ctx, pixmap)) &&
                tov::platform::ReplaceFile(temp.c_str(), path.c_str());
      // Reached when either the encoding or the replacing failed, so no temporary file stays
      // beside path.
      if (!written) tov::platform::RemoveFile(temp.c_str());
    }
  }
  fz_drop_pixmap(ctx, pixmap);
  return written;
}

}  // namespace tov::summary
