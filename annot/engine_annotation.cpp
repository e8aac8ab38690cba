#include "annot/engine_annotation.h"

#include "annot/annot_types.h"
#include "annot/cpdf_ink_annot.h"
#include "annot/cpdf_stext_annot.h"
#include "engine/annotation_removal.h"
#include "engine/engine_call.h"

namespace tov::annot {

CpdfInkAnnot* ModuleInk(ITovAnnot* a) noexcept {
  if (a == nullptr) return nullptr;
  ITovInkAnnot* ink = a->AsInk();
  // Class names are compared by pointer: only the module's own class matches.
  if (ink == nullptr || !ink->IsClass(CpdfInkAnnot::ClassName())) return nullptr;
  return static_cast<CpdfInkAnnot*>(ink);
}

CpdfStextAnnot* ModuleTextMark(ITovAnnot* a) noexcept {
  if (a == nullptr) return nullptr;
  ITovStextAnnot* mark = a->AsStext();
  if (mark == nullptr || !mark->IsClass(CpdfStextAnnot::ClassName())) return nullptr;
  return static_cast<CpdfStextAnnot*>(mark);
}

pdf_annot* EngineAnnotation(ITovAnnot* a) {
  if (a == nullptr) return nullptr;
  const int32_t type = AnnotTypeCodeBits(a->GetType());
  if (type == TOV_ANNOT_INK) {
    CpdfInkAnnot* ink = ModuleInk(a);
    return ink != nullptr ? ink->EngineAnnot() : nullptr;
  }
  if (IsTextMarkupTypeCode(type)) {
    CpdfStextAnnot* mark = ModuleTextMark(a);
    return mark != nullptr ? mark->EngineAnnot() : nullptr;
  }
  return nullptr;
}

void ForgetEngineAnnotation(ITovAnnot* a) noexcept {
  if (a == nullptr) return;
  const int32_t type = AnnotTypeCodeBits(a->GetType());
  if (type == TOV_ANNOT_INK) {
    if (CpdfInkAnnot* ink = ModuleInk(a)) ink->ForgetEngineAnnot();
  } else if (IsTextMarkupTypeCode(type)) {
    if (CpdfStextAnnot* mark = ModuleTextMark(a)) mark->ForgetEngineAnnot();
  }
}

void DiscardCreatedAnnotation(fz_context* ctx, pdf_page* page, pdf_annot* annot) noexcept {
  if (ctx == nullptr || annot == nullptr) return;
  // pdf_delete_annot drops the page list's reference (also when it fails
  // half-way, after unlinking); the creator's reference is dropped here.
  // What the creation had made of the annotation is freed, not saved
  // (engine/annotation_removal.h).
  EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, page, annot); });
  pdf_drop_annot(ctx, annot);
}

}  // namespace tov::annot
