// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf_reader.h - what a document reader needs beside the module's core
// interfaces: opening with a password, the outline, links, search, a page's
// whole text, page labels and drawing a page with every annotation.
//
// This is an extension. It changes nothing of tovpdf.h: no slot of an
// existing interface moves, changes or is added, so hosts built against the
// core tables keep working. Everything here is reached through one more
// export, TovGetReader, and the interfaces below. The binary contract is the
// one of tovpdf.h: slot N is the N-th virtual function declared, the
// IBaseObject slots first; the destructor slot comes last; text is UTF-16
// (tovchar_t); records are plain data with the layout declared here.
//
// How the pieces fit:
//
//   ITovReader*          reader = TovGetReader();          // borrowed, never released
//   reader->OpenDocument(path, password, &doc)             // like ITovModule::OpenDocument, with a
//                                                          // password and a result for each failure
//   ITovDocumentReader*  dr = reader->GetDocumentReader(doc);  // outline, labels, search
//   ITovPageReader*      pr = reader->GetPageReader(page);     // text, links, search, render
//
// Documents and pages opened either way (ITovModule::OpenDocument or the
// reader's OpenDocument) work with both.
//
// Another face of the same object. A document reader is the document seen
// through another interface, and a page reader the page: each shares the
// reference count of its document (page). GetDocumentReader adds one
// reference to the document and the reader's Release drops it again, so a
// host may hold the document, its reader, or both; the document goes when the
// last of those references goes, whichever interface it is released through.
// A page reader is to its page what the page is to its document: it keeps
// no reference on the document, so pages and page readers are released
// before their document.
//
// Objects this module did not make. GetDocumentReader and GetPageReader
// accept only documents and pages that this module made and that are still
// alive: the pointer is looked up in the module's list of live documents
// (pages), compared as a value and never read through before it is found. A
// host's own object, a pointer to something else, or one already destroyed
// gives null, never a crash. (Reading a mark inside the object, or calling
// one of its slots, would read memory that a foreign object may not have.)
//
// Lists, outlines, hits, texts and bitmaps handed out here are snapshots:
// each carries one reference of its own, holds no reference on the
// document or page, and may outlive both.
//
// Threads: as for the core, the host calls from one thread at a time. The
// whole-document search runs on a worker thread of its own and calls the
// host back there (see ITovDocumentReader::StartSearch for its rules).
#ifndef TOVPDF_TOVPDF_READER_H
#define TOVPDF_TOVPDF_READER_H

#include "tovpdf/tovpdf.h"

// ---------------------------------------------------------------------------
// Result values: the open results of tovpdf.h (TOV_OK, TOV_E_INVALIDARG,
// TOV_E_OPEN_FAILED, TOV_E_NEEDS_PASSWORD, TOV_E_NO_PAGES, as
// TovOpenDocumentWithReason gives them), and these
// ---------------------------------------------------------------------------
enum : int32_t {
  TOV_E_WRONG_PASSWORD = (int32_t)0x80000090,  // a password was given and it opens nothing
  TOV_E_BUSY = (int32_t)0x80000091,            // a search runs already on this document
};

// TovTarget::flags
enum : uint32_t {
  TOV_TARGET_HAS_X = 1u,     // x holds the target's left edge
  TOV_TARGET_HAS_Y = 2u,     // y holds the target's top edge
  TOV_TARGET_EXTERNAL = 4u,  // the target lies outside the document: see the item's URI
};

// ITovPageReader::RenderAll flags
enum : uint32_t {
  TOV_RENDER_WIDGETS = 1u,  // also draw the form fields (widgets)
};

// ITovSearchEndCallback status
enum : int32_t {
  TOV_SEARCH_STOPPED = 0,   // stopped by CancelSearch or by the document's release
  TOV_SEARCH_COMPLETE = 1,  // every page was searched
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Where an outline item or a link leads. Inside the document: pageIndex
// (0-based) and, when the destination names them, the point (x, y) on that
// page in its page space (points, y growing downward). Outside (a web
// address, another file): pageIndex -1, TOV_TARGET_EXTERNAL, and the URI.
// An item without a destination, or one that names no page of the
// document: pageIndex -1 and no flags.
struct TovTarget {
  int32_t pageIndex;
  uint32_t flags;  // TOV_TARGET_*
  float x;         // 0 without TOV_TARGET_HAS_X
  float y;         // 0 without TOV_TARGET_HAS_Y
};

// One item of the outline (table of contents). The outline is handed out in
// reading order, each item before its children (depth first): the children
// of item i are the childCount items from i + 1 on at level + 1 (with their
// own children between them).
struct TovOutlineItem {
  int32_t level;        // 0 for an item at the top
  int32_t parent;       // index of the parent item, -1 at the top
  int32_t nextSibling;  // index of the next item with the same parent, -1 for the last
  int32_t childCount;   // number of direct children
  int32_t open;         // 1 when the file shows the item opened, 0 closed
  TovTarget target;
};

// One link of a page: its active rectangle in page space and where it leads.
struct TovLink {
  StextRect rect;  // left, right, top, bottom (as everywhere in this module)
  TovTarget target;
};

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------
struct ITovReader;
struct ITovDocumentReader;
struct ITovPageReader;
struct ITovOutline;
struct ITovLinkList;
struct ITovSearchHits;
struct ITovText;

// Called on the search worker thread for every page, in ascending page
// order, once that page has been searched: hits holds the page's hits (none,
// possibly), or is null when the page could not be searched (it cannot be
// loaded). hits is borrowed for the call; AddRef it to keep it.
typedef void(TOVPDF_CALL* TovSearchPageCallback)(int32_t pageIndex, ITovSearchHits* hits,
                                                 void* userData);
// Called exactly once for every search that StartSearch started, after
// every page callback: status is TOV_SEARCH_COMPLETE or TOV_SEARCH_STOPPED;
// hitCount the number of hits reported to the page callbacks.
typedef void(TOVPDF_CALL* TovSearchEndCallback)(int32_t status, int32_t hitCount, void* userData);

// The reader extension's entry point (TovGetReader). Borrowed: never
// release it (AddRef and Release work but never destroy it).
struct ITovReader : IBaseObject {
  // 4: the version of this extension's tables: 1.
  virtual int32_t GetVersion() = 0;
  // 5: opens a PDF file as TovOpenDocumentWithReason does (same rules, same
  // document, same results), with a password for a file that needs one: its
  // user password or its owner password, for every standard security
  // handler (RC4 40 and 128 bits, AES 128 and 256 bits). password may be
  // null or "" (none). It is used for this call only: the module keeps no
  // copy of it, wipes the copies it made (and those the engine left on the
  // stack), and never writes it anywhere. A file that needs no password is
  // given it as its owner password and otherwise opens as without it.
  // Results: TOV_OK and a new document in *out (one reference, as from
  // ITovModule::OpenDocument). Otherwise *out is left alone and:
  //   TOV_E_INVALIDARG      path null or empty, or out null
  //   TOV_E_NEEDS_PASSWORD  the file needs a password and none (or "") was given
  //   TOV_E_WRONG_PASSWORD  the password given is neither the user nor the owner password
  //   TOV_E_NO_PAGES        the page tree holds no page
  //   TOV_E_OPEN_FAILED     every other failure: no readable file at path, a
  //                         file the engine cannot read as a PDF, no memory
  // Unlike ITovModule::OpenDocument (and TovOpenDocumentWithReason), which
  // take only names that end in ".pdf" (with case), this opens a file of any
  // name, X.PDF or a scan without an extension, when its first 1024 bytes
  // hold a PDF header ("%PDF-"); such a file is read as a PDF whatever its
  // name says.
  virtual int32_t OpenDocument(const tovchar_t* path, const tovchar_t* password,
                               ITovDocument** out) = 0;
  // 6: the reader face of a document this module made and that is alive,
  // with one reference added to the document (see the file's head). Null
  // for null, for an object this module did not make, for one of its other
  // objects (a page), and for a document already destroyed.
  virtual ITovDocumentReader* GetDocumentReader(ITovDocument* document) = 0;
  // 7: the reader face of a live page of this module, with one reference
  // added to the page. Null as for slot 6.
  virtual ITovPageReader* GetPageReader(ITovPage* page) = 0;

 protected:
  virtual ~ITovReader() = default;  // 8
};

// A document's reader face. Its AddRef and Release are the document's.
struct ITovDocumentReader : IBaseObject {
  // 4: the document itself. Borrowed (no reference added).
  virtual ITovDocument* GetDocument() = 0;
  // 5: the outline as a new object (one reference). A document without an
  // outline gives an outline with no item. Null when memory runs out or the
  // engine fails to read the outline at all. Loops in the file's outline are
  // cut where they close; the file is never changed.
  virtual ITovOutline* LoadOutline() = 0;
  // 6: 1 when the document carries page labels, 0 when it does not (its
  // labels are then the page numbers from 1).
  virtual int32_t HasPageLabels() = 0;
  // 7: the label of page `index` (0-based) as the book prints it: from the
  // document's page-label number tree (decimal, upper or lower roman, upper
  // or lower letters, with prefix and start value), or the page number from
  // 1 when the document has no labels. Returns its length in UTF-16 units
  // (terminator not counted) whatever the buffer; with dst and a dstSize
  // above 0 at most dstSize - 1 units are copied (never half a surrogate
  // pair) and terminated. -1 and nothing written for an index outside the
  // document. A page that the number tree does not cover (before its first
  // entry, in a tree that lacks the entry for page 0) has its page number.
  virtual int32_t GetPageLabel(int32_t index, tovchar_t* dst, int32_t dstSize) = 0;
  // 8: the first page whose label is exactly `label` (with case), -1 when
  // there is none or label is null.
  virtual int32_t FindPageByLabel(const tovchar_t* label) = 0;
  // 9: starts searching every page for needle on a worker thread: the hits
  // of each page go to onPage, in ascending page order, then onEnd comes
  // once. Matching is the engine's: case-insensitive, runs of white space
  // match any white space, and a word hyphenated across lines matches
  // without its hyphen. userData is passed back unchanged.
  // TOV_DONE when the search started; TOV_E_INVALIDARG for a null or empty
  // needle or a null onEnd (onPage may be null); TOV_E_BUSY while an earlier
  // search of this document has not made its end callback yet; TOV_FAILED
  // when no worker could be started. Only TOV_DONE leads to callbacks.
  // Rules for the callbacks:
  //  * They run on the worker thread, one at a time, and onEnd is the last.
  //  * CancelSearch and the release of the document's last reference stop a
  //    search: its onEnd (TOV_SEARCH_STOPPED) is made before that call
  //    returns, and nothing of the search reaches the host afterwards. When
  //    that call is made from inside one of the search's own callbacks, onEnd
  //    is made from inside that call (on the same thread) and the worker
  //    ends without touching the document again.
  //  * A callback may call CancelSearch, release the document, and start a
  //    new search (after the old one's onEnd). From onEnd of a search that
  //    the document's release stopped, the document must not be used.
  //  * A callback must not wait for another thread that may itself be in
  //    CancelSearch or in the document's release: that thread waits for the
  //    callback.
  virtual int32_t StartSearch(const tovchar_t* needle, TovSearchPageCallback onPage,
                              TovSearchEndCallback onEnd, void* userData) = 0;
  // 10: stops the running search (see slot 9): 1 when one was running (its
  // onEnd has been made when this returns, or is being made by the caller's
  // own callback), 0 when none was.
  virtual int32_t CancelSearch() = 0;

 protected:
  virtual ~ITovDocumentReader() = default;  // 11
};

// A page's reader face. Its AddRef and Release are the page's.
struct ITovPageReader : IBaseObject {
  // 4: the page itself. Borrowed.
  virtual ITovPage* GetPage() = 0;
  // 5: the page's whole text in reading order, as the engine orders its
  // blocks and lines: every line ends with U+000A and every block with one
  // more, so blocks are parted by a blank line (the engine's plain-text
  // form, as mutool draw -F txt writes it). The page's contents, its
  // annotations and its form fields, characters outside the page left out.
  // A new object with one reference; null when the engine fails.
  virtual ITovText* LoadText() = 0;
  // 6: the page's links in the file's order, as a new object with one
  // reference; named destinations are resolved to their page. Null when the
  // engine fails.
  virtual ITovLinkList* LoadLinks() = 0;
  // 7: every hit of needle on this page (matching as in
  // ITovDocumentReader::StartSearch), each as its quads (a hit that runs
  // over several lines has one quad per line). A new object with one
  // reference, with no hit when there is none. Null for a null or empty
  // needle and when the engine fails.
  virtual ITovSearchHits* Search(const tovchar_t* needle) = 0;
  // 8: the page drawn as ITovPage::Render draws it (same zoom, background,
  // pixel layout and size), but with every annotation of the page in its
  // current state (the module's own and every other kind: notes, free text,
  // stamps, shapes, squiggly lines ...) as the background page images draw
  // them, and with the form fields too when flags has TOV_RENDER_WIDGETS.
  // Hidden annotations stay hidden. A new bitmap with one reference; null for
  // a negative, infinite or NaN zoom, for unknown flags, and when the bitmap
  // cannot be made.
  virtual ITovBitmap* RenderAll(float zoom, int32_t whiteBackground, uint32_t flags) = 0;

 protected:
  virtual ~ITovPageReader() = default;  // 9
};

// A snapshot of a document's outline.
struct ITovOutline : IBaseObject {
  virtual int32_t GetCount() = 0;  // 4: number of items
  // 5: item `index` into *out: 1; 0 (out untouched) for an index out of
  // range or a null out.
  virtual int32_t GetItem(int32_t index, TovOutlineItem* out) = 0;
  // 6: the item's title, "" when it has none; valid until the outline is
  // released. Null for an index out of range.
  virtual const tovchar_t* GetTitle(int32_t index) = 0;
  // 7: the URI of an external target (TOV_TARGET_EXTERNAL); null for every
  // other item and for an index out of range. Valid until the release.
  virtual const tovchar_t* GetUri(int32_t index) = 0;

 protected:
  virtual ~ITovOutline() = default;  // 8
};

// A snapshot of a page's links.
struct ITovLinkList : IBaseObject {
  virtual int32_t GetCount() = 0;  // 4
  // 5: link `index` into *out: 1; 0 (out untouched) out of range or for a null out.
  virtual int32_t GetLink(int32_t index, TovLink* out) = 0;
  // 6: the URI of an external link; null for internal links and out of
  // range. Valid until the list is released.
  virtual const tovchar_t* GetUri(int32_t index) = 0;

 protected:
  virtual ~ITovLinkList() = default;  // 7
};

// The hits of a needle on one page, in the page's reading order.
struct ITovSearchHits : IBaseObject {
  virtual int32_t GetPageIndex() = 0;  // 4: the page searched
  virtual int32_t GetHitCount() = 0;   // 5
  // 6: the number of quads of hit `hit` (at least 1); 0 out of range.
  virtual int32_t GetQuadCount(int32_t hit) = 0;
  // 7: quad `quad` of hit `hit` in page space into *out: 1; 0 (out
  // untouched) when either is out of range or out is null.
  virtual int32_t GetQuad(int32_t hit, int32_t quad, TovQuad* out) = 0;

 protected:
  virtual ~ITovSearchHits() = default;  // 8
};

// A text: UTF-16, terminated.
struct ITovText : IBaseObject {
  virtual int32_t GetLength() = 0;             // 4: units, terminator not counted
  virtual const tovchar_t* GetChars() = 0;     // 5: never null; valid until the release

 protected:
  virtual ~ITovText() = default;               // 6
};

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------
extern "C" {
// The reader extension's entry point. Borrowed (no reference). Null only when
// the module cannot start its engine.
TOVPDF_EXPORT ITovReader* TOVPDF_CALL TovGetReader(void);
}

#endif  // TOVPDF_TOVPDF_READER_H
