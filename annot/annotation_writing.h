// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing a new annotation into the PDF: the one sequence that ink and text
// markup share.
//
//   create the engine annotation on the page (engine/annotation_creation.h)
//   set its properties (the kind's own engine calls)
//   stamp it with a unique name, its dates and the author (annot/note_stamp.h)
//   build its appearance stream
//   load the module's object from it
//   and, when any step fails, delete it again
//
// so that a failed writing leaves the page's annotations as they were.
#ifndef TOVPDF_ANNOT_ANNOTATION_WRITING_H
#define TOVPDF_ANNOT_ANNOTATION_WRITING_H

#include <mupdf/pdf.h>

#include <new>

#include "annot/module_annotation.h"
#include "annot/note_stamp.h"
#include "engine/annotation_creation.h"
#include "engine/annotation_update.h"
#include "engine/engine_call.h"

namespace tov::annot {

// Deletes annot, made by pdf_create_annot on page, from the page again (its
// entry in the page's /Annots goes, the engine page's list lets go of it) and
// drops the reference that pdf_create_annot handed out. Nothing for a null
// annot. Contains the engine's errors.
void DiscardCreatedAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot) noexcept;

// Writes a new engine annotation of type on page and loads object from it.
// set(annot) gives it its properties; it runs inside the engine try block, so
// it keeps to engine calls and plain data (engine/engine_call.h). True when
// the annotation is in the PDF and object mirrors it; false (nothing left on
// the page, object mirrors nothing) on any engine error or a failed load.
// The caller holds the document lock.
template <class Set>
bool WriteNewAnnotation(fz_context* ctx, pdf_page* page, enum pdf_annot_type type,
                        ModuleAnnotation& object, Set&& set) noexcept {
  NoteStamp stamp;
  try {
    stamp = NewNoteStamp();
  } catch (const std::bad_alloc&) {
    return false;
  }
  pdf_annot* annot = nullptr;
  const int code = EngineTry(ctx, [&] {
    const bool settled = tov::engine::AppearancesSettled(page != nullptr ? page->doc : nullptr);
    annot = tov::engine::CreateEngineAnnotation(ctx, page, type);
    set(annot);
    ApplyNoteStamp(ctx, annot, stamp);
    // The engine of this version has no public pdf_update_appearance and
    // builds appearance streams in its update pass: the setters asked for
    // one, pdf_update_annot builds it now (so the next render shows the
    // annotation and a save needs no appearance regeneration) and clears
    // the annotation's has_new_ap mark, the one its result reports, which is
    // exactly the mark that must be 0 afterwards. No private engine field
    // is touched; the other annotations of the page are not visited when
    // none of them waits for an appearance (engine/annotation_update.h).
    tov::engine::UpdateAnnotation(ctx, page, annot, settled);
  });
  if (code != 0 || !object.Load(ctx, annot)) {
    DiscardCreatedAnnotation(ctx, page, annot);
    object.ForgetEngineAnnot();
    return false;
  }
  // The engine page's list keeps the annotation alive; the object only
  // points at it. Drop the creator's reference.
  pdf_drop_annot(ctx, annot);
  return true;
}

}  // namespace tov::annot

#endif
