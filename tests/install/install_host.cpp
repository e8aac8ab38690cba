// SPDX-License-Identifier: AGPL-3.0-or-later
// A host built against an installed TovPdf with pkg-config alone: it opens
// the PDF it is given and prints its page count and title.
#include <tovpdf/tovpdf.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::u16string path;
  for (const char* p = argv[1]; *p != 0; ++p) path.push_back(static_cast<char16_t>(*p));  // ASCII paths
  ITovModule* module = TovGetModule();
  ITovDocument* doc = nullptr;
  if (module == nullptr || module->OpenDocument(path.c_str(), &doc) != TOV_OK) return 1;
  char title[256];
  doc->GetMetadata("info:Title", title, sizeof title);
  std::printf("%d pages, title %s\n", doc->GetPageCount(), title);
  doc->Release();
  return 0;
}
