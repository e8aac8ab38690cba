// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's annotation creation writes what the engine's pdf_create_annot
// writes, kind by kind: the same dictionary, entry for entry.
#include "engine/annotation_creation.h"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>

#include "engine/engine_call.h"

namespace {

// The annotation's dictionary as PDF text, without its page (/P).
std::string Written(fz_context* ctx, pdf_annot* annot) {
  std::string text;
  const int code = EngineTry(ctx, [&] {
    pdf_obj* copy = pdf_copy_dict(ctx, pdf_annot_obj(ctx, annot));
    pdf_dict_del(ctx, copy, PDF_NAME(P));
    size_t n = 0;
    char* s = pdf_sprint_obj(ctx, nullptr, 0, &n, copy, 1, 0);
    text.assign(s, n);  // (plain bytes; nothing raises after this)
    fz_free(ctx, s);
    pdf_drop_obj(ctx, copy);
  });
  EXPECT_EQ(code, 0);
  return text;
}

TEST(AnnotationCreation, WritesWhatTheEnginesCreationWritesForEachKind) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(ctx, nullptr);
  pdf_document* doc = nullptr;
  pdf_page* theirs = nullptr;
  pdf_page* ours = nullptr;
  ASSERT_EQ(EngineTry(ctx, [&] {
              doc = pdf_create_document(ctx);
              for (int i = 0; i < 2; ++i) {
                pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), 0, nullptr, nullptr);
                pdf_insert_page(ctx, doc, -1, page);
                pdf_drop_obj(ctx, page);
              }
              theirs = pdf_load_page(ctx, doc, 0);
              ours = pdf_load_page(ctx, doc, 1);
            }),
            0);
  for (const enum pdf_annot_type type :
       {PDF_ANNOT_INK, PDF_ANNOT_HIGHLIGHT, PDF_ANNOT_UNDERLINE, PDF_ANNOT_STRIKE_OUT, PDF_ANNOT_SQUIGGLY}) {
    SCOPED_TRACE(pdf_string_from_annot_type(ctx, type));
    pdf_annot* engines = nullptr;
    pdf_annot* module = nullptr;
    ASSERT_EQ(EngineTry(ctx, [&] {
                engines = pdf_create_annot(ctx, theirs, type);
                module = tov::engine::CreateEngineAnnotation(ctx, ours, type);
              }),
              0);
    EXPECT_EQ(Written(ctx, module), Written(ctx, engines));
    EXPECT_TRUE(pdf_objcmp(ctx, pdf_dict_get(ctx, pdf_annot_obj(ctx, module), PDF_NAME(P)), ours->obj) == 0);
    // Listed by its page, and one reference handed out, as the engine's.
    pdf_annot* last = pdf_first_annot(ctx, ours);
    while (pdf_next_annot(ctx, last) != nullptr) last = pdf_next_annot(ctx, last);
    EXPECT_EQ(last, module);
    pdf_drop_annot(ctx, engines);
    pdf_drop_annot(ctx, module);
  }
  EXPECT_EQ(EngineTry(ctx, [&] {
              fz_drop_page(ctx, &theirs->super);
              fz_drop_page(ctx, &ours->super);
              pdf_drop_document(ctx, doc);
            }),
            0);
  fz_drop_context(ctx);
}

}  // namespace
