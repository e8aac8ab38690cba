// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/annotation_creation.h"

#include "engine/annotation_removal.h"
#include "engine/engine_call.h"
#include "engine/engine_version.h"
#include "engine/page_first_change.h"

namespace tov::engine {

namespace {

// What pdf_create_annot of this version sets on a new annotation of the
// kinds the module writes, after pdf_create_annot_raw: a border and colour
// per kind, the page (/P) and the print flag (/F).
void SetCreationDefaults(fz_context* ctx, pdf_page* page, pdf_annot* annot, enum pdf_annot_type type) {
  static const float kRed[3] = {1, 0, 0};
  static const float kGreen[3] = {0, 1, 0};
  static const float kYellow[3] = {1, 1, 0};
  static const float kMagenta[3] = {1, 0, 1};
  switch (type) {
    case PDF_ANNOT_INK:
      pdf_set_annot_border(ctx, annot, 1);
      pdf_set_annot_color(ctx, annot, 3, kRed);
      break;
    case PDF_ANNOT_HIGHLIGHT:
      pdf_set_annot_color(ctx, annot, 3, kYellow);
      break;
    case PDF_ANNOT_UNDERLINE:
      pdf_set_annot_color(ctx, annot, 3, kGreen);
      break;
    case PDF_ANNOT_STRIKE_OUT:
      pdf_set_annot_color(ctx, annot, 3, kRed);
      break;
    case PDF_ANNOT_SQUIGGLY:
      pdf_set_annot_color(ctx, annot, 3, kMagenta);
      break;
    case PDF_ANNOT_TEXT:
      // An icon in the top-left corner and a pop-up beside it.
      pdf_set_annot_rect(ctx, annot, fz_make_rect(12, 12, 32, 32));
      pdf_set_annot_color(ctx, annot, 3, kYellow);
      pdf_set_annot_popup(ctx, annot, fz_make_rect(32, 12, 232, 112));
      break;
    case PDF_ANNOT_FREE_TEXT: {
      static const float kBlack[3] = {0, 0, 0};
      // The page's rotation, in the entry Adobe's readers turn the text by.
      const int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Rotate)));
      if (rotate != 0) pdf_dict_put_int(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Rotate), rotate);
      pdf_set_annot_rect(ctx, annot, fz_make_rect(12, 12, 212, 112));
      pdf_set_annot_border(ctx, annot, 0);
      pdf_set_annot_default_appearance(ctx, annot, "Helv", 12, 3, kBlack);
      break;
    }
    default:
      break;
  }
  // A note's icon keeps its size and stands upright when the page is zoomed
  // or turned.
  const int flags = type == PDF_ANNOT_TEXT ? PDF_ANNOT_IS_PRINT | PDF_ANNOT_IS_NO_ZOOM | PDF_ANNOT_IS_NO_ROTATE
                                           : PDF_ANNOT_IS_PRINT;
  pdf_dict_put(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(P), page->obj);
  pdf_dict_put_int(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(F), flags);
}

// Takes out of the page's /Annots what a failed pdf_create_annot_raw left
// there after the first `kept` entries (it adds the new dictionary before
// it makes the annotation), and an /Annots it added to a page that had none.
// Never raises.
void RemoveStrayEntries(fz_context* ctx, pdf_page* page, int kept, bool hadArray) noexcept {
  fz_try(ctx) {
    pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
    if (pdf_is_array(ctx, annots)) {
      for (int n = pdf_array_len(ctx, annots); n > kept; --n) pdf_array_delete(ctx, annots, n - 1);
      if (!hadArray && pdf_array_len(ctx, annots) == 0) pdf_dict_del(ctx, page->obj, PDF_NAME(Annots));
    }
  }
  fz_catch(ctx) {}
}

}  // namespace

pdf_annot* CreateEngineAnnotation(fz_context* ctx, pdf_page* page, enum pdf_annot_type type) {
  if (page == nullptr || !pdf_is_dict(ctx, page->obj))
    EngineFail(ctx, "the page object is not a dictionary");
  pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
  if (annots != nullptr && !pdf_is_array(ctx, annots))
    EngineFail(ctx, "the page's annotation entry is not an array");
  if (pdf_xref_len(ctx, page->doc) > PDF_MAX_OBJECT_NUMBER)
    EngineFail(ctx, "no room for another object");
  // Other kinds get the engine's defaults from the engine's creation.
  if (type != PDF_ANNOT_INK && type != PDF_ANNOT_HIGHLIGHT && type != PDF_ANNOT_UNDERLINE &&
      type != PDF_ANNOT_STRIKE_OUT && type != PDF_ANNOT_SQUIGGLY && type != PDF_ANNOT_TEXT &&
      type != PDF_ANNOT_FREE_TEXT)
    return pdf_create_annot(ctx, page, type);
  const bool hadArray = annots != nullptr;
  const int kept = pdf_array_len(ctx, annots);
  // The page's first change since the last save, without copying its
  // whole /Annots.
  PreparePageForChange(ctx, page);
  // pdf_create_annot's steps, with the clean-up it lacks: when a step fails
  // (memory running out), it drops a pointer it never set, and what it made
  // stays on the page.
  pdf_annot* annot = nullptr;
  fz_var(annot);
  fz_try(ctx) {
    // With a reference for the creator besides the page list's (this
    // version's raw creation hands one out, as pdf_create_annot does).
    annot = pdf_create_annot_raw(ctx, page, type);
    SetCreationDefaults(ctx, page, annot, type);
  }
  fz_catch(ctx) {
    // The error as it was raised: the clean-up's own engine calls (and an
    // error one of them meets) leave the context's error another.
    const int code = fz_caught(ctx);
    char message[256];
    fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
    if (annot != nullptr) {
      // On the page's list: deleted from the page again (with the pop-up
      // its /Popup names), then let go.
      fz_try(ctx) { DeleteAnnotation(ctx, page, annot); }
      fz_catch(ctx) {}
      pdf_drop_annot(ctx, annot);
    }
    // And a pop-up that was added but not yet named.
    RemoveStrayEntries(ctx, page, kept, hadArray);
    fz_throw(ctx, code, "%s", message);
  }
  return annot;
}

}  // namespace tov::engine
