// SPDX-License-Identifier: AGPL-3.0-or-later
// A document that a host made itself: it implements ITovDocument, names the
// module's class, and is none of the module's objects. Every slot answers as
// an empty document would (it claims five pages); a test overrides the
// slots it wants to answer otherwise.
#ifndef TOVPDF_TESTS_SUPPORT_FOREIGN_DOCUMENT_H
#define TOVPDF_TESTS_SUPPORT_FOREIGN_DOCUMENT_H

#include "tovpdf/tovpdf.h"

namespace tovtest {

struct ForeignDocument : ITovDocument {
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 0; }
  const tovchar_t* GetClassName() override { return TOVPDF_TEXT("CpdfDocument"); }  // the text, not the pointer
  bool IsClass(const tovchar_t*) override { return false; }
  int32_t RequestPageCount(PageCountCallback, intptr_t, intptr_t) override { return 0; }
  int32_t StartPageImageExport(PageImageCallback, void*, const tovchar_t*) override { return 0; }
  int32_t GetPageImagePrefix(tovchar_t*, int32_t) override { return 0; }
  int32_t GetMetadata(const char*, char*, int32_t) override { return -1; }
  int32_t Reserved8() override { return 0; }
  int32_t GetPageCount() override { return 5; }
  ITovPage* LoadRelativePage(ITovPage*, int32_t) override { return nullptr; }
  ITovPage* LoadPageAt(const PageLocation*) override { return nullptr; }
  ITovPage* LoadPage(int32_t) override { return nullptr; }
  int32_t GetPageImagePath(int32_t, tovchar_t*, uint8_t*) override { return 0; }
  int32_t GetAnnotatedPageImageCount() override { return 0; }
  int32_t Save(const tovchar_t*) override { return 0; }
  ITovPage* RetainPage(ITovPage*) override { return nullptr; }
  ITovPage* LoadPageAtOrFirst(const PageLocation*) override { return nullptr; }
  void Reserved18() override {}
  void Reserved19() override {}
};

}  // namespace tovtest

#endif
