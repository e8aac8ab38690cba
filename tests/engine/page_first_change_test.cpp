// SPDX-License-Identifier: AGPL-3.0-or-later
// The page's first change since a save moves the page object into the
// incremental section as the engine's move does, with the older version
// sharing only the page's direct /Annots array; pages it leaves to the
// engine stay where they are.
#include "engine/page_first_change.h"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>

#include "engine/engine_call.h"

namespace {

// The newest entry of `num` below the incremental section.
pdf_xref_entry* OlderEntry(pdf_document* doc, int num) {
  for (int s = 1; s < doc->num_xref_sections; ++s) {
    pdf_xref* xref = &doc->xref_sections[s];
    for (pdf_xref_subsec* sub = xref->subsec; sub != nullptr; sub = sub->next)
      if (num >= sub->start && num < sub->start + sub->len && sub->table[num - sub->start].type != 0)
        return &sub->table[num - sub->start];
  }
  return nullptr;
}

struct Case {
  const char* name;
  bool notes;          // the page has /Annots
  bool indirect;       // /Annots as an object of its own
  bool moved;          // moved here rather than left to the engine
};

// doc written whole into memory with the engine's default options and
// opened again from there. Engine work.
pdf_document* WrittenAndReopened(fz_context* ctx, pdf_document* doc) {
  fz_buffer* buf = fz_new_buffer(ctx, 1024);
  fz_output* out = fz_new_output_with_buffer(ctx, buf);
  pdf_write_options opts = pdf_default_write_options;
  pdf_write_document(ctx, doc, out, &opts);
  fz_close_output(ctx, out);
  fz_drop_output(ctx, out);
  fz_stream* stm = fz_open_buffer(ctx, buf);
  fz_drop_buffer(ctx, buf);
  pdf_document* back = pdf_open_document_with_stream(ctx, stm);
  fz_drop_stream(ctx, stm);
  return back;
}

// A one-page file written whole and opened again, so that its objects are
// in a section read from the file; the page holds three notes.
pdf_document* Reopened(fz_context* ctx, const Case& c) {
  pdf_document* made = pdf_create_document(ctx);
  pdf_obj* resources = pdf_new_dict(ctx, made, 1);
  pdf_obj* page = pdf_add_page(ctx, made, fz_make_rect(0, 0, 200, 300), 0, resources, nullptr);
  pdf_insert_page(ctx, made, -1, page);
  if (c.notes) {
    pdf_obj* array = pdf_new_array(ctx, made, 3);
    for (int i = 0; i < 3; ++i) {
      pdf_obj* note = pdf_add_new_dict(ctx, made, 2);
      pdf_dict_put(ctx, note, PDF_NAME(Subtype), PDF_NAME(Text));
      pdf_dict_put_rect(ctx, note, PDF_NAME(Rect), fz_make_rect(10.0f * i, 10, 10.0f * i + 5, 15));
      pdf_array_push_drop(ctx, array, note);
    }
    pdf_obj* dict = pdf_resolve_indirect(ctx, page);
    if (c.indirect)
      pdf_dict_put_drop(ctx, dict, PDF_NAME(Annots), pdf_add_object_drop(ctx, made, array));
    else
      pdf_dict_put_drop(ctx, dict, PDF_NAME(Annots), array);
  }
  pdf_drop_obj(ctx, page);
  pdf_drop_obj(ctx, resources);
  pdf_document* doc = WrittenAndReopened(ctx, made);
  pdf_drop_document(ctx, made);
  return doc;
}

TEST(PageFirstChange, MovesThePageAsTheEngineDoesSharingOnlyItsAnnots) {
  const Case cases[] = {
      {"direct /Annots", true, false, true},
      {"indirect /Annots", true, true, false},
      {"no /Annots", false, false, false},
  };
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(ctx, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pdf_document* doc = nullptr;
    pdf_page* page = nullptr;
    ASSERT_EQ(EngineTry(ctx, [&] {
                doc = Reopened(ctx, c);
                page = pdf_load_page(ctx, doc, 0);
              }),
              0);
    const int num = pdf_to_num(ctx, page->obj);
    pdf_obj* dict = pdf_resolve_indirect(ctx, page->obj);
    pdf_obj* annots = pdf_dict_get(ctx, dict, PDF_NAME(Annots));
    ASSERT_EQ(EngineTry(ctx, [&] { tov::engine::MovePageForChange(ctx, page); }), 0);
    EXPECT_EQ(doc->num_incremental_sections == 1 && pdf_xref_is_incremental(ctx, doc, num), c.moved);
    if (c.moved) {
      // The page's own object moved (callers keep theirs); the older entry
      // has a copy with the same entries, sharing /Annots alone.
      EXPECT_EQ(pdf_resolve_indirect(ctx, page->obj), dict);
      pdf_xref_entry* older = OlderEntry(doc, num);
      ASSERT_NE(older, nullptr);
      ASSERT_NE(older->obj, nullptr);
      EXPECT_NE(older->obj, dict);
      EXPECT_EQ(pdf_objcmp(ctx, older->obj, dict), 0);
      EXPECT_EQ(pdf_dict_get(ctx, older->obj, PDF_NAME(Annots)), annots);
      EXPECT_NE(pdf_dict_get(ctx, older->obj, PDF_NAME(MediaBox)), pdf_dict_get(ctx, dict, PDF_NAME(MediaBox)));
      EXPECT_EQ(pdf_objcmp(ctx, pdf_dict_get(ctx, older->obj, PDF_NAME(MediaBox)),
                           pdf_dict_get(ctx, dict, PDF_NAME(MediaBox))),
                0);
      // A second call, and the change itself, move nothing again.
      ASSERT_EQ(EngineTry(ctx, [&] { tov::engine::MovePageForChange(ctx, page); }), 0);
      EXPECT_EQ(OlderEntry(doc, num), older);
    }
    // The change, then the document written and read back.
    std::string written;
    int count = -1;
    ASSERT_EQ(EngineTry(ctx, [&] {
                pdf_annot* added = pdf_create_annot(ctx, page, PDF_ANNOT_TEXT);
                pdf_drop_annot(ctx, added);
                pdf_document* back = WrittenAndReopened(ctx, doc);
                pdf_page* again = pdf_load_page(ctx, back, 0);
                count = 0;
                for (pdf_annot* a = pdf_first_annot(ctx, again); a != nullptr; a = pdf_next_annot(ctx, a)) ++count;
                fz_drop_page(ctx, &again->super);
                pdf_drop_document(ctx, back);
              }),
              0);
    EXPECT_EQ(count, c.notes ? 4 : 1);
    fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
  }
  fz_drop_context(ctx);
}

}  // namespace
