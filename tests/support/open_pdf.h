// SPDX-License-Identifier: AGPL-3.0-or-later
// Opening fixture PDFs through a module, as the tests do everywhere.
#ifndef TOVPDF_TESTS_SUPPORT_OPEN_PDF_H
#define TOVPDF_TESTS_SUPPORT_OPEN_PDF_H

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tovpdf/tovpdf.h"

namespace tovtest {

// Opens the file at path through module; the caller owns the reference.
// Null, and a failure of the running test, when the module refuses it.
inline ITovDocument* OpenPdfFile(ITovModule* module, const std::string& path) {
  ITovDocument* doc = nullptr;
  EXPECT_EQ(module->OpenDocument(U16(path).c_str(), &doc), TOV_OK) << path;
  return doc;
}

// Writes bytes into dir as name, then opens that file as above.
inline ITovDocument* OpenPdfBytes(ITovModule* module, const TempDir& dir, const std::string& name,
                                  const std::string& bytes) {
  const std::string path = dir.File(name);
  WriteFile(path, bytes);
  return OpenPdfFile(module, path);
}

}  // namespace tovtest

#endif
