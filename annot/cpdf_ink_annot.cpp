// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/cpdf_ink_annot.h"

#include <cmath>
#include <cstring>

#include "annot/annot_checksum.h"
#include "annot/annot_record.h"
#include "annot/annot_types.h"
#include "annot/annotation_writing.h"
#include "annot/trunc_int.h"
#include "engine/boundary.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"

bool StrokeIsFinite(const InkStroke& stroke) noexcept {
  for (int32_t i = 0; i < stroke.Count(); ++i)
    if (!std::isfinite(stroke.At(i).x) || !std::isfinite(stroke.At(i).y)) return false;
  return true;
}

namespace {

// Whether the engine can place the appearance of these strokes: the box of
// their points, widened by the border width on every side as the engine
// widens it, must have a finite width and height. The engine maps the
// appearance's box onto the annotation's rectangle by the ratio of their
// sizes, which is infinity over infinity (NaN) for a box wider or higher
// than the largest float; its stroker then turns a NaN angle into a count of
// about two billion join segments and draws for minutes.
bool ExtentIsFinite(const InkStrokeList& strokes, float width) noexcept {
  bool any = false;
  fz_rect box = fz_empty_rect;
  for (int32_t i = 0; i < strokes.Count(); ++i) {
    const InkStroke* stroke = strokes.At(i);
    for (int32_t k = 0; k < stroke->Count(); ++k) {
      const fz_point p = stroke->At(k);
      if (!any) box = fz_make_rect(p.x, p.y, p.x, p.y);
      else box = fz_include_point_in_rect(box, p);
      any = true;
    }
  }
  if (!any) return true;
  box = fz_expand_rect(box, width);
  return std::isfinite(box.x1 - box.x0) && std::isfinite(box.y1 - box.y0);
}

}  // namespace

int32_t CpdfInkAnnot::GetType() { return TOV_ANNOT_INK; }

const char* CpdfInkAnnot::GetTypeName() { return kInkTypeName; }

ITovInkAnnot* CpdfInkAnnot::AsInk() { return this; }

ITovStextAnnot* CpdfInkAnnot::AsStext() { return nullptr; }

void CpdfInkAnnot::Reserved12() {}

int32_t CpdfInkAnnot::Reserved13() { return 0; }

int32_t CpdfInkAnnot::Serialize(uint32_t* buffer, uint32_t capacity) try {
  uint64_t payloadWords = 0;
  for (int32_t i = 0; i < strokes_.Count(); ++i) {
    const int32_t points = strokes_.At(i)->Count();
    // The stroke header counts points in 20 bits: a longer stroke (possible
    // only in a PDF written elsewhere) has no faithful record.
    if (points > kMaxRecordStrokePoints) return -1;
    payloadWords += 1 + 2 * static_cast<uint64_t>(points);
  }
  RecordEnvelope envelope;
  envelope.tag = kInkRecordTag;
  envelope.itemCount = strokes_.Count();
  std::memcpy(envelope.colour, colour_, sizeof colour_);
  envelope.colourCount = colourCount_;
  envelope.width = width_;
  const InkStrokeList& strokes = strokes_;
  return WriteRecord(buffer, capacity, envelope, payloadWords, [&strokes](RecordWordWriter& out) {
    for (int32_t i = 0; i < strokes.Count(); ++i) {
      const InkStroke* stroke = strokes.At(i);
      out.Put(kInkStrokeMarker | (static_cast<uint32_t>(stroke->Count()) & kInkStrokeCountMask));
      for (int32_t k = 0; k < stroke->Count(); ++k) {
        out.PutFloat(stroke->At(k).x);
        out.PutFloat(stroke->At(k).y);
      }
    }
  });
} catch (...) {
  return tov::engine::AtBoundary(__func__, -1);
}

bool CpdfInkAnnot::Write(fz_context* ctx, pdf_page* page, const InkStrokeList& strokes,
                         const float colour[4], int32_t colourCount, float width) noexcept {
  if (ctx == nullptr || page == nullptr || colour == nullptr) return false;
  if (!IsEngineColourCount(colourCount) || !IsPenWidth(width)) return false;
  bool anyPoint = false;
  for (int32_t i = 0; i < strokes.Count(); ++i) {
    const InkStroke* stroke = strokes.At(i);
    if (stroke->Count() == 0) continue;
    if (!StrokeIsFinite(*stroke)) return false;
    anyPoint = true;
  }
  if (!anyPoint || !ExtentIsFinite(strokes, width)) return false;

  return tov::annot::WriteNewAnnotation(ctx, page, PDF_ANNOT_INK, *this, [&](pdf_annot* annot) {
    pdf_set_annot_border(ctx, annot, width);
    pdf_set_annot_color(ctx, annot, colourCount, colour);
    for (int32_t i = 0; i < strokes.Count(); ++i) {
      const InkStroke* stroke = strokes.At(i);
      if (stroke->Count() == 0) continue;
      // The engine reads the points (page space) and converts them into the
      // PDF's user space; it does not change the array.
      pdf_add_annot_ink_list(ctx, annot, stroke->Count(), const_cast<fz_point*>(stroke->Points()));
    }
  });
}

bool CpdfInkAnnot::Load(fz_context* ctx, pdf_annot* annot) noexcept {
  if (ctx == nullptr || annot == nullptr) return false;
  engineAnnot_ = annot;
  InkStrokeList loaded;
  float colour[4];
  std::memcpy(colour, colour_, sizeof colour);
  int colourCount = colourCount_;
  float width = width_;
  // The points are read as pdf_annot_ink_list_stroke_vertex reads them (the
  // two numbers of the stroke's array, through the page transform), but with
  // the transform worked out once: that call looks the page's boxes up again
  // for every single point, which made reading a stroke back cost twice as
  // much as writing it.
  bool pushed = false;
  const int code = EngineTry(
      ctx,
      [&] {
        // Also the engine's check that this is an ink annotation.
        const int count = pdf_annot_ink_list_count(ctx, annot);
        pdf_annot_push_local_xref(ctx, annot);
        pushed = true;
        fz_matrix pageCtm;
        pdf_page_transform(ctx, pdf_annot_page(ctx, annot), nullptr, &pageCtm);
        pdf_obj* inkList = pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(InkList));
        for (int i = 0; i < count; ++i) {
          pdf_obj* numbers = pdf_array_get(ctx, inkList, i);
          // The length of the stroke's number array / 2: an odd last number
          // is ignored.
          const int points = pdf_array_len(ctx, numbers) / 2;
          if (points <= 0) continue;
          InkStroke* stroke = loaded.AppendNew();
          if (stroke == nullptr || !stroke->Reserve(points)) EngineFail(ctx, "out of memory");
          // (No named point here: a local the engine's longjmp could
          // clobber draws -Wclobbered from some targets' compilers, though
          // nothing reads it after a jump.)
          for (int k = 0; k < points; ++k)
            stroke->Append(fz_transform_point(fz_make_point(pdf_array_get_real(ctx, numbers, 2 * k),
                                                            pdf_array_get_real(ctx, numbers, 2 * k + 1)),
                                              pageCtm));
        }
        pdf_annot_pop_local_xref(ctx, annot);
        pushed = false;
        pdf_annot_color(ctx, annot, &colourCount, colour);
        width = pdf_annot_border(ctx, annot);
      },
      [&] {
        if (pushed) pdf_annot_pop_local_xref(ctx, annot);
      });
  if (code != 0) return false;
  if (!strokes_.TakeAllFrom(&loaded)) {
    // No room for the strokes: noted, so that the page's load fails
    // (engine_allocator.h) rather than list the page without this stroke.
    tov::engine::NoteModuleShortfall();
    return false;
  }
  std::memcpy(colour_, colour, sizeof colour_);
  colourCount_ = colourCount;
  width_ = width;
  return strokes_.Count() > 0;
}

bool CpdfInkAnnot::CreateFromRecord(fz_context* ctx, pdf_page* page, const void* record,
                                    int64_t sizeBytes) noexcept {
  RecordView view;
  if (!ValidateRecord(record, sizeBytes, kInkRecordTag, &view)) return false;
  float colour[4];
  for (int k = 0; k < 4; ++k)
    colour[k] = static_cast<float>(ColourByte(view.ColourWord(), k) / 255.0);
  const int32_t colourCount = static_cast<int32_t>(view.ColourCount());
  const float width = static_cast<float>(view.WidthWord());

  const uint32_t strokeCount = view.ItemCount();
  if (strokeCount == 0) return false;
  InkStrokeList strokes;
  RecordWordReader words = view.Payload();
  for (uint32_t s = 0; s < strokeCount; ++s) {
    uint32_t header = 0;
    if (!words.Next(&header)) return false;  // the header would be the closing tag or beyond
    if ((header & kInkStrokeMarkerMask) != kInkStrokeMarker) return false;
    const uint32_t points = header & kInkStrokeCountMask;
    if (points == 0) continue;
    if (words.Remaining() < 2 * static_cast<uint64_t>(points)) return false;
    InkStroke* stroke = strokes.AppendNew();
    if (stroke == nullptr || !stroke->Reserve(static_cast<int32_t>(points))) return false;
    for (uint32_t k = 0; k < points; ++k) {
      fz_point p;
      words.NextFloat(&p.x);
      words.NextFloat(&p.y);
      stroke->Append(p);
    }
    if (!StrokeIsFinite(*stroke)) return false;
  }
  if (strokes.Count() == 0) return false;
  return Write(ctx, page, strokes, colour, colourCount, width);
}

tov::annot::AnnotIdContent CpdfInkAnnot::IdContent() const noexcept {
  tov::annot::AnnotIdContent content;
  content.checksum = StrokeChecksum();
  return content;
}

bool CpdfInkAnnot::IsCrossedBy(const TovPoint* points, int32_t count) const noexcept {
  return HitTest(points, count) >= 0;
}

uint32_t CpdfInkAnnot::StrokeChecksum() const noexcept {
  StrokeChecksumAccumulator sum;
  for (int32_t i = 0; i < strokes_.Count(); ++i)
    sum.AddStroke(strokes_.At(i)->Points(), strokes_.At(i)->Count());
  return sum.Value();
}

int32_t CpdfInkAnnot::HitTest(const TovPoint* points, int32_t m) const noexcept {
  return HitTestStrokes(strokes_, points, m);
}
