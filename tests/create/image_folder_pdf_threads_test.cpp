// SPDX-License-Identifier: AGPL-3.0-or-later
// Exports on several threads at once: each has its own engine context and
// shares nothing with the others or with the module's context.
#include <gtest/gtest.h>
#include <mupdf/pdf.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "create/image_folder_pdf.h"
#include "engine/engine_call.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;
using tovtest::TempDir;
using tovtest::U16;

namespace {

// Makes and drops its own engine context on each call, so the export threads can call it at once.
// A file that fails to open or count gives -1, which can't match an expected page count.
int CountPages(const std::string& path) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  const char* p = path.c_str();
  pdf_document* doc = nullptr;
  int pages = -1;
  if (EngineTry(ctx, [&] {
        doc = pdf_open_document(ctx, p);
        pages = pdf_count_pages(ctx, doc);
      }) != 0)
    pages = -1;
  // The document is dropped before the context it was opened with, also when counting failed after
  // the open.
  EngineTry(ctx, [&] { pdf_drop_document(ctx, doc); });
  fz_drop_context(ctx);
  return pages;
}

TEST(ImageFolderPdfThreads, ExportsRunSideBySideWithTheModule) {
  TempDir dir;
  const std::string shared = dir.File("shared");
  fs::create_directory(shared);
  for (int i = 0; i < 4; ++i) {
    tovtest::WritePng(shared + "/p" + std::to_string(i) + ".png", 20 + i, 10, 0x204080);
    tovtest::WriteJpeg(shared + "/j" + std::to_string(i) + ".jpg", 10, 20 + i, 0x804020);
  }
  tovtest::PngSpec rgba;
  rgba.colorType = 6;
  tovtest::WriteFile(shared + "/rgba.png", tovtest::PngBytes(rgba));  // decoded, not stored as it is
  const std::string pdf = dir.File("doc.pdf");
  tovtest::WriteFile(pdf, tovtest::MakeBlankPdf(3));

  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  // Workers and the main thread both add to this count, so it is atomic; it is compared with 0
  // once, after the joins.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run. The rest is by
    // reference and must outlive the joins.
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // One name per thread and round, such as out2-3.pdf, keeps the 20 exports from writing
        // over each other.
        const std::string out = dir.File("out" + std::to_string(t) + "-" + std::to_string(r) + ".pdf");
        const auto result = tov::create::CreatePdfFromImageFolder(U16(shared).c_str(), U16(out).c_str());
        // Four PNGs, four JPEGs and rgba.png make 9 pages.
        if (!result.saved || result.pages != 9 || CountPages(out) != 9) ++wrong;
      }
    });
  }
  // Meanwhile the host uses the module on its own thread.
  ITovModule* module = CTovpdfModule::Instance();
  ASSERT_NE(module, nullptr);
  for (int r = 0; r < kRounds * 2; ++r) {
    ITovDocument* doc = nullptr;
    // The page count is asked for only when the open succeeded.
    if (module->OpenDocument(U16(pdf).c_str(), &doc) != TOV_OK || doc->GetPageCount() != 3) ++wrong;
    if (doc != nullptr) doc->Release();
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
