// The text slots of CpdfPage: copying selected text and structured text.
//
// Structured text is not built yet: no text is found on any page.
#include "page/cpdf_page.h"

int32_t CpdfPage::CopySelectionText(const StextRect* /*r*/, tovchar_t* /*dst*/,
                                    int32_t /*dstSize*/) {
  return 0;
}

ITovStructuredTextPage* CpdfPage::CreateStructuredTextPage() { return nullptr; }
