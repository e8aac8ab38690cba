// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/multiply_appearance.h"

namespace tov::annot {

// Draws ink strokes as a form XObject that multiplies onto the page, and recognises such an
// appearance later by its blend mode. Points are taken from page space to PDF user space and
// written as one path while their bounding box grows; the box then serves the form and the
// annotation's Rect. The second function only inspects graphics states, so it accepts any
// appearance holding a Multiply state.
void WriteMultiplyAppearance(fz_context* ctx, pdf_annot* annot, const InkStrokeList& strokes,
                             const float colour[4], int colourCount, float width, float opacity) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  pdf_document* doc = pdf_get_bound_document(ctx, obj);
  fz_matrix pageCtm;
  pdf_page_transform(ctx, pdf_annot_page(ctx, annot), nullptr, &pageCtm);
  const fz_matrix toUser = fz_invert_matrix(pageCtm);

  fz_buffer* contents = nullptr;
  pdf_obj* resources = nullptr;
  pdf_obj* form = nullptr;
  // MuPDF errors unwind by longjmp; fz_var keeps these pointers' values reliable in fz_always,
  // which drops them.
  fz_var(contents);
  fz_var(resources);
  fz_var(form);
  fz_try(ctx) {
    contents = fz_new_buffer(ctx, 256);
    fz_append_string(ctx, contents, "/H gs\n");
    switch (colourCount) {
      case 1:
        fz_append_printf(ctx, contents, "%g G\n", colour[0]);
        break;
      case 3:
        fz_append_printf(ctx, contents, "%g %g %g RG\n", colour[0], colour[1], colour[2]);
        break;
      case 4:
        fz_append_printf(ctx, contents, "%g %g %g %g K\n", colour[0], colour[1], colour[2], colour[3]);
        break;
      default:
        break;
    }
    fz_append_printf(ctx, contents, "%g w 0 J 1 j\n", width);
    fz_rect box = fz_empty_rect;
    bool any = false;
    for (int32_t i = 0; i < strokes.Count(); ++i) {
      const InkStroke* stroke = strokes.At(i);
      for (int32_t k = 0; k < stroke->Count(); ++k) {
        const fz_point p = fz_transform_point(stroke->At(k), toUser);
        // The first point opens the box with zero size, so the origin is not pulled in.
        box = any ? fz_include_point_in_rect(box, p) : fz_make_rect(p.x, p.y, p.x, p.y);
        any = true;
        fz_append_printf(ctx, contents, "%g %g %s\n", p.x, p.y, k == 0 ? "m" : "l");
      }
    }
    // One stroke of the whole path.
    fz_append_string(ctx, contents, "S\n");
    // Half the width plus one unit: a width of 10 adds 6 on each side.
    box = fz_expand_rect(box, width / 2 + 1);

    resources = pdf_new_dict(ctx, doc, 1);
    pdf_obj* states = pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), 1);
    // The key H must match the name that the content stream selects with "/H gs".
    pdf_obj* state = pdf_dict_put_dict(ctx, states, PDF_NAME(H), 4);
    pdf_dict_put(ctx, state, PDF_NAME(Type), PDF_NAME(ExtGState));
    pdf_dict_put(ctx, state, PDF_NAME(BM), PDF_NAME(Multiply));
    pdf_dict_put_real(ctx, state, PDF_NAME(CA), opacity);
    pdf_dict_put_real(ctx, state, PDF_NAME(ca), opacity);
    form = pdf_new_xobject(ctx, doc, box, fz_identity, resources, contents);

    // The same box as the form's, so viewers place the appearance without scaling it.
    pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), box);
    pdf_dict_put_real(ctx, obj, PDF_NAME(CA), opacity);
    pdf_dict_put_real(ctx, obj, PDF_NAME(ca), opacity);
    pdf_obj* ap = pdf_dict_put_dict(ctx, obj, PDF_NAME(AP), 1);
    pdf_dict_put(ctx, ap, PDF_NAME(N), form);
  }
  fz_always(ctx) {
    // The dictionaries hold their own references, so these drops are right on success as well as
    // on error.
    pdf_drop_obj(ctx, form);
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

bool HasMultiplyAppearance(fz_context* ctx, pdf_annot* annot) {
  pdf_obj* states = pdf_dict_getp(ctx, pdf_annot_obj(ctx, annot), "AP/N/Resources/ExtGState");
  // A missing entry on the path gives length 0, hence false.
  const int n = pdf_dict_len(ctx, states);
  for (int i = 0; i < n; ++i)
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, pdf_dict_get_val(ctx, states, i), PDF_NAME(BM)), PDF_NAME(Multiply)))
      return true;
  return false;
}

}  // namespace tov::annot
