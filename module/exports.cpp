// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's exports. Each runs behind the boundary's handler
// (engine/boundary.h): no C++ exception leaves through them.
#include "create/image_files_pdf.h"
#include "create/image_folder_pdf.h"
#include "document/cpdf_document.h"
#include "document/document_facts.h"
#include "engine/boundary.h"
#include "engine/engine_messages.h"
#include "flatten/flatten_copy.h"
#include "module/cpdf_epaper.h"
#include "module/cpdf_page_preparer.h"
#include "module/cpdf_reader.h"
#include "module/tovpdf_module.h"
#include "notebook/cpdf_note_selection.h"
#include "notebook/cpdf_notebook.h"
#include "notebook/cpdf_typed_notes.h"
#include "object/live_objects.h"
#include "platform/utf.h"
#include "pages/cpdf_page_editor.h"
#include "summary/cpdf_note_summary.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_epaper.h"
#include "tovpdf/tovpdf_notes.h"
#include "tovpdf/tovpdf_pages.h"
#include "tovpdf/tovpdf_prepare.h"
#include "tovpdf/tovpdf_reader.h"
#include "tovpdf/tovpdf_summary.h"

// Gives a host the module's C entry points, each a thin step to the code that does the work. Some
// hand out shared objects, and others act on paths, a page or a document. A document pointer first
// goes through ModuleDocument, which yields null for a foreign one, and that null is passed on for
// the callee to refuse. When something throws, the handler hands AtBoundary a fallback in the
// function's own failure terms, such as null, -1 or an error code, so a new export must pick one
// that its callers already take for failure.
extern "C" TOVPDF_EXPORT ITovModule* TOVPDF_CALL TovGetModule(void) try {
  return CTovpdfModule::Instance();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

extern "C" TOVPDF_EXPORT void TOVPDF_CALL TovCreatePdf(const tovchar_t* folder,
                                                       const tovchar_t* outputPath) try {
  tov::create::CreatePdfFromImageFolder(folder, outputPath);
} catch (...) {
  // There is no fallback to pass, as the function returns nothing: the caller gets no result code
  // from this export.
  tov::engine::AtBoundary(__func__);
}

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovCreatePdfFromFiles(const tovchar_t* const* files, int32_t count,
                                                                   const tovchar_t* outputPath, uint32_t flags,
                                                                   int32_t* pageOfFile) try {
  return tov::create::CreatePdfFromImageFiles(files, count, outputPath, flags, pageOfFile);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_E_OUT_OF_MEMORY);
}

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovOpenDocumentWithReason(const tovchar_t* path,
                                                                       ITovDocument** out) try {
  CTovpdfModule* module = CTovpdfModule::Instance();
  // The open is a member call on the module, so a failed engine start must end here; it is
  // reported with the same code as a document that does not open.
  if (module == nullptr) return TOV_E_OPEN_FAILED;
  return module->OpenDocumentWithReason(path, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_E_OPEN_FAILED);
}

extern "C" TOVPDF_EXPORT void TOVPDF_CALL TovSetMessageCallback(TovMessageCallback callback,
                                                                 void* userData) {
  // Unlike the getters, this body does not ask for the module, so it does not start the engine
  // itself.
  tov::engine::SetHostMessageCallback(callback, userData);
}

extern "C" TOVPDF_EXPORT ITovReader* TOVPDF_CALL TovGetReader(void) try {
  return CpdfReader::Instance();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

extern "C" TOVPDF_EXPORT ITovEpaper* TOVPDF_CALL TovGetEpaper(void) try {
  return CpdfEpaper::Instance();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

extern "C" TOVPDF_EXPORT ITovPagePreparer* TOVPDF_CALL TovGetPagePreparer(void) try {
  return CpdfPagePreparer::Instance();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

extern "C" TOVPDF_EXPORT ITovNotebook* TOVPDF_CALL TovGetNotebook(void) try {
  // The notebook works on documents and pages of the module: none without its engine.
  if (CTovpdfModule::Instance() == nullptr) return nullptr;
  return CpdfNotebook::Instance();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovSelectNotes(ITovPage* page, const TovPoint* points, int32_t count,
                                                            ITovNoteSelection** out) try {
  // Cleared ahead of the engine check, so that a failure there or a later throw does not leave the
  // host with an old pointer. A null out is only skipped here and goes on to SelectNotes.
  if (out != nullptr) *out = nullptr;
  // The selection works on pages of the module: none without its engine.
  if (CTovpdfModule::Instance() == nullptr) return TOV_FAILED;
  return tov::notebook::SelectNotes(page, points, count, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

extern "C" TOVPDF_EXPORT ITovTypedNotes* TOVPDF_CALL TovGetTypedNotes(void) try {
  // Typed notes are written on pages of the module: none without its engine.
  if (CTovpdfModule::Instance() == nullptr) return nullptr;
  return CpdfTypedNotes::Instance();
} catch (...) {
  return tov::engine::AtBoundary(__func__, nullptr);
}

namespace {

// The document as the module's own object, or null for one it did not make.
// The pointer is looked up among the module's live documents and not called
// (object/live_objects.h): a foreign pointer need not point at an object.
CpdfDocument* ModuleDocument(ITovDocument* document) {
  // Must precede the cast below, which would turn any pointer into a CpdfDocument unchecked. A
  // closed document's pointer depends on this lookup as much as a foreign one.
  if (document == nullptr || !tov::live::IsLive(document, tov::live::Kind::kDocument)) return nullptr;
  return static_cast<CpdfDocument*>(document);
}

}  // namespace

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovGetPageBoxes(ITovDocument* document, int32_t pageIndex,
                                                             TovPageBoxes* out) try {
  // ReadPageBoxes receives null for a document the module does not know, so it has to keep
  // handling null; the page index and out are passed on unchecked too.
  return tov::document::ReadPageBoxes(ModuleDocument(document), pageIndex, out);
} catch (...) {
  return tov::engine::AtBoundary(__func__, 0);
}

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovGetDocumentPermissions(ITovDocument* document) try {
  return tov::document::ReadPermissions(ModuleDocument(document));
} catch (...) {
  return tov::engine::AtBoundary(__func__, -1);
}

extern "C" TOVPDF_EXPORT ITovPageEditor* TOVPDF_CALL TovGetPageEditor(ITovDocument* document) try {
  // The editor belongs to one document, unlike the process-wide objects above, and PageEditorOf
  // must cope with a null document.
  return tov::pages::PageEditorOf(ModuleDocument(document));
} catch (...) {
  return tov::engine::AtBoundary(__func__, static_cast<ITovPageEditor*>(nullptr));
}

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovWriteFlattenedCopy(const tovchar_t* source,
                                                                     const tovchar_t* output) try {
  // Both paths are tested before either is converted, so a null never reaches Utf16ToUtf8.
  if (source == nullptr || output == nullptr) return TOV_E_INVALIDARG;
  // The converted paths are kept in named strings because c_str() points into them: they must live
  // until WriteFlattenedCopy returns.
  const std::string in = tov::platform::Utf16ToUtf8(source);
  const std::string out = tov::platform::Utf16ToUtf8(output);
  return tov::flatten::WriteFlattenedCopy(in.c_str(), out.c_str());
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

extern "C" TOVPDF_EXPORT int32_t TOVPDF_CALL TovLoadNoteSummary(ITovDocument* document, const TovSummaryOptions* options,
                                                               ITovNoteSummary** out) try {
  // The options and out go through unchecked, and a foreign document arrives as null, so the
  // argument errors come from LoadNoteSummary.
  return tov::summary::LoadNoteSummary(ModuleDocument(document), options, out);
} catch (...) {
  // The interface promises a null *out on failure, and a throw can come at a point where *out was
  // not yet cleared. Parameters are still in scope in this handler, while locals of the body would
  // not be. The null test is needed because out itself may be the bad argument.
  if (out != nullptr) *out = nullptr;
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}
