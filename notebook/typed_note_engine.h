// SPDX-License-Identifier: AGPL-3.0-or-later
// Typed notes on an engine page: reading one (whatever program wrote it),
// writing one, finding one by name and deleting one with its pop-up.
#ifndef TOVPDF_NOTEBOOK_TYPED_NOTE_ENGINE_H
#define TOVPDF_NOTEBOOK_TYPED_NOTE_ENGINE_H

#include <mupdf/pdf.h>

#include <string>
#include <vector>

#include "notebook/typed_note.h"

namespace tov::notebook {

// Whether annot is a typed note (Text or FreeText). False when the engine fails.
bool IsTypedNote(fz_context* ctx, pdf_annot* annot) noexcept;

// Reads the typed note annot as it is now: rectangle, pop-up, icon, colour,
// font size and text colour (a text box's /DA), border, flags and the
// properties. False for another kind or when the engine or memory failed.
// The caller holds the document lock.
bool ReadTypedNote(fz_context* ctx, pdf_annot* annot, TypedNote* out) noexcept;

// Writes note onto page as a new annotation (a sticky note with its pop-up
// when it has one; a text box with its appearance), name and all. The new
// annotation (borrowed: the page holds it); null when the engine failed or
// memory ran out drawing a text box (nothing is left on the page). Throws
// std::bad_alloc. The caller holds the document lock.
pdf_annot* WriteTypedNote(fz_context* ctx, pdf_page* page, const TypedNote& note);

// Takes the pop-up that annot names (/Popup) off page: out of the page's
// /Annots and the note (the engine keeps pop-ups out of its list of a
// page's annotations, so pdf_delete_annot never meets them). One made
// since the last save is deleted as an object too. An entry that names no
// Popup annotation (another note, the note itself) is left as it is, and so
// is what it names. Engine work (inside EngineTry).
void RemovePopup(fz_context* ctx, pdf_page* page, pdf_annot* annot);

// Deletes annot and the pop-up it names from page. False when the engine
// failed. The caller holds the document lock.
bool DeleteTypedNote(fz_context* ctx, pdf_page* page, pdf_annot* annot) noexcept;

// The typed note of page whose /NM is name; null when none (or for an empty
// name). Throws std::bad_alloc. The caller holds the document lock.
pdf_annot* FindTypedNote(fz_context* ctx, pdf_page* page, const std::string& name);

}  // namespace tov::notebook

#endif
