// SPDX-License-Identifier: AGPL-3.0-or-later
// TypedNote: everything of a sticky note (a Text annotation and its pop-up)
// or a text box (a FreeText annotation) that writing it again needs to give
// back the same note, and its record (the byte form of ITovNoteChange's
// records, TOV_RECORD_STICKY_NOTE and TOV_RECORD_TEXT_BOX).
#ifndef TOVPDF_NOTEBOOK_TYPED_NOTE_H
#define TOVPDF_NOTEBOOK_TYPED_NOTE_H

#include <cstdint>
#include <string>
#include <vector>

#include "annot/note_properties.h"
#include "tovpdf/tovpdf_notes.h"

namespace tov::notebook {

// Sizes a typed note may have: the records refuse anything else.
constexpr float kMaxFontSize = 144.0f;
constexpr float kMaxBorderWidth = 12.0f;
constexpr size_t kMaxIconName = 32;
constexpr float kStickyIconSize = 20.0f;

struct TypedNote {
  int32_t kind = TOV_NOTE_TEXT;  // TOV_NOTE_TEXT or TOV_NOTE_FREE_TEXT
  StextRect rect{};              // /Rect in page space
  // A sticky note's pop-up rectangle (page space); hasPopup false: none.
  bool hasPopup = false;
  StextRect popup{};
  std::string icon;              // a sticky note's /Name ("Note", ...)
  float colour[4] = {0, 0, 0, 0};  // a sticky note's /C; a text box's text and border
  int32_t colourCount = 0;       // 0, 1, 3 or 4
  float fontSize = 12.0f;        // a text box's
  float borderWidth = 0.0f;      // a text box's
  uint32_t flags = 0;            // /F
  // Contents, name, author, dates (contents as UTF-8; the record holds it
  // as UTF-16).
  tov::annot::NoteProperties props;
};

// A rectangle that a note may have: finite, at least half a point wide and
// high (left < right, top < bottom), within 100,000 points of the origin.
bool IsNoteRect(const StextRect& r) noexcept;
// An icon name that a sticky note may have: 1 to 32 ASCII letters.
bool IsIconName(const std::string& name) noexcept;
// A text box style in range (font size above 0 and at most 144, border 0 to
// 12, components 0..255).
bool IsTextBoxStyle(const TovTextBoxStyle& style) noexcept;

// The record of note (its kind's). Throws std::bad_alloc.
std::vector<uint32_t> EncodeTypedNote(const TypedNote& note);

// The note of a record of `words` 32-bit words, as EncodeTypedNote writes
// it; false (out untouched) for a record that does not hold together (see
// ITovTypedNotes::CreateFromRecord). Only the fields the record holds are
// set (name, author and dates are left empty). Never reads past `words`.
// Throws std::bad_alloc.
bool DecodeTypedNote(const uint32_t* record, size_t words, TypedNote* out);

}  // namespace tov::notebook

#endif
