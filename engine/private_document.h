// SPDX-License-Identifier: AGPL-3.0-or-later
// PrivateDocument: an engine document of its own over the file of the host's
// document, in a root engine context of its own, for work in the background.
//
// Every clone of the module's engine context shares its allocator lock
// (taken on every allocation and every reference count), its resource store
// and its glyph cache, and the host's engine document is used by one thread
// at a time, under the document lock. Work on pages in the background (a
// search, the page images) done through those slows the host's page turns
// and waits for them. A root context of its own shares nothing with the
// host's engine state; a document of its own over the same file reads the
// pages that the host's document read, when the file reads as it did there:
// a PDF that opened without repair, whole (not a revision cut short, not
// through a header view) and without a password (the module keeps none).
// What the host changed since it opened the document (its own annotations,
// saved or not) is not in it: the caller knows which pages those are.
//
// The file stays the host document's: the private document reads it (with
// positional reads, beside the host's) and must be gone before the host's
// document closes it.
#ifndef TOVPDF_ENGINE_PRIVATE_DOCUMENT_H
#define TOVPDF_ENGINE_PRIVATE_DOCUMENT_H

#include <mupdf/fitz.h>

#include <cstddef>
#include <cstdint>

#include "engine/engine_locks.h"
#include "platform/file_system.h"

namespace tov::engine {

class PrivateDocument {
 public:
  // How the private context is used: by the one thread that opened it, or
  // also through clones of it on other threads (it then has lock callbacks).
  enum class Threads { kOne, kClones };

  PrivateDocument() = default;
  // Drops the document, then the context (clones of it must be gone).
  ~PrivateDocument();
  PrivateDocument(const PrivateDocument&) = delete;
  PrivateDocument& operator=(const PrivateDocument&) = delete;

  // Purpose: the file that a private document of the host's can read.
  // Params:  hostCtx, hostDoc: the host's context and engine document, read
  //          under its document lock; file receives the host's file.
  // Returns: true when hostDoc is a PDF read from a file, without repair and
  //          whole; false otherwise (nothing stored). Whether it needs a
  //          password shows when the private document opens.
  static bool FileOf(fz_context* hostCtx, fz_document* hostDoc, tov::platform::FileHandle* file) noexcept;

  // Purpose: makes the context and opens the document over file.
  // Params:  file: from FileOf, open for as long as this object lives;
  //          pageCount: the host document's; threads: see above;
  //          storeBytes: what the context's resource store may keep.
  // Returns: true when the document opened without repair and without a
  //          password and has pageCount pages; false otherwise (nothing is
  //          kept then). The engine's messages are dropped (those about
  //          the file the host's document gave already) until
  //          RouteMessages.
  bool Open(tov::platform::FileHandle file, int32_t pageCount, Threads threads, size_t storeBytes) noexcept;

  // Purpose: sends the engine's later messages (about pages) to the host's
  //          message callback, as those of the module's context go. Before
  //          any clone is made: a clone keeps its parent's callbacks.
  void RouteMessages() noexcept;

  // The context and the document; null until Open succeeded.
  fz_context* Context() const noexcept { return ctx_; }
  fz_document* Document() const noexcept { return doc_; }

 private:
  EngineLocks locks_;  // for Threads::kClones
  fz_context* ctx_ = nullptr;
  fz_document* doc_ = nullptr;
};

}  // namespace tov::engine

#endif
