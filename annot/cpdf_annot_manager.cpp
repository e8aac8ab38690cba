// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/cpdf_annot_manager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "annot/annot_id.h"
#include "annot/annot_record.h"
#include "annot/annot_types.h"
#include "annot/cpdf_ink_annot.h"
#include "annot/cpdf_stext_annot.h"
#include "annot/multiply_appearance.h"
#include "engine/annotation_removal.h"
#include "engine/annotation_update.h"
#include "engine/boundary.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/xref_mend.h"
#include "object/holders.h"
#include "text/cpdf_stext_page.h"

using tov::annot::AnnotIdContent;
using tov::annot::ModuleAnnotation;

namespace {

// The highlight colour when the host gives none: a yellow, with count 3.
constexpr int32_t kDefaultHighlightColour[4] = {255, 229, 0, 255};
constexpr int32_t kDefaultHighlightColourCount = 3;

bool PointsAreFinite(const TovPoint* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
  return true;
}

// A new object of the kind that mirrors an engine annotation of this type,
// loaded from it; null for the types the module leaves alone (*skip set) and
// when the load fails (an ink annotation with no point, memory, the engine).
ModuleAnnotation* LoadOne(fz_context* ctx, pdf_annot* annot, enum pdf_annot_type type, bool* skip) {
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

// One change of the PDF, from the opening to the registration of what it
// made: holds the document lock for its scope, has the engine context and
// the page's PDF view (Ready() is false for a page that is not a PDF page),
// and, for a creation, room for one more list element, made before any
// engine work so that registering the new annotation cannot fail afterwards
// (growing geometrically: a page with many annotations does not copy its
// list on every creation). The room throws std::bad_alloc like any
// allocation.
class CpdfAnnotManager::Edit {
 public:
  enum Kind { kCreate, kRemove };

  Edit(CpdfAnnotManager& manager, Kind kind) : manager_(manager), lock_(manager.document_.Lock()) {
    ctx_ = manager.document_.Context();
    page_ = ctx_ != nullptr ? manager.pdfPage_ : nullptr;
    std::vector<ModuleAnnotation*>& list = manager.annotations_;
    if (page_ != nullptr && kind == kCreate && list.size() == list.capacity())
      list.reserve(list.size() < 8 ? 8 : list.size() * 2);
  }
  // A change during which the engine ran out of memory may have left an
  // object half-moved into its newest section (engine/xref_mend.h): mended
  // before the lock goes, so that the next change meets a sound table.
  ~Edit() {
    if (page_ != nullptr && memory_.RanShort()) tov::engine::MendFailedChange(ctx_, page_->doc);
  }
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  bool Ready() const noexcept { return page_ != nullptr; }
  fz_context* Context() const noexcept { return ctx_; }
  pdf_page* Page() const noexcept { return page_; }

  // The new annotation is in the PDF: the modified mark goes to 1 and the
  // list takes over the object's first reference.
  template <class T>
  T* Register(cmmReleasePtr<T>& annot) noexcept {
    manager_.document_.MarkModified(manager_.pageIndex_);
    T* created = annot.Detach();
    manager_.annotations_.push_back(created);  // room was made
    return created;
  }

 private:
  CpdfAnnotManager& manager_;
  cmmAutoLock lock_;
  fz_context* ctx_ = nullptr;
  pdf_page* page_ = nullptr;
  const tov::engine::ShortfallWatch memory_;
};

CpdfAnnotManager::CpdfAnnotManager(ITovPage& owner, const tov::engine::EngineHandle& document,
                                   int32_t pageIndex) noexcept
    : owner_(owner), document_(document), pageIndex_(pageIndex) {}

CpdfAnnotManager::~CpdfAnnotManager() { ReleaseAll(); }

void CpdfAnnotManager::ReleaseAll() noexcept {
  for (ModuleAnnotation* annot : annotations_) {
    // An object that the host still holds keeps only its own data.
    annot->ForgetEngineAnnot();
    annot->Interface()->Release();
  }
  annotations_.clear();
}

void CpdfAnnotManager::Adopt(ModuleAnnotation* annot) {
  try {
    annotations_.push_back(annot);
  } catch (const std::bad_alloc&) {
    annot->Interface()->Release();
    throw;
  }
}

bool CpdfAnnotManager::Load(fz_page* enginePage) {
  enginePage_ = enginePage;
  pdfPage_ = nullptr;
  fz_context* ctx = document_.Context();
  if (ctx == nullptr || enginePage == nullptr) return false;

  pdf_page* pdfPage = nullptr;
  pdf_annot* annot = nullptr;
  if (EngineTry(ctx, [&] {
        pdfPage = pdf_page_from_fz_page(ctx, enginePage);
        if (pdfPage != nullptr) annot = pdf_first_annot(ctx, pdfPage);
      }) != 0 ||
      pdfPage == nullptr)
    return false;
  pdfPage_ = pdfPage;

  // The engine's order; the annotations are borrowed from the engine page.
  for (; annot != nullptr; annot = pdf_next_annot(ctx, annot)) {
    enum pdf_annot_type type = PDF_ANNOT_UNKNOWN;
    if (EngineTry(ctx, [&] { type = pdf_annot_type(ctx, annot); }) != 0) return false;
    try {
      bool skip = false;
      ModuleAnnotation* loaded = LoadOne(ctx, annot, type, &skip);
      if (skip) continue;
      // A load that fails stops the walk: what came before stays listed.
      if (loaded == nullptr) return false;
      Adopt(loaded);
    } catch (const std::bad_alloc&) {
      // An object that cannot be completed for want of memory ends the walk
      // like any other failed load; noted, so that the page's load fails:
      // a page that lists fewer annotations than it has would hide them
      // from every later edit.
      tov::engine::NoteModuleShortfall();
      return false;
    }
  }
  return true;
}

std::vector<ModuleAnnotation*>::iterator CpdfAnnotManager::Find(ITovAnnot* annot) noexcept {
  if (annot == nullptr) return annotations_.end();
  return std::find_if(annotations_.begin(), annotations_.end(),
                      [annot](ModuleAnnotation* a) { return a->Interface() == annot; });
}

// --- creating --------------------------------------------------------------

ITovAnnot* CpdfAnnotManager::CreateFromRecord(const uint32_t* record, int32_t size) try {
  RecordView view;
  if (record == nullptr || size < kRecordMinBytes || !ValidateRecord(record, size, &view))
    return nullptr;

  if (view.Tag() == kInkRecordTag) {
    Edit edit(*this, Edit::kCreate);
    if (!edit.Ready()) return nullptr;
    cmmReleasePtr<CpdfInkAnnot> ink(NewObject<CpdfInkAnnot>());
    if (!ink->CreateFromRecord(edit.Context(), edit.Page(), record, size)) return nullptr;
    return edit.Register(ink);
  }

  // A text-markup record: the text between its two points is selected again
  // (widened over the marks it touches) and marked with its colour and kind.
  StextRecordRequest request;
  if (!DecodeStextRecord(record, size, &request)) return nullptr;
  // The page's text is taken here, from the engine page and the marks of
  // this list, as the page's own structured text takes it.
  cmmReleasePtr<CpdfStextPage> text(NewObject<CpdfStextPage>());
  if (text->Init(document_, enginePage_, &owner_, &textMarks_) < 0) return nullptr;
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
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

void* CpdfAnnotManager::Reserved1() { return nullptr; }

ITovInkAnnot* CpdfAnnotManager::AddInk(const TovPoint* points, int32_t count, const int32_t* color,
                                       float width) try {
  // No point, points the engine could not write, or a width that no pen
  // has: nothing to draw.
  if (count <= 0 || points == nullptr || !PointsAreFinite(points, count)) return nullptr;
  if (!CpdfInkAnnot::IsPenWidth(width)) return nullptr;

  Edit edit(*this, Edit::kCreate);
  if (!edit.Ready()) return nullptr;
  cmmReleasePtr<CpdfInkAnnot> ink(NewObject<CpdfInkAnnot>());

  // One stroke of the pen samples, prepared: duplicates out, thinned,
  // a dot as a dash, otherwise smoothed. A stroke left unthinned or
  // unsmoothed for want of memory would be another stroke (another shape,
  // another record): none is made then.
  InkStrokeList strokes;
  InkStroke* stroke = strokes.AppendNew();
  if (stroke == nullptr || !stroke->Reserve(count)) return nullptr;
  for (int32_t i = 0; i < count; ++i) stroke->Append(fz_make_point(points[i].x, points[i].y));
  if (!PrepareStroke(stroke, CpdfInkAnnot::kPenTolerance, width)) return nullptr;
  if (stroke->Count() == 0) return nullptr;

  // R, G, B of 0..255, or black; always three components.
  float colour[4] = {0, 0, 0, 0};
  if (color != nullptr)
    for (int k = 0; k < 3; ++k) colour[k] = ColourComponentFromInt(color[k]);
  if (!ink->Write(edit.Context(), edit.Page(), strokes, colour, 3, width)) return nullptr;
  return edit.Register(ink);
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

ITovInkAnnot* CpdfAnnotManager::WriteInk(const InkStrokeList& strokes, const float colour[4],
                                         int32_t colourCount, float width,
                                         const tov::annot::NoteProperties* props) {
  ITovInkAnnot* written = nullptr;
  {
    Edit edit(*this, Edit::kCreate);
    if (!edit.Ready()) return nullptr;
    cmmReleasePtr<CpdfInkAnnot> ink(NewObject<CpdfInkAnnot>());
    if (!ink->Write(edit.Context(), edit.Page(), strokes, colour, colourCount, width)) return nullptr;
    CpdfInkAnnot* object = ink.Get();
    if (props != nullptr) {
      fz_context* ctx = edit.Context();
      pdf_annot* annot = object->EngineAnnot();
      const int code = EngineTry(ctx, [&] {
        const bool settled = tov::engine::AppearancesSettled(edit.Page()->doc);
        tov::annot::WriteNoteProperties(ctx, annot, *props);
        tov::engine::UpdateAnnotation(ctx, edit.Page(), annot, settled);
        // The engine's appearance first (it builds one on every change),
        // then the highlighter's in its place.
        if (props->multiply)
          tov::annot::WriteMultiplyAppearance(ctx, annot, strokes, colour, colourCount, width,
                                              props->hasStrokeOpacity ? props->strokeOpacity : 1.0f);
      });
      if (code != 0) {
        // Not listed yet: deleted again, the object forgets it.
        EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, edit.Page(), annot); });
        object->ForgetEngineAnnot();
        return nullptr;
      }
    }
    written = edit.Register(ink);
  }
  return written;
}

ITovStextAnnot* CpdfAnnotManager::WriteTextMark(ITovStextQuadList* quads, int32_t typeCode,
                                               const float colour[4], int32_t colourCount,
                                               const tov::annot::NoteProperties* props) {
  if (quads == nullptr || !IsEngineColourCount(colourCount)) return nullptr;
  Edit edit(*this, Edit::kCreate);
  if (!edit.Ready()) return nullptr;
  cmmReleasePtr<CpdfStextAnnot> mark(NewObject<CpdfStextAnnot>());
  // Its own rectangles, each one quad: not merged again.
  if (!mark->Write(edit.Context(), edit.Page(), quads, typeCode, colour, colourCount, false)) return nullptr;
  if (props != nullptr) {
    fz_context* ctx = edit.Context();
    pdf_annot* annot = mark->EngineAnnot();
    const int code = EngineTry(ctx, [&] {
      const bool settled = tov::engine::AppearancesSettled(edit.Page()->doc);
      tov::annot::WriteNoteProperties(ctx, annot, *props);
      tov::engine::UpdateAnnotation(ctx, edit.Page(), annot, settled);
    });
    if (code != 0) {
      EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, edit.Page(), annot); });
      mark->ForgetEngineAnnot();
      return nullptr;
    }
  }
  return edit.Register(mark);
}

ITovStextAnnot* CpdfAnnotManager::AddTextMark(int32_t typeCode, ITovStextQuadList* quads,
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

  Edit edit(*this, Edit::kCreate);
  if (!edit.Ready()) return nullptr;
  cmmReleasePtr<CpdfStextAnnot> mark(NewObject<CpdfStextAnnot>());
  if (!mark->Write(edit.Context(), edit.Page(), quads, typeCode, colour, colorCount)) return nullptr;
  return edit.Register(mark);
}

ITovStextAnnot* CpdfAnnotManager::AddHighlight(ITovStextQuadList* quads, const int32_t* color,
                                               int32_t colorCount) try {
  if (color == nullptr) {
    color = kDefaultHighlightColour;
    colorCount = kDefaultHighlightColourCount;
  }
  return AddTextMark(TOV_ANNOT_HIGHLIGHT, quads, color, colorCount);
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

ITovStextAnnot* CpdfAnnotManager::AddStrikeOut(ITovStextQuadList* quads, const int32_t* color,
                                               int32_t colorCount) try {
  return AddTextMark(TOV_ANNOT_STRIKEOUT, quads, color, colorCount);
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

ITovStextAnnot* CpdfAnnotManager::AddUnderline(ITovStextQuadList* quads, const int32_t* color,
                                               int32_t colorCount) try {
  return AddTextMark(TOV_ANNOT_UNDERLINE, quads, color, colorCount);
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

// --- ids -------------------------------------------------------------------

ITovAnnot* CpdfAnnotManager::FindById(uint64_t id) try {
  // A page whose index does not fit the id's 16 bits never matches.
  if (!AnnotIdIsOnPage(id, pageIndex_)) return nullptr;
  const AnnotIdFields wanted = SplitAnnotId(id);
  for (ModuleAnnotation* annot : annotations_) {
    ITovAnnot* itf = annot->Interface();
    if (AnnotTypeCodeBits(itf->GetType()) != wanted.type) continue;
    const AnnotIdContent content = annot->IdContent();
    // The count as the id carries it (16 bits), so that every id GetId gives
    // finds its annotation again.
    if (static_cast<uint16_t>(content.itemCount) != wanted.itemCount ||
        content.checksum != wanted.checksum)
      continue;
    itf->AddRef();
    return itf;
  }
  return nullptr;
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

uint64_t CpdfAnnotManager::GetId(ITovAnnot* annot) try {
  const auto it = Find(annot);
  if (it == annotations_.end()) return 0;
  const AnnotIdContent content = (*it)->IdContent();
  return MakeAnnotId(AnnotTypeCodeBits(annot->GetType()), pageIndex_, content.itemCount,
                     content.checksum);
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

// --- iteration -------------------------------------------------------------

ITovAnnot* CpdfAnnotManager::GetFirst() try {
  if (annotations_.empty()) return nullptr;
  ITovAnnot* first = annotations_.front()->Interface();
  first->AddRef();
  return first;
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

ITovAnnot* CpdfAnnotManager::GetNext(ITovAnnot* annot) try {
  auto it = Find(annot);
  if (it == annotations_.end() || ++it == annotations_.end()) return nullptr;
  ITovAnnot* next = (*it)->Interface();
  next->AddRef();
  return next;
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

int32_t CpdfAnnotManager::GetAll(ITovAnnot** array, int32_t capacity) try {
  if (array == nullptr) return static_cast<int32_t>(annotations_.size());
  int32_t copied = 0;
  for (ModuleAnnotation* annot : annotations_) {
    if (copied >= capacity) break;
    ITovAnnot* itf = annot->Interface();
    itf->AddRef();
    array[copied++] = itf;
  }
  return copied;
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

// --- hit test and removal --------------------------------------------------

int32_t CpdfAnnotManager::HitTestInk(const TovPoint* points, int32_t count, ITovAnnot** array,
                                     int32_t capacity) try {
  std::vector<ITovAnnot*> crossed;
  // A polyline of fewer than two points (or none at all) crosses nothing.
  if (points != nullptr && count >= 2) {
    for (ModuleAnnotation* annot : annotations_)
      if (annot->IsCrossedBy(points, count)) crossed.push_back(annot->Interface());
  }
  const int32_t found = static_cast<int32_t>(crossed.size());
  if (array == nullptr) return found;
  if (found > capacity) return -1;
  for (int32_t i = 0; i < found; ++i) {
    crossed[static_cast<size_t>(i)]->AddRef();
    array[i] = crossed[static_cast<size_t>(i)];
  }
  return found;
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

void CpdfAnnotManager::Remove(ITovAnnot* annot) try {
  const auto it = Find(annot);
  if (it == annotations_.end()) return;
  const int32_t type = AnnotTypeCodeBits(annot->GetType());
  if (type != TOV_ANNOT_INK && !IsTextMarkupTypeCode(type)) return;
  ModuleAnnotation* listed = *it;

  Edit edit(*this, Edit::kRemove);
  if (!edit.Ready()) return;
  fz_context* ctx = edit.Context();
  pdf_page* pdfPage = edit.Page();
  pdf_annot* engineAnnot = listed->EngineAnnot();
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
  listed->ForgetEngineAnnot();
  annotations_.erase(it);
  annot->Release();
  document_.MarkModified(pageIndex_);
} catch (...) {
  tov::engine::AtBoundary(__func__);
}
