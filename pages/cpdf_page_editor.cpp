// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pages/cpdf_page_editor.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include "document/cpdf_document.h"
#include "engine/boundary.h"
#include "engine/engine_call.h"
#include "engine/open_pages.h"
#include "engine/page_tree_count.h"
#include "engine/xref_mend.h"
#include "pages/page_template.h"
#include "pages/page_tree_edits.h"
#include "pages/page_tree_snapshot.h"
#include "reader/cpdf_document_reader.h"
#include "reader/page_labels.h"
#include "reader/reader_faces.h"

namespace {

// Where each page goes (its index after the change, -1 when it goes) for a
// page inserted at `at`, removed from `at`, or moved from `from` to `to`.
std::vector<int32_t> AfterInsert(int32_t count, int32_t at) {
  // The map has one entry per old page; the new page has none, which is why the new count travels
  // separately. With count 3 and at 1 it is {0, 2, 3}; with at equal to count no page moves.
  std::vector<int32_t> map(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) map[static_cast<size_t>(i)] = i < at ? i : i + 1;
  return map;
}

// With count 4 and at 1 the map is {0, -1, 1, 2}: pages behind the removed one close up by one.
std::vector<int32_t> AfterRemove(int32_t count, int32_t at) {
  std::vector<int32_t> map(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) map[static_cast<size_t>(i)] = i < at ? i : (i == at ? -1 : i - 1);
  return map;
}

// Here `to` is the index the page has once the move is done. With count 5, moving 1 to 3 gives {0,
// 3, 1, 2, 4} and moving 3 to 1 gives {0, 2, 3, 1, 4}: only pages between the two places shift, by
// one, towards the gap.
std::vector<int32_t> AfterMove(int32_t count, int32_t from, int32_t to) {
  std::vector<int32_t> map(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t n = i;
    if (i == from)
      n = to;
    else if (from < to && i > from && i <= to)
      n = i - 1;
    else if (from > to && i >= to && i < from)
      n = i + 1;
    map[static_cast<size_t>(i)] = n;
  }
  return map;
}

// Erasing before inserting makes `to` the final index, as in AfterMove: {A, B, C, D} from 0 to 2
// becomes {B, C, D}, then {B, C, A, D}. The element is moved out first because the erase would
// destroy it.
template <class T>
void MoveElement(std::vector<T>* v, int32_t from, int32_t to) {
  T item = std::move((*v)[static_cast<size_t>(from)]);
  v->erase(v->begin() + from);
  v->insert(v->begin() + to, std::move(item));
}

}  // namespace

CpdfPageEditor::CpdfPageEditor(CpdfDocument* document, CpdfDocumentReader* reader) noexcept
    : TearOff(static_cast<ITovDocument*>(document)), document_(document), reader_(reader) {}

ITovDocument* CpdfPageEditor::GetDocument() { return document_; }

// Runs one change for the editing methods and for Undo. It checks the state and the indexes, works
// out page map, labels and inverse in memory, takes a snapshot, edits the tree, writes the labels
// and then tells the document, the reader and the page images. *undo is written only once tree and
// labels are both changed; an earlier return leaves it as it was.
int32_t CpdfPageEditor::Apply(const Change& change, Change* undo) {
  CpdfDocument* d = document_;
  fz_context* ctx = d->Context();
  pdf_document* pdf = d->Pdf();
  if (ctx == nullptr || pdf == nullptr) return TOV_FAILED;
  // Asked before anything is touched, so a busy answer costs the host nothing and the same call
  // can be made again later.
  if (d->PageImages().Running() || reader_->SearchRunning()) return TOV_E_BUSY;

  std::vector<int32_t> newOfOld;
  int32_t newCount = 0;
  // Pages made ready for a page turn are open engine pages of the old page
  // order: they go first (and nothing is prepared until the host shows a
  // page again).
  d->Preparation().Clear();
  {
    // Held from the checks to the notifications, so the count and the indexes checked here still
    // hold when the tree is edited.
    cmmAutoLock guard(d->DocumentLock());
    fz_document* doc = d->EngineDocument();
    // The pages made ready in advance had to be cleared before this test, or they would count as
    // loaded pages and block the edit.
    if (tov::engine::HasLoadedPages(ctx, doc)) return TOV_E_PAGES_LOADED;
    const int32_t count = d->GetPageCount();
    int engineCount = -1;
    if (EngineTry(ctx, [&] { engineCount = fz_count_pages(ctx, doc); }) != 0) return TOV_FAILED;
    // Indexes are checked against the document's count but applied to the engine's page tree. If
    // the counts differed, an index could name another page there, so the edit is refused.
    if (!tov::engine::CountsPagesFromTree(pdf) || engineCount != count ||
        tov::engine::HeldPageCount(ctx, doc) != count)
      return TOV_E_NOT_EDITABLE;

    const int32_t a = change.a;
    const int32_t b = change.b;
    // An insertion may also go behind the last page, so with 3 pages it takes 0 to 3 where the
    // other steps take 0 to 2. A removal needs at least two pages, so the document is never left
    // without one.
    switch (change.step) {
      case Step::kInsertNew:
      case Step::kInsertObject:
        if (a < 0 || a > count) return TOV_E_INVALIDARG;
        break;
      case Step::kDuplicate:
        if (a < 0 || a >= count) return TOV_E_INVALIDARG;
        break;
      case Step::kRemove:
        if (a < 0 || a >= count || count < 2) return TOV_E_INVALIDARG;
        break;
      case Step::kMove:
        if (a < 0 || a >= count || b < 0 || b >= count) return TOV_E_INVALIDARG;
        break;
    }
    if (change.objectNumber != 0 && change.step == Step::kRemove) {
      // An undo removes the page it inserted, and nothing else.
      int number = 0;
      // After the index check the page must also be the very object the undo record names; a
      // different page at that index is left alone.
      if (tov::pages::PageObjectNumber(ctx, pdf, a, &number) != 0 || number != change.objectNumber)
        return TOV_E_NOT_EDITABLE;
    }

    // Everything the module allocates comes before the tree changes.
    std::vector<tov::reader::LabelRange> ranges;
    // No ranges means a document without page labels: labelled then stays false, and the change
    // writes none. Otherwise PartsOf gives an entry for each page, which the steps below shift in
    // the same way as the pages.
    if (!tov::reader::ReadPageLabels(ctx, doc, count, &ranges)) return TOV_FAILED;
    std::vector<tov::pages::LabelParts> pageParts;
    if (!ranges.empty()) pageParts = tov::pages::PartsOf(ranges, count);
    const bool labelled = !pageParts.empty();
    // Built in a local, so a failure further down cannot leave a half-filled undo record with the
    // caller.
    Change inverse;
    std::string contents;
    float width = change.tmpl.width;
    float height = change.tmpl.height;
    switch (change.step) {
      case Step::kInsertNew: {
        newOfOld = AfterInsert(count, a);
        newCount = count + 1;
        // A template without a full size takes that of the page before the new one, or of page 0
        // when inserting at the front: at 3 asks page 2, at 0 asks page 0. The result is clamped
        // because an existing page may lie outside the limits for new ones.
        if (width == 0.0f || height == 0.0f) {
          const int neighbour = a > 0 ? a - 1 : 0;
          if (tov::pages::ShownPageSize(ctx, pdf, neighbour, &width, &height) != 0) return TOV_FAILED;
          width = std::clamp(width, tov::pages::kMinPageSide, tov::pages::kMaxPageSide);
          height = std::clamp(height, tov::pages::kMinPageSide, tov::pages::kMaxPageSide);
        }
        contents = tov::pages::TemplateContents(change.tmpl.kind, change.tmpl.spacing, width, height);
        if (labelled) {
          // The label of the page that the new one pushes back; when appending there is none, so
          // the last page stands in: with 3 pages and a = 3, page 2.
          const tov::platform::Utf16String after = tov::pages::LabelOf(pageParts[static_cast<size_t>(a < count ? a : a - 1)]);
          tov::platform::Utf16String before;
          if (a > 0) before = tov::pages::LabelOf(pageParts[static_cast<size_t>(a - 1)]);
          // A null pointer says that no page comes before, which is different from a page before
          // whose label is empty.
          pageParts.insert(pageParts.begin() + a, tov::pages::InsertedParts(a > 0 ? &before : nullptr, after));
        }
        inverse.step = Step::kRemove;
        inverse.a = a;
        break;
      }
      case Step::kDuplicate:
        // The copy goes right behind its original, so the original keeps index a and the inverse
        // removes a + 1.
        newOfOld = AfterInsert(count, a + 1);
        newCount = count + 1;
        // The copy starts with the label of its original. Passing an element of the vector to its
        // own insert is allowed: the standard requires this form to cope with it.
        if (labelled) pageParts.insert(pageParts.begin() + a + 1, pageParts[static_cast<size_t>(a)]);
        inverse.step = Step::kRemove;
        inverse.a = a + 1;
        break;
      case Step::kRemove:
        newOfOld = AfterRemove(count, a);
        newCount = count - 1;
        inverse.step = Step::kInsertObject;
        inverse.a = a;
        if (labelled) {
          // The label travels with the inverse, so that undoing the deletion brings back the
          // page's own label instead of one derived from its neighbours. It has to be copied
          // before the erase.
          inverse.hasLabel = true;
          inverse.label = pageParts[static_cast<size_t>(a)];
          pageParts.erase(pageParts.begin() + a);
        }
        break;
      case Step::kInsertObject:
        newOfOld = AfterInsert(count, a);
        newCount = count + 1;
        if (labelled) {
          tov::pages::LabelParts pagePart = change.label;
          // The deletion stored no label when the document had none at that time; the page is then
          // labelled from its neighbours like a new one.
          if (!change.hasLabel) {
            tov::platform::Utf16String before;
            if (a > 0) before = tov::pages::LabelOf(pageParts[static_cast<size_t>(a - 1)]);
            pagePart = tov::pages::InsertedParts(a > 0 ? &before : nullptr,
                                            tov::pages::LabelOf(pageParts[static_cast<size_t>(a < count ? a : a - 1)]));
          }
          pageParts.insert(pageParts.begin() + a, std::move(pagePart));
        }
        inverse.step = Step::kRemove;
        inverse.a = a;
        inverse.objectNumber = change.objectNumber;
        break;
      case Step::kMove:
        newOfOld = AfterMove(count, a, b);
        newCount = count;
        if (labelled) MoveElement(&pageParts, a, b);
        // The ends are swapped: a move from 1 to 3 is undone by one from 3 to 1.
        inverse.step = Step::kMove;
        inverse.a = b;
        inverse.b = a;
        break;
    }

    // What the change may alter, kept so that a change that fails half-way
    // is put back whole.
    tov::pages::PageTreeSnapshot snapshot(ctx, pdf);
    {
      // The place of the change and its neighbours. At the ends of the document these indexes can
      // be -1 or the page count, and they are passed on as they are. A move also needs its
      // destination: 1 to 3 gives 1, 2, 3 and 4.
      int pages[tov::pages::PageTreeSnapshot::kMaxPages] = {a - 1, a, a + 1, 0};
      int n = 3;
      if (change.step == Step::kMove) {
        pages[0] = a;
        pages[1] = b - 1;
        pages[2] = b;
        pages[3] = b + 1;
        n = 4;
      }
      // A page being put back is not in the tree yet, so no index leads to it and it is named by
      // its object number.
      const int extra = change.step == Step::kInsertObject ? change.objectNumber : 0;
      if (snapshot.Take(pages, n, extra) != 0) return TOV_FAILED;
    }

    // Receives the object number of the page added or removed. The inverse keeps it: after an
    // insertion to check what it removes, after a removal to find the page object again.
    int number = 0;
    int code = 0;
    switch (change.step) {
      case Step::kInsertNew:
        code = tov::pages::InsertNewPage(ctx, pdf, a, width, height, contents, &number);
        inverse.objectNumber = number;
        break;
      case Step::kDuplicate:
        code = tov::pages::DuplicatePage(ctx, pdf, a, change.annotations, &number);
        inverse.objectNumber = number;
        break;
      case Step::kRemove:
        code = tov::pages::RemovePage(ctx, pdf, a, &number);
        inverse.objectNumber = number;
        break;
      case Step::kInsertObject:
        code = tov::pages::InsertPageObject(ctx, pdf, a, change.objectNumber);
        break;
      case Step::kMove:
        code = tov::pages::MovePage(ctx, pdf, a, b);
        break;
    }
    // The engine's state is mended first and the snapshot put back after that; the failure path of
    // the labels keeps the same order.
    if (code != 0) {
      tov::engine::MendFailedChange(ctx, pdf);
      snapshot.Restore();
      return TOV_FAILED;
    }

    int labelCode = 0;
    if (labelled) {
      // The tree is already changed here, so an exception must not leave the method past the
      // restore below. It is turned into a code and takes the same way back as an engine error.
      try {
        labelCode = tov::pages::WriteLabels(ctx, pdf, pageParts);
      } catch (const std::bad_alloc&) {
        labelCode = -1;
      }
    }
    if (labelCode != 0) {
      // The tree goes back as it was; the labels were not touched.
      tov::engine::MendFailedChange(ctx, pdf);
      snapshot.Restore();
      return TOV_FAILED;
    }
    // Reached only when tree and labels are both written, and still under the lock, so the new
    // count and the reader's notice belong to the same change.
    d->PageTreeChanged(newCount);
    reader_->LabelsChanged();
    *undo = std::move(inverse);
  }
  // The edit is complete by now. Running out of memory here is not reported, since a failure code
  // would make the caller skip the undo record of a change that stands.
  try {
    d->PageImages().FollowPages(newOfOld, newCount);
  } catch (const std::bad_alloc&) {
  }
  return TOV_DONE;
}

// The new page goes behind `after`: -1 puts it at the front, and the last index appends it.
// Without a template the defaults of Change apply. Exceptions end at the catch of the function
// body and come back as a result code.
int32_t CpdfPageEditor::InsertPage(int32_t after, const TovPageTemplate* tmpl) try {
  Change change;
  change.step = Step::kInsertNew;
  if (tmpl != nullptr) {
    if (!tov::pages::TemplateIsValid(*tmpl)) return TOV_E_INVALIDARG;
    change.tmpl = *tmpl;
  }
  if (after < -1 || after >= document_->GetPageCount()) return TOV_E_INVALIDARG;
  change.a = after + 1;
  // Room for the record is made before the document changes. Otherwise the push_back after a
  // successful Apply could fail to allocate and leave a change that cannot be undone. The other
  // editing methods do the same.
  undo_.reserve(undo_.size() + 1);
  UndoRecord record;
  record.kind = TOV_UNDO_INSERT;
  const int32_t result = Apply(change, &record.undo);
  if (result == TOV_DONE) undo_.push_back(std::move(record));
  return result;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

// The index goes to Apply unchecked, which tests it under the document lock and also refuses to
// delete the only page.
int32_t CpdfPageEditor::DeletePage(int32_t index) try {
  Change change;
  change.step = Step::kRemove;
  change.a = index;
  undo_.reserve(undo_.size() + 1);
  UndoRecord record;
  record.kind = TOV_UNDO_DELETE;
  const int32_t result = Apply(change, &record.undo);
  if (result == TOV_DONE) undo_.push_back(std::move(record));
  return result;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfPageEditor::MovePage(int32_t from, int32_t to) try {
  const int32_t count = document_->GetPageCount();
  if (from < 0 || from >= count || to < 0 || to >= count) return TOV_E_INVALIDARG;
  // Nothing to do counts as success and leaves no undo record, so a later Undo takes back the last
  // real change.
  if (from == to) return TOV_DONE;
  Change change;
  change.step = Step::kMove;
  change.a = from;
  change.b = to;
  undo_.reserve(undo_.size() + 1);
  UndoRecord record;
  record.kind = TOV_UNDO_MOVE;
  const int32_t result = Apply(change, &record.undo);
  if (result == TOV_DONE) undo_.push_back(std::move(record));
  return result;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfPageEditor::DuplicatePage(int32_t index, uint32_t flags) try {
  // Unknown flag bits are refused instead of ignored, so a caller learns that an option it asked
  // for does not exist.
  if ((flags & ~static_cast<uint32_t>(TOV_DUPLICATE_ANNOTATIONS)) != 0) return TOV_E_INVALIDARG;
  Change change;
  change.step = Step::kDuplicate;
  change.a = index;
  change.annotations = (flags & TOV_DUPLICATE_ANNOTATIONS) != 0;
  undo_.reserve(undo_.size() + 1);
  UndoRecord record;
  record.kind = TOV_UNDO_DUPLICATE;
  const int32_t result = Apply(change, &record.undo);
  if (result == TOV_DONE) undo_.push_back(std::move(record));
  return result;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

int32_t CpdfPageEditor::GetUndoCount() { return static_cast<int32_t>(undo_.size()); }

// Tells what the next Undo would take back; 0 stands for an empty stack.
int32_t CpdfPageEditor::GetUndoKind() { return undo_.empty() ? 0 : undo_.back().kind; }

// Records are taken back newest first, since their indexes fit only the page order their own
// change left behind. The inverse that Apply builds is thrown away, so there is no redo. The
// record is popped only on success: after a busy or pages-loaded answer the same Undo can be tried
// again.
int32_t CpdfPageEditor::Undo() try {
  if (undo_.empty()) return TOV_E_NOTHING_TO_UNDO;
  Change ignored;
  const int32_t result = Apply(undo_.back().undo, &ignored);
  if (result == TOV_DONE) undo_.pop_back();
  return result;
} catch (...) {
  return tov::engine::AtBoundary(__func__, TOV_FAILED);
}

namespace tov::pages {

namespace {

// Ties the editor to the document's extension, so the undo stack stays with the document and later
// requests get the same editor.
class PagesExtension : public tov::live::Extension {
 public:
  PagesExtension(CpdfDocument* document, CpdfDocumentReader* reader) : editor(document, reader) {}
  CpdfPageEditor editor;
};

}  // namespace

// Makes the editor on first use and hands it out with a reference added for the caller. The result
// is null when the document has no extension or no PDF behind it.
ITovPageEditor* PageEditorOf(ITovDocument* document) {
  tov::reader::DocumentExtension* extension = tov::reader::DocumentExtensionOf(document);
  if (extension == nullptr) return nullptr;
  // Live and of this module: DocumentExtensionOf found it.
  auto* own = static_cast<CpdfDocument*>(document);
  if (own->Pdf() == nullptr) return nullptr;
  // Two threads asking for the first time must not both make an editor, since each would have its
  // own undo stack.
  std::lock_guard<std::mutex> guard(extension->pagesMutex);
  if (!extension->pages) extension->pages = std::make_unique<PagesExtension>(own, &extension->reader);
  CpdfPageEditor* editor = &static_cast<PagesExtension*>(extension->pages.get())->editor;
  editor->AddRef();
  return editor;
}

}  // namespace tov::pages
