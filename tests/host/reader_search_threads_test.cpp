// SPDX-License-Identifier: AGPL-3.0-or-later
// The whole-document search on its worker thread: page callbacks in
// ascending order, one end callback last, and the teardown rules (a stop by
// CancelSearch or by the document's release makes the end callback before
// that call returns, and nothing comes after; both work from inside a
// callback). Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

using tovtest::U16;

// Page i says "page i" and, on every third page, "needle" twice.
std::string Book(int pages) {
  tovtest::DocSpec spec;
  for (int i = 0; i < pages; ++i) {
    tovtest::PageSpec p;
    p.content = tovtest::TextLine(72, 100, 792, 12, "page " + std::to_string(i));
    for (int line = 0; line < 30; ++line)
      p.content += tovtest::TextLine(72, 130 + line * 14, 792, 10, "filler text of a line that has no hit in it");
    if (i % 3 == 0) p.content += tovtest::TextLine(72, 700, 792, 12, "a needle and a Needle");
    spec.pages.push_back(p);
  }
  return tovtest::MakePdf(spec);
}

// What the callbacks saw, and whether anything came after the call that
// should have been the last.
struct Record {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> pages;
  std::vector<int> hitsPerPage;
  int ends = 0;
  int endStatus = -99;
  int endHits = -1;
  bool callbackAfterEnd = false;
  bool callbackAfterReturn = false;
  std::atomic<bool> returned{false};  // set by the test once the stopping call returned
  std::thread::id endThread;
  // Hooks run on the worker thread.
  int stopAtPage = -1;
  ITovDocumentReader* cancelFrom = nullptr;  // CancelSearch from the callback
  ITovDocument* releaseFrom = nullptr;       // Release the document from the callback
  int endsSeenByHook = -1;                   // ends when the hook's call returned
  // A host that takes its time over each page: the search is surely still
  // running when the test stops it (it searches pages faster than that).
  int delayMs = 0;

  bool WaitForPage(int page) {
    std::unique_lock<std::mutex> g(mutex);
    return changed.wait_for(g, std::chrono::seconds(20),
                            [&] { return ends > 0 || (!pages.empty() && pages.back() >= page); });
  }
  bool WaitForEnd() {
    std::unique_lock<std::mutex> g(mutex);
    return changed.wait_for(g, std::chrono::seconds(20), [&] { return ends > 0; });
  }
  // True when no callback comes within limit: the check that a search that
  // has ended stays quiet. A callback that comes ends the wait at once.
  int callbacks = 0;
  bool QuietFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(mutex);
    const int before = callbacks;
    return !changed.wait_for(g, limit, [&] { return callbacks != before; });
  }
};

void TOVPDF_CALL OnPage(int32_t page, ITovSearchHits* hits, void* user) {
  Record* r = static_cast<Record*>(user);
  {
    std::lock_guard<std::mutex> g(r->mutex);
    if (r->ends > 0) r->callbackAfterEnd = true;
    if (r->returned) r->callbackAfterReturn = true;
    ++r->callbacks;
    r->pages.push_back(page);
    r->hitsPerPage.push_back(hits != nullptr ? hits->GetHitCount() : -1);
    if (hits != nullptr) {
      EXPECT_EQ(hits->GetPageIndex(), page);
    }
  }
  r->changed.notify_all();
  if (r->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r->delayMs));
  if (page == r->stopAtPage) {
    if (r->cancelFrom != nullptr) {
      EXPECT_EQ(r->cancelFrom->CancelSearch(), 1);
    }
    if (r->releaseFrom != nullptr) {
      EXPECT_EQ(r->releaseFrom->Release(), 0);
    }
    std::lock_guard<std::mutex> g(r->mutex);
    r->endsSeenByHook = r->ends;
  }
}

void TOVPDF_CALL OnEnd(int32_t status, int32_t hitCount, void* user) {
  Record* r = static_cast<Record*>(user);
  {
    std::lock_guard<std::mutex> g(r->mutex);
    if (r->returned) r->callbackAfterReturn = true;
    ++r->callbacks;
    ++r->ends;
    r->endStatus = status;
    r->endHits = hitCount;
    r->endThread = std::this_thread::get_id();
  }
  r->changed.notify_all();
}

class SearchThreads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new tovtest::TempDir();
    path_ = dir_->File("book.pdf");
    tovtest::WriteFile(path_, Book(kPages));
  }
  static void TearDownTestSuite() { delete dir_; }
  ITovDocument* Open() { return tovtest::OpenPdfFile(TovGetModule(), path_); }

  static constexpr int kPages = 60;
  static tovtest::TempDir* dir_;
  static std::string path_;
};
tovtest::TempDir* SearchThreads::dir_ = nullptr;
std::string SearchThreads::path_;

TEST_F(SearchThreads, EveryPageInOrderThenOneEnd) {
  ITovDocument* doc = Open();
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  Record r;
  ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), OnPage, OnEnd, &r), TOV_DONE);
  ASSERT_TRUE(r.WaitForEnd());
  // One at a time: a second search waits for the first's end.
  EXPECT_TRUE(r.QuietFor(std::chrono::milliseconds(20)));
  std::lock_guard<std::mutex> g(r.mutex);
  ASSERT_EQ(r.pages.size(), static_cast<size_t>(kPages));
  int total = 0;
  for (int i = 0; i < kPages; ++i) {
    EXPECT_EQ(r.pages[static_cast<size_t>(i)], i);
    EXPECT_EQ(r.hitsPerPage[static_cast<size_t>(i)], i % 3 == 0 ? 2 : 0) << i;
    total += r.hitsPerPage[static_cast<size_t>(i)];
  }
  EXPECT_EQ(r.ends, 1);
  EXPECT_EQ(r.endStatus, TOV_SEARCH_COMPLETE);
  EXPECT_EQ(r.endHits, total);
  EXPECT_FALSE(r.callbackAfterEnd);
  EXPECT_NE(r.endThread, std::this_thread::get_id());
  EXPECT_EQ(dr->CancelSearch(), 0);  // none running any more
  dr->Release();
  doc->Release();
}

TEST_F(SearchThreads, ArgumentsAndOneSearchAtATime) {
  ITovDocument* doc = Open();
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  Record r;
  EXPECT_EQ(dr->StartSearch(nullptr, OnPage, OnEnd, &r), TOV_E_INVALIDARG);
  EXPECT_EQ(dr->StartSearch(TOVPDF_TEXT(""), OnPage, OnEnd, &r), TOV_E_INVALIDARG);
  EXPECT_EQ(dr->StartSearch(TOVPDF_TEXT("x"), OnPage, nullptr, &r), TOV_E_INVALIDARG);
  EXPECT_EQ(dr->CancelSearch(), 0);
  ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), nullptr, OnEnd, &r), TOV_DONE);
  Record other;
  EXPECT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), OnPage, OnEnd, &other), TOV_E_BUSY);
  ASSERT_TRUE(r.WaitForEnd());
  EXPECT_EQ(r.endStatus, TOV_SEARCH_COMPLETE);
  EXPECT_EQ(r.endHits, 2 * ((kPages + 2) / 3));  // counted without a page callback
  // After the end a new search may start.
  ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("page 59"), OnPage, OnEnd, &other), TOV_DONE);
  ASSERT_TRUE(other.WaitForEnd());
  EXPECT_EQ(other.endHits, 1);
  EXPECT_EQ(other.ends, 1);
  dr->Release();
  doc->Release();
}

// Stopped from the host's thread: onEnd before CancelSearch returns.
TEST_F(SearchThreads, CancelMakesTheEndCallbackBeforeItReturns) {
  ITovDocument* doc = Open();
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  Record r;
  r.delayMs = 3;
  ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), OnPage, OnEnd, &r), TOV_DONE);
  ASSERT_TRUE(r.WaitForPage(2));
  EXPECT_EQ(dr->CancelSearch(), 1);
  r.returned = true;
  {
    std::lock_guard<std::mutex> g(r.mutex);
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(r.endStatus, TOV_SEARCH_STOPPED);
    EXPECT_LT(r.pages.size(), static_cast<size_t>(kPages));
    for (size_t i = 0; i < r.pages.size(); ++i) EXPECT_EQ(r.pages[i], static_cast<int>(i));
  }
  EXPECT_TRUE(r.QuietFor(std::chrono::milliseconds(50)));
  std::lock_guard<std::mutex> g(r.mutex);
  EXPECT_FALSE(r.callbackAfterReturn);
  EXPECT_EQ(r.ends, 1);
  dr->Release();
  doc->Release();
}

// The document's release stops the search: onEnd before Release returns.
TEST_F(SearchThreads, ReleaseDuringASearchEndsItFirst) {
  for (int round = 0; round < 5; ++round) {
    ITovDocument* doc = Open();
    ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
    Record r;
    r.delayMs = 3;
    ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), OnPage, OnEnd, &r), TOV_DONE);
    if (round > 0) {
      ASSERT_TRUE(r.WaitForPage(round * 3));
    }
    EXPECT_EQ(dr->Release(), 1);
    EXPECT_EQ(doc->Release(), 0);
    r.returned = true;
    EXPECT_TRUE(r.QuietFor(std::chrono::milliseconds(20)));
    std::lock_guard<std::mutex> g(r.mutex);
    EXPECT_EQ(r.ends, 1) << round;
    EXPECT_EQ(r.endStatus, TOV_SEARCH_STOPPED);
    EXPECT_FALSE(r.callbackAfterReturn) << round;
  }
}

// From inside a page callback: CancelSearch makes onEnd from inside itself,
// and the worker ends after the callback.
TEST_F(SearchThreads, CancelFromInsideACallback) {
  ITovDocument* doc = Open();
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  Record r;
  r.stopAtPage = 4;
  r.cancelFrom = dr;
  ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), OnPage, OnEnd, &r), TOV_DONE);
  ASSERT_TRUE(r.WaitForEnd());
  EXPECT_TRUE(r.QuietFor(std::chrono::milliseconds(50)));
  {
    std::lock_guard<std::mutex> g(r.mutex);
    EXPECT_EQ(r.endsSeenByHook, 1);  // made inside CancelSearch
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(r.endStatus, TOV_SEARCH_STOPPED);
    ASSERT_EQ(r.pages.size(), 5u);
    EXPECT_FALSE(r.callbackAfterEnd);
  }
  // A new search is possible at once.
  Record again;
  ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), OnPage, OnEnd, &again), TOV_DONE);
  ASSERT_TRUE(again.WaitForEnd());
  EXPECT_EQ(again.endStatus, TOV_SEARCH_COMPLETE);
  dr->Release();
  doc->Release();
}

// From inside a page callback the host drops its last reference: the
// document goes there and then, onEnd comes from inside that Release, and the
// worker touches nothing afterwards (AddressSanitizer and ThreadSanitizer
// watch it).
TEST_F(SearchThreads, ReleaseFromInsideACallback) {
  for (int stopAt : {0, 7, kPages - 1}) {
    ITovDocument* doc = Open();
    ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
    doc->Release();  // the reader face holds the last reference now
    Record r;
    r.stopAtPage = stopAt;
    r.releaseFrom = doc;
    ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), OnPage, OnEnd, &r), TOV_DONE);
    ASSERT_TRUE(r.WaitForEnd());
    EXPECT_TRUE(r.QuietFor(std::chrono::milliseconds(30)));
    std::lock_guard<std::mutex> g(r.mutex);
    EXPECT_EQ(r.endsSeenByHook, 1) << stopAt;
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(r.endStatus, TOV_SEARCH_STOPPED);
    EXPECT_EQ(r.pages.size(), static_cast<size_t>(stopAt + 1));
    EXPECT_FALSE(r.callbackAfterEnd);
    EXPECT_EQ(TovGetReader()->GetDocumentReader(doc), nullptr);  // gone
  }
}

// While a search runs the host goes on using the document on its own
// thread: loading, drawing and searching pages.
TEST_F(SearchThreads, TheHostUsesTheDocumentMeanwhile) {
  ITovDocument* doc = Open();
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  Record r;
  ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("needle"), OnPage, OnEnd, &r), TOV_DONE);
  for (int i = 0; i < 10; ++i) {
    ITovPage* page = doc->LoadPage(i * 5);
    ASSERT_NE(page, nullptr);
    ITovBitmap* bitmap = page->Render(0.5f, 1);
    ASSERT_NE(bitmap, nullptr);
    bitmap->Release();
    ITovPageReader* pr = TovGetReader()->GetPageReader(page);
    ITovSearchHits* hits = pr->Search(TOVPDF_TEXT("needle"));
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->GetHitCount(), (i * 5) % 3 == 0 ? 2 : 0);
    hits->Release();
    pr->Release();
    page->Release();
  }
  ASSERT_TRUE(r.WaitForEnd());
  EXPECT_EQ(r.endStatus, TOV_SEARCH_COMPLETE);
  dr->Release();
  doc->Release();
}

// The same hits whichever way the pages are searched: on helpers with
// private documents (a file that opened cleanly), or on the host's document
// (one with a password, which the module does not keep; one the engine
// repaired; one of few pages), and on a real book.
TEST_F(SearchThreads, EveryKindOfFileGivesThePagesOwnHits) {
  const std::string book = Book(24);
  struct Case {
    std::string name;
    std::string bytes;  // empty: path is a file of its own
    std::string path;
    const char16_t* password;
  };
  std::vector<Case> cases = {
      {"clean", book, "", nullptr},
      {"password", tovtest::RewritePdf(book, "encrypt=aes-256,owner-password=o,user-password=u"), "", u"u"},
      {"owner-password", tovtest::RewritePdf(book, "encrypt=rc4-128,owner-password=o,user-password=u"), "", u"o"},
      {"repaired", "", "", nullptr},
      {"few-pages", Book(3), "", nullptr},
      // Long enough that each helper's document lets go of the objects of
      // the pages it searched several times on the way.
      {"long", Book(600), "", nullptr},
      {"book", "", "/usr/share/doc/libtasn1-doc/libtasn1.pdf", nullptr},
  };
  {
    tovtest::DocSpec broken;
    for (int i = 0; i < 12; ++i) {
      tovtest::PageSpec p;
      p.content = tovtest::TextLine(72, 100, 792, 12, i % 2 ? "a needle" : "no hit");
      broken.pages.push_back(p);
    }
    broken.brokenXref = true;
    cases[3].bytes = tovtest::MakePdf(broken);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path.empty()) {
      c.path = dir_->File(c.name + ".pdf");
      tovtest::WriteFile(c.path, c.bytes);
    } else if (!tovtest::HaveFile(c.path)) {
      continue;
    }
    ITovDocument* doc = nullptr;
    ASSERT_EQ(TovGetReader()->OpenDocument(U16(c.path).c_str(), reinterpret_cast<const tovchar_t*>(c.password), &doc),
              TOV_OK);
    ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
    const char16_t* needle = c.name == "book" ? u"the" : u"needle";
    Record r;
    ASSERT_EQ(dr->StartSearch(reinterpret_cast<const tovchar_t*>(needle), OnPage, OnEnd, &r), TOV_DONE);
    ASSERT_TRUE(r.WaitForEnd());
    ASSERT_EQ(static_cast<int>(r.pages.size()), doc->GetPageCount());
    int total = 0;
    for (int i = 0; i < doc->GetPageCount(); ++i) {
      ITovPage* page = doc->LoadPage(i);
      ITovPageReader* pr = TovGetReader()->GetPageReader(page);
      ITovSearchHits* hits = pr->Search(reinterpret_cast<const tovchar_t*>(needle));
      EXPECT_EQ(r.pages[static_cast<size_t>(i)], i);
      EXPECT_EQ(r.hitsPerPage[static_cast<size_t>(i)], hits->GetHitCount()) << "page " << i;
      total += hits->GetHitCount();
      hits->Release();
      pr->Release();
      page->Release();
    }
    EXPECT_GT(total, 0);
    EXPECT_EQ(r.endHits, total);
    dr->Release();
    doc->Release();
  }
}

}  // namespace
