// SPDX-License-Identifier: AGPL-3.0-or-later
// CTovpdfModule: the process-wide module singleton, the host's way in, and
// owner of the one engine context, which it hands to every document it opens.
#ifndef TOVPDF_MODULE_TOVPDF_MODULE_H
#define TOVPDF_MODULE_TOVPDF_MODULE_H

#include <mupdf/fitz.h>

#include "object/base_object.h"
#include "object/class_names.h"
#include "engine/engine_context.h"
#include "tovpdf/tovpdf.h"

class CTovpdfModule : public cmmBaseObject<CTovpdfModule, ITovModule, &glszBNCTovpdfModule> {
 public:
  CTovpdfModule() = default;
  ~CTovpdfModule() override = default;

  // ITovModule
  int32_t Reserved4() override;
  const tovchar_t* GetFormatName(int32_t variant) override;
  int32_t OpenDocument(const tovchar_t* path, ITovDocument** out) override;

  // OpenDocument with the reason of a refusal (the TovOpenDocumentWithReason
  // export): 0, TOV_E_INVALIDARG, TOV_E_NEEDS_PASSWORD, TOV_E_NO_PAGES or
  // TOV_E_OPEN_FAILED.
  // With a password (UTF-8, null for none; see CpdfDocument::OpenWithReason)
  // it is also the reader extension's open, which adds TOV_E_WRONG_PASSWORD.
  // With anyName (the reader extension's open) a file whose name does not
  // end in ".pdf" (X.PDF, a scan without an extension) is opened as well
  // when its first bytes hold a PDF header.
  int32_t OpenDocumentWithReason(const tovchar_t* path, ITovDocument** out,
                                 const char* passwordUtf8 = nullptr, bool anyName = false);

  // The module's engine context (used on the caller's thread) and the
  // context's device BGR colour space (borrowed, never dropped).
  const tov::engine::EngineContext& Engine() const noexcept { return engine_; }
  fz_context* Context() const noexcept { return engine_.Context(); }
  fz_colorspace* Bgr() const noexcept { return engine_.Bgr(); }

  // The singleton, created on first use (thread-safe); null when the engine
  // context cannot be made (the next call tries again).
  static CTovpdfModule* Instance();

 private:
  tov::engine::EngineContext engine_;
};

#endif
