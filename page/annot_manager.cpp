// ITovAnnotManager of CpdfPage: the page's annotations.
//
// The page's list holds the annotation objects (one reference each) in the
// engine's order of the page's annotations at load, then those created since.
// Creating and removing change the open PDF at once through the engine and
// set the document's modified mark; a failed creation leaves list, mark and
// PDF as they were.
//
// Every operation that uses the engine document (creating, removing) holds
// the document lock, so it is safe beside the background page-image export,
// which renders the same engine document from its own thread. Ids, finding,
// iteration and hit tests read only the annotation objects' own data.
#include <algorithm>
#include <cmath>
#include <vector>

#include "annot/annot_checksum.h"
#include "annot/annot_id.h"
#include "annot/annot_record.h"
#include "annot/annot_types.h"
#include "annot/cpdf_ink_annot.h"
#include "annot/cpdf_stext_annot.h"
#include "annot/engine_annotation.h"
#include "engine/annotation_removal.h"
#include "engine/document_access.h"
#include "engine/engine_call.h"
#include "object/holders.h"
#include "page/cpdf_page.h"

namespace {

// The highlight colour when the host gives none: a yellow, with count 3.
constexpr int32_t kDefaultHighlightColour[4] = {255, 229, 0, 255};
constexpr int32_t kDefaultHighlightColourCount = 3;
// Text marks are written with width 1; the engine reports its own border width.
constexpr float kMarkWidth = 1.0f;

// The PDF view of an engine page; null for a page of another format.
pdf_page* PdfPageOf(fz_context* ctx, fz_page* page) {
  if (ctx == nullptr || page == nullptr) return nullptr;
  pdf_page* pdfPage = nullptr;
  if (EngineTry(ctx, [&] { pdfPage = pdf_page_from_fz_page(ctx, page); }) != 0) return nullptr;
  return pdfPage;
}

// The item count and content checksum that an annotation's id carries: 0 and
// the stroke checksum for ink, the rectangle count and the rectangles'
// checksum for text markup, 0 and 0 for anything else.
void IdContent(ITovAnnot* annot, int32_t type, int32_t* count, uint32_t* checksum) {
  *count = 0;
  *checksum = 0;
  if (type == TOV_ANNOT_INK) {
    if (CpdfInkAnnot* ink = tov::annot::ModuleInk(annot)) *checksum = ink->StrokeChecksum();
  } else if (IsTextMarkupTypeCode(type)) {
    ITovStextAnnot* mark = annot->AsStext();
    ITovStextQuadList* quads = mark != nullptr ? mark->GetQuadList() : nullptr;
    if (quads != nullptr) {
      *count = quads->GetCount();
      *checksum = TextMarkupChecksum(quads);
    }
  }
}

// Room for one more element of the page's list, made before any engine work
// so that registering a new annotation cannot fail afterwards (growing
// geometrically: a page with many annotations does not copy its list on
// every creation). Throws std::bad_alloc like any allocation.
void MakeRoomForOne(std::vector<ITovAnnot*>& list) {
  if (list.size() == list.capacity()) list.reserve(list.size() < 8 ? 8 : list.size() * 2);
}

bool PointsAreFinite(const TovPoint* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
  return true;
}

}  // namespace

// --- creating --------------------------------------------------------------

// Registration of a new annotation: the modified mark goes to 1 and the list
// takes over the object's first reference. Room in the list was made before
// the engine work, so this cannot fail.
template <class T>
static T* RegisterNew(CpdfPage* page, cmmReleasePtr<T>& annot) {
  page->Document().MarkModified();
  T* created = annot.Detach();
  page->Annotations().push_back(created);
  return created;
}

ITovAnnot* CpdfPage::CreateFromRecord(const uint32_t* record, int32_t size) {
  RecordView view;
  if (record == nullptr || size < kRecordMinBytes || !ValidateRecord(record, size, &view))
    return nullptr;

  if (view.Tag() == kInkRecordTag) {
    tov::engine::DocumentLockScope lock(document_);
    fz_context* ctx = Context();
    pdf_page* pdfPage = PdfPageOf(ctx, enginePage_);
    if (pdfPage == nullptr) return nullptr;
    MakeRoomForOne(annotations_);
    cmmReleasePtr<CpdfInkAnnot> ink(NewObject<CpdfInkAnnot>());
    if (!ink->CreateFromRecord(ctx, pdfPage, record, size)) return nullptr;
    return RegisterNew(this, ink);
  }

  // A text-markup record: the text between its two points is selected again
  // (widened over the marks it touches) and marked with its colour and kind.
  StextRecordRequest request;
  if (!DecodeStextRecord(record, size, &request)) return nullptr;
  cmmReleasePtr<ITovStructuredTextPage> text(CreateStructuredTextPage());
  if (!text) return nullptr;
  ITovStextQuadList* selected = nullptr;
  ITovAnnotList* touched = nullptr;
  const int32_t found = text->SelectText(&request.start, &request.end, &selected, &touched, 1);
  // Released whatever the outcome (the list of touched marks is not read).
  cmmReleasePtr<ITovStextQuadList> quads(selected);
  cmmReleasePtr<ITovAnnotList> marks(touched);
  if (found <= 0 || !quads) return nullptr;
  switch (request.typeCode) {
    case TOV_ANNOT_UNDERLINE:
      return AddUnderline(quads.Get(), request.colour, request.colourCount);
    case TOV_ANNOT_STRIKEOUT:
      return AddStrikeOut(quads.Get(), request.colour, request.colourCount);
    case TOV_ANNOT_HIGHLIGHT:
      return AddHighlight(quads.Get(), request.colour, request.colourCount);
    default:
      return nullptr;
  }
}

void* CpdfPage::Reserved1() { return nullptr; }

ITovInkAnnot* CpdfPage::AddInk(const TovPoint* points, int32_t count, const int32_t* color,
                               float width) {
  // No point, points the engine could not write, or a width that no pen
  // has: nothing to draw.
  if (count <= 0 || points == nullptr || !PointsAreFinite(points, count)) return nullptr;
  if (!CpdfInkAnnot::IsPenWidth(width)) return nullptr;

  tov::engine::DocumentLockScope lock(document_);
  fz_context* ctx = Context();
  pdf_page* pdfPage = PdfPageOf(ctx, enginePage_);
  if (pdfPage == nullptr) return nullptr;
  MakeRoomForOne(annotations_);
  cmmReleasePtr<CpdfInkAnnot> ink(NewObject<CpdfInkAnnot>());

  // One stroke of the pen samples, prepared: duplicates out, thinned,
  // a dot as a dash, otherwise smoothed.
  InkStrokeList strokes;
  InkStroke* stroke = strokes.AppendNew();
  if (stroke == nullptr || !stroke->Reserve(count)) return nullptr;
  for (int32_t i = 0; i < count; ++i) stroke->Append(fz_make_point(points[i].x, points[i].y));
  PrepareStroke(stroke, CpdfInkAnnot::kPenTolerance, width);
  if (stroke->Count() == 0) return nullptr;

  // R, G, B of 0..255, or black; always three components.
  float colour[4] = {0, 0, 0, 0};
  if (color != nullptr)
    for (int k = 0; k < 3; ++k) colour[k] = ColourComponentFromInt(color[k]);
  if (!ink->Write(ctx, pdfPage, strokes, colour, 3, width)) return nullptr;
  return RegisterNew(this, ink);
}

// The text marks: one function per kind, each through AddTextMark.
static ITovStextAnnot* AddTextMark(CpdfPage* page, int32_t typeCode, ITovStextQuadList* quads,
                                   const int32_t* color, int32_t colorCount) {
  // The engine takes no other colour counts; refusing them first also means
  // that no colour integer is read beyond those a valid count announces.
  if (quads == nullptr || !IsEngineColourCount(colorCount)) return nullptr;
  // Components from (0, 0, 0, 1). Only as many integers as the host says it
  // passes are read (three at most for components 0 to 2, the fourth with a
  // count of 4 or more), so a one-component grey is never read past its end.
  float colour[4] = {0, 0, 0, 1};
  if (color != nullptr) {
    const int32_t first = std::min<int32_t>(std::max<int32_t>(colorCount, 0), 3);
    for (int32_t k = 0; k < first; ++k) colour[k] = ColourComponentFromInt(color[k]);
    if (colorCount >= 4) colour[3] = ColourComponentFromInt(color[3]);
  }

  tov::engine::DocumentLockScope lock(page->Document());
  fz_context* ctx = page->Context();
  pdf_page* pdfPage = PdfPageOf(ctx, page->EnginePage());
  if (pdfPage == nullptr) return nullptr;
  MakeRoomForOne(page->Annotations());
  cmmReleasePtr<CpdfStextAnnot> mark(NewObject<CpdfStextAnnot>());
  if (!mark->Write(ctx, pdfPage, quads, typeCode, colour, colorCount, kMarkWidth)) return nullptr;
  return RegisterNew(page, mark);
}

ITovStextAnnot* CpdfPage::AddHighlight(ITovStextQuadList* quads, const int32_t* color,
                                       int32_t colorCount) {
  if (color == nullptr) {
    color = kDefaultHighlightColour;
    colorCount = kDefaultHighlightColourCount;
  }
  return AddTextMark(this, TOV_ANNOT_HIGHLIGHT, quads, color, colorCount);
}

ITovStextAnnot* CpdfPage::AddStrikeOut(ITovStextQuadList* quads, const int32_t* color,
                                       int32_t colorCount) {
  return AddTextMark(this, TOV_ANNOT_STRIKEOUT, quads, color, colorCount);
}

ITovStextAnnot* CpdfPage::AddUnderline(ITovStextQuadList* quads, const int32_t* color,
                                       int32_t colorCount) {
  return AddTextMark(this, TOV_ANNOT_UNDERLINE, quads, color, colorCount);
}

// --- ids -------------------------------------------------------------------

ITovAnnot* CpdfPage::FindById(uint64_t id) {
  // A page whose index does not fit the id's 16 bits never matches.
  if (!AnnotIdIsOnPage(id, pageIndex_)) return nullptr;
  const AnnotIdFields wanted = SplitAnnotId(id);
  for (ITovAnnot* annot : annotations_) {
    const int32_t type = AnnotTypeCodeBits(annot->GetType());
    if (type != wanted.type) continue;
    int32_t count = 0;
    uint32_t checksum = 0;
    IdContent(annot, type, &count, &checksum);
    // The count as the id carries it (16 bits), so that every id GetId gives
    // finds its annotation again.
    if (static_cast<uint16_t>(count) != wanted.itemCount || checksum != wanted.checksum) continue;
    annot->AddRef();
    return annot;
  }
  return nullptr;
}

uint64_t CpdfPage::GetId(ITovAnnot* annot) {
  if (annot == nullptr ||
      std::find(annotations_.begin(), annotations_.end(), annot) == annotations_.end())
    return 0;
  const int32_t type = AnnotTypeCodeBits(annot->GetType());
  int32_t count = 0;
  uint32_t checksum = 0;
  IdContent(annot, type, &count, &checksum);
  return MakeAnnotId(type, pageIndex_, count, checksum);
}

// --- iteration -------------------------------------------------------------

ITovAnnot* CpdfPage::GetFirst() {
  if (annotations_.empty()) return nullptr;
  annotations_.front()->AddRef();
  return annotations_.front();
}

ITovAnnot* CpdfPage::GetNext(ITovAnnot* annot) {
  auto it = std::find(annotations_.begin(), annotations_.end(), annot);
  if (annot == nullptr || it == annotations_.end() || ++it == annotations_.end()) return nullptr;
  (*it)->AddRef();
  return *it;
}

int32_t CpdfPage::GetAll(ITovAnnot** array, int32_t capacity) {
  if (array == nullptr) return static_cast<int32_t>(annotations_.size());
  int32_t copied = 0;
  for (ITovAnnot* a : annotations_) {
    if (copied >= capacity) break;
    a->AddRef();
    array[copied++] = a;
  }
  return copied;
}

// --- hit test and removal --------------------------------------------------

int32_t CpdfPage::HitTestInk(const TovPoint* points, int32_t count, ITovAnnot** array,
                             int32_t capacity) {
  std::vector<ITovAnnot*> crossed;
  // A polyline of fewer than two points (or none at all) crosses nothing.
  if (points != nullptr && count >= 2) {
    for (ITovAnnot* annot : annotations_) {
      CpdfInkAnnot* ink = tov::annot::ModuleInk(annot);
      if (ink != nullptr && ink->HitTest(points, count) >= 0) crossed.push_back(annot);
    }
  }
  const int32_t found = static_cast<int32_t>(crossed.size());
  if (array == nullptr) return found;
  if (found > capacity) return -1;
  for (int32_t i = 0; i < found; ++i) {
    crossed[static_cast<size_t>(i)]->AddRef();
    array[i] = crossed[static_cast<size_t>(i)];
  }
  return found;
}

void CpdfPage::Remove(ITovAnnot* annot) {
  auto it = std::find(annotations_.begin(), annotations_.end(), annot);
  if (annot == nullptr || it == annotations_.end()) return;
  const int32_t type = AnnotTypeCodeBits(annot->GetType());
  if (type != TOV_ANNOT_INK && !IsTextMarkupTypeCode(type)) return;

  tov::engine::DocumentLockScope lock(document_);
  fz_context* ctx = Context();
  pdf_page* pdfPage = PdfPageOf(ctx, enginePage_);
  pdf_annot* engineAnnot = tov::annot::EngineAnnotation(annot);
  if (pdfPage == nullptr) return;
  if (engineAnnot != nullptr) {
    // pdf_delete_annot unlinks the annotation from the engine page's list
    // first and then edits the page's /Annots (the objects of an annotation
    // made since the last save are then freed, see
    // engine/annotation_removal.h). When an error stops it, the annotation
    // counts as removed only when the engine page let go of it (the list's
    // reference is then gone, and the object must not point at it any
    // more); otherwise nothing changed.
    const int code = EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, pdfPage, engineAnnot); });
    if (code != 0) {
      bool stillThere = false;
      for (pdf_annot* a = pdf_first_annot(ctx, pdfPage); a != nullptr; a = pdf_next_annot(ctx, a))
        if (a == engineAnnot) stillThere = true;
      if (stillThere) return;
    }
  }
  tov::annot::ForgetEngineAnnotation(annot);
  annotations_.erase(it);
  annot->Release();
  document_.MarkModified();
}
