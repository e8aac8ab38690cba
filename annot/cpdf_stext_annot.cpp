// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/cpdf_stext_annot.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "annot/annot_checksum.h"
#include "annot/annot_record.h"
#include "annot/annot_types.h"
#include "annot/annotation_writing.h"
#include "engine/boundary.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"

namespace {

// Load takes left and top from ul, right and bottom from lr, so a quad built here maps back to the
// same rectangle.
fz_quad QuadOf(const StextRect& r) noexcept {
  fz_quad q;
  q.ul = fz_make_point(r.left, r.top);
  q.ur = fz_make_point(r.right, r.top);
  q.ll = fz_make_point(r.left, r.bottom);
  q.lr = fz_make_point(r.right, r.bottom);
  return q;
}

bool RectIsFinite(const StextRect& r) noexcept {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) &&
         std::isfinite(r.bottom);
}

}  // namespace

// Merges a run of neighbouring rectangles on one line into one quad and returns the number of
// quads written, never more than capacity. One quad, q, is kept open: a rectangle that fits
// extends its right edge, any other closes it and opens the next. Rectangles spanning 10 to 40 and
// 41 to 60 with equal tops have a gap of 1 and, if that is below kMergeGap, become one quad from
// 10 to 60. Order matters, since each rectangle is compared only with the open quad. Top and
// bottom stay those of the run's first rectangle.
int32_t MergeIntoQuads(const StextRect* rects, int32_t n, fz_quad* out, int32_t capacity) noexcept {
  if (rects == nullptr || out == nullptr) return 0;
  int32_t made = 0;
  auto emit = [&](const fz_quad& q) {
    if (made < capacity) out[made++] = q;
  };
  fz_quad q;
  std::memset(&q, 0, sizeof q);
  for (int32_t i = 0; i < n; ++i) {
    const StextRect& r = rects[i];
    // Zero x in both upper corners stands for "no quad open". A quad just opened from r is then
    // tested against r itself and passes as long as r.left - r.right is below kMergeGap, leaving
    // it unchanged.
    if (q.ul.x == 0 && q.ur.x == 0) q = QuadOf(r);
    if (r.left - q.ur.x < CpdfStextAnnot::kMergeGap &&
        std::fabs(r.top - q.ur.y) < CpdfStextAnnot::kMergeLineSlack) {
      q.ur.x = r.right;
      q.lr.x = r.right;
    } else {
      emit(q);
      q = QuadOf(r);
    }
    // Both branches leave a quad open, so the last one has to be emitted here or it would be lost.
    if (i == n - 1) {
      emit(q);
      std::memset(&q, 0, sizeof q);
    }
  }
  return made;
}

int32_t CpdfStextAnnot::GetType() { return type_; }

const char* CpdfStextAnnot::GetTypeName() { return kTextMarkupTypeName; }

ITovInkAnnot* CpdfStextAnnot::AsInk() { return nullptr; }

ITovStextAnnot* CpdfStextAnnot::AsStext() { return this; }

ITovStextQuadList* CpdfStextAnnot::GetQuadList() { return quads_.Get(); }

// The payload is five words however many rectangles the mark has: the rectangles are not stored,
// only the list's start and end points and the type code. An exception ends in the handler, which
// answers through AtBoundary with -1.
int32_t CpdfStextAnnot::Serialize(uint32_t* buffer, uint32_t capacity) try {
  CpdfStextQuadsList* quads = quads_.Get();
  RecordEnvelope envelope;
  envelope.tag = kStextRecordTag;
  envelope.itemCount = quads != nullptr ? quads->Count() : 0;
  std::memcpy(envelope.colour, colour_, sizeof colour_);
  envelope.colourCount = colourCount_;
  envelope.width = width_;
  TovPoint start{0, 0}, end{0, 0};
  if (quads != nullptr) {
    quads->GetStartPoint(&start);
    quads->GetEndPoint(&end);
  }
  const int32_t type = type_;
  return WriteRecord(buffer, capacity, envelope, kStextRecordWords - kRecordEnvelopeWords,
                     [&](RecordWordWriter& out) {
                       // DecodeStextRecord reads these words back by fixed position, so their
                       // order and number must change together with it.
                       out.PutFloat(start.x);
                       out.PutFloat(start.y);
                       out.PutFloat(end.x);
                       out.PutFloat(end.y);
                       out.Put(static_cast<uint32_t>(type));
                     });
} catch (...) {
  return tov::engine::AtBoundary(__func__, -1);
}

bool CpdfStextAnnot::Write(fz_context* ctx, pdf_page* page, ITovStextQuadList* quads,
                           int32_t typeCode, const float colour[4], int32_t colourCount, bool merge) noexcept {
  if (ctx == nullptr || page == nullptr || quads == nullptr || colour == nullptr) return false;
  const int32_t n = quads->GetCount();
  if (n <= 0) return false;
  // Four floats are copied whatever colourCount is, so the caller's array must hold four even for
  // a grey or empty colour.
  std::memcpy(colour_, colour, sizeof colour_);
  colourCount_ = colourCount;
  if (!IsTextMarkupTypeCode(typeCode) || !IsEngineColourCount(colourCount)) return false;
  const enum pdf_annot_type engineType = EngineAnnotType(typeCode);

  // The rectangles and their quads, made before the engine work.
  std::unique_ptr<StextRect[]> rects(new (std::nothrow) StextRect[static_cast<size_t>(n)]);
  // MergeIntoQuads emits at most one quad per rectangle inside its loop and one more at the end,
  // hence n + 1 places.
  std::unique_ptr<fz_quad[]> merged(new (std::nothrow) fz_quad[static_cast<size_t>(n) + 1]);
  if (!rects || !merged) return false;
  for (int32_t i = 0; i < n; ++i) {
    // Starting from NaN means that a rectangle GetRect does not fill in is refused by the check
    // below instead of being written.
    StextRect r{NAN, NAN, NAN, NAN};
    quads->GetRect(i, &r);
    if (!RectIsFinite(r)) return false;
    rects[i] = r;
  }
  int32_t quadCount = n;
  if (merge) quadCount = MergeIntoQuads(rects.get(), n, merged.get(), n + 1);
  else
    for (int32_t i = 0; i < n; ++i) merged[i] = QuadOf(rects[i]);
  const fz_quad* q = merged.get();

  // Engine errors leave the callback by longjmp, which runs no destructors; the callback therefore
  // allocates nothing and only reads arrays owned outside it.
  return tov::annot::WriteNewAnnotation(ctx, page, engineType, *this, [&](pdf_annot* annot) {
    pdf_set_annot_color(ctx, annot, colourCount, colour);
    for (int32_t i = 0; i < quadCount; ++i) pdf_add_annot_quad_point(ctx, annot, q[i]);
  });
}

// Unlike the ink object's Load, this succeeds for an annotation without any quad; the list is then
// empty.
bool CpdfStextAnnot::Load(fz_context* ctx, pdf_annot* annot) noexcept {
  if (ctx == nullptr || annot == nullptr) return false;
  enum pdf_annot_type engineType = PDF_ANNOT_UNKNOWN;
  if (EngineTry(ctx, [&] { engineType = pdf_annot_type(ctx, annot); }) != 0) return false;
  const int32_t type = AnnotTypeCode(engineType);
  if (!IsTextMarkupTypeCode(type)) return false;
  type_ = type;
  engineAnnot_ = annot;

  // A mark loaded without its list or without a rectangle for want of
  // memory is another mark: the shortage is noted, so that the page's load
  // fails (engine_allocator.h).
  CpdfStextQuadsList* list = CpdfStextQuadsList::TryCreate();
  if (list == nullptr) {
    tov::engine::NoteModuleShortfall();
    return false;
  }
  // The engine fills in only the components the annotation has, so the rest keep the object's
  // present values. Working on locals keeps colour and width unchanged if the read fails midway.
  float colour[4];
  std::memcpy(colour, colour_, sizeof colour);
  int colourCount = colourCount_;
  float width = width_;
  const int code = EngineTry(ctx, [&] {
    // The number of quad-point values / 8: trailing values are ignored.
    const int count = pdf_annot_quad_point_count(ctx, annot);
    for (int i = 0; i < count; ++i) {
      // Corners ul (10, 100) and lr (60, 112) give left 10, right 60, top 100, bottom 112; the
      // other two corners are not looked at, so a slanted quad is reduced to an upright rectangle.
      const fz_quad quad = pdf_annot_quad_point(ctx, annot, i);
      // Corners in the order stored (by convention upper-left, upper-right,
      // lower-left, lower-right): left and top from corner 0, right and
      // bottom from corner 3. A rectangle the list has no room for is left out.
      if (list->Append(StextRect{quad.ul.x, quad.lr.x, quad.ul.y, quad.lr.y}) < 0) tov::engine::NoteModuleShortfall();
    }
    pdf_annot_color(ctx, annot, &colourCount, colour);
    width = pdf_annot_border(ctx, annot);
  });
  if (code != 0) {
    // quads_ has not been given the new list yet, so it is released here and the previous list
    // stays in place.
    list->Release();
    return false;
  }
  quads_.Assign(list);
  std::memcpy(colour_, colour, sizeof colour_);
  colourCount_ = colourCount;
  width_ = width;
  return true;
}

// Without a list the content keeps its default values.
tov::annot::AnnotIdContent CpdfStextAnnot::IdContent() const noexcept {
  tov::annot::AnnotIdContent content;
  if (CpdfStextQuadsList* quads = quads_.Get()) {
    content.itemCount = quads->GetCount();
    content.checksum = TextMarkupChecksum(quads);
  }
  return content;
}

ITovStextQuadList* CpdfStextAnnot::MarkedQuads() const noexcept { return quads_.Get(); }

// Unpacks a text-markup record into a request and touches neither engine nor PDF. The output is
// assigned only after every check has passed, so a refused record leaves it as it was.
bool DecodeStextRecord(const void* record, int64_t sizeBytes, StextRecordRequest* out) noexcept {
  RecordView view;
  if (out == nullptr || !ValidateRecord(record, sizeBytes, kStextRecordTag, &view)) return false;
  StextRecordRequest request;
  const uint32_t colourWord = view.ColourWord();
  request.colourCount = static_cast<int32_t>(view.ColourCount());
  for (int k = 0; k < 3; ++k) request.colour[k] = static_cast<int32_t>(ColourByte(colourWord, k));
  // With fewer than four components the fourth byte of the colour word is ignored and 255 is used.
  request.colour[3] = request.colourCount >= 4 ? static_cast<int32_t>(ColourByte(colourWord, 3)) : 255;
  request.start = TovPoint{view.FloatWord(kStextRecordWordStartX), view.FloatWord(kStextRecordWordStartY)};
  request.end = TovPoint{view.FloatWord(kStextRecordWordEndX), view.FloatWord(kStextRecordWordEndY)};
  request.typeCode = static_cast<int32_t>(view.Word(kStextRecordWordType));
  if (!IsTextMarkupTypeCode(request.typeCode)) return false;
  // The coordinates are raw bit patterns from the record, and a word such as 0x7FC00000 reads as
  // NaN.
  if (!std::isfinite(request.start.x) || !std::isfinite(request.start.y) ||
      !std::isfinite(request.end.x) || !std::isfinite(request.end.y))
    return false;
  *out = request;
  return true;
}
