// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfStextAnnot: the module's object for one PDF text-markup annotation,
// underline, strike-out or highlight (the ITovStextAnnot of the host).
//
// Its geometry is a quad list (CpdfStextQuadsList) of the marked rectangles
// in page space, always rebuilt from the quad points that the PDF annotation
// holds, one rectangle per quad: a new annotation and a reloaded one look the
// same to the host. Before they go into the PDF, the rectangles of a
// selection are merged line by line into as few quads as possible
// (MergeIntoQuads).
//
// The object keeps a plain pointer to the engine annotation (owned by the
// engine page) and its own copy of colour, colour count, width and quads;
// GetType, GetTypeName, AsInk, AsStext, Serialize and GetQuadList use only
// that copy, so they keep working after the annotation was removed or its
// page destroyed. Engine work expects the caller to hold the document lock
// and lets no engine error out.
//
// Refused (false, nothing written into the PDF): an empty quad list, a
// rectangle that is not finite, a colour count other than 0, 1, 3, 4, a type
// that is not a text-markup kind. A failed Write leaves the PDF as it was:
// the engine annotation made before a later step failed is deleted again.
#ifndef TOVPDF_ANNOT_CPDF_STEXT_ANNOT_H
#define TOVPDF_ANNOT_CPDF_STEXT_ANNOT_H

#include <mupdf/pdf.h>

#include <cstdint>

#include "annot/cpdf_annot_base.h"
#include "object/class_names.h"
#include "object/holders.h"
#include "text/cpdf_stext_quads_list.h"
#include "tovpdf/tovpdf.h"

class CpdfStextAnnot
    : public CpdfAnnotBase<CpdfStextAnnot, ITovStextAnnot, &glszBNCpdfStextAnnot> {
 public:
  // A rectangle joins the current quad when it starts less than this far to
  // the right of the quad's right edge ...
  static constexpr float kMergeGap = 20.0f;
  // ... and its top lies less than this far from the quad's top.
  static constexpr float kMergeLineSlack = 5.0f;

  CpdfStextAnnot() noexcept = default;
  ~CpdfStextAnnot() override = default;
  CpdfStextAnnot(const CpdfStextAnnot&) = delete;
  CpdfStextAnnot& operator=(const CpdfStextAnnot&) = delete;

  // ITovAnnot
  int32_t GetType() override;
  // "underline" for all three kinds; callers tell them apart by GetType.
  const char* GetTypeName() override;
  ITovInkAnnot* AsInk() override;
  ITovStextAnnot* AsStext() override;
  // The text-markup record, always 48 bytes: -1 (nothing written) below that.
  int32_t Serialize(uint32_t* buffer, uint32_t capacity) override;
  // ITovStextAnnot: the marked rectangles, borrowed; valid while this object
  // lives. Null only before the object was loaded (never for an object the
  // module hands out).
  ITovStextQuadList* GetQuadList() override;

  // ModuleAnnotation
  // Fills the object from an engine highlight, underline or strike-out: type,
  // quad points (left and top from corner 0, right and bottom from corner 3;
  // a ninth..fifteenth number is ignored), colour and border width. False for
  // any other type (nothing changed), when the quad list cannot be made, or on
  // an engine error. A rectangle for which the quad list cannot grow is left
  // out. Reads the engine only.
  bool Load(fz_context* ctx, pdf_annot* annot) noexcept override;
  // The number of rectangles and their checksum.
  tov::annot::AnnotIdContent IdContent() const noexcept override;
  ITovStextQuadList* MarkedQuads() const noexcept override;

  // --- for the annotation manager ------------------------------------------
  const float* Colour() const noexcept { return colour_; }
  int32_t ColourCount() const noexcept { return colourCount_; }
  float Width() const noexcept { return width_; }

  // Writes a new text-markup annotation of typeCode (TOV_ANNOT_UNDERLINE,
  // _STRIKEOUT or _HIGHLIGHT) on page over the rectangles of quads: the
  // colour (n components), the merged quads, the appearance stream; then
  // loads this object from it, so colour, count and width become what the
  // engine reports (no width is written: a new mark has width 1 until it is
  // loaded, and then the engine's border width, 1 for none) and the quad
  // list one rectangle per quad. With merge false each rectangle becomes a
  // quad of its own: the rectangles of a mark written again (an undo, a
  // moved mark) are its quads already, and merging them once more could
  // join two that a rounding brought to the merge's limit.
  bool Write(fz_context* ctx, pdf_page* page, ITovStextQuadList* quads, int32_t typeCode,
             const float colour[4], int32_t colourCount, bool merge = true) noexcept;

 private:
  int32_t type_ = 0;
  float colour_[4] = {0, 0, 0, 0};
  int32_t colourCount_ = 3;
  float width_ = 1.0f;
  cmmReleasePtr<CpdfStextQuadsList> quads_;
};

// The quads that the rectangles of a selection become, in order. The current
// quad starts as all 0; for each rectangle R: when the quad's upper-left and
// upper-right x are both 0 it becomes R's quad; then, when R.left - (its
// upper-right x) < kMergeGap and |R.top - (its upper-right y)| <
// kMergeLineSlack, its right edge moves to R.right (also leftwards);
// otherwise it is emitted and R's quad becomes the current one; after the last
// rectangle the current quad is emitted. So the first rectangle always starts
// the first quad and a quad keeps the top and bottom of the rectangle that
// started it. Writes at most `capacity` quads (n rectangles never make more
// than n + 1: one more only for a rectangle whose left lies kMergeGap or more
// beyond its own right) and returns how many it made.
int32_t MergeIntoQuads(const StextRect* rects, int32_t n, fz_quad* out, int32_t capacity) noexcept;

// What a text-markup record asks for: CreateFromRecord selects the text
// between the two points again and marks it with this colour and kind.
struct StextRecordRequest {
  int32_t colour[4];    // bytes of word 3; the fourth is 255 unless colourCount >= 4
  int32_t colourCount;  // word 4
  TovPoint start;       // words 6, 7
  TovPoint end;         // words 8, 9
  int32_t typeCode;     // word 10
};

// Reads a text-markup record of sizeBytes bytes. False when its envelope does
// not hold together (ValidateRecord), its type code is not a text-markup
// kind, or a point is not finite. Words 2 and 5 are not read.
bool DecodeStextRecord(const void* record, int64_t sizeBytes, StextRecordRequest* out) noexcept;

#endif
