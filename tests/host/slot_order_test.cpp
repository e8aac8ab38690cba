// SPDX-License-Identifier: AGPL-3.0-or-later
// The slot order of every interface, as a host compiled against an earlier
// header calls it. The module and its other tests compile from the same
// header, so a swapped, inserted or retyped virtual passes all of them while
// it breaks every host built before: this test holds the header to a table
// written by hand from the module's slot tables.
//
// A slot's index comes from a pointer to the virtual function, decoded by the
// platform's member-function-pointer encoding (Itanium C++ ABI); each table
// row spells the function's type, so a changed parameter or result type does
// not compile. The row after an interface's last slot ("next") is a virtual
// declared in a class derived from the interface: its index is the table's
// length, so it pins the destructor's place (two entries on this ABI: the
// complete and the deleting destructor) and shows that nothing else is
// virtual.
#include <tovpdf/tovpdf.h>
#include <tovpdf/tovpdf_notes.h>
#include <tovpdf/tovpdf_reader.h>
#include <tovpdf/tovpdf_summary.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Itanium C++ ABI: a pointer to member function is { ptr, adj }. For a
// virtual function on x86-64, ptr is 1 + the slot's byte offset in the
// table; on 32- and 64-bit ARM, ptr is the byte offset and bit 0 of adj
// marks the function virtual. adj is the this-adjustment (0 here: single
// inheritance). -1 for anything that is not a virtual of the primary table.
template <class M>
int SlotOf(M member) {
  static_assert(sizeof(M) == 2 * sizeof(void*), "Itanium member-function pointer");
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  std::memcpy(&rep, &member, sizeof rep);
#if defined(__arm__) || defined(__aarch64__)
  if ((rep.adj & 1) == 0 || (rep.adj >> 1) != 0) return -1;
  const std::uintptr_t offset = rep.ptr;
#else
  if ((rep.ptr & 1) == 0 || rep.adj != 0) return -1;
  const std::uintptr_t offset = rep.ptr - 1;
#endif
  if (offset % sizeof(void*) != 0) return -1;
  return static_cast<int>(offset / sizeof(void*));
}

// A virtual after the interface's own: its slot is the interface table's length.
template <class I>
struct After : I {
  virtual void Next() = 0;
};

struct Row {
  const char* interface;
  const char* operation;
  int expected;
  int actual;
};

// One slot: interface, expected index, result type, name, parameter list.
#define SLOT(I, index, R, name, params) \
  Row { #I, #name, index, SlotOf(static_cast<R(I::*) params>(&I::name)) }
// The four slots every interface but the annotation manager starts with.
#define BASE_SLOTS(I)                                                    \
  SLOT(I, 0, int32_t, AddRef, ()), SLOT(I, 1, int32_t, Release, ()),     \
      SLOT(I, 2, const tovchar_t*, GetClassName, ()),                    \
      SLOT(I, 3, bool, IsClass, (const tovchar_t*))
// The table's length: the last operation's index + 1, + 2 after a destructor.
#define NEXT(I, index) \
  Row { #I, "(next)", index, SlotOf(&After<I>::Next) }

const std::vector<Row>& Table() {
  static const std::vector<Row> rows = {
      BASE_SLOTS(IBaseObject),
      NEXT(IBaseObject, 4),

      BASE_SLOTS(ITovModule),
      SLOT(ITovModule, 4, int32_t, Reserved4, ()),
      SLOT(ITovModule, 5, const tovchar_t*, GetFormatName, (int32_t)),
      SLOT(ITovModule, 6, int32_t, OpenDocument, (const tovchar_t*, ITovDocument**)),
      NEXT(ITovModule, 9),  // destructor at 7

      BASE_SLOTS(ITovDocument),
      SLOT(ITovDocument, 4, int32_t, RequestPageCount, (PageCountCallback, intptr_t, intptr_t)),
      SLOT(ITovDocument, 5, int32_t, StartPageImageExport,
           (PageImageCallback, void*, const tovchar_t*)),
      SLOT(ITovDocument, 6, int32_t, GetPageImagePrefix, (tovchar_t*, int32_t)),
      SLOT(ITovDocument, 7, int32_t, GetMetadata, (const char*, char*, int32_t)),
      SLOT(ITovDocument, 8, int32_t, Reserved8, ()),
      SLOT(ITovDocument, 9, int32_t, GetPageCount, ()),
      SLOT(ITovDocument, 10, ITovPage*, LoadRelativePage, (ITovPage*, int32_t)),
      SLOT(ITovDocument, 11, ITovPage*, LoadPageAt, (const PageLocation*)),
      SLOT(ITovDocument, 12, ITovPage*, LoadPage, (int32_t)),
      SLOT(ITovDocument, 13, int32_t, GetPageImagePath, (int32_t, tovchar_t*, uint8_t*)),
      SLOT(ITovDocument, 14, int32_t, GetAnnotatedPageImageCount, ()),
      SLOT(ITovDocument, 15, int32_t, Save, (const tovchar_t*)),
      SLOT(ITovDocument, 16, ITovPage*, RetainPage, (ITovPage*)),
      SLOT(ITovDocument, 17, ITovPage*, LoadPageAtOrFirst, (const PageLocation*)),
      SLOT(ITovDocument, 18, void, Reserved18, ()),
      SLOT(ITovDocument, 19, void, Reserved19, ()),
      NEXT(ITovDocument, 22),  // destructor at 20

      BASE_SLOTS(ITovPage),
      SLOT(ITovPage, 4, int32_t, GetBounds, (StextRect*)),
      SLOT(ITovPage, 5, int32_t, Reserved5, ()),
      SLOT(ITovPage, 6, int32_t, Reserved6, ()),
      SLOT(ITovPage, 7, ITovBitmap*, Render, (float, int32_t)),
      SLOT(ITovPage, 8, int32_t, GetPageIndex, ()),
      SLOT(ITovPage, 9, int32_t, GetLocation, (PageLocation*)),
      SLOT(ITovPage, 10, ITovAnnotManager*, GetAnnotManager, ()),
      SLOT(ITovPage, 11, int32_t, CopySelectionText, (const StextRect*, tovchar_t*, int32_t)),
      SLOT(ITovPage, 12, ITovStructuredTextPage*, CreateStructuredTextPage, ()),
      NEXT(ITovPage, 15),  // destructor at 13

      BASE_SLOTS(ITovBitmap),
      SLOT(ITovBitmap, 4, uint8_t*, GetPixels, ()),
      SLOT(ITovBitmap, 5, int32_t, GetWidth, ()),
      SLOT(ITovBitmap, 6, int32_t, GetHeight, ()),
      NEXT(ITovBitmap, 9),  // destructor at 7

      // No base, no reference count, no destructor.
      SLOT(ITovAnnotManager, 0, ITovAnnot*, CreateFromRecord, (const uint32_t*, int32_t)),
      SLOT(ITovAnnotManager, 1, void*, Reserved1, ()),
      SLOT(ITovAnnotManager, 2, ITovInkAnnot*, AddInk,
           (const TovPoint*, int32_t, const int32_t*, float)),
      SLOT(ITovAnnotManager, 3, ITovStextAnnot*, AddHighlight,
           (ITovStextQuadList*, const int32_t*, int32_t)),
      SLOT(ITovAnnotManager, 4, ITovStextAnnot*, AddStrikeOut,
           (ITovStextQuadList*, const int32_t*, int32_t)),
      SLOT(ITovAnnotManager, 5, ITovStextAnnot*, AddUnderline,
           (ITovStextQuadList*, const int32_t*, int32_t)),
      SLOT(ITovAnnotManager, 6, ITovAnnot*, FindById, (uint64_t)),
      SLOT(ITovAnnotManager, 7, uint64_t, GetId, (ITovAnnot*)),
      SLOT(ITovAnnotManager, 8, ITovAnnot*, GetFirst, ()),
      SLOT(ITovAnnotManager, 9, ITovAnnot*, GetNext, (ITovAnnot*)),
      SLOT(ITovAnnotManager, 10, int32_t, GetAll, (ITovAnnot**, int32_t)),
      SLOT(ITovAnnotManager, 11, int32_t, HitTestInk,
           (const TovPoint*, int32_t, ITovAnnot**, int32_t)),
      SLOT(ITovAnnotManager, 12, void, Remove, (ITovAnnot*)),
      NEXT(ITovAnnotManager, 13),

      // The annotation interface has no destructor: its two leaves carry it.
      BASE_SLOTS(ITovAnnot),
      SLOT(ITovAnnot, 4, int32_t, GetType, ()),
      SLOT(ITovAnnot, 5, const char*, GetTypeName, ()),
      SLOT(ITovAnnot, 6, void*, Reserved6, ()),
      SLOT(ITovAnnot, 7, ITovInkAnnot*, AsInk, ()),
      SLOT(ITovAnnot, 8, ITovStextAnnot*, AsStext, ()),
      SLOT(ITovAnnot, 9, int32_t, Serialize, (uint32_t*, uint32_t)),
      SLOT(ITovAnnot, 10, void, Reserved10, ()),
      SLOT(ITovAnnot, 11, TovReserved16, Reserved11, ()),
      NEXT(ITovAnnot, 12),

      BASE_SLOTS(ITovInkAnnot),
      SLOT(ITovInkAnnot, 4, int32_t, GetType, ()),
      SLOT(ITovInkAnnot, 9, int32_t, Serialize, (uint32_t*, uint32_t)),
      SLOT(ITovInkAnnot, 11, TovReserved16, Reserved11, ()),
      SLOT(ITovInkAnnot, 12, void, Reserved12, ()),
      SLOT(ITovInkAnnot, 13, int32_t, Reserved13, ()),
      NEXT(ITovInkAnnot, 16),  // destructor at 14

      BASE_SLOTS(ITovStextAnnot),
      SLOT(ITovStextAnnot, 4, int32_t, GetType, ()),
      SLOT(ITovStextAnnot, 9, int32_t, Serialize, (uint32_t*, uint32_t)),
      SLOT(ITovStextAnnot, 11, TovReserved16, Reserved11, ()),
      SLOT(ITovStextAnnot, 12, ITovStextQuadList*, GetQuadList, ()),
      NEXT(ITovStextAnnot, 15),  // destructor at 13

      BASE_SLOTS(ITovAnnotList),
      SLOT(ITovAnnotList, 4, int32_t, GetAnnotCount, ()),
      SLOT(ITovAnnotList, 5, ITovAnnot*, GetAnnot, (int32_t)),
      NEXT(ITovAnnotList, 8),  // destructor at 6

      BASE_SLOTS(ITovStructuredTextPage),
      SLOT(ITovStructuredTextPage, 4, int32_t, SelectText,
           (const TovPoint*, const TovPoint*, ITovStextQuadList**, ITovAnnotList**, int32_t)),
      SLOT(ITovStructuredTextPage, 5, int32_t, CopyText, (const StextRect*, tovchar_t*, int32_t)),
      NEXT(ITovStructuredTextPage, 8),  // destructor at 6

      BASE_SLOTS(ITovStextQuadList),
      SLOT(ITovStextQuadList, 4, void, GetStartPoint, (TovPoint*)),
      SLOT(ITovStextQuadList, 5, void, GetEndPoint, (TovPoint*)),
      SLOT(ITovStextQuadList, 6, int32_t, GetCount, ()),
      SLOT(ITovStextQuadList, 7, void, GetRect, (int32_t, StextRect*)),
      SLOT(ITovStextQuadList, 8, const StextRect*, GetRectPtr, (int32_t)),
      NEXT(ITovStextQuadList, 11),  // destructor at 9

      // The reader extension (tovpdf_reader.h).
      BASE_SLOTS(ITovReader),
      SLOT(ITovReader, 4, int32_t, GetVersion, ()),
      SLOT(ITovReader, 5, int32_t, OpenDocument, (const tovchar_t*, const tovchar_t*, ITovDocument**)),
      SLOT(ITovReader, 6, ITovDocumentReader*, GetDocumentReader, (ITovDocument*)),
      SLOT(ITovReader, 7, ITovPageReader*, GetPageReader, (ITovPage*)),
      NEXT(ITovReader, 10),  // destructor at 8

      BASE_SLOTS(ITovDocumentReader),
      SLOT(ITovDocumentReader, 4, ITovDocument*, GetDocument, ()),
      SLOT(ITovDocumentReader, 5, ITovOutline*, LoadOutline, ()),
      SLOT(ITovDocumentReader, 6, int32_t, HasPageLabels, ()),
      SLOT(ITovDocumentReader, 7, int32_t, GetPageLabel, (int32_t, tovchar_t*, int32_t)),
      SLOT(ITovDocumentReader, 8, int32_t, FindPageByLabel, (const tovchar_t*)),
      SLOT(ITovDocumentReader, 9, int32_t, StartSearch,
           (const tovchar_t*, TovSearchPageCallback, TovSearchEndCallback, void*)),
      SLOT(ITovDocumentReader, 10, int32_t, CancelSearch, ()),
      NEXT(ITovDocumentReader, 13),  // destructor at 11

      BASE_SLOTS(ITovPageReader),
      SLOT(ITovPageReader, 4, ITovPage*, GetPage, ()),
      SLOT(ITovPageReader, 5, ITovText*, LoadText, ()),
      SLOT(ITovPageReader, 6, ITovLinkList*, LoadLinks, ()),
      SLOT(ITovPageReader, 7, ITovSearchHits*, Search, (const tovchar_t*)),
      SLOT(ITovPageReader, 8, ITovBitmap*, RenderAll, (float, int32_t, uint32_t)),
      NEXT(ITovPageReader, 11),  // destructor at 9

      BASE_SLOTS(ITovOutline),
      SLOT(ITovOutline, 4, int32_t, GetCount, ()),
      SLOT(ITovOutline, 5, int32_t, GetItem, (int32_t, TovOutlineItem*)),
      SLOT(ITovOutline, 6, const tovchar_t*, GetTitle, (int32_t)),
      SLOT(ITovOutline, 7, const tovchar_t*, GetUri, (int32_t)),
      NEXT(ITovOutline, 10),  // destructor at 8

      BASE_SLOTS(ITovLinkList),
      SLOT(ITovLinkList, 4, int32_t, GetCount, ()),
      SLOT(ITovLinkList, 5, int32_t, GetLink, (int32_t, TovLink*)),
      SLOT(ITovLinkList, 6, const tovchar_t*, GetUri, (int32_t)),
      NEXT(ITovLinkList, 9),  // destructor at 7

      BASE_SLOTS(ITovSearchHits),
      SLOT(ITovSearchHits, 4, int32_t, GetPageIndex, ()),
      SLOT(ITovSearchHits, 5, int32_t, GetHitCount, ()),
      SLOT(ITovSearchHits, 6, int32_t, GetQuadCount, (int32_t)),
      SLOT(ITovSearchHits, 7, int32_t, GetQuad, (int32_t, int32_t, TovQuad*)),
      NEXT(ITovSearchHits, 10),  // destructor at 8

      BASE_SLOTS(ITovText),
      SLOT(ITovText, 4, int32_t, GetLength, ()),
      SLOT(ITovText, 5, const tovchar_t*, GetChars, ()),
      NEXT(ITovText, 8),  // destructor at 6

      BASE_SLOTS(ITovNotebook),
      SLOT(ITovNotebook, 4, int32_t, GetVersion, ()),
      SLOT(ITovNotebook, 5, int32_t, SetAuthor, (const tovchar_t*)),
      SLOT(ITovNotebook, 6, ITovNoteList*, ListNotes, (ITovPage*)),
      SLOT(ITovNotebook, 7, int32_t, RemoveNote, (ITovPage*, int32_t)),
      SLOT(ITovNotebook, 8, int32_t, EraseStrokes, (ITovPage*, const TovPoint*, int32_t, float, ITovNoteChange**)),
      SLOT(ITovNotebook, 9, int32_t, SetHighlighterOpacity, (float)),
      SLOT(ITovNotebook, 10, int32_t, AddHighlighter,
           (ITovPage*, const TovPoint*, int32_t, const int32_t*, float, ITovNoteChange**)),
      SLOT(ITovNotebook, 11, int32_t, TrackAdded, (ITovPage*, ITovAnnot*, ITovNoteChange**)),
      SLOT(ITovNotebook, 12, int32_t, RemoveTracked, (ITovPage*, ITovAnnot*, ITovNoteChange**)),
      NEXT(ITovNotebook, 15),  // destructor at 13

      BASE_SLOTS(ITovNoteList),
      SLOT(ITovNoteList, 4, int32_t, GetCount, ()),
      SLOT(ITovNoteList, 5, int32_t, GetNote, (int32_t, TovNoteInfo*)),
      SLOT(ITovNoteList, 6, const tovchar_t*, GetNoteText, (int32_t, int32_t)),
      NEXT(ITovNoteList, 9),  // destructor at 7

      BASE_SLOTS(ITovNoteChange),
      SLOT(ITovNoteChange, 4, int32_t, GetPageIndex, ()),
      SLOT(ITovNoteChange, 5, int32_t, GetRemovedCount, ()),
      SLOT(ITovNoteChange, 6, int32_t, GetAddedCount, ()),
      SLOT(ITovNoteChange, 7, int32_t, GetRemovedRecord, (int32_t, uint32_t*, uint32_t)),
      SLOT(ITovNoteChange, 8, int32_t, GetAddedRecord, (int32_t, uint32_t*, uint32_t)),
      SLOT(ITovNoteChange, 9, uint64_t, GetRemovedId, (int32_t)),
      SLOT(ITovNoteChange, 10, uint64_t, GetAddedId, (int32_t)),
      SLOT(ITovNoteChange, 11, const tovchar_t*, GetRemovedName, (int32_t)),
      SLOT(ITovNoteChange, 12, const tovchar_t*, GetAddedName, (int32_t)),
      SLOT(ITovNoteChange, 13, int32_t, Undo, (ITovPage*)),
      SLOT(ITovNoteChange, 14, int32_t, Redo, (ITovPage*)),
      SLOT(ITovNoteChange, 15, int32_t, IsUndone, ()),
      NEXT(ITovNoteChange, 18),  // destructor at 16

      BASE_SLOTS(ITovNoteSummary),
      SLOT(ITovNoteSummary, 4, int32_t, GetNoteCount, ()),
      SLOT(ITovNoteSummary, 5, int32_t, GetNote, (int32_t, TovSummaryNote*)),
      SLOT(ITovNoteSummary, 6, const tovchar_t*, GetNoteText, (int32_t, int32_t)),
      SLOT(ITovNoteSummary, 7, int32_t, Write, (int32_t, char*, int32_t)),
      NEXT(ITovNoteSummary, 10),  // destructor at 8

      BASE_SLOTS(ITovNoteSelection),
      SLOT(ITovNoteSelection, 4, int32_t, GetPageIndex, ()),
      SLOT(ITovNoteSelection, 5, int32_t, GetCount, ()),
      SLOT(ITovNoteSelection, 6, uint64_t, GetId, (int32_t)),
      SLOT(ITovNoteSelection, 7, int32_t, GetBounds, (StextRect*)),
      SLOT(ITovNoteSelection, 8, int32_t, Move, (ITovPage*, float, float, ITovNoteChange**)),
      SLOT(ITovNoteSelection, 9, int32_t, Scale, (ITovPage*, float, float, float, ITovNoteChange**)),
      SLOT(ITovNoteSelection, 10, int32_t, SetColor, (ITovPage*, const int32_t*, int32_t, ITovNoteChange**)),
      SLOT(ITovNoteSelection, 11, int32_t, SetWidth, (ITovPage*, float, ITovNoteChange**)),
      SLOT(ITovNoteSelection, 12, int32_t, Delete, (ITovPage*, ITovNoteChange**)),
      SLOT(ITovNoteSelection, 13, int32_t, CopyTo, (ITovPage*, ITovPage*, ITovNoteChange**)),
      NEXT(ITovNoteSelection, 16),  // destructor at 14

      BASE_SLOTS(ITovTypedNotes),
      SLOT(ITovTypedNotes, 4, int32_t, GetVersion, ()),
      SLOT(ITovTypedNotes, 5, int32_t, AddStickyNote,
           (ITovPage*, TovPoint, const tovchar_t*, const char*, const int32_t*, ITovNoteChange**)),
      SLOT(ITovTypedNotes, 6, int32_t, AddTextBox,
           (ITovPage*, const StextRect*, const tovchar_t*, const TovTextBoxStyle*, ITovNoteChange**)),
      SLOT(ITovTypedNotes, 7, int32_t, SetContents, (ITovPage*, int32_t, const tovchar_t*, ITovNoteChange**)),
      SLOT(ITovTypedNotes, 8, int32_t, MoveNote, (ITovPage*, int32_t, float, float, ITovNoteChange**)),
      SLOT(ITovTypedNotes, 9, int32_t, RemoveNote, (ITovPage*, int32_t, ITovNoteChange**)),
      SLOT(ITovTypedNotes, 10, int32_t, HitTest, (ITovPage*, TovPoint)),
      SLOT(ITovTypedNotes, 11, int32_t, CreateFromRecord, (ITovPage*, const uint32_t*, int32_t, ITovNoteChange**)),
      NEXT(ITovTypedNotes, 14),  // destructor at 12
  };
  return rows;
}

TEST(SlotOrder, EverySlotOfEveryInterfaceIsWhereHostsCallIt) {
  for (const Row& row : Table()) {
    EXPECT_EQ(row.actual, row.expected) << row.interface << "::" << row.operation;
  }
}

TEST(SlotOrder, TheDecodingReadsTheTableOfAKnownClass) {
  // The two facts of the ABI that the rows above rely on: declaration order
  // is table order, a virtual destructor takes two entries; and a function
  // that is not virtual decodes as no slot at all.
  struct Known {
    virtual void A() {}
    virtual void B() {}
    virtual ~Known() = default;
    virtual void C() {}
    void NotVirtual() {}
  };
  EXPECT_EQ(SlotOf(&Known::A), 0);
  EXPECT_EQ(SlotOf(&Known::B), 1);
  EXPECT_EQ(SlotOf(&Known::C), 4);
  EXPECT_EQ(SlotOf(&Known::NotVirtual), -1);
}

}  // namespace
