// SPDX-License-Identifier: AGPL-3.0-or-later
// What a change of the page tree may alter, kept before the change so that a
// change that fails half-way (the engine's page insertion and deletion
// change a node's /Kids first and the /Count of each node above it one by
// one, and any of those steps may run out of memory) can be put back.
//
// Kept: every node above the pages named (each page's parent up to the
// root, and the root), with a copy of its /Kids and its /Count made ahead as
// an object, and each named page's /Parent. Putting back allocates nothing:
// only what differs is put back, what differs was changed since it was kept
// (so the engine holds it among the changed objects already), each entry put
// back is one the dictionary has, and an array is put back in place, never
// longer than it was.
#ifndef TOVPDF_PAGES_PAGE_TREE_SNAPSHOT_H
#define TOVPDF_PAGES_PAGE_TREE_SNAPSHOT_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace tov::pages {

class PageTreeSnapshot {
 public:
  // The most pages one snapshot names.
  static constexpr int kMaxPages = 4;

  PageTreeSnapshot(fz_context* ctx, pdf_document* pdf) noexcept : ctx_(ctx), pdf_(pdf) {}
  ~PageTreeSnapshot();
  PageTreeSnapshot(const PageTreeSnapshot&) = delete;
  PageTreeSnapshot& operator=(const PageTreeSnapshot&) = delete;

  // Purpose: keeps the root node and the nodes above pages[0 .. n) (indices
  //          outside the tree are passed by; at most kMaxPages), and, when
  //          not zero, the /Parent of the page object `extraPage` too.
  // Returns: 0, or the engine's error code (then nothing is kept).
  int Take(const int* pages, int n, int extraPage) noexcept;

  // Purpose: puts the kept nodes and pages back as they were where they
  //          differ now.
  void Restore() noexcept;

 private:
  struct Node {
    pdf_obj* node = nullptr;   // the node (a reference kept)
    pdf_obj* kids = nullptr;   // a copy of its /Kids
    pdf_obj* count = nullptr;  // its /Count, as an object of its own
  };
  struct Page {
    pdf_obj* page = nullptr;
    pdf_obj* parent = nullptr;
  };
  // Deeper trees keep their lowest nodes only: the engine's lookups refuse
  // them anyway.
  static constexpr int kMaxNodes = kMaxPages * 64 + 1;

  void Keep(pdf_obj* node);  // engine errors raised
  void KeepPage(pdf_obj* page);
  void Drop() noexcept;

  fz_context* ctx_;
  pdf_document* pdf_;
  Node nodes_[kMaxNodes];
  int nodeCount_ = 0;
  Page pages_[kMaxPages + 1];
  int pageCount_ = 0;
};

}  // namespace tov::pages

#endif
