// SPDX-License-Identifier: AGPL-3.0-or-later
#include "summary/summary_reader.h"

#include <mupdf/pdf.h>

#include <cstdio>

#include "document/cpdf_document.h"
#include "engine/engine_handle.h"
#include "engine/engine_call.h"
#include "notebook/cpdf_note_list.h"
#include "page/alpha_probe.h"
#include "page/cpdf_page.h"
#include "platform/file_system.h"
#include "reader/outline_reader.h"
#include "reader/page_labels.h"
#include "summary/chapter_rule.h"
#include "summary/marked_text.h"
#include "summary/note_crop.h"
#include "text/stext_extraction.h"

namespace tov::summary {

namespace {

using tov::platform::Utf16String;

bool IsTextMark(int32_t kind) {
  return kind == TOV_NOTE_HIGHLIGHT || kind == TOV_NOTE_UNDERLINE || kind == TOV_NOTE_SQUIGGLY ||
         kind == TOV_NOTE_STRIKE_OUT;
}

// Annotations that are no notes of their own.
bool IsNote(int32_t kind) { return kind != TOV_NOTE_LINK && kind != TOV_NOTE_POPUP && kind != TOV_NOTE_WIDGET; }

// The page's structured text, made once when a mark needs it; dropped by its
// owner (under the document lock, as the text keeps the document's fonts).
class PageText {
 public:
  PageText(fz_context* ctx, CpdfPage& page) noexcept : ctx_(ctx), page_(page) {}
  ~PageText() { DropStructuredText(ctx_, text_); }
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;
  // Null when the engine fails.
  fz_stext_page* Get() noexcept {
    if (text_ == nullptr && !tried_) {
      tried_ = true;
      ExtractStructuredTextFromList(ctx_, page_.ContentsList(), page_.EnginePage(), page_.Bounds(), &text_);
    }
    return text_;
  }

 private:
  fz_context* ctx_;
  CpdfPage& page_;
  fz_stext_page* text_ = nullptr;
  bool tried_ = false;
};

// Whether page `index` has notes, from its dictionary alone: an annotation
// that is no link, pop-up or form field (no page is loaded for a page of
// links alone, as most pages of a book with a linked index are). False with
// *ok false when the engine fails.
bool HasNotes(fz_context* ctx, pdf_document* pdf, int32_t index, bool* ok) {
  bool has = false;
  *ok = EngineTry(ctx, [&] {
          pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, pdf, index), PDF_NAME(Annots));
          const int n = pdf_array_len(ctx, annots);
          for (int i = 0; i < n && !has; ++i) {
            pdf_obj* subtype = pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype));
            has = !pdf_name_eq(ctx, subtype, PDF_NAME(Link)) && !pdf_name_eq(ctx, subtype, PDF_NAME(Popup)) &&
                  !pdf_name_eq(ctx, subtype, PDF_NAME(Widget));
          }
        }) == 0;
  return has;
}

// The mark's quadrilaterals as boxes in page space. False when the engine fails.
bool MarkBoxes(fz_context* ctx, pdf_annot* annot, std::vector<fz_rect>* out) {
  int count = 0;
  if (EngineTry(ctx, [&] { count = pdf_annot_quad_point_count(ctx, annot); }) != 0) return false;
  out->assign(static_cast<size_t>(count > 0 ? count : 0), fz_empty_rect);
  return EngineTry(ctx, [&] {
           for (int i = 0; i < count; ++i)
             (*out)[static_cast<size_t>(i)] = fz_rect_from_quad(pdf_annot_quad_point(ctx, annot, i));
         }) == 0;
}

// The bounding box of an ink note's strokes, widened by half its border
// width; the annotation's rectangle when it has no points.
bool InkBox(fz_context* ctx, pdf_annot* annot, const fz_rect& rect, fz_rect* out) {
  fz_rect box = fz_empty_rect;
  float width = 0;
  if (EngineTry(ctx, [&] {
        const int strokes = pdf_annot_ink_list_count(ctx, annot);
        for (int s = 0; s < strokes; ++s) {
          const int n = pdf_annot_ink_list_stroke_count(ctx, annot, s);
          for (int k = 0; k < n; ++k) box = fz_include_point_in_rect(box, pdf_annot_ink_list_stroke_vertex(ctx, annot, s, k));
        }
        width = pdf_annot_border(ctx, annot);
      }) != 0)
    return false;
  if (fz_is_empty_rect(box) && box.x0 > box.x1) {
    *out = rect;
    return true;
  }
  const float half = width / 2;
  *out = fz_make_rect(box.x0 - half, box.y0 - half, box.x1 + half, box.y1 + half);
  return true;
}

// The notes of one loaded page, appended to out. False when the page's
// annotations cannot be read (nothing appended) or a crop cannot be written.
enum class PageResult { kRead, kUnreadable, kCropFailed };

// A crop to draw once the page's notes are read.
struct PendingCrop {
  fz_rect area;
  std::string path;
};

// What ReadPage leaves for the crops: their areas and the page's
// annotations recorded under the lock (dropped by the destructor).
struct PageCrops {
  fz_context* ctx = nullptr;
  std::vector<PendingCrop> pending;
  fz_display_list* annots = nullptr;
  ~PageCrops() {
    if (annots != nullptr) fz_drop_display_list(ctx, annots);
  }
};

// Reads the page's notes under the document lock; the crops are only
// planned (and the annotations recorded) there.
PageResult ReadPageNotes(CpdfPage& page, const CropRequest& crops, std::vector<SummaryEntry>* out,
                         PageCrops* toDraw) {
  cmmAutoLock lock(page.Document().Lock());
  fz_context* ctx = page.Context();
  pdf_page* pdfPage = page.AnnotManager().PdfPage();
  if (ctx == nullptr || pdfPage == nullptr) return PageResult::kUnreadable;
  std::vector<NoteEntry> entries;
  std::vector<pdf_annot*> annots;
  if (!tov::notebook::ReadNoteEntries(page, &entries) || !tov::notebook::PageAnnotations(ctx, pdfPage, &annots) ||
      annots.size() != entries.size())
    return PageResult::kUnreadable;
  std::vector<SummaryEntry> notes;
  PageText text(ctx, page);
  for (size_t i = 0; i < entries.size(); ++i) {
    const NoteEntry& entry = entries[i];
    const TovNoteInfo& info = entry.info;
    if (!IsNote(info.kind)) continue;
    SummaryEntry note;
    TovSummaryNote& n = note.note;
    n.pageIndex = page.PageIndex();
    n.kind = info.kind;
    n.rect = info.rect;
    for (int k = 0; k < 4; ++k) n.colour[k] = info.colour[k];
    n.colourCount = info.colourCount;
    n.created = info.created;
    n.modified = info.modified;
    n.coreId = info.coreId;
    n.chapter = -1;
    note.texts[TOV_SUMMARY_FIELD_SUBTYPE] = entry.texts[TOV_NOTE_FIELD_SUBTYPE];
    note.texts[TOV_SUMMARY_FIELD_CONTENTS] = entry.texts[TOV_NOTE_FIELD_CONTENTS];
    note.texts[TOV_SUMMARY_FIELD_AUTHOR] = entry.texts[TOV_NOTE_FIELD_AUTHOR];
    note.texts[TOV_SUMMARY_FIELD_NAME] = entry.texts[TOV_NOTE_FIELD_NAME];
    note.texts[TOV_SUMMARY_FIELD_CREATED] = entry.texts[TOV_NOTE_FIELD_CREATED];
    note.texts[TOV_SUMMARY_FIELD_MODIFIED] = entry.texts[TOV_NOTE_FIELD_MODIFIED];
    if (IsTextMark(info.kind)) {
      std::vector<fz_rect> boxes;
      if (!MarkBoxes(ctx, annots[i], &boxes)) return PageResult::kUnreadable;
      n.quadCount = static_cast<int32_t>(boxes.size());
      if (!boxes.empty() && text.Get() != nullptr)
        note.texts[TOV_SUMMARY_FIELD_MARKED_TEXT] = MarkedText(ctx, text.Get(), boxes);
    } else if (info.kind == TOV_NOTE_INK) {
      const fz_rect rect = fz_make_rect(info.rect.left, info.rect.top, info.rect.right, info.rect.bottom);
      fz_rect box;
      if (!InkBox(ctx, annots[i], rect, &box)) return PageResult::kUnreadable;
      n.rect = StextRect{box.x0, box.x1, box.y0, box.y1};
      const fz_rect area = CropArea(box, page.Bounds());
      // A stroke wholly off the page has nothing to show.
      if (!crops.folder.empty() && !fz_is_empty_rect(area)) {
        char name[64];
        std::snprintf(name, sizeof name, "page-%d-note-%d.png", page.PageIndex() + 1,
                      static_cast<int>(notes.size()) + 1);
        toDraw->pending.push_back(PendingCrop{area, crops.folder + tov::platform::kPathSeparator + name});
        note.texts[TOV_SUMMARY_FIELD_CROP] = tov::platform::Utf8ToUtf16(name);
      }
    }
    notes.push_back(std::move(note));
  }
  if (!toDraw->pending.empty()) {
    toDraw->ctx = ctx;
    toDraw->annots = RecordCropAnnotations(ctx, page.EnginePage());
    if (toDraw->annots == nullptr) return PageResult::kCropFailed;
  }
  for (SummaryEntry& note : notes) out->push_back(std::move(note));
  return PageResult::kRead;
}

// The page's notes, then their crops, drawn as Render draws and without
// the document lock: it is held only while the notes are read and the
// annotations recorded.
PageResult ReadPage(CpdfPage& page, const CropRequest& crops, std::vector<SummaryEntry>* out) {
  PageCrops toDraw;
  const PageResult result = ReadPageNotes(page, crops, out, &toDraw);
  if (result != PageResult::kRead || toDraw.pending.empty()) return result;
  fz_display_list* contents = page.ContentsList();
  const bool canLowerAlpha = tov::page::CanLowerAlpha(toDraw.ctx, contents);
  for (const PendingCrop& crop : toDraw.pending)
    if (!WriteCrop(toDraw.ctx, contents, canLowerAlpha, toDraw.annots, crop.area, crops.zoom, crop.path))
      return PageResult::kCropFailed;
  return PageResult::kRead;
}

// The page released when the scope ends (its destruction takes the lock).
struct PageRelease {
  ITovPage* page;
  ~PageRelease() {
    if (page != nullptr) page->Release();
  }
};

}  // namespace

int32_t ReadSummary(CpdfDocument& document, const CropRequest& crops, SummaryData* out) {
  SummaryData data;
  data.pageCount = document.GetPageCount();
  std::vector<tov::reader::LabelRange> labels;
  {
    const tov::engine::EngineHandle access = document.Access();
    cmmAutoLock lock(access.Lock());
    fz_context* ctx = access.Context();
    fz_document* doc = access.EngineDocument();
    if (ctx == nullptr || doc == nullptr || document.Pdf() == nullptr) return TOV_FAILED;
    // An outline or a label tree that cannot be read leaves the notes
    // without chapters (labels: the page numbers); the notes still count.
    std::vector<tov::reader::OutlineEntry> outline;
    if (tov::reader::ReadOutline(ctx, doc, &outline))
      for (tov::reader::OutlineEntry& e : outline) {
        data.outline.push_back(e.item);
        data.titles.push_back(std::move(e.title));
      }
    if (!tov::reader::ReadPageLabels(ctx, doc, data.pageCount, &labels)) labels.clear();
  }
  for (int32_t i = 0; i < data.pageCount; ++i) {
    bool ok = true;
    bool has = false;
    {
      const tov::engine::EngineHandle access = document.Access();
      cmmAutoLock lock(access.Lock());
      has = HasNotes(access.Context(), document.Pdf(), i, &ok);
    }
    if (!ok) {
      data.unreadablePages.push_back(i);
      continue;
    }
    if (!has) continue;
    PageRelease loaded{document.LoadPageForModule(i)};
    if (loaded.page == nullptr) {
      data.unreadablePages.push_back(i);
      continue;
    }
    const size_t first = data.notes.size();
    const PageResult result = ReadPage(*static_cast<CpdfPage*>(loaded.page), crops, &data.notes);
    if (result == PageResult::kCropFailed) return TOV_FAILED;
    if (result == PageResult::kUnreadable) data.unreadablePages.push_back(i);
    if (data.notes.size() == first) continue;
    const Utf16String label = tov::reader::PageLabel(labels, i);
    const int32_t chapter = ChapterOf(data.outline, i);
    for (size_t k = first; k < data.notes.size(); ++k) {
      data.notes[k].texts[TOV_SUMMARY_FIELD_PAGE_LABEL] = label;
      data.notes[k].note.chapter = chapter;
      if (chapter >= 0) data.notes[k].texts[TOV_SUMMARY_FIELD_CHAPTER] = data.titles[static_cast<size_t>(chapter)];
    }
  }
  *out = std::move(data);
  return TOV_DONE;
}

}  // namespace tov::summary
