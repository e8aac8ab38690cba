#include "annot/page_annotations.h"

#include <new>

#include "annot/annot_types.h"
#include "annot/cpdf_ink_annot.h"
#include "annot/cpdf_stext_annot.h"
#include "engine/engine_call.h"
#include "object/holders.h"

namespace tov::annot {

namespace {

// A new object of the kind that mirrors an engine annotation of this type,
// loaded from it; null for the types the module leaves alone (*skip set) and
// when the load fails (an ink annotation with no point, memory, the engine).
ITovAnnot* LoadOne(fz_context* ctx, pdf_annot* annot, enum pdf_annot_type type, bool* skip) {
  *skip = false;
  switch (type) {
    case PDF_ANNOT_HIGHLIGHT:
    case PDF_ANNOT_UNDERLINE:
    case PDF_ANNOT_STRIKE_OUT: {
      cmmReleasePtr<CpdfStextAnnot> mark(NewObject<CpdfStextAnnot>());
      if (!mark->Load(ctx, annot)) return nullptr;
      return mark.Detach();
    }
    case PDF_ANNOT_INK: {
      cmmReleasePtr<CpdfInkAnnot> ink(NewObject<CpdfInkAnnot>());
      if (!ink->Load(ctx, annot)) return nullptr;
      return ink.Detach();
    }
    default:
      *skip = true;
      return nullptr;
  }
}

}  // namespace

bool LoadPageAnnotations(fz_context* ctx, fz_page* enginePage, std::vector<ITovAnnot*>& list) {
  if (ctx == nullptr || enginePage == nullptr) return false;

  pdf_page* pdfPage = nullptr;
  pdf_annot* annot = nullptr;
  if (EngineTry(ctx, [&] {
        pdfPage = pdf_page_from_fz_page(ctx, enginePage);
        if (pdfPage != nullptr) annot = pdf_first_annot(ctx, pdfPage);
      }) != 0 ||
      pdfPage == nullptr)
    return false;

  // The engine's order; the annotations are borrowed from the engine page.
  for (; annot != nullptr; annot = pdf_next_annot(ctx, annot)) {
    enum pdf_annot_type type = PDF_ANNOT_UNKNOWN;
    if (EngineTry(ctx, [&] { type = pdf_annot_type(ctx, annot); }) != 0) return false;
    try {
      bool skip = false;
      ITovAnnot* loaded = LoadOne(ctx, annot, type, &skip);
      if (skip) continue;
      // A load that fails stops the walk: what came before stays listed.
      if (loaded == nullptr) return false;
      try {
        list.push_back(loaded);
      } catch (const std::bad_alloc&) {
        loaded->Release();
        throw;
      }
    } catch (const std::bad_alloc&) {
      // An object that cannot be completed for want of memory ends the walk
      // like any other failed load; the page still loads.
      return false;
    }
  }
  return true;
}

}  // namespace tov::annot
