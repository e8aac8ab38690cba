#include "annot/engine_annotation.h"

namespace tov::annot {

pdf_annot* EngineAnnotation(ITovAnnot* /*a*/) {
  // No annotation class mirrors an engine annotation yet.
  return nullptr;
}

}  // namespace tov::annot
