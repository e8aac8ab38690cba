// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/document_facts.h"

#include <algorithm>

#include "engine/engine_call.h"

namespace tov::document {

namespace {

// x0 <= x1 and y0 <= y1, as the engine normalises a rectangle it reads.
void Store(fz_rect r, float out[4]) noexcept {
  out[0] = std::min(r.x0, r.x1);
  out[1] = std::min(r.y0, r.y1);
  out[2] = std::max(r.x0, r.x1);
  out[3] = std::max(r.y0, r.y1);
}

// The box of name, clipped to within (and empty boxes as) fallback's rules:
// a missing or unreadable box is the fallback; a box is kept inside limit.
fz_rect Box(fz_context* ctx, pdf_obj* page, pdf_obj* name, fz_rect fallback, fz_rect limit) {
  pdf_obj* value = pdf_dict_get_inheritable(ctx, page, name);
  if (!pdf_is_array(ctx, value) || pdf_array_len(ctx, value) != 4) return fallback;
  fz_rect r = pdf_to_rect(ctx, value);  // normalised: x0 <= x1, y0 <= y1
  r = fz_intersect_rect(r, limit);
  return fz_is_empty_rect(r) ? fallback : r;
}

}  // namespace

int32_t ReadPageBoxes(CpdfDocument* document, int32_t pageIndex, TovPageBoxes* out) noexcept {
  if (document == nullptr || out == nullptr) return 0;
  if (pageIndex < 0 || pageIndex >= document->GetPageCount()) return 0;
  cmmAutoLock guard(document->DocumentLock());
  fz_context* ctx = document->Context();
  pdf_document* pdf = document->Pdf();
  if (ctx == nullptr || pdf == nullptr) return 0;
  int rotation = 0;
  fz_rect media{}, crop{}, bleed{}, trim{}, art{};
  const int code = EngineTry(ctx, [&] {
    pdf_obj* page = pdf_lookup_page_obj(ctx, pdf, pageIndex);
    const fz_rect letter = {0, 0, 612, 792};
    const fz_rect everything = fz_infinite_rect;
    media = Box(ctx, page, PDF_NAME(MediaBox), letter, everything);
    crop = Box(ctx, page, PDF_NAME(CropBox), media, media);
    bleed = Box(ctx, page, PDF_NAME(BleedBox), crop, media);
    trim = Box(ctx, page, PDF_NAME(TrimBox), crop, media);
    art = Box(ctx, page, PDF_NAME(ArtBox), crop, media);
    // As the engine turns the page when it draws it: to the nearest
    // quarter turn, clockwise.
    int r = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))) % 360;
    if (r < 0) r += 360;
    r = 90 * ((r + 45) / 90);
    rotation = r >= 360 ? 0 : r;
  });
  if (code != 0) return 0;
  out->rotation = rotation;
  Store(media, out->mediaBox);
  Store(crop, out->cropBox);
  Store(bleed, out->bleedBox);
  Store(trim, out->trimBox);
  Store(art, out->artBox);
  return 1;
}

int32_t ReadPermissions(CpdfDocument* document) noexcept {
  if (document == nullptr) return -1;
  cmmAutoLock guard(document->DocumentLock());
  fz_context* ctx = document->Context();
  pdf_document* pdf = document->Pdf();
  if (ctx == nullptr || pdf == nullptr) return -1;
  constexpr int32_t kAll = TOV_PERMISSION_PRINT | TOV_PERMISSION_CHANGE | TOV_PERMISSION_COPY |
                           TOV_PERMISSION_ANNOTATE | TOV_PERMISSION_FILL_FORMS | TOV_PERMISSION_ACCESSIBILITY |
                           TOV_PERMISSION_ASSEMBLE | TOV_PERMISSION_PRINT_HIGH_QUALITY;
  // The encryption dictionary's /P (all bits for a file without one); the
  // TOV_PERMISSION_* bits are the same as the file's.
  int permissions = 0;
  const int code = EngineTry(ctx, [&] { permissions = pdf_document_permissions(ctx, pdf); });
  return code == 0 ? (permissions & kAll) : -1;
}

}  // namespace tov::document
