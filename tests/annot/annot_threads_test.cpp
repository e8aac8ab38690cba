// SPDX-License-Identifier: AGPL-3.0-or-later
// Annotation editing while the background page-image export renders the same
// engine document from its own thread (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/annot/annot_fixture.h"
#include "text/cpdf_stext_quads_list.h"

namespace {

using namespace std::chrono_literals;
using annottest::Docs;
using annottest::PageRef;

// Edits annotations on one thread while a page-image export of the same document runs on another.
// The export reports to this struct through the callback's user pointer: a page number of 0 or
// more is counted, and a negative one marks the end and wakes Wait, which gives up after 60
// seconds. The struct lives on the test's stack, so it must not go out of scope while callbacks
// can still arrive.
struct ExportEnd {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  std::atomic<int> pages{0};

  static void TOVPDF_CALL Callback(int32_t page, void* user) {
    auto* self = static_cast<ExportEnd*>(user);
    if (page >= 0) {
      self->pages.fetch_add(1);
      return;
    }
    std::lock_guard<std::mutex> guard(self->mutex);
    self->ended = true;
    // Notified with the mutex held, so the waiter cannot leave Wait and destroy the condition
    // variable during this call.
    self->changed.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> guard(mutex);
    // The predicate covers an end that came before the wait began, as well as spurious wakeups.
    return changed.wait_for(guard, 60s, [&] { return ended; });
  }
};

TEST(AnnotThreads, InkAndMarksWhileAnExportRenders) {
  Docs docs;
  tovtest::DocSpec spec;
  for (int i = 0; i < 12; ++i) {
    tovtest::PageSpec page;
    page.content = tovtest::FilledRect(0, 0, 40, 40, 792, 0, 0, 1) +
                   tovtest::TextLine(72, 200, 792, 18, "Page " + std::to_string(i));
    spec.pages.push_back(page);
  }
  CpdfDocument* doc = docs.OpenBytes(tovtest::MakePdf(spec));
  ASSERT_NE(doc, nullptr);

  ExportEnd end;
  const std::string prefix = docs.dir().File("img-");
  ASSERT_EQ(doc->StartPageImageExport(&ExportEnd::Callback, &end, tovtest::U16(prefix).c_str()), 1);

  // Meanwhile the host draws on several pages, marks, renders and erases.
  const int32_t red[] = {255, 0, 0};
  for (int round = 0; round < 3; ++round) {
    for (int index = 0; index < 12; index += 2) {
      PageRef page(doc->LoadPage(index));
      ASSERT_NE(page.get(), nullptr);
      ITovAnnotManager* m = page.manager();
      std::vector<TovPoint> stroke;
      for (int i = 0; i < 30; ++i)
        stroke.push_back(TovPoint{100.0f + 10 * i, 300.0f + 20 * round + (i % 3)});
      ASSERT_NE(m->AddInk(stroke.data(), 30, red, 3), nullptr);
      CpdfStextQuadsList* quads = CpdfStextQuadsList::Create();
      quads->Append(StextRect{72, 200, 186, 204});
      ASSERT_NE(m->AddHighlight(quads, nullptr, 0), nullptr);
      quads->Release();
      ITovBitmap* bitmap = page->Render(0.5f, 1);
      ASSERT_NE(bitmap, nullptr);
      bitmap->Release();
      // The strokes run from x = 100 to 390 near y = 300, 320 or 340 depending on the round, so
      // this vertical line at x = 150 crosses the new one.
      const TovPoint eraser[] = {{150, 250}, {150, 400}};
      ITovAnnot* hits[8] = {};
      const int32_t n = m->HitTestInk(eraser, 2, hits, 8);
      ASSERT_GE(n, 1);
      for (int32_t i = 0; i < n; ++i) {
        // The hit's own reference keeps the object alive through Remove; it is given back
        // afterwards.
        m->Remove(hits[i]);
        hits[i]->Release();
      }
    }
  }
  ASSERT_TRUE(end.Wait());
  EXPECT_EQ(end.pages.load(), 12);
  EXPECT_TRUE(doc->IsModified());
}

}  // namespace
