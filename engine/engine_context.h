// SPDX-License-Identifier: AGPL-3.0-or-later
// EngineContext: the engine context of the host's threads, with its lock
// callbacks, its registered document handlers and its BGR colour space.
//
// The module makes one and hands it to every document it opens; documents
// hand it on to what they make (pages through their EngineHandle, bitmaps,
// the export worker, which clones it). A context is used by one thread at a
// time: the host calls the module from one thread at a time.
#ifndef TOVPDF_ENGINE_ENGINE_CONTEXT_H
#define TOVPDF_ENGINE_ENGINE_CONTEXT_H

#include <mupdf/fitz.h>

#include "engine/engine_locks.h"

namespace tov::engine {

class EngineContext {
 public:
  EngineContext() = default;
  // Drops the context. Clones of it must be gone by then.
  ~EngineContext();
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  // Makes the context (unlimited store, this object's lock callbacks) and
  // registers the document handlers once for it and its clones.
  // Returns true when the context is ready, false when the engine could not
  // make it (nothing is kept then, and Make may be called again).
  bool Make() noexcept;

  // The context; null until Make succeeded.
  fz_context* Context() const noexcept { return ctx_; }
  // The context's device BGR colour space (borrowed, never dropped); null
  // until Make succeeded.
  fz_colorspace* Bgr() const noexcept { return bgr_; }

 private:
  EngineLocks locks_;
  fz_context* ctx_ = nullptr;
  fz_colorspace* bgr_ = nullptr;
};

}  // namespace tov::engine

#endif
