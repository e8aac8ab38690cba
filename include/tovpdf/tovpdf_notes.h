// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf_notes.h - the pen notebook: every annotation of a page whatever
// program made it, the author of the notes this module writes, and erasing
// part of a stroke, with changes that undo and redo exactly.
//
// This is an extension, like tovpdf_reader.h. It changes nothing of
// tovpdf.h or tovpdf_reader.h: no slot of an existing interface moves,
// changes or is added, and the core's annotation kinds, ids and records keep
// their bytes. Everything here is reached through more exports,
// TovGetNotebook, TovSelectNotes and TovGetTypedNotes, and the interfaces below. The binary contract is the one
// of tovpdf.h: slot N is the N-th virtual function declared, the IBaseObject
// slots first; the destructor slot comes last; text is UTF-16 (tovchar_t).
//
//   ITovNotebook* notebook = TovGetNotebook();              // borrowed, never released
//   notebook->SetAuthor(u"Ada");                            // /T of every note written from now on
//   ITovNoteList* notes = notebook->ListNotes(page);        // every annotation of the page
//   ITovNoteChange* change = nullptr;
//   notebook->EraseStrokes(page, points, n, 6.0f, &change); // cuts what the eraser crossed
//   change->Undo(page); change->Redo(page);                 // exactly before, exactly after
//
// Every annotation the module writes (the core's strokes and text marks
// included) carries a unique name (/NM, a random UUID that stays with it),
// its creation and modification dates (/CreationDate, /M) and, once the host
// has set one, its author (/T), so that other readers show, sort and track
// it. The core annotation manager keeps listing only its own kinds.
//
// Pages: the functions that take a page accept only live pages of this
// module (looked up in the module's list, never read through before they are
// found); anything else gives TOV_E_INVALIDARG or null.
//
// Threads: as for the core, the host calls from one thread at a time.
#ifndef TOVPDF_TOVPDF_NOTES_H
#define TOVPDF_TOVPDF_NOTES_H

#include "tovpdf/tovpdf.h"

// TovNoteInfo::kind: the annotation's subtype.
enum : int32_t {
  TOV_NOTE_UNKNOWN = -1,
  TOV_NOTE_TEXT = 0,  // a sticky note
  TOV_NOTE_LINK = 1,
  TOV_NOTE_FREE_TEXT = 2,
  TOV_NOTE_LINE = 3,
  TOV_NOTE_SQUARE = 4,
  TOV_NOTE_CIRCLE = 5,
  TOV_NOTE_POLYGON = 6,
  TOV_NOTE_POLY_LINE = 7,
  TOV_NOTE_HIGHLIGHT = 8,
  TOV_NOTE_UNDERLINE = 9,
  TOV_NOTE_SQUIGGLY = 10,
  TOV_NOTE_STRIKE_OUT = 11,
  TOV_NOTE_REDACT = 12,
  TOV_NOTE_STAMP = 13,
  TOV_NOTE_CARET = 14,
  TOV_NOTE_INK = 15,
  TOV_NOTE_POPUP = 16,
  TOV_NOTE_FILE_ATTACHMENT = 17,
  TOV_NOTE_SOUND = 18,
  TOV_NOTE_MOVIE = 19,
  TOV_NOTE_RICH_MEDIA = 20,
  TOV_NOTE_WIDGET = 21,
  TOV_NOTE_SCREEN = 22,
  TOV_NOTE_PRINTER_MARK = 23,
  TOV_NOTE_TRAP_NET = 24,
  TOV_NOTE_WATERMARK = 25,
  TOV_NOTE_3D = 26,
  TOV_NOTE_PROJECTION = 27,
};

// The record of a highlighter stroke (ITovNoteChange's records): the ink
// record of tovpdf.h (envelope, stroke headers, points) with this tag in
// word 0 and in the last word, and one more word just before the closing
// tag: the opacity, as the bits of a float. The core manager sees a
// highlighter stroke as ink; its Serialize writes the ink record, as for
// every ink annotation.
//
// The record of a text mark (ITovNoteChange's records) keeps its
// rectangles, so that it is restored as it was and not by selecting text
// again: words 0 to 5 as in tovpdf.h's records (tag, length, the number of
// rectangles, colour word, colour count, width), word 6 the type code
// (TOV_ANNOT_HIGHLIGHT, _UNDERLINE or _STRIKEOUT), then each rectangle as
// four floats' bits (left, right, top, bottom), then the tag again.
enum : uint32_t {
  TOV_RECORD_HIGHLIGHTER = 0x6E706C68u,  // bytes 68 6C 70 6E
  TOV_RECORD_TEXT_MARK = 0x6B726D74u,    // bytes 74 6D 72 6B
};

// ITovNoteList::GetNoteText fields.
enum : int32_t {
  TOV_NOTE_FIELD_SUBTYPE = 0,   // the PDF subtype name ("Ink", "Text", "FreeText", ...)
  TOV_NOTE_FIELD_CONTENTS = 1,  // /Contents
  TOV_NOTE_FIELD_AUTHOR = 2,    // /T
  TOV_NOTE_FIELD_NAME = 3,      // /NM
  TOV_NOTE_FIELD_CREATED = 4,   // /CreationDate as the file writes it ("D:20261221210000Z")
  TOV_NOTE_FIELD_MODIFIED = 5,  // /M as the file writes it
};

// One annotation of a page.
struct TovNoteInfo {
  int32_t kind;         // TOV_NOTE_*
  uint32_t flags;       // the annotation's /F bits (2 hidden, 4 print, ...)
  StextRect rect;       // its /Rect in page space: where readers draw its appearance
  float colour[4];      // /C, colourCount components 0..1 (0 1 3 or 4)
  int32_t colourCount;
  float opacity;        // /CA, 1 when the file gives none
  int64_t created;      // /CreationDate as seconds since 1970 UTC; 0 when missing or unreadable
  int64_t modified;     // /M likewise
  uint64_t coreId;      // the core manager's id (ITovAnnotManager::GetId) when it lists
                        // the annotation (ink, highlight, underline, strike-out); else 0
};

struct ITovNotebook;
struct ITovNoteList;
struct ITovNoteChange;

// A snapshot of a page's annotations in the file's order. One reference of
// its own; it holds no reference on the page and may outlive it.
struct ITovNoteList : IBaseObject {
  virtual int32_t GetCount() = 0;  // 4
  // 5: annotation `index` into *out: 1; 0 (out untouched) out of range or for a null out.
  virtual int32_t GetNote(int32_t index, TovNoteInfo* out) = 0;
  // 6: a text of annotation `index` (TOV_NOTE_FIELD_*), "" when it has none;
  // valid until the list is released. Null out of range or for an unknown field.
  virtual const tovchar_t* GetNoteText(int32_t index, int32_t field) = 0;

 protected:
  virtual ~ITovNoteList() = default;  // 7
};

// One change of a page's annotations: what it removed and what it added,
// each as its record (an ink annotation's is ITovAnnot::Serialize's bytes,
// with the width the record rounds; a highlighter stroke's is
// TOV_RECORD_HIGHLIGHTER's) and with its name (/NM). The
// change keeps everything it needs to restore either side exactly (points,
// colour, the exact width, opacity, author, contents, dates and name), so it
// works on the page it was made on and, after a save, on the same page of
// the file opened again. One reference of its own; it holds no reference on
// the page.
struct ITovNoteChange : IBaseObject {
  virtual int32_t GetPageIndex() = 0;   // 4: the page it changed (0-based)
  virtual int32_t GetRemovedCount() = 0;  // 5
  virtual int32_t GetAddedCount() = 0;    // 6
  // 7, 8: the record of removed (added) annotation `index`, as Serialize
  // writes it: null buffer: the size; capacity too small or index out of
  // range: -1 and nothing written.
  virtual int32_t GetRemovedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) = 0;
  virtual int32_t GetAddedRecord(int32_t index, uint32_t* buffer, uint32_t capacity) = 0;
  // 9, 10: the core id the annotation has (had) on its page; 0 out of range.
  // The added ones are the new ids of what the change made of the removed.
  virtual uint64_t GetRemovedId(int32_t index) = 0;
  virtual uint64_t GetAddedId(int32_t index) = 0;
  // 11, 12: the annotation's /NM; valid until the change is released. Null out of range.
  virtual const tovchar_t* GetRemovedName(int32_t index) = 0;
  virtual const tovchar_t* GetAddedName(int32_t index) = 0;
  // 13: takes the change back on page (the page it was made on, or the
  // page of that index in the document opened again): the added
  // annotations go, the removed come back with their names, records and ids.
  // TOV_DONE; TOV_FAILED when the change is undone already, when an added
  // annotation is no longer on the page (nothing is changed then) or the
  // engine fails; TOV_E_INVALIDARG for a page that is not a live page of
  // this module or has another index.
  virtual int32_t Undo(ITovPage* page) = 0;
  // 14: makes an undone change again (the same annotations, names and ids as
  // the first time). Results as for Undo, TOV_FAILED when it is not undone.
  virtual int32_t Redo(ITovPage* page) = 0;
  // 15: 1 while the change is undone, else 0.
  virtual int32_t IsUndone() = 0;

 protected:
  virtual ~ITovNoteChange() = default;  // 16
};

// The notebook extension's entry point (TovGetNotebook). Borrowed: never
// release it.
struct ITovNotebook : IBaseObject {
  // 4: the version of this extension's tables: 1.
  virtual int32_t GetVersion() = 0;
  // 5: the author (/T) of every annotation the module writes from now on;
  // null or "" for none. TOV_DONE; TOV_FAILED when memory runs out.
  virtual int32_t SetAuthor(const tovchar_t* author) = 0;
  // 6: every annotation of page in the file's order, whatever program made
  // it, as the engine lists a page's annotations: pop-ups (each named by its
  // note's /Popup) and form fields are not in it. A new list; null for a
  // page that is not a live page of this module and when the engine fails.
  virtual ITovNoteList* ListNotes(ITovPage* page) = 0;
  // 7: removes annotation `index` of ListNotes' order from page, whatever
  // its kind (with its pop-up, when it has one). One the core manager lists
  // goes from its list too (its objects forget the PDF as after
  // ITovAnnotManager::Remove). TOV_DONE; TOV_E_INVALIDARG for a page that
  // is not a live page of this module or an index out of range; TOV_FAILED
  // when the engine fails (the page is then as it was).
  virtual int32_t RemoveNote(ITovPage* page, int32_t index) = 0;
  // 8: erases what an eraser of this radius crossed along the polyline of
  // count points (page space): every ink stroke of the page (the module's
  // and other programs') that the area within radius of the polyline meets
  // is cut exactly where it enters and leaves that area; the runs outside
  // stay, as the paths of one new ink annotation per annotation cut, with
  // its colour, exact width, opacity, author, contents and creation date; an
  // annotation with nothing left goes; strokes the area misses stay as they
  // are. One point erases a disc. Returns the number of ink annotations
  // changed (0: nothing was crossed, nothing changed) and, when out is not
  // null and something changed, the change in *out (one reference; else
  // *out is null). TOV_E_INVALIDARG (nothing changed) for a page that is not
  // a live page of this module, no points, a coordinate or radius that is
  // not finite, or a radius of 0 or less; TOV_FAILED when the engine fails
  // (the annotations changed before the failure are restored).
  virtual int32_t EraseStrokes(ITovPage* page, const TovPoint* points, int32_t count, float radius,
                               ITovNoteChange** out) = 0;
  // 9: the opacity of the highlighter strokes drawn from now on: above 0
  // and at most 1; 0.35 until the host sets one. TOV_DONE; TOV_E_INVALIDARG
  // (nothing changed) for any other value.
  virtual int32_t SetHighlighterOpacity(float opacity) = 0;
  // 10: one highlighter stroke over the polyline of count points (page
  // space): an ink annotation (the core manager lists it as ink) whose
  // appearance is the whole polyline as one path, with a flat nib (butt
  // caps, round joins) of this width, multiplied onto the page (/BM
  // /Multiply) at the highlighter opacity, so that the text under it stays
  // dark and a stroke that crosses itself does not darken where it does.
  // color is R, G, B (0..255), null for a yellow. Points are kept as given
  // (repeated ones once). It carries a name, dates and the author like
  // every note. TOV_DONE and, when out is not null, the change that added it
  // (one reference; undo removes it, redo draws it again); TOV_E_INVALIDARG
  // (nothing written) for a page that is not a live page of this module, no
  // points, a coordinate that is not finite, or a width that is not above 0
  // and at most 100; TOV_FAILED when the engine fails.
  virtual int32_t AddHighlighter(ITovPage* page, const TovPoint* points, int32_t count,
                                 const int32_t* color, float width, ITovNoteChange** out) = 0;
  // 11: the change that added annot, an annotation the page's core manager
  // lists (a stroke of AddInk, a text mark of AddHighlight, AddUnderline or
  // AddStrikeOut, one of CreateFromRecord or of the file): undo removes it,
  // redo writes it again exactly as it is now (a text mark over its own
  // rectangles, never by selecting the text again). One without /NM gets
  // one. TOV_DONE and the change in *out (one reference); TOV_E_INVALIDARG
  // for a page that is not a live page of this module, a null out, or an
  // annotation its manager does not list; TOV_FAILED when the engine fails.
  virtual int32_t TrackAdded(ITovPage* page, ITovAnnot* annot, ITovNoteChange** out) = 0;
  // 12: removes annot (listed by the page's core manager) as
  // ITovAnnotManager::Remove does, and gives the change: undo writes it
  // back exactly, redo removes it again. Results as for slot 11.
  virtual int32_t RemoveTracked(ITovPage* page, ITovAnnot* annot, ITovNoteChange** out) = 0;

 protected:
  virtual ~ITovNotebook() = default;  // 13
};

extern "C" {
// The notebook extension's entry point. Borrowed (no reference). Null only
// when the module cannot start its engine.
TOVPDF_EXPORT ITovNotebook* TOVPDF_CALL TovGetNotebook(void);
}


// ---------------------------------------------------------------------------
// The lasso: notes chosen by a closed line and changed together.
//
// TovSelectNotes takes a closed polyline in page space (its last point is
// joined to its first) and selects the annotations of the page inside it,
// the module's and other programs':
//  * an ink stroke (pen or highlighter) when every one of its paths lies
//    inside: all its points inside, and none of its segments crossing the
//    lasso (a segment between two points inside that leaves a concave
//    lasso and comes back leaves the stroke out);
//  * a text mark (highlight, underline, strike-out) when every one of its
//    rectangles lies inside: its four corners inside, no side crossing;
//  * a sticky note or a text box (the typed notes below) when its rectangle
//    lies inside likewise.
// Inside is by the even-odd rule: a point is inside when a ray from it
// crosses the polyline an odd number of times, so a lasso that crosses
// itself leaves out what it wraps twice. A point exactly on the line, and a
// segment that only touches it, may count either way. Other kinds (shapes,
// stamps, ...) are not selected. The selection lists the ink and marks
// first (in the core manager's order), then the typed notes (in the page's
// order).
//
//   ITovNoteSelection* sel = nullptr;
//   TovSelectNotes(page, lasso, n, &sel);                 // what the lasso holds
//   ITovNoteChange* change = nullptr;
//   sel->Move(page, 30, 0, &change);                      // one change, one undo
//   change->Undo(page);                                   // exactly as before
//
// Each operation below is one change of the page: it removes the selected
// annotations and writes what they become (appearances made again), with
// new names (/NM), a modification date of now and everything else kept
// (author, contents, creation date, opacity, a highlighter's blending).
// Its ITovNoteChange undoes and redoes it exactly; removed annotation i
// became added annotation i, so the ids go old to new as GetRemovedId(i) to
// GetAddedId(i) (0 for a typed note, which has no core id: its records are
// TOV_RECORD_STICKY_NOTE's or TOV_RECORD_TEXT_BOX's). Afterwards the
// selection holds what the change wrote.
//
// Results of the operations: the number of annotations changed and, when
// out is not null, the change in *out (one reference); 0 when the selection
// holds nothing the operation changes (nothing changed, *out null);
// TOV_E_INVALIDARG (nothing changed) for a page that is not a live page of
// this module or not the page of the selection's index, and for the
// arguments each names; TOV_FAILED when a selected annotation is no longer
// on the page (an undo or another edit took it: select again; nothing
// changed) or the engine fails (what was changed is taken back).
struct ITovNoteSelection : IBaseObject {
  // 4: the page it was made on (0-based).
  virtual int32_t GetPageIndex() = 0;
  // 5: how many annotations it holds.
  virtual int32_t GetCount() = 0;
  // 6: the core id of annotation `index` (ITovAnnotManager::GetId) as it
  // is now; 0 for a typed note and out of range.
  virtual uint64_t GetId(int32_t index) = 0;
  // 7: the union of its annotations' rectangles (page space) into *out: 1;
  // 0 (out untouched) when it holds nothing or out is null.
  virtual int32_t GetBounds(StextRect* out) = 0;
  // 8: moves everything by (dx, dy). TOV_E_INVALIDARG for an offset that is
  // not finite or that takes a coordinate beyond the finite floats.
  virtual int32_t Move(ITovPage* page, float dx, float dy, ITovNoteChange** out) = 0;
  // 9: scales everything by factor about (x, y): every point (a mark's
  // rectangle corners) p becomes about + factor (p - about), and a stroke's
  // width is multiplied too (at most the widest pen, 100); a text box's
  // rectangle, font size (1 to 144) and border (at most 12) likewise, while
  // a sticky note's icon keeps its size (its corner goes where the scale
  // takes it). TOV_E_INVALIDARG
  // for a factor that is not finite and above 0, a centre that is not
  // finite, or a coordinate that would not be finite.
  virtual int32_t Scale(ITovPage* page, float factor, float x, float y, ITovNoteChange** out) = 0;
  // 10: sets the colour of everything: colorCount components (1 grey, 3
  // RGB, 4 CMYK) of 0..255 (clamped); typed notes take it as R, G, B (a
  // grey in each, C, M, Y, K as their plain RGB). TOV_E_INVALIDARG for a
  // null color or another count.
  virtual int32_t SetColor(ITovPage* page, const int32_t* color, int32_t colorCount, ITovNoteChange** out) = 0;
  // 11: sets the width of the ink strokes (text marks and typed notes have
  // none and are left as they are). TOV_E_INVALIDARG for a width not above 0 and at
  // most 100.
  virtual int32_t SetWidth(ITovPage* page, float width, ITovNoteChange** out) = 0;
  // 12: removes everything; the change adds nothing, and the selection is
  // empty afterwards.
  virtual int32_t Delete(ITovPage* page, ITovNoteChange** out) = 0;
  // 13: writes a copy of everything onto target (a live page of this
  // module, of this document or another, not page itself), at the same
  // place in page space, with new names and a creation date of now. The
  // change is one of target (its page index) that adds the copies, copy i
  // of selected annotation i (old id GetId(i), new id GetAddedId(i)); the
  // selection stays on page. TOV_E_INVALIDARG also for a target that is
  // not a live page, or that is page itself.
  virtual int32_t CopyTo(ITovPage* page, ITovPage* target, ITovNoteChange** out) = 0;

 protected:
  virtual ~ITovNoteSelection() = default;  // 14
};

extern "C" {
// Selects what the closed polyline of count points (page space) holds on
// page, as above. The number of annotations selected and, in *out, the
// selection (one reference; also when it holds nothing); TOV_E_INVALIDARG
// (*out null) for a page that is not a live page of this module, a null out
// or points, fewer than 3 points, or a coordinate that is not finite;
// TOV_FAILED (*out null) when the engine or memory fails.
TOVPDF_EXPORT int32_t TOVPDF_CALL TovSelectNotes(ITovPage* page, const TovPoint* points, int32_t count,
                                                 ITovNoteSelection** out);
}

// ---------------------------------------------------------------------------
// Typed notes: sticky notes (Text annotations with a pop-up) and text boxes
// (FreeText annotations), reached through one more export, TovGetTypedNotes.
// They are listed, read and removed as every annotation is (ITovNotebook's
// ListNotes, GetNoteText(TOV_NOTE_FIELD_CONTENTS), RemoveNote); the
// interface below writes them, and gives each edit as an ITovNoteChange
// whose records are of the two kinds below (the core ids of typed notes are
// 0: the core manager does not list them).
//
//   ITovTypedNotes* typed = TovGetTypedNotes();
//   ITovNoteChange* change = nullptr;
//   typed->AddStickyNote(page, TovPoint{72, 90}, u"Call Ada", nullptr, nullptr, &change);
//   int32_t at = typed->HitTest(page, TovPoint{80, 100});   // ListNotes' index, or -1
//   typed->MoveNote(page, at, 20, 0, nullptr);               // (a new change each time)
//   change->Undo(page); change->Redo(page);
//
// Edits write the note again: a note that is moved, or whose contents are
// set, comes back at the end of the page's annotations with its name (/NM),
// author and creation date, a new /M and, for a text box, a new appearance.

// The record of a sticky note (ITovNoteChange's records; 32-bit words):
//   0 tag, 1 length in words (both tags included), 2 the count of notes (1),
//   3 colour word (byte k = component k * 255, rounded: byte 0 lowest),
//   4 colour count, 5 the flags (/F),
//   6..9 the icon's rectangle (left, right, top, bottom; page space) as
//   floats' bits, 10..13 the pop-up's rectangle likewise (all 0: none),
//   14 the icon name's length n in bytes (ASCII), then ceil(n / 4) words of
//   its bytes (first byte lowest, 0-padded), then the contents' length m in
//   UTF-16 units and ceil(m / 2) words of them (first unit in the low half,
//   0-padded), then the tag again.
// The record of a text box: words 0 to 9 as a sticky note's (the colour
// being the text's and the border's), 10 the font size, 11 the border
// width (floats' bits), then the contents as above, then the tag again.
enum : uint32_t {
  TOV_RECORD_STICKY_NOTE = 0x796B7473u,  // bytes 73 74 6B 79
  TOV_RECORD_TEXT_BOX = 0x786F6274u,     // bytes 74 62 6F 78
};

// How a text box looks. A null style: 12 points, black, a border of 1.
struct TovTextBoxStyle {
  float fontSize;        // points; above 0 and at most 144
  int32_t color[3];      // of the text and the border: R, G, B (0..255)
  float borderWidth;     // 0 (none) to 12 points
};

// The typed-note extension's entry point (TovGetTypedNotes). Borrowed:
// never release it. Every slot that takes a page accepts only live pages of
// this module (TOV_E_INVALIDARG otherwise); `out`, where a slot has one,
// may be null, and gets the change (one reference) when the slot succeeds,
// else null. Text is UTF-16: characters outside Latin-1 are drawn by a
// text box with the system's font that has them (the engine's fallback
// fonts), as outlines; Latin-1 text is text of the standard Helvetica.
struct ITovTypedNotes : IBaseObject {
  // 4: the version of this table: 1.
  virtual int32_t GetVersion() = 0;
  // 5: a sticky note whose icon's top-left corner is `at` (page space; the
  // icon is 20 points square): a Text annotation with its pop-up, `text` as
  // its contents (null: none), the icon `icon` ("Note", "Comment", "Key",
  // "Help", "NewParagraph", "Paragraph", "Insert"; null: "Note"), color
  // R, G, B (null: yellow). The new note is the last of ListNotes (which,
  // as the engine, does not list pop-ups: the note's /Popup names it).
  // TOV_DONE; TOV_E_INVALIDARG (nothing written) for
  // a coordinate that is not finite or an icon name that is empty, longer
  // than 32 bytes or not ASCII letters; TOV_FAILED when the engine fails.
  virtual int32_t AddStickyNote(ITovPage* page, TovPoint at, const tovchar_t* text, const char* icon,
                                const int32_t* color, ITovNoteChange** out) = 0;
  // 6: a text box over rect (page space; left < right, top < bottom): a
  // FreeText annotation showing `text` (null: none) wrapped at the box's
  // width, lines beyond its bottom cut off, in the style given, with an
  // appearance of its own (/AP) that every reader draws and /DA for those
  // that make their own. TOV_DONE; TOV_E_INVALIDARG for a rectangle that is
  // not finite, less than half a point wide or high, or farther than
  // 100,000 points from the origin (the same holds for a sticky note's icon
  // and pop-up), or a style out of range; TOV_FAILED as above.
  virtual int32_t AddTextBox(ITovPage* page, const StextRect* rect, const tovchar_t* text,
                             const TovTextBoxStyle* style, ITovNoteChange** out) = 0;
  // 7: sets the contents of typed note `index` (ListNotes' order; a Text or
  // FreeText annotation, whatever program made it) to text (null: none); a
  // text box is drawn again. TOV_DONE; TOV_E_INVALIDARG for an index out of
  // range or of another kind; TOV_FAILED as above.
  virtual int32_t SetContents(ITovPage* page, int32_t index, const tovchar_t* text, ITovNoteChange** out) = 0;
  // 8: moves typed note `index` by (dx, dy) page points (a sticky note's
  // pop-up with it). Results as for slot 7, and TOV_E_INVALIDARG for an
  // offset that is not finite.
  virtual int32_t MoveNote(ITovPage* page, int32_t index, float dx, float dy, ITovNoteChange** out) = 0;
  // 9: removes typed note `index` with its pop-up. Results as for slot 7.
  virtual int32_t RemoveNote(ITovPage* page, int32_t index, ITovNoteChange** out) = 0;
  // 10: the typed note under `at` (page space): ListNotes' index of the
  // last (topmost) Text or FreeText annotation whose rectangle holds the
  // point; -1 for none; TOV_E_INVALIDARG for a page that is not a live page
  // of this module or a point that is not finite.
  virtual int32_t HitTest(ITovPage* page, TovPoint at) = 0;
  // 11: writes the typed note of a record (TOV_RECORD_STICKY_NOTE or
  // TOV_RECORD_TEXT_BOX, `size` bytes) onto page, under a new name, dated
  // now, by the author set now. TOV_DONE; TOV_E_INVALIDARG for a record
  // that does not hold together (shorter than its words say, tags or
  // lengths that disagree, a count other than 1, values out of the ranges
  // above, text that is not UTF-16); TOV_FAILED as above.
  virtual int32_t CreateFromRecord(ITovPage* page, const uint32_t* record, int32_t size, ITovNoteChange** out) = 0;

 protected:
  virtual ~ITovTypedNotes() = default;  // 12
};

extern "C" {
// The typed-note extension's entry point. Borrowed (no reference). Null only
// when the module cannot start its engine.
TOVPDF_EXPORT ITovTypedNotes* TOVPDF_CALL TovGetTypedNotes(void);
}

#endif  // TOVPDF_TOVPDF_NOTES_H
