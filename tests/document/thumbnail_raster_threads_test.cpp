// SPDX-License-Identifier: AGPL-3.0-or-later
// The export's drawing threads that work only on idle processors: they take
// a page only while there is room for them, and the pages they leave are
// drawn all the same (by the worker, as it waits), whole and in place.
#include "document/thumbnail_raster.h"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_call.h"
#include "engine/engine_context.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPages = 6;

std::atomic<int> gRoom{0};
int Room() noexcept { return gRoom.load(); }

// Pages of 200 x 200 points with a blue square, recorded into jobs of 100 x
// 100 pixels named after their page in dir.
std::vector<std::unique_ptr<tov::document::ThumbnailJob>> Jobs(fz_context* ctx, const tovtest::TempDir& dir) {
  tovtest::DocSpec spec;
  for (int i = 0; i < kPages; ++i) {
    tovtest::PageSpec p;
    p.width = 200, p.height = 200;
    p.content = tovtest::FilledRect(20, 20, 60, 60, 200, 0, 0, 1);
    spec.pages.push_back(p);
  }
  const std::string bytes = tovtest::MakePdf(spec);
  std::vector<std::unique_ptr<tov::document::ThumbnailJob>> jobs;
  fz_buffer* buffer = nullptr;
  fz_stream* stream = nullptr;
  fz_document* doc = nullptr;
  EngineTry(
      ctx,
      [&] {
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                bytes.size());
        stream = fz_open_buffer(ctx, buffer);
        doc = fz_open_document_with_stream(ctx, "pdf", stream);
        for (int i = 0; i < kPages; ++i) {
          auto job = std::make_unique<tov::document::ThumbnailJob>();
          job->index = i;
          fz_page* page = fz_load_page(ctx, doc, i);
          job->list = fz_new_display_list_from_page(ctx, page);
          fz_drop_page(ctx, page);
          job->width = job->height = 100;
          job->scale = fz_scale(0.5f, 0.5f);
          job->path = dir.File("p" + std::to_string(i) + ".png");
          jobs.push_back(std::move(job));
        }
      },
      [&] {
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
      });
  return jobs;
}

TEST(ThumbnailRasterIdleHelpers, TakePagesOnlyWhileThereIsRoom) {
  tov::engine::EngineContext engine;
  ASSERT_TRUE(engine.Make());
  fz_context* ctx = engine.Context();
  const struct {
    const char* name;
    int room;
    bool helpersDraw;
  } cases[] = {{"no room", 0, false}, {"room for one", 1, true}, {"room for all", 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tovtest::TempDir dir;
    auto jobs = Jobs(ctx, dir);
    ASSERT_EQ(jobs.size(), static_cast<size_t>(kPages));
    gRoom = c.room;
    {
      tov::document::ThumbnailRaster raster(ctx, 0, 3, &Room);
      ASSERT_EQ(raster.Helpers(), 3);
      raster.Reserve(kPages);
      for (auto& job : jobs) raster.Submit(job.get(), ctx);
      // Without room the helpers leave every page queued; with room they
      // draw them all without the worker.
      const auto until = std::chrono::steady_clock::now() + (c.helpersDraw ? 20s : 200ms);
      int done = 0;
      while (std::chrono::steady_clock::now() < until) {
        done = 0;
        for (auto& job : jobs) done += raster.IsDone(job.get()) ? 1 : 0;
        if (done == kPages) break;
        std::this_thread::sleep_for(5ms);
      }
      EXPECT_EQ(done, c.helpersDraw ? kPages : 0);
      // The worker draws what is left as it waits.
      for (auto& job : jobs) raster.Wait(job.get(), ctx);
    }
    for (auto& job : jobs) {
      EXPECT_TRUE(job->hasImage) << job->index;
      int w = 0, h = 0;
      const std::vector<uint8_t> rgba = tovtest::ReadPngRgba(job->path, &w, &h);
      ASSERT_EQ(w, 100);
      ASSERT_EQ(h, 100);
      ASSERT_EQ(rgba.size(), 100u * 100u * 4u);
      // The square's middle, 50 points from the top left, is blue; the
      // corner opposite white; both opaque.
      auto pixel = [&](int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 100 + x) * 4];
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
      };
      EXPECT_EQ(pixel(25, 25), 0x0000FFFFu) << job->index;
      EXPECT_EQ(pixel(90, 90), 0xFFFFFFFFu) << job->index;
    }
  }
}

}  // namespace
