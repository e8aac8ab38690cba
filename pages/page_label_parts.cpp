// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pages/page_label_parts.h"

#include <string>

#include "engine/dictionary_put.h"
#include "engine/engine_call.h"

namespace tov::pages {

namespace {

// Decides whether WriteLabels may let the current range run on. With the same style and prefix,
// number 5 after 4 continues, while 7 after 4 starts a new range.
bool Continues(const LabelParts& previous, const LabelParts& pagePart) {
  if (previous.style != pagePart.style || previous.prefix != pagePart.prefix) return false;
  // Style 0 prints no number, so neighbours with equal prefixes share a range whatever their
  // number fields hold.
  return pagePart.style == 0 || pagePart.number == previous.number + 1;
}

// One range to write, as plain data for the engine work.
struct PlainRange {
  int32_t first;
  // A one-letter name and its terminator, because the engine takes names as C strings.
  char style[2];
  std::string prefix;  // UTF-8
  int64_t start;
};

}  // namespace

// Walks pages and ranges side by side in one pass, which needs the ranges sorted by firstPage. A
// pageCount of zero or less gives an empty result.
std::vector<LabelParts> PartsOf(const std::vector<tov::reader::LabelRange>& ranges, int32_t pageCount) {
  std::vector<LabelParts> pageParts(static_cast<size_t>(pageCount > 0 ? pageCount : 0));
  size_t r = 0;
  const tov::reader::LabelRange* current = nullptr;
  for (int32_t i = 0; i < pageCount; ++i) {
    while (r < ranges.size() && ranges[r].firstPage <= i) current = &ranges[r++];
    LabelParts& pagePart = pageParts[static_cast<size_t>(i)];
    if (current == nullptr) {
      pagePart.style = 'D';
      pagePart.number = static_cast<int64_t>(i) + 1;
    } else {
      pagePart.style = current->style;
      pagePart.prefix = current->prefix;
      // A range with firstPage 4 and start 10 gives page index 6 the number 10 + (6 - 4) = 12.
      pagePart.number = static_cast<int64_t>(current->start) + (i - current->firstPage);
    }
  }
  return pageParts;
}

// The neighbour's whole label becomes the prefix and style 0 adds no number. Between pages
// labelled 3 and 4 the new page reads "3+", and WriteLabels then starts a fresh range at 4 for the
// page after it.
LabelParts InsertedParts(const tov::platform::Utf16String* before, const tov::platform::Utf16String& after) {
  LabelParts pagePart;
  pagePart.style = 0;
  pagePart.number = 1;
  if (before != nullptr) {
    pagePart.prefix = *before;
    pagePart.prefix.push_back(u'+');
  } else {
    pagePart.prefix = after;
    pagePart.prefix.push_back(u'-');
  }
  return pagePart;
}

tov::platform::Utf16String LabelOf(const LabelParts& pagePart) {
  tov::platform::Utf16String label = pagePart.prefix;
  if (pagePart.style != 0) label += tov::reader::FormatPageNumber(pagePart.style, pagePart.number);
  return label;
}

// The ranges are built in C++ containers first, so that the engine step only reads them.
int WriteLabels(fz_context* ctx, pdf_document* pdf, const std::vector<LabelParts>& pageParts) {
  std::vector<PlainRange> ranges;
  for (size_t i = 0; i < pageParts.size(); ++i) {
    if (i > 0 && Continues(pageParts[i - 1], pageParts[i])) continue;
    PlainRange range;
    range.first = static_cast<int32_t>(i);
    range.style[0] = pageParts[i].style;
    range.style[1] = 0;
    range.prefix = tov::platform::Utf16ToUtf8(pageParts[i].prefix.c_str(), pageParts[i].prefix.size());
    range.start = pageParts[i].number;
    ranges.push_back(std::move(range));
  }
  pdf_obj* labels = nullptr;
  return EngineTry(
      ctx,
      [&] {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
        if (!pdf_is_dict(ctx, root)) EngineFail(ctx, "no catalog");
        labels = pdf_new_dict(ctx, pdf, 1);
        // /Nums is a flat list of pairs, a first page index and its label dictionary, hence two
        // entries per range.
        pdf_obj* nums = pdf_dict_put_array(ctx, labels, PDF_NAME(Nums), static_cast<int>(ranges.size() * 2));
        for (const PlainRange& range : ranges) {
          pdf_array_push_int(ctx, nums, range.first);
          pdf_obj* d = pdf_array_push_dict(ctx, nums, 3);
          if (range.style[0] != 0) {
            pdf_dict_put_name(ctx, d, PDF_NAME(S), range.style);
            // /St defaults to 1 in PDF, so it is written only for other starts.
            if (range.start != 1) tov::engine::PutsDrop(ctx, d, "St", pdf_new_int(ctx, range.start));
          }
          if (!range.prefix.empty()) pdf_dict_put_text_string(ctx, d, PDF_NAME(P), range.prefix.c_str());
        }
        // Attached last, so an error while building leaves the old labels in the catalog.
        pdf_dict_puts(ctx, root, "PageLabels", labels);
      },
      [&] { pdf_drop_obj(ctx, labels); });
}

}  // namespace tov::pages
