// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/page_tree_count.h"

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "engine/engine_call.h"
#include "engine/engine_version.h"

namespace tov::engine {

namespace {

// What the walk knows of an indirect node or /Kids array, by object number.
constexpr int64_t kUnseen = 0;
constexpr int64_t kInProgress = -1;  // on the way down: met again, it is a loop
// A finished count n is stored as n + 1.

// Kids looked at in one walk, beyond which it gives up (the count then stays
// the engine's). With the memo below a walk looks at each node's kids once;
// the bound only matters for object numbers that the memo cannot hold.
constexpr int64_t kMaxKidsPerObject = 64;
constexpr int64_t kMinKidBudget = 1 << 20;

struct Walk {
  fz_context* ctx;
  pdf_document* pdf;
  int64_t* memo;  // one entry per object number; null until first needed
  int memoLength;
  int64_t kidBudget;
};

int64_t* MemoEntry(Walk* walk, pdf_obj* obj) {
  if (!pdf_is_indirect(walk->ctx, obj)) return nullptr;
  if (walk->memo == nullptr) {
    walk->memoLength = pdf_xref_len(walk->ctx, walk->pdf);
    if (walk->memoLength <= 0) return nullptr;
    walk->memo = static_cast<int64_t*>(fz_calloc(walk->ctx, static_cast<size_t>(walk->memoLength), sizeof(int64_t)));
  }
  const int num = pdf_to_num(walk->ctx, obj);
  return num > 0 && num < walk->memoLength ? &walk->memo[num] : nullptr;
}

// The engine lookup's test for a kid that is a tree node rather than a page.
bool IsTreeNode(fz_context* ctx, pdf_obj* kid) {
  pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
  if (type != nullptr) return pdf_name_eq(ctx, type, PDF_NAME(Pages)) != 0;
  return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) != nullptr && pdf_dict_get(ctx, kid, PDF_NAME(MediaBox)) == nullptr;
}

int64_t Saturate(int64_t n) { return n > INT_MAX ? INT_MAX : n; }

int64_t CountNode(Walk* walk, pdf_obj* node, int depth) {
  fz_context* ctx = walk->ctx;
  if (depth > kMaxPageTreeDepth) return 0;
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  const int length = pdf_array_len(ctx, kids);
  if (length <= 0) return 0;
  // A node that lists exactly as many kids as it counts is taken at its word.
  if (pdf_dict_get_int(ctx, node, PDF_NAME(Count)) == length) return length;

  // The node, and its /Kids where that is an object of its own (a node
  // written in place can only come round again through an indirect array).
  int64_t* nodeEntry = MemoEntry(walk, node);
  int64_t* kidsEntry = MemoEntry(walk, kids);
  for (int64_t* entry : {nodeEntry, kidsEntry}) {
    if (entry == nullptr) continue;
    if (*entry == kInProgress) return 0;
    if (*entry != kUnseen) return *entry - 1;
  }
  if (nodeEntry != nullptr) *nodeEntry = kInProgress;
  if (kidsEntry != nullptr) *kidsEntry = kInProgress;

  walk->kidBudget -= length;
  if (walk->kidBudget < 0) EngineFail(ctx, "page tree too large to count");
  int64_t held = 0;
  for (int i = 0; i < length; ++i) {
    pdf_obj* kid = pdf_array_get(ctx, kids, i);
    held = Saturate(held + (IsTreeNode(ctx, kid) ? CountNode(walk, kid, depth + 1) : 1));
  }
  if (nodeEntry != nullptr) *nodeEntry = held + 1;
  if (kidsEntry != nullptr) *kidsEntry = held + 1;
  return held;
}

}  // namespace

int HeldPageCount(fz_context* ctx, fz_document* doc) noexcept {
  Walk walk = {ctx, nullptr, nullptr, 0, 0};
  int64_t held = -1;
  const int code = EngineTry(
      ctx,
      [&] {
        walk.pdf = pdf_specifics(ctx, doc);
        if (walk.pdf == nullptr) return;
        pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, walk.pdf), PDF_NAME(Root));
        pdf_obj* root = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
        if (root == nullptr) return;
        walk.kidBudget = static_cast<int64_t>(pdf_xref_len(ctx, walk.pdf)) * kMaxKidsPerObject + kMinKidBudget;
        held = CountNode(&walk, root, 0);
      },
      [&] { fz_free(ctx, walk.memo); });
  return code == 0 ? static_cast<int>(held) : -1;
}

int CheckedPageCount(fz_context* ctx, fz_document* doc, int engineCount) noexcept {
  // A tree that cannot be read through leaves the engine's count.
  const int held = HeldPageCount(ctx, doc);
  if (held < 0) return engineCount;
  return held < engineCount ? held : engineCount;
}

}  // namespace tov::engine
