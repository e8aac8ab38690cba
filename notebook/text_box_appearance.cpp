// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/text_box_appearance.h"

#include <algorithm>
#include <vector>

#include "engine/annotation_removal.h"
#include "engine/engine_call.h"
#include "platform/utf.h"

namespace tov::notebook {

namespace {

constexpr float kLineSpacing = 1.2f;
constexpr float kPadding = 2.0f;  // between the border and the text

struct Glyph {
  char32_t code = 0;
  fz_font* font = nullptr;  // borrowed: Helvetica, or a fallback the context keeps
  int gid = 0;
  float advance = 0;        // in points
  bool asText = false;      // a WinAnsi code of Helvetica
  float x = 0;              // placed: left end, from the text's left edge
};

struct Line {
  size_t begin = 0, end = 0;  // glyphs [begin, end), trailing spaces left out
};

std::u32string CodePoints(const std::string& utf8) {
  const tov::platform::Utf16String units = tov::platform::Utf8ToUtf16(utf8.c_str());
  std::u32string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = static_cast<uint16_t>(units[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      const char32_t low = static_cast<uint16_t>(units[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    out.push_back(c);
  }
  return out;
}

// The codes that WinAnsiEncoding and Latin-1 give the same character.
bool IsWinAnsiLatin1(char32_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF); }

// Breaks glyphs into lines of at most width points: at line feeds, after
// the last space that fits, or (a word longer than a line) before the glyph
// that does not fit.
std::vector<Line> BreakLines(std::vector<Glyph>& glyphs, float width) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start <= glyphs.size()) {
    float x = 0;
    size_t i = start, lastSpace = SIZE_MAX;
    bool feed = false;
    for (; i < glyphs.size(); ++i) {
      if (glyphs[i].code == '\n') {
        feed = true;
        break;
      }
      if (glyphs[i].code == ' ') lastSpace = i;
      if (x + glyphs[i].advance > width && i > start && glyphs[i].code != ' ') break;
      glyphs[i].x = x;
      x += glyphs[i].advance;
    }
    size_t end = i, next = i;
    if (feed) {
      next = i + 1;
    } else if (i < glyphs.size()) {
      // Wrapped: at the last space when there is one in the line.
      if (lastSpace != SIZE_MAX && lastSpace > start) end = lastSpace, next = lastSpace + 1;
    }
    size_t trimmed = end;
    while (trimmed > start && glyphs[trimmed - 1].code == ' ') --trimmed;
    lines.push_back(Line{start, trimmed});
    if (i >= glyphs.size() && !feed) break;
    start = next;
    if (start == glyphs.size() && !feed) break;
  }
  return lines;
}

// The path walker that writes an outline as content-stream operators.
struct OutlineWriter {
  fz_buffer* buffer;
};

void MoveTo(fz_context* ctx, void* arg, float x, float y) {
  fz_append_printf(ctx, static_cast<OutlineWriter*>(arg)->buffer, "%g %g m\n", x, y);
}
void LineTo(fz_context* ctx, void* arg, float x, float y) {
  fz_append_printf(ctx, static_cast<OutlineWriter*>(arg)->buffer, "%g %g l\n", x, y);
}
void CurveTo(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  fz_append_printf(ctx, static_cast<OutlineWriter*>(arg)->buffer, "%g %g %g %g %g %g c\n", x1, y1, x2, y2, x3,
                   y3);
}
void ClosePath(fz_context* ctx, void* arg) { fz_append_string(ctx, static_cast<OutlineWriter*>(arg)->buffer, "h\n"); }

const fz_path_walker kOutlineWalker = {MoveTo, LineTo, CurveTo, ClosePath, nullptr, nullptr, nullptr, nullptr};

// Appends the outline of glyph gid of font, placed by trm, as a filled
// path. Engine work; its own try block keeps the caller's locals out of
// the jump.
__attribute__((noinline)) void AppendOutline(fz_context* ctx, fz_buffer* contents, fz_font* font, int gid,
                                             fz_matrix trm) {
  fz_path* path = fz_outline_glyph(ctx, font, gid, trm);
  if (path == nullptr) return;
  OutlineWriter writer{contents};
  fz_try(ctx) {
    fz_walk_path(ctx, path, &kOutlineWalker, &writer);
    fz_append_string(ctx, contents, "f\n");
  }
  fz_always(ctx) { fz_drop_path(ctx, path); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

bool WriteTextBoxAppearance(fz_context* ctx, pdf_annot* annot, const TypedNote& note) {
  std::u32string codes = CodePoints(note.props.contents);
  // Carriage returns end lines as line feeds do (a CR LF once).
  std::u32string text;
  text.reserve(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == '\r') {
      text.push_back('\n');
      if (i + 1 < codes.size() && codes[i + 1] == '\n') ++i;
    } else if (codes[i] == '\t') {
      text.push_back(' ');
    } else if (codes[i] >= 0x20 || codes[i] == '\n') {
      text.push_back(codes[i]);
    }
  }
  std::vector<Glyph> glyphs(text.size());
  const float size = note.fontSize;
  fz_font* helvetica = nullptr;
  float ascender = 0.8f;  // of Helvetica, in ems: the first line's top is the box's
  // Each character's font and glyph: Helvetica's, else the fallback's.
  if (EngineTry(ctx, [&] {
        helvetica = fz_new_base14_font(ctx, "Helvetica");
        ascender = fz_font_ascender(ctx, helvetica);
        for (size_t i = 0; i < text.size(); ++i) {
          Glyph& g = glyphs[i];
          g.code = text[i];
          if (g.code == '\n') continue;
          if (IsWinAnsiLatin1(g.code)) {
            g.font = helvetica;
            g.gid = fz_encode_character(ctx, helvetica, static_cast<int>(g.code));
            g.asText = true;
          } else {
            g.gid = fz_encode_character_with_fallback(ctx, helvetica, static_cast<int>(g.code), 0, FZ_LANG_UNSET,
                                                      &g.font);
          }
          if (g.font == nullptr || g.gid == 0) {
            g.font = nullptr;  // none has it: left out
            continue;
          }
          g.advance = fz_advance_glyph(ctx, g.font, g.gid, 0) * size;
        }
      }) != 0) {
    EngineTry(ctx, [&] { fz_drop_font(ctx, helvetica); });
    return false;
  }
  const float inset = note.borderWidth + kPadding;
  const float width = std::max(0.0f, note.rect.right - note.rect.left - 2 * inset);
  std::vector<Line> lines = BreakLines(glyphs, width);

  pdf_obj* obj = nullptr;
  fz_buffer* contents = nullptr;
  pdf_obj* resources = nullptr;
  pdf_obj* form = nullptr;
  const int code = EngineTry(
      ctx,
      [&] {
        obj = pdf_annot_obj(ctx, annot);
        pdf_document* doc = pdf_get_bound_document(ctx, obj);
        fz_matrix pageCtm;
        pdf_page_transform(ctx, pdf_annot_page(ctx, annot), nullptr, &pageCtm);
        const fz_matrix toUser = fz_invert_matrix(pageCtm);
        const fz_rect box = fz_transform_rect(
            fz_make_rect(note.rect.left, note.rect.top, note.rect.right, note.rect.bottom), toUser);
        // Drawn in the box's own frame, upright as the page is shown (x
        // right, y up from its bottom-left corner in page space), which the
        // form's matrix takes into the page's user space, rotated or not.
        const float w = note.rect.right - note.rect.left, ht = note.rect.bottom - note.rect.top;
        const fz_matrix frame =
            fz_concat(fz_make_matrix(1, 0, 0, -1, note.rect.left, note.rect.bottom), toUser);
        const float r = note.colour[0], g = note.colour[1], b = note.colour[2];
        contents = fz_new_buffer(ctx, 512);
        if (note.borderWidth > 0) {
          const float h = note.borderWidth / 2;
          fz_append_printf(ctx, contents, "%g %g %g RG %g w\n%g %g %g %g re S\n", r, g, b, note.borderWidth, h, h,
                           w - 2 * h, ht - 2 * h);
        }
        // The text stays inside the border.
        fz_append_printf(ctx, contents, "%g %g %g %g re W n\n%g %g %g rg\n", note.borderWidth, note.borderWidth,
                         w - 2 * note.borderWidth, ht - 2 * note.borderWidth, r, g, b);
        const float ascent = size * ascender;
        const float left = inset;
        for (size_t l = 0; l < lines.size(); ++l) {
          const float baseline = ht - inset - ascent - static_cast<float>(l) * size * kLineSpacing;
          if (baseline + ascent < 0) break;  // wholly below the box
          size_t i = lines[l].begin;
          while (i < lines[l].end) {
            const Glyph& first = glyphs[i];
            if (first.font == nullptr) {
              ++i;
              continue;
            }
            if (first.asText) {
              // One run of Helvetica text.
              fz_append_printf(ctx, contents, "BT /Helv %g Tf %g %g Td <", size, left + first.x, baseline);
              for (; i < lines[l].end && glyphs[i].asText; ++i)
                fz_append_printf(ctx, contents, "%02x", static_cast<unsigned>(glyphs[i].code));
              fz_append_string(ctx, contents, "> Tj ET\n");
              continue;
            }
            // One glyph's outline, in page units at its place.
            AppendOutline(ctx, contents, first.font, first.gid,
                          fz_make_matrix(size, 0, 0, size, left + first.x, baseline));
            ++i;
          }
        }
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
        pdf_obj* helv = pdf_dict_put_dict(ctx, fonts, PDF_NAME(Helv), 4);
        pdf_dict_put(ctx, helv, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, helv, PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(ctx, helv, PDF_NAME(BaseFont), "Helvetica");
        pdf_dict_put(ctx, helv, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
        form = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, w, ht), frame, resources, contents);
        // The appearance it replaces goes, when no saved revision has it.
        pdf_obj* old = pdf_dict_getp(ctx, obj, "AP/N");
        const int oldNum = pdf_is_indirect(ctx, old) ? pdf_to_num(ctx, old) : 0;
        pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), box);
        pdf_obj* ap = pdf_dict_put_dict(ctx, obj, PDF_NAME(AP), 1);
        pdf_dict_put(ctx, ap, PDF_NAME(N), form);
        if (oldNum > 0 && oldNum >= tov::engine::FirstUnsavedObject(doc)) pdf_delete_object(ctx, doc, oldNum);
        // Written as it should be: the engine must not take the change of
        // the dictionary for a reason to make its own appearance instead.
        pdf_clean_obj(ctx, obj);
      },
      [&] {
        pdf_drop_obj(ctx, form);
        pdf_drop_obj(ctx, resources);
        fz_drop_buffer(ctx, contents);
        fz_drop_font(ctx, helvetica);
      });
  return code == 0;
}

}  // namespace tov::notebook
