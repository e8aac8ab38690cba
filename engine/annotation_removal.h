// SPDX-License-Identifier: AGPL-3.0-or-later
// Deleting an engine annotation so that nothing of it is saved in vain.
//
// The engine's pdf_delete_annot (MuPDF 1.21) only takes the annotation out
// of the page's list and /Annots: its dictionary, its appearance streams
// and what they use stay in the document's pending section, and the next
// incremental update writes them all (the engine leaves unreferenced objects
// to a garbage collection that incremental writes never run). A pen stroke
// drawn and erased before a save would then cost its whole size in the
// file, and its memory until the document closes.
//
// An annotation made since the last save is in no revision of the file, so
// its objects are freed outright: their cached objects and stream buffers
// dropped, their cross-reference entries emptied (not even listed as free,
// since no saved revision ever named those numbers). An annotation that a
// saved revision holds keeps its objects: removing it changes only the
// page's /Annots, and that is all the next update writes.
#ifndef TOVPDF_ENGINE_ANNOTATION_REMOVAL_H
#define TOVPDF_ENGINE_ANNOTATION_REMOVAL_H

#include <mupdf/pdf.h>

namespace tov::engine {

// The first object number that no saved revision holds: the newest size
// among the sections that were read from the file or written by a save.
int FirstUnsavedObject(const pdf_document* pdf) noexcept;

// pdf_delete_annot, and then frees the objects made since the last save
// that annot reaches (see above): the annotation dictionary, its appearance
// streams and what they alone use. The page (/P), a parent (/Parent), a
// pop-up (/Popup) and the annotation it replies to (/IRT) are not followed.
// The engine takes what /Popup names off the page with the annotation; an
// entry that names no Popup annotation is dropped first, so that what it
// names stays. Engine work (inside EngineTry). When the deletion raises, nothing is
// freed.
void DeleteAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot);

}  // namespace tov::engine

#endif
