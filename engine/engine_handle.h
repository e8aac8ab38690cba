// SPDX-License-Identifier: AGPL-3.0-or-later
// EngineHandle: the one value that carries a document's engine side to
// whatever works on it (its pages, their text and annotation code, the
// reader, the background page-image export): the engine context the
// document was opened with, its BGR colour space, the engine document, the
// document lock, the document's modified mark and the pages the module
// edited. It is a plain value of borrowed pointers. The document outlives every
// page (the host releases pages first), so they stay valid for as long as a
// page or anything made from it lives. A default value (a page that was
// never loaded) has none of them.
#ifndef TOVPDF_ENGINE_ENGINE_HANDLE_H
#define TOVPDF_ENGINE_ENGINE_HANDLE_H

#include <mupdf/fitz.h>

#include <atomic>
#include <cstdint>

#include "object/cmm_lock.h"
#include "object/edited_pages.h"

namespace tov::engine {

class EngineHandle {
 public:
  EngineHandle() = default;
  EngineHandle(fz_context* ctx, fz_colorspace* bgr, fz_document* doc, cmmLock* lock,
                 std::atomic<uint8_t>* modified, EditedPages* edited = nullptr) noexcept
      : ctx_(ctx), bgr_(bgr), doc_(doc), lock_(lock), modified_(modified), edited_(edited) {}

  // The engine context of the host's threads; null for a default value.
  fz_context* Context() const noexcept { return ctx_; }
  // The context's BGR colour space (borrowed).
  fz_colorspace* Bgr() const noexcept { return bgr_; }
  // The engine document (borrowed); null for a default value or a document
  // that did not open.
  fz_document* EngineDocument() const noexcept { return doc_; }
  // The document lock, held around every use of the engine document.
  cmmLock* Lock() const noexcept { return lock_; }
  // The pages the module edited (borrowed); null when not kept.
  const EditedPages* Edited() const noexcept { return edited_; }
  // Sets the document's modified mark (the next save writes) and notes page
  // `index` as edited (a negative index: the whole document).
  void MarkModified(int32_t index) const noexcept {
    if (edited_ != nullptr) edited_->Note(index);
    if (modified_ != nullptr) modified_->store(1);
  }

 private:
  fz_context* ctx_ = nullptr;
  fz_colorspace* bgr_ = nullptr;
  fz_document* doc_ = nullptr;
  cmmLock* lock_ = nullptr;
  std::atomic<uint8_t>* modified_ = nullptr;
  EditedPages* edited_ = nullptr;
};

}  // namespace tov::engine

#endif
