// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pages/page_tree_edits.h"

#include <cstdio>
#include <cstring>

#include "engine/dictionary_put.h"
#include "engine/engine_call.h"
#include "engine/page_object.h"

namespace tov::pages {

namespace {

// The page object of page `index`, with its inherited attributes in itself.
pdf_obj* SelfContainedPage(fz_context* ctx, pdf_document* pdf, int index) {
  // The lookup returns a borrowed reference, so callers must not drop the page they get from here.
  pdf_obj* page = pdf_lookup_page_obj(ctx, pdf, index);
  if (page == nullptr) EngineFail(ctx, "page not found");
  pdf_flatten_inheritable_page_items(ctx, page);
  return page;
}

// A copy's name: the original's with "~" and the copy's object number.
void RenameCopy(fz_context* ctx, pdf_obj* copy, int number) {
  // A copy whose original has no name stays without one.
  const char* name = pdf_to_text_string(ctx, pdf_dict_gets(ctx, copy, "NM"));
  if (name == nullptr || name[0] == 0) return;
  char buffer[256];
  // At most 200 bytes of the old name are taken, so the tilde, the number and the terminator fit
  // in the buffer too. "note" copied as object 57 becomes "note~57".
  std::snprintf(buffer, sizeof buffer, "%.200s~%d", name, number);
  tov::engine::PutsDrop(ctx, copy, "NM", pdf_new_text_string(ctx, buffer));
}

}  // namespace

// Reads the boxes and the rotation through the page's ancestors without changing the page. The
// outputs are set only when every read succeeded.
int ShownPageSize(fz_context* ctx, pdf_document* pdf, int index, float* width, float* height) noexcept {
  return EngineTry(ctx, [&] {
    pdf_obj* page = pdf_lookup_page_obj(ctx, pdf, index);
    if (page == nullptr) EngineFail(ctx, "page not found");
    fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
    // A missing or empty media box counts as 612 x 792 points.
    if (fz_is_empty_rect(media)) media = fz_make_rect(0, 0, 612, 792);
    fz_rect crop = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox)));
    fz_rect shown = fz_is_empty_rect(crop) ? media : fz_intersect_rect(crop, media);
    // A crop box lying wholly outside the media box leaves an empty intersection; the media box is
    // used then.
    if (fz_is_empty_rect(shown)) shown = media;
    int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    // Brings negative and large angles into 0 to 359: -90 becomes 270, 450 becomes 90.
    rotate = ((rotate % 360) + 360) % 360;
    float w = shown.x1 - shown.x0;
    float h = shown.y1 - shown.y0;
    if (rotate == 90 || rotate == 270) {
      const float t = w;
      w = h;
      h = t;
    }
    *width = w;
    *height = h;
  });
}

int PageObjectNumber(fz_context* ctx, pdf_document* pdf, int index, int* number) noexcept {
  return EngineTry(ctx, [&] {
    pdf_obj* page = pdf_lookup_page_obj(ctx, pdf, index);
    if (page == nullptr) EngineFail(ctx, "page not found");
    *number = pdf_to_num(ctx, page);
  });
}

int InsertNewPage(fz_context* ctx, pdf_document* pdf, int at, float width, float height,
                  const std::string& contents, int* number) noexcept {
  // Declared outside the engine step so that the cleanup can reach them; null until made, since an
  // error may come before either exists.
  fz_buffer* buffer = nullptr;
  pdf_obj* page = nullptr;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(contents.data());
  const size_t length = contents.size();
  return EngineTry(
      ctx,
      [&] {
        // Empty contents leave the buffer null, and the page is made without a content stream.
        if (length > 0) buffer = fz_new_buffer_from_copied_data(ctx, bytes, length);
        page = tov::engine::AddPageObject(ctx, pdf, fz_make_rect(0, 0, width, height), 0, nullptr, buffer);
        pdf_insert_page(ctx, pdf, at, page);
        *number = pdf_to_num(ctx, page);
      },
      [&] {
        // Only this function's own references go; the document holds the inserted page itself.
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, buffer);
      });
}

int RemovePage(fz_context* ctx, pdf_document* pdf, int at, int* number) noexcept {
  return EngineTry(ctx, [&] {
    // The inherited attributes must be copied in while the page still has its parent, as they
    // can't be looked up once it is out of the tree.
    pdf_obj* page = SelfContainedPage(ctx, pdf, at);
    *number = pdf_to_num(ctx, page);
    pdf_delete_page(ctx, pdf, at);
  });
}

int InsertPageObject(fz_context* ctx, pdf_document* pdf, int at, int number) noexcept {
  pdf_obj* page = nullptr;
  return EngineTry(
      ctx,
      [&] {
        // Makes a reference to an object the document already has, not a new object. The type
        // check that follows refuses a number that names something other than a page.
        page = pdf_new_indirect(ctx, pdf, number, 0);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page)))
          EngineFail(ctx, "not a page object");
        pdf_insert_page(ctx, pdf, at, page);
      },
      [&] { pdf_drop_obj(ctx, page); });
}

// The target index counts in the tree as it is after the removal. With pages A B C D, moving 0 to
// 2 leaves B C D and then gives B C A D, so A ends up as page 2.
int MovePage(fz_context* ctx, pdf_document* pdf, int from, int to) noexcept {
  int number = 0;
  int code = RemovePage(ctx, pdf, from, &number);
  if (code != 0) return code;
  return InsertPageObject(ctx, pdf, to, number);
}

int DuplicatePage(fz_context* ctx, pdf_document* pdf, int index, bool annotations, int* number) noexcept {
  pdf_obj* copy = nullptr;
  pdf_obj* copyRef = nullptr;
  pdf_obj* list = nullptr;
  int* oldNumbers = nullptr;
  pdf_obj** newRefs = nullptr;
  // How many entries of oldNumbers and newRefs are filled; the reply pass and the cleanup go no
  // further than this.
  int made = 0;
  const int code = EngineTry(
      ctx,
      [&] {
        pdf_obj* page = SelfContainedPage(ctx, pdf, index);
        // Resolved first, because copying a reference would only give the same reference again.
        // References inside the dictionary stay references, which is how contents and resources
        // come to be shared.
        copy = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, page));
        // These entries tie the original to its place: the insertion sets a new /Parent, /Annots
        // is rebuilt below, and /StructParents and /B belong to the original's structure and
        // article threads.
        pdf_dict_del(ctx, copy, PDF_NAME(Parent));
        pdf_dict_del(ctx, copy, PDF_NAME(Annots));
        pdf_dict_del(ctx, copy, PDF_NAME(StructParents));
        pdf_dict_del(ctx, copy, PDF_NAME(B));
        // Needed before the annotations are copied, as each copy's /P leads to it.
        copyRef = pdf_add_object(ctx, pdf, copy);

        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int n = pdf_array_len(ctx, annots);
        if (n > 0) {
          // Sized for every annotation, though skipped ones leave the tail unused.
          oldNumbers = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(n), sizeof(int)));
          newRefs = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(n), sizeof(pdf_obj*)));
          list = pdf_new_array(ctx, pdf, n);
          for (int i = 0; i < n; ++i) {
            pdf_obj* annot = pdf_array_get(ctx, annots, i);
            if (!pdf_is_dict(ctx, annot)) continue;
            pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
            if (pdf_name_eq(ctx, subtype, PDF_NAME(Widget)) || pdf_name_eq(ctx, subtype, PDF_NAME(Popup)))
              continue;
            if (!annotations && !pdf_name_eq(ctx, subtype, PDF_NAME(Link))) continue;
            pdf_obj* c = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, annot));
            pdf_dict_put(ctx, c, PDF_NAME(P), copyRef);
            // Pop-ups are not copied, so a kept /Popup would lead to the original's window.
            pdf_dict_del(ctx, c, PDF_NAME(Popup));
            pdf_dict_del(ctx, c, PDF_NAME(StructParent));
            pdf_obj* ref = pdf_add_object_drop(ctx, pdf, c);
            // A direct annotation has no object number; 0 marks it as one no reply can match.
            oldNumbers[made] = pdf_is_indirect(ctx, annot) ? pdf_to_num(ctx, annot) : 0;
            newRefs[made] = ref;
            // Counted before the renaming and the push, which may raise, so that the cleanup drops
            // this reference as well.
            ++made;
            RenameCopy(ctx, ref, pdf_to_num(ctx, ref));
            pdf_array_push(ctx, list, ref);
          }
          // Replies lead to the copies of what they reply to, or lose the link.
          for (int i = 0; i < made; ++i) {
            // Runs after all copies exist, since a reply may stand before its target in the array.
            // If 12 was copied as 40 and its reply 13 as 41, the /IRT of 41 changes from 12 to 40.
            pdf_obj* irt = pdf_dict_get(ctx, newRefs[i], PDF_NAME(IRT));
            if (irt == nullptr) continue;
            pdf_obj* target = nullptr;
            for (int j = 0; j < made; ++j)
              if (oldNumbers[j] != 0 && oldNumbers[j] == pdf_to_num(ctx, irt)) target = newRefs[j];
            if (target != nullptr)
              pdf_dict_put(ctx, newRefs[i], PDF_NAME(IRT), target);
            else
              pdf_dict_del(ctx, newRefs[i], PDF_NAME(IRT));
          }
          // With nothing copied, the new page gets no /Annots at all.
          if (made > 0) pdf_dict_put(ctx, copyRef, PDF_NAME(Annots), list);
        }
        // Inserted last, so an error while copying comes before any change to the tree's nodes.
        pdf_insert_page(ctx, pdf, index + 1, copyRef);
        *number = pdf_to_num(ctx, copyRef);
      },
      [&] {
        for (int i = 0; i < made; ++i) pdf_drop_obj(ctx, newRefs[i]);
        fz_free(ctx, newRefs);
        fz_free(ctx, oldNumbers);
        pdf_drop_obj(ctx, list);
        pdf_drop_obj(ctx, copyRef);
        pdf_drop_obj(ctx, copy);
      });
  return code;
}

}  // namespace tov::pages
