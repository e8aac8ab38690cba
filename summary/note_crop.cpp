// SPDX-License-Identifier: AGPL-3.0-or-later
#include "summary/note_crop.h"

#include <cmath>
#include <cstring>

#include "engine/engine_call.h"
#include "platform/temp_file.h"

namespace tov::summary {

fz_rect CropArea(const fz_rect& box, const fz_rect& bounds) {
  const fz_rect wide = fz_make_rect(box.x0 - kCropMargin, box.y0 - kCropMargin, box.x1 + kCropMargin,
                                    box.y1 + kCropMargin);
  return fz_intersect_rect(wide, bounds);
}

float CropZoom(const fz_rect& area, float zoom) {
  const double w = static_cast<double>(area.x1 - area.x0) * zoom, h = static_cast<double>(area.y1 - area.y0) * zoom;
  if (!(w * h > kMaxCropPixels)) return zoom;
  return static_cast<float>(zoom * std::sqrt(kMaxCropPixels / (w * h)));
}

bool WriteCrop(fz_context* ctx, fz_display_list* contents, fz_page* page, const fz_rect& area, float zoom,
               const std::string& path) {
  if (ctx == nullptr || fz_is_empty_rect(area)) return false;
  const std::string temp = tov::platform::CreateTempFileBeside(path);
  if (temp.empty()) return false;
  const float scale = CropZoom(area, zoom);
  const fz_matrix ctm = fz_scale(scale, scale);
  const fz_irect box = fz_round_rect(fz_transform_rect(area, ctm));
  fz_pixmap* pixmap = nullptr;
  fz_device* dev = nullptr;
  bool closed = false;
  fz_cookie cookie;
  std::memset(&cookie, 0, sizeof cookie);
  const char* tempPath = temp.c_str();
  const int code = EngineTry(
      ctx,
      [&] {
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        dev = fz_new_draw_device(ctx, fz_identity, pixmap);
        const fz_rect scissor = fz_rect_from_irect(box);
        if (contents != nullptr) fz_run_display_list(ctx, contents, dev, ctm, scissor, &cookie);
        if (page != nullptr) fz_run_page_annots(ctx, page, dev, ctm, &cookie);
        fz_close_device(ctx, dev);
        closed = true;
        fz_save_pixmap_as_png(ctx, pixmap, tempPath);
      },
      [&] {
        if (dev != nullptr) {
          if (!closed) EngineTry(ctx, [&] { fz_close_device(ctx, dev); });
          fz_drop_device(ctx, dev);
        }
        fz_drop_pixmap(ctx, pixmap);
      });
  if (code == 0 && tov::platform::ReplaceFile(tempPath, path.c_str())) return true;
  tov::platform::RemoveFile(tempPath);
  return false;
}

}  // namespace tov::summary
