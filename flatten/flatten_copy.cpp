// SPDX-License-Identifier: AGPL-3.0-or-later
#include "flatten/flatten_copy.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/block_ledger.h"
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/engine_messages.h"
#include "engine/xref_mend.h"
#include "platform/temp_file.h"
#include "tovpdf/tovpdf.h"

namespace tov::flatten {

namespace {

// Compares device and inode, so two paths that reach one file through links or relative parts
// count as the same. A path that stat cannot read gives false, which is the usual case for an
// output that does not exist yet.
bool SameFile(const char* a, const char* b) {
  struct stat sa {}, sb {};
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether the annotation dictionary is one FlattenPage draws into its page:
// it is listed among the page's annotations (not a form field or a link),
// neither hidden nor unviewable, and not a pop-up window.
bool Drawn(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
  if (subtype == PDF_NAME(Popup) || subtype == PDF_NAME(Link) || subtype == PDF_NAME(Widget)) return false;
  return (pdf_dict_get_int(ctx, annot, PDF_NAME(F)) & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) == 0;
}

// Whether list holds obj (or a reference to it).
bool Holds(fz_context* ctx, pdf_obj* list, pdf_obj* obj) {
  for (int i = 0; i < pdf_array_len(ctx, list); ++i)
    if (pdf_resolve_indirect(ctx, pdf_array_get(ctx, list, i)) == pdf_resolve_indirect(ctx, obj)) return true;
  return false;
}

// Gives each drawn annotation of the page without an appearance of its own
// an empty one, before the page is loaded, and lists it in given. Engine
// work.
//
// Loading a page makes an appearance for such an annotation in the engine's
// side table of objects that are not written (its local xref), and moves the
// annotation's dictionary there, until the next change to the document
// throws the table away; a failure there shows nowhere. With an appearance in
// place the engine makes none at loading, and FlattenPage asks for the
// engine's own one in the document itself (where a failure leaves the empty
// one, which FlattenPage can tell).
void GiveEmptyAppearances(fz_context* ctx, pdf_document* doc, pdf_obj* pageobj, pdf_obj* given) {
  pdf_obj* annots = pdf_dict_get(ctx, pageobj, PDF_NAME(Annots));
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
    pdf_obj* annot = pdf_array_get(ctx, annots, i);
    if (!pdf_is_dict(ctx, annot) || !Drawn(ctx, annot)) continue;
    if (pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), PDF_NAME(N)) != nullptr) continue;
    pdf_obj* form = pdf_new_dict(ctx, doc, 4);
    fz_buffer* none = nullptr;
    fz_var(none);
    fz_try(ctx) {
      pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
      pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
      pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), fz_empty_rect);
      none = fz_new_buffer(ctx, 1);
      pdf_obj* ap = pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1);
      pdf_dict_put_drop(ctx, ap, PDF_NAME(N), pdf_add_stream(ctx, doc, none, form, 0));
      pdf_array_push(ctx, given, annot);
    }
    fz_always(ctx) {
      fz_drop_buffer(ctx, none);
      pdf_drop_obj(ctx, form);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
}

// Flattens one page; returns the annotations it flattened. Engine work.
int FlattenPage(fz_context* ctx, pdf_document* doc, int index) {
  int flattened = 0;
  pdf_page* page = nullptr;
  fz_buffer* drawing = nullptr;
  pdf_obj* kept = nullptr;
  pdf_obj* gone = nullptr;
  pdf_obj* given = nullptr;
  int n = 0;
  fz_var(n);
  fz_var(page);
  fz_var(drawing);
  fz_var(kept);
  fz_var(gone);
  fz_var(given);
  fz_var(flattened);
  // The engine goes on without what it could not get memory for (an
  // annotation it could not load, an appearance it could not make): the
  // copy fails then, before more is built on it.
  const tov::engine::ShortfallWatch memory;
  fz_try(ctx) {
    given = pdf_new_array(ctx, doc, 4);
    GiveEmptyAppearances(ctx, doc, pdf_lookup_page_obj(ctx, doc, index), given);
    page = pdf_load_page(ctx, doc, index);
    if (memory.RanShort()) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while loading a page");
    pdf_obj* pageobj = page->obj;
    drawing = fz_new_buffer(ctx, 256);
    gone = pdf_new_array(ctx, doc, 4);
    for (pdf_annot* annot = pdf_first_annot(ctx, page); annot != nullptr; annot = pdf_next_annot(ctx, annot)) {
      pdf_obj* obj = pdf_annot_obj(ctx, annot);
      if (!Drawn(ctx, obj)) continue;
      // An annotation that came without an appearance (it has the empty one
      // GiveEmptyAppearances gave it) gets the one the engine draws it with,
      // made in the document; one with an appearance keeps it as the file
      // has it. The engine makes none for some kinds: those stay as they are
      // (as does one the engine could not make for want of memory, which
      // fails the copy).
      if (Holds(ctx, given, obj)) {
        pdf_dirty_annot(ctx, annot);
        const bool made = pdf_update_annot(ctx, annot) != 0;
        if (memory.RanShort()) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while making an appearance");
        if (!made) {
          pdf_dict_del(ctx, obj, PDF_NAME(AP));
          continue;
        }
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
    pdf_drop_obj(ctx, given);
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
  // Made before the engine's context, which the holder then drops on every
  // way out (a C++ allocation of this function may throw).
  const std::string temp = tov::platform::CreateTempFileBeside(output);
  if (temp.empty()) return TOV_FAILED;
  // Gives back, after the context, what the engine's writer loses when the
  // save fails (block_ledger.h).
  const tov::engine::BlockLedger ledger;
  const std::unique_ptr<fz_context, void (*)(fz_context*)> held(
      tov::engine::NewEngineContext(nullptr, FZ_STORE_DEFAULT, ledger.Allocator()), fz_drop_context);
  fz_context* ctx = held.get();
  const char* tempPath = temp.c_str();
  if (ctx == nullptr) {
    tov::platform::RemoveFile(tempPath);
    return TOV_FAILED;
  }
  tov::engine::SilenceEngineMessages(ctx);
  pdf_document* doc = nullptr;
  int total = 0;
  bool opened = false;
  bool locked = false;
  bool done = false;
  // The engine leaves out what it could not get memory for (an annotation
  // it could not load, an appearance it could not make) without an error:
  // a copy made while memory ran short is not trusted.
  const tov::engine::ShortfallWatch memory;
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
        done = true;
      },
      [&] {
        // A failed change may leave an object with two owners.
        if (!done) tov::engine::MendFailedChange(ctx, doc);
        pdf_drop_document(ctx, doc);
      });
  const bool short_ = memory.RanShort();
  if (code == 0 && !short_ && tov::platform::ReplaceFile(tempPath, output)) return total;
  tov::platform::RemoveFile(tempPath);
  // Memory that ran out while opening is no sign of a file that is no PDF.
  if (code == FZ_ERROR_MEMORY || short_) return TOV_FAILED;
  return locked ? TOV_E_NEEDS_PASSWORD : opened ? TOV_FAILED : TOV_E_OPEN_FAILED;
}

}  // namespace tov::flatten
