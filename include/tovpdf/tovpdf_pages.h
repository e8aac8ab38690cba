// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf_pages.h - changing a document's pages: inserting a page to write
// on (blank, ruled, squared or dotted), deleting, moving and duplicating
// pages, with an undo record for each operation; and a flattened copy of a
// PDF, its annotations drawn into its pages.
//
// This is an extension. It changes nothing of tovpdf.h or tovpdf_reader.h:
// everything here is reached through one more export, TovGetPageEditor, and
// the interface below. The binary contract is the one of tovpdf.h: slot N is
// the N-th virtual function declared, the IBaseObject slots first; the
// destructor slot comes last.
//
//   ITovPageEditor* pages = TovGetPageEditor(doc);  // one reference on the document
//   TovPageTemplate ruled = {TOV_PAGE_RULED, 24.0f, 0.0f, 0.0f};
//   pages->InsertPage(5, &ruled);                   // a ruled page after page 5
//   doc->Save(nullptr);                             // appended as an incremental update
//   pages->Release();
//
// The editor is another face of the document: it shares the document's
// reference count (as ITovDocumentReader does), so TovGetPageEditor adds one
// reference to the document and the editor's Release drops it.
//
// Every operation changes the document at once, in memory, and sets its
// modified mark; ITovDocument::Save appends the change to the file as every
// other change is (an update cut short or failed loses nothing that was
// saved before). What follows the pages:
//  * Outline entries and links lead to pages, not to page numbers: they go
//    on leading to the same content. An entry or link that led to a deleted
//    page leads nowhere (target page -1) until the deletion is undone.
//  * Page labels (when the document has them) stay on their pages: the
//    label ranges are written anew so that every page keeps its label. An
//    inserted page is labelled after the page before it with "+" appended
//    ("12+"; a page inserted first: the label of the page after it with "-"
//    appended); a duplicate has its original's label.
//  * Annotations stay on their page with their records and their names
//    (/NM). Their 64-bit ids hold the page's index (see ITovAnnotManager),
//    so the ids of the annotations of a page whose index changed change
//    with it. A duplicate's copied annotations get names of their own.
//  * The images of the background page-image export follow their pages:
//    the image files of pages whose index changed are renamed to their new
//    index; an image of a deleted page, and any file in the way of a
//    renamed one, is renamed aside (its name with ".removed" and a number
//    appended), never deleted. The export redraws what has no image.
//
// When an operation is refused. An operation needs the document to itself:
//  * TOV_E_PAGES_LOADED while the host holds a page of the document (an
//    ITovPage, or anything made from one: a page reader, a structured-text
//    page). Release them first and load the pages again afterwards: page
//    indices change with the operation, so a page object made before it
//    would name the wrong page.
//  * TOV_E_BUSY while the background page-image export or a search of the
//    document runs. Wait for its end callback (or cancel the search) first.
// Nothing changes when an operation is refused or fails.
//
// Threads: as for the core, the host calls from one thread at a time.
#ifndef TOVPDF_TOVPDF_PAGES_H
#define TOVPDF_TOVPDF_PAGES_H

#include "tovpdf/tovpdf_reader.h"

// Result values: TOV_DONE, TOV_FAILED, TOV_E_INVALIDARG, TOV_E_BUSY and
enum : int32_t {
  TOV_E_PAGES_LOADED = (int32_t)0x800000B0,  // the host holds pages of the document
  TOV_E_NOT_EDITABLE = (int32_t)0x800000B1,  // the page tree cannot be changed safely
  TOV_E_NOTHING_TO_UNDO = (int32_t)0x800000B2,
};

// TovPageTemplate::kind
enum : int32_t {
  TOV_PAGE_BLANK = 0,    // nothing drawn
  TOV_PAGE_RULED = 1,    // horizontal lines
  TOV_PAGE_SQUARED = 2,  // horizontal and vertical lines
  TOV_PAGE_DOTTED = 3,   // a dot at every crossing of a squared page's lines
};

// ITovPageEditor::DuplicatePage flags
enum : uint32_t {
  TOV_DUPLICATE_ANNOTATIONS = 1u,  // copy the page's annotations too (links are always copied)
};

// What a page to write on looks like. Lines and dots are thin and light
// grey, drawn as a small vector content stream (no font, no picture).
struct TovPageTemplate {
  int32_t kind;   // TOV_PAGE_*
  float spacing;  // distance of lines (dots) in points, 4 to 288; 0: 24
  // The page's size in points (1 to 14,400 each), or 0 and 0: the size of
  // the page before the inserted one (of the page after it when inserted
  // first), as shown, that is with its rotation.
  float width;
  float height;
};

// What an undo record undoes (ITovPageEditor::GetUndoKind).
enum : int32_t {
  TOV_UNDO_INSERT = 1,
  TOV_UNDO_DELETE = 2,
  TOV_UNDO_MOVE = 3,
  TOV_UNDO_DUPLICATE = 4,
};

struct ITovPageEditor : IBaseObject {
  // 4: the document. Borrowed (no reference added).
  virtual ITovDocument* GetDocument() = 0;
  // 5: inserts a new page after page `after` (0-based; -1: before the first
  // page), so that it becomes page after + 1. A null tmpl is a blank page
  // of the neighbouring page's size. TOV_DONE; TOV_E_INVALIDARG for an
  // index outside -1 .. count - 1, an unknown kind, a spacing or size out
  // of range (or not finite); the refusals of the file's head; TOV_FAILED
  // when the engine fails.
  virtual int32_t InsertPage(int32_t after, const TovPageTemplate* tmpl) = 0;
  // 6: deletes page `index`. TOV_DONE; TOV_E_INVALIDARG for an index
  // outside the document and for the document's only page; refusals and
  // failures as for slot 5.
  virtual int32_t DeletePage(int32_t index) = 0;
  // 7: moves page `from` so that it becomes page `to` (both 0-based; the
  // pages between shift by one). TOV_DONE (also when from equals to:
  // nothing changes then and no undo record is made); TOV_E_INVALIDARG for
  // an index outside the document; refusals and failures as for slot 5.
  virtual int32_t MovePage(int32_t from, int32_t to) = 0;
  // 8: inserts a copy of page `index` right after it (its contents, size,
  // rotation and links; with TOV_DUPLICATE_ANNOTATIONS its annotations too,
  // form fields never). TOV_DONE; TOV_E_INVALIDARG for an index outside
  // the document or unknown flags; refusals and failures as for slot 5.
  virtual int32_t DuplicatePage(int32_t index, uint32_t flags) = 0;
  // 9: the number of operations that Undo can undo (one record per
  // operation, newest last, for this document since it was opened).
  virtual int32_t GetUndoCount() = 0;
  // 10: the kind (TOV_UNDO_*) of the record that Undo would undo; 0 when
  // there is none.
  virtual int32_t GetUndoKind() = 0;
  // 11: undoes the newest operation not undone yet: the pages, their
  // labels and the deleted page (its contents and annotations, with their
  // names) are as they were before it. The undoing is a change of its own,
  // saved like any other. TOV_DONE; TOV_E_NOTHING_TO_UNDO; refusals and
  // failures as for slot 5 (the record then stays).
  virtual int32_t Undo() = 0;

 protected:
  virtual ~ITovPageEditor() = default;  // 12
};

extern "C" {
// The page editor of a document this module made and that is alive, with
// one reference added to the document (see the file's head). Null for null,
// for an object this module did not make, for a document that is not a PDF
// and when memory runs out.
TOVPDF_EXPORT ITovPageEditor* TOVPDF_CALL TovGetPageEditor(ITovDocument* document);

// Writes a flattened copy of the PDF file at source to output, for sharing
// with readers that do not show annotations: every annotation that is drawn
// (it has an appearance, or one can be made for it; neither hidden nor
// unviewable) becomes part of its page's contents and is no annotation any
// more; links, form fields and hidden annotations stay, and a flattened
// note's pop-up window goes with it. The copy is made from the file as it
// is saved (save a document's changes first), in an engine of its own:
// source is never changed, and a document open on it is not touched.
// output is written under a temporary name beside it and takes its name
// only when whole, replacing a file there; a failure leaves it as it was.
// Returns the number of annotations flattened (0 or more), or
// TOV_E_INVALIDARG (a null or empty path, output naming source's file),
// TOV_E_OPEN_FAILED (source cannot be read as a PDF), TOV_E_NEEDS_PASSWORD,
// TOV_FAILED (the engine failed, or output's folder cannot be written).
TOVPDF_EXPORT int32_t TOVPDF_CALL TovWriteFlattenedCopy(const tovchar_t* source, const tovchar_t* output);
}

#endif  // TOVPDF_TOVPDF_PAGES_H
