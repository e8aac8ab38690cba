// CpdfReader: the reader extension's entry point (ITovReader), one for the
// process, handed out by TovGetReader. Like the module it is never
// destroyed.
#ifndef TOVPDF_READER_CPDF_READER_H
#define TOVPDF_READER_CPDF_READER_H

#include "module/base_object.h"
#include "reader/reader_class_names.h"
#include "tovpdf/tovpdf_reader.h"

class CpdfReader : public cmmBaseObject<CpdfReader, ITovReader, &glszBNCpdfReader> {
 public:
  // The one instance; null when the engine cannot start.
  static CpdfReader* Instance();

  int32_t GetVersion() override;
  int32_t OpenDocument(const tovchar_t* path, const tovchar_t* password, ITovDocument** out) override;
  ITovDocumentReader* GetDocumentReader(ITovDocument* document) override;
  ITovPageReader* GetPageReader(ITovPage* page) override;
};

#endif
