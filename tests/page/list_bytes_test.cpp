// SPDX-License-Identifier: AGPL-3.0-or-later
// What a display list holds, as the page preparation's budget counts it:
// near the memory that dropping the list gives back (measured through the
// engine's allocator), for text, paths and strokes; a picture drawn many
// times counted once.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "engine/engine_allocator.h"
#include "module/tovpdf_module.h"
#include "page/contents_recording.h"
#include "page/cpdf_page.h"
#include "page/list_bytes.h"
#include "tests/support/colour_pages.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"

namespace {

// Bytes the engine gives back while it is routed here.
std::atomic<long long> gFreed{0};

void* Malloc(void*, size_t n) { return std::malloc(n); }
void* Realloc(void*, void* old, size_t n) {
  if (old != nullptr) gFreed.fetch_add(static_cast<long long>(malloc_usable_size(old)));
  void* block = std::realloc(old, n);
  if (block != nullptr) gFreed.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
  return block;
}
void Free(void*, void* block) {
  if (block != nullptr) gFreed.fetch_add(static_cast<long long>(malloc_usable_size(block)));
  std::free(block);
}
const fz_alloc_context kMeasuring = {nullptr, Malloc, Realloc, Free};

std::string Repeat(int times, const std::string& piece) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class ListBytes : public ::testing::Test {
 protected:
  // The list of contents recorded afresh for a page of content; null on failure.
  fz_display_list* Record(const std::string& content) {
    doc_ = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir_, std::to_string(++n_) + ".pdf",
                                 tovtest::ColourProbePage(content));
    if (doc_ == nullptr) return nullptr;
    page_ = static_cast<CpdfPage*>(doc_->LoadPage(0));
    if (page_ == nullptr) return nullptr;
    tov::page::RecordedContents recorded;
    EXPECT_EQ(tov::page::RecordContents(ctx_, page_->EnginePage(), nullptr, &recorded), 0);
    return recorded.list;
  }
  // The bytes that dropping list gives back.
  long long Drop(fz_display_list* list) {
    gFreed.store(0);
    tov::engine::RouteEngineAllocations(&kMeasuring);
    fz_drop_display_list(ctx_, list);
    tov::engine::RouteEngineAllocations(nullptr);
    return gFreed.load();
  }
  void TearDown() override { Close(); }
  void Close() {
    if (page_ != nullptr) page_->Release();
    if (doc_ != nullptr) doc_->Release();
    page_ = nullptr;
    doc_ = nullptr;
  }

  fz_context* ctx_ = CTovpdfModule::Instance()->Context();
  tovtest::TempDir dir_;
  int n_ = 0;
  ITovDocument* doc_ = nullptr;
  CpdfPage* page_ = nullptr;
};

// The estimate against what the list really gave back: within a factor of
// two, for marks that only the list keeps.
TEST_F(ListBytes, NearWhatTheListGivesBack) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"300 lines of text", Repeat(300, "BT /F1 6 Tf 10 10 Td (The quick brown fox jumps over the lazy dog) Tj ET ")},
      {"1000 filled rectangles", Repeat(1000, "0.5 g 10 10 20 20 re f ")},
      {"500 dashed curves", Repeat(500, "[3 1 2] 0 d 1 w 10 10 m 50 90 120 30 200 200 c S ")},
      {"400 clips", Repeat(400, "q 10 10 100 100 re W n 0 g 20 20 5 5 re f Q ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fz_display_list* list = Record(c.content);
    ASSERT_NE(list, nullptr);
    const long long estimate = static_cast<long long>(tov::page::ListBytes(ctx_, list));
    const long long freed = Drop(list);
    EXPECT_GT(freed, 10000);
    EXPECT_GE(estimate, freed / 2) << "freed " << freed;
    EXPECT_LE(estimate, freed * 2) << "freed " << freed;
    Close();
  }
  EXPECT_EQ(tov::page::ListBytes(ctx_, nullptr), 0u);
}

// A picture is held once, however often the list draws it.
TEST_F(ListBytes, APictureDrawnAgainCountsOnce) {
  const std::string once = "q 100 0 0 100 10 10 cm /ImC Do Q ";
  fz_display_list* one = Record(once);
  ASSERT_NE(one, nullptr);
  const size_t single = tov::page::ListBytes(ctx_, one);
  fz_drop_display_list(ctx_, one);
  Close();
  fz_display_list* many = Record(Repeat(40, once));
  ASSERT_NE(many, nullptr);
  const size_t forty = tov::page::ListBytes(ctx_, many);
  fz_drop_display_list(ctx_, many);
  EXPECT_GT(single, tov::page::kListNodeBytes);
  EXPECT_LE(forty, single + 39 * tov::page::kListNodeBytes);
}

}  // namespace
