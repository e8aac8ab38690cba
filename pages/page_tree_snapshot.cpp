// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pages/page_tree_snapshot.h"

#include "engine/engine_call.h"

namespace tov::pages {

namespace {

// Whether a and b are one object (an indirect object may be reached through
// several references).
bool Same(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
  // Pointer equality also covers direct objects and two nulls; otherwise both must be references
  // with the same object number.
  return a == b || (pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b) && pdf_to_num(ctx, a) == pdf_to_num(ctx, b));
}

}  // namespace

// Lets go of the kept references without putting anything back; Restore has to be called before
// this.
PageTreeSnapshot::~PageTreeSnapshot() { Drop(); }

// Named pages often share ancestors, so a node already held is passed by. This keeps the first
// state seen.
void PageTreeSnapshot::Keep(pdf_obj* node) {
  fz_context* ctx = ctx_;
  for (int i = 0; i < nodeCount_; ++i)
    if (Same(ctx, nodes_[i].node, node)) return;
  if (nodeCount_ == kMaxNodes) return;
  Node& kept = nodes_[nodeCount_];
  // Held and counted before the copies below, which may raise, so that Drop also releases a
  // half-filled entry.
  kept.node = pdf_keep_obj(ctx, node);
  ++nodeCount_;  // dropped with the others from here on
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  // Copies the list of references, not the child nodes. Without an array kids stays null, and
  // Restore leaves /Kids alone.
  if (pdf_is_array(ctx, kids)) kept.kids = pdf_copy_array(ctx, kids);
  kept.count = pdf_new_int(ctx, pdf_dict_get_int(ctx, node, PDF_NAME(Count)));
}

void PageTreeSnapshot::KeepPage(pdf_obj* page) {
  fz_context* ctx = ctx_;
  // Room for kMaxPages named pages and the one extra page.
  if (pageCount_ == kMaxPages + 1) return;
  // First what may raise (the parent read from the file): a page kept
  // before it would be counted by nothing, and never dropped.
  pdf_obj* parent = pdf_dict_get(ctx, page, PDF_NAME(Parent));
  Page& kept = pages_[pageCount_];
  kept.page = pdf_keep_obj(ctx, page);
  kept.parent = pdf_keep_obj(ctx, parent);
  ++pageCount_;
}

int PageTreeSnapshot::Take(const int* pages, int n, int extraPage) noexcept {
  fz_context* ctx = ctx_;
  pdf_document* pdf = pdf_;
  pdf_obj* extra = nullptr;
  const int code = EngineTry(
      ctx,
      [&] {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
        if (root == nullptr) EngineFail(ctx, "no page tree");
        // Kept first, so the root is held even when no index names a page.
        Keep(root);
        const int count = pdf_count_pages(ctx, pdf);
        for (int i = 0; i < n && i < kMaxPages; ++i) {
          // With 5 pages, index 5 (an insertion at the end) is passed by instead of raising an
          // error.
          if (pages[i] < 0 || pages[i] >= count) continue;
          pdf_obj* page = pdf_lookup_page_obj(ctx, pdf, pages[i]);
          KeepPage(page);
          pdf_obj* parent = pdf_dict_get(ctx, page, PDF_NAME(Parent));
          // Up through /Parent, as the engine walks when it counts anew.
          for (int depth = 0; parent != nullptr && depth < 64; ++depth) {
            // The limit of 64 steps also ends a /Parent chain that loops.
            Keep(parent);
            parent = pdf_dict_get(ctx, parent, PDF_NAME(Parent));
          }
        }
        if (extraPage != 0) {
          // This page is given by object number because it may be out of the tree, where no index
          // leads to it.
          extra = pdf_new_indirect(ctx, pdf, extraPage, 0);
          KeepPage(extra);
        }
      },
      [&] { pdf_drop_obj(ctx, extra); });
  // An error may come after some nodes were kept; they are released so that a failed call holds
  // nothing.
  if (code != 0) Drop();
  return code;
}

// Each node and each page gets an engine step of its own, so an error in one does not keep the
// others from being put back.
void PageTreeSnapshot::Restore() noexcept {
  fz_context* ctx = ctx_;
  for (int i = 0; i < nodeCount_; ++i) {
    const Node& kept = nodes_[i];
    EngineTry(ctx, [&] {
      pdf_obj* kids = pdf_dict_get(ctx, kept.node, PDF_NAME(Kids));
      if (kept.kids != nullptr && pdf_is_array(ctx, kids)) {
        const int was = pdf_array_len(ctx, kept.kids);
        // Compares length first, then entry by entry, so an unchanged array is not touched.
        bool same = pdf_array_len(ctx, kids) == was;
        for (int k = 0; same && k < was; ++k) same = Same(ctx, pdf_array_get(ctx, kids, k), pdf_array_get(ctx, kept.kids, k));
        if (!same) {
          // In place: the array has held `was` entries, so it has room.
          while (pdf_array_len(ctx, kids) > 0) pdf_array_delete(ctx, kids, pdf_array_len(ctx, kids) - 1);
          // The array takes its own references, and the kept copy stays valid until Drop.
          for (int k = 0; k < was; ++k) pdf_array_push(ctx, kids, pdf_array_get(ctx, kept.kids, k));
        }
      }
      if (pdf_dict_get_int(ctx, kept.node, PDF_NAME(Count)) != pdf_to_int(ctx, kept.count))
        pdf_dict_put(ctx, kept.node, PDF_NAME(Count), kept.count);
    });
  }
  for (int i = 0; i < pageCount_; ++i) {
    const Page& kept = pages_[i];
    EngineTry(ctx, [&] {
      pdf_obj* parent = pdf_dict_get(ctx, kept.page, PDF_NAME(Parent));
      // A page that had no parent when kept is left as it is.
      if (kept.parent == nullptr || Same(ctx, parent, kept.parent)) return;
      pdf_dict_put(ctx, kept.page, PDF_NAME(Parent), kept.parent);
    });
  }
}

void PageTreeSnapshot::Drop() noexcept {
  fz_context* ctx = ctx_;
  for (int i = 0; i < nodeCount_; ++i) {
    pdf_drop_obj(ctx, nodes_[i].node);
    pdf_drop_obj(ctx, nodes_[i].kids);
    pdf_drop_obj(ctx, nodes_[i].count);
    // Emptied entries and zeroed counts make a second call harmless, as when the destructor
    // follows a failed Take.
    nodes_[i] = Node{};
  }
  nodeCount_ = 0;
  for (int i = 0; i < pageCount_; ++i) {
    pdf_drop_obj(ctx, pages_[i].page);
    pdf_drop_obj(ctx, pages_[i].parent);
    pages_[i] = Page{};
  }
  pageCount_ = 0;
}

}  // namespace tov::pages
