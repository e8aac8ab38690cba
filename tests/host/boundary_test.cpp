// SPDX-License-Identifier: AGPL-3.0-or-later
// No C++ exception leaves the module: a host whose allocations fail one
// after another (this program replaces operator new, which the library's
// own allocations reach too) gets each slot's failure value or its result,
// and the module keeps working. Run under AddressSanitizer, a failure path
// that leaks or touches freed memory ends the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pictures.h"
#include "tests/support/held.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_epaper.h"
#include "tovpdf/tovpdf_notes.h"
#include "tovpdf/tovpdf_prepare.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

// -1: no failure armed. Otherwise the number of allocations still to
// succeed; the one after them throws std::bad_alloc.
std::atomic<long> gAllowed{-1};
// Raised by Allocate as it throws an armed failure. Sweep and the export test clear it before each
// round and end their loop after the first round that leaves it false.
std::atomic<bool> gFailed{false};

// Counts gAllowed down by one for each allocation. Armed with 2, two calls succeed and take it to
// 1 and then 0, and the third throws. A negative count skips the loop and goes straight to malloc.
void* Allocate(std::size_t n) {
  long left = gAllowed.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) {
      // Disarmed before the throw, so one round fails one allocation: whatever the handlers and
      // cleanup allocate afterwards succeeds.
      gAllowed.store(-1);
      gFailed.store(true);
      throw std::bad_alloc();
    }
    // When the exchange fails, left is reloaded with the current count and the loop tests it
    // again. Two threads thus can't use up the same permit, and a count another thread has just
    // set to -1 ends the loop.
    if (gAllowed.compare_exchange_weak(left, left - 1)) break;
  }
  // malloc(0) may return null, which would pass for exhausted memory here, while operator new owes
  // a non-null pointer even for size zero.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// Shares the countdown with the throwing forms, but an armed failure shows as null. The catch is
// needed: an exception leaving a noexcept function would end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Allocate takes its memory from malloc, so these replaced forms of delete must hand it to free.
// The sized forms ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tovtest::TempDir;

// Runs the test's own work (which allocates) with no failure armed.
template <class Work>
auto Unarmed(Work&& work) {
  // Construction takes the armed count away and the destructor puts it back, also when work
  // throws. The returned value is built before the destructor runs, so its allocations aren't
  // counted either.
  struct Restore {
    long armed = gAllowed.exchange(-1);
    ~Restore() { gAllowed.store(armed); }
  } restore;
  return work();
}
using tovtest::U16;

// What reached the message callback.
std::mutex gMessagesMutex;
// Guarded by gMessagesMutex. Nothing empties it, so it holds the errors of the whole program run.
std::vector<std::string> gMessages;

void TOVPDF_CALL Collect(int32_t level, const char* message, void*) {
  if (level != TOV_MESSAGE_ERROR) return;
  std::lock_guard<std::mutex> guard(gMessagesMutex);
  // Never through the failing allocator while an allocation failure is armed.
  const long armed = gAllowed.exchange(-1);
  gMessages.emplace_back(message);
  // Puts the remaining count back. If the round's failure has already struck, that is -1 and
  // nothing is armed anew.
  gAllowed.store(armed);
}

bool MessageSays(const std::string& part) {
  std::lock_guard<std::mutex> guard(gMessagesMutex);
  for (const std::string& m : gMessages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

using tovtest::Held;

// Two equal pages, so index 1 is valid for LoadPage and GetPageLabel. The sweeps rely on the
// wording: the text starts with "T", and "lazy" stands once on a page.
std::string TextPdf() {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.content = tovtest::TextLine(72, 100, 792, 20, "The quick brown fox") +
                 tovtest::TextLine(72, 140, 792, 20, "jumps over the lazy dog");
  spec.pages = {page, page};
  return tovtest::MakePdf(spec);
}

class Boundary : public ::testing::Test {
 protected:
  void SetUp() override {
    TovSetMessageCallback(Collect, nullptr);
    path_ = dir_.File("book.pdf");
    wide_ = U16(path_);
    tovtest::WriteFile(path_, TextPdf());
    ASSERT_EQ(TovGetModule()->OpenDocument(U16(path_).c_str(), &doc_.p), TOV_OK);
    page_.Reset(doc_->LoadPage(0));
    ASSERT_NE(page_.p, nullptr);
  }
  void TearDown() override {
    // An exception that op lets out of Sweep leaves the count armed. It is cleared here, before
    // the members release the page and document and before the next test.
    gAllowed.store(-1);
    TovSetMessageCallback(nullptr, nullptr);
  }

  // Runs op with allocation number n failing, for n = 0, 1, 2 ... until op
  // runs through without meeting the failure. op gives true when what it
  // got is the slot's result or its documented failure value (it checks
  // that itself), and is run once more without failure at the end, which
  // must succeed: a failure leaves the module working.
  void Sweep(const char* name, const std::function<bool(bool failing)>& op) {
    SCOPED_TRACE(name);
    // For an op with three allocations, rounds 0, 1 and 2 fail the first, second and third, and
    // round 3 runs through with gFailed still false.
    for (long n = 0;; ++n) {
      gFailed.store(false);
      gAllowed.store(n);
      const bool fine = op(true);
      // Disarmed before the checks, since the test framework allocates as well.
      gAllowed.store(-1);
      EXPECT_TRUE(fine) << "allocation " << n;
      // The flag decides, not op's answer: the module may absorb a failed allocation and still
      // give its result, so a good result doesn't prove that the sweep is done.
      if (!gFailed.load()) break;
      ASSERT_LT(n, 100000) << "never ran through";
    }
    EXPECT_TRUE(op(false)) << "without failure";
  }

  // Sweep, ending at the first wrong result (for operations that, done
  // wrong, leave the page larger at each run, so that a sweep would never
  // end).
  void SweepUntilWrong(const char* name, const std::function<bool(bool failing)>& op) {
    SCOPED_TRACE(name);
    for (long n = 0;; ++n) {
      gFailed.store(false);
      gAllowed.store(n);
      const bool fine = op(true);
      gAllowed.store(-1);
      if (!fine) {
        ADD_FAILURE() << "allocation " << n;
        return;
      }
      if (!gFailed.load()) break;
      ASSERT_LT(n, 100000) << "never ran through";
    }
    EXPECT_TRUE(op(false)) << "without failure";
  }

  TempDir dir_;
  std::string path_;
  std::u16string wide_;  // path_, made before any failure is armed
  // Declared before page_, so it is destroyed after it: the page goes first.
  Held<ITovDocument> doc_;
  Held<ITovPage> page_;
};

TEST_F(Boundary, ADocumentsSlotsGiveTheirFailureValues) {
  Sweep("OpenDocument", [&](bool failing) {
    ITovDocument* doc = nullptr;
    const int32_t code = TovGetModule()->OpenDocument(wide_.c_str(), &doc);
    // Success is accepted in an armed round too. A failure counts as correct only while one is
    // armed, with this exact code and no document handed out.
    if (code != TOV_OK) return failing && code == TOV_FAILED && doc == nullptr;
    doc->Release();
    return true;
  });
  Sweep("TovOpenDocumentWithReason", [&](bool failing) {
    ITovDocument* doc = nullptr;
    const int32_t code = TovOpenDocumentWithReason(wide_.c_str(), &doc);
    if (code != TOV_OK) return failing && code == TOV_E_OPEN_FAILED && doc == nullptr;
    doc->Release();
    return true;
  });
  Sweep("LoadPage", [&](bool failing) {
    ITovPage* page = doc_->LoadPage(1);
    if (page == nullptr) return failing;
    page->Release();
    return true;
  });
  Sweep("GetMetadata", [&](bool failing) {
    // Not initialised: the zero that a failure must leave at the start is the slot's to write.
    char buffer[64];
    const int32_t n = doc_->GetMetadata("format", buffer, sizeof buffer);
    return n > 0 || (failing && n == -1 && buffer[0] == 0);
  });
}

TEST_F(Boundary, APagesSlotsGiveTheirFailureValues) {
  Sweep("Render", [&](bool failing) {
    ITovBitmap* bitmap = page_->Render(1.0f, 1);
    if (bitmap == nullptr) return failing;
    const bool sized = bitmap->GetWidth() == 612 && bitmap->GetHeight() == 792;
    bitmap->Release();
    return sized;
  });
  const StextRect all{0, 612, 0, 792};
  Sweep("CopySelectionText", [&](bool failing) {
    // The "x" is a sentinel: success replaces it with the "T" of "The quick", and a failure must
    // leave it there.
    tovchar_t text[64] = {u'x', 0};
    if (page_->CopySelectionText(&all, text, 64) == 1) return text[0] == u'T';
    return failing && text[0] == u'x';  // untouched
  });
  Sweep("CreateStructuredTextPage", [&](bool failing) {
    ITovStructuredTextPage* text = page_->CreateStructuredTextPage();
    if (text == nullptr) return failing;
    text->Release();
    return true;
  });
  Held<ITovStructuredTextPage> text(page_->CreateStructuredTextPage());
  ASSERT_NE(text.p, nullptr);
  Sweep("SelectText", [&](bool failing) {
    const TovPoint a{72, 95}, b{200, 95};
    ITovStextQuadList* quads = nullptr;
    ITovAnnotList* annots = nullptr;
    if (text->SelectText(&a, &b, &quads, &annots, 0) == 0) return failing && quads == nullptr;
    const bool some = quads->GetCount() > 0;
    quads->Release();
    // A successful selection may come without an annotation list, so null is allowed here.
    if (annots != nullptr) annots->Release();
    return some;
  });
  Sweep("CopyText", [&](bool failing) {
    tovchar_t out[64] = {};
    const int32_t n = text->CopyText(&all, out, 64);
    return n > 0 || failing;
  });
}

TEST_F(Boundary, TheAnnotationSlotsWriteNothingWhenTheyFail) {
  ITovAnnotManager* manager = page_->GetAnnotManager();
  const TovPoint stroke[] = {{100, 100}, {150, 120}, {200, 100}};
  Sweep("AddInk", [&](bool failing) {
    const int32_t before = manager->GetAll(nullptr, 0);
    ITovInkAnnot* ink = manager->AddInk(stroke, 3, nullptr, 2.0f);
    const int32_t after = manager->GetAll(nullptr, 0);
    if (ink == nullptr) return failing && after == before;
    return after == before + 1;
  });
  Held<ITovStructuredTextPage> text(page_->CreateStructuredTextPage());
  ASSERT_NE(text.p, nullptr);
  Sweep("AddHighlight", [&](bool failing) {
    const TovPoint a{72, 95}, b{200, 95};
    Held<ITovStextQuadList> quads;
    // The armed failure can strike in the selection itself; then there are no quads to highlight
    // and the round ends.
    if (text->SelectText(&a, &b, &quads.p, nullptr, 0) == 0) return failing;
    const int32_t before = manager->GetAll(nullptr, 0);
    ITovStextAnnot* mark = manager->AddHighlight(quads.p, nullptr, 0);
    const int32_t after = manager->GetAll(nullptr, 0);
    if (mark == nullptr) return failing && after == before;
    return after == before + 1;
  });
  ITovAnnot* first = manager->GetFirst();
  ASSERT_NE(first, nullptr);
  // Serialize with no buffer gives the size in bytes, and the vector counts 4-byte words: 40 bytes
  // would make 10 words. The calls below turn the word count back into bytes.
  std::vector<uint32_t> record(static_cast<size_t>(first->Serialize(nullptr, 0)) / 4);
  ASSERT_GT(first->Serialize(record.data(), static_cast<uint32_t>(record.size() * 4)), 0);
  first->Release();
  Sweep("CreateFromRecord", [&](bool failing) {
    const int32_t before = manager->GetAll(nullptr, 0);
    ITovAnnot* made = manager->CreateFromRecord(record.data(), static_cast<int32_t>(record.size() * 4));
    const int32_t after = manager->GetAll(nullptr, 0);
    if (made == nullptr) return failing && after == before;
    return after == before + 1;
  });
  Sweep("HitTestInk", [&](bool failing) {
    // A vertical line at x = 150 from y = 80 to 140, which crosses the inks added above at their
    // middle point (150, 120).
    const TovPoint across[] = {{150, 80}, {150, 140}};
    ITovAnnot* hits[8] = {};
    const int32_t n = manager->HitTestInk(across, 2, hits, 8);
    // The earlier sweep left many equal inks, so the loop is bounded by the array's 8 places as
    // well as by n.
    for (int32_t i = 0; i < n && i < 8; ++i) hits[i]->Release();
    return n > 0 || (failing && n == 0);
  });
  Sweep("Save", [&](bool failing) {
    // Read unarmed, so that the countdown is spent on AddInk and Save and not on the test's own
    // file reading.
    const std::string before = Unarmed([&] { return tovtest::ReadFile(path_); });
    manager->AddInk(stroke, 3, nullptr, 1.0f);  // something to write (may fail too)
    const int32_t saved = doc_->Save(nullptr);
    const std::string after = Unarmed([&] { return tovtest::ReadFile(path_); });
    if (saved == 0) return failing && after == before;
    // Appended: the old file is a prefix of the new one.
    return saved == 1 && after.compare(0, before.size(), before) == 0;
  });
  // What was saved opens, with what the page had.
  const int32_t annotations = manager->GetAll(nullptr, 0);
  text.Reset();  // made from the page: released before it
  page_.Reset();
  doc_.Reset();
  // Writing straight into doc_.p is right only because Reset has just made it null.
  ASSERT_EQ(TovGetModule()->OpenDocument(U16(path_).c_str(), &doc_.p), TOV_OK);
  page_.Reset(doc_->LoadPage(0));
  ASSERT_NE(page_.p, nullptr);
  // The sweep's last run saved without failure, so the reopened file must hold as many annotations
  // as the page had in memory.
  EXPECT_EQ(page_->GetAnnotManager()->GetAll(nullptr, 0), annotations);
}

TEST_F(Boundary, TheReadersSlotsGiveTheirFailureValues) {
  ITovReader* reader = TovGetReader();
  ASSERT_NE(reader, nullptr);
  Sweep("ITovReader::OpenDocument", [&](bool failing) {
    ITovDocument* doc = nullptr;
    const int32_t code = reader->OpenDocument(wide_.c_str(), u"secret", &doc);
    if (code != TOV_OK) return failing && code == TOV_E_OPEN_FAILED && doc == nullptr;
    doc->Release();
    return true;
  });
  // Null is accepted even without a failure, so this sweep checks only that no exception gets out.
  // The assertions below require the readers themselves.
  Sweep("GetDocumentReader", [&](bool) {
    ITovDocumentReader* dr = reader->GetDocumentReader(doc_.p);
    if (dr != nullptr) dr->Release();
    return true;
  });
  Held<ITovDocumentReader> dr(reader->GetDocumentReader(doc_.p));
  Held<ITovPageReader> pr(reader->GetPageReader(page_.p));
  ASSERT_NE(dr.p, nullptr);
  ASSERT_NE(pr.p, nullptr);
  Sweep("LoadOutline", [&](bool failing) {
    ITovOutline* outline = dr->LoadOutline();
    if (outline == nullptr) return failing;
    outline->Release();
    return true;
  });
  Sweep("GetPageLabel", [&](bool failing) {
    tovchar_t label[8] = {};
    const int32_t n = dr->GetPageLabel(1, label, 8);
    // Index 1 is the second page, whose label is the single character "2".
    return (n == 1 && label[0] == u'2') || (failing && n == -1);
  });
  Sweep("LoadText", [&](bool failing) {
    ITovText* text = pr->LoadText();
    if (text == nullptr) return failing;
    // The first line alone has 19 characters.
    const bool read = text->GetLength() > 10;
    text->Release();
    return read;
  });
  Sweep("Search", [&](bool failing) {
    ITovSearchHits* hits = pr->Search(u"lazy");
    if (hits == nullptr) return failing;
    const bool one = hits->GetHitCount() == 1;
    hits->Release();
    return one;
  });
  Sweep("RenderAll", [&](bool failing) {
    ITovBitmap* bitmap = pr->RenderAll(0.5f, 1, 0);
    if (bitmap == nullptr) return failing;
    bitmap->Release();
    return true;
  });
}

// The typed notes and the lasso change the page all or nothing: an edit
// whose change cannot be made (its records, the change object) is taken
// back, so that a failure leaves the page's notes as they were.
TEST_F(Boundary, TypedNotesAndTheLassoChangeThePageAllOrNothing) {
  ITovTypedNotes* typed = TovGetTypedNotes();
  ASSERT_NE(typed, nullptr);
  // The page's notes as ListNotes gives them: kind and rectangle.
  auto notes = [&] {
    return Unarmed([&] {
      std::vector<std::vector<float>> seen;
      ITovNoteList* list = TovGetNotebook()->ListNotes(page_.p);
      for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        TovNoteInfo info{};
        list->GetNote(i, &info);
        seen.push_back({static_cast<float>(info.kind), info.rect.left, info.rect.top, info.rect.right,
                        info.rect.bottom});
      }
      if (list != nullptr) list->Release();
      std::sort(seen.begin(), seen.end());
      return seen;
    });
  };
  const std::u16string text = u"A note";  // made before any failure is armed
  // An edit: its result, and the change it handed out (null when it failed).
  using Edit = std::function<int32_t(ITovNoteChange**)>;
  auto sweep = [&](const char* name, const Edit& edit) {
    SweepUntilWrong(name, [&](bool failing) {
      const auto before = notes();
      // Set to null whatever happens: a failure hands out no change.
      ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(0x1234);
      const int32_t code = edit(&change);
      const auto after = notes();
      if (code < 0) return failing && change == nullptr && after == before;
      // (A lasso that could not read a note selects less: nothing changes.)
      if (change == nullptr) return failing && code == 0 && after == before;
      // Redone, as the edit left it; undone (also before the next run),
      // as it was.
      const bool undone = Unarmed([&] { return change->Undo(page_.p); }) == TOV_DONE && notes() == before;
      const bool redone = Unarmed([&] { return change->Redo(page_.p); }) == TOV_DONE && notes() == after;
      const bool again = Unarmed([&] { return change->Undo(page_.p); }) == TOV_DONE && notes() == before;
      change->Release();
      return undone && redone && again;
    });
  };
  sweep("AddStickyNote", [&](ITovNoteChange** out) {
    return typed->AddStickyNote(page_.p, TovPoint{300, 300}, reinterpret_cast<const tovchar_t*>(text.c_str()),
                                nullptr, nullptr, out);
  });
  const StextRect box{300, 400, 400, 440};
  sweep("AddTextBox", [&](ITovNoteChange** out) {
    return typed->AddTextBox(page_.p, &box, reinterpret_cast<const tovchar_t*>(text.c_str()), nullptr, out);
  });
  // The one note the rest change (ListNotes' index 0, also when an undo
  // writes it again).
  ASSERT_EQ(typed->AddStickyNote(page_.p, TovPoint{300, 300}, nullptr, nullptr, nullptr, nullptr), TOV_DONE);
  sweep("MoveNote", [&](ITovNoteChange** out) { return typed->MoveNote(page_.p, 0, 1, 1, out); });
  sweep("SetContents", [&](ITovNoteChange** out) {
    return typed->SetContents(page_.p, 0, reinterpret_cast<const tovchar_t*>(text.c_str()), out);
  });
  const std::vector<TovPoint> lasso = {{290, 290}, {450, 290}, {450, 450}, {290, 450}};
  sweep("ITovNoteSelection::Move", [&](ITovNoteChange** out) {
    ITovNoteSelection* sel = nullptr;
    const int32_t n = TovSelectNotes(page_.p, lasso.data(), static_cast<int32_t>(lasso.size()), &sel);
    if (n < 0) {
      *out = nullptr;  // no selection to hand it to
      return n;
    }
    const int32_t code = sel->Move(page_.p, 2, 2, out);
    sel->Release();
    return code;
  });
  sweep("RemoveNote", [&](ITovNoteChange** out) { return typed->RemoveNote(page_.p, 0, out); });
}

TEST(BoundaryExports, TheExportsGiveTheirFailureValues) {
  TovSetMessageCallback(Collect, nullptr);
  TempDir dir;
  const std::string folder = dir.File("pictures");
  std::filesystem::create_directory(folder);
  tovtest::WritePng(folder + "/a.png", 4, 3, 0x2040C0);
  tovtest::WriteJpeg(folder + "/b.jpg", 5, 2, 0x00C000);
  const std::string out = dir.File("out.pdf");
  const std::u16string wideFolder = U16(folder), wideOut = U16(out);
  for (long n = 0;; ++n) {
    // Removed in each round, so a file found after the call was written by that very call.
    std::filesystem::remove(out);
    gFailed.store(false);
    gAllowed.store(n);
    TovCreatePdf(wideFolder.c_str(), wideOut.c_str());
    gAllowed.store(-1);
    // Written whole or not at all.
    if (tovtest::FileExists(out)) {
      ITovDocument* doc = nullptr;
      ASSERT_EQ(TovOpenDocumentWithReason(U16(out).c_str(), &doc), TOV_OK) << "allocation " << n;
      // One page for each picture in the folder, a.png and b.jpg; a file with fewer would be a
      // partial one.
      EXPECT_EQ(doc->GetPageCount(), 2) << "allocation " << n;
      doc->Release();
    }
    if (!gFailed.load()) break;
    ASSERT_LT(n, 100000);
  }
  // The loop ends with a round that met no failure, and that round must have written the file.
  EXPECT_TRUE(tovtest::FileExists(out));
  EXPECT_TRUE(MessageSays("TovCreatePdf: out of memory"));
  TovSetMessageCallback(nullptr, nullptr);
}

// Each entry point makes its one object at its first call: an allocation
// failing then gives null (and an error message) instead of an exception,
// and a later call gets the object. (Run first in its own process, as ctest
// runs each test, the module itself is made here too.)
TEST(BoundaryExports, TheEntryPointsGiveNullWhileTheirObjectCannotBeMade) {
  TovSetMessageCallback(Collect, nullptr);
  struct EntryPoint {
    const char* name;
    std::function<IBaseObject*()> get;
  };
  const EntryPoint entries[] = {
      {"TovGetModule", [] { return static_cast<IBaseObject*>(TovGetModule()); }},
      {"TovGetReader", [] { return static_cast<IBaseObject*>(TovGetReader()); }},
      {"TovGetEpaper", [] { return static_cast<IBaseObject*>(TovGetEpaper()); }},
      {"TovGetNotebook", [] { return static_cast<IBaseObject*>(TovGetNotebook()); }},
      {"TovGetTypedNotes", [] { return static_cast<IBaseObject*>(TovGetTypedNotes()); }},
      {"TovGetPagePreparer", [] { return static_cast<IBaseObject*>(TovGetPagePreparer()); }},
  };
  for (const EntryPoint& entry : entries) {
    SCOPED_TRACE(entry.name);
    for (long n = 0;; ++n) {
      gFailed.store(false);
      gAllowed.store(n);
      IBaseObject* got = nullptr;
      bool threw = false;
      try {
        got = entry.get();
      } catch (...) {
        threw = true;
      }
      gAllowed.store(-1);
      EXPECT_FALSE(threw) << "allocation " << n;
      if (!gFailed.load()) {
        EXPECT_NE(got, nullptr);
        break;
      }
      ASSERT_LT(n, 100000) << "never ran through";
    }
    EXPECT_NE(entry.get(), nullptr);
  }
  TovSetMessageCallback(nullptr, nullptr);
}

}  // namespace
