// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/highlighter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "annot/cpdf_ink_annot.h"
#include "annot/note_stamp.h"
#include "notebook/cpdf_note_change.h"
#include "notebook/pdf_now.h"
#include "notebook/saved_ink.h"
#include "page/cpdf_page.h"

namespace tov::notebook {

namespace {

// Turns a run of points into one ink annotation that multiplies with what lies beneath, and holds
// the opacity such strokes get. The opacity is one atomic value for the process, created on first
// use, set through SetHighlighterOpacity and read once for each stroke. A stroke is checked and
// built in memory, written under the document lock, then read back to make the undoable change.
std::atomic<float>& Opacity() {
  static std::atomic<float> opacity{kDefaultHighlighterOpacity};
  return opacity;
}

// The yellow of a highlighter when the host names no colour.
constexpr int32_t kDefaultColour[3] = {255, 229, 0};

}  // namespace

bool SetHighlighterOpacity(float opacity) noexcept {
  if (!std::isfinite(opacity) || !(opacity > 0.0f) || opacity > 1.0f) return false;
  Opacity().store(opacity);
  return true;
}

float HighlighterOpacity() noexcept { return Opacity().load(); }

int32_t AddHighlighterStroke(CpdfPage& page, const TovPoint* points, int32_t count, const int32_t* color,
                             float width, ITovNoteChange** out) noexcept {
  if (out != nullptr) *out = nullptr;
  // Written as !(width > 0) so that a NaN width is refused too.
  if (points == nullptr || count <= 0 || !(width > 0.0f) || !CpdfInkAnnot::IsPenWidth(width))
    return TOV_E_INVALIDARG;
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return TOV_E_INVALIDARG;
  try {
    SavedInk stroke;
    stroke.strokes.emplace_back();
    for (int32_t i = 0; i < count; ++i) {
      const fz_point p = fz_make_point(points[i].x, points[i].y);
      auto& line = stroke.strokes.back();
      // Drops a point equal to the one before it: (1,1), (1,1), (2,1), (1,1) keeps three. A single
      // tap still leaves one point.
      if (line.empty() || line.back().x != p.x || line.back().y != p.y) line.push_back(p);
    }
    const int32_t* rgb = color != nullptr ? color : kDefaultColour;
    // Clamped, then scaled: 300 gives 1.0, -5 gives 0 and 229 about 0.898.
    for (int k = 0; k < 3; ++k)
      stroke.colour[k] = static_cast<float>(std::min(std::max(rgb[k], 0), 255) / 255.0);
    stroke.colourCount = 3;
    stroke.width = width;
    // Read once, so stroke and fill opacity agree even if another thread sets a new value
    // meanwhile.
    const float opacity = HighlighterOpacity();
    stroke.props.hasStrokeOpacity = stroke.props.hasFillOpacity = true;
    stroke.props.strokeOpacity = stroke.props.fillOpacity = opacity;
    stroke.props.multiply = true;
    char name[40];
    tov::annot::NewNoteName(name);
    stroke.props.name = name;
    stroke.props.author = tov::annot::NoteAuthor();

    CpdfAnnotManager& manager = page.AnnotManager();
    // Held until return, so that writing, reading back and any removal happen as one step.
    cmmAutoLock lock(manager.Document().Lock());
    fz_context* ctx = manager.Document().Context();
    if (ctx == nullptr || manager.PdfPage() == nullptr) return TOV_FAILED;
    stroke.props.created = stroke.props.modified = PdfDateNow(ctx);
    ITovAnnot* written = WriteSavedInk(manager, stroke);
    if (written == nullptr) return TOV_FAILED;
    // From here on a failure takes the stroke off the page again: a
    // failed call leaves the page as it was.
    try {
      SavedInk saved;
      // The AsInk check comes first because the cast relies on it.
      if (written->AsInk() == nullptr || !SaveInk(manager, *static_cast<CpdfInkAnnot*>(written->AsInk()), &saved)) {
        manager.Remove(written);
        return TOV_FAILED;
      }
      // Without out no change is made, yet the stroke stays. On failure *out remains null, as it
      // is assigned only once the object exists.
      if (out != nullptr) {
        std::vector<SavedInk> added;
        added.push_back(std::move(saved));
        *out = NewObject<CpdfNoteChange>(page.PageIndex(), std::vector<SavedInk>(), std::move(added));
      }
    } catch (const std::bad_alloc&) {
      manager.Remove(written);
      return TOV_FAILED;
    }
    return TOV_DONE;
  } catch (const std::bad_alloc&) {
    // The function is noexcept, so a failed allocation outside the inner block must end here as a
    // result.
    return TOV_FAILED;
  }
}

}  // namespace tov::notebook
