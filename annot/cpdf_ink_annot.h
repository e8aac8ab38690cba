// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfInkAnnot: the module's object for one PDF ink annotation (freehand
// strokes drawn with the pen), the ITovInkAnnot of the host.
//
// It keeps a plain pointer to the engine annotation it mirrors (the engine
// page owns it) and its own copy of what the engine holds: the strokes in
// page space, the colour and the border width. The slots that the host may
// call after the annotation was removed or its page destroyed (GetType,
// GetTypeName, AsInk, AsStext, Serialize) use only that copy.
//
// The page's annotation manager (CpdfAnnotManager) makes these objects when a
// page is loaded (Load), when the host draws a stroke (PrepareStroke, then
// Write) and when it recreates an annotation from an ink record
// (CreateFromRecord). Every operation that touches the engine expects the
// caller to hold the document lock; none lets an engine error out.
//
// Bad input that is refused (false, nothing written into the PDF):
//  * strokes with a point that is not finite (NaN or infinite coordinates):
//    the engine would write numbers that no reader can parse back;
//  * strokes whose points span more than the largest float across or down
//    (with the border width on each side): the engine cannot place their
//    appearance and would hang drawing it;
//  * a border width that no pen has (see IsPenWidth): negative, not finite,
//    or above kMaxPenWidth;
//  * a colour count other than 0, 1, 3 or 4;
//  * records whose envelope or stroke headers do not hold together.
//
// A failed Write or CreateFromRecord leaves the PDF as it was: an engine
// annotation made before a later step failed is deleted again.
#ifndef TOVPDF_ANNOT_CPDF_INK_ANNOT_H
#define TOVPDF_ANNOT_CPDF_INK_ANNOT_H

#include <mupdf/pdf.h>

#include <cstdint>

#include "annot/cpdf_annot_base.h"
#include "annot/stroke.h"
#include "object/class_names.h"
#include "tovpdf/tovpdf.h"

class CpdfInkAnnot : public CpdfAnnotBase<CpdfInkAnnot, ITovInkAnnot, &glszBNCpdfInkAnnot> {
 public:
  // Simplification tolerance of pen strokes, in page units.
  static constexpr float kPenTolerance = 3.0f;
  // Points of one stroke that an ink record can carry (its low 20 bits).
  static constexpr int32_t kMaxRecordStrokePoints = 0xFFFFF;
  // The widest pen, in page units (100 points is about 35 mm). The editors
  // of the peers offer up to 12 (MuPDF's viewer) and 20 (pdf.js), so this
  // leaves five times the widest of them; past it a stroke covers more of
  // a page than any pen can, and 1e9 paints the whole page. Records carry
  // the width as an unsigned integer: a negative width written into one
  // (-3 as 0xFFFFFFFD) comes back as 4294967293, which this refuses too.
  static constexpr float kMaxPenWidth = 100.0f;

  // True for a border width from 0 (no visible border) to kMaxPenWidth.
  static bool IsPenWidth(float width) noexcept { return width >= 0.0f && width <= kMaxPenWidth; }

  CpdfInkAnnot() noexcept = default;
  ~CpdfInkAnnot() override = default;
  CpdfInkAnnot(const CpdfInkAnnot&) = delete;
  CpdfInkAnnot& operator=(const CpdfInkAnnot&) = delete;

  // ITovAnnot
  int32_t GetType() override;
  const char* GetTypeName() override;
  ITovInkAnnot* AsInk() override;
  ITovStextAnnot* AsStext() override;
  // The ink record: 28 bytes + per stroke 4 + 8 x points. -1 (nothing
  // written) when the capacity is too small, and also when a stroke has more
  // points than a record's stroke header can count (kMaxRecordStrokePoints)
  // or the record would not fit 2 GiB.
  int32_t Serialize(uint32_t* buffer, uint32_t capacity) override;
  // ITovInkAnnot
  void Reserved12() override;
  int32_t Reserved13() override;

  // ModuleAnnotation
  // Fills the object from an engine ink annotation: its strokes (those with
  // no point skipped), colour and border width. True when at least one stroke
  // has a point. Reads the engine only.
  bool Load(fz_context* ctx, pdf_annot* annot) noexcept override;
  // Item count 0 and the strokes' checksum.
  tov::annot::AnnotIdContent IdContent() const noexcept override;
  bool IsCrossedBy(const TovPoint* points, int32_t count) const noexcept override;

  // --- for the annotation manager ------------------------------------------
  const InkStrokeList& Strokes() const noexcept { return strokes_; }
  const float* Colour() const noexcept { return colour_; }
  int32_t ColourCount() const noexcept { return colourCount_; }
  float Width() const noexcept { return width_; }

  // Creates the engine ink annotation on page with the strokes that have at
  // least one point, the border width and the colour (n components, n one of
  // 0, 1, 3, 4), has the engine build its appearance stream, and loads this
  // object from it: the object's strokes are the points as the engine reads
  // them back. False when no stroke has a point, a point is not finite, the
  // width is not a pen's (IsPenWidth), the points span more than a float
  // can measure (see above), the colour count
  // is refused, the engine fails or memory runs out; the PDF is then as it
  // was.
  bool Write(fz_context* ctx, pdf_page* page, const InkStrokeList& strokes, const float colour[4],
             int32_t colourCount, float width) noexcept;

  // Writes an ink annotation from an ink record of sizeBytes bytes, points as
  // they are (no preparation). False for a record that does not hold
  // together (envelope, stroke markers, headers or points running into the
  // closing tag, no stroke with a point, a point that is not finite) and for
  // every failure of Write.
  bool CreateFromRecord(fz_context* ctx, pdf_page* page, const void* record,
                        int64_t sizeBytes) noexcept;

  // The 24-bit content checksum of the strokes (item count 0).
  uint32_t StrokeChecksum() const noexcept;

  // The index of the first stroke that the polyline of m points crosses, or
  // -1 (also for m < 2 or null points).
  int32_t HitTest(const TovPoint* points, int32_t m) const noexcept;

 private:
  float colour_[4] = {0, 0, 0, 0};
  int32_t colourCount_ = 0;
  float width_ = 0;
  InkStrokeList strokes_;
};

// True when every point of the stroke has finite coordinates.
bool StrokeIsFinite(const InkStroke& stroke) noexcept;

#endif
