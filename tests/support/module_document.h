// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's own document, opened straight from a file (not through the
// host's interfaces), for the tests that save; and what the bytes a save
// appended define.
#ifndef TOVPDF_TESTS_SUPPORT_MODULE_DOCUMENT_H
#define TOVPDF_TESTS_SUPPORT_MODULE_DOCUMENT_H

#include <regex>
#include <set>
#include <string>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"

namespace tovtest {

// An open document of the module's, released at the end of the test; ok
// tells whether the open succeeded.
struct OpenDoc {
  explicit OpenDoc(const std::string& path) : doc(NewObject<CpdfDocument>(CTovpdfModule::Instance()->Engine())) {
    ok = CpdfDocument::OpenGuarded(doc, U16(path).c_str()) == 0;
  }
  ~OpenDoc() { doc->Release(); }
  OpenDoc(const OpenDoc&) = delete;
  OpenDoc& operator=(const OpenDoc&) = delete;
  CpdfDocument* operator->() const { return doc; }
  CpdfDocument* doc;
  bool ok = false;
};

// Object numbers defined ("n 0 obj") in a piece of a PDF file.
inline std::set<int> DefinedObjects(const std::string& bytes) {
  std::set<int> out;
  static const std::regex def(R"((\d+) 0 obj)");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), def); it != std::sregex_iterator(); ++it)
    out.insert(std::stoi((*it)[1]));
  return out;
}

}  // namespace tovtest

#endif
