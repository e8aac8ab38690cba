// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pages/label_specs.h"

#include <string>

#include "engine/engine_call.h"

namespace tov::pages {

namespace {

// Decides whether a page can stay in the range of the one before it. "A-4" then "A-5" continues,
// while "A-4" then "A-6" starts a new range. Without a style the number is not compared, so equal
// prefixes suffice.
bool Continues(const LabelSpec& previous, const LabelSpec& spec) {
  if (previous.style != spec.style || previous.prefix != spec.prefix) return false;
  return spec.style == 0 || spec.number == previous.number + 1;
}

// One range to write, as plain data for the engine work.
struct PlainRange {
  int32_t first;
  // The style letter and a terminating zero, ready to pass as a PDF name; an empty string means no
  // numbers.
  char style[2];
  std::string prefix;  // UTF-8
  int64_t start;
};

}  // namespace

// Walks pages and ranges together in one pass, which relies on the ranges being sorted by
// firstPage. For a range with firstPage 4 and start 1, page index 6 gets 1 + (6 - 4) = 3, and
// indices 0 to 3 get 1 to 4.
std::vector<LabelSpec> SpecsOf(const std::vector<tov::reader::LabelRange>& ranges, int32_t pageCount) {
  std::vector<LabelSpec> specs(static_cast<size_t>(pageCount > 0 ? pageCount : 0));
  size_t r = 0;
  const tov::reader::LabelRange* current = nullptr;
  for (int32_t i = 0; i < pageCount; ++i) {
    while (r < ranges.size() && ranges[r].firstPage <= i) current = &ranges[r++];
    LabelSpec& spec = specs[static_cast<size_t>(i)];
    if (current == nullptr) {
      spec.style = 'D';
      spec.number = static_cast<int64_t>(i) + 1;
    } else {
      spec.style = current->style;
      spec.prefix = current->prefix;
      spec.number = static_cast<int64_t>(current->start) + (i - current->firstPage);
    }
  }
  return specs;
}

// The neighbour's whole label becomes the prefix, so "iv" gives "iv+" whatever style it had.
LabelSpec InsertedSpec(const tov::platform::Utf16String* before, const tov::platform::Utf16String& after) {
  LabelSpec spec;
  spec.style = 0;
  spec.number = 1;
  if (before != nullptr) {
    spec.prefix = *before;
    spec.prefix.push_back(u'+');
  } else {
    spec.prefix = after;
    spec.prefix.push_back(u'-');
  }
  return spec;
}

tov::platform::Utf16String LabelOf(const LabelSpec& spec) {
  tov::platform::Utf16String label = spec.prefix;
  if (spec.style != 0) label += tov::reader::FormatPageNumber(spec.style, spec.number);
  return label;
}

// Builds the ranges before entering EngineTry, because a MuPDF error jumps out without running C++
// destructors.
int WriteLabels(fz_context* ctx, pdf_document* pdf, const std::vector<LabelSpec>& specs) {
  std::vector<PlainRange> ranges;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (i > 0 && Continues(specs[i - 1], specs[i])) continue;
    PlainRange range;
    range.first = static_cast<int32_t>(i);
    range.style[0] = specs[i].style;
    range.style[1] = 0;
    range.prefix = tov::platform::Utf16ToUtf8(specs[i].prefix.c_str(), specs[i].prefix.size());
    range.start = specs[i].number;
    ranges.push_back(std::move(range));
  }
  // Declared outside so that the cleanup can drop it after a failure too; dropping null does
  // nothing.
  pdf_obj* labels = nullptr;
  return EngineTry(
      ctx,
      [&] {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
        if (!pdf_is_dict(ctx, root)) EngineFail(ctx, "no catalog");
        labels = pdf_new_dict(ctx, pdf, 1);
        pdf_obj* nums = pdf_dict_put_array(ctx, labels, PDF_NAME(Nums), static_cast<int>(ranges.size() * 2));
        for (const PlainRange& range : ranges) {
          pdf_array_push_int(ctx, nums, range.first);
          pdf_obj* d = pdf_array_push_dict(ctx, nums, 3);
          if (range.style[0] != 0) {
            pdf_dict_put_name(ctx, d, PDF_NAME(S), range.style);
            // St is left out for 1, its default in PDF.
            if (range.start != 1) pdf_dict_puts_drop(ctx, d, "St", pdf_new_int(ctx, range.start));
          }
          if (!range.prefix.empty()) pdf_dict_put_text_string(ctx, d, PDF_NAME(P), range.prefix.c_str());
        }
        // Attached last, so an error while building leaves the old labels in the catalog.
        pdf_dict_puts(ctx, root, "PageLabels", labels);
      },
      [&] { pdf_drop_obj(ctx, labels); });
}

}  // namespace tov::pages
