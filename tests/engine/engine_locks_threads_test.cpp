// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine context's locks under threads: clones of one context share the
// allocator, the resource store, FreeType and the glyph cache, each of which
// the engine guards with its own lock number. Threads that draw text at the
// same time (every allocation, every glyph) must get exactly the pixels that
// one thread alone gets, and ThreadSanitizer sees every shared access ordered.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_call.h"
#include "engine/engine_context.h"
#include "engine/own_glyph_cache.h"
#include "tests/support/pdf_builder.h"

namespace {

// Two pages of text in two fonts at several sizes: glyph rendering (FreeType,
// glyph cache) and many small allocations.
std::string TextPdf() {
  tovtest::DocSpec spec;
  spec.pages.resize(2);
  for (int p = 0; p < 2; ++p) {
    std::string content;
    for (int line = 0; line < 12; ++line)
      content += tovtest::TextLine(20, 40 + line * 50, 792, 10 + line * 2 + p,
                                   "Quick brown fox " + std::to_string(line));
    spec.pages[p].content = content;
  }
  return tovtest::MakePdf(spec);
}

// A checksum of page `index` of the document in bytes drawn at zoom in ctx;
// 0 when the engine failed.
uint64_t DrawChecksum(fz_context* ctx, const std::string& bytes, int index, float zoom) {
  fz_buffer* buffer = nullptr;
  fz_stream* stream = nullptr;
  fz_document* doc = nullptr;
  fz_page* page = nullptr;
  fz_pixmap* pix = nullptr;
  uint64_t sum = 1469598103934665603ull;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  const int code = EngineTry(
      ctx,
      [&] {
        buffer = fz_new_buffer_from_copied_data(ctx, data, size);
        stream = fz_open_buffer(ctx, buffer);
        doc = fz_open_document_with_stream(ctx, "pdf", stream);
        page = fz_load_page(ctx, doc, index);
        pix = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom), fz_device_rgb(ctx), 0);
        const unsigned char* s = fz_pixmap_samples(ctx, pix);
        const size_t n = static_cast<size_t>(fz_pixmap_stride(ctx, pix)) * fz_pixmap_height(ctx, pix);
        for (size_t i = 0; i < n; ++i) sum = (sum ^ s[i]) * 1099511628211ull;
      },
      [&] {
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
      });
  return code == 0 ? sum : 0;
}

// Zooms that share glyphs (the cache) and zooms that do not; case i draws
// page i % 2 at kZooms[i].
constexpr float kZooms[] = {1.0f, 1.5f, 1.0f, 2.0f};

// The checksums of the four cases drawn on one thread with ctx; fewer when
// the engine failed.
std::vector<uint64_t> OneThreadChecksums(fz_context* ctx, const std::string& pdf) {
  std::vector<uint64_t> sums;
  for (int i = 0; i < 4; ++i) {
    const uint64_t sum = DrawChecksum(ctx, pdf, i % 2, kZooms[i]);
    if (sum == 0) break;
    sums.push_back(sum);
  }
  return sums;
}

TEST(EngineLocks, ClonesDrawingAtOnceGetThePixelsOfOneThreadAlone) {
  tov::engine::EngineContext engine;
  ASSERT_TRUE(engine.Make());
  const std::string pdf = TextPdf();
  const std::vector<uint64_t> expected = OneThreadChecksums(engine.Context(), pdf);
  ASSERT_EQ(expected.size(), 4u);
  // Empty the glyph cache, so that the threads fill it at the same time.
  fz_purge_glyph_cache(engine.Context());

  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  std::atomic<int> mismatches{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      fz_context* ctx = fz_clone_context(engine.Context());
      if (ctx == nullptr) {
        ++failures;
        return;
      }
      for (int r = 0; r < kRounds; ++r) {
        const int i = (t + r) % 4;
        const uint64_t got = DrawChecksum(ctx, pdf, i % 2, kZooms[i]);
        if (got == 0)
          ++failures;
        else if (got != expected[i])
          ++mismatches;
      }
      fz_drop_context(ctx);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

// A group of clones with a glyph cache of its own (the background export's):
// its cache is not the host's, clones made from it share it, and the host's
// thread and the group's threads drawing at once get the pixels of one
// thread alone. Dropping the group's contexts frees its cache (the leak
// check of the sanitizer builds).
TEST(EngineLocks, ClonesWithAGlyphCacheOfTheirOwnDrawBesideTheHost) {
  tov::engine::EngineContext engine;
  ASSERT_TRUE(engine.Make());
  const std::string pdf = TextPdf();
  const std::vector<uint64_t> expected = OneThreadChecksums(engine.Context(), pdf);
  ASSERT_EQ(expected.size(), 4u);

  tov::engine::OwnGlyphCache own;
  EXPECT_FALSE(own.Attach(nullptr));
  fz_context* group = fz_clone_context(engine.Context());
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(own.Attach(group));
  EXPECT_NE(group->glyph_cache, engine.Context()->glyph_cache);
  EXPECT_NE(group->glyph_cache, nullptr);

  constexpr int kThreads = 3;  // the host's and two of the group
  constexpr int kRounds = 4;
  std::atomic<int> mismatches{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Made here, on the one thread that uses the group's first context.
    fz_context* ctx = t == 0 ? nullptr : fz_clone_context(group);
    if (t != 0) {
      ASSERT_NE(ctx, nullptr);
      EXPECT_EQ(ctx->glyph_cache, group->glyph_cache);
    }
    threads.emplace_back([&, t, ctx] {
      fz_context* use = t == 0 ? engine.Context() : ctx;
      for (int r = 0; r < kRounds; ++r) {
        const int i = (t + r) % 4;
        const uint64_t got = DrawChecksum(use, pdf, i % 2, kZooms[i]);
        if (got == 0)
          ++failures;
        else if (got != expected[i])
          ++mismatches;
      }
      if (t != 0) fz_drop_context(ctx);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The group's cache outlived the clones and still serves the group.
  EXPECT_EQ(DrawChecksum(group, pdf, 1, kZooms[3]), expected[3]);
  fz_drop_context(group);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
  // The host's cache is untouched by the group's going.
  EXPECT_EQ(DrawChecksum(engine.Context(), pdf, 0, kZooms[0]), expected[0]);
}

// A thread that gives way stops in the middle of the engine's work for as
// long as it is told to, and only where it holds none of the engine's locks:
// meanwhile other clones draw (they would wait for ever on a lock it held),
// and once it may go on it draws the pixels of a thread that never stopped.
std::atomic<bool> gMustWait{false};
std::atomic<int> gAsked{0};
bool MustWait() noexcept {
  ++gAsked;
  return gMustWait.load();
}

TEST(EngineLocks, AThreadThatGivesWayStopsHoldingNoLock) {
  tov::engine::EngineContext engine;
  ASSERT_TRUE(engine.Make());
  const std::string pdf = TextPdf();
  const std::vector<uint64_t> expected = OneThreadChecksums(engine.Context(), pdf);
  ASSERT_EQ(expected.size(), 4u);

  gMustWait = true;
  gAsked = 0;
  std::atomic<bool> done{false};
  uint64_t got = 0;
  std::thread yielding([&] {
    fz_context* ctx = fz_clone_context(engine.Context());
    if (ctx != nullptr) {
      tov::engine::EngineLocks::SetGiveWay(&MustWait);
      got = DrawChecksum(ctx, pdf, 1, kZooms[3]);
      tov::engine::EngineLocks::SetGiveWay(nullptr);
      fz_drop_context(ctx);
    }
    done = true;
  });
  while (gAsked.load() == 0 && !done.load()) std::this_thread::yield();
  // Stopped: other threads draw beside it, on every lock it might hold.
  fz_context* other = fz_clone_context(engine.Context());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(DrawChecksum(other, pdf, 0, kZooms[0]), expected[0]);
  EXPECT_EQ(DrawChecksum(other, pdf, 1, kZooms[3]), expected[3]);
  fz_drop_context(other);
  EXPECT_FALSE(done.load());
  gMustWait = false;
  yielding.join();
  EXPECT_EQ(got, expected[3]);

  // A thread that does not give way is never held up, and the wait outside
  // the engine follows the same rule.
  gMustWait = true;
  gAsked = 0;
  tov::engine::EngineLocks::GiveWayNow();  // this thread does not give way
  EXPECT_EQ(DrawChecksum(engine.Context(), pdf, 0, kZooms[0]), expected[0]);
  EXPECT_EQ(gAsked.load(), 0);
  gMustWait = false;
}

TEST(EngineLocks, MakeGivesOneContextAndKeepsIt) {
  tov::engine::EngineContext engine;
  EXPECT_EQ(engine.Context(), nullptr);
  EXPECT_EQ(engine.Bgr(), nullptr);
  ASSERT_TRUE(engine.Make());
  fz_context* first = engine.Context();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(engine.Bgr(), nullptr);
  // A second Make keeps the context that documents already use.
  EXPECT_TRUE(engine.Make());
  EXPECT_EQ(engine.Context(), first);
}

}  // namespace
