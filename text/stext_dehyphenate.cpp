// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/stext_dehyphenate.h"

#include "engine/engine_version.h"

namespace tov::text {

namespace {

bool IsHyphen(int c) { return c == '-' || c == 0xAD || c == 0x2010 || c == 0x2011; }

}  // namespace

void DehyphenateLines(fz_context* ctx, fz_stext_page* text) noexcept {
  if (text == nullptr) return;
  for (fz_stext_block* block = text->first_block; block != nullptr; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line != nullptr;) {
      fz_stext_line* next = line->next;
      fz_stext_char* last = line->last_char;
      // The engine keeps a line's only character (it never empties a line).
      if (next == nullptr || last == nullptr || line->first_char == last || !IsHyphen(last->c) ||
          next->first_char == nullptr) {
        line = next;
        continue;
      }
      fz_stext_char* before = line->first_char;
      while (before->next != last) before = before->next;
      before->next = next->first_char;
      line->last_char = next->last_char;
      line->bbox = fz_union_rect(line->bbox, next->bbox);
      fz_drop_font(ctx, last->font);
      last->font = nullptr;
      // The next line's node (pool memory) is unlinked; its characters are
      // this line's now.
      line->next = next->next;
      if (next->next != nullptr)
        next->next->prev = line;
      else
        block->u.t.last_line = line;
      // The joined line may end in a hyphen again: look at it once more.
    }
  }
}

}  // namespace tov::text
