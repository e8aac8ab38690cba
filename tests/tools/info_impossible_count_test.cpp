// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf info on a file whose page tree claims 9,999,999,999 pages over one:
// it lists the one page and ends (it used to print a line of engine errors
// for each of 1,410,065,407 pages, the claim cut to 32 bits).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"

namespace {

TEST(InfoImpossibleCount, ListsThePagesTheTreeHoldsAndEnds) {
#ifndef TOVPDF_TEST_CLI
  GTEST_SKIP() << "the command-line host is not built";
#else
  tovtest::TempDir dir;
  tovtest::PdfBuilder b;
  const int catalog = b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 9999999999 >>");
  b.Add("<< /Type /Page /MediaBox [0 0 300 200] >>");
  const std::string pdf = dir.File("claims.pdf");
  tovtest::WriteFile(pdf, b.Build(catalog));
  const std::string out = dir.File("info.txt");
  const std::string err = dir.File("info.err");
  // A bound on the time, so that a regression fails instead of running for hours.
  const int status = std::system((std::string("timeout 20 '") + TOVPDF_TEST_CLI + "' info '" + pdf + "' >'" + out +
                                  "' 2>'" + err + "'")
                                     .c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = tovtest::ReadFile(out);
  EXPECT_NE(text.find("Pages:          1\n"), std::string::npos) << text;
  EXPECT_LT(tovtest::ReadFile(err).size(), 1000u);
#endif
}

}  // namespace
