// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pages/page_template.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tov::pages {

namespace {

// Checks page templates and writes the content stream that draws their lines or dots.
// TemplateContents works out the margins and the row and column positions first, then sends each
// path through AppendPoint and AppendNumber into one string and paints them all with a single
// stroke. It does not check its arguments, so a template has to pass TemplateIsValid before its
// values get there.
bool SideIsValid(float v) noexcept { return std::isfinite(v) && v >= kMinPageSide && v <= kMaxPageSide; }

// A coordinate with at most two decimals and no trailing zeros.
void AppendNumber(std::string* out, float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
  std::string text(buffer);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A value such as -0.001 prints as "-0.00", which the trimming above turns into "-0".
  if (text == "-0") text = "0";
  out->append(text);
}

void AppendPoint(std::string* out, float x, float y, const char* op) {
  AppendNumber(out, x);
  out->push_back(' ');
  AppendNumber(out, y);
  out->push_back(' ');
  out->append(op);
  out->push_back('\n');
}

}  // namespace

bool TemplateIsValid(const TovPageTemplate& t) noexcept {
  if (t.kind < TOV_PAGE_BLANK || t.kind > TOV_PAGE_DOTTED) return false;
  if (!std::isfinite(t.spacing)) return false;
  if (t.spacing != 0.0f && (t.spacing < kMinSpacing || t.spacing > kMaxSpacing)) return false;
  // 0 x 0 passes as a pair; a single zero side fails below, being under kMinPageSide.
  if (t.width == 0.0f && t.height == 0.0f) return true;
  return SideIsValid(t.width) && SideIsValid(t.height);
}

std::string TemplateContents(int32_t kind, float spacing, float width, float height) {
  std::string out;
  if (kind == TOV_PAGE_BLANK) return out;
  const float s = spacing == 0.0f ? kDefaultSpacing : spacing;
  // With spacing 24, a page 612 wide gets a margin of 24, one 100 wide a margin of 10.
  const float margin = std::min(s, width / 10.0f);
  const float left = margin;
  const float right = width - margin;
  const float top = height - s;     // the first line, one spacing below the top edge
  const float bottom = s / 2.0f;    // no line closer than half a spacing to the bottom
  // Too small for even one line: height 30 with spacing 24 gives top 6 under bottom 12.
  if (right <= left || top < bottom) return out;

  out.append("q\n0.75 G\n");
  if (kind == TOV_PAGE_DOTTED) {
    out.append("1 J\n1.5 w\n");
  } else {
    out.append("0.5 w\n");
  }
  // Row positions from the top down, column positions from the left margin.
  const int rows = static_cast<int>(std::floor((top - bottom) / s)) + 1;
  // The + 1 counts the line at the start: width 612 and spacing 24 give 564 / 24 = 23.5, so 24
  // columns, the last at x = 576.
  const int columns = static_cast<int>(std::floor((right - left) / s)) + 1;
  if (kind == TOV_PAGE_RULED || kind == TOV_PAGE_SQUARED) {
    for (int r = 0; r < rows; ++r) {
      const float y = top - static_cast<float>(r) * s;
      AppendPoint(&out, left, y, "m");
      AppendPoint(&out, right, y, "l");
    }
  }
  if (kind == TOV_PAGE_SQUARED) {
    // The verticals end on the last row, so the grid closes there instead of running on to the
    // bottom limit.
    const float lowest = top - static_cast<float>(rows - 1) * s;
    for (int c = 0; c < columns; ++c) {
      const float x = left + static_cast<float>(c) * s;
      AppendPoint(&out, x, top, "m");
      AppendPoint(&out, x, lowest, "l");
    }
  }
  if (kind == TOV_PAGE_DOTTED) {
    for (int r = 0; r < rows; ++r) {
      const float y = top - static_cast<float>(r) * s;
      for (int c = 0; c < columns; ++c) {
        const float x = left + static_cast<float>(c) * s;
        AppendPoint(&out, x, y, "m");
        AppendPoint(&out, x, y, "l");
      }
    }
  }
  out.append("S\nQ\n");
  return out;
}

}  // namespace tov::pages
