// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's annotation creation writes what the engine's pdf_create_annot
// writes, kind by kind: the same dictionary, entry for entry (a sticky
// note's pop-up too), on an upright page and on a turned one.
#include "engine/annotation_creation.h"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>

#include "engine/engine_call.h"

namespace {

// A dictionary as PDF text, without the references that differ between
// two pages (/P, /Popup, /Parent).
std::string Written(fz_context* ctx, pdf_obj* dict) {
  std::string text;
  const int code = EngineTry(ctx, [&] {
    pdf_obj* copy = pdf_copy_dict(ctx, dict);
    pdf_dict_del(ctx, copy, PDF_NAME(P));
    pdf_dict_del(ctx, copy, PDF_NAME(Popup));
    pdf_dict_del(ctx, copy, PDF_NAME(Parent));
    size_t n = 0;
    char* s = pdf_sprint_obj(ctx, nullptr, 0, &n, copy, 1, 0);
    text.assign(s, n);  // (plain bytes; nothing raises after this)
    fz_free(ctx, s);
    pdf_drop_obj(ctx, copy);
  });
  EXPECT_EQ(code, 0);
  return text;
}

// Makes each kind on theirs by the engine's creation and on ours by the
// module's, and compares them.
void CompareKinds(fz_context* ctx, pdf_page* theirs, pdf_page* ours) {
  for (const enum pdf_annot_type type : {PDF_ANNOT_INK, PDF_ANNOT_HIGHLIGHT, PDF_ANNOT_UNDERLINE, PDF_ANNOT_STRIKE_OUT,
                                         PDF_ANNOT_SQUIGGLY, PDF_ANNOT_TEXT, PDF_ANNOT_FREE_TEXT}) {
    SCOPED_TRACE(pdf_string_from_annot_type(ctx, type));
    pdf_annot* engines = nullptr;
    pdf_annot* module = nullptr;
    ASSERT_EQ(EngineTry(ctx, [&] {
                engines = pdf_create_annot(ctx, theirs, type);
                module = tov::engine::CreateEngineAnnotation(ctx, ours, type);
              }),
              0);
    pdf_obj* mine = pdf_annot_obj(ctx, module);
    pdf_obj* engine = pdf_annot_obj(ctx, engines);
    EXPECT_EQ(Written(ctx, mine), Written(ctx, engine));
    EXPECT_TRUE(pdf_objcmp(ctx, pdf_dict_get(ctx, mine, PDF_NAME(P)), ours->obj) == 0);
    // A sticky note's pop-up: the same, naming the note, and on the page.
    pdf_obj* popup = pdf_dict_get(ctx, mine, PDF_NAME(Popup));
    EXPECT_EQ(popup != nullptr, pdf_dict_get(ctx, engine, PDF_NAME(Popup)) != nullptr);
    if (popup != nullptr) {
      EXPECT_EQ(Written(ctx, popup), Written(ctx, pdf_dict_get(ctx, engine, PDF_NAME(Popup))));
      EXPECT_EQ(pdf_to_num(ctx, pdf_dict_get(ctx, popup, PDF_NAME(Parent))), pdf_to_num(ctx, mine));
      pdf_obj* annots = pdf_dict_get(ctx, ours->obj, PDF_NAME(Annots));
      EXPECT_EQ(pdf_to_num(ctx, pdf_array_get(ctx, annots, pdf_array_len(ctx, annots) - 1)), pdf_to_num(ctx, popup));
    }
    // Listed by its page, and one reference handed out, as the engine's.
    pdf_annot* last = pdf_first_annot(ctx, ours);
    while (pdf_next_annot(ctx, last) != nullptr) last = pdf_next_annot(ctx, last);
    EXPECT_EQ(last, module);
    pdf_drop_annot(ctx, engines);
    pdf_drop_annot(ctx, module);
  }
}

TEST(AnnotationCreation, WritesWhatTheEnginesCreationWritesForEachKind) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(ctx, nullptr);
  pdf_document* doc = nullptr;
  ASSERT_EQ(EngineTry(ctx, [&] {
              doc = pdf_create_document(ctx);
              // Two upright pages and two turned ones (a text box takes the turn).
              for (int rotate : {0, 0, 90, 90}) {
                pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), rotate, nullptr, nullptr);
                pdf_insert_page(ctx, doc, -1, page);
                pdf_drop_obj(ctx, page);
              }
            }),
            0);
  for (int first : {0, 2}) {
    SCOPED_TRACE(first == 0 ? "upright" : "turned");
    pdf_page* theirs = nullptr;
    pdf_page* ours = nullptr;
    ASSERT_EQ(EngineTry(ctx, [&] {
                theirs = pdf_load_page(ctx, doc, first);
                ours = pdf_load_page(ctx, doc, first + 1);
              }),
              0);
    CompareKinds(ctx, theirs, ours);
    EXPECT_EQ(EngineTry(ctx, [&] {
                fz_drop_page(ctx, &theirs->super);
                fz_drop_page(ctx, &ours->super);
              }),
              0);
  }
  EXPECT_EQ(EngineTry(ctx, [&] { pdf_drop_document(ctx, doc); }), 0);
  fz_drop_context(ctx);
}

}  // namespace
