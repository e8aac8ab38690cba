// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfReader: the reader extension's entry point (ITovReader), one for the
// process, handed out by TovGetReader. Like the module it is never destroyed.
// It opens documents through the module's own open (one path, one family of
// results) and hands out the reader faces of documents and pages.
#ifndef TOVPDF_MODULE_CPDF_READER_H
#define TOVPDF_MODULE_CPDF_READER_H

#include "object/base_object.h"
#include "reader/reader_class_names.h"
#include "tovpdf/tovpdf_reader.h"

class CTovpdfModule;

class CpdfReader : public cmmBaseObject<CpdfReader, ITovReader, &glszBNCpdfReader> {
 public:
  // The one instance; null when the module cannot start its engine.
  static CpdfReader* Instance();

  int32_t GetVersion() override;
  int32_t OpenDocument(const tovchar_t* path, const tovchar_t* password, ITovDocument** out) override;
  ITovDocumentReader* GetDocumentReader(ITovDocument* document) override;
  ITovPageReader* GetPageReader(ITovPage* page) override;

 private:
  explicit CpdfReader(CTovpdfModule* module) noexcept : module_(module) {}
  CTovpdfModule* module_;
};

#endif
