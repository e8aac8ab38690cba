// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_note_list.h"

#include "annot/cpdf_annot_manager.h"
#include "annot/note_properties.h"
#include "engine/engine_call.h"
#include "page/cpdf_page.h"

namespace {

// Takes a snapshot of a page's annotations and serves it by index. ReadNoteEntries gets the
// engine's annotations from PageAnnotations, fills one entry for each through guarded engine
// calls, and hands the set over only when every read succeeded. CpdfNoteList then answers from
// those entries alone, so later changes of the page do not show in a list already made.
int32_t KindOf(enum pdf_annot_type type) {
  if (type < PDF_ANNOT_TEXT || type > PDF_ANNOT_PROJECTION) return TOV_NOTE_UNKNOWN;
  // The engine's numbering of the subtypes is the one of TOV_NOTE_*.
  static_assert(int{PDF_ANNOT_TEXT} == TOV_NOTE_TEXT && int{PDF_ANNOT_INK} == TOV_NOTE_INK &&
                    int{PDF_ANNOT_POPUP} == TOV_NOTE_POPUP && int{PDF_ANNOT_FREE_TEXT} == TOV_NOTE_FREE_TEXT &&
                    int{PDF_ANNOT_SQUIGGLY} == TOV_NOTE_SQUIGGLY &&
                    int{PDF_ANNOT_PROJECTION} == TOV_NOTE_PROJECTION,
                "subtype numbering");
  // The plain cast holds only while both numberings agree; the assertion compares six of the
  // values at compile time.
  return static_cast<int32_t>(type);
}

}  // namespace

int32_t CpdfNoteList::GetCount() { return static_cast<int32_t>(entries_.size()); }

int32_t CpdfNoteList::GetNote(int32_t index, TovNoteInfo* out) {
  if (out == nullptr || index < 0 || static_cast<size_t>(index) >= entries_.size()) return 0;
  *out = entries_[static_cast<size_t>(index)].info;
  return 1;
}

const tovchar_t* CpdfNoteList::GetNoteText(int32_t index, int32_t field) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size() || field < 0 || field > 5) return nullptr;
  // The pointer stays valid as long as this list object, whose entries are not changed after
  // construction.
  return entries_[static_cast<size_t>(index)].texts[static_cast<size_t>(field)].c_str();
}

namespace tov::notebook {

// Walks the annotations twice. The first pass only counts, so that the reserve, which may throw
// std::bad_alloc, runs outside the guarded engine calls. When the second pass fails, out may
// already hold some pointers, so use it only on true.
bool PageAnnotations(fz_context* ctx, pdf_page* page, std::vector<pdf_annot*>* out) {
  out->clear();
  int count = 0;
  if (EngineTry(ctx, [&] {
        for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr; a = pdf_next_annot(ctx, a)) ++count;
      }) != 0)
    return false;
  out->reserve(static_cast<size_t>(count));
  // Within the room made: push_back does not allocate here.
  return EngineTry(ctx, [&] {
           int n = 0;
           // The bound on n keeps the pushes within the reserved room, whatever the second walk
           // finds.
           for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr && n < count;
                a = pdf_next_annot(ctx, a), ++n)
             out->push_back(a);
         }) == 0;
}

bool ReadNoteEntries(CpdfPage& page, std::vector<NoteEntry>* out) {
  CpdfAnnotManager& manager = page.AnnotManager();
  fz_context* ctx = manager.Document().Context();
  pdf_page* pdfPage = manager.PdfPage();
  if (ctx == nullptr || pdfPage == nullptr) return false;
  std::vector<pdf_annot*> annots;
  if (!PageAnnotations(ctx, pdfPage, &annots)) return false;
  std::vector<NoteEntry> entries(annots.size());
  for (size_t i = 0; i < annots.size(); ++i) {
    pdf_annot* annot = annots[i];
    NoteEntry& entry = entries[i];
    TovNoteInfo& info = entry.info;
    enum pdf_annot_type type = PDF_ANNOT_UNKNOWN;
    const char* subtype = "";
    int colourCount = 0;
    float colour[4] = {0, 0, 0, 0};
    fz_rect rect = fz_empty_rect;
    if (EngineTry(ctx, [&] {
          pdf_obj* obj = pdf_annot_obj(ctx, annot);
          type = pdf_annot_type(ctx, annot);
          subtype = pdf_to_name(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)));
          // A missing /F reads as 0, no flags set.
          info.flags = static_cast<uint32_t>(pdf_dict_get_int(ctx, obj, PDF_NAME(F)));
          // Its /Rect: where readers put its appearance. (The engine's bounds of
          // an annotation that has no appearance of its own follow the one it
          // makes for its drawing, which comes and goes as the page changes.)
          fz_matrix pageCtm;
          // /Rect is in PDF space, with y upwards; this matrix takes it to the engine's page
          // space, with y downwards. On an unrotated page 792 high with its origin at 0, a /Rect
          // from y 100 to 120 becomes 672 to 692.
          pdf_page_transform(ctx, pdf_annot_page(ctx, annot), nullptr, &pageCtm);
          rect = fz_transform_rect(pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect)), pageCtm);
          pdf_annot_color(ctx, annot, &colourCount, colour);
          // Opaque unless /CA holds a number; an entry of another type is ignored.
          info.opacity = 1.0f;
          pdf_obj* ca = pdf_dict_get(ctx, obj, PDF_NAME(CA));
          if (pdf_is_number(ctx, ca)) info.opacity = pdf_to_real(ctx, ca);
          const char* created = pdf_dict_get_text_string(ctx, obj, PDF_NAME(CreationDate));
          const char* modified = pdf_dict_get_text_string(ctx, obj, PDF_NAME(M));
          // A missing date reads as an empty string and gives 0 without being parsed.
          info.created = created[0] != 0 ? pdf_parse_date(ctx, created) : 0;
          info.modified = modified[0] != 0 ? pdf_parse_date(ctx, modified) : 0;
        }) != 0)
      return false;
    info.kind = KindOf(type);
    // StextRect takes both x values first and then both y values, unlike fz_rect.
    info.rect = StextRect{rect.x0, rect.x1, rect.y0, rect.y1};
    info.colourCount = colourCount;
    for (int k = 0; k < 4; ++k) info.colour[k] = colour[k];
    entry.texts[TOV_NOTE_FIELD_SUBTYPE] = tov::platform::Utf8ToUtf16(subtype);
    tov::annot::NoteProperties props;
    // One annotation that cannot be read fails the whole listing, and *out keeps what it held,
    // since it is assigned only after the loop.
    if (!tov::annot::ReadNoteProperties(ctx, annot, &props)) return false;
    entry.texts[TOV_NOTE_FIELD_CONTENTS] = tov::platform::Utf8ToUtf16(props.contents.c_str());
    entry.texts[TOV_NOTE_FIELD_AUTHOR] = tov::platform::Utf8ToUtf16(props.author.c_str());
    entry.texts[TOV_NOTE_FIELD_NAME] = tov::platform::Utf8ToUtf16(props.name.c_str());
    entry.texts[TOV_NOTE_FIELD_CREATED] = tov::platform::Utf8ToUtf16(props.created.c_str());
    entry.texts[TOV_NOTE_FIELD_MODIFIED] = tov::platform::Utf8ToUtf16(props.modified.c_str());
    // An annotation the manager does not list keeps the coreId its entry started with. The scan
    // runs once per annotation, so 200 annotations with 200 listed cost 40,000 comparisons.
    for (tov::annot::ModuleAnnotation* listed : manager.Annotations())
      if (listed->EngineAnnot() == annot) info.coreId = manager.GetId(listed->Interface());
  }
  *out = std::move(entries);
  return true;
}

}  // namespace tov::notebook
