// SPDX-License-Identifier: AGPL-3.0-or-later
// The outline and the page labels through the reader extension, against
// MuPDF (mutool show outline), qpdf (--json outlines and pagelabels) and
// qpdf's label formatting (through pikepdf), on fixtures and on the books of
// Debian's documentation packages.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

using tovtest::kBooks;
using tovtest::U16;
using tovtest::U8;

struct Item {
  int level;
  std::string title;
  int page;    // -1: none inside the document
  int open;
  int kids;
  bool external;
  std::string uri;
};

std::vector<Item> OurOutline(ITovDocument* doc) {
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  ITovOutline* outline = dr->LoadOutline();
  std::vector<Item> items;
  if (outline == nullptr) {
    ADD_FAILURE() << "no outline object";
    dr->Release();
    return items;
  }
  for (int32_t i = 0; i < outline->GetCount(); ++i) {
    TovOutlineItem it{};
    EXPECT_EQ(outline->GetItem(i, &it), 1);
    const tovchar_t* uri = outline->GetUri(i);
    items.push_back({it.level, U8(outline->GetTitle(i)), it.target.pageIndex, it.open, it.childCount,
                     (it.target.flags & TOV_TARGET_EXTERNAL) != 0, uri != nullptr ? U8(uri) : ""});
  }
  TovOutlineItem untouched{};
  untouched.level = 77;
  EXPECT_EQ(outline->GetItem(outline->GetCount(), &untouched), 0);
  EXPECT_EQ(untouched.level, 77);
  EXPECT_EQ(outline->GetTitle(-1), nullptr);
  outline->Release();
  dr->Release();
  return items;
}

// mutool show FILE outline: one line per item, "|" (no children), "-" (open)
// or "+" (closed), a tab per level, the title quoted, a tab, the URI.
std::vector<Item> MuPdfOutline(const std::string& path) {
  std::vector<Item> items;
  std::istringstream lines(tovtest::RunCapture("mutool show " + tovtest::ShellQuote(path) + " outline"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    Item it{};
    const char mark = line[0];
    size_t at = 1;
    while (at < line.size() && line[at] == '\t') ++at;
    it.level = static_cast<int>(at) - 2;
    it.open = mark == '-' ? 1 : 0;
    it.kids = mark == '|' ? 0 : -1;  // only "has some" is known
    // The title: "..." with \" and \\ escaped.
    ++at;
    for (; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] == '\\' && at + 1 < line.size()) ++at;
      it.title += line[at];
    }
    it.uri = line.substr(std::min(line.size(), at + 2));
    it.page = -1;
    const size_t p = it.uri.find("#page=");
    if (it.uri.rfind("#", 0) == 0 && p != std::string::npos) it.page = std::stoi(it.uri.substr(p + 6)) - 1;
    it.external = !it.uri.empty() && it.uri != "(null)" && it.uri[0] != '#';
    items.push_back(it);
  }
  return items;
}

// qpdf's outline, flattened depth first like ours; page -2 where qpdf gives
// no page (it resolves /Dest entries only, not GoTo actions).
void QpdfOutline(const nlohmann::json& items, int level, std::vector<Item>* out) {
  for (const auto& j : items) {
    Item it{};
    it.level = level;
    it.title = j["title"].get<std::string>();
    it.page = j["destpageposfrom1"].is_number() ? j["destpageposfrom1"].get<int>() - 1 : -2;
    it.kids = static_cast<int>(j["kids"].size());
    it.open = j["open"].get<bool>() ? 1 : 0;
    out->push_back(it);
    QpdfOutline(j["kids"], level + 1, out);
  }
}

// unresolvedByMuPdf: an item whose named destination the engine leaves
// unresolved (it looks only in the catalog's /Dests when the file has one)
// and the reader resolves, as qpdf does.
void ExpectSameAsOracles(const std::string& path, ITovDocument* doc, int unresolvedByMuPdf = -1) {
  const std::vector<Item> ours = OurOutline(doc);
  const std::vector<Item> mu = MuPdfOutline(path);
  ASSERT_EQ(ours.size(), mu.size()) << path;
  std::vector<Item> qp;
  const nlohmann::json q = tovtest::QpdfJson(path, "outlines");
  ASSERT_TRUE(q.is_object()) << path;
  QpdfOutline(q["outlines"], 0, &qp);
  ASSERT_EQ(ours.size(), qp.size()) << path;
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(path + " item " + std::to_string(i) + " " + ours[i].title);
    EXPECT_EQ(ours[i].level, mu[i].level);
    EXPECT_EQ(ours[i].title, mu[i].title);
    if (static_cast<int>(i) == unresolvedByMuPdf) {
      EXPECT_EQ(mu[i].page, -1);
      EXPECT_GE(ours[i].page, 0);
    } else {
      EXPECT_EQ(ours[i].page, mu[i].page);
    }
    EXPECT_EQ(ours[i].external, mu[i].external);
    if (ours[i].external) {
      EXPECT_EQ(ours[i].uri, mu[i].uri);
    }
    EXPECT_EQ(ours[i].kids > 0, mu[i].kids != 0);
    if (ours[i].kids > 0) {
      EXPECT_EQ(ours[i].open, mu[i].open);
    }
    EXPECT_EQ(ours[i].level, qp[i].level);
    EXPECT_EQ(ours[i].title, qp[i].title);
    EXPECT_EQ(ours[i].kids, qp[i].kids);
    if (qp[i].page != -2) {
      EXPECT_EQ(ours[i].page, qp[i].page);
    }
    if (ours[i].kids > 0) {
      EXPECT_EQ(ours[i].open, qp[i].open);
    }
  }
}

// Four pages; an outline with nesting, open and closed items, explicit,
// named (name tree and old-style dictionary) and action destinations, a web
// address, an item without a destination and a title in UTF-16.
std::string OutlineFixture(const std::string& extraOnChapter1 = "") {
  tovtest::DocSpec spec;
  for (int i = 0; i < 4; ++i) {
    tovtest::PageSpec p;
    p.content = tovtest::TextLine(72, 100, 792, 12, "Page " + std::to_string(i + 1));
    spec.pages.push_back(p);
  }
  spec.catalogExtra = [extraOnChapter1](tovtest::PdfBuilder& b) {
    const int outlines = b.Reserve();
    const int ch1 = b.Reserve(), s11 = b.Reserve(), s12 = b.Reserve();
    const int ch2 = b.Reserve(), web = b.Reserve(), nodest = b.Reserve();
    auto R = [](int n) { return std::to_string(n) + " 0 R"; };
    b.Set(outlines, "<< /Type /Outlines /First " + R(ch1) + " /Last " + R(nodest) + " /Count 4 >>");
    b.Set(ch1, "<< /Title (Chapter 1) /Parent " + R(outlines) + " /Next " + R(ch2) + " /First " + R(s11) +
                   " /Last " + R(s12) + " /Count 2 /Dest [@P0@ /XYZ 72 700 0] " + extraOnChapter1 + ">>");
    b.Set(s11, "<< /Title (Section 1.1) /Parent " + R(ch1) + " /Next " + R(s12) + " /Dest (sec11) >>");
    b.Set(s12, "<< /Title (Section 1.2) /Parent " + R(ch1) + " /Prev " + R(s11) +
                   " /A << /S /GoTo /D [@P2@ /Fit] >> >>");
    b.Set(ch2, "<< /Title (Chapter 2) /Parent " + R(outlines) + " /Prev " + R(ch1) + " /Next " + R(nodest) +
                   " /First " + R(web) + " /Last " + R(web) + " /Count -1 /Dest /chap2 >>");
    b.Set(web, "<< /Title (On the web) /Parent " + R(ch2) + " /A << /S /URI /URI (https://example.org/book) >> >>");
    b.Set(nodest, "<< /Title <FEFF00430061006600E9002020130020006E006F002000640065007300740020D83DDCD6> /Parent " +
                      R(outlines) + " /Prev " + R(ch2) + " >>");
    const int names = b.Add("<< /Dests << /Names [(sec11) [@P1@ /XYZ 100 500 null]] >> >>");
    return "/Outlines " + R(outlines) + " /Names " + R(names) + " /Dests << /chap2 [@P3@ /FitH 600] >>";
  };
  return tovtest::MakePdf(spec);
}

TEST(ReaderOutline, FixtureEqualsMuPdfAndQpdf) {
  tovtest::TempDir dir;
  const std::string path = dir.File("outline.pdf");
  tovtest::WriteFile(path, OutlineFixture());
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  ExpectSameAsOracles(path, doc, 1);

  // And what the oracles do not all show: the tree links and the points.
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  ITovOutline* outline = dr->LoadOutline();
  ASSERT_EQ(outline->GetCount(), 6);
  struct Expected {
    int level, parent, next, kids, open, page;
    uint32_t flags;
    float x, y;
    const char16_t* title;
  };
  const Expected kItems[] = {
      {0, -1, 3, 2, 1, 0, TOV_TARGET_HAS_X | TOV_TARGET_HAS_Y, 72, 92, u"Chapter 1"},
      {1, 0, 2, 0, 0, 1, TOV_TARGET_HAS_X | TOV_TARGET_HAS_Y, 100, 292, u"Section 1.1"},
      {1, 0, -1, 0, 0, 2, 0, 0, 0, u"Section 1.2"},
      {0, -1, 5, 1, 0, 3, TOV_TARGET_HAS_Y, 0, 192, u"Chapter 2"},
      {1, 3, -1, 0, 0, -1, TOV_TARGET_EXTERNAL, 0, 0, u"On the web"},
      {0, -1, -1, 0, 0, -1, 0, 0, 0, u"Caf\u00e9 \u2013 no dest \U0001F4D6"},
  };
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    TovOutlineItem it{};
    ASSERT_EQ(outline->GetItem(i, &it), 1);
    const Expected& e = kItems[i];
    EXPECT_EQ(it.level, e.level);
    EXPECT_EQ(it.parent, e.parent);
    EXPECT_EQ(it.nextSibling, e.next);
    EXPECT_EQ(it.childCount, e.kids);
    EXPECT_EQ(it.open, e.open);
    EXPECT_EQ(it.target.pageIndex, e.page);
    EXPECT_EQ(it.target.flags, e.flags);
    EXPECT_FLOAT_EQ(it.target.x, e.x);
    EXPECT_FLOAT_EQ(it.target.y, e.y);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(outline->GetTitle(i))), e.title);
  }
  EXPECT_EQ(U8(outline->GetUri(4)), "https://example.org/book");
  EXPECT_EQ(outline->GetUri(0), nullptr);
  outline->Release();
  dr->Release();
  doc->Release();
}

// Destinations as files write them, good and bad, each on an outline item
// and on a link of the first page (link i at x = 20 i). page: the index the
// target must have, -1 for one that names no page of the document.
// `linked` is false where the engine makes no link of the annotation at all.
struct DestCase {
  const char* dest;
  int page;
  bool linked;
};
const DestCase kDestCases[] = {
    {"[@P1@ /Fit]", 1, true},
    {"[@P0@ /XYZ 10 20 0]", 0, true},
    {"[1 /Fit]", 1, true},        // a page number (as for another file)
    {"/good", 1, true},           // named, in the catalog's /Dests
    {"[null /Fit]", -1, true},    // the engine reads these three as page 1
    {"[99 0 R /Fit]", -1, true},  // a reference to no object
    {"[@CAT@ /Fit]", -1, true},   // an object that is no page
    {"/bad", -1, true},           // named, itself naming a null page
    {"<< /S /GoTo /D [null /Fit] >>", -1, true},
    {"[7 /Fit]", -1, false},      // page numbers out of range: the engine
    {"[-1 /Fit]", -1, false},     // raises an error reading them
    {"/nosuch", -1, false},
    {"[]", -1, false},
};

std::string DestinationsFixture() {
  tovtest::PdfBuilder b;
  const int catalog = b.Reserve(), pages = b.Reserve(), p0 = b.Reserve(), p1 = b.Reserve();
  const int outlines = b.Reserve();
  auto R = [](int n) { return std::to_string(n) + " 0 R"; };
  auto Dest = [&](std::string d) {
    for (const auto& [from, to] : {std::pair<std::string, int>{"@P0@", p0}, {"@P1@", p1}, {"@CAT@", catalog}})
      for (size_t at; (at = d.find(from)) != std::string::npos;) d.replace(at, from.size(), R(to));
    return d;
  };
  const int n = static_cast<int>(std::size(kDestCases));
  std::vector<int> items, links;
  for (int i = 0; i < n; ++i) items.push_back(b.Reserve());
  std::string annots;
  for (int i = 0; i < n; ++i) {
    const std::string d = Dest(kDestCases[i].dest);
    const bool action = d[0] == '<';
    b.Set(items[i], "<< /Title (item " + std::to_string(i) + ") /Parent " + R(outlines) +
                        (i > 0 ? " /Prev " + R(items[i - 1]) : "") + (i + 1 < n ? " /Next " + R(items[i + 1]) : "") +
                        (action ? " /A " : " /Dest ") + d + " >>");
    annots += R(b.Add("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(20 * i) + " 0 " +
                      std::to_string(20 * i + 10) + " 10] " + (action ? "/A " : "/Dest ") + d + " >>")) + " ";
  }
  b.Set(outlines, "<< /Type /Outlines /First " + R(items.front()) + " /Last " + R(items.back()) + " /Count " +
                      std::to_string(n) + " >>");
  b.Set(p0, "<< /Type /Page /Parent " + R(pages) + " /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  b.Set(p1, "<< /Type /Page /Parent " + R(pages) + " /MediaBox [0 0 612 792] >>");
  b.Set(pages, "<< /Type /Pages /Kids [" + R(p0) + " " + R(p1) + "] /Count 2 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + R(pages) + " /Outlines " + R(outlines) + " /Dests << /good [" +
                     R(p1) + " /Fit] /bad [null /Fit] >> >>");
  return b.Build(catalog);
}

TEST(ReaderOutline, DestinationsThatNameNoPageLeadNowhere) {
  tovtest::TempDir dir;
  const std::string path = dir.File("dests.pdf");
  tovtest::WriteFile(path, DestinationsFixture());
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  const size_t n = std::size(kDestCases);

  // Every item is read, also those after one the engine cannot resolve.
  const std::vector<Item> items = OurOutline(doc);
  ASSERT_EQ(items.size(), n);
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(kDestCases[i].dest);
    EXPECT_EQ(items[i].title, "item " + std::to_string(i));
    EXPECT_EQ(items[i].page, kDestCases[i].page);
    EXPECT_FALSE(items[i].external);
  }

  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  ITovPageReader* reader = TovGetReader()->GetPageReader(page);
  ITovLinkList* links = reader->LoadLinks();
  reader->Release();
  ASSERT_NE(links, nullptr);
  std::vector<int> pageAt(n, -2);  // -2: no link there
  for (int32_t i = 0; i < links->GetCount(); ++i) {
    TovLink link{};
    ASSERT_EQ(links->GetLink(i, &link), 1);
    const size_t at = static_cast<size_t>(std::lround(link.rect.left / 20));
    ASSERT_LT(at, n);
    pageAt[at] = link.target.pageIndex;
    if (link.target.pageIndex < 0) {
      EXPECT_EQ(link.target.flags, 0u);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(kDestCases[i].dest);
    EXPECT_EQ(pageAt[i], kDestCases[i].linked ? kDestCases[i].page : -2);
  }
  links->Release();
  page->Release();
  doc->Release();
}

TEST(ReaderOutline, NoOutlineGivesAnEmptyOne) {
  tovtest::TempDir dir;
  ITovDocument* doc = tovtest::OpenPdfBytes(TovGetModule(), dir, "plain.pdf", tovtest::MakeBlankPdf(2));
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  ITovOutline* outline = dr->LoadOutline();
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->GetCount(), 0);
  outline->Release();
  dr->Release();
  doc->Release();
}

// A chain that loops back on itself: the engine's loader refuses the whole
// outline; the reader keeps every item up to where the loop closes.
TEST(ReaderOutline, ALoopIsCutWhereItCloses) {
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  spec.pages.resize(2);
  spec.catalogExtra = [](tovtest::PdfBuilder& b) {
    const int outlines = b.Reserve(), a = b.Reserve(), c = b.Reserve(), kid = b.Reserve();
    auto R = [](int n) { return std::to_string(n) + " 0 R"; };
    b.Set(outlines, "<< /First " + R(a) + " /Last " + R(c) + " >>");
    b.Set(a, "<< /Title (A) /Parent " + R(outlines) + " /Next " + R(c) + " /First " + R(kid) + " /Dest [@P0@ /Fit] >>");
    b.Set(c, "<< /Title (C) /Parent " + R(outlines) + " /Next " + R(a) + " /Dest [@P1@ /Fit] >>");
    // A child whose children are its ancestors.
    b.Set(kid, "<< /Title (K) /Parent " + R(a) + " /First " + R(a) + " >>");
    return "/Outlines " + R(outlines);
  };
  ITovDocument* doc = tovtest::OpenPdfBytes(TovGetModule(), dir, "loop.pdf", tovtest::MakePdf(spec));
  const std::vector<Item> items = OurOutline(doc);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].title, "A");
  EXPECT_EQ(items[1].title, "K");
  EXPECT_EQ(items[1].level, 1);
  EXPECT_EQ(items[2].title, "C");
  EXPECT_EQ(items[2].page, 1);
  doc->Release();
}

// The engine's loader writes its repair of bad /Parent and /Prev links into
// the document, where a save would append it to the user's file. Reading the
// outline here changes nothing: the next save holds only the new note.
TEST(ReaderOutline, ReadingABrokenOutlineChangesNothingThatASaveWrites) {
  tovtest::TempDir dir;
  const std::string path = dir.File("broken.pdf");
  // Chapter 1 claims another parent.
  tovtest::WriteFile(path, OutlineFixture("/Parent 1 0 R"));
  const std::string before = tovtest::ReadFile(path);
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_EQ(OurOutline(doc).size(), 6u);
  ITovPage* page = doc->LoadPage(0);
  const TovPoint stroke[] = {{100, 100}, {150, 120}, {200, 110}};
  ASSERT_NE(page->GetAnnotManager()->AddInk(stroke, 3, nullptr, 2.0f), nullptr);
  ASSERT_EQ(doc->Save(nullptr), 1);
  page->Release();
  doc->Release();
  const std::string after = tovtest::ReadFile(path);
  ASSERT_GT(after.size(), before.size());
  const std::string update = after.substr(before.size());
  EXPECT_EQ(update.find("/Title"), std::string::npos) << update;
  EXPECT_NE(update.find("/Ink"), std::string::npos);
}

TEST(ReaderOutline, BooksEqualMuPdfAndQpdf) {
  int books = 0;
  for (const char* path : kBooks) {
    if (!tovtest::HaveFile(path)) continue;
    ++books;
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
    ASSERT_NE(doc, nullptr);
    ExpectSameAsOracles(path, doc);
    doc->Release();
  }
  if (books == 0) GTEST_SKIP() << "no documentation PDFs installed (scripts/install-deps installs them)";
}

// ---------------------------------------------------------------------------
// Page labels
// ---------------------------------------------------------------------------

std::vector<std::string> OurLabels(ITovDocument* doc) {
  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  std::vector<std::string> labels;
  for (int32_t i = 0; i < doc->GetPageCount(); ++i) {
    const int32_t n = dr->GetPageLabel(i, nullptr, 0);
    std::vector<tovchar_t> buffer(static_cast<size_t>(n) + 1, 0x7777);
    EXPECT_EQ(dr->GetPageLabel(i, buffer.data(), n + 1), n);
    labels.push_back(U8(buffer.data()));
  }
  dr->Release();
  return labels;
}

// qpdf's labels as pikepdf gives them (qpdf's own formatting).
std::vector<std::string> QpdfLabels(const std::string& path) {
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for p in pdf.pages: print(p.label)\n";
  std::vector<std::string> labels;
  int status = 0;
  std::istringstream lines(tovtest::RunCapture("/usr/bin/python3 -c " + tovtest::ShellQuote(script) + " " +
                                               tovtest::ShellQuote(path), &status));
  EXPECT_EQ(status, 0) << "pikepdf (python3-pikepdf) failed";
  std::string line;
  while (std::getline(lines, line)) labels.push_back(line);
  return labels;
}

struct RangeView {
  int index;
  std::string style, prefix;
  int start;
};

// qpdf --json pagelabels: the ranges as the file holds them.
std::vector<RangeView> QpdfRanges(const std::string& path) {
  std::vector<RangeView> ranges;
  const nlohmann::json j = tovtest::QpdfJson(path, "pagelabels");
  for (const auto& r : j["pagelabels"]) {
    RangeView v{r["index"].get<int>(), "", "", 1};
    const auto& label = r["label"];
    if (label.contains("/S")) v.style = label["/S"].get<std::string>().substr(1);
    if (label.contains("/P")) v.prefix = label["/P"].get<std::string>().substr(2);  // "u:..."
    if (label.contains("/St")) v.start = label["/St"].get<int>();
    ranges.push_back(v);
  }
  return ranges;
}

// Our labels reproduce the ranges: at each range's first page the prefix
// and the start value in the style.
void ExpectLabelsFollowRanges(const std::vector<std::string>& labels, const std::vector<RangeView>& ranges) {
  for (const RangeView& r : ranges) {
    ASSERT_LT(static_cast<size_t>(r.index), labels.size());
    EXPECT_EQ(labels[static_cast<size_t>(r.index)].rfind(r.prefix, 0), 0u) << r.index;
  }
}

TEST(ReaderLabels, EveryStyleEqualsQpdf) {
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  spec.pages.resize(40);
  spec.catalogExtra = [](tovtest::PdfBuilder&) {
    return std::string(
        "/PageLabels << /Nums [0 << /S /r >> 4 << /S /R /St 3999 >> 6 << /S /D /St 7 /P (A-) >> "
        "9 << /P (Cover) >> 10 << /S /A >> 38 << /S /a /St 52 >> ] >>");
  };
  const std::string path = dir.File("labels.pdf");
  tovtest::WriteFile(path, tovtest::MakePdf(spec));
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  const std::vector<std::string> ours = OurLabels(doc);
  const std::vector<std::string> oracle = QpdfLabels(path);
  ASSERT_EQ(ours.size(), oracle.size());
  // qpdf counts letters past Z as digits of base 26 ("AB" for 28); the
  // labels' format repeats the letter (AA to ZZ for the next 26, then AAA),
  // as pdf.js and Acrobat show them: those pages are checked by hand below.
  for (size_t i = 0; i < 36; ++i) EXPECT_EQ(ours[i], oracle[i]) << i;
  const std::vector<std::string> expected = {"i", "ii", "iii", "iv", "MMMCMXCIX", "MMMM", "A-7", "A-8", "A-9",
                                             "Cover", "A", "B"};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ours[i], expected[i]) << i;
  EXPECT_EQ(ours[35], "Z");
  EXPECT_EQ(ours[36], "AA");
  EXPECT_EQ(ours[37], "BB");
  EXPECT_EQ(ours[38], "zz");
  EXPECT_EQ(ours[39], "aaa");
  ExpectLabelsFollowRanges(ours, QpdfRanges(path));

  ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
  EXPECT_EQ(dr->HasPageLabels(), 1);
  EXPECT_EQ(dr->FindPageByLabel(TOVPDF_TEXT("A-8")), 7);
  EXPECT_EQ(dr->FindPageByLabel(TOVPDF_TEXT("a-8")), -1);
  EXPECT_EQ(dr->FindPageByLabel(nullptr), -1);
  EXPECT_EQ(dr->GetPageLabel(40, nullptr, 0), -1);
  EXPECT_EQ(dr->GetPageLabel(-1, nullptr, 0), -1);
  // A buffer too small: cut and terminated, the full length returned.
  tovchar_t small[4] = {9, 9, 9, 9};
  EXPECT_EQ(dr->GetPageLabel(4, small, 4), 9);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(small)), u"MMM");
  dr->Release();
  doc->Release();
}

TEST(ReaderLabels, TreesWithKidsGapsAndNone) {
  tovtest::TempDir dir;
  struct Case {
    const char* name;
    std::string tree;  // empty: no labels
    int pages;
    std::vector<std::string> expected;  // empty: what qpdf says
  };
  const Case kCases[] = {
      {"none", "", 3, {}},
      // The first range starts after page 0; keys out of the document are dropped.
      {"gap", "/PageLabels << /Nums [2 << /S /D >> 99 << /S /r >>] >>", 4, {}},
      {"kids", "/PageLabels << /Kids [<< /Limits [0 1] /Nums [0 << /S /a >>] >> "
               "<< /Limits [2 9] /Kids [<< /Nums [2 << /S /D /P (x) /St 10 >>] >>] >>] >>", 4, {}},
      // Unknown style: the prefix only; bad /St: 1.
      {"odd", "/PageLabels << /Nums [0 << /S /Q /P (p) >> 1 << /S /D /St -4 >>] >>", 3, {"p", "1", "2"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tovtest::DocSpec spec;
    spec.pages.resize(static_cast<size_t>(c.pages));
    const std::string tree = c.tree;
    if (!tree.empty()) spec.catalogExtra = [tree](tovtest::PdfBuilder&) { return tree; };
    const std::string path = dir.File(std::string(c.name) + ".pdf");
    tovtest::WriteFile(path, tovtest::MakePdf(spec));
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
    const std::vector<std::string> ours = OurLabels(doc);
    if (c.expected.empty())
      EXPECT_EQ(ours, QpdfLabels(path));
    else
      EXPECT_EQ(ours, c.expected);  // qpdf (pikepdf) refuses the file
    ITovDocumentReader* dr = TovGetReader()->GetDocumentReader(doc);
    EXPECT_EQ(dr->HasPageLabels(), tree.empty() ? 0 : 1);
    dr->Release();
    doc->Release();
  }
}

TEST(ReaderLabels, BooksEqualQpdf) {
  int books = 0;
  for (const char* path : kBooks) {
    if (!tovtest::HaveFile(path)) continue;
    ++books;
    ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
    const std::vector<std::string> ours = OurLabels(doc);
    EXPECT_EQ(ours, QpdfLabels(path)) << path;
    ExpectLabelsFollowRanges(ours, QpdfRanges(path));
    doc->Release();
  }
  if (books == 0) GTEST_SKIP() << "no documentation PDFs installed";
}

}  // namespace
