// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf.h - the host interface of the TovPdf module.
//
// This header is all a host needs: it declares every interface of the module
// as a C++ abstract class whose virtual functions stand in exactly the order of
// the module's slot tables, the records that cross the interfaces, the
// callbacks, the annotation type codes and the result values. It includes no
// engine header.
//
// Binary contract (Itanium C++ ABI: GCC, Clang on Linux; MSVC on Windows):
//  * An object's first word points at its slot table; slot N is the N-th
//    virtual function declared below, counting the IBaseObject slots first.
//  * Nothing else is virtual. The destructor slot sits after each leaf
//    interface's last operation (on this ABI it takes two table entries).
//    Hosts never delete objects: they call Release().
//  * ITovAnnotManager has no base and no destructor: its table starts with
//    CreateFromRecord.
//  * Text is UTF-16 (tovchar_t); paths cross as UTF-16 and reach the engine
//    as UTF-8.
//
// Threads: the host calls the module from one thread at a time. The only
// other thread is the background page-image export worker, which calls the
// host's PageImageCallback.
//
// Ownership: an object returned by an operation carries one reference that the
// host releases, unless the operation says otherwise (the module itself, the
// annotation manager, and the annotations returned by the manager's creating
// operations are borrowed). A page holds no reference to its document: release
// every page, and everything made from a page, before the document.
#ifndef TOVPDF_TOVPDF_H
#define TOVPDF_TOVPDF_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define TOVPDF_CALL __cdecl
#if defined(TOVPDF_BUILDING)
#define TOVPDF_EXPORT __declspec(dllexport)
#else
#define TOVPDF_EXPORT __declspec(dllimport)
#endif
#else
#define TOVPDF_CALL
#define TOVPDF_EXPORT __attribute__((visibility("default")))
#endif

// One UTF-16 code unit. wchar_t is 32 bits on Linux, so char16_t stands in.
// TOVPDF_TEXT("abc") is a literal of that type.
#if defined(_WIN32)
typedef wchar_t tovchar_t;
#define TOVPDF_TEXT_(s) L##s
#else
typedef char16_t tovchar_t;
#define TOVPDF_TEXT_(s) u##s
#endif
#define TOVPDF_TEXT(s) TOVPDF_TEXT_(s)

// ---------------------------------------------------------------------------
// Result values
// ---------------------------------------------------------------------------
enum : int32_t {
  TOV_OK = 0,                                  // success of OpenDocument
  TOV_DONE = 1,                                // done / true
  TOV_FAILED = -1,                             // failure
  TOV_E_INVALIDARG = (int32_t)0x80000002,      // invalid argument
  TOV_E_OPEN_FAILED = (int32_t)0x80000069,     // the engine failed to open the file
  TOV_E_NEEDS_PASSWORD = (int32_t)0x8000006A,  // the document needs a password
  TOV_E_NO_PAGES = (int32_t)0x8000006E,        // the document has no pages
  TOV_E_PAGE_LOAD = (int32_t)0x8000006F,       // the page failed to load
  TOV_E_STEXT = (int32_t)0x80000082,           // making the structured text failed
};

// Annotation type codes (ITovAnnot::GetType, low 8 bits).
enum : int32_t {
  TOV_ANNOT_INK = 1,
  TOV_ANNOT_UNDERLINE = 2,
  TOV_ANNOT_STRIKEOUT = 3,
  TOV_ANNOT_HIGHLIGHT = 4,
};

// Annotation record tags (word 0 and the last word of a record).
enum : uint32_t {
  TOV_RECORD_INK = 0x696E6B61u,    // bytes 61 6B 6E 69
  TOV_RECORD_STEXT = 0x73747874u,  // bytes 74 78 74 73
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A point in page space: points (1/72 inch), y growing downward.
// Layout-identical to the engine's point.
struct TovPoint {
  float x;
  float y;
};

// A quadrilateral: upper-left, upper-right, lower-left, lower-right.
// Layout-identical to the engine's quad.
struct TovQuad {
  TovPoint ul, ur, ll, lr;
};

// A text box in page space. Note the order: left, right, top, bottom.
// As the argument of the copy operations it carries a start point
// (left, top) and an end point (right, bottom).
struct StextRect {
  float left;
  float right;
  float top;
  float bottom;
};

// Names a page: a 0-based index, then 8 bytes that the module writes as 0.
struct PageLocation {
  int32_t pageIndex;
  uint8_t reserved[8];
};

// The 16-byte value of ITovAnnot::Reserved11 (always all zero).
struct TovReserved16 {
  uint8_t bytes[16];
};

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

// RequestPageCount: called once, on the caller's thread, with -1, the page
// count and the two host values.
typedef void(TOVPDF_CALL* PageCountCallback)(int32_t reserved, int32_t pageCount,
                                             intptr_t hostA, intptr_t hostB);

// StartPageImageExport: called on the export worker thread with no module lock
// held, once per page whose image exists (its 0-based index), then once with
// -1 at the end of the run. A run that the document's Release stops ends with
// its -1 too, before that Release returns (from inside Release when it is
// called in a callback); nothing is called after it.
typedef void(TOVPDF_CALL* PageImageCallback)(int32_t pageIndex, void* userData);

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------
struct ITovModule;
struct ITovDocument;
struct ITovPage;
struct ITovBitmap;
struct ITovAnnotManager;
struct ITovAnnot;
struct ITovInkAnnot;
struct ITovStextAnnot;
struct ITovAnnotList;
struct ITovStructuredTextPage;
struct ITovStextQuadList;

// The root of every interface but ITovAnnotManager.
struct IBaseObject {
  virtual int32_t AddRef() = 0;                      // 0: count after the increment
  virtual int32_t Release() = 0;                     // 1: count after the decrement
  virtual const tovchar_t* GetClassName() = 0;       // 2: the class-name text
  virtual bool IsClass(const tovchar_t* name) = 0;   // 3: name is GetClassName()'s very pointer

 protected:
  ~IBaseObject() = default;
};

// The module singleton (TovGetModule). Borrowed: never release it.
struct ITovModule : IBaseObject {
  virtual int32_t Reserved4() = 0;                            // 4: always 1
  virtual const tovchar_t* GetFormatName(int32_t variant) = 0;  // 5: u"PDF" for 0, else u""
  // 6: opens a PDF file whose path ends in ".pdf" (exactly, with case).
  // 0 and a new document in *out; 0x80000002 for a null or empty path or a
  // null out; -1 for every other failure (out untouched).
  virtual int32_t OpenDocument(const tovchar_t* path, ITovDocument** out) = 0;

 protected:
  virtual ~ITovModule() = default;                            // 7
};

struct ITovDocument : IBaseObject {
  // 4: calls callback(-1, page count, a, b) once before returning 1.
  virtual int32_t RequestPageCount(PageCountCallback callback, intptr_t a, intptr_t b) = 0;
  // 5: starts writing a PNG of every page (480 pixels on the longer side) in
  // the background; file names are prefix + %06d page index + "A" for pages
  // with annotations + ".png". 1 (0 for a null prefix or one of 260 units or
  // more). A start while a run is active changes nothing: that run keeps its
  // prefix and record, and this callback is never called.
  virtual int32_t StartPageImageExport(PageImageCallback callback, void* userData,
                                       const tovchar_t* prefix) = 0;
  // 6: copies the export prefix into dst (size in UTF-16 units); 0 when dst is null.
  virtual int32_t GetPageImagePrefix(tovchar_t* dst, int32_t size) = 0;
  // 7: the engine's metadata lookup ("format", "encryption", "info:Title", ...);
  // clears buffer[0] first; -1 on failure.
  virtual int32_t GetMetadata(const char* key, char* buffer, int32_t size) = 0;
  virtual int32_t Reserved8() = 0;                                         // 8: 0
  virtual int32_t GetPageCount() = 0;                                      // 9
  virtual ITovPage* LoadRelativePage(ITovPage* page, int32_t offset) = 0;  // 10
  virtual ITovPage* LoadPageAt(const PageLocation* location) = 0;          // 11
  virtual ITovPage* LoadPage(int32_t index) = 0;                           // 12
  // 13: the image path of a page that the export has written or found; dst
  // holds 256 units. 1 when there is one and it fits, else 0.
  virtual int32_t GetPageImagePath(int32_t index, tovchar_t* dst, uint8_t* annotated) = 0;
  virtual int32_t GetAnnotatedPageImageCount() = 0;                        // 14
  // 15: appends the changes as an incremental update to path (null: the
  // document's own file, which must exist). 1 written or nothing to write, 0 failed.
  virtual int32_t Save(const tovchar_t* path) = 0;
  virtual ITovPage* RetainPage(ITovPage* page) = 0;                        // 16: AddRef, same pointer
  virtual ITovPage* LoadPageAtOrFirst(const PageLocation* location) = 0;   // 17
  virtual void Reserved18() = 0;                                           // 18
  virtual void Reserved19() = 0;                                           // 19

 protected:
  virtual ~ITovDocument() = default;                                       // 20
};

struct ITovPage : IBaseObject {
  // 4: left, right, top, bottom of the page rectangle in points; 1 (a null
  // out is left alone).
  virtual int32_t GetBounds(StextRect* out) = 0;
  virtual int32_t Reserved5() = 0;  // 5: 0
  virtual int32_t Reserved6() = 0;  // 6: 0
  // 7: a new bitmap of the page at zoom (1 = one pixel per point), on opaque
  // white when whiteBackground is not 0, else on transparent. Zoom 0 gives a
  // 0 x 0 bitmap. Null when the bitmap cannot be made (a zoom too large for
  // the memory there is) and for a negative, infinite or NaN zoom.
  virtual ITovBitmap* Render(float zoom, int32_t whiteBackground) = 0;
  virtual int32_t GetPageIndex() = 0;                      // 8
  // 9: writes the page index and 8 zero bytes (a null out is left alone); 1.
  virtual int32_t GetLocation(PageLocation* out) = 0;
  virtual ITovAnnotManager* GetAnnotManager() = 0;         // 10: borrowed, lives with the page
  // 11: copies the text between r's start point (left, top) and end point
  // (right, bottom) into dst (dstSize UTF-16 units, terminator included),
  // running the page afresh. 1 when the engine gave a text (possibly empty),
  // 0 when none or when it failed (dst then untouched). Never writes past
  // dstSize: a longer text is cut after a whole character (never inside a
  // surrogate pair) and terminated. A null r or dst, or a dstSize of 0 or
  // less: 0 and nothing written.
  virtual int32_t CopySelectionText(const StextRect* r, tovchar_t* dst, int32_t dstSize) = 0;
  // 12: the page's text (contents, annotations, form fields) as structured
  // text, taken once now; it holds a reference on the page. Null when the
  // engine fails.
  virtual ITovStructuredTextPage* CreateStructuredTextPage() = 0;

 protected:
  virtual ~ITovPage() = default;                           // 13
};

// A rendered page: BGRA, 8 bits per sample, premultiplied alpha, rows top to
// bottom, 4 * width bytes per row without gaps.
struct ITovBitmap : IBaseObject {
  virtual uint8_t* GetPixels() = 0;  // 4: null for a 0 x 0 bitmap
  virtual int32_t GetWidth() = 0;    // 5
  virtual int32_t GetHeight() = 0;   // 6

 protected:
  virtual ~ITovBitmap() = default;   // 7
};

// The page's annotations: the second interface of a page (no reference count).
struct ITovAnnotManager {
  // 0: recreates an annotation from a record of `size` bytes. Borrowed result.
  // Null for a record that does not hold together (shorter than its header,
  // length word beyond `size`, closing tag missing, ink stroke headers
  // without their marker or running past the end, points that are not
  // finite, a colour count other than 0, 1, 3, 4). A text-markup record
  // selects the text between its two points again and marks it.
  virtual ITovAnnot* CreateFromRecord(const uint32_t* record, int32_t size) = 0;
  virtual void* Reserved1() = 0;  // 1: null
  // 2: one pen stroke; color is R, G, B (0..255) or null for black. Borrowed result.
  // Null for no points (count 0 or less, or a null array) and for a stroke
  // with a coordinate or width that is not finite (NaN, infinite): nothing
  // is written then.
  virtual ITovInkAnnot* AddInk(const TovPoint* points, int32_t count, const int32_t* color,
                               float width) = 0;
  // 3-5: a mark over the quad list's rectangles; color has colorCount
  // components 0..255 (null: yellow for highlights, black otherwise). Borrowed result.
  // Only colorCount integers of color are read (at most 4). Null for an
  // empty or null quad list, a rectangle that is not finite, and a
  // colorCount other than 0, 1, 3 or 4; nothing is written then.
  virtual ITovStextAnnot* AddHighlight(ITovStextQuadList* quads, const int32_t* color,
                                       int32_t colorCount) = 0;
  virtual ITovStextAnnot* AddStrikeOut(ITovStextQuadList* quads, const int32_t* color,
                                       int32_t colorCount) = 0;
  virtual ITovStextAnnot* AddUnderline(ITovStextQuadList* quads, const int32_t* color,
                                       int32_t colorCount) = 0;
  virtual ITovAnnot* FindById(uint64_t id) = 0;            // 6: one reference added
  virtual uint64_t GetId(ITovAnnot* annot) = 0;            // 7: 0 when not on this page
  virtual ITovAnnot* GetFirst() = 0;                       // 8: one reference added
  virtual ITovAnnot* GetNext(ITovAnnot* annot) = 0;        // 9: one reference added
  // 10: null array: the count; else copies up to capacity, one reference each.
  virtual int32_t GetAll(ITovAnnot** array, int32_t capacity) = 0;
  // 11: the ink annotations that the polyline crosses; -1 when they do not fit.
  virtual int32_t HitTestInk(const TovPoint* points, int32_t count, ITovAnnot** array,
                             int32_t capacity) = 0;
  virtual void Remove(ITovAnnot* annot) = 0;               // 12

 protected:
  ~ITovAnnotManager() = default;
};

struct ITovAnnot : IBaseObject {
  virtual int32_t GetType() = 0;             // 4: TOV_ANNOT_*
  virtual const char* GetTypeName() = 0;     // 5: "ink" or "underline"
  virtual void* Reserved6() = 0;             // 6: null
  virtual ITovInkAnnot* AsInk() = 0;         // 7: borrowed
  virtual ITovStextAnnot* AsStext() = 0;     // 8: borrowed
  // 9: writes the annotation's record; null buffer: the size it needs;
  // capacity (bytes) too small: -1 and nothing written. -1 also for an ink
  // annotation (read from a PDF) with a stroke of more than 1,048,575
  // points, which a record's stroke header cannot count.
  virtual int32_t Serialize(uint32_t* buffer, uint32_t capacity) = 0;
  virtual void Reserved10() = 0;             // 10
  virtual TovReserved16 Reserved11() = 0;    // 11: all zero
  // (no destructor here: the leaf interfaces below carry it)
};

struct ITovInkAnnot : ITovAnnot {
  virtual void Reserved12() = 0;      // 12
  virtual int32_t Reserved13() = 0;   // 13: 0

 protected:
  virtual ~ITovInkAnnot() = default;  // 14
};

struct ITovStextAnnot : ITovAnnot {
  virtual ITovStextQuadList* GetQuadList() = 0;  // 12: borrowed, lives with the annotation

 protected:
  virtual ~ITovStextAnnot() = default;           // 13
};

struct ITovAnnotList : IBaseObject {
  virtual int32_t GetAnnotCount() = 0;           // 4
  virtual ITovAnnot* GetAnnot(int32_t index) = 0;  // 5: one reference added; null out of range

 protected:
  virtual ~ITovAnnotList() = default;            // 6
};

struct ITovStructuredTextPage : IBaseObject {
  // 4: selects the text between a and b. 1 and a new quad list in *outQuads
  // (at most 1000 boxes) and, when outAnnots is not null, a new list of the
  // highlight, underline and strike-out marks that the selection touches;
  // 0 and nothing stored when nothing is selected, when a, b or outQuads is
  // null, or when the engine fails. With extend, the selection is widened
  // once, from the earliest start to the latest end among itself and the
  // marks it touches (0 when a touched mark does not meet it at either end).
  virtual int32_t SelectText(const TovPoint* a, const TovPoint* b, ITovStextQuadList** outQuads,
                             ITovAnnotList** outAnnots, int32_t extend) = 0;
  // 5: the text between r's start and end point; returns its length in UTF-16
  // units (terminator not counted), whatever the buffer; 0 for a null r, no
  // text or an engine failure. With dst and a dstSize above 0, dst[0] is
  // cleared first and at most dstSize - 1 units are copied (a longer text is
  // cut after a whole character, never inside a surrogate pair) and
  // terminated; a dstSize of 0 or less writes nothing. Lines are separated by
  // one U+000A.
  virtual int32_t CopyText(const StextRect* r, tovchar_t* dst, int32_t dstSize) = 0;

 protected:
  virtual ~ITovStructuredTextPage() = default;   // 6
};

struct ITovStextQuadList : IBaseObject {
  // 4: the left edge of the first box at its vertical middle; (0, 0) when
  // the list is empty.
  virtual void GetStartPoint(TovPoint* out) = 0;
  // 5: the right edge of the last box at its vertical middle; (0, 0) when empty.
  virtual void GetEndPoint(TovPoint* out) = 0;
  virtual int32_t GetCount() = 0;                          // 6
  virtual void GetRect(int32_t index, StextRect* out) = 0;  // 7: out untouched when out of range
  // 8: the box in the list's own storage, valid until the list is released;
  // null when out of range.
  virtual const StextRect* GetRectPtr(int32_t index) = 0;

 protected:
  virtual ~ITovStextQuadList() = default;                  // 9
};

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------
extern "C" {
// The module singleton, created on the first call. Borrowed (no reference).
TOVPDF_EXPORT ITovModule* TOVPDF_CALL TovGetModule(void);

// Writes a new PDF at outputPath with one page per picture of folder, oldest
// last write first (pictures written in the same millisecond in the order of
// their paths). The folder's direct entries are taken when their full path
// contains ".png", ".jpg" or ".jpeg" (with case: "a.PNG" is not taken). Each
// page is exactly as large as its picture, one pixel to one point; a JPEG
// whose EXIF orientation says it was stored turned or mirrored shows upright
// (the page's /Rotate turns it, as img2pdf does, and a mirrored one is drawn
// mirrored back). JPEGs and plain PNGs (grey, RGB or palette, no
// transparency, not interlaced, up to 8 bits) keep their compressed data as
// it is (an Adobe CMYK JPEG with the decode array that inverts its samples);
// a JPEG whose marker structure does not hold together and all other
// pictures are stored as deflated pixels. The image resource is named after
// the file.
//
// Returns nothing, and reports no failure: an entry that cannot be read as a
// picture adds no page; a folder that cannot be listed or gives no page
// writes nothing (outputPath stays as it was). The file is written whole or
// not at all: a save that fails (for example because the output folder does
// not exist) leaves outputPath as it was and no temporary file beside it. Null arguments do
// nothing. The call never ends the process.
//
// Only regular files are taken, and the call never waits on an entry: a
// subfolder, a named pipe, a device or a socket, a symbolic link that points
// nowhere or round in a circle, an entry that cannot be read and one that
// changes or goes away between the listing and its read add no page, each
// with a warning through the message callback.
//
// Throws nothing: when memory runs out nothing is written, everything the
// call made is released and the message callback gets an error that says so.
TOVPDF_EXPORT void TOVPDF_CALL TovCreatePdf(const tovchar_t* folder, const tovchar_t* outputPath);

// Flags of TovCreatePdfFromFiles.
enum : uint32_t {
  // Each page is as large as its picture printed at the resolution the file
  // records (a PNG's pHYs, a JPEG's JFIF density or Exif resolution), or at
  // 96 dots per inch when it records none, as img2pdf makes them. Without
  // it one pixel is one point, as TovCreatePdf makes them.
  TOV_PICTURES_AT_RESOLUTION = 1u,
};
// Results of TovCreatePdfFromFiles beside the number of pages.
enum : int32_t {
  TOV_E_WRITE_FAILED = (int32_t)0x800000A0,   // the output could not be written
  TOV_E_DISK_FULL = (int32_t)0x800000A1,      // ... because the disk (or the quota) is full
  TOV_E_OUT_OF_MEMORY = (int32_t)0x800000A2,  // there was not memory enough
};

// Writes a new PDF at outputPath with one page per picture of files[0] to
// files[count - 1] (UTF-16 paths), in that order, whatever their names end
// in: JPEG and PNG files, and whatever else the engine reads as a picture.
// Each page shows its picture alone, placed as TovCreatePdf places it
// (upright by its EXIF orientation, the compressed data kept where it can
// be); its size is the picture's in pixels taken as points, or with
// TOV_PICTURES_AT_RESOLUTION its size at its own resolution.
//
// pageOfFile, when not null, has count entries and receives for each file
// the page (from 1) that shows it, or 0 for a file that added no page (it
// cannot be read, it is no picture, it is a folder); every entry is 0 when
// the call writes nothing.
//
// Returns the number of pages written (1 or more): the file was written
// whole. 0 when no file could be read as a picture: nothing is written.
// TOV_E_INVALIDARG for null files, count below 1 or a null or empty
// outputPath. TOV_E_DISK_FULL or TOV_E_WRITE_FAILED when the file could not
// be written (the output folder does not exist or may not be written, ...),
// TOV_E_OUT_OF_MEMORY: in each of these outputPath is left as it was and no
// temporary file stays beside it. Never throws; never ends the process.
TOVPDF_EXPORT int32_t TOVPDF_CALL TovCreatePdfFromFiles(const tovchar_t* const* files, int32_t count,
                                                        const tovchar_t* outputPath, uint32_t flags,
                                                        int32_t* pageOfFile);

// Opens a document as ITovModule::OpenDocument does (same rules, same
// document), but a refusal says why. Returns 0 and a new document in *out;
// TOV_E_INVALIDARG for a null or empty path or a null out;
// TOV_E_NEEDS_PASSWORD for a file that needs a password; TOV_E_NO_PAGES for
// one whose page tree holds no page; TOV_E_OPEN_FAILED for every other
// failure (a name that does not end in ".pdf", no such file, a file the
// engine cannot read as a PDF). *out is untouched on failure.
TOVPDF_EXPORT int32_t TOVPDF_CALL TovOpenDocumentWithReason(const tovchar_t* path, ITovDocument** out);

// The engine's messages: warnings about what it meets in a file (damaged
// objects it repairs, fonts it replaces, ...) and the errors it raises, each
// one line of UTF-8 text. Without a callback they go to standard error as
// "warning: TEXT" and "error: TEXT".
enum : int32_t {
  TOV_MESSAGE_WARNING = 0,
  TOV_MESSAGE_ERROR = 1,
};
// message is valid during the call only. The callback is called on the
// thread that meets the message: the host's thread, the caller of
// TovCreatePdf or one of the module's own (the background export's worker,
// the threads that draw a large page in bands, the page preparation's of
// tovpdf_prepare.h), so it must be safe to call from several threads at once; it must not throw and may not call the module
// except TovSetMessageCallback.
typedef void(TOVPDF_CALL* TovMessageCallback)(int32_t level, const char* message, void* userData);

// Sends every later engine message of the process to callback with
// userData; a null callback sends them to standard error again. To drop
// them, pass a callback that does nothing. Repeated identical warnings come
// as one, then "... repeated N times...".
TOVPDF_EXPORT void TOVPDF_CALL TovSetMessageCallback(TovMessageCallback callback, void* userData);

// A page's rotation and boxes as the file gives them (what a document
// information panel shows; the page's drawing uses the crop box, rotated).
// Boxes are in the file's own coordinates, as x0, y0, x1, y1 with x0 <= x1
// and y0 <= y1: points from the bottom-left corner of the page, y growing
// upward (not page space).
struct TovPageBoxes {
  int32_t rotation;   // clockwise: 0, 90, 180 or 270
  float mediaBox[4];  // a page without one: US Letter, 0 0 612 792
  float cropBox[4];   // missing: the media box; always inside the media box
  float bleedBox[4];  // missing: the crop box; inside the media box
  float trimBox[4];   // missing: the crop box; inside the media box
  float artBox[4];    // missing: the crop box; inside the media box
};

// Fills *out for the page at pageIndex (0-based) of document. 1 when done;
// 0 for a null document or out, a document this module did not make, an
// index outside the document, or a page object the engine cannot read
// (*out untouched then).
TOVPDF_EXPORT int32_t TOVPDF_CALL TovGetPageBoxes(ITovDocument* document, int32_t pageIndex, TovPageBoxes* out);

// What the file's encryption permits (bits of its permission flags).
enum : int32_t {
  TOV_PERMISSION_PRINT = 1 << 2,
  TOV_PERMISSION_CHANGE = 1 << 3,
  TOV_PERMISSION_COPY = 1 << 4,
  TOV_PERMISSION_ANNOTATE = 1 << 5,
  TOV_PERMISSION_FILL_FORMS = 1 << 8,
  TOV_PERMISSION_ACCESSIBILITY = 1 << 9,
  TOV_PERMISSION_ASSEMBLE = 1 << 10,
  TOV_PERMISSION_PRINT_HIGH_QUALITY = 1 << 11,
};
// The TOV_PERMISSION_* bits that document's encryption grants (all of them
// for a file without encryption); -1 for a null document or one this module
// did not make.
TOVPDF_EXPORT int32_t TOVPDF_CALL TovGetDocumentPermissions(ITovDocument* document);
}

#endif  // TOVPDF_TOVPDF_H
