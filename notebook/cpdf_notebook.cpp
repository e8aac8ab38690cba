// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_notebook.h"

#include <new>

#include "annot/note_stamp.h"
#include "engine/boundary.h"
#include "engine/annotation_removal.h"
#include "engine/engine_call.h"
#include "notebook/cpdf_note_list.h"
#include "notebook/highlighter.h"
#include "notebook/tracked_change.h"
#include "notebook/module_page.h"
#include "notebook/partial_erase.h"
#include "notebook/typed_note_engine.h"
#include "platform/utf.h"

// Serves the host's calls on notes: most resolve the host's page to the module's own, refuse bad
// arguments and pass the work to the notebook's functions. ListNotes and RemoveNote take the
// document lock here and both number annotations through PageAnnotations, so an index from a
// listing fits RemoveNote as long as the page has not changed in between. From SetAuthor on, each
// call ends in a handler that turns an exception into a return value.
CpdfNotebook* CpdfNotebook::Instance() {
  // Not heap-owned: no Release destroys it.
  static CpdfNotebook* notebook = new CpdfNotebook();
  return notebook;
}

int32_t CpdfNotebook::GetVersion() { return 1; }

int32_t CpdfNotebook::SetAuthor(const tovchar_t* author) try {
  // A null author sets an empty name.
  tov::annot::SetNoteAuthor(author != nullptr ? tov::platform::Utf16ToUtf8(author) : std::string());
  return TOV_DONE;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

ITovNoteList* CpdfNotebook::ListNotes(ITovPage* page) try {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr) return nullptr;
  // Held while the engine is read; the entries are copies, so the finished list needs no lock.
  cmmAutoLock lock(modulePage->Document().Lock());
  std::vector<NoteEntry> entries;
  if (!tov::notebook::ReadNoteEntries(*modulePage, &entries)) return nullptr;
  return NewObject<CpdfNoteList>(std::move(entries));
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

int32_t CpdfNotebook::RemoveNote(ITovPage* page, int32_t index) try {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  // A negative index is refused here because the later cast to size_t would turn it into a huge
  // number. The upper limit has to wait until the annotations are read.
  if (modulePage == nullptr || index < 0) return TOV_E_INVALIDARG;
  CpdfAnnotManager& manager = modulePage->AnnotManager();
  // Taken before the annotations are collected and held to the end: target is a borrowed engine
  // pointer and must stay valid until it is removed.
  cmmAutoLock lock(manager.Document().Lock());
  fz_context* ctx = manager.Document().Context();
  pdf_page* pdfPage = manager.PdfPage();
  if (ctx == nullptr || pdfPage == nullptr) return TOV_FAILED;
  std::vector<pdf_annot*> annots;
  if (!tov::notebook::PageAnnotations(ctx, pdfPage, &annots)) return TOV_FAILED;
  if (static_cast<size_t>(index) >= annots.size()) return TOV_E_INVALIDARG;
  // Removing an annotation moves the later ones down: with 1 of 4 gone, the former 2 is the new 1.
  // A host that removes several should list again or go from the highest index down.
  pdf_annot* target = annots[static_cast<size_t>(index)];
  // Its pop-up goes with it. The engine keeps pop-ups out of the page's
  // list, so it is taken off the page's /Annots by its reference.
  if (EngineTry(ctx, [&] { tov::notebook::RemovePopup(ctx, pdfPage, target); }) != 0) return TOV_FAILED;
  // One that the core manager lists goes through it, so that its list and
  // objects follow.
  ITovAnnot* listed = nullptr;
  for (tov::annot::ModuleAnnotation* m : manager.Annotations())
    if (m->EngineAnnot() == target) listed = m->Interface();
  if (listed != nullptr) {
    // Remove reports nothing: the list says whether it went.
    const size_t listedBefore = manager.Annotations().size();
    // The comparison below needs the count taken before this call: 3 listed before and still 3
    // after is reported as a failure.
    manager.Remove(listed);
    if (manager.Annotations().size() == listedBefore) return TOV_FAILED;
  } else {
    if (EngineTry(ctx, [&] { tov::engine::DeleteAnnotation(ctx, pdfPage, target); }) != 0) return TOV_FAILED;
    // This branch bypasses the manager, so the change is recorded on the document here.
    manager.Document().MarkModified(manager.PageIndex());
  }
  return TOV_DONE;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNotebook::EraseStrokes(ITovPage* page, const TovPoint* points, int32_t count, float radius,
                                   ITovNoteChange** out) try {
  if (out != nullptr) *out = nullptr;
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  // A single point is enough for an eraser, where a lasso needs three. The check also keeps a
  // negative count from reaching the cast to size_t below.
  if (modulePage == nullptr || points == nullptr || count <= 0) return TOV_E_INVALIDARG;
  tov::notebook::Eraser eraser;
  eraser.points.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) eraser.points.push_back(fz_make_point(points[i].x, points[i].y));
  eraser.radius = radius;
  return tov::notebook::ErasePartially(*modulePage, eraser, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNotebook::SetHighlighterOpacity(float opacity) try {
  // The qualified name is needed: inside this method the bare name finds the method itself, which
  // would call itself without end.
  return tov::notebook::SetHighlighterOpacity(opacity) ? TOV_DONE : TOV_E_INVALIDARG;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNotebook::AddHighlighter(ITovPage* page, const TovPoint* points, int32_t count,
                                     const int32_t* color, float width, ITovNoteChange** out) try {
  if (out != nullptr) *out = nullptr;
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  // Only the page is checked here; points, count, colour and width go on as given, and the
  // stroke's own result is returned.
  if (modulePage == nullptr) return TOV_E_INVALIDARG;
  return tov::notebook::AddHighlighterStroke(*modulePage, points, count, color, width, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNotebook::TrackAdded(ITovPage* page, ITovAnnot* annot, ITovNoteChange** out) try {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  // Here out is required, while EraseStrokes and AddHighlighter let a null through.
  if (modulePage == nullptr || out == nullptr) return TOV_E_INVALIDARG;
  // RemoveTracked makes the same call; the flag alone tells the two apart, false here and true
  // there.
  return tov::notebook::TrackChange(*modulePage, annot, false, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfNotebook::RemoveTracked(ITovPage* page, ITovAnnot* annot, ITovNoteChange** out) try {
  CpdfPage* modulePage = tov::notebook::ModulePage(page);
  if (modulePage == nullptr || out == nullptr) return TOV_E_INVALIDARG;
  return tov::notebook::TrackChange(*modulePage, annot, true, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}
