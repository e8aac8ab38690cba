// SPDX-License-Identifier: AGPL-3.0-or-later
// Memory that runs out anywhere, in the module's C++ or in the engine: each
// operation a host calls is run again and again with allocation number N
// failing, N = 0, 1, 2 ... until it runs through without meeting the
// failure. Every run must give the operation's result or its documented
// failure value, the module must work afterwards, and a run that failed
// must give back every C++ block it took (counted here; AddressSanitizer and
// LeakSanitizer watch the engine's). A result is the one a run without
// failure gives: the same pixels, the same text and places, the same
// annotation records, the same bytes written, where the engine would
// otherwise go on without a font, a glyph or an object it ran out of memory
// for and the module hand out what is left.
//
// The counting allocator replaces operator new (the module's C++) and is
// routed into every engine context the module makes (engine_allocator.h),
// so one count runs through both. Two ways to fail:
//  * once: allocation N fails and the ones after it succeed (the engine's
//    store may give memory back and try again);
//  * from N on: allocation N and every later one fail until the operation
//    returns, as when memory is really gone.
// Every N up to a bound is run, and above it a step that grows with N (an
// eighth of N). The bound is 400 in a plain build and 64 in the sanitizer
// builds (ten to twenty times slower), and lower for an operation so large
// that its runs up to the bound would take more than kAllocations
// allocations in all (but never below 16): an operation of a few hundred
// allocations is run at every N, one of thousands (text, a text mark made
// again from its record) a few hundred times. The pictures-to-PDF sweeps
// (each run a fraction of a millisecond, and the writer's faults lie near
// their last N) take the plain build's bound in every build: every N; a
// stroke on a document just opened (each run opens it again) takes 32 in the
// sanitizer builds; the background page images (each run a worker and its
// helpers) every N to 48, 16 in the sanitizer builds, one way only. What was
// run is printed with each sweep's name.
//
// This program is a host linked with the module's objects (the exports
// included), the one way to reach the engine's allocator: the shared
// library exports nothing for it.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <mupdf/fitz.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine_allocator.h"
#include "module/tovpdf_module.h"
#include "page/render_threads.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pictures.h"
#include "tests/support/held.h"
#include "tests/support/mutool.h"
#include "tests/support/oracles.h"
#include "tests/support/poppler.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_epaper.h"
#include "tovpdf/tovpdf_notes.h"
#include "tovpdf/tovpdf_pages.h"
#include "tovpdf/tovpdf_reader.h"
#include "tovpdf/tovpdf_summary.h"

namespace {

// -1: nothing armed. Otherwise the allocations still to succeed before one
// fails; it stays 0 in the from-N-on way.
std::atomic<long> gCountdown{-1};
std::atomic<bool> gPersistent{false};
std::atomic<bool> gFailed{false};
// The module's C++ blocks given out and not yet given back. (The engine's
// are LeakSanitizer's to watch: the engine keeps state a count cannot tell
// from a leak, such as FreeType's last glyph of a face or a trailer entry a
// failed save had written.)
std::atomic<long> gLiveBlocks{0};
// The engine's blocks given out and not yet given back, for a call whose
// engine context is its own and goes before the call returns (pictures to
// PDF): every block it took must be back by then. (Blocks the engine took
// before its allocator was routed here and gives back later make this
// smaller: only its change over one such call means anything.)
std::atomic<long> gEngineBlocks{0};

// Whether the engine's allocation in flight is one of FreeType's (the engine
// hands FreeType its allocator). Debian's FreeType reads through a null
// block when one of its own allocations inside FT_Load_Glyph fails, and the
// engine's fz_new_context frees its store twice when one of its own fails
// (engine_allocator.h): neither can a caller mend, so such an allocation is
// let through, and the next one fails instead.
bool ForFreeType() {
  void* frames[12];
  const int n = backtrace(frames, 12);
  for (int i = 0; i < n; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr && std::strstr(info.dli_fname, "libfreetype") != nullptr)
      return true;
  }
  return false;
}

// Every allocation asked for, to size the sweeps.
std::atomic<long> gAsked{0};

bool FailThisOne(bool engine) {
  gAsked.fetch_add(1, std::memory_order_relaxed);
  long left = gCountdown.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) {
      if (engine && (tov::engine::MakingEngineContext() || ForFreeType())) return false;
      if (!gPersistent.load(std::memory_order_relaxed)) gCountdown.store(-1);
      gFailed.store(true);
      return true;
    }
    if (gCountdown.compare_exchange_weak(left, left - 1)) return false;
  }
  return false;
}

void* CountedMalloc(std::size_t n, bool engine) {
  if (FailThisOne(engine)) return nullptr;
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p != nullptr) (engine ? gEngineBlocks : gLiveBlocks).fetch_add(1, std::memory_order_relaxed);
  return p;
}

void CountedFree(void* p) {
  if (p == nullptr) return;
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

void* EngineMalloc(void*, size_t n) { return CountedMalloc(n, true); }
// A block made smaller never fails to be, as with the C library's realloc
// (the engine counts on it: it does not clean up after a shrink that fails).
void* EngineRealloc(void*, void* old, size_t n) {
  if (old == nullptr) return CountedMalloc(n, true);
  if (n > malloc_usable_size(old) && FailThisOne(true)) return nullptr;  // the old block stays
  return std::realloc(old, n);
}
void EngineFree(void*, void* p) {
  if (p != nullptr) gEngineBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
const fz_alloc_context kCountingEngineAllocator = {nullptr, EngineMalloc, EngineRealloc, EngineFree};

void* NewOrThrow(std::size_t n) {
  void* p = CountedMalloc(n, false);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return NewOrThrow(n); }
void* operator new[](std::size_t n) { return NewOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return CountedMalloc(n, false); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return CountedMalloc(n, false); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

namespace {

using tovtest::TempDir;
using tovtest::U16;

// Runs the test's own work (which allocates) with nothing armed.
template <class Work>
auto Unarmed(Work&& work) {
  struct Restore {
    long armed = gCountdown.exchange(-1);
    ~Restore() { gCountdown.store(armed); }
  } restore;
  return work();
}

// Whether an error message said that memory ran out. (Only a flag: the
// callback keeps nothing that would be counted as a block not given back.)
std::atomic<bool> gToldOutOfMemory{false};

void TOVPDF_CALL Collect(int32_t level, const char* message, void*) {
  if (level == TOV_MESSAGE_ERROR && std::strstr(message, "out of memory") != nullptr) gToldOutOfMemory.store(true);
}

using tovtest::Held;

// The engine caches what it decoded (fonts, pictures, glyphs; the render
// threads keep glyph caches of their own) while memory lasts; emptied before
// each run, so that every run loads them again and meets the failure there
// too.
void EmptyEngineCaches() {
  CTovpdfModule* module = CTovpdfModule::Instance();
  if (module == nullptr) return;
  fz_empty_store(module->Context());
  fz_purge_glyph_cache(module->Context());
  tov::page::RenderThreads::DropCachedGlyphs();
}

// The plain build's bound, for the sweeps that take it in every build.
constexpr long kEveryNPlain = 400;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
constexpr long kEveryN = 64;
constexpr long kAllocations = 100000;
#else
constexpr bool kSanitized = false;
constexpr long kEveryN = kEveryNPlain;
constexpr long kAllocations = 1000000;
#endif
// Every N to dense, then steps of N/8.
long NextN(long n, long dense) { return n < dense ? n + 1 : n + n / 8; }

enum class Way { kOnce, kFromThenOn };

// What one run of an operation gave.
enum class Outcome {
  kDone,    // its result, and right
  kFailed,  // its documented failure value, with nothing changed
  kWrong,   // anything else
};
Outcome Done(bool right) { return right ? Outcome::kDone : Outcome::kWrong; }
// A failure is right only while an allocation is failing, and only with the
// documented value (documented: the caller's check of it).
Outcome Failed(bool failing, bool documented) {
  return failing && documented ? Outcome::kFailed : Outcome::kWrong;
}
using Operation = std::function<Outcome(bool failing)>;

// The sweep of one operation in one way. op(failing) runs the operation and
// says what it got (it checks that itself, with nothing of the test
// framework while a failure is armed). A run that failed gives back every
// C++ block it took. op runs once with
// nothing armed before (first uses, such as the engine's fonts, stay) and
// once after, both done.
void SweepOneWay(const char* name, Way way, const Operation& op, const std::function<void()>& prepare,
                 long everyN) {
  SCOPED_TRACE(std::string(name) + (way == Way::kOnce ? " (one allocation fails)" : " (from N on)"));
  if (prepare) prepare();
  const long asked = gAsked.load();
  EXPECT_EQ(op(false), Outcome::kDone) << "without failure, first";
  const long size = std::max(1L, gAsked.load() - asked);
  const long dense = std::min(everyN, std::max(16L, kAllocations / size));
  long runs = 0, last = 0;
  for (long n = 0;; n = NextN(n, dense)) {
    if (prepare) prepare();
    EmptyEngineCaches();
    const long blocks = gLiveBlocks.load();
    gFailed.store(false);
    gPersistent.store(way == Way::kFromThenOn);
    gCountdown.store(n);
    const Outcome outcome = op(true);
    gCountdown.store(-1);
    ++runs;
    last = n;
    EXPECT_NE(outcome, Outcome::kWrong) << "allocation " << n << " gave a wrong result";
    if (outcome == Outcome::kFailed) {
      // (Fewer is fine: a failure may let go of what was made before.)
      EXPECT_LE(gLiveBlocks.load() - blocks, 0) << "blocks not given back after allocation " << n << " failed";
    }
    if (!gFailed.load()) break;
    ASSERT_LT(n, 1000000) << "never ran through";
  }
  if (last < dense)
    std::printf("[ sweep    ] %s%s: every N, 0 .. %ld\n", name, way == Way::kOnce ? "" : " from N on", last);
  else
    std::printf("[ sweep    ] %s%s: %ld runs, N = 0 .. %ld (every N to %ld, then steps of N/8)\n", name,
                way == Way::kOnce ? "" : " from N on", runs, last, dense);
  if (prepare) prepare();
  EXPECT_EQ(op(false), Outcome::kDone) << "without failure, after the sweep";
}

// prepare, when given, runs before each run of op, with nothing armed and
// outside the count of blocks (what op works on: a stroke to save, a file
// to replace).
enum class Ways { kBoth, kOnceOnly };
void Sweep(const char* name, const Operation& op, const std::function<void()>& prepare = nullptr,
           Ways ways = Ways::kBoth, long everyN = kEveryN) {
  SweepOneWay(name, Way::kOnce, op, prepare, everyN);
  if (ways == Ways::kBoth) SweepOneWay(name, Way::kFromThenOn, op, prepare, everyN);
}

std::string TextPdf() {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.content = tovtest::TextLine(72, 100, 792, 20, "The quick brown fox") +
                 tovtest::TextLine(72, 140, 792, 20, "jumps over the lazy dog");
  spec.pages = {page, page};
  return tovtest::MakePdf(spec);
}

const TovPoint kStroke[] = {{100, 300}, {150, 320}, {200, 300}, {250, 330}};
const StextRect kWholePage{0, 612, 0, 792};

// What a run gave, against what a run without failure gave: compared
// without allocating (the comparisons run while a failure is armed).
bool SameBytes(const uint8_t* bytes, size_t size, const std::vector<uint8_t>& wanted) {
  return bytes != nullptr && size == wanted.size() && std::memcmp(bytes, wanted.data(), size) == 0;
}
bool SameText(const tovchar_t* text, const std::u16string& wanted) {
  return text != nullptr && std::char_traits<char16_t>::length(text) == wanted.size() &&
         std::char_traits<char16_t>::compare(text, wanted.data(), wanted.size()) == 0;
}
// A bitmap's pixels (BGRA rows without gaps), or a grey one's rows.
std::vector<uint8_t> PixelsOf(ITovBitmap* bitmap) {
  const uint8_t* p = bitmap->GetPixels();
  return std::vector<uint8_t>(p, p + size_t(bitmap->GetWidth()) * size_t(bitmap->GetHeight()) * 4);
}
bool SamePixels(ITovBitmap* bitmap, const std::vector<uint8_t>& wanted) {
  return SameBytes(bitmap->GetPixels(), size_t(bitmap->GetWidth()) * size_t(bitmap->GetHeight()) * 4, wanted);
}
std::vector<uint8_t> PixelsOf(ITovGreyBitmap* grey) {
  const uint8_t* p = grey->GetPixels();
  return std::vector<uint8_t>(p, p + size_t(grey->GetStride()) * size_t(grey->GetHeight()));
}
bool SamePixels(ITovGreyBitmap* grey, const std::vector<uint8_t>& wanted) {
  return SameBytes(grey->GetPixels(), size_t(grey->GetStride()) * size_t(grey->GetHeight()), wanted);
}
// The text a page gives for the whole page, "" when it gives none.
// The files of folder, by name: each one's name and bytes.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    found.emplace_back(entry.path().filename().string(), tovtest::ReadFile(entry.path().string()));
  std::sort(found.begin(), found.end());
  return found;
}

// Removes every file of folder.
void EmptyFolder(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
}

std::u16string PageText(ITovPage* page) {
  std::vector<tovchar_t> text(4096);
  if (page->CopySelectionText(&kWholePage, text.data(), static_cast<int32_t>(text.size())) != 1) return u"";
  return std::u16string(text.data());
}

class AllocationFailure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tov::engine::RouteEngineAllocations(&kCountingEngineAllocator); }
  static void TearDownTestSuite() { tov::engine::RouteEngineAllocations(nullptr); }

  void SetUp() override {
    TovSetMessageCallback(Collect, nullptr);
    path_ = dir_.File("book.pdf");
    wide_ = U16(path_);
    tovtest::WriteFile(path_, TextPdf());
    ASSERT_EQ(TovGetModule()->OpenDocument(wide_.c_str(), &doc_.p), TOV_OK);
    page_.Reset(doc_->LoadPage(0));
    ASSERT_NE(page_.p, nullptr);
    manager_ = page_->GetAnnotManager();
  }
  void TearDown() override {
    gCountdown.store(-1);
    TovSetMessageCallback(nullptr, nullptr);
  }

  int32_t Count() { return manager_->GetAll(nullptr, 0); }
  // The page's annotations as a host tells them apart: each listed one's id
  // and record, in list order; each typed note's kind, rectangle and name;
  // and (through the notebook) how many the engine page holds, listed or
  // not, -1 when that could not be read. Run unarmed.
  struct Typed {
    int32_t kind;
    float rect[4];
    std::u16string name;
    std::u16string contents;
  };
  struct PageState {
    std::vector<std::pair<uint64_t, std::vector<uint32_t>>> notes;
    std::vector<Typed> typed;
    int32_t onPage = -1;
    // The same notes, where they were, names aside (a change names what it
    // writes anew).
    bool SameShapes(const PageState& o) const {
      if (notes != o.notes || onPage != o.onPage || typed.size() != o.typed.size()) return false;
      for (size_t i = 0; i < typed.size(); ++i)
        if (typed[i].kind != o.typed[i].kind || typed[i].contents != o.typed[i].contents ||
            std::memcmp(typed[i].rect, o.typed[i].rect, sizeof typed[i].rect) != 0)
          return false;
      return true;
    }
    bool operator==(const PageState& o) const {
      if (!SameShapes(o)) return false;
      for (size_t i = 0; i < typed.size(); ++i)
        if (typed[i].name != o.typed[i].name) return false;
      return true;
    }
  };
  PageState State(ITovPage* page = nullptr) {
    if (page == nullptr) page = page_.p;
    ITovAnnotManager* manager = page->GetAnnotManager();
    PageState state;
    std::vector<ITovAnnot*> all(static_cast<size_t>(manager->GetAll(nullptr, 0)));
    manager->GetAll(all.data(), static_cast<int32_t>(all.size()));
    for (ITovAnnot* annot : all) {
      std::vector<uint32_t> record(static_cast<size_t>(std::max(0, annot->Serialize(nullptr, 0))) / 4);
      annot->Serialize(record.data(), static_cast<uint32_t>(record.size() * 4));
      state.notes.emplace_back(manager->GetId(annot), std::move(record));
      annot->Release();
    }
    ITovNoteList* list = TovGetNotebook()->ListNotes(page);
    if (list != nullptr) {
      state.onPage = list->GetCount();
      for (int32_t i = 0; i < state.onPage; ++i) {
        TovNoteInfo info{};
        list->GetNote(i, &info);
        if (info.kind != TOV_NOTE_TEXT && info.kind != TOV_NOTE_FREE_TEXT) continue;
        const tovchar_t* name = list->GetNoteText(i, TOV_NOTE_FIELD_NAME);
        const tovchar_t* contents = list->GetNoteText(i, TOV_NOTE_FIELD_CONTENTS);
        state.typed.push_back(Typed{info.kind, {info.rect.left, info.rect.right, info.rect.top, info.rect.bottom},
                                    name != nullptr ? std::u16string(name) : std::u16string(),
                                    contents != nullptr ? std::u16string(contents) : std::u16string()});
      }
      list->Release();
    }
    return state;
  }

  // One change of a page, swept: what it gives with memory enough is found
  // first; then every run must give that (the same notes where they were,
  // names aside) or its failure value, no change handed out and the page
  // exactly as it was.
  struct Step {
    const char* name;
    std::function<void()> setup;  // before each run, with memory enough
    std::function<int32_t(ITovNoteChange**)> op;
    ITovPage* changed;  // the page it changes
    int32_t done;       // its result when it works
  };
  void SweepSteps(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      PageState before;
      const auto prepare = [&] {
        step.setup();
        before = State(step.changed);
      };
      prepare();
      PageState after;
      {
        Held<ITovNoteChange> change;
        ASSERT_EQ(step.op(&change.p), step.done) << step.name;
        after = State(step.changed);
        ASSERT_FALSE(after.SameShapes(before)) << step.name;
      }
      Sweep(
          step.name,
          [&](bool failing) -> Outcome {
            ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(1);
            const int32_t code = step.op(&change);
            return Unarmed([&] {
              const PageState now = State(step.changed);
              if (code != step.done) return Failed(failing, code == TOV_FAILED && change == nullptr && now == before);
              const bool right = now.SameShapes(after);
              if (change != nullptr) change->Release();
              return Done(right);
            });
          },
          prepare);
    }
  }
  // An undo (or redo) of change, on the page, as a step: it hands out no
  // change of its own.
  int32_t UndoOrRedo(ITovNoteChange* change, bool undo, ITovNoteChange** out) {
    *out = nullptr;
    if (change == nullptr) return TOV_FAILED;
    return undo ? change->Undo(page_.p) : change->Redo(page_.p);
  }
  // Takes the page's annotations after the first `keep` off it again.
  void KeepOnly(int32_t keep) {
    std::vector<ITovAnnot*> all(static_cast<size_t>(Count()));
    manager_->GetAll(all.data(), static_cast<int32_t>(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
      if (static_cast<int32_t>(i) >= keep) manager_->Remove(all[i]);
      all[i]->Release();
    }
  }

  TempDir dir_;
  std::string path_;
  std::u16string wide_;
  Held<ITovDocument> doc_;
  Held<ITovPage> page_;
  ITovAnnotManager* manager_ = nullptr;
};

TEST_F(AllocationFailure, OpeningAndLoadingGiveTheirFailureValues) {
  // A document opened is the whole one: its pages read as they do in a
  // document opened with memory enough (read with memory enough).
  const std::u16string second = Unarmed([&] {
    Held<ITovPage> page(doc_->LoadPage(1));
    return PageText(page.p);
  });
  ASSERT_FALSE(second.empty());
  const auto whole = [&](ITovDocument* doc) {
    return Unarmed([&] {
      if (doc->GetPageCount() != 2) return false;
      Held<ITovPage> page(doc->LoadPage(1));
      return page.p != nullptr && PageText(page.p) == second;
    });
  };
  Sweep("OpenDocument", [&](bool failing) -> Outcome {
    ITovDocument* doc = nullptr;
    const int32_t code = TovGetModule()->OpenDocument(wide_.c_str(), &doc);
    if (code != TOV_OK) return Failed(failing, code == TOV_FAILED && doc == nullptr);
    const bool right = whole(doc);
    doc->Release();
    return Done(right);
  });
  Sweep("TovOpenDocumentWithReason", [&](bool failing) -> Outcome {
    ITovDocument* doc = nullptr;
    const int32_t code = TovOpenDocumentWithReason(wide_.c_str(), &doc);
    if (code != TOV_OK) return Failed(failing, code == TOV_E_OPEN_FAILED && doc == nullptr);
    const bool right = whole(doc);
    doc->Release();
    return Done(right);
  });
  Sweep("ITovReader::OpenDocument", [&](bool failing) -> Outcome {
    ITovDocument* doc = nullptr;
    const int32_t code = TovGetReader()->OpenDocument(wide_.c_str(), u"", &doc);
    if (code != TOV_OK) return Failed(failing, code == TOV_E_OPEN_FAILED && doc == nullptr);
    const bool right = whole(doc);
    doc->Release();
    return Done(right);
  });
  Sweep("LoadPage", [&](bool failing) -> Outcome {
    ITovPage* page = doc_->LoadPage(1);
    if (page == nullptr) return Failed(failing, true);
    const bool right = page->GetPageIndex() == 1 && Unarmed([&] { return PageText(page) == second; });
    page->Release();
    return Done(right);
  });
}

// A bitmap drawn is the one drawn with memory enough, pixel for pixel (the
// engine goes on without a font or a glyph it could not load).
TEST_F(AllocationFailure, DrawingGivesABitmapOrNone) {
  std::vector<uint8_t> wanted;
  {
    Held<ITovBitmap> bitmap(page_->Render(1.0f, 1));
    ASSERT_NE(bitmap.p, nullptr);
    ASSERT_EQ(bitmap->GetWidth(), 612);
    ASSERT_EQ(bitmap->GetHeight(), 792);
    wanted = PixelsOf(bitmap.p);
  }
  Sweep("Render", [&](bool failing) -> Outcome {
    ITovBitmap* bitmap = page_->Render(1.0f, 1);
    if (bitmap == nullptr) return Failed(failing, true);
    const bool same = SamePixels(bitmap, wanted);
    bitmap->Release();
    return Done(same);
  });
  Held<ITovPageReader> reader(TovGetReader()->GetPageReader(page_.p));
  ASSERT_NE(reader.p, nullptr);
  {
    Held<ITovBitmap> bitmap(reader->RenderAll(0.5f, 1, 0));
    ASSERT_NE(bitmap.p, nullptr);
    wanted = PixelsOf(bitmap.p);
  }
  Sweep("RenderAll", [&](bool failing) -> Outcome {
    ITovBitmap* bitmap = reader->RenderAll(0.5f, 1, 0);
    if (bitmap == nullptr) return Failed(failing, true);
    const bool same = SamePixels(bitmap, wanted);
    bitmap->Release();
    return Done(same);
  });
  ITovEpaper* epaper = TovGetEpaper();
  ASSERT_NE(epaper, nullptr);
  {
    Held<ITovGreyBitmap> grey;
    ASSERT_EQ(epaper->RenderGrey(page_.p, 0.5f, nullptr, &grey.p), TOV_OK);
    ASSERT_EQ(grey->GetWidth(), 306);
    wanted = PixelsOf(grey.p);
  }
  Sweep("RenderGrey", [&](bool failing) -> Outcome {
    ITovGreyBitmap* grey = reinterpret_cast<ITovGreyBitmap*>(1);
    const int32_t code = epaper->RenderGrey(page_.p, 0.5f, nullptr, &grey);
    if (code != TOV_OK) return Failed(failing, code == TOV_FAILED && grey == nullptr);
    const bool same = SamePixels(grey, wanted);
    grey->Release();
    return Done(same);
  });
  StextRect content{};
  ASSERT_EQ(epaper->GetContentBox(page_.p, &content), TOV_DONE);
  ASSERT_TRUE(content.left > 60 && content.left < 80);
  Sweep("GetContentBox", [&](bool failing) -> Outcome {
    StextRect box{1, 1, 1, 1};
    const int32_t code = epaper->GetContentBox(page_.p, &box);
    if (code != TOV_DONE)
      return Failed(failing, code == TOV_FAILED && box.left == 0 && box.right == 0 && box.top == 0 && box.bottom == 0);
    return Done(std::memcmp(&box, &content, sizeof box) == 0);
  });
}

// Text read is the text read with memory enough, character for character,
// and a selection or a hit lies where it lies then.
TEST_F(AllocationFailure, TextGivesItsCharactersOrNothing) {
  const std::u16string wanted = PageText(page_.p);
  ASSERT_EQ(wanted.substr(0, 3), u"The");
  Sweep("CopySelectionText", [&](bool failing) -> Outcome {
    tovchar_t text[256] = {u'x', 0};
    if (page_->CopySelectionText(&kWholePage, text, 256) == 1) return Done(SameText(text, wanted));
    return Failed(failing, text[0] == u'x');
  });
  // What a structured text page reads of the whole page.
  const auto copied = [&](ITovStructuredTextPage* text) {
    std::vector<tovchar_t> out(256);
    const int32_t n = text->CopyText(&kWholePage, out.data(), static_cast<int32_t>(out.size()));
    return n > 0 ? std::u16string(out.data()) : std::u16string();
  };
  Held<ITovStructuredTextPage> text(page_->CreateStructuredTextPage());
  ASSERT_NE(text.p, nullptr);
  const std::u16string structured = copied(text.p);
  ASSERT_EQ(structured.substr(0, 3), u"The");
  Sweep("CreateStructuredTextPage", [&](bool failing) -> Outcome {
    ITovStructuredTextPage* made = page_->CreateStructuredTextPage();
    if (made == nullptr) return Failed(failing, true);
    const bool same = Unarmed([&] { return copied(made) == structured; });
    made->Release();
    return Done(same);
  });
  const TovPoint a{72, 95}, b{200, 95};
  std::vector<StextRect> selected;
  {
    Held<ITovStextQuadList> quads;
    ASSERT_EQ(text->SelectText(&a, &b, &quads.p, nullptr, 0), 1);
    for (int32_t i = 0; i < quads->GetCount(); ++i) selected.push_back(*quads->GetRectPtr(i));
    ASSERT_FALSE(selected.empty());
  }
  Sweep("SelectText", [&](bool failing) -> Outcome {
    ITovStextQuadList* quads = nullptr;
    ITovAnnotList* annots = nullptr;
    if (text->SelectText(&a, &b, &quads, &annots, 0) == 0) return Failed(failing, quads == nullptr);
    bool same = quads->GetCount() == static_cast<int32_t>(selected.size());
    for (int32_t i = 0; same && i < quads->GetCount(); ++i)
      same = std::memcmp(quads->GetRectPtr(i), &selected[size_t(i)], sizeof(StextRect)) == 0;
    quads->Release();
    if (annots != nullptr) annots->Release();
    return Done(same);
  });
  Sweep("CopyText", [&](bool failing) -> Outcome {
    tovchar_t out[256] = {};
    const int32_t n = text->CopyText(&kWholePage, out, 256);
    if (n > 0) return Done(SameText(out, structured));
    return Failed(failing, true);
  });
  Held<ITovPageReader> reader(TovGetReader()->GetPageReader(page_.p));
  ASSERT_NE(reader.p, nullptr);
  std::u16string loaded;
  {
    Held<ITovText> chars(reader->LoadText());
    ASSERT_NE(chars.p, nullptr);
    loaded = chars->GetChars();
    ASSERT_GT(loaded.size(), 10u);
    ASSERT_EQ(loaded[0], u'T');
  }
  Sweep("LoadText", [&](bool failing) -> Outcome {
    ITovText* chars = reader->LoadText();
    if (chars == nullptr) return Failed(failing, true);
    const bool same = SameText(chars->GetChars(), loaded);
    chars->Release();
    return Done(same);
  });
  TovQuad hit{};
  {
    Held<ITovSearchHits> hits(reader->Search(u"lazy"));
    ASSERT_NE(hits.p, nullptr);
    ASSERT_EQ(hits->GetHitCount(), 1);
    ASSERT_EQ(hits->GetQuadCount(0), 1);
    ASSERT_EQ(hits->GetQuad(0, 0, &hit), 1);
  }
  Sweep("Search", [&](bool failing) -> Outcome {
    ITovSearchHits* hits = reader->Search(u"lazy");
    if (hits == nullptr) return Failed(failing, true);
    TovQuad got{};
    const bool same = hits->GetHitCount() == 1 && hits->GetQuadCount(0) == 1 && hits->GetQuad(0, 0, &got) == 1 &&
                      std::memcmp(&got, &hit, sizeof got) == 0;
    hits->Release();
    return Done(same);
  });
}

TEST_F(AllocationFailure, ASaveLeavesTheOldFileOrWritesTheNewOne) {
  std::string before;
  // Something to write each time.
  const auto stroke = [&] {
    manager_->AddInk(kStroke, 4, nullptr, 1.0f);
    before = tovtest::ReadFile(path_);
  };
  // Whether the first page of the file, opened again, holds what the page
  // holds: every annotation's id and record, in order.
  const auto saved = [&] {
    Held<ITovDocument> doc;
    if (TovGetModule()->OpenDocument(wide_.c_str(), &doc.p) != TOV_OK) return false;
    Held<ITovPage> page(doc->LoadPage(0));
    return page.p != nullptr && State(page.p) == State();
  };
  Sweep(
      "Save",
      [&](bool failing) -> Outcome {
        const int32_t code = doc_->Save(nullptr);
        return Unarmed([&] {
          const std::string after = tovtest::ReadFile(path_);
          if (code != TOV_DONE) return Failed(failing, code == 0 && after == before);
          // The old file with the new strokes appended: the file has what
          // the page has.
          return Done(after.size() > before.size() && after.compare(0, before.size(), before) == 0 && saved());
        });
      },
      stroke);
}

TEST_F(AllocationFailure, AnAnnotationIsMadeWholeOrNotAtAll) {
  // Each run starts from a page without annotations, and one made is the
  // one made with memory enough: its id and its record (what it was made
  // with, its place) are the same.
  const auto bare = [&] { KeepOnly(0); };
  const auto made = [&](const std::function<void()>& make) {
    bare();
    make();
    const PageState state = State();
    bare();
    return state;
  };
  const PageState inked = made([&] { manager_->AddInk(kStroke, 4, nullptr, 2.0f); });
  ASSERT_EQ(inked.notes.size(), 1u);
  Sweep(
      "AddInk",
      [&](bool failing) -> Outcome {
        ITovInkAnnot* ink = manager_->AddInk(kStroke, 4, nullptr, 2.0f);
        const int32_t after = Count();
        if (ink == nullptr) return Failed(failing, after == 0);
        return Done(after == 1 && Unarmed([&] { return State() == inked; }));
      },
      bare);
  // The first change of a document just opened moves the page's objects
  // into the engine's newest section, a step that can fail half-way
  // (engine/xref_mend.h): the document still closes cleanly, and a stroke
  // made is whole.
  {
    Held<ITovDocument> fresh;
    Held<ITovPage> first;
    const auto reopen = [&] {
      first.Reset();
      fresh.Reset();
      if (TovGetModule()->OpenDocument(wide_.c_str(), &fresh.p) == TOV_OK) first.Reset(fresh->LoadPage(0));
    };
    reopen();
    ASSERT_NE(first.p, nullptr);
    first->GetAnnotManager()->AddInk(kStroke, 4, nullptr, 2.0f);
    const PageState inkedFresh = State(first.p);
    ASSERT_EQ(inkedFresh.notes.size(), 1u);
    Sweep(
        "AddInk on a document just opened",
        [&](bool failing) -> Outcome {
          if (first.p == nullptr) return Outcome::kWrong;
          ITovAnnotManager* annots = first->GetAnnotManager();
          ITovInkAnnot* ink = annots->AddInk(kStroke, 4, nullptr, 2.0f);
          const int32_t after = annots->GetAll(nullptr, 0);
          const bool same = ink != nullptr && Unarmed([&] { return State(first.p) == inkedFresh; });
          // (Closed here, so that what it kept is not counted as what the
          // stroke kept.)
          const auto close = [&] {
            first.Reset();
            fresh.Reset();
          };
          if (ink == nullptr) {
            Unarmed(close);
            return Failed(failing, after == 0);
          }
          Unarmed(close);
          return Done(after == 1 && same);
        },
        // Each run opens the document again, slow under the sanitizers;
        // there the first 32 N, where the move lies (about N = 15 to 22).
        reopen, Ways::kBoth, kSanitized ? 32 : kEveryN);
  }
  Held<ITovStructuredTextPage> text(page_->CreateStructuredTextPage());
  ASSERT_NE(text.p, nullptr);
  const TovPoint a{72, 95}, b{200, 95};
  Held<ITovStextQuadList> quads;
  ASSERT_EQ(text->SelectText(&a, &b, &quads.p, nullptr, 0), 1);
  using Mark = ITovStextAnnot* (ITovAnnotManager::*)(ITovStextQuadList*, const int32_t*, int32_t);
  const struct {
    const char* name;
    Mark mark;
  } marks[] = {{"AddHighlight", &ITovAnnotManager::AddHighlight},
               {"AddUnderline", &ITovAnnotManager::AddUnderline},
               {"AddStrikeOut", &ITovAnnotManager::AddStrikeOut}};
  for (const auto& m : marks) {
    const PageState marked = made([&] { (manager_->*m.mark)(quads.p, nullptr, 0); });
    ASSERT_EQ(marked.notes.size(), 1u) << m.name;
    Sweep(
        m.name,
        [&](bool failing) -> Outcome {
          ITovStextAnnot* mark = (manager_->*m.mark)(quads.p, nullptr, 0);
          const int32_t after = Count();
          if (mark == nullptr) return Failed(failing, after == 0);
          return Done(after == 1 && mark->GetQuadList() != nullptr && Unarmed([&] { return State() == marked; }));
        },
        bare);
  }
  // The record round trip: a record of each kind made again.
  KeepOnly(0);
  manager_->AddInk(kStroke, 4, nullptr, 2.0f);
  for (const auto& m : marks) (manager_->*m.mark)(quads.p, nullptr, 0);
  std::vector<std::vector<uint32_t>> records;
  {
    std::vector<ITovAnnot*> all(static_cast<size_t>(Count()));
    manager_->GetAll(all.data(), static_cast<int32_t>(all.size()));
    for (ITovAnnot* annot : all) {
      std::vector<uint32_t> record(static_cast<size_t>(annot->Serialize(nullptr, 0)) / 4);
      annot->Serialize(record.data(), static_cast<uint32_t>(record.size() * 4));
      records.push_back(record);
      annot->Release();
    }
  }
  ASSERT_EQ(records.size(), 4u);
  Held<ITovAnnot> first(manager_->GetFirst());
  ASSERT_NE(first.p, nullptr);
  Sweep("Serialize", [&](bool failing) -> Outcome {
    uint32_t buffer[256];
    const int32_t size = first->Serialize(buffer, sizeof buffer);
    if (size <= 0) return Failed(failing, true);
    return Done(size_t(size) == records[0].size() * 4 && std::memcmp(buffer, records[0].data(), size_t(size)) == 0);
  });
  first.Reset();
  for (const std::vector<uint32_t>& record : records) {
    const PageState remade =
        made([&] { manager_->CreateFromRecord(record.data(), static_cast<int32_t>(record.size() * 4)); });
    ASSERT_EQ(remade.notes.size(), 1u);
    EXPECT_EQ(remade.notes[0].second, record);
    Sweep(
        "CreateFromRecord",
        [&](bool failing) -> Outcome {
          ITovAnnot* annot = manager_->CreateFromRecord(record.data(), static_cast<int32_t>(record.size() * 4));
          const int32_t after = Count();
          if (annot == nullptr) return Failed(failing, after == 0);
          return Done(after == 1 && Unarmed([&] { return State() == remade; }));
        },
        bare);
  }
  KeepOnly(0);
  manager_->AddInk(kStroke, 4, nullptr, 2.0f);
  Sweep("HitTestInk", [&](bool failing) -> Outcome {
    const TovPoint across[] = {{150, 280}, {150, 340}};
    ITovAnnot* hits[4] = {};
    const int32_t n = manager_->HitTestInk(across, 2, hits, 4);
    for (int32_t i = 0; i < n; ++i) hits[i]->Release();
    return n == 1 ? Outcome::kDone : Failed(failing, n == 0);
  });
}

TEST_F(AllocationFailure, TheNotebookChangesAllOrNothing) {
  ITovNotebook* notebook = TovGetNotebook();
  ASSERT_NE(notebook, nullptr);
  // How many annotations the file's page holds (listed or not).
  const auto notes = [&] {
    ITovNoteList* list = notebook->ListNotes(page_.p);
    const int32_t n = list != nullptr ? list->GetCount() : -1;
    if (list != nullptr) list->Release();
    return n;
  };
  // Each run starts from a page with one stroke and nothing else.
  ITovInkAnnot* ink = nullptr;  // borrowed from the manager
  const auto stroke = [&] {
    while (notes() > 0 && notebook->RemoveNote(page_.p, 0) == TOV_DONE) {
    }
    ink = manager_->AddInk(kStroke, 4, nullptr, 2.0f);
  };
  Sweep("SetAuthor", [&](bool failing) -> Outcome {
    const int32_t code = notebook->SetAuthor(u"Ann");
    return code == TOV_DONE ? Outcome::kDone : Failed(failing, code == TOV_FAILED);
  });
  Sweep(
      "AddHighlighter",
      [&](bool failing) -> Outcome {
        ITovNoteChange* change = nullptr;
        const int32_t code = notebook->AddHighlighter(page_.p, kStroke, 4, nullptr, 8.0f, &change);
        const int32_t after = Count();
        if (code != TOV_DONE) return Failed(failing, code == TOV_FAILED && after == 1 && change == nullptr);
        const bool one = change != nullptr && change->GetAddedCount() == 1 && after == 2;
        if (change != nullptr) change->Release();
        return Done(one);
      },
      stroke);
  Sweep(
      "ListNotes",
      [&](bool failing) -> Outcome {
        ITovNoteList* list = notebook->ListNotes(page_.p);
        if (list == nullptr) return Failed(failing, true);
        const bool all = list->GetCount() == 1;
        list->Release();
        return Done(all);
      },
      stroke);
  Sweep(
      "TrackAdded, Undo and Redo",
      [&](bool failing) -> Outcome {
        if (ink == nullptr) return Outcome::kWrong;
        ITovNoteChange* change = nullptr;
        const int32_t tracked = notebook->TrackAdded(page_.p, ink, &change);
        if (tracked != TOV_DONE) return Failed(failing, tracked == TOV_FAILED && change == nullptr);
        const int32_t undone = change->Undo(page_.p);
        const int32_t afterUndo = Count();
        // Undo and Redo each change everything or nothing.
        Outcome outcome =
            undone == TOV_DONE ? Done(afterUndo == 0) : Failed(failing, undone == TOV_FAILED && afterUndo == 1);
        if (undone == TOV_DONE) {
          const int32_t redone = change->Redo(page_.p);
          const int32_t afterRedo = Count();
          outcome = redone == TOV_DONE ? Done(afterRedo == 1)
                                       : Failed(failing, redone == TOV_FAILED && afterRedo == 0);
        }
        change->Release();
        return outcome;
      },
      stroke);
  Sweep(
      "RemoveTracked",
      [&](bool failing) -> Outcome {
        if (ink == nullptr) return Outcome::kWrong;
        ITovNoteChange* change = nullptr;
        const int32_t code = notebook->RemoveTracked(page_.p, ink, &change);
        const int32_t after = Count();
        if (change != nullptr) change->Release();
        if (code != TOV_DONE) return Failed(failing, code == TOV_FAILED && after == 1);
        return Done(after == 0);
      },
      stroke);
  Sweep(
      "RemoveNote",
      [&](bool failing) -> Outcome {
        const int32_t code = notebook->RemoveNote(page_.p, 0);
        const int32_t after = Count();
        if (code != TOV_DONE) return Failed(failing, code == TOV_FAILED && after == 1);
        return Done(after == 0);
      },
      stroke);
}

// A partial erase, its undo and its redo: each gives the page the survivors
// or leaves it exactly as it was (every record and id, nothing more on the
// engine page), and a change handed out works.
TEST_F(AllocationFailure, APartialEraseIsWholeOrNotAtAll) {
  ITovNotebook* notebook = TovGetNotebook();
  ASSERT_NE(notebook, nullptr);
  const TovPoint missed[] = {{100, 500}, {250, 500}};
  const TovPoint across[] = {{150, 280}, {150, 340}};
  const auto erase = [&](ITovNoteChange** change) { return notebook->EraseStrokes(page_.p, across, 2, 4.0f, change); };
  // Two strokes; the eraser cuts the first in two.
  const auto two = [&] {
    KeepOnly(0);
    manager_->AddInk(kStroke, 4, nullptr, 2.0f);
    manager_->AddInk(missed, 2, nullptr, 2.0f);
  };
  two();
  const PageState whole = State();
  PageState cut;
  {
    Held<ITovNoteChange> change;
    ASSERT_EQ(erase(&change.p), 1);
    cut = State();
  }
  // The stroke missed stays first; what is left of the other comes after
  // it, one annotation of two paths.
  ASSERT_EQ(whole.notes.size(), 2u);
  ASSERT_EQ(cut.notes.size(), 2u);
  EXPECT_EQ(cut.notes[0], whole.notes[1]);
  EXPECT_EQ(cut.notes[1].second[2], 2u);
  EXPECT_EQ(cut.onPage, 2);

  // One that worked: the change names one removed and one added, and its
  // undo gives the page back.
  const auto handedOut = [&](ITovNoteChange* change) {
    return Unarmed([&] {
      const bool told = change != nullptr && change->GetRemovedCount() == 1 && change->GetAddedCount() == 1 &&
                        change->GetRemovedId(0) == whole.notes[0].first && change->GetAddedId(0) == cut.notes[1].first;
      const bool undone = told && change->Undo(page_.p) == TOV_DONE && State().notes.size() == 2 &&
                          change->Redo(page_.p) == TOV_DONE && State() == cut;
      return told && undone;
    });
  };
  Sweep(
      "EraseStrokes",
      [&](bool failing) -> Outcome {
        ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(1);
        const int32_t code = erase(&change);
        const PageState now = Unarmed([&] { return State(); });
        if (code != 1) return Failed(failing, code == TOV_FAILED && change == nullptr && now == whole);
        const bool right = now == cut && handedOut(change);
        Unarmed([&] { change->Release(); });
        return Done(right);
      },
      two);
  // Undo and redo of one made with memory enough.
  Held<ITovNoteChange> change;
  const auto erased = [&] {
    change.Reset();
    two();
    erase(&change.p);
  };
  const struct {
    const char* name;
    bool undo;
    const PageState& from;
    const PageState& to;
  } steps[] = {{"EraseStrokes' Undo", true, cut, whole}, {"EraseStrokes' Redo", false, whole, cut}};
  for (const auto& step : steps) {
    Sweep(
        step.name,
        [&](bool failing) -> Outcome {
          if (change.p == nullptr) return Outcome::kWrong;
          const int32_t code = step.undo ? change->Undo(page_.p) : change->Redo(page_.p);
          return Unarmed([&] {
            const PageState now = State();
            // Ids are the content's: a stroke written again has its old id.
            std::vector<uint64_t> ids, wanted;
            for (const auto& note : now.notes) ids.push_back(note.first);
            for (const auto& note : (code == TOV_DONE ? step.to : step.from).notes) wanted.push_back(note.first);
            std::sort(ids.begin(), ids.end());
            std::sort(wanted.begin(), wanted.end());
            const bool same = ids == wanted && now.onPage == static_cast<int32_t>(wanted.size());
            if (code != TOV_DONE) return Failed(failing, code == TOV_FAILED && same && change->IsUndone() == (step.undo ? 0 : 1));
            return Done(same && change->IsUndone() == (step.undo ? 1 : 0));
          });
        },
        [&] {
          erased();
          if (!step.undo) change->Undo(page_.p);
        });
  }
  change.Reset();
}

// The lasso: a selection holds everything inside or the select fails, and
// each operation on it (and an undo of one) changes the page wholly or
// leaves it exactly as it was.
TEST_F(AllocationFailure, TheLassoSelectsAndChangesAllOrNothing) {
  ITovNotebook* notebook = TovGetNotebook();
  ITovTypedNotes* typed = TovGetTypedNotes();
  ASSERT_NE(notebook, nullptr);
  ASSERT_NE(typed, nullptr);
  Held<ITovPage> other(doc_->LoadPage(1));
  ASSERT_NE(other.p, nullptr);
  const TovPoint lasso[] = {{50, 250}, {450, 250}, {450, 450}, {50, 450}};
  // Empties a page of every note (typed ones with their pop-ups).
  const auto clear = [&](ITovPage* page) {
    for (;;) {
      ITovNoteList* list = notebook->ListNotes(page);
      const int32_t n = list != nullptr ? list->GetCount() : 0;
      if (list != nullptr) list->Release();
      if (n == 0 || notebook->RemoveNote(page, 0) != TOV_DONE) return;
    }
  };
  // A stroke and a sticky note inside the lasso, and a selection of both.
  Held<ITovNoteSelection> selection;
  Held<ITovNoteChange> made;  // what the setup of a step made
  const auto inside = [&] {
    selection.Reset();
    made.Reset();
    clear(page_.p);
    clear(other.p);
    manager_->AddInk(kStroke, 4, nullptr, 2.0f);
    typed->AddStickyNote(page_.p, TovPoint{300, 400}, u"Call Ada", nullptr, nullptr, nullptr);
  };
  const auto selected = [&] {
    inside();
    TovSelectNotes(page_.p, lasso, 4, &selection.p);
  };
  selected();
  ASSERT_NE(selection.p, nullptr);
  ASSERT_EQ(selection->GetCount(), 2);
  Sweep(
      "TovSelectNotes",
      [&](bool failing) -> Outcome {
        ITovNoteSelection* got = reinterpret_cast<ITovNoteSelection*>(1);
        const int32_t code = TovSelectNotes(page_.p, lasso, 4, &got);
        if (code != 2) return Failed(failing, code == TOV_FAILED && got == nullptr);
        const bool both = got->GetCount() == 2 && got->GetId(0) != 0 && got->GetId(1) == 0;
        got->Release();
        return Done(both);
      },
      inside);

  const int32_t red[] = {255, 0, 0};
  // Each run selects both again first.
  const auto step = [&](const char* name, std::function<int32_t(ITovNoteChange**)> op, int32_t done,
                        std::function<void()> then = nullptr, ITovPage* changed = nullptr) {
    return Step{name,
                [&, then] {
                  selected();
                  if (then) then();
                },
                std::move(op), changed != nullptr ? changed : page_.p, done};
  };
  SweepSteps({
      step("ITovNoteSelection::Move", [&](ITovNoteChange** c) { return selection->Move(page_.p, 10, 5, c); }, 2),
      step("ITovNoteSelection::Scale", [&](ITovNoteChange** c) { return selection->Scale(page_.p, 1.5f, 200, 350, c); },
           2),
      step("ITovNoteSelection::SetColor", [&](ITovNoteChange** c) { return selection->SetColor(page_.p, red, 3, c); },
           2),
      step("ITovNoteSelection::SetWidth", [&](ITovNoteChange** c) { return selection->SetWidth(page_.p, 4.0f, c); }, 1),
      step("ITovNoteSelection::Delete", [&](ITovNoteChange** c) { return selection->Delete(page_.p, c); }, 2),
      step("ITovNoteSelection::CopyTo", [&](ITovNoteChange** c) { return selection->CopyTo(page_.p, other.p, c); }, 2,
           nullptr, other.p),
      step("Undo of a lasso move", [&](ITovNoteChange** c) { return UndoOrRedo(made.p, true, c); }, TOV_DONE,
           [&] { selection->Move(page_.p, 10, 5, &made.p); }),
      step("Redo of a lasso move", [&](ITovNoteChange** c) { return UndoOrRedo(made.p, false, c); }, TOV_DONE,
           [&] {
             selection->Move(page_.p, 10, 5, &made.p);
             if (made.p != nullptr) made->Undo(page_.p);
           }),
  });
  selection.Reset();
  made.Reset();
}

// The typed notes: each edit, and an undo of one, changes the page wholly or
// leaves it exactly as it was.
TEST_F(AllocationFailure, ATypedNoteChangesWholeOrNotAtAll) {
  ITovNotebook* notebook = TovGetNotebook();
  ITovTypedNotes* typed = TovGetTypedNotes();
  ASSERT_NE(notebook, nullptr);
  ASSERT_NE(typed, nullptr);
  // A sticky note (ListNotes' 0; its pop-up is not listed) and a text box
  // (1), and nothing else.
  const StextRect box{100, 300, 500, 560};
  Held<ITovNoteChange> made;  // what the setup of a step made
  const auto two = [&] {
    made.Reset();
    for (;;) {
      ITovNoteList* list = notebook->ListNotes(page_.p);
      const int32_t n = list != nullptr ? list->GetCount() : 0;
      if (list != nullptr) list->Release();
      if (n == 0 || notebook->RemoveNote(page_.p, 0) != TOV_DONE) break;
    }
    typed->AddStickyNote(page_.p, TovPoint{300, 400}, u"Call Ada", nullptr, nullptr, nullptr);
    typed->AddTextBox(page_.p, &box, u"Milk, eggs", nullptr, nullptr);
  };
  const StextRect another{320, 560, 100, 160};
  const auto step = [&](const char* name, std::function<int32_t(ITovNoteChange**)> op,
                        std::function<void()> then = nullptr) {
    return Step{name,
                [&, then] {
                  two();
                  if (then) then();
                },
                std::move(op), page_.p, TOV_DONE};
  };
  SweepSteps({
      step("AddStickyNote",
           [&](ITovNoteChange** c) { return typed->AddStickyNote(page_.p, TovPoint{72, 72}, u"Hi", "Key", nullptr, c); }),
      step("AddTextBox", [&](ITovNoteChange** c) { return typed->AddTextBox(page_.p, &another, u"Box", nullptr, c); }),
      step("SetContents", [&](ITovNoteChange** c) { return typed->SetContents(page_.p, 1, u"Bread", c); }),
      step("MoveNote", [&](ITovNoteChange** c) { return typed->MoveNote(page_.p, 0, 10, 5, c); }),
      step("ITovTypedNotes::RemoveNote", [&](ITovNoteChange** c) { return typed->RemoveNote(page_.p, 1, c); }),
      step("ITovTypedNotes::RemoveNote of a sticky note",
           [&](ITovNoteChange** c) { return typed->RemoveNote(page_.p, 0, c); }),
      step("ITovNotebook::RemoveNote of a sticky note",
           [&](ITovNoteChange** c) {
             *c = nullptr;
             return notebook->RemoveNote(page_.p, 0);
           }),
      step("Undo of MoveNote", [&](ITovNoteChange** c) { return UndoOrRedo(made.p, true, c); },
           [&] { typed->MoveNote(page_.p, 0, 10, 5, &made.p); }),
      step("Redo of MoveNote", [&](ITovNoteChange** c) { return UndoOrRedo(made.p, false, c); },
           [&] {
             typed->MoveNote(page_.p, 0, 10, 5, &made.p);
             if (made.p != nullptr) made->Undo(page_.p);
           }),
  });
  made.Reset();

  // Another program's note without a name: an edit that fails leaves it
  // without one (it is replaced as it is, not named first).
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.annots = {"<< /Type /Annot /Subtype /Text /Rect [400 100 420 120] /Contents (From elsewhere) >>"};
  spec.pages = {page};
  const std::string foreign = dir_.File("foreign.pdf");
  tovtest::WriteFile(foreign, tovtest::MakePdf(spec));
  const std::u16string wide = U16(foreign);
  Held<ITovNoteSelection> selection;
  const TovPoint lasso[] = {{380, 650}, {440, 650}, {440, 710}, {380, 710}};
  // Each run opens the file again and selects the note.
  const auto reopened = [&] {
    selection.Reset();
    page_.Reset();
    doc_.Reset();
    if (TovGetModule()->OpenDocument(wide.c_str(), &doc_.p) != TOV_OK) return;
    page_.Reset(doc_->LoadPage(0));
    if (page_.p == nullptr) return;
    manager_ = page_->GetAnnotManager();
    TovSelectNotes(page_.p, lasso, 4, &selection.p);
  };
  reopened();
  ASSERT_NE(selection.p, nullptr);
  ASSERT_EQ(selection->GetCount(), 1);
  ASSERT_EQ(State().typed.size(), 1u);
  ASSERT_EQ(State().typed[0].name, u"");
  const auto foreignStep = [&](const char* name, std::function<int32_t(ITovNoteChange**)> op) {
    return Step{name, reopened, std::move(op), nullptr, TOV_DONE};
  };
  std::vector<Step> steps = {
      foreignStep("MoveNote of another program's note",
                  [&](ITovNoteChange** c) { return typed->MoveNote(page_.p, 0, 10, 5, c); }),
      foreignStep("SetContents of another program's note",
                  [&](ITovNoteChange** c) { return typed->SetContents(page_.p, 0, u"Here", c); }),
      Step{"ITovNoteSelection::Move of another program's note", reopened,
           [&](ITovNoteChange** c) { return selection->Move(page_.p, 10, 5, c); }, nullptr, 1},
  };
  for (Step& step : steps) step.changed = nullptr;  // page_, as it is at each run
  SweepSteps(steps);
  selection.Reset();
}

// Pictures to PDF writes the whole file or none (and no temporary file stays
// beside it), and gives back every block it took, the engine's included.
TEST_F(AllocationFailure, PicturesToPdfWritesTheWholeFileOrNone) {
  const std::string pictures = dir_.File("pictures");
  std::filesystem::create_directory(pictures);
  tovtest::WriteJpeg(pictures + "/a.jpg", 40, 30, 0x3366cc);
  tovtest::WritePng(pictures + "/b.png", 30, 40, 0xcc6633);
  const std::string outFolder = dir_.File("out");
  std::filesystem::create_directory(outFolder);
  const std::string output = outFolder + "/made.pdf";
  const std::u16string wideOutput = U16(output);
  const auto clear = [&] {
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
  };
  // The pages of the file written, 0 for none; -1 for anything beside it.
  const auto written = [&]() -> int32_t {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(outFolder)) {
      (void)entry;
      ++entries;
    }
    if (entries == 0) return 0;
    if (entries > 1 || !std::filesystem::exists(output)) return -1;
    Held<ITovDocument> doc;
    if (TovGetModule()->OpenDocument(wideOutput.c_str(), &doc.p) != TOV_OK) return -1;
    return doc->GetPageCount();
  };
  const std::u16string wideFolder = U16(pictures);
  // The file a run without failure writes (the writer writes the same bytes
  // each time).
  TovCreatePdf(wideFolder.c_str(), wideOutput.c_str());
  ASSERT_EQ(written(), 2);
  const std::string whole = tovtest::ReadFile(output);
  Sweep(
      "TovCreatePdf",
      [&](bool failing) -> Outcome {
        const long engineBlocks = gEngineBlocks.load();
        TovCreatePdf(wideFolder.c_str(), wideOutput.c_str());
        // Its engine context is its own: every block is back.
        const bool allBack = gEngineBlocks.load() == engineBlocks;
        const int32_t pages = Unarmed(written);
        if (pages == 0) return Failed(failing, allBack);
        return Done(pages == 2 && allBack && Unarmed([&] { return tovtest::ReadFile(output) == whole; }));
      },
      clear, Ways::kBoth, kEveryNPlain);
}

// Pictures to PDF from a list of files: every N gives the pages or the
// out-of-memory result, the file at the path is the one that was there or
// the whole new one (never a part, never a temporary file beside it), and
// the call gives back every block it took, the engine's included (its
// context is the call's own).
TEST_F(AllocationFailure, PicturesFromAListWriteTheWholeFileOrLeaveTheOld) {
  const std::string pictures = dir_.File("pictures");
  std::filesystem::create_directory(pictures);
  tovtest::WriteJpeg(pictures + "/a.jpg", 40, 30, 0x3366cc);
  tovtest::WritePng(pictures + "/b.png", 30, 40, 0xcc6633);
  const std::u16string jpeg = U16(pictures + "/a.jpg");
  const std::u16string missing = U16(pictures + "/none.jpg");
  const std::u16string png = U16(pictures + "/b.png");
  const tovchar_t* const files[] = {jpeg.c_str(), missing.c_str(), png.c_str()};
  const std::string outFolder = dir_.File("out");
  std::filesystem::create_directory(outFolder);
  const std::string output = outFolder + "/made.pdf";
  const std::u16string wideOutput = U16(output);
  const auto make = [&](int32_t* pageOfFile) {
    return TovCreatePdfFromFiles(files, 3, wideOutput.c_str(), TOV_PICTURES_AT_RESOLUTION, pageOfFile);
  };
  // The whole new file, as a run without failures writes it (the writer
  // writes the same bytes each time; what other programs read of it is
  // create_pdf_from_files_test's).
  ASSERT_EQ(make(nullptr), 2);
  const std::string whole = tovtest::ReadFile(output);
  {
    Held<ITovDocument> doc;
    ASSERT_EQ(TovGetModule()->OpenDocument(wideOutput.c_str(), &doc.p), TOV_OK);
    EXPECT_EQ(doc->GetPageCount(), 2);
  }
  // The file each run replaces: another PDF (the book of the fixture).
  const std::string old = tovtest::ReadFile(path_);
  const auto putOld = [&] { tovtest::WriteFile(output, old); };
  // What the folder holds: 1 the old file alone, 2 the whole new one alone,
  // 0 anything else.
  const auto written = [&]() -> int {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(outFolder)) {
      (void)entry;
      ++entries;
    }
    if (entries != 1) return 0;
    const std::string now = tovtest::ReadFile(output);
    return now == old ? 1 : now == whole ? 2 : 0;
  };
  Sweep(
      "TovCreatePdfFromFiles",
      [&](bool failing) -> Outcome {
        int32_t pageOfFile[3] = {-1, -1, -1};
        const long engineBlocks = gEngineBlocks.load();
        const int32_t pages = make(pageOfFile);
        const bool allBack = gEngineBlocks.load() == engineBlocks;
        const int state = Unarmed(written);
        const bool noPages = pageOfFile[0] == 0 && pageOfFile[1] == 0 && pageOfFile[2] == 0;
        if (pages == TOV_E_OUT_OF_MEMORY) return Failed(failing, state == 1 && noPages && allBack);
        const bool numbered = pageOfFile[0] == 1 && pageOfFile[1] == 0 && pageOfFile[2] == 2;
        return Done(pages == 2 && state == 2 && numbered && allBack);
      },
      putOld, Ways::kBoth, kEveryNPlain);
}

// The flattened copy is the whole copy or none: a run gives the copy a run
// without failure gives, byte for byte (checked once by mutool: no
// annotation left, the stroke drawn in the page), or a failure that leaves
// the older file at the output's name and nothing beside it; every engine
// block is back when the call returns. Neither the note nor the form field
// beside it has an appearance of its own: the engine makes the note's while
// memory runs out, and one for the field to draw it with (an out-of-memory
// error it catches there used to leave the note out of a copy reported as
// made). (Every N to 400 in the plain build, sampled under the sanitizers.)
TEST_F(AllocationFailure, AFlattenedCopyIsWholeOrNone) {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.content = tovtest::TextLine(72, 100, 792, 20, "The quick brown fox");
  spec.pages = {page, page};
  spec.pages[0].annots = {
      "<< /Type /Annot /Subtype /Ink /Rect [90 290 260 340] /C [0 0 1] /BS << /W 4 >> "
      "/InkList [[100 300 150 320 200 300 250 330]] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /Rect [100 500 300 530] >>"};
  const std::string book = dir_.File("noted.pdf");
  tovtest::WriteFile(book, tovtest::MakePdf(spec));
  const std::string outFolder = dir_.File("flat");
  std::filesystem::create_directory(outFolder);
  const std::string output = outFolder + "/copy.pdf";
  const std::u16string wideBook = U16(book), wideOutput = U16(output);
  const std::string older = "an older file";
  const auto restore = [&] { tovtest::WriteFile(output, older); };
  // The copy a run without failure writes.
  restore();
  ASSERT_EQ(TovWriteFlattenedCopy(wideBook.c_str(), wideOutput.c_str()), 1);
  const std::string whole = tovtest::ReadFile(output);
  const std::string shown = tovtest::MutoolRun(
      "var d = new Document(scriptArgs[0]); var n = 0, w = 0;"
      "for (var i = 0; i < d.countPages(); ++i) {"
      "  n += d.loadPage(i).getAnnotations().length; w += d.loadPage(i).getWidgets().length; }"
      "print(n + ' ' + w);",
      {output});
  EXPECT_EQ(shown, "0 1\n");  // the note is gone, the field stays
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(output)), 0);
  const tovtest::RgbImage drawn = tovtest::RenderWithMutool(output, 0, 1.0f);
  ASSERT_TRUE(drawn.ok());
  const unsigned char* ink = drawn.at(150, 792 - 320);  // on the stroke: blue
  EXPECT_TRUE(ink[2] > 128 && ink[0] < 128) << int(ink[0]) << " " << int(ink[1]) << " " << int(ink[2]);
  // What the output's folder holds: "whole", "older", or "other" (a file
  // beside it, or different bytes).
  const auto left = [&]() -> std::string {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(outFolder)) {
      (void)entry;
      ++entries;
    }
    const std::string now = tovtest::ReadFile(output);
    if (entries != 1) return "other";
    return now == whole ? "whole" : now == older ? "older" : "other";
  };
  Sweep(
      "TovWriteFlattenedCopy",
      [&](bool failing) -> Outcome {
        const long engineBlocks = gEngineBlocks.load();
        const int32_t code = TovWriteFlattenedCopy(wideBook.c_str(), wideOutput.c_str());
        // Its engine context is its own: every block is back.
        const bool allBack = gEngineBlocks.load() == engineBlocks;
        const std::string now = Unarmed(left);
        if (code == 1) return Done(now == "whole" && allBack);
        return Failed(failing, code == TOV_FAILED && now == "older" && allBack);
      },
      restore);
}

// The background page images: each image a run writes is the one a run
// without failure writes, byte for byte, and a page the engine ran short on
// gets none (a later run draws it). Each run starts the export on the
// book and waits for its end; the failure may fall on the run's worker or
// its helpers as well. (Each run a few milliseconds: every N to 48, 16
// under the sanitizers, then steps of N/8, the one way.)
TEST_F(AllocationFailure, PageImagesAreWholeOrNotWritten) {
  const std::string folder = dir_.File("images");
  std::filesystem::create_directory(folder);
  const std::u16string prefix = U16(folder + "/p");
  struct Ended {
    std::atomic<bool> ended{false};
    static void TOVPDF_CALL Callback(int32_t page, void* data) {
      if (page < 0) static_cast<Ended*>(data)->ended.store(true);
    }
  };
  // One run, waited for (without allocating: a failure may be armed): 1
  // when it ended, 0 when it was not started, -1 when it never ended.
  const auto run = [&]() -> int {
    Ended ended;
    if (doc_->StartPageImageExport(&Ended::Callback, &ended, prefix.c_str()) != 1) return 0;
    for (int i = 0; i < 10000 && !ended.ended.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ended.ended.load() ? 1 : -1;
  };
  // The images in the folder, by name.
  const auto images = [&] { return FolderFiles(folder); };
  const auto clear = [&] { EmptyFolder(folder); };
  // Each run starts with the document's record of images as a whole run
  // leaves it (an entry for each page, which a run without its image gives
  // back), and no image on the disk.
  const auto fresh = [&] {
    clear();
    run();
    clear();
  };
  ASSERT_EQ(run(), 1);
  const auto whole = images();
  ASSERT_EQ(whole.size(), 2u);
  clear();
  Sweep(
      "Page images",
      [&](bool failing) -> Outcome {
        const int ran = run();
        if (ran < 0) return Outcome::kWrong;
        return Unarmed([&] {
          if (ran == 0) return Failed(failing, images().empty());
          const auto now = images();
          size_t same = 0;
          for (const auto& image : now)
            for (const auto& wanted : whole)
              if (image == wanted) ++same;
          if (same != now.size()) return Outcome::kWrong;  // an image not as it should be
          return now.size() == whole.size() ? Outcome::kDone : Failed(failing, true);
        });
      },
      fresh, Ways::kOnceOnly, kSanitized ? 16 : 48);
}

// The notes' summary is the one read with memory enough (its JSON byte for
// byte: texts under the marks, boxes, names) or TOV_FAILED, and each picture
// of a note written is the one a run without failure writes.
TEST_F(AllocationFailure, ASummaryIsWholeOrFails) {
  manager_->AddInk(kStroke, 4, nullptr, 2.0f);
  {
    Held<ITovStructuredTextPage> text(page_->CreateStructuredTextPage());
    ASSERT_NE(text.p, nullptr);
    const TovPoint a{72, 95}, b{200, 95};
    Held<ITovStextQuadList> quads;
    ASSERT_EQ(text->SelectText(&a, &b, &quads.p, nullptr, 0), 1);
    ASSERT_NE(manager_->AddHighlight(quads.p, nullptr, 0), nullptr);
  }
  const std::string folder = dir_.File("crops");
  std::filesystem::create_directory(folder);
  const std::u16string wideFolder = U16(folder);
  const TovSummaryOptions options = {sizeof options, 0, wideFolder.c_str(), 1.0f};
  const auto pictures = [&] { return FolderFiles(folder); };
  const auto clear = [&] { EmptyFolder(folder); };
  const auto json = [](ITovNoteSummary* summary) {
    std::string out(static_cast<size_t>(std::max(0, summary->Write(TOV_SUMMARY_JSON, nullptr, 0))), '\0');
    if (summary->Write(TOV_SUMMARY_JSON, out.data(), static_cast<int32_t>(out.size())) < 0) out.clear();
    return out;
  };
  std::string wanted;
  {
    Held<ITovNoteSummary> summary;
    ASSERT_EQ(TovLoadNoteSummary(doc_.p, &options, &summary.p), TOV_DONE);
    wanted = json(summary.p);
    ASSERT_NE(wanted.find("quick"), std::string::npos);
  }
  const auto whole = pictures();
  ASSERT_EQ(whole.size(), 1u);  // the stroke's
  clear();
  Sweep(
      "TovLoadNoteSummary",
      [&](bool failing) -> Outcome {
        ITovNoteSummary* summary = reinterpret_cast<ITovNoteSummary*>(1);
        const int32_t code = TovLoadNoteSummary(doc_.p, &options, &summary);
        return Unarmed([&] {
          const auto now = pictures();
          for (const auto& picture : now)
            if (std::find(whole.begin(), whole.end(), picture) == whole.end()) return Outcome::kWrong;
          if (code != TOV_DONE) return Failed(failing, code == TOV_FAILED && summary == nullptr);
          const bool same = json(summary) == wanted && now == whole;
          summary->Release();
          return Done(same);
        });
      },
      clear);
}

// A page edit changes the page tree and the labels all together or not at
// all: after a failure the document's pages are the ones it had, in their
// order, the next edit works, and the document closes cleanly (the first
// change of a tree node or of the catalog moves it into the engine's newest
// section, a step that can fail half-way: engine/xref_mend.h).
TEST_F(AllocationFailure, APageEditChangesTheTreeWholeOrNotAtAll) {
  page_.Reset();
  doc_.Reset();
  tovtest::DocSpec spec;
  for (const char* text : {"Alpha", "Bravo", "Charlie"}) {
    tovtest::PageSpec page;
    page.content = tovtest::TextLine(72, 100, 792, 20, text);
    spec.pages.push_back(page);
  }
  spec.catalogExtra = [](tovtest::PdfBuilder&) { return std::string("/PageLabels << /Nums [0 << /S /D >>] >>"); };
  const std::string pages = dir_.File("pages.pdf");
  tovtest::WriteFile(pages, tovtest::MakePdf(spec));
  const std::u16string wide = U16(pages);
  Held<ITovDocument> doc;
  Held<ITovPageEditor> editor;
  // What each page of the document shows ("" for a blank page).
  const auto order = [&] {
    std::vector<std::string> shown;
    for (int32_t i = 0; i < doc->GetPageCount(); ++i) {
      Held<ITovPage> page(doc->LoadPage(i));
      tovchar_t text[32] = {};
      if (page.p == nullptr) return std::vector<std::string>{"?"};
      if (page->CopySelectionText(&kWholePage, text, 32) != 1) text[0] = 0;
      std::string ascii;
      for (const tovchar_t* c = text; *c >= u'A' && *c <= u'z'; ++c) ascii += static_cast<char>(*c);
      shown.push_back(ascii);
    }
    return shown;
  };
  using Strings = std::vector<std::string>;
  const Strings original{"Alpha", "Bravo", "Charlie"};
  const struct {
    const char* name;
    std::function<int32_t()> before;  // done with nothing failing
    std::function<int32_t()> edit;
    Strings after;
  } edits[] = {
      {"InsertPage", nullptr, [&] { return editor->InsertPage(0, nullptr); }, {"Alpha", "", "Bravo", "Charlie"}},
      {"DeletePage", nullptr, [&] { return editor->DeletePage(1); }, {"Alpha", "Charlie"}},
      {"MovePage", nullptr, [&] { return editor->MovePage(0, 2); }, {"Bravo", "Charlie", "Alpha"}},
      {"DuplicatePage", nullptr, [&] { return editor->DuplicatePage(1, TOV_DUPLICATE_ANNOTATIONS); },
       {"Alpha", "Bravo", "Bravo", "Charlie"}},
      {"Undo of InsertPage", [&] { return editor->InsertPage(2, nullptr); }, [&] { return editor->Undo(); }, original},
      {"Undo of DeletePage", [&] { return editor->DeletePage(0); }, [&] { return editor->Undo(); }, original},
      {"Undo of MovePage", [&] { return editor->MovePage(2, 0); }, [&] { return editor->Undo(); }, original},
  };
  for (const auto& e : edits) {
    // Each run edits the file as it is, opened again.
    const auto reopen = [&] {
      editor.Reset();
      doc.Reset();
      if (TovGetModule()->OpenDocument(wide.c_str(), &doc.p) != TOV_OK) return;
      editor.Reset(TovGetPageEditor(doc.p));
      if (e.before && editor.p != nullptr) e.before();
    };
    const Strings start = Unarmed([&] {
      reopen();
      return order();
    });
    Sweep(
        e.name,
        [&](bool failing) -> Outcome {
          if (editor.p == nullptr) return Outcome::kWrong;
          const int32_t code = e.edit();
          return Unarmed([&] {
            const Strings now = order();
            if (code != TOV_DONE) {
              if (!failing || code != TOV_FAILED || now != start) return Outcome::kWrong;
              // The tree and the module agree: the document can be edited still.
              const bool editable =
                  editor->MovePage(0, 1) == TOV_DONE && editor->Undo() == TOV_DONE && order() == start;
              // (Closed here, so that what the checks kept is not counted as
              // what the failed edit kept.)
              editor.Reset();
              doc.Reset();
              return editable ? Outcome::kFailed : Outcome::kWrong;
            }
            return Done(now == e.after);
          });
        },
        reopen);
  }
  editor.Reset();
}

// Run alone (as ctest runs each test), this process has no module yet: its
// making fails and is tried again at the next call.
TEST(AllocationFailureFirstCall, TheModuleIsMadeOrNotAtAll) {
  tov::engine::RouteEngineAllocations(&kCountingEngineAllocator);
  for (long n = 0;; ++n) {
    gFailed.store(false);
    gPersistent.store(false);
    gCountdown.store(n);
    ITovModule* module = TovGetModule();
    ITovReader* reader = TovGetReader();
    ITovNotebook* notebook = TovGetNotebook();
    ITovEpaper* epaper = TovGetEpaper();
    gCountdown.store(-1);
    // Null (no engine) or the one module; never anything else.
    EXPECT_TRUE(module == nullptr || module == TovGetModule()) << "allocation " << n;
    (void)reader;
    (void)notebook;
    (void)epaper;
    if (!gFailed.load()) break;
    ASSERT_LT(n, 100000);
  }
  EXPECT_NE(TovGetModule(), nullptr);
  EXPECT_NE(TovGetReader(), nullptr);
  EXPECT_NE(TovGetNotebook(), nullptr);
  EXPECT_NE(TovGetEpaper(), nullptr);
  tov::engine::RouteEngineAllocations(nullptr);
}

}  // namespace
