// SPDX-License-Identifier: AGPL-3.0-or-later
#include "flatten/flatten_copy.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "platform/temp_file.h"
#include "tovpdf/tovpdf.h"

namespace tov::flatten {

namespace {

bool SameFile(const char* a, const char* b) {
  struct stat sa {}, sb {};
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Flattens one page; returns the annotations it flattened. Engine work.
int FlattenPage(fz_context* ctx, pdf_document* doc, int index) {
  int flattened = 0;
  pdf_page* page = nullptr;
  fz_buffer* drawing = nullptr;
  pdf_obj* kept = nullptr;
  pdf_obj* gone = nullptr;
  int n = 0;
  fz_var(n);
  fz_var(page);
  fz_var(drawing);
  fz_var(kept);
  fz_var(gone);
  fz_var(flattened);
  fz_try(ctx) {
    page = pdf_load_page(ctx, doc, index);
    pdf_obj* pageobj = page->obj;
    drawing = fz_new_buffer(ctx, 256);
    gone = pdf_new_array(ctx, doc, 4);
    for (pdf_annot* annot = pdf_first_annot(ctx, page); annot != nullptr; annot = pdf_next_annot(ctx, annot)) {
      const int flags = pdf_annot_flags(ctx, annot);
      if ((flags & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) != 0) continue;
      if (pdf_annot_type(ctx, annot) == PDF_ANNOT_POPUP) continue;
      // An annotation without an appearance of its own gets the one the
      // engine draws it with (made in the document, not only for drawing);
      // one with an appearance keeps it as the file has it.
      pdf_obj* own = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(AP)), PDF_NAME(N));
      if (own == nullptr) {
        // The engine makes an appearance in the document only for a
        // document with changes; writing the annotation's flags again is one.
        pdf_dict_put_int(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(F), flags);
        pdf_dirty_annot(ctx, annot);
        pdf_update_annot(ctx, annot);
      }
      pdf_obj* ap = pdf_annot_ap(ctx, annot);
      if (ap == nullptr || !pdf_is_stream(ctx, ap)) continue;
      if (n == 0) {
        pdf_flatten_inheritable_page_items(ctx, pageobj);
      }
      pdf_obj* resources = pdf_dict_get(ctx, pageobj, PDF_NAME(Resources));
      if (!pdf_is_dict(ctx, resources)) resources = pdf_dict_put_dict(ctx, pageobj, PDF_NAME(Resources), 2);
      pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
      if (!pdf_is_dict(ctx, xobjects)) xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 2);
      char name[32];
      int k = n;
      do {
        std::snprintf(name, sizeof name, "Annot%d", k++);
      } while (pdf_dict_gets(ctx, xobjects, name) != nullptr);
      pdf_dict_puts(ctx, xobjects, name, ap);
      const fz_matrix m = pdf_annot_transform(ctx, annot);
      fz_append_printf(ctx, drawing, "q %g %g %g %g %g %g cm /%s Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f, name);
      pdf_array_push(ctx, gone, pdf_annot_obj(ctx, annot));
      pdf_obj* popup = pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Popup));
      if (popup != nullptr) pdf_array_push(ctx, gone, popup);
      ++n;
    }
    if (n > 0) {
      // The page's contents inside q ... Q, then the appearances.
      pdf_obj* contents = pdf_dict_get(ctx, pageobj, PDF_NAME(Contents));
      pdf_obj* list = pdf_new_array(ctx, doc, 4);
      pdf_dict_put_drop(ctx, pageobj, PDF_NAME(Contents), list);
      fz_buffer* open = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
      fz_try(ctx) { pdf_array_push_drop(ctx, list, pdf_add_stream(ctx, doc, open, nullptr, 0)); }
      fz_always(ctx) { fz_drop_buffer(ctx, open); }
      fz_catch(ctx) { fz_rethrow(ctx); }
      if (pdf_is_array(ctx, contents)) {
        for (int i = 0; i < pdf_array_len(ctx, contents); ++i) pdf_array_push(ctx, list, pdf_array_get(ctx, contents, i));
      } else if (contents != nullptr) {
        pdf_array_push(ctx, list, contents);
      }
      fz_buffer* close = fz_new_buffer(ctx, drawing->len + 4);
      fz_try(ctx) {
        fz_append_string(ctx, close, "\nQ\n");
        fz_append_buffer(ctx, close, drawing);
        pdf_array_push_drop(ctx, list, pdf_add_stream(ctx, doc, close, nullptr, 0));
      }
      fz_always(ctx) { fz_drop_buffer(ctx, close); }
      fz_catch(ctx) { fz_rethrow(ctx); }

      // Every annotation but the flattened ones (and their pop-ups) stays.
      pdf_obj* annots = pdf_dict_get(ctx, pageobj, PDF_NAME(Annots));
      kept = pdf_new_array(ctx, doc, 4);
      for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
        pdf_obj* a = pdf_array_get(ctx, annots, i);
        bool flat = false;
        for (int j = 0; j < pdf_array_len(ctx, gone) && !flat; ++j)
          flat = pdf_resolve_indirect(ctx, a) == pdf_resolve_indirect(ctx, pdf_array_get(ctx, gone, j));
        if (!flat) pdf_array_push(ctx, kept, a);
      }
      if (pdf_array_len(ctx, kept) > 0)
        pdf_dict_put(ctx, pageobj, PDF_NAME(Annots), kept);
      else
        pdf_dict_del(ctx, pageobj, PDF_NAME(Annots));
    }
    flattened = n;
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, kept);
    pdf_drop_obj(ctx, gone);
    fz_drop_buffer(ctx, drawing);
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return flattened;
}

}  // namespace

int32_t WriteFlattenedCopy(const char* source, const char* output) {
  if (source == nullptr || output == nullptr || source[0] == 0 || output[0] == 0) return TOV_E_INVALIDARG;
  if (SameFile(source, output)) return TOV_E_INVALIDARG;
  fz_context* ctx = tov::engine::NewEngineContext(nullptr, FZ_STORE_DEFAULT);
  if (ctx == nullptr) return TOV_FAILED;
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
  const std::string temp = tov::platform::CreateTempFileBeside(output);
  int32_t result = TOV_FAILED;
  pdf_document* doc = nullptr;
  int total = 0;
  bool opened = false;
  bool locked = false;
  const char* tempPath = temp.c_str();
  if (!temp.empty()) {
    const int code = EngineTry(
        ctx,
        [&] {
          doc = pdf_open_document(ctx, source);
          opened = true;
          if (pdf_needs_password(ctx, doc)) {
            locked = true;
            EngineFail(ctx, "needs a password");
          }
          const int pages = pdf_count_pages(ctx, doc);
          for (int i = 0; i < pages; ++i) total += FlattenPage(ctx, doc, i);
          pdf_write_options options = pdf_default_write_options;
          options.do_garbage = 1;
          options.do_compress = 1;
          pdf_save_document(ctx, doc, tempPath, &options);
        },
        [&] { pdf_drop_document(ctx, doc); });
    if (code == 0 && tov::platform::ReplaceFile(tempPath, output)) {
      result = total;
    } else {
      tov::platform::RemoveFile(tempPath);
      result = locked ? TOV_E_NEEDS_PASSWORD : opened ? TOV_FAILED : TOV_E_OPEN_FAILED;
    }
  }
  fz_drop_context(ctx);
  return result;
}

}  // namespace tov::flatten
