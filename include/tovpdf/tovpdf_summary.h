// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf_summary.h - a summary of every note of a document, to take the
// notes out of the device: each note with its page (number and label), the
// outline entry (chapter) that holds it, its kind, colour, author, dates and
// names, the text under each text mark, and for ink its bounding box and, by
// choice, a PNG picture of the page around it; as JSON or as Markdown.
//
// This is an extension. It changes nothing of the other headers: everything
// here is reached through one more export, TovLoadNoteSummary, and the
// interface below. The binary contract is the one of tovpdf.h: slot N is
// the N-th virtual function declared, the IBaseObject slots first; the
// destructor slot comes last; text is UTF-16 (tovchar_t).
//
//   TovSummaryOptions options = {sizeof options, 0, u"/sdcard/crops", 2.0f};
//   ITovNoteSummary* summary = nullptr;
//   if (TovLoadNoteSummary(doc, &options, &summary) == TOV_DONE) {
//     int32_t n = summary->Write(TOV_SUMMARY_MARKDOWN, nullptr, 0);  // bytes needed
//     std::string md(n, '\0');
//     summary->Write(TOV_SUMMARY_MARKDOWN, md.data(), n);
//     summary->Release();
//   }
//
// What is a note. Every annotation of every page in the file's order
// (whatever program made it) except links, pop-up windows (their text is
// their parent's) and form fields, as the document is in memory (unsaved
// changes included).
//
// The text under a text mark (highlight, underline, squiggly, strike-out):
// each of its quadrilaterals gives the text that the structured-text page's
// CopyText gives from the first to the last character whose centre lies in
// it (from the middle of the first's left edge to the middle of the last's
// right edge); the pieces go in the page's reading order (the order of
// their first characters), joined by one space, except
// that a piece ending in a hyphen (-, U+00AD, U+2010, U+2011) is joined to
// the next without it ("hyphen-" "ated": "hyphenated"); a piece's own line
// breaks are treated the same way.
//
// The chapter of a note: of the outline items whose target is a page of the
// document at or before the note's page, the one whose target page is the
// greatest; of several on that page, the last in outline order (the
// deepest, when a chapter and its first section start on one page). None
// (-1) when no item leads to such a page, and for a document without an
// outline.
//
// Threads: as for the core, the host calls from one thread at a time. The
// summary is a snapshot: it holds no reference on the document and may
// outlive it.
#ifndef TOVPDF_TOVPDF_SUMMARY_H
#define TOVPDF_TOVPDF_SUMMARY_H

#include "tovpdf/tovpdf_notes.h"
#include "tovpdf/tovpdf_reader.h"

// ITovNoteSummary::Write formats.
enum : int32_t {
  TOV_SUMMARY_JSON = 0,
  TOV_SUMMARY_MARKDOWN = 1,
};

// ITovNoteSummary::GetNoteText fields.
enum : int32_t {
  TOV_SUMMARY_FIELD_MARKED_TEXT = 0,  // the text under a text mark; "" for other kinds
  TOV_SUMMARY_FIELD_CONTENTS = 1,     // /Contents
  TOV_SUMMARY_FIELD_AUTHOR = 2,       // /T
  TOV_SUMMARY_FIELD_NAME = 3,         // /NM
  TOV_SUMMARY_FIELD_CREATED = 4,      // /CreationDate as the file writes it
  TOV_SUMMARY_FIELD_MODIFIED = 5,     // /M as the file writes it
  TOV_SUMMARY_FIELD_PAGE_LABEL = 6,   // the page's label ("iv", "12"; the number without labels)
  TOV_SUMMARY_FIELD_CHAPTER = 7,      // the chapter's title; "" without one
  TOV_SUMMARY_FIELD_CROP = 8,         // the crop's file name inside the folder; "" without one
  TOV_SUMMARY_FIELD_SUBTYPE = 9,      // the PDF subtype name ("Highlight", "Ink", ...)
};

// One note of the summary.
struct TovSummaryNote {
  int32_t pageIndex;  // 0-based
  int32_t kind;       // TOV_NOTE_*
  // The annotation's bounds in page space; for ink, the bounding box of its
  // strokes (their points widened by half the border width).
  StextRect rect;
  float colour[4];    // /C, colourCount components 0..1
  int32_t colourCount;
  int64_t created;    // seconds since 1970 UTC; 0 when missing or unreadable
  int64_t modified;
  uint64_t coreId;    // the core manager's id (ink and the three core text marks), else 0
  int32_t chapter;    // index of the chapter's item in ITovOutline's order, -1 for none
  int32_t quadCount;  // quadrilaterals of a text mark, 0 for other kinds
};

// TovLoadNoteSummary's options.
struct TovSummaryOptions {
  uint32_t size;  // sizeof(TovSummaryOptions)
  uint32_t flags; // 0
  // A folder (that exists) to write a PNG picture of the page around each
  // ink note into: the note's bounding box and 12 points around it (within
  // the page), drawn with every annotation at cropZoom on white, named
  // "page-P-note-K.png" (P the page number, K the note's number on its page
  // in this summary, both from 1), each written under a temporary name and
  // renamed when whole, replacing a file of that name (a crop is at most
  // 16 Mi pixels: a larger area is drawn at the zoom that gives that many).
  // Null: no pictures.
  const tovchar_t* cropFolder;
  float cropZoom;  // 0.25 to 16; 0: 2
};

// A document's notes, page by page in the file's order. One reference of
// its own.
struct ITovNoteSummary : IBaseObject {
  virtual int32_t GetNoteCount() = 0;  // 4
  // 5: note `index` into *out: 1; 0 (out untouched) out of range or for a null out.
  virtual int32_t GetNote(int32_t index, TovSummaryNote* out) = 0;
  // 6: a text of note `index` (TOV_SUMMARY_FIELD_*); valid until the
  // summary is released. Null out of range or for an unknown field.
  virtual const tovchar_t* GetNoteText(int32_t index, int32_t field) = 0;
  // 7: the summary as a UTF-8 document (TOV_SUMMARY_JSON or
  // TOV_SUMMARY_MARKDOWN; no terminator written): with a null dst its size
  // in bytes; else it is written into dst when capacity holds it, and the
  // size is returned; -1 (nothing written) for a capacity too small or an
  // unknown format.
  //  * JSON: {"version": 1, "pages": P, "notes": [...]}, one object per note
  //    with "page" (from 1), "label", "chapter" (title or null),
  //    "chapterPath" (the titles from the top item down to it), "kind" (the
  //    subtype), "rect" ([left, top, right, bottom], points, y down),
  //    "color" (the components), "colorHex" ("#rrggbb" or null), "text"
  //    (text marks), "contents", "author", "created", "modified" (as the
  //    file writes them; "createdUtc", "modifiedUtc": ISO 8601 or null),
  //    "name" (/NM), "id" (the core id as 16 hex digits, or null) and, for
  //    ink with a picture, "crop".
  //  * Markdown: a title, then a section per chapter (in order of first
  //    note; "Notes outside any chapter" first when there are such), each
  //    note one list item: page and label, kind, the marked text as a
  //    quotation, contents, author, date, and a picture link for a crop.
  virtual int32_t Write(int32_t format, char* dst, int32_t capacity) = 0;

 protected:
  virtual ~ITovNoteSummary() = default;  // 8
};

extern "C" {
// The summary of every note of document (a live document of this module),
// crops written as options say (null options: none). TOV_DONE and the new
// summary in *out (one reference); otherwise *out is null and:
// TOV_E_INVALIDARG for a null out, a document this module did not make,
// options of an unknown size or flags, a zoom out of range or a crop folder
// that is not a folder; TOV_FAILED when the engine fails, memory runs out
// or a picture cannot be written (the pictures already written stay).
TOVPDF_EXPORT int32_t TOVPDF_CALL TovLoadNoteSummary(ITovDocument* document, const TovSummaryOptions* options,
                                                    ITovNoteSummary** out);
}

#endif  // TOVPDF_TOVPDF_SUMMARY_H
