// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/page_labels.h"

#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/engine_call.h"

namespace tov::reader {

namespace {

// Letters repeated beyond this are cut: no real label has them, and a huge
// /St must not make a label of megabytes.
constexpr int64_t kMaxLetterRepeat = 64;

// Reads a PDF's page-label tree into a flat, sorted list of ranges and turns a page index into its
// printed label. ReadPageLabels has TreeWalk visit the nodes; ReadLabel fills a RawRange inside an
// engine call, and the walk makes a LabelRange of it once that call is over. PageLabel then needs
// only the list, and its binary search depends on the order ReadPageLabels leaves behind.
struct RawRange {
  int32_t key = -1;
  char style = 0;
  char* prefix = nullptr;  // engine string, freed by the caller
  int64_t start = 1;
};

// One label dictionary. Engine work.
void ReadLabel(fz_context* ctx, pdf_obj* dict, RawRange* raw) {
  pdf_obj* style = pdf_dict_get(ctx, dict, PDF_NAME(S));
  if (pdf_is_name(ctx, style)) {
    const char* name = pdf_to_name(ctx, style);
    // The test for an empty name is needed because strchr would also match the terminating zero.
    // An unknown or longer name leaves style 0, so the label is the prefix alone.
    if (name[0] != 0 && name[1] == 0 && std::strchr("DRrAa", name[0]) != nullptr)
      raw->style = name[0];
  }
  pdf_obj* prefix = pdf_dict_get(ctx, dict, PDF_NAME(P));
  if (pdf_is_string(ctx, prefix)) raw->prefix = fz_strdup(ctx, pdf_to_text_string(ctx, prefix));
  pdf_obj* start = pdf_dict_gets(ctx, dict, "St");
  if (pdf_is_number(ctx, start)) {
    const int64_t st = pdf_to_int64(ctx, start);
    raw->start = st >= 1 ? st : 1;
  }
}

struct TreeWalk {
  fz_context* ctx;
  int32_t pageCount;
  std::vector<LabelRange>* out;
  std::unordered_set<int> seen;
  bool failed = false;

  void Node(pdf_obj* node, int depth) {
    if (depth > kMaxLabelTreeDepth || out->size() >= static_cast<size_t>(kMaxLabelRanges)) return;
    int number = 0;
    pdf_obj* nums = nullptr;
    pdf_obj* kids = nullptr;
    int numsLength = 0, kidsLength = 0;
    if (EngineTry(ctx, [&] {
          number = pdf_to_num(ctx, node);
          nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
          kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
          numsLength = pdf_is_array(ctx, nums) ? pdf_array_len(ctx, nums) : 0;
          kidsLength = pdf_is_array(ctx, kids) ? pdf_array_len(ctx, kids) : 0;
        }) != 0) {
      // An error here counts as failure only while no range has been read; later it just costs
      // this node's subtree.
      failed = out->empty();
      return;
    }
    // Direct objects have number 0 and cannot be told apart this way, so they are not recorded;
    // the depth limit still bounds them.
    if (number != 0 && !seen.insert(number).second) return;
    for (int i = 0; i + 1 < numsLength; i += 2) {
      if (out->size() >= static_cast<size_t>(kMaxLabelRanges)) return;
      RawRange raw;
      const int code = EngineTry(ctx, [&] {
        pdf_obj* key = pdf_array_get(ctx, nums, i);
        pdf_obj* value = pdf_array_get(ctx, nums, i + 1);
        if (!pdf_is_int(ctx, key) || !pdf_is_dict(ctx, value)) return;
        const int64_t k = pdf_to_int64(ctx, key);
        if (k < 0 || k >= pageCount) return;
        // The key is set only after the checks, so a skipped pair keeps -1 and is passed over
        // below.
        raw.key = static_cast<int32_t>(k);
        ReadLabel(ctx, value, &raw);
      });
      // The engine's string goes back whether or not the range could be kept.
      struct PrefixHolder {
        fz_context* ctx;
        char* prefix;
        // This also runs when the conversion or push_back below throws, and fz_free accepts null,
        // so a range without a prefix needs no test.
        ~PrefixHolder() { fz_free(ctx, prefix); }
      } holder{ctx, raw.prefix};
      if (code == 0 && raw.key >= 0) {
        LabelRange range;
        range.firstPage = raw.key;
        range.style = raw.style;
        if (raw.prefix != nullptr) range.prefix = tov::platform::Utf8ToUtf16(raw.prefix);
        range.start = static_cast<int32_t>(std::min<int64_t>(raw.start, INT32_MAX));
        out->push_back(std::move(range));
      }
    }
    for (int i = 0; i < kidsLength; ++i) {
      pdf_obj* kid = nullptr;
      if (EngineTry(ctx, [&] {
            kid = pdf_array_get(ctx, kids, i);
            if (!pdf_is_dict(ctx, kid)) kid = nullptr;
          }) != 0 || kid == nullptr)
        continue;
      Node(kid, depth + 1);
    }
  }
};

void AppendDecimal(tov::platform::Utf16String* s, int64_t n) {
  const std::string digits = std::to_string(n);
  for (char c : digits) s->push_back(static_cast<tovchar_t>(c));
}

}  // namespace

bool ReadPageLabels(fz_context* ctx, fz_document* doc, int32_t pageCount,
                    std::vector<LabelRange>* out) {
  // Node judges failure by whether out is empty, so entries from an earlier call must go first.
  out->clear();
  pdf_obj* tree = nullptr;
  const int code = EngineTry(ctx, [&] {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    if (pdf == nullptr) return;
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
    tree = pdf_dict_gets(ctx, root, "PageLabels");
    if (!pdf_is_dict(ctx, tree)) tree = nullptr;
  });
  if (code != 0) return false;
  if (tree == nullptr) return true;
  TreeWalk walk{ctx, pageCount, out, {}};
  walk.Node(tree, 0);
  // Keys are sorted in a well-made tree; a stable sort keeps the first of
  // two ranges on the same page in front, and the duplicates go.
  std::stable_sort(out->begin(), out->end(),
                   [](const LabelRange& a, const LabelRange& b) { return a.firstPage < b.firstPage; });
  out->erase(std::unique(out->begin(), out->end(),
                         [](const LabelRange& a, const LabelRange& b) { return a.firstPage == b.firstPage; }),
             out->end());
  return !walk.failed;
}

tov::platform::Utf16String FormatPageNumber(char style, int64_t n) {
  tov::platform::Utf16String s;
  // Below 1 the letter arithmetic would give a negative remainder, so the result is empty.
  if (n < 1) return s;
  switch (style) {
    case 'D':
      AppendDecimal(&s, n);
      break;
    case 'R':
    case 'r': {
      static const struct {
        int value;
        const char* text;
      } kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                    {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
      // Thousands beyond any book are cut, as letters are.
      int64_t rest = std::min<int64_t>(n, 1000 * kMaxLetterRepeat);
      // Values run from large to small with the subtractive pairs in between, so taking each as
      // often as it fits gives the usual form: 1994 takes m, cm, xc and iv.
      for (const auto& r : kRoman) {
        for (; rest >= r.value; rest -= r.value) {
          for (const char* c = r.text; *c != 0; ++c)
            s.push_back(static_cast<tovchar_t>(style == 'R' ? *c - 'a' + 'A' : *c));
        }
      }
      break;
    }
    case 'A':
    case 'a': {
      // For n = 53, 52 / 26 + 1 gives three letters and 52 % 26 = 0 picks A: AAA. The cut limits
      // the length only; the letter still follows n.
      const int64_t repeat = std::min<int64_t>((n - 1) / 26 + 1, kMaxLetterRepeat);
      const tovchar_t letter = static_cast<tovchar_t>((style == 'A' ? 'A' : 'a') + (n - 1) % 26);
      s.assign(static_cast<size_t>(repeat), letter);
      break;
    }
    default:
      break;
  }
  return s;
}

tov::platform::Utf16String PageLabel(const std::vector<LabelRange>& ranges, int32_t index) {
  // Finds the first range that starts after the page, so the one before it holds the page: with
  // ranges at 0 and 4, page 3 finds 4 and steps back to 0.
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), index,
                                      [](int32_t i, const LabelRange& r) { return i < r.firstPage; });
  if (after == ranges.begin()) {
    tov::platform::Utf16String s;
    AppendDecimal(&s, static_cast<int64_t>(index) + 1);
    return s;
  }
  const LabelRange& range = *(after - 1);
  tov::platform::Utf16String label = range.prefix;
  // Widened to 64 bits, since start may be INT32_MAX and adding the offset would overflow. A range
  // at page 4 with start 1 gives page 6 the number 3.
  label += FormatPageNumber(range.style, static_cast<int64_t>(range.start) + (index - range.firstPage));
  return label;
}

}  // namespace tov::reader
