// SPDX-License-Identifier: AGPL-3.0-or-later
// The page reader: links (against `mutool run` with page.getLinks() and
// doc.resolveLink()), search (against page.search()), the page's text
// (against mutool draw -F txt) and drawing with every annotation (against the
// background page images, which draw every annotation), on fixtures and on
// the books of Debian's documentation packages.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/png_file.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

using tovtest::kBooks;
using tovtest::U16;
using tovtest::U8;

// A document and one of its pages with its reader face, released in order.
struct Opened {
  // Each pointer stays null when its step, or an earlier one, fails. A non-null reader therefore
  // proves that the document and the page loaded too, and the tests assert just that one.
  ITovDocument* doc = nullptr;
  ITovPage* page = nullptr;
  ITovPageReader* reader = nullptr;
  Opened(const std::string& path, int index) {
    doc = tovtest::OpenPdfFile(TovGetModule(), path);
    if (doc == nullptr) return;
    page = doc->LoadPage(index);
    if (page != nullptr) reader = TovGetReader()->GetPageReader(page);
  }
  // Release runs from the innermost object outwards: reader, page, document. It also runs when an
  // ASSERT macro returns early from a test, so tests must not release these three themselves.
  ~Opened() {
    if (reader != nullptr) reader->Release();
    if (page != nullptr) page->Release();
    if (doc != nullptr) doc->Release();
  }
};

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------

const char kLinksScript[] = R"(
var doc = new Document(scriptArgs[0]);
var page = doc.loadPage(parseInt(scriptArgs[1]));
var links = page.getLinks();
for (var i = 0; i < links.length; ++i) {
  var l = links[i];
  var d = (l.uri && l.uri[0] == '#') ? doc.resolveLink(l.uri) : null;
  print(JSON.stringify({b: l.bounds, uri: l.uri, d: d}));
}
)";

// Loads the links of one page through the reader and through a mutool script that prints one JSON
// object per link, then compares the two lists index by index. Both sides must therefore give the
// links in the same order. The script sets "d" to the resolved target for a URI that starts with
// "#", and to null for any other URI, and that null is how an external link is told from an
// internal one below.
void ExpectLinksAsMuPdf(const std::string& path, int index) {
  SCOPED_TRACE(path + " page " + std::to_string(index));
  Opened o(path, index);
  ASSERT_NE(o.reader, nullptr);
  ITovLinkList* links = o.reader->LoadLinks();
  // A page without links must give an empty list and not null. The fixture's second page takes
  // this path: the script prints nothing and both counts are 0.
  ASSERT_NE(links, nullptr);
  std::istringstream lines(tovtest::MutoolRun(kLinksScript, {path, std::to_string(index)}));
  std::vector<nlohmann::json> oracle;
  std::string line;
  // An empty line is no JSON text, and parsing one would throw instead of failing an expectation.
  while (std::getline(lines, line))
    if (!line.empty()) oracle.push_back(nlohmann::json::parse(line));
  // The counts must agree before the loop, which indexes the oracle with the reader's positions.
  ASSERT_EQ(links->GetCount(), static_cast<int32_t>(oracle.size()));
  for (int32_t i = 0; i < links->GetCount(); ++i) {
    SCOPED_TRACE(i);
    TovLink link{};
    ASSERT_EQ(links->GetLink(i, &link), 1);
    const nlohmann::json& j = oracle[static_cast<size_t>(i)];
    EXPECT_NEAR(link.rect.left, j["b"][0].get<double>(), 1e-3);
    EXPECT_NEAR(link.rect.top, j["b"][1].get<double>(), 1e-3);
    EXPECT_NEAR(link.rect.right, j["b"][2].get<double>(), 1e-3);
    EXPECT_NEAR(link.rect.bottom, j["b"][3].get<double>(), 1e-3);
    // An external link has no page in the document: its index is -1, its external flag is set and
    // its address is kept. The rest of the loop body reads fields of "d", so it has to be left
    // here.
    if (j["d"].is_null()) {
      EXPECT_EQ(link.target.pageIndex, -1);
      EXPECT_NE(link.target.flags & TOV_TARGET_EXTERNAL, 0u);
      ASSERT_NE(links->GetUri(i), nullptr);
      EXPECT_EQ(U8(links->GetUri(i)), j["uri"].get<std::string>());
      continue;
    }
    // For an internal link the reader gives no address, although the oracle still has one in its
    // own "#" form. The target alone carries the destination.
    EXPECT_EQ(links->GetUri(i), nullptr);
    EXPECT_EQ(link.target.pageIndex, j["d"]["page"].get<int>());
    const auto& d = j["d"];
    // A destination need not fix both coordinates: /FitH sets a height and no x. JSON.stringify
    // writes NaN as null, so a key can be present without holding a number, and both conditions
    // are needed. The reader's flags must say the same as these two values, and a coordinate is
    // compared only where there is one.
    const bool hasX = d.contains("x") && d["x"].is_number();
    const bool hasY = d.contains("y") && d["y"].is_number();
    EXPECT_EQ((link.target.flags & TOV_TARGET_HAS_X) != 0, hasX);
    EXPECT_EQ((link.target.flags & TOV_TARGET_HAS_Y) != 0, hasY);
    if (hasX) {
      EXPECT_NEAR(link.target.x, d["x"].get<double>(), 1e-3);
    }
    if (hasY) {
      EXPECT_NEAR(link.target.y, d["y"].get<double>(), 1e-3);
    }
  }
  links->Release();
}

// Builds three pages, with all the links on the first: an explicit destination, a web address, a
// name, and two GoTo actions with /Fit and /FitH. The fixture test relies on this order and count,
// since it reads the named link at index 2 and expects five in all.
std::string LinksFixture() {
  tovtest::DocSpec spec;
  spec.pages.resize(3);
  spec.pages[0].annots = {
      "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Dest [@P1@ /XYZ 50 700 0] >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 560 200 580] /A << /S /URI /URI (https://example.org/x?a=1) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 520 200 540] /Dest (there) >>",
      "<< /Type /Annot /Subtype /Link /Rect [300 520 400 540] /A << /S /GoTo /D [@P2@ /Fit] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [300 480 400 500] /A << /S /GoTo /D [@P2@ /FitH 300] >> >>",
  };
  // The name "there" is resolved through the catalog's name tree to the third page at x 10, y 20.
  // The null zoom means that the current zoom is kept, so it adds nothing to the target.
  spec.catalogExtra = [](tovtest::PdfBuilder& b) {
    const int names = b.Add("<< /Dests << /Names [(there) [@P2@ /XYZ 10 20 null]] >> >>");
    return "/Names " + std::to_string(names) + " 0 R";
  };
  return tovtest::MakePdf(spec);
}

TEST(ReaderLinks, FixtureEqualsMuPdf) {
  tovtest::TempDir dir;
  const std::string path = dir.File("links.pdf");
  tovtest::WriteFile(path, LinksFixture());
  ExpectLinksAsMuPdf(path, 0);
  ExpectLinksAsMuPdf(path, 1);  // none
  // What the oracle's form hides: a named destination reaches its page.
  Opened o(path, 0);
  ITovLinkList* links = o.reader->LoadLinks();
  ASSERT_EQ(links->GetCount(), 5);
  TovLink named{};
  links->GetLink(2, &named);
  EXPECT_EQ(named.target.pageIndex, 2);
  // The flags are compared as a whole, so this also shows that the named link is not marked
  // external.
  EXPECT_EQ(named.target.flags, TOV_TARGET_HAS_X | TOV_TARGET_HAS_Y);
  EXPECT_FLOAT_EQ(named.target.x, 10);
  // PDF measures y upwards from the bottom of the page and the reader downwards from the top. On
  // this 792-point page y 20 becomes 792 - 20 = 772.
  EXPECT_FLOAT_EQ(named.target.y, 792 - 20);
  // Index 5 is one past the last of five links, and -1 lies before the first. Both are refused
  // through the return value.
  EXPECT_EQ(links->GetLink(5, &named), 0);
  EXPECT_EQ(links->GetUri(-1), nullptr);
  links->Release();
}

TEST(ReaderLinks, BooksEqualMuPdf) {
  int books = 0;
  for (const char* path : kBooks) {
    if (!tovtest::HaveFile(path)) continue;
    ++books;
    // The indices count from 0, so the last one asks for the 17th page of each book.
    for (int page : {0, 1, 2, 5, 16}) ExpectLinksAsMuPdf(path, page);
  }
  // A book that is not installed is passed over, and the test is reported as skipped only when
  // none was found. One installed book is enough for a real result.
  if (books == 0) GTEST_SKIP() << "no documentation PDFs installed";
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

const char kSearchScript[] = R"(
var doc = new Document(scriptArgs[0]);
var page = doc.loadPage(parseInt(scriptArgs[1]));
print(JSON.stringify(page.search(scriptArgs[2])));
)";

// Searches one page on both sides and compares the hits in order. The oracle's JSON is nested
// three deep: an array of hits, each an array of quads, each eight numbers. The counts at the
// first two levels are asserted before they are used as indices.
void ExpectHitsAsMuPdf(const std::string& path, int index, const std::string& needle) {
  SCOPED_TRACE(path + " page " + std::to_string(index) + " '" + needle + "'");
  Opened o(path, index);
  ASSERT_NE(o.reader, nullptr);
  // The converted needle is a temporary that lives until the end of this statement, so its pointer
  // is good for the call itself and must not be kept by the test.
  ITovSearchHits* hits = o.reader->Search(U16(needle).c_str());
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(hits->GetPageIndex(), index);
  const nlohmann::json oracle =
      nlohmann::json::parse(tovtest::MutoolRun(kSearchScript, {path, std::to_string(index), needle}));
  ASSERT_EQ(hits->GetHitCount(), static_cast<int32_t>(oracle.size()));
  for (int32_t h = 0; h < hits->GetHitCount(); ++h) {
    const nlohmann::json& quads = oracle[static_cast<size_t>(h)];
    ASSERT_EQ(hits->GetQuadCount(h), static_cast<int32_t>(quads.size())) << "hit " << h;
    for (int32_t q = 0; q < hits->GetQuadCount(h); ++q) {
      TovQuad quad{};
      ASSERT_EQ(hits->GetQuad(h, q, &quad), 1);
      // The corners must be listed in the oracle's order, which is upper left, upper right, lower
      // left, lower right. A walk around the outline would swap the last two and compare the wrong
      // numbers.
      const float got[8] = {quad.ul.x, quad.ul.y, quad.ur.x, quad.ur.y, quad.ll.x, quad.ll.y, quad.lr.x, quad.lr.y};
      for (int k = 0; k < 8; ++k) EXPECT_NEAR(got[k], quads[static_cast<size_t>(q)][k].get<double>(), 1e-3);
    }
  }
  hits->Release();
}

std::string SearchFixture() {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  // A word broken over two lines with a hyphen, one hit over a line break,
  // case and spacing that differ from the needle, and a repeated word.
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 12, "The quick brown fox jumps over the lazy dog.") +
                          tovtest::TextLine(72, 116, 792, 12, "A second line: the QUICK   brown fox, again quick-") +
                          tovtest::TextLine(72, 132, 792, 12, "ly and the end of this brown") +
                          tovtest::TextLine(72, 148, 792, 12, "fox line.");
  return tovtest::MakePdf(spec);
}

TEST(ReaderSearch, PageHitsEqualMuPdf) {
  tovtest::TempDir dir;
  const std::string path = dir.File("search.pdf");
  tovtest::WriteFile(path, SearchFixture());
  // "brown fox" occurs within the first two lines and again across the break between the third and
  // the fourth. "zebra" occurs nowhere, and the helper still asserts a result object, so a search
  // without hits must give an empty one and not null.
  for (const char* needle : {"quick", "brown fox", "quickly", "the", "zebra", "fox line", "e"})
    ExpectHitsAsMuPdf(path, 0, needle);
  // A hit over a line break has a quad per line; a word hyphenated at a
  // line's end is found whole (and searching it leaks no font: the engine's
  // own joining does, which AddressSanitizer's leak check would show here).
  Opened o(path, 0);
  ITovSearchHits* joined = o.reader->Search(TOVPDF_TEXT("quickly"));
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->GetHitCount(), 1);
  EXPECT_EQ(joined->GetQuadCount(0), 2);
  joined->Release();
  // The phrase starts with "brown" at the end of the third line and goes on with "fox line" on the
  // fourth. That makes one hit with two quads.
  ITovSearchHits* hits = o.reader->Search(TOVPDF_TEXT("brown fox line"));
  ASSERT_EQ(hits->GetHitCount(), 1);
  EXPECT_EQ(hits->GetQuadCount(0), 2);
  // Hit 1 does not exist, since the only hit has index 0. Its quad count is 0 rather than an error
  // value.
  EXPECT_EQ(hits->GetQuadCount(1), 0);
  // The sevens are a marker: a refused GetQuad must return 0 and leave the caller's struct as it
  // was. Quad 2 is one past the two quads of hit 0.
  TovQuad untouched{{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  EXPECT_EQ(hits->GetQuad(0, 2, &untouched), 0);
  EXPECT_EQ(untouched.ul.x, 7);
  hits->Release();
  // A null or an empty needle gives no result object at all, unlike a needle that is simply not
  // found.
  EXPECT_EQ(o.reader->Search(nullptr), nullptr);
  EXPECT_EQ(o.reader->Search(TOVPDF_TEXT("")), nullptr);
}

// More hits than the room the engine is given at first: none is lost.
TEST(ReaderSearch, EveryHitOfAFullPage) {
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  // Sixty lines of ten words each make the 600 hits expected below. The last line lies at 20 + 59
  // * 12.5 = 757.5 points from the top, still inside the 792-point page, so no hit is lost to the
  // page edge.
  for (int line = 0; line < 60; ++line)
    spec.pages[0].content += tovtest::TextLine(20, 20 + line * 12.5, 792, 10, "ab ab ab ab ab ab ab ab ab ab");
  const std::string path = dir.File("many.pdf");
  tovtest::WriteFile(path, tovtest::MakePdf(spec));
  Opened o(path, 0);
  ITovSearchHits* hits = o.reader->Search(TOVPDF_TEXT("ab"));
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(hits->GetHitCount(), 600);
  hits->Release();
}

TEST(ReaderSearch, BooksEqualMuPdf) {
  int books = 0;
  for (const char* path : kBooks) {
    if (!tovtest::HaveFile(path)) continue;
    ++books;
    for (int page : {0, 3, 10})
      for (const char* needle : {"the", "data", "set terminal"}) ExpectHitsAsMuPdf(path, page, needle);
  }
  if (books == 0) GTEST_SKIP() << "no documentation PDFs installed";
}

// ---------------------------------------------------------------------------
// Page text
// ---------------------------------------------------------------------------

// mutool draw -F txt of one page, without the form feed it ends each page with.
std::u16string MuPdfText(const std::string& path, int index) {
  // mutool counts pages from 1, the reader from 0.
  std::string out = tovtest::RunCapture("mutool draw -q -F txt -o - " + tovtest::ShellQuote(path) + " " +
                                        std::to_string(index + 1));
  // The size check has to come first: with fewer than two characters the subtraction would wrap
  // around and compare would throw. Output that does not end with the form feed and newline is
  // kept unchanged.
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\f\n") == 0) out.resize(out.size() - 2);
  return U16(out);
}

// Gives the page's text, or a marker in angle brackets when the page or the text cannot be loaded.
// The caller then fails in its comparison with a readable reason instead of crashing on a null
// pointer. The characters are copied by length before the text object is released.
std::u16string OurText(const std::string& path, int index) {
  Opened o(path, index);
  if (o.reader == nullptr) return u"<no page>";
  ITovText* text = o.reader->LoadText();
  if (text == nullptr) return u"<no text>";
  std::u16string out(reinterpret_cast<const char16_t*>(text->GetChars()), static_cast<size_t>(text->GetLength()));
  text->Release();
  return out;
}

TEST(ReaderText, FixturesEqualMuPdf) {
  tovtest::TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> annots;
  };
  // No expected text stands here, because MuPDF supplies it for each case. In clippedPartly the
  // clip covers x 60 to 100 and y 680 to 720. The line begins at x 72 with its baseline at 792 -
  // 100 = 692, so the clip cuts it partway and both sides must agree on what remains.
  const std::vector<Case> kCases = {
      {"empty", "", {}},
      // Written bottom line first: the engine's reading order, not the stream's.
      {"reversed",
       tovtest::TextLine(72, 300, 792, 12, "third line at the bottom") +
           tovtest::TextLine(72, 100, 792, 12, "first line at the top") +
           tovtest::TextLine(72, 116, 792, 12, "second line"),
       {}},
      // Two columns and a far block: blocks parted by a blank line.
      {"columns",
       tovtest::TextLine(72, 100, 792, 10, "left column one") + tovtest::TextLine(72, 112, 792, 10, "left column two") +
           tovtest::TextLine(330, 100, 792, 10, "right column one") +
           tovtest::TextLine(330, 112, 792, 10, "right column two") +
           tovtest::TextLine(72, 700, 792, 10, "footer, page 7"),
       {}},
      // Text partly outside the page is left out.
      {"outside", tovtest::TextLine(-300, 100, 792, 12, "gone") + tovtest::TextLine(72, 130, 792, 12, "kept"), {}},
      // A free-text note's appearance is part of the page's text.
      {"note",
       tovtest::TextLine(72, 100, 792, 12, "body text"),
       {"<< /Type /Annot /Subtype /FreeText /Rect [72 500 300 530] /DA (/Helv 12 Tf 0 g) /Contents (Note text) >>"}},
      // Text that a clip hides entirely is not seen, so not read: a clip
      // elsewhere on the page, an empty clip, and a clip by invisible text
      // (render mode 7) that leaves everything after it clipped.
      {"clipped", tovtest::TextLine(72, 100, 792, 12, "seen") + "q 0 0 10 10 re W n " +
                      tovtest::TextLine(72, 200, 792, 12, "hidden") + "Q", {}},
      {"clippedEmpty", tovtest::TextLine(72, 100, 792, 12, "seen") + "q 0 0 0 0 re W n " +
                           tovtest::TextLine(72, 200, 792, 12, "hidden") + "Q", {}},
      {"clippedPartly", "q 60 680 40 40 re W n " + tovtest::TextLine(72, 100, 792, 12, "half seen line") + "Q", {}},
      {"textClip", "BT /F1 12 Tf 7 Tr 72 692 Td (clipper) Tj ET " + tovtest::TextLine(300, 200, 792, 12, "under"), {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tovtest::DocSpec spec;
    spec.pages.resize(1);
    spec.pages[0].content = c.content;
    spec.pages[0].annots = c.annots;
    const std::string path = dir.File(std::string(c.name) + ".pdf");
    tovtest::WriteFile(path, tovtest::MakePdf(spec));
    EXPECT_EQ(OurText(path, 0), MuPdfText(path, 0));
  }
  // The drawing tests' pages: text, paths, pictures, transparency, notes.
  for (const tovtest::DrawingPage& page : tovtest::DrawingPages()) {
    const std::string path = dir.File(std::string(page.name) + ".pdf");
    tovtest::WriteFile(path, page.pdf);
    EXPECT_EQ(OurText(path, 0), MuPdfText(path, 0)) << page.name;
  }
  // This file was written by the case loop above and is read again here. Renaming that case would
  // break this check, which holds the order as literal text and so does not depend on mutool.
  const std::string reversed = dir.File("reversed.pdf");
  // Blocks in the engine's order (as the content draws them), lines of a
  // block top to bottom.
  EXPECT_EQ(OurText(reversed, 0), u"third line at the bottom\n\nfirst line at the top\nsecond line\n\n");
}

TEST(ReaderText, BooksEqualMuPdfOnEveryPage) {
  int books = 0;
  for (const char* path : kBooks) {
    if (!tovtest::HaveFile(path)) continue;
    ++books;
    // One run of mutool for the whole book: each page ends with a form feed.
    const std::u16string all = U16(tovtest::RunCapture("mutool draw -q -F txt -o - " + tovtest::ShellQuote(path)));
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
    ASSERT_NE(doc, nullptr) << path;
    // Marks where the current page's text begins in the book's whole output. It moves forward
    // together with the page index, so both must start at the first page.
    size_t at = 0;
    int32_t index = 0;
    // The loop stops as soon as either side runs out. The two checks after it are what catch a
    // difference in the number of pages.
    for (; index < doc->GetPageCount() && at < all.size(); ++index) {
      const size_t end = all.find(u"\f\n", at);
      ASSERT_NE(end, std::u16string::npos) << path << " page " << index;
      ITovPage* page = doc->LoadPage(index);
      ASSERT_NE(page, nullptr);
      ITovPageReader* reader = TovGetReader()->GetPageReader(page);
      ITovText* text = reader->LoadText();
      // The reader goes before its text is read, so the text object has to remain usable without
      // it.
      reader->Release();
      ASSERT_NE(text, nullptr);
      const std::u16string ours(reinterpret_cast<const char16_t*>(text->GetChars()),
                                static_cast<size_t>(text->GetLength()));
      // The comparison is made inside EXPECT_TRUE, so a failure names the book and the page and
      // does not print both texts in full.
      EXPECT_TRUE(ours == all.substr(at, end - at)) << path << " page " << index;
      text->Release();
      page->Release();
      // Skips the form feed and the newline that end the page, so that the next page starts at its
      // first character.
      at = end + 2;
    }
    // Both must be used up: the index shows that no page was left unread, and the position that
    // mutool printed nothing more. Without them a loop that ended early would pass.
    EXPECT_EQ(index, doc->GetPageCount()) << path;
    EXPECT_EQ(at, all.size()) << path;
    doc->Release();
  }
  if (books == 0) GTEST_SKIP() << "no documentation PDFs installed";
}

TEST(ReaderText, TextNoOneSeesIsNotFound) {
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  // Both pages hold the same text, so the search over the whole document has hidden words on each
  // of them to leave out. The clip is a 10-point square in the bottom left corner, far from the
  // clipped line.
  spec.pages.resize(2);
  for (tovtest::PageSpec& p : spec.pages)
    p.content = tovtest::TextLine(72, 100, 792, 12, "visible words") + "q 0 0 10 10 re W n " +
                tovtest::TextLine(72, 200, 792, 12, "secret words") + "Q";
  const std::string path = dir.File("clipped.pdf");
  tovtest::WriteFile(path, tovtest::MakePdf(spec));
  Opened o(path, 0);
  ASSERT_NE(o.reader, nullptr);
  // "words" stands in the visible line and in the hidden one, so its count of 1 shows that the
  // hidden line alone is dropped and not the whole page's text.
  for (const auto& [needle, hits] : std::vector<std::pair<const tovchar_t*, int32_t>>{
           {TOVPDF_TEXT("secret"), 0}, {TOVPDF_TEXT("words"), 1}, {TOVPDF_TEXT("visible"), 1}}) {
    ITovSearchHits* found = o.reader->Search(needle);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetHitCount(), hits);
    found->Release();
  }
  // The whole-document search reads the pages the same way.
  struct Count {
    std::mutex m;
    std::condition_variable cv;
    // Means that no count has been reported yet. Zero cannot serve as the start value, because it
    // is the result the test expects.
    int32_t hits = -1;
  } count;
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(o.doc);
  // The callback captures nothing, so it can be passed as a plain function pointer, and its state
  // travels through the user pointer. The count must therefore stay alive until the callback has
  // reported.
  ASSERT_EQ(dr->StartSearch(TOVPDF_TEXT("secret"), nullptr,
                            [](int32_t, int32_t hitCount, void* user) {
                              Count* c = static_cast<Count*>(user);
                              std::lock_guard<std::mutex> g(c->m);
                              c->hits = hitCount;
                              c->cv.notify_all();
                            },
                            &count),
            TOV_DONE);
  {
    // The predicate covers a callback that ran before this wait began, whose notification would
    // otherwise be missed, and also spurious wakeups. The time limit turns a search that never
    // reports into a failure instead of a hang.
    std::unique_lock<std::mutex> g(count.m);
    ASSERT_TRUE(count.cv.wait_for(g, std::chrono::seconds(30), [&] { return count.hits >= 0; }));
  }
  EXPECT_EQ(count.hits, 0);
  dr->Release();
}

// ---------------------------------------------------------------------------
// Drawing with every annotation
// ---------------------------------------------------------------------------

// A 480 x 360 point page (so that the 480-pixel page image is drawn at one
// pixel per point, as RenderAll at zoom 1): a stamp, a free-text note, a
// squiggly underline, each with its appearance, and a form field.
std::string AnnotatedFixture() {
  tovtest::PdfBuilder b;
  // These numbers are reserved first because the objects refer to each other: the annotations name
  // the page in /P before the page itself can be written with its /Annots list.
  const int catalog = b.Reserve(), pages = b.Reserve(), page = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int contents = b.AddStream("", tovtest::TextLine(40, 60, 360, 14, "Some text under a squiggly line"));
  auto R = [](int n) { return std::to_string(n) + " 0 R"; };
  // Every appearance here has a /BBox of the same size as its annotation's /Rect, so it is moved
  // into place and not scaled. This one is 100 by 40, for the rectangle from (300, 260) to (400,
  // 300). The probes in the render test are worked out from these numbers.
  const int stampAp = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 100 40]",
                                  "1 0 0 rg 0 0 100 40 re f 1 1 1 rg 10 10 80 20 re f");
  const int noteAp = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 160 30]",
                                 "0 0 1 RG 2 w 1 1 158 28 re S 0 0.6 0 rg 20 8 60 12 re f");
  std::string zigzag = "1 0 1 RG 1.5 w 40 300 m";
  // Starting from (40, 300), the line runs through x 50, 60 and so on to 280, with y going 296,
  // 304, 296 in turn. The /BBox leaves two points of room around these points for the width of the
  // pen.
  for (int x = 50, up = 0; x <= 280; x += 10, up ^= 1) zigzag += " " + std::to_string(x) + (up ? " 304 l" : " 296 l");
  const int squigglyAp = b.AddStream("/Type /XObject /Subtype /Form /BBox [38 294 282 306]", zigzag + " S");
  const int widgetAp = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 120 24]", "0 0.5 1 rg 0 0 120 24 re f");
  const int stamp = b.Add("<< /Type /Annot /Subtype /Stamp /P " + R(page) +
                          " /Rect [300 260 400 300] /Name /Approved /AP << /N " + R(stampAp) + " >> >>");
  const int note = b.Add("<< /Type /Annot /Subtype /FreeText /P " + R(page) +
                         " /Rect [40 180 200 210] /DA (/Helv 12 Tf 0 g) /Contents (Note) /AP << /N " + R(noteAp) +
                         " >> >>");
  const int squiggly = b.Add("<< /Type /Annot /Subtype /Squiggly /P " + R(page) +
                             " /Rect [38 294 282 306] /QuadPoints [40 315 280 315 40 296 280 296] /C [1 0 1] /AP << /N " +
                             R(squigglyAp) + " >> >>");
  // The field is listed in the page's /Annots and in the form's /Fields, so it is drawn on the
  // page as a widget as well as belonging to the form.
  const int widget = b.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /P " + R(page) +
                           " /Rect [300 60 420 84] /AP << /N " + R(widgetAp) + " >> >>");
  b.Set(page, "<< /Type /Page /Parent " + R(pages) + " /MediaBox [0 0 480 360] /Resources << /Font << /F1 " +
                  R(font) + " >> >> /Contents " + R(contents) + " /Annots [" + R(stamp) + " " + R(note) + " " +
                  R(squiggly) + " " + R(widget) + "] >>");
  b.Set(pages, "<< /Type /Pages /Kids [" + R(page) + "] /Count 1 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + R(pages) + " /AcroForm << /Fields [" + R(widget) + "] >> >>");
  return b.Build(catalog);
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // Four bytes per pixel, rows without gaps. The cast comes before the multiplication so that it
  // is done in size_t. The coordinates are not checked, so callers must stay within width and
  // height.
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A bitmap (BGRA) as RGBA.
Pixels FromBitmap(ITovBitmap* bitmap) {
  Pixels p;
  p.width = bitmap->GetWidth();
  p.height = bitmap->GetHeight();
  const uint8_t* bgra = bitmap->GetPixels();
  // The loop reads the bitmap as one run of width * height * 4 bytes, which requires rows without
  // padding. Red and blue change places, green and alpha keep theirs. The result is a copy and
  // outlives the bitmap.
  p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = bgra[i + 2];
    p.rgba[i + 1] = bgra[i + 1];
    p.rgba[i + 2] = bgra[i];
    p.rgba[i + 3] = bgra[i + 3];
  }
  return p;
}

// Each channel may be off by up to 39, which leaves room for rounding and softened edges: a green
// value of 128 matches anything from 89 to 167. Alpha is not looked at.
bool IsColour(const uint8_t* px, int r, int g, int b) {
  return std::abs(px[0] - r) < 40 && std::abs(px[1] - g) < 40 && std::abs(px[2] - b) < 40;
}

// The page image that the background export writes for page 0.
Pixels ExportImage(ITovDocument* doc, const std::string& prefix) {
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  } wait;
  auto callback = [](int32_t index, void* user) {
    // Index -1 reports the end of the export. Other indices are ignored, as the image is read only
    // after everything is done.
    if (index != -1) return;
    Wait* w = static_cast<Wait*>(user);
    std::lock_guard<std::mutex> g(w->m);
    w->done = true;
    w->cv.notify_all();
  };
  EXPECT_EQ(doc->StartPageImageExport(callback, &wait, U16(prefix).c_str()), 1);
  // The lock is taken after the start, so the callback may already have run. The flag tested in
  // the wait makes that harmless.
  std::unique_lock<std::mutex> g(wait.m);
  if (!wait.cv.wait_for(g, std::chrono::seconds(20), [&] { return wait.done; })) {
    ADD_FAILURE() << "the page images did not end within 20 s";
    return Pixels();
  }
  tovchar_t path[256];
  uint8_t annotated = 0;
  Pixels p;
  if (doc->GetPageImagePath(0, path, &annotated) != 1) return p;
  p.rgba = tovtest::ReadPngRgba(U8(path), &p.width, &p.height);
  return p;
}

TEST(ReaderRender, EveryAnnotationAsThePageImagesDrawThem) {
  tovtest::TempDir dir;
  const std::string path = dir.File("annotated.pdf");
  tovtest::WriteFile(path, AnnotatedFixture());
  Opened o(path, 0);
  ASSERT_NE(o.reader, nullptr);
  // The module's own kinds too: an ink stroke added now.
  const TovPoint stroke[] = {{60, 100}, {120, 140}, {180, 100}};
  // The stroke is added before any drawing, so all three bitmaps and the page image are expected
  // to show it. The fixture's own annotations are expected only from RenderAll.
  ASSERT_NE(o.page->GetAnnotManager()->AddInk(stroke, 3, nullptr, 3.0f), nullptr);

  ITovBitmap* plain = o.page->Render(1.0f, 1);
  ITovBitmap* all = o.reader->RenderAll(1.0f, 1, 0);
  ITovBitmap* widgets = o.reader->RenderAll(1.0f, 1, TOV_RENDER_WIDGETS);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(all, nullptr);
  ASSERT_NE(widgets, nullptr);
  const Pixels render = FromBitmap(plain), every = FromBitmap(all), withWidgets = FromBitmap(widgets);
  ASSERT_EQ(every.width, 480);
  ASSERT_EQ(every.height, 360);
  ASSERT_EQ(render.width, every.width);

  struct Probe {
    const char* what;
    int x, y;  // pixel (y down)
    int r, g, b;
    bool inRender, inAll, inWidgets;
  };
  // Pixel y is 360 minus the PDF y at this zoom. The stamp's probe (305, 75) is the point (305,
  // 285), which is (5, 25) inside the stamp: on the red, outside the white box that begins at x
  // 10. The widget's probe (360, 288) is (360, 72), inside its rectangle, and shows only where
  // widgets were asked for.
  const Probe kProbes[] = {
      {"stamp", 305, 75, 255, 0, 0, false, true, true},
      {"stamp's inner box", 350, 80, 255, 255, 255, true, true, true},
      {"free-text frame", 41, 165, 0, 0, 255, false, true, true},
      {"free-text fill", 80, 165, 0, 153, 0, false, true, true},
      {"squiggly", 40, 60, 255, 0, 255, false, true, true},
      {"widget", 360, 288, 0, 128, 255, false, false, true},
  };
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.what);
    const bool white = IsColour(render.at(p.x, p.y), 255, 255, 255);
    // The stamp's inner box is white, 3 * 255 = 765, and so is the bare page, so that probe
    // matches in the plain drawing although no stamp is there. For every other probe the sum is
    // lower and inRender alone decides.
    EXPECT_EQ(IsColour(render.at(p.x, p.y), p.r, p.g, p.b), p.inRender || (white && p.r + p.g + p.b == 765));
    EXPECT_EQ(IsColour(every.at(p.x, p.y), p.r, p.g, p.b), p.inAll);
    EXPECT_EQ(IsColour(withWidgets.at(p.x, p.y), p.r, p.g, p.b), p.inWidgets);
  }

  // The module's own ink stroke, in all three (where the stroke passes).
  auto anyBlack = [](const Pixels& p) {
    for (int x = 115; x <= 125; ++x)
      for (int y = 95; y <= 105; ++y)
        if (IsColour(p.at(x, y), 0, 0, 0)) return true;
    return false;
  };
  EXPECT_TRUE(anyBlack(render));
  EXPECT_TRUE(anyBlack(every));
  EXPECT_TRUE(anyBlack(withWidgets));

  // The page image draws contents, annotations and widgets: the same pixels.
  const Pixels image = ExportImage(o.doc, dir.File("img-"));
  // The sizes must agree before the loop below, which uses the image's length to index the other
  // buffer. An export that failed has width 0 and stops the test here.
  ASSERT_EQ(image.width, withWidgets.width);
  ASSERT_EQ(image.height, withWidgets.height);
  // This counts bytes and not pixels, so one wrong pixel can add up to four. Not one may differ.
  // The largest difference serves only the failure message.
  int differ = 0, maxDiff = 0;
  for (size_t i = 0; i < image.rgba.size(); ++i) {
    const int d = std::abs(image.rgba[i] - withWidgets.rgba[i]);
    if (d > 0) ++differ;
    maxDiff = std::max(maxDiff, d);
  }
  EXPECT_EQ(differ, 0) << "largest difference " << maxDiff;

  // Render itself is unchanged by all this.
  ITovBitmap* again = o.page->Render(1.0f, 1);
  EXPECT_EQ(FromBitmap(again).rgba, render.rgba);
  again->Release();

  // Zoom, background and refusals as Render.
  ITovBitmap* big = o.reader->RenderAll(2.0f, 0, 0);
  EXPECT_EQ(big->GetWidth(), 960);
  EXPECT_EQ(big->GetPixels()[3], 0);  // transparent corner
  big->Release();
  // A negative zoom, a zoom that is not a number and a flags value of 2 are each refused with null
  // rather than adjusted.
  EXPECT_EQ(o.reader->RenderAll(-1.0f, 1, 0), nullptr);
  EXPECT_EQ(o.reader->RenderAll(NAN, 1, 0), nullptr);
  EXPECT_EQ(o.reader->RenderAll(1.0f, 1, 2), nullptr);
  plain->Release();
  all->Release();
  widgets->Release();
}

// RenderAll draws as Render does: the contents in bands, opaque on white
// (every alpha 255, over transparency groups too), so a page whose only
// annotations are none gives Render's bytes at a zoom that bands the page.
TEST(ReaderRender, EveryAnnotationDrawsLikeRenderOnPagesWithoutAnnotations) {
  tovtest::TempDir dir;
  for (const tovtest::DrawingPage& spec : tovtest::DrawingPages()) {
    // Pages with annotations are left out because RenderAll draws kinds that Render does not, as
    // the test above shows, so their bytes would rightly differ.
    if (spec.kind == tovtest::DrawingKind::kAnnotated) continue;
    SCOPED_TRACE(spec.name);
    const std::string path = dir.File(std::string(spec.name) + ".pdf");
    tovtest::WriteFile(path, spec.pdf);
    Opened o(path, 0);
    ASSERT_NE(o.reader, nullptr);
    ITovBitmap* render = o.page->Render(2.5f, 1);
    ITovBitmap* all = o.reader->RenderAll(2.5f, 1, 0);
    ASSERT_NE(render, nullptr);
    ASSERT_NE(all, nullptr);
    const Pixels a = FromBitmap(render), b = FromBitmap(all);
    // Compares whole buffers, alpha included, without any tolerance.
    EXPECT_EQ(a.rgba, b.rgba);
    long translucent = 0;
    // Starts at byte 3 and steps by 4, so it visits just the alpha values and adds 1 for each that
    // is not 255. Equal buffers alone would not prove this, since both could be translucent in the
    // same places.
    for (size_t i = 3; i < b.rgba.size(); i += 4) translucent += b.rgba[i] != 255;
    EXPECT_EQ(translucent, 0);
    render->Release();
    all->Release();
  }
}

}  // namespace
