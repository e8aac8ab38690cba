// SPDX-License-Identifier: AGPL-3.0-or-later
// The background export's tests once more with four threads drawing each
// run's pages (whatever this machine has): files, record entries and
// callbacks in ascending page order, and every teardown rule, while pages
// finish out of order.
#include <cstdlib>

// The included tests' headers first, so that the fixture's new name below
// reaches only the tests.
#include <gtest/gtest.h>

#include "document/cpdf_document.h"
#include "document/page_image_worker.h"
#include "module/tovpdf_module.h"
#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"

namespace {
// Before the first run reads it (once per process).
const bool kFourThreads = setenv(tov::document::kExportThreadsVariable, "4", 1) == 0;

TEST(PageImageExportOnFourThreadsSetUp, FourThreadsDrawPages) {
  ASSERT_TRUE(kFourThreads);
  EXPECT_EQ(tov::document::ExportThreads(), 4);
}
}  // namespace

#define PageImageExport PageImageExportOnFourThreads
#include "tests/document/page_image_export_threads_test.cpp"
#include "tests/document/page_image_export_threads_test/host_document.cpp"
#include "tests/document/page_image_export_threads_test/record.cpp"
#include "tests/document/page_image_export_threads_test/starts_and_teardown.cpp"
