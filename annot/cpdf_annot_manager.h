// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfAnnotManager: a page's annotation manager, the ITovAnnotManager that
// the page hands out (GetAnnotManager).
//
// It is a member object of its page and lives exactly as long as the page:
// ITovAnnotManager has no base slots, no reference count and no destructor
// slot, so the host's table is this object's own. It owns the page's
// annotation objects (one reference each), in the engine's order of the
// page's annotations at load, then those created since; removal closes the
// gap.
//
// Creating and removing change the open PDF at once through the engine, under
// the document lock (the background export renders the same engine document
// from its own thread), and set the document's modified mark; a failed
// creation leaves list, mark and PDF as they were. Ids, finding, iteration and
// hit tests read only the annotation objects' own data.
#ifndef TOVPDF_ANNOT_CPDF_ANNOT_MANAGER_H
#define TOVPDF_ANNOT_CPDF_ANNOT_MANAGER_H

#include <mupdf/pdf.h>

#include <cstdint>
#include <vector>

#include "annot/manager_text_marks.h"
#include "annot/module_annotation.h"
#include "annot/note_properties.h"
#include "annot/stroke.h"
#include "engine/engine_handle.h"
#include "tovpdf/tovpdf.h"

class CpdfAnnotManager final : public ITovAnnotManager {
 public:
  // The manager of page pageIndex of document. owner is that page: the
  // structured text that a text-markup record is selected on again
  // (CreateFromRecord) holds a reference on it while it lives.
  CpdfAnnotManager(ITovPage& owner, const tov::engine::EngineHandle& document,
                   int32_t pageIndex) noexcept;
  // Releases the objects that are still listed (ReleaseAll).
  ~CpdfAnnotManager();
  CpdfAnnotManager(const CpdfAnnotManager&) = delete;
  CpdfAnnotManager& operator=(const CpdfAnnotManager&) = delete;

  // The page load, with the document lock held, right after the engine page
  // was loaded: the manager works on enginePage (borrowed, the page owns it)
  // from now on, and each ink, highlight, underline and strike-out
  // annotation of it becomes an object, in the engine's order. Runs outside
  // any engine try block and lets no engine error or exception out. True
  // after a complete walk; false when it stopped early (a page that is not a
  // PDF page, an annotation that could not be loaded, an engine error, no
  // memory): the objects appended before stay. A walk cut short for want
  // of memory is noted (NoteModuleShortfall): the page's load then fails.
  bool Load(fz_page* enginePage);

  // The page's engine page goes: every listed object forgets its engine
  // annotation and the list's references are released. Holding the document
  // lock is the caller's part.
  void ReleaseAll() noexcept;

  // The objects in list order, for drawing and text selection (borrowed).
  const std::vector<tov::annot::ModuleAnnotation*>& Annotations() const noexcept {
    return annotations_;
  }
  // The text marks of the list, for the page's structured text.
  const tov::text::PageMarks& TextMarks() const noexcept { return textMarks_; }
  // Appends an object that is already in the PDF, taking over one reference:
  // the page load's objects. Nothing changes in the PDF or the modified mark.
  void Adopt(tov::annot::ModuleAnnotation* annot);

  // --- for the notebook extension (no slot of the host's table) ----------
  const tov::engine::EngineHandle& Document() const noexcept { return document_; }
  int32_t PageIndex() const noexcept { return pageIndex_; }
  // The page's PDF view; null for a page that is not a PDF page.
  pdf_page* PdfPage() const noexcept { return pdfPage_; }
  // Writes one ink annotation of these strokes, points as they are (no
  // preparation), with the colour and border width, then (when props is not
  // null) its name, author, contents, dates and opacity as props gives them
  // (and a highlighter's appearance when props says so), and lists it. The new object, borrowed; null (the PDF and the list as
  // they were) when a stroke is refused (see CpdfInkAnnot::Write), the
  // engine fails or memory runs out.
  ITovInkAnnot* WriteInk(const InkStrokeList& strokes, const float colour[4], int32_t colourCount,
                         float width, const tov::annot::NoteProperties* props);

  // Writes one text mark of typeCode over the rectangles of quads (as they
  // are: no text is selected again, and each rectangle is one quad, never
  // merged with its neighbour), colour of colourCount components, then
  // props as for WriteInk, and lists it. The new object, borrowed; null (the
  // PDF and the list as they were) when the engine or memory fails.
  ITovStextAnnot* WriteTextMark(ITovStextQuadList* quads, int32_t typeCode, const float colour[4],
                                int32_t colourCount, const tov::annot::NoteProperties* props);

  // ITovAnnotManager
  ITovAnnot* CreateFromRecord(const uint32_t* record, int32_t size) override;
  void* Reserved1() override;
  ITovInkAnnot* AddInk(const TovPoint* points, int32_t count, const int32_t* color,
                       float width) override;
  ITovStextAnnot* AddHighlight(ITovStextQuadList* quads, const int32_t* color,
                               int32_t colorCount) override;
  ITovStextAnnot* AddStrikeOut(ITovStextQuadList* quads, const int32_t* color,
                               int32_t colorCount) override;
  ITovStextAnnot* AddUnderline(ITovStextQuadList* quads, const int32_t* color,
                               int32_t colorCount) override;
  ITovAnnot* FindById(uint64_t id) override;
  uint64_t GetId(ITovAnnot* annot) override;
  ITovAnnot* GetFirst() override;
  ITovAnnot* GetNext(ITovAnnot* annot) override;
  int32_t GetAll(ITovAnnot** array, int32_t capacity) override;
  int32_t HitTestInk(const TovPoint* points, int32_t count, ITovAnnot** array,
                     int32_t capacity) override;
  void Remove(ITovAnnot* annot) override;

 private:
  class Edit;

  // The listed object whose interface is annot; end() when none.
  std::vector<tov::annot::ModuleAnnotation*>::iterator Find(ITovAnnot* annot) noexcept;
  // A text mark of typeCode over quads, colour as the host gave it.
  ITovStextAnnot* AddTextMark(int32_t typeCode, ITovStextQuadList* quads, const int32_t* color,
                              int32_t colorCount);

  ITovPage& owner_;
  tov::engine::EngineHandle document_;
  int32_t pageIndex_;
  fz_page* enginePage_ = nullptr;
  // The engine page's PDF view, found once at load; null for a page of
  // another format (then nothing can be created or loaded).
  pdf_page* pdfPage_ = nullptr;
  std::vector<tov::annot::ModuleAnnotation*> annotations_;
  tov::annot::ManagerTextMarks textMarks_{annotations_};
};

#endif
