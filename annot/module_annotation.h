// SPDX-License-Identifier: AGPL-3.0-or-later
// ModuleAnnotation: what the module's own annotation objects offer the rest of
// the module beyond ITovAnnot.
//
// The page's annotation manager holds only objects of this kind (the ink and
// text-markup classes, through CpdfAnnotBase), so the engine annotation
// behind an object, its id content, its hit test and its marked rectangles
// are one call on the object, never a switch on its type with casts. It is a
// second base of the annotation classes, after their interface: the tables
// that hosts call (ITovAnnot, ITovInkAnnot, ITovStextAnnot) are unchanged and
// the object's address is still that of its interface.
#ifndef TOVPDF_ANNOT_MODULE_ANNOTATION_H
#define TOVPDF_ANNOT_MODULE_ANNOTATION_H

#include <mupdf/pdf.h>

#include <cstdint>

#include "tovpdf/tovpdf.h"

namespace tov::annot {

// What an annotation's id carries of its content (besides type and page).
struct AnnotIdContent {
  int32_t itemCount = 0;  // 0 for ink; the rectangles of a text mark
  uint32_t checksum = 0;  // 24 bits
};

class ModuleAnnotation {
 public:
  ModuleAnnotation(const ModuleAnnotation&) = delete;
  ModuleAnnotation& operator=(const ModuleAnnotation&) = delete;

  // The same object as the host sees it.
  ITovAnnot* Interface() const noexcept { return interface_; }

  // The engine annotation that the object mirrors (borrowed: the engine page
  // owns it); null before it is loaded and once it is forgotten.
  pdf_annot* EngineAnnot() const noexcept { return engineAnnot_; }
  // After the engine annotation was deleted or its engine page dropped: the
  // object keeps only its own data and no engine work uses it any more.
  void ForgetEngineAnnot() noexcept { engineAnnot_ = nullptr; }

  // Fills the object from an engine annotation of its kind; false (the
  // object then mirrors nothing usable) when the annotation is not of its
  // kind, cannot be read or holds nothing the object can show. Reads the
  // engine only; the caller holds the document lock.
  virtual bool Load(fz_context* ctx, pdf_annot* annot) noexcept = 0;

  // The item count and checksum of the object's id.
  virtual AnnotIdContent IdContent() const noexcept = 0;

  // Whether the polyline of count points crosses one of the object's
  // strokes; false for objects without strokes.
  virtual bool IsCrossedBy(const TovPoint* points, int32_t count) const noexcept {
    (void)points;
    (void)count;
    return false;
  }

  // The marked rectangles of a text mark (borrowed, valid while the object
  // lives); null for other kinds.
  virtual ITovStextQuadList* MarkedQuads() const noexcept { return nullptr; }

 protected:
  explicit ModuleAnnotation(ITovAnnot* self) noexcept : interface_(self) {}
  ~ModuleAnnotation() = default;

  pdf_annot* engineAnnot_ = nullptr;

 private:
  ITovAnnot* interface_;
};

}  // namespace tov::annot

#endif
