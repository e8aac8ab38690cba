// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/typed_note_engine.h"

#include <cstring>
#include <new>

#include "annot/annotation_writing.h"
#include "engine/annotation_creation.h"
#include "engine/annotation_removal.h"
#include "engine/engine_call.h"
#include "notebook/text_box_appearance.h"

namespace tov::notebook {

namespace {

StextRect ToStext(const fz_rect& r) { return StextRect{r.x0, r.x1, r.y0, r.y1}; }
fz_rect ToFz(const StextRect& r) { return fz_make_rect(r.left, r.top, r.right, r.bottom); }

// The /Rect of obj in page space, as the file has it (the engine's own
// readings follow the appearance it makes for a note that has none).
fz_rect RectOf(fz_context* ctx, pdf_page* page, pdf_obj* obj) {
  fz_matrix pageCtm;
  pdf_page_transform(ctx, page, nullptr, &pageCtm);
  return fz_transform_rect(pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect)), pageCtm);
}

// The pop-up that obj names (/Popup): a Popup annotation. Null for none,
// and for an entry that names anything else (another program's file may
// name another note of the page, or the note itself): that is no pop-up of
// this note, and goes neither with it nor into its record. Engine work.
pdf_obj* PopupOf(fz_context* ctx, pdf_obj* obj) {
  pdf_obj* popup = pdf_dict_get(ctx, obj, PDF_NAME(Popup));
  if (!pdf_is_dict(ctx, popup) || !pdf_name_eq(ctx, pdf_dict_get(ctx, popup, PDF_NAME(Subtype)), PDF_NAME(Popup)))
    return nullptr;
  return popup;
}

}  // namespace

void RemovePopup(fz_context* ctx, pdf_page* page, pdf_annot* annot) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  pdf_obj* popup = PopupOf(ctx, obj);
  if (popup == nullptr) return;
  // Kept while it leaves the page's list and the note.
  pdf_keep_obj(ctx, popup);
  fz_try(ctx) {
    pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
    const int at = pdf_is_indirect(ctx, popup) ? pdf_array_find(ctx, annots, popup) : -1;
    if (at >= 0) pdf_array_delete(ctx, annots, at);
    pdf_dict_del(ctx, obj, PDF_NAME(Popup));
    // One made since the last save is no object of the file: none is written.
    const int num = pdf_to_num(ctx, popup);
    if (pdf_is_indirect(ctx, popup) && num >= tov::engine::FirstUnsavedObject(page->doc))
      pdf_delete_object(ctx, page->doc, num);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, popup); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

bool IsTypedNote(fz_context* ctx, pdf_annot* annot) noexcept {
  enum pdf_annot_type type = PDF_ANNOT_UNKNOWN;
  if (EngineTry(ctx, [&] { type = pdf_annot_type(ctx, annot); }) != 0) return false;
  return type == PDF_ANNOT_TEXT || type == PDF_ANNOT_FREE_TEXT;
}

bool ReadTypedNote(fz_context* ctx, pdf_annot* annot, TypedNote* out) noexcept {
  TypedNote note;
  enum pdf_annot_type type = PDF_ANNOT_UNKNOWN;
  fz_rect rect = fz_empty_rect, popup = fz_empty_rect;
  bool hasPopup = false;
  const char* icon = "";
  float colour[4] = {0, 0, 0, 0};
  int colourCount = 0;
  float size = 12.0f, border = 0.0f;
  int flags = 0;
  if (EngineTry(ctx, [&] {
        pdf_obj* obj = pdf_annot_obj(ctx, annot);
        type = pdf_annot_type(ctx, annot);
        if (type != PDF_ANNOT_TEXT && type != PDF_ANNOT_FREE_TEXT) return;
        rect = RectOf(ctx, pdf_annot_page(ctx, annot), obj);
        flags = pdf_annot_flags(ctx, annot);
        if (type == PDF_ANNOT_TEXT) {
          icon = pdf_annot_icon_name(ctx, annot);
          pdf_annot_color(ctx, annot, &colourCount, colour);
          pdf_obj* popupObj = PopupOf(ctx, obj);
          if (popupObj != nullptr) {
            hasPopup = true;
            popup = RectOf(ctx, pdf_annot_page(ctx, annot), popupObj);
          }
        } else {
          const char* font = nullptr;
          pdf_annot_default_appearance(ctx, annot, &font, &size, &colourCount, colour);
          border = pdf_annot_border(ctx, annot);
        }
      }) != 0)
    return false;
  if (type != PDF_ANNOT_TEXT && type != PDF_ANNOT_FREE_TEXT) return false;
  note.kind = type == PDF_ANNOT_TEXT ? TOV_NOTE_TEXT : TOV_NOTE_FREE_TEXT;
  note.rect = ToStext(rect);
  note.hasPopup = hasPopup;
  note.popup = hasPopup ? ToStext(popup) : StextRect{0, 0, 0, 0};
  note.colourCount = colourCount;
  std::memcpy(note.colour, colour, sizeof colour);
  note.flags = static_cast<uint32_t>(flags);
  if (note.kind == TOV_NOTE_FREE_TEXT) {
    // What this module can draw again: sizes in range, an RGB colour.
    note.fontSize = size > 0 && size <= kMaxFontSize ? size : 12.0f;
    note.borderWidth = border >= 0 && border <= kMaxBorderWidth ? border : 1.0f;
    if (note.colourCount != 3) {
      const float grey = note.colourCount == 1 ? note.colour[0] : 0.0f;
      note.colour[0] = note.colour[1] = note.colour[2] = grey;
      note.colour[3] = 0;
      note.colourCount = 3;
    }
  }
  try {
    note.icon = note.kind == TOV_NOTE_TEXT ? icon : "";
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!tov::annot::ReadNoteProperties(ctx, annot, &note.props)) return false;
  *out = std::move(note);
  return true;
}

pdf_annot* WriteTypedNote(fz_context* ctx, pdf_page* page, const TypedNote& note) {
  pdf_annot* annot = nullptr;
  const bool box = note.kind == TOV_NOTE_FREE_TEXT;
  const int code = EngineTry(ctx, [&] {
    annot = tov::engine::CreateEngineAnnotation(ctx, page, box ? PDF_ANNOT_FREE_TEXT : PDF_ANNOT_TEXT);
    pdf_set_annot_rect(ctx, annot, ToFz(note.rect));
    pdf_set_annot_flags(ctx, annot, static_cast<int>(note.flags));
    if (box) {
      pdf_set_annot_default_appearance(ctx, annot, "Helv", note.fontSize, 3, note.colour);
      pdf_set_annot_border(ctx, annot, note.borderWidth);
    } else {
      pdf_set_annot_icon_name(ctx, annot, note.icon.c_str());
      pdf_set_annot_color(ctx, annot, note.colourCount, note.colour);
      // The engine gives a new sticky note a pop-up of its own (which it
      // keeps out of the page's list of annotations).
      if (note.hasPopup && pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Popup)) != nullptr)
        pdf_set_annot_popup(ctx, annot, ToFz(note.popup));
      else
        RemovePopup(ctx, page, annot);
    }
    if (box) {
      // The engine's appearance of a text box is made while it has no text
      // (it is replaced below; with no text it uses no font of the
      // fallbacks, which would stay in the file for nothing).
      pdf_update_annot(ctx, annot);
      tov::annot::WriteNoteProperties(ctx, annot, note.props);
    } else {
      tov::annot::WriteNoteProperties(ctx, annot, note.props);
      pdf_update_annot(ctx, annot);
    }
    // The engine's icon of a sticky note sits 1 point inside the rectangle
    // it had, and it says so in /Rect: the note keeps its own (the icon is
    // drawn to fit it), so that writing it again gives it back as it was.
    if (!box) {
      fz_matrix pageCtm;
      pdf_page_transform(ctx, page, nullptr, &pageCtm);
      pdf_dict_put_rect(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Rect),
                        fz_transform_rect(ToFz(note.rect), fz_invert_matrix(pageCtm)));
      pdf_clean_obj(ctx, pdf_annot_obj(ctx, annot));
    }
  });
  if (code != 0) {
    if (annot != nullptr) {
      // Its pop-up first, then the note.
      EngineTry(ctx, [&] { RemovePopup(ctx, page, annot); });
      tov::annot::DiscardCreatedAnnotation(ctx, page, annot);
    }
    return nullptr;
  }
  // The engine's appearance of a text box in its place, the module's own
  // (memory running out there leaves nothing on the page either).
  bool drawn = !box;
  if (box) {
    try {
      drawn = WriteTextBoxAppearance(ctx, annot, note);
    } catch (const std::bad_alloc&) {
      drawn = false;
    }
  }
  if (!drawn) {
    EngineTry(ctx, [&] { RemovePopup(ctx, page, annot); });
    tov::annot::DiscardCreatedAnnotation(ctx, page, annot);
    return nullptr;
  }
  // The page's list holds it now; the creator's reference goes.
  pdf_drop_annot(ctx, annot);
  return annot;
}

bool DeleteTypedNote(fz_context* ctx, pdf_page* page, pdf_annot* annot) noexcept {
  return EngineTry(ctx, [&] {
           RemovePopup(ctx, page, annot);
           tov::engine::DeleteAnnotation(ctx, page, annot);
         }) == 0;
}

pdf_annot* FindTypedNote(fz_context* ctx, pdf_page* page, const std::string& name) {
  if (name.empty()) return nullptr;
  std::vector<pdf_annot*> annots;
  int count = 0;
  if (EngineTry(ctx, [&] {
        for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr; a = pdf_next_annot(ctx, a)) ++count;
      }) != 0)
    return nullptr;
  annots.reserve(static_cast<size_t>(count));
  if (EngineTry(ctx, [&] {
        int n = 0;
        for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr && n < count; a = pdf_next_annot(ctx, a), ++n)
          annots.push_back(a);
      }) != 0)
    return nullptr;
  for (pdf_annot* annot : annots) {
    if (!IsTypedNote(ctx, annot)) continue;
    tov::annot::NoteProperties props;
    if (tov::annot::ReadNoteProperties(ctx, annot, &props) && props.name == name) return annot;
  }
  return nullptr;
}

}  // namespace tov::notebook
