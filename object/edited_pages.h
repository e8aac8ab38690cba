// SPDX-License-Identifier: AGPL-3.0-or-later
// EditedPages: the pages of a document whose annotations the module changed
// (created or removed one) since the document was opened, saved or not.
//
// Background work that reads a page from the file instead of the host's
// engine document (engine/private_document.h) reads such a page from the
// host's document. A page is never taken off: the file read in the
// background may be the one from before a save.
#ifndef TOVPDF_OBJECT_EDITED_PAGES_H
#define TOVPDF_OBJECT_EDITED_PAGES_H

#include <cstdint>
#include <mutex>
#include <vector>

class EditedPages {
 public:
  EditedPages() = default;
  EditedPages(const EditedPages&) = delete;
  EditedPages& operator=(const EditedPages&) = delete;

  // Purpose: notes that page `index` (0-based) was changed. Any thread.
  // Params:  index: a page index; a negative one, or one that cannot be
  //          noted (out of memory), marks every page.
  void Note(int32_t index) noexcept;

  // Purpose: whether page `index` was changed. Any thread.
  // Returns: true for a noted page, and for every page once every page is
  //          marked.
  bool Contains(int32_t index) const noexcept;

 private:
  mutable std::mutex mutex_;
  std::vector<bool> pages_;
  bool all_ = false;
};

#endif
