// SPDX-License-Identifier: AGPL-3.0-or-later
#include "summary/marked_text.h"

#include <algorithm>
#include <climits>

#include "object/holders.h"
#include "text/stext_copy.h"

namespace tov::summary {

namespace {

using tov::platform::Utf16String;

bool IsHyphen(tovchar_t c) { return c == u'-' || c == 0x00AD || c == 0x2010 || c == 0x2011; }

bool IsSpace(tovchar_t c) { return c == u' ' || c == u'\t' || c == 0x00A0; }

bool CentreInside(const fz_stext_char* ch, const fz_rect& box) {
  const fz_rect r = fz_rect_from_quad(ch->quad);
  const float x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
  return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

// Where a box lies in the text: the reading position (characters counted in
// the engine's order of blocks, lines and characters) of the first
// character whose centre lies in it, LONG_MAX when none does; and whether
// the line of the last such character goes on only with a hyphen after it
// (a mark that stops before the hyphen of a word broken across lines).
struct Place {
  long position = LONG_MAX;
  bool hyphenAfter = false;
  fz_rect first = fz_empty_rect;  // the first and last such characters' boxes
  fz_rect last = fz_empty_rect;
};

Place PlaceOf(fz_stext_page* text, const fz_rect& box) {
  Place place;
  long position = 0;
  for (fz_stext_block* block = text->first_block; block != nullptr; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line != nullptr; line = line->next)
      for (fz_stext_char* ch = line->first_char; ch != nullptr; ch = ch->next, ++position) {
        if (!CentreInside(ch, box)) continue;
        if (place.position == LONG_MAX) {
          place.position = position;
          place.first = fz_rect_from_quad(ch->quad);
        }
        place.last = fz_rect_from_quad(ch->quad);
        const fz_stext_char* next = ch->next;
        place.hyphenAfter = next != nullptr && next->next == nullptr && next->c >= 0 && next->c <= 0xFFFF &&
                            IsHyphen(static_cast<tovchar_t>(next->c)) && !CentreInside(next, box);
      }
  }
  return place;
}

}  // namespace

Utf16String JoinLines(const std::vector<Utf16String>& lines) {
  Utf16String out;
  auto add = [&out](Utf16String line) {
    size_t a = 0, b = line.size();
    while (a < b && IsSpace(line[a])) ++a;
    while (b > a && IsSpace(line[b - 1])) --b;
    if (a == b) return;
    line = line.substr(a, b - a);
    if (!out.empty()) {
      if (IsHyphen(out.back()))
        out.pop_back();
      else
        out.push_back(u' ');
    }
    out += line;
  };
  for (const Utf16String& text : lines) {
    size_t start = 0;
    for (size_t at; (at = text.find(u'\n', start)) != Utf16String::npos; start = at + 1)
      add(text.substr(start, at - start));
    add(text.substr(start));
  }
  return out;
}

Utf16String MarkedText(fz_context* ctx, fz_stext_page* text, const std::vector<fz_rect>& quads) {
  if (ctx == nullptr || text == nullptr) return {};
  struct Piece {
    long position;
    Utf16String text;
  };
  std::vector<Piece> pieces;
  for (size_t i = 0; i < quads.size(); ++i) {
    const fz_rect& q = quads[i];
    const Place place = PlaceOf(text, q);
    if (place.position == LONG_MAX) continue;
    // From the left edge of the first character to the right edge of the
    // last, at their vertical middles: a point beyond a line's end (a box
    // wider than its text) may be nearer to another line for the engine.
    const StextRect ends{place.first.x0, place.last.x1, (place.first.y0 + place.first.y1) / 2,
                         (place.last.y0 + place.last.y1) / 2};
    cmmDeletePtr<tovchar_t> copied;
    int32_t units = 0;
    if (!CopyStextSelection(ctx, text, ends, copied, &units) || copied.Get() == nullptr) continue;
    Utf16String piece(copied.Get(), static_cast<size_t>(units));
    if (place.hyphenAfter) piece.push_back(u'-');
    pieces.push_back(Piece{place.position, std::move(piece)});
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.position < b.position; });
  std::vector<Utf16String> lines;
  lines.reserve(pieces.size());
  for (Piece& p : pieces) lines.push_back(std::move(p.text));
  return JoinLines(lines);
}

}  // namespace tov::summary
