// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfPageEditor: a document's page-editing face (ITovPageEditor), made on
// first use and owned by the document's extension state, so it lives as
// long as the document and shares its reference count.
//
// Each operation runs under the document lock, after the checks of
// tovpdf_pages.h (no export or search running, no page loaded, a page tree
// the engine counts and holds whole). It reads the labels as they are,
// changes the tree (page_tree_edits.h), writes the labels anew when the
// document has them (page_label_parts.h), tells the document its new page count,
// and then, outside the lock, has the export's images follow their pages.
// Its undo record keeps what undoing takes: the indices, the page object's
// number (a deleted page's object stays in the document) and a deleted
// page's label.
#ifndef TOVPDF_PAGES_CPDF_PAGE_EDITOR_H
#define TOVPDF_PAGES_CPDF_PAGE_EDITOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "object/live_objects.h"
#include "pages/page_label_parts.h"
#include "pages/pages_class_names.h"
#include "reader/tear_off.h"
#include "tovpdf/tovpdf_pages.h"

class CpdfDocument;
class CpdfDocumentReader;

class CpdfPageEditor : public tov::reader::TearOff<ITovPageEditor, &glszBNCpdfPageEditor> {
 public:
  CpdfPageEditor(CpdfDocument* document, CpdfDocumentReader* reader) noexcept;

  ITovDocument* GetDocument() override;
  int32_t InsertPage(int32_t after, const TovPageTemplate* tmpl) override;
  int32_t DeletePage(int32_t index) override;
  int32_t MovePage(int32_t from, int32_t to) override;
  int32_t DuplicatePage(int32_t index, uint32_t flags) override;
  int32_t GetUndoCount() override;
  int32_t GetUndoKind() override;
  int32_t Undo() override;

 private:
  // One change of the page tree.
  enum class Step { kInsertNew, kDuplicate, kRemove, kInsertObject, kMove };
  struct Change {
    Step step = Step::kInsertNew;
    int32_t a = 0;  // kInsertNew, kInsertObject: the new page's index; kDuplicate: the original's;
                    // kRemove: the page's; kMove: from
    int32_t b = 0;  // kMove: to
    int32_t objectNumber = 0;  // kInsertObject: the page object; kRemove: checked when not 0
    TovPageTemplate tmpl = {TOV_PAGE_BLANK, 0.0f, 0.0f, 0.0f};  // kInsertNew
    bool annotations = false;                                  // kDuplicate
    bool hasLabel = false;                                     // kInsertObject: label holds its label
    tov::pages::LabelParts label;
  };
  struct UndoRecord {
    int32_t kind = 0;  // TOV_UNDO_*
    Change undo;       // the change that undoes it
  };
  // Runs a change with every check; on success *done gets what undoes it.
  int32_t Apply(const Change& change, Change* undo);

  CpdfDocument* document_;
  CpdfDocumentReader* reader_;
  std::vector<UndoRecord> undo_;
};

namespace tov::pages {

// Purpose: the page editor of a live document of this module, with one
//          reference added to the document.
// Returns: null for null, a foreign object, a document that is not a PDF.
//          Throws std::bad_alloc.
ITovPageEditor* PageEditorOf(ITovDocument* document);

}  // namespace tov::pages

#endif
