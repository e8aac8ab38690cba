// Loading a page's annotations into annotation objects when the page loads.
#ifndef TOVPDF_ANNOT_PAGE_ANNOTATIONS_H
#define TOVPDF_ANNOT_PAGE_ANNOTATIONS_H

#include <mupdf/fitz.h>

#include <vector>

#include "tovpdf/tovpdf.h"

namespace tov::annot {

// Called once by CpdfPage::Load, with the document lock held, right after the
// engine page is loaded and before the page is bounded and recorded. Appends
// one annotation object per ink, highlight, underline and strike-out
// annotation of the engine page, in the engine's order, to list (the page's).
//
// How it is called, and what that asks of it:
//  * It runs OUTSIDE any engine try block, so it may create C++ objects (the
//    annotation objects, the list's growth) freely. It must contain the
//    engine's errors itself: every engine call goes through EngineTry
//    (module/engine_call.h), and no engine error may leave this function.
//  * Memory exhaustion while an object is made or listed ends the walk like
//    a failed load (the object is released); no exception leaves it.
//
// Returns true after a complete walk, false when it stopped early (a page that
// is not a PDF page, an annotation that could not be loaded, an engine error);
// the objects appended before the failure stay. The page load ignores the
// result: the page loads either way and shows what was loaded.
bool LoadPageAnnotations(fz_context* ctx, fz_page* enginePage, std::vector<ITovAnnot*>& list);

}  // namespace tov::annot

#endif
