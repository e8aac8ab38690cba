// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/destination_page.h"

namespace tov::reader {

// Inspects a destination in its raw PDF form. DestinationOf picks the object off an outline item
// or link; NamesNoPage passes it through NamedDestination, then checks its first element against
// the page tree. The returned objects are borrowed from the document, so callers must not drop
// them.
pdf_obj* DestinationOf(fz_context* ctx, pdf_obj* dict) {
  pdf_obj* dest = pdf_dict_get(ctx, dict, PDF_NAME(Dest));
  if (dest != nullptr) return dest;
  pdf_obj* action = pdf_dict_get(ctx, dict, PDF_NAME(A));
  // Without /A, action is null; the engine's lookups accept that and the comparison simply fails.
  if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
    return pdf_dict_get(ctx, action, PDF_NAME(D));
  return nullptr;
}

pdf_obj* NamedDestination(fz_context* ctx, pdf_document* pdf, pdf_obj* dest) {
  if (!pdf_is_name(ctx, dest) && !pdf_is_string(ctx, dest)) return dest;
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
  pdf_obj* dests = pdf_dict_get(ctx, root, PDF_NAME(Dests));
  pdf_obj* found = nullptr;
  if (pdf_is_dict(ctx, dests))
    found = pdf_is_name(ctx, dest) ? pdf_dict_get(ctx, dests, dest)
                                   : pdf_dict_gets(ctx, dests, pdf_to_str_buf(ctx, dest));
  // Also reached when /Dests exists but lacks the name.
  if (found == nullptr) found = pdf_lookup_name(ctx, pdf, PDF_NAME(Dests), dest);
  return found != nullptr ? found : dest;
}

bool NamesNoPage(fz_context* ctx, pdf_document* pdf, pdf_obj* dest) {
  dest = NamedDestination(ctx, pdf, dest);
  // A named destination's value may be a dictionary holding the array.
  if (pdf_is_dict(ctx, dest)) dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
  // A name found nowhere comes back as itself, which is no array, and so gives false.
  if (!pdf_is_array(ctx, dest)) return false;
  pdf_obj* page = pdf_array_get(ctx, dest, 0);
  const int count = pdf_count_pages(ctx, pdf);
  // Numbers count from 0: with 10 pages, 9 is accepted and 10 names no page.
  if (pdf_is_int(ctx, page)) {
    const int number = pdf_to_int(ctx, page);
    return number < 0 || number >= count;
  }
  // pdf_lookup_page_number answers -1 for what is not a page of the tree
  // (a dangling reference resolves to null).
  if (!pdf_is_indirect(ctx, page) || !pdf_is_dict(ctx, page)) return true;
  const int number = pdf_lookup_page_number(ctx, pdf, page);
  return number < 0 || number >= count;
}

}  // namespace tov::reader
