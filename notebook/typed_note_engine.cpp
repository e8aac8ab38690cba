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

// The annotation of page whose dictionary is obj; null when none. Engine work.
pdf_annot* AnnotationOf(fz_context* ctx, pdf_page* page, pdf_obj* obj) {
  if (obj == nullptr) return nullptr;
  for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr; a = pdf_next_annot(ctx, a))
    if (pdf_objcmp(ctx, pdf_annot_obj(ctx, a), obj) == 0) return a;
  return nullptr;
}

}  // namespace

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
        rect = pdf_annot_rect(ctx, annot);
        flags = pdf_annot_flags(ctx, annot);
        if (type == PDF_ANNOT_TEXT) {
          icon = pdf_annot_icon_name(ctx, annot);
          pdf_annot_color(ctx, annot, &colourCount, colour);
          if (pdf_is_dict(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Popup)))) {
            hasPopup = true;
            popup = pdf_annot_popup(ctx, annot);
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
      // The engine gives a new sticky note a pop-up of its own.
      pdf_obj* popupObj = pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Popup));
      if (note.hasPopup) {
        if (popupObj != nullptr) pdf_set_annot_popup(ctx, annot, ToFz(note.popup));
      } else if (pdf_annot* popup = AnnotationOf(ctx, page, popupObj)) {
        tov::engine::DeleteAnnotation(ctx, page, popup);
        pdf_dict_del(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Popup));
      }
    }
    tov::annot::WriteNoteProperties(ctx, annot, note.props);
    pdf_update_annot(ctx, annot);
  });
  if (code != 0) {
    if (annot != nullptr) {
      // Its pop-up first, then the note.
      pdf_annot* popup = nullptr;
      EngineTry(ctx, [&] { popup = AnnotationOf(ctx, page, pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Popup))); });
      if (popup != nullptr) EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, page, popup); });
      tov::annot::DiscardCreatedAnnotation(ctx, page, annot);
    }
    return nullptr;
  }
  // The engine's appearance of a text box in its place, the module's own.
  if (box && !WriteTextBoxAppearance(ctx, annot, note)) {
    tov::annot::DiscardCreatedAnnotation(ctx, page, annot);
    return nullptr;
  }
  // The page's list holds it now; the creator's reference goes.
  pdf_drop_annot(ctx, annot);
  return annot;
}

bool DeleteTypedNote(fz_context* ctx, pdf_page* page, pdf_annot* annot) noexcept {
  pdf_annot* popup = nullptr;
  if (EngineTry(ctx, [&] {
        popup = AnnotationOf(ctx, page, pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Popup)));
      }) != 0)
    return false;
  if (EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, page, annot); }) != 0) return false;
  if (popup != nullptr) EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, page, popup); });
  return true;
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
