// SPDX-License-Identifier: AGPL-3.0-or-later
// Ink annotations through the page's annotation manager: drawing, ids,
// records, loading from PDF ink lists, hit tests and removal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "annot/annotation_writing.h"
#include "annot/cpdf_ink_annot.h"
#include "tests/annot/annot_fixture.h"

namespace {

using annottest::Bytes;
using annottest::Docs;
using annottest::InkRecord;
using annottest::PageRef;

// The argument must be a non-null ink annotation: the result of AsInk is cast without a check and
// callers dereference it at once. No reference is taken, so the pointer is good only as long as
// somebody else holds the annotation.
CpdfInkAnnot* Ink(ITovAnnot* a) { return static_cast<CpdfInkAnnot*>(a->AsInk()); }
// Reads the count without changing it, so a test sees exactly the references held by the list and
// by itself.
int32_t Refs(ITovAnnot* a) { return Ink(a)->RefCount(); }

// Evenly spaced samples from the first end to the last, both included. Line(10, 20, 100, 110, 10)
// steps by 10 in x and y: (10, 20), (20, 30) and so on to (100, 110).
std::vector<TovPoint> Line(float x0, float y0, float x1, float y1, int n) {
  std::vector<TovPoint> points;
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 makes the last t exactly 1. n must be at least 2, since a single point
    // would compute 0 / 0 and get NaN coordinates.
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    points.push_back(TovPoint{x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
  }
  return points;
}

class InkAnnot : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so documents are not shared between tests. The
  // PageRef locals of a test body end before this member does, which releases pages ahead of their
  // documents.
  Docs docs_;
};

// --- AddInk ------------------------------------------------------------------

TEST_F(InkAnnot, AddInkRefusesStrokesWithoutUsablePoints) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  // One bad coordinate spoils the whole stroke. Dropping the NaN point would still leave two
  // usable ones here, yet the call must return null.
  const TovPoint nan[] = {{10, 10}, {std::nanf(""), 20}, {30, 30}};
  const TovPoint inf[] = {{10, 10}, {std::numeric_limits<float>::infinity(), 20}};
  const TovPoint ok[] = {{10, 10}, {50, 50}};
  EXPECT_EQ(m->AddInk(ok, 0, nullptr, 2), nullptr);
  EXPECT_EQ(m->AddInk(ok, -4, nullptr, 2), nullptr);
  EXPECT_EQ(m->AddInk(nullptr, 5, nullptr, 2), nullptr);
  EXPECT_EQ(m->AddInk(nan, 3, nullptr, 2), nullptr);
  EXPECT_EQ(m->AddInk(inf, 2, nullptr, 2), nullptr);
  EXPECT_EQ(m->AddInk(ok, 2, nullptr, std::nanf("")), nullptr);
  // A refusal must leave no trace in three places: the document's modified flag, the manager's
  // list and the PDF's own /Annots array. The array length is also 0 when the page has no such
  // array at all.
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(m->GetAll(nullptr, 0), 0);
  EXPECT_EQ(m->GetFirst(), nullptr);
  EXPECT_EQ(annottest::PageAnnotsLength(page.get()), 0);
}

TEST_F(InkAnnot, WidthsThatNoPenHasAreRefusedThroughAddInkAndRecords) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf(1, 200, 200));
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<TovPoint> stroke = Line(20, 20, 180, 150, 12);
  // Both ends of the range are allowed: 0 and kMaxPenWidth are drawn, while 100.5 is already too
  // wide. The negative, huge, NaN and infinite values each need to be caught, and a NaN fails
  // every ordinary comparison.
  const struct {
    float width;
    bool drawn;
  } pens[] = {
      {0, true}, {0.5f, true}, {2, true}, {CpdfInkAnnot::kMaxPenWidth, true},
      {-3, false}, {-0.5f, false}, {100.5f, false}, {1e9f, false},
      {std::nanf(""), false}, {inf, false}, {-inf, false},
  };
  for (const auto& pen : pens) {
    SCOPED_TRACE(pen.width);
    ITovInkAnnot* ink = m->AddInk(stroke.data(), static_cast<int32_t>(stroke.size()), nullptr, pen.width);
    EXPECT_EQ(ink != nullptr, pen.drawn);
    if (ink == nullptr) continue;
    // Exact comparison: the annotation keeps the width as given, so 0.5 is not rounded to a whole
    // number as it would be in a record.
    EXPECT_EQ(Ink(ink)->Width(), pen.width);
    // AddInk hands out a pointer without a reference for the caller, so the stroke is taken away
    // with Remove and never released here. Removing it each time lets the counts after both loops
    // be 0.
    m->Remove(ink);
  }
  // A record carries the width as an unsigned integer: -3 written as a
  // 32-bit integer reads back as 4294967293.
  const struct {
    uint32_t width;
    bool drawn;
  } records[] = {{0, true}, {100, true}, {101, false}, {1000000000u, false}, {0xFFFFFFFDu, false}};
  for (const auto& r : records) {
    SCOPED_TRACE(r.width);
    // The low byte of the colour word is red, so 0xFF is pure red with three components.
    const std::vector<uint32_t> record = InkRecord({stroke}, 0xFFu, 3, r.width);
    ITovAnnot* made = m->CreateFromRecord(record.data(), Bytes(record));
    EXPECT_EQ(made != nullptr, r.drawn);
    if (made == nullptr) continue;
    std::vector<uint32_t> again(record.size());
    // A buffer of exactly the record's size is enough. The size matches the input because a
    // record's points are stored unchanged, without the thinning and smoothing of the pen path.
    ASSERT_EQ(made->Serialize(again.data(), Bytes(again)), Bytes(again));
    EXPECT_EQ(again[5], r.width);
    m->Remove(made);
  }
  EXPECT_EQ(m->GetAll(nullptr, 0), 0);
  EXPECT_EQ(annottest::PageAnnotsLength(page.get()), 0);
  // Only the accepted strokes changed the document; a fresh page of a fresh
  // document that saw nothing but refusals is unchanged.
  CpdfDocument* untouched = docs_.OpenBytes(annottest::BlankPdf(1, 200, 200));
  PageRef other(untouched->LoadPage(0));
  for (const auto& pen : pens) {
    if (pen.drawn) continue;
    EXPECT_EQ(other.manager()->AddInk(stroke.data(), static_cast<int32_t>(stroke.size()), nullptr, pen.width),
              nullptr);
  }
  // The same refused widths go through the record path too, because it has its own way in and
  // could mark the document modified separately.
  for (const auto& r : records) {
    if (r.drawn) continue;
    const std::vector<uint32_t> record = InkRecord({stroke}, 0xFFu, 3, r.width);
    EXPECT_EQ(other.manager()->CreateFromRecord(record.data(), Bytes(record)), nullptr);
  }
  EXPECT_FALSE(untouched->IsModified());
  EXPECT_EQ(annottest::PageAnnotsLength(other.get()), 0);
}

TEST_F(InkAnnot, AddInkWritesAStrokeThatTheNextRenderShows) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf(1, 200, 200));
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();

  // Exactly spaced (20 + 5i, 40): every distance from a chord is exactly 0.
  std::vector<TovPoint> black;
  for (int i = 0; i < 30; ++i) black.push_back(TovPoint{20.0f + 5.0f * i, 40.0f});
  ITovInkAnnot* first = m->AddInk(black.data(), 30, nullptr, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(first->GetType(), TOV_ANNOT_INK);
  EXPECT_STREQ(first->GetTypeName(), "ink");
  EXPECT_EQ(first->AsInk(), first);
  EXPECT_EQ(first->AsStext(), nullptr);
  // AsInk was called just above and the count is still 1, so that conversion adds no reference.
  EXPECT_EQ(Refs(first), 1);  // the list's reference only
  // A null colour pointer means black, stored as three components and not as an empty colour.
  EXPECT_EQ(Ink(first)->ColourCount(), 3);
  EXPECT_EQ(Ink(first)->Colour()[0], 0.0f);
  EXPECT_EQ(Ink(first)->Width(), 2.0f);
  // The pen path rebuilds the stroke: 30 samples become 4 * 27 + 3 = 111 points. Tests that need
  // the real geometry must therefore read Strokes() and not the array they passed in.
  ASSERT_EQ(Ink(first)->Strokes().Count(), 1);
  // Collinear samples: nothing thinned, smoothed, framed by the moved ends.
  EXPECT_EQ(Ink(first)->Strokes().At(0)->Count(), 4 * 27 + 3);
  // The first point is moved by half the pen's width: 40 - 2 / 2 = 39.
  EXPECT_NEAR(Ink(first)->Strokes().At(0)->At(0).y, 39.0f, 1e-3);

  // Colours come in as integers from 0 to 255 and are kept as fractions, so 255 becomes 1.0.
  const int32_t red[] = {255, 0, 0};
  const std::vector<TovPoint> across = Line(20, 100, 180, 100, 40);
  ITovInkAnnot* second = m->AddInk(across.data(), 40, red, 6);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Ink(second)->ColourCount(), 3);
  EXPECT_EQ(Ink(second)->Colour()[0], 1.0f);
  EXPECT_EQ(Ink(second)->Colour()[1], 0.0f);
  EXPECT_EQ(m->GetAll(nullptr, 0), 2);
  ITovAnnot* all[2] = {};
  ASSERT_EQ(m->GetAll(all, 2), 2);
  EXPECT_EQ(all[1], second);  // the newest is last
  // GetAll adds a reference to every annotation it writes into the array; without these releases
  // the objects would outlive the page.
  for (ITovAnnot* a : all) a->Release();
  EXPECT_EQ(annottest::EngineAnnotSubtypes(page.get()), (std::vector<std::string>{"Ink", "Ink"}));

  // The same page object draws them at once.
  ITovBitmap* bitmap = page->Render(1.0f, 1);
  ASSERT_NE(bitmap, nullptr);
  // At scale 1 one page unit is one pixel. The red stroke is 6 wide around y = 100, so this pixel
  // lies well inside it, away from smoothed edges.
  EXPECT_EQ(annottest::PixelOf(bitmap, 100, 100), (std::vector<int>{0, 0, 255, 255}));
  // Checking only the red channel is enough to tell black ink from paper, which has 255 there.
  EXPECT_EQ(annottest::PixelOf(bitmap, 100, 40)[2], 0);      // black
  EXPECT_EQ(annottest::PixelOf(bitmap, 100, 160), (std::vector<int>{255, 255, 255, 255}));
  bitmap->Release();
}

TEST_F(InkAnnot, ADotBecomesADashAsWideAsThePen) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  // Ten equal points have no length and no direction, so the pen path has to supply both.
  const std::vector<TovPoint> dot(10, TovPoint{100, 200});
  ITovInkAnnot* ink = page.manager()->AddInk(dot.data(), 10, nullptr, 4);
  ASSERT_NE(ink, nullptr);
  const InkStroke* stroke = Ink(ink)->Strokes().At(0);
  // The dash reaches half the pen's width to each side of the dot: 100 + 4 / 2 = 102 and 100 - 4 /
  // 2 = 98, with y left at 200.
  ASSERT_EQ(stroke->Count(), 2);
  EXPECT_NEAR(stroke->At(0).x, 102.0f, 1e-3);
  EXPECT_NEAR(stroke->At(1).x, 98.0f, 1e-3);
  EXPECT_NEAR(stroke->At(0).y, 200.0f, 1e-3);
}

// --- ids ---------------------------------------------------------------------

TEST_F(InkAnnot, IdsRoundTripAndEqualStrokesShareOne) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf(2));
  // The second page is used so that the page field of the id is not zero and a missing field would
  // show.
  PageRef page(doc->LoadPage(1));
  PageRef other(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  const std::vector<TovPoint> a = Line(10, 10, 200, 90, 20);
  const std::vector<TovPoint> b = Line(300, 300, 100, 400, 20);
  ITovInkAnnot* first = m->AddInk(a.data(), 20, nullptr, 2);
  ITovInkAnnot* second = m->AddInk(b.data(), 20, nullptr, 2);
  ITovInkAnnot* twin = m->AddInk(a.data(), 20, nullptr, 2);
  ASSERT_TRUE(first && second && twin);

  const uint64_t id = m->GetId(second);
  // An id is packed as kind in bits 56 to 63, page index in bits 40 to 55, item count in bits 24
  // to 39 and a content checksum in the low 24 bits.
  EXPECT_EQ(id >> 56, 1u);                 // ink
  EXPECT_EQ((id >> 40) & 0xFFFF, 1u);      // page 1
  EXPECT_EQ((id >> 24) & 0xFFFF, 0u);      // ink carries no item count
  EXPECT_EQ(id & 0xFFFFFF, Ink(second)->StrokeChecksum());
  ITovAnnot* found = m->FindById(id);
  EXPECT_EQ(found, second);
  // FindById gives its caller a reference: one for the list and one for this test, which has to be
  // released.
  EXPECT_EQ(Refs(second), 2);
  found->Release();

  // The id is built from page and content alone, so two identical strokes cannot be told apart by
  // it. A lookup then returns the one that comes first in the list, even when the id was taken
  // from the later twin.
  EXPECT_EQ(m->GetId(first), m->GetId(twin));
  EXPECT_NE(m->GetId(first), m->GetId(second));
  ITovAnnot* earlier = m->FindById(m->GetId(twin));
  EXPECT_EQ(earlier, first);
  earlier->Release();

  // A manager answers 0 for an annotation that is not in its own list. No ink id can be 0, since
  // its kind byte is 1.
  EXPECT_EQ(other.manager()->GetId(first), 0u);           // not that page's
  EXPECT_EQ(other.manager()->FindById(id), nullptr);      // page field differs
  EXPECT_EQ(m->GetId(nullptr), 0u);
  // Flipping the lowest bit keeps kind and page right and changes only the checksum, to one that
  // no stroke here has.
  EXPECT_EQ(m->FindById(id ^ 1), nullptr);
  EXPECT_EQ(m->FindById((id & ~(0xFFull << 56)) | (4ull << 56)), nullptr);  // other kind
}

// A page tree whose /Kids names one page object `count` times: as many pages
// as wanted for the cost of a reference each.
std::string SharedPageTree(int count) {
  tovtest::PdfBuilder b;
  // Numbers are reserved before any body is set because the objects refer to each other: the page
  // names its parent and the parent names the page.
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  const int page = b.Reserve();
  std::string kids;
  // Six characters fit a reference with a one-digit object number, such as "3 0 R ". This only
  // avoids regrowing a string for tens of thousands of entries; a longer number would still work.
  kids.reserve(static_cast<size_t>(count) * 6);
  for (int i = 0; i < count; ++i) kids += std::to_string(page) + " 0 R ";
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  b.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  b.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                  " 0 R /MediaBox [0 0 612 792] >>");
  return b.Build(catalog);
}

TEST_F(InkAnnot, PageIndexAbove65535IsCutInTheIdAndNeverFound) {
  CpdfDocument* doc = docs_.OpenBytes(SharedPageTree(70001));
  ASSERT_EQ(doc->GetPageCount(), 70001);
  PageRef page(doc->LoadPage(70000));
  ASSERT_NE(page.get(), nullptr);
  const std::vector<TovPoint> a = Line(10, 10, 200, 90, 10);
  ITovInkAnnot* ink = page.manager()->AddInk(a.data(), 10, nullptr, 2);
  ASSERT_NE(ink, nullptr);
  const uint64_t id = page.manager()->GetId(ink);
  // The page field has 16 bits, so 70000 is stored as 70000 - 65536 = 4464.
  EXPECT_EQ((id >> 40) & 0xFFFF, 70000u % 65536u);
  // The field 4464 does not equal the page's real index 70000, so not even the page that made the
  // id accepts it. Ids are usable for lookup only on pages up to index 65535.
  EXPECT_EQ(page.manager()->FindById(id), nullptr);
}

// --- records -----------------------------------------------------------------

TEST_F(InkAnnot, RecordOfOneStrokeOfTenPoints) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  const std::vector<TovPoint> points = Line(10, 20, 100, 110, 10);
  const std::vector<uint32_t> record = InkRecord({points}, 0x00336699u, 3, 3);
  ITovAnnot* ink = page.manager()->CreateFromRecord(record.data(), Bytes(record));
  ASSERT_NE(ink, nullptr);
  ASSERT_EQ(Ink(ink)->Strokes().At(0)->Count(), 10);  // written as it was: no preparation

  // 112 bytes are 28 words: six header words, one stroke header, 20 coordinates and the closing
  // tag. A null buffer asks for the size only.
  EXPECT_EQ(ink->Serialize(nullptr, 0), 112);
  // The fill pattern makes any write visible: one byte too few must give -1 and leave the first
  // word untouched.
  std::vector<uint32_t> out(28, 0xCDCDCDCDu);
  EXPECT_EQ(ink->Serialize(out.data(), 111), -1);
  EXPECT_EQ(out[0], 0xCDCDCDCDu);
  EXPECT_EQ(ink->Serialize(out.data(), 112), 112);
  EXPECT_EQ(out[0], TOV_RECORD_INK);
  // Word 1 is the length of the whole record in words, not bytes, and word 2 is the number of
  // strokes.
  EXPECT_EQ(out[1], 28u);
  EXPECT_EQ(out[2], 1u);
  EXPECT_EQ(out[3], 0x00336699u);  // 0x99, 0x66, 0x33 back through the engine, 4th 0
  EXPECT_EQ(out[4], 3u);
  EXPECT_EQ(out[5], 3u);
  // A stroke header carries the marker 0xFEF in its upper 12 bits and the point count in the lower
  // 20, so this one is 0xFEF0000A.
  EXPECT_EQ(out[6] >> 20, 0xFEFu);
  EXPECT_EQ(out[6] & 0xFFFFF, 10u);
  EXPECT_EQ(out[27], TOV_RECORD_INK);
  for (int k = 0; k < 10; ++k) {
    float x, y;
    // Coordinates are float bits stored in integer words; copying the bytes avoids converting the
    // value. Point k sits in words 7 + 2k and 8 + 2k, so the last one ends at word 26, just before
    // the closing tag.
    std::memcpy(&x, &out[7 + 2 * k], 4);
    std::memcpy(&y, &out[8 + 2 * k], 4);
    // A tolerance is needed because the points went into PDF coordinates and back.
    EXPECT_NEAR(x, points[k].x, 1e-3);
    EXPECT_NEAR(y, points[k].y, 1e-3);
  }
}

TEST_F(InkAnnot, RecordsThatDoNotHoldTogetherAreRefused) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  const std::vector<TovPoint> three = {{10, 10}, {20, 30}, {40, 20}};
  // The base record is 14 words: six of header, one stroke header, six coordinates and the closing
  // tag at word 13. The cases below count on these positions.
  const std::vector<uint32_t> good = InkRecord({three});

  struct Case {
    const char* name;
    std::vector<uint32_t> record;
    int32_t size;  // -1: the record's own size
  };
  std::vector<Case> cases;
  // Each case starts from a fresh copy of the good record and breaks one thing, so a refusal can
  // only come from that change. Since -1 stands for the record's own size, the negative size case
  // uses -8.
  auto with = [&](const char* name, auto change, int32_t size = -1) {
    std::vector<uint32_t> r = good;
    change(r);
    cases.push_back({name, r, size});
  };
  with("stroke header without the marker", [](auto& r) { r[6] = 3u; });
  with("last word not the tag", [](auto& r) { r.back() = 0x12345678u; });
  with("length larger than the buffer", [](auto& r) { r[1] = static_cast<uint32_t>(r.size() + 1); });
  // Four times this length does not fit 32 bits, so a check done in 32-bit byte counts would wrap
  // around.
  with("length beyond all sizes", [](auto& r) { r[1] = 0xFFFFFFFFu; });
  // The smallest envelope is seven words, six of header plus the closing tag.
  with("length below the envelope", [](auto& r) { r[1] = 6; });
  with("shorter than a header", [](auto&) {}, 4);
  with("size negative", [](auto&) {}, -8);
  // Four points need words 7 to 14, but the closing tag is at word 13, so the stroke would swallow
  // it and read past the end.
  with("stroke running into the closing tag", [](auto& r) { r[6] = 0xFEF00000u | 4u; });
  // The second stroke header would be looked for at word 13, which is the closing tag.
  with("more strokes than the record holds", [](auto& r) { r[2] = 2; });
  with("no stroke", [](auto& r) { r[2] = 0; });
  with("colour count 2", [](auto& r) { r[4] = 2; });
  with("colour count 5", [](auto& r) { r[4] = 5; });
  // 0x7FC00000 is the bit pattern of a float NaN, placed in the first x coordinate.
  with("a point that is not a number", [](auto& r) { r[7] = 0x7FC00000u; });
  // Both tag words are changed together, so the envelope agrees with itself and only the body is
  // of the wrong kind.
  with("text tag on an ink body", [](auto& r) {
    r[0] = TOV_RECORD_STEXT;
    r.back() = TOV_RECORD_STEXT;
  });
  for (Case& c : cases) {
    const int32_t size = c.size == -1 ? Bytes(c.record) : c.size;
    EXPECT_EQ(m->CreateFromRecord(c.record.data(), size), nullptr) << c.name;
  }
  EXPECT_EQ(m->CreateFromRecord(nullptr, 64), nullptr);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(m->GetAll(nullptr, 0), 0);
  EXPECT_EQ(annottest::PageAnnotsLength(page.get()), 0);  // nothing left behind in the PDF

  // A buffer larger than the record is fine.
  std::vector<uint32_t> roomy = good;
  roomy.push_back(0);
  // The closing tag is located from the length in word 1, not from the end of the buffer, so the
  // extra word is ignored.
  EXPECT_NE(m->CreateFromRecord(roomy.data(), Bytes(roomy)), nullptr);
}

TEST_F(InkAnnot, RecordRecreatesTheStrokeOnAnotherPage) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf(2));
  PageRef page0(doc->LoadPage(0));
  PageRef page1(doc->LoadPage(1));
  const int32_t colour[] = {255, 128, 0};
  const std::vector<TovPoint> points = Line(30, 40, 300, 500, 25);
  ITovInkAnnot* ink = page0.manager()->AddInk(points.data(), 25, colour, 2.5f);
  ASSERT_NE(ink, nullptr);
  const int32_t size = ink->Serialize(nullptr, 0);
  std::vector<uint32_t> record(static_cast<size_t>(size) / 4);
  ASSERT_EQ(ink->Serialize(record.data(), static_cast<uint32_t>(size)), size);
  EXPECT_EQ(record[3] & 0xFF, 255u);
  EXPECT_EQ((record[3] >> 8) & 0xFF, 128u);
  EXPECT_EQ(record[5], 2u);  // 2.5 truncated

  ITovAnnot* copy = page1.manager()->CreateFromRecord(record.data(), size);
  ASSERT_NE(copy, nullptr);
  const InkStroke* a = Ink(ink)->Strokes().At(0);
  const InkStroke* b = Ink(copy)->Strokes().At(0);
  // Equal counts show that the record path does not run the pen's preparation a second time;
  // smoothing again would add points.
  ASSERT_EQ(a->Count(), b->Count());
  for (int k = 0; k < a->Count(); ++k) {
    EXPECT_NEAR(a->At(k).x, b->At(k).x, 1e-3);
    EXPECT_NEAR(a->At(k).y, b->At(k).y, 1e-3);
  }
  // The fraction was lost in the record, so the copy is thinner than the 2.5 of its source.
  EXPECT_EQ(Ink(copy)->Width(), 2.0f);
  EXPECT_NEAR(Ink(copy)->Colour()[1], 128 / 255.0f, 1e-6);
  const uint64_t id0 = page0.manager()->GetId(ink);
  const uint64_t id1 = page1.manager()->GetId(copy);
  EXPECT_NE(id0, id1);
  // The checksums agree although the widths are 2.5 and 2.0, so that difference does not show in
  // an id.
  EXPECT_EQ(id0 & 0xFFFFFF, id1 & 0xFFFFFF);  // same content, other page
}

TEST_F(InkAnnot, EmptyStrokesOfARecordAreSkipped) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  // The first stroke is only a header with a count of 0. It is dropped when the annotation is
  // made, so serializing it again gives a record one word shorter than the input.
  const std::vector<uint32_t> record = InkRecord({{}, {{10, 10}, {20, 30}, {40, 20}}});
  ITovAnnot* ink = page.manager()->CreateFromRecord(record.data(), Bytes(record));
  ASSERT_NE(ink, nullptr);
  ASSERT_EQ(Ink(ink)->Strokes().Count(), 1);
  EXPECT_EQ(Ink(ink)->Strokes().At(0)->Count(), 3);
  EXPECT_EQ(ink->Serialize(nullptr, 0), 28 + 4 + 8 * 3);
}

// --- loading -------------------------------------------------------------------

TEST_F(InkAnnot, LoadingReadsInkListsAndStopsAtAnEmptyOne) {
  const std::string highlight =
      "<< /Type /Annot /Subtype /Highlight /Rect [10 10 100 30] /C [1 1 0] "
      "/QuadPoints [10 30 100 30 10 10 100 10] >>";
  // Three numbers make one point, (10, 20); the 30 has no partner.
  const std::string odd =
      "<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] /InkList [[10 20 30]] /C [0 0 1] "
      "/BS << /W 3 >> >>";
  const std::string empty = "<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] /InkList [] >>";
  // Neither stroke has a complete point, which must count the same as a list without strokes.
  const std::string emptyStrokes = "<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] /InkList [[] [5]] >>";
  {
    CpdfDocument* doc = docs_.OpenBytes(annottest::PdfWithAnnots({odd}));
    PageRef page(doc->LoadPage(0));
    ASSERT_EQ(page.manager()->GetAll(nullptr, 0), 1);
    CpdfInkAnnot* ink = Ink(tovtest::ListedAnnots(page.get())[0]);
    ASSERT_EQ(ink->Strokes().Count(), 1);
    ASSERT_EQ(ink->Strokes().At(0)->Count(), 1);  // the odd number is ignored
    EXPECT_NEAR(ink->Strokes().At(0)->At(0).x, 10.0f, 1e-3);
    EXPECT_NEAR(ink->Strokes().At(0)->At(0).y, 792.0f - 20.0f, 1e-3);  // page space: y down
    EXPECT_EQ(ink->ColourCount(), 3);
    EXPECT_EQ(ink->Colour()[2], 1.0f);
    EXPECT_EQ(ink->Width(), 3.0f);
    EXPECT_FALSE(doc->IsModified());
  }
  for (const std::string& stop : {empty, emptyStrokes}) {
    // The good ink annotation comes after the empty one, so a count of 1 shows that loading ended
    // there and did not merely skip an entry. The highlight in front proves that what was read
    // before is kept.
    CpdfDocument* doc = docs_.OpenBytes(annottest::PdfWithAnnots({highlight, stop, odd}));
    PageRef page(doc->LoadPage(0));
    ASSERT_NE(page.get(), nullptr);
    ASSERT_EQ(page.manager()->GetAll(nullptr, 0), 1);  // the walk stopped at the empty ink list
    EXPECT_EQ(tovtest::ListedAnnots(page.get())[0]->GetType(), TOV_ANNOT_HIGHLIGHT);
    ITovBitmap* bitmap = page->Render(0.5f, 1);  // the page renders normally
    ASSERT_NE(bitmap, nullptr);
    bitmap->Release();
  }
}

// The points are read with the page transform worked out once per
// annotation; they must be exactly what the engine's own per-point reader
// gives, on rotated pages too, and for numbers that are not numbers.
TEST_F(InkAnnot, LoadedPointsAreTheEnginesOnRotatedPages) {
  // The name /Oops stands where a number is expected. The engine reads it as 0 and the point is
  // kept, so both strokes have three points.
  const std::string ink =
      "<< /Type /Annot /Subtype /Ink /Rect [0 0 400 400] "
      "/InkList [[10.5 20.25 30 40 50 60.75] [100 200 /Oops 400 300.125 10]] /C [0 0 1] >>";
  for (int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    tovtest::DocSpec spec;
    tovtest::PageSpec pageSpec;
    // Width and height differ so that a quarter turn that mixes them up would give wrong
    // coordinates.
    pageSpec.width = 500;
    pageSpec.height = 700;
    pageSpec.rotate = rotate;
    pageSpec.annots = {ink};
    spec.pages.push_back(pageSpec);
    CpdfDocument* doc = docs_.OpenBytes(tovtest::MakePdf(spec));
    PageRef page(doc->LoadPage(0));
    ASSERT_EQ(page.manager()->GetAll(nullptr, 0), 1);
    CpdfInkAnnot* loaded = Ink(tovtest::ListedAnnots(page.get())[0]);
    ASSERT_EQ(loaded->Strokes().Count(), 2);
    fz_context* ctx = CTovpdfModule::Instance()->Context();
    pdf_annot* annot = loaded->EngineAnnot();
    for (int i = 0; i < 2; ++i) {
      const InkStroke* stroke = loaded->Strokes().At(i);
      ASSERT_EQ(stroke->Count(), 3);
      for (int k = 0; k < 3; ++k) {
        const fz_point want = pdf_annot_ink_list_stroke_vertex(ctx, annot, i, k);
        // Compared without tolerance: the shared transform has to produce the same floats as the
        // engine, bit for bit in effect.
        EXPECT_EQ(stroke->At(k).x, want.x) << i << "," << k;
        EXPECT_EQ(stroke->At(k).y, want.y) << i << "," << k;
      }
    }
  }
}

// --- hit test and removal ------------------------------------------------------

TEST_F(InkAnnot, HitTestFindsTheCrossedStrokes) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  std::vector<ITovInkAnnot*> inks;
  for (int i = 0; i < 3; ++i) {
    const std::vector<TovPoint> row = Line(100, 100 + 100.0f * i, 400, 100 + 100.0f * i, 12);
    inks.push_back(m->AddInk(row.data(), 12, nullptr, 2));
    ASSERT_NE(inks.back(), nullptr);
  }
  const TovPoint across[] = {{250, 150}, {250, 250}};  // crosses the stroke at y = 200
  // With a null array the capacity is ignored and the number of hits is returned.
  EXPECT_EQ(m->HitTestInk(across, 2, nullptr, 0), 1);
  EXPECT_EQ(Refs(inks[1]), 1);  // counting adds no reference
  ITovAnnot* hits[3] = {};
  // One hit does not fit into an array of capacity 0, so the answer is -1 and nothing is written.
  EXPECT_EQ(m->HitTestInk(across, 2, hits, 0), -1);
  EXPECT_EQ(hits[0], nullptr);
  ASSERT_EQ(m->HitTestInk(across, 2, hits, 3), 1);
  EXPECT_EQ(hits[0], inks[1]);
  // A hit that is written into the array carries a reference for the caller, unlike one that is
  // only counted.
  EXPECT_EQ(Refs(inks[1]), 2);
  hits[0]->Release();

  // Touching a stroke's end point counts; the polyline may have many points.
  const InkStroke* s = Ink(inks[2])->Strokes().At(0);
  // The end is read from the stored stroke because the pen path moves the ends, so (400, 300)
  // would not be the exact last point.
  const fz_point end = s->At(s->Count() - 1);
  const TovPoint touch[] = {{end.x + 30, end.y + 30}, {end.x + 20, end.y + 20}, {end.x, end.y}};
  ASSERT_EQ(m->HitTestInk(touch, 3, hits, 3), 1);
  EXPECT_EQ(hits[0], inks[2]);
  hits[0]->Release();

  const TovPoint all[] = {{250, 50}, {250, 350}};
  ASSERT_EQ(m->HitTestInk(all, 2, hits, 3), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hits[i], inks[static_cast<size_t>(i)]);  // list order
    hits[i]->Release();
  }
  EXPECT_EQ(m->HitTestInk(all, 1, hits, 3), 0);  // one point crosses nothing
  EXPECT_EQ(m->HitTestInk(nullptr, 2, hits, 3), 0);
  EXPECT_EQ(m->HitTestInk(all, -2, nullptr, 3), 0);
  // The annotation's own test reports a miss as -1, where the manager reports a count of 0.
  EXPECT_EQ(Ink(inks[0])->HitTest(all, 1), -1);
}

TEST_F(InkAnnot, RemoveDeletesFromThePdfAndTheList) {
  std::string path;
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf(), &path);
  {
    // The page must be gone before the document is closed below, hence the inner scope.
    PageRef page(doc->LoadPage(0));
    ITovAnnotManager* m = page.manager();
    const std::vector<TovPoint> a = Line(10, 10, 200, 90, 20);
    const std::vector<TovPoint> b = Line(300, 300, 100, 400, 20);
    ASSERT_NE(m->AddInk(a.data(), 20, nullptr, 2), nullptr);
    ASSERT_NE(m->AddInk(b.data(), 20, nullptr, 2), nullptr);
    ASSERT_EQ(doc->Save(nullptr), 1);
    // Saving clears the flag, so finding it set after Remove shows that the removal itself counts
    // as a change.
    EXPECT_FALSE(doc->IsModified());

    // GetFirst gives the caller a reference, which is what keeps the annotation alive once the
    // list has dropped its own.
    ITovAnnot* first = m->GetFirst();
    ASSERT_NE(first, nullptr);
    m->Remove(first);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(m->GetAll(nullptr, 0), 1);
    EXPECT_EQ(annottest::EngineAnnotSubtypes(page.get()).size(), 1u);
    EXPECT_EQ(annottest::PageAnnotsLength(page.get()), 1);
    // The host's reference keeps the object: its own data still answers.
    EXPECT_EQ(Refs(first), 1);
    EXPECT_EQ(first->GetType(), TOV_ANNOT_INK);
    // A record without strokes would be 28 bytes, so more than that means the strokes are still
    // held by the object.
    EXPECT_GT(first->Serialize(nullptr, 0), 28);
    // The link to the engine's annotation is cut on removal; code that keeps a removed annotation
    // must expect null here.
    EXPECT_EQ(Ink(first)->EngineAnnot(), nullptr);
    m->Remove(first);  // no longer listed: nothing happens
    EXPECT_EQ(m->GetAll(nullptr, 0), 1);
    first->Release();
    m->Remove(nullptr);
    ITovBitmap* bitmap = page->Render(0.5f, 1);
    ASSERT_NE(bitmap, nullptr);
    bitmap->Release();
    ASSERT_EQ(doc->Save(nullptr), 1);
  }
  docs_.Close(doc);
  // Reopened, the page carries the stroke that was kept.
  CpdfDocument* again = docs_.OpenPath(path);
  PageRef page(again->LoadPage(0));
  EXPECT_EQ(page.manager()->GetAll(nullptr, 0), 1);
}

TEST_F(InkAnnot, AFailedCreationLeavesThePageAsItWas) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page->EnginePage());
  // The test calls the engine directly from here on, so it takes the document's lock itself.
  cmmAutoLock guard(doc->DocumentLock());
  pdf_annot* made = pdf_create_annot(ctx, pdfPage, PDF_ANNOT_INK);
  // The engine enters a new annotation in /Annots at once, so a creation that fails later has to
  // be undone in the array and in the engine's list.
  ASSERT_EQ(annottest::PageAnnotsLength(page.get()), 1);
  tov::annot::DiscardCreatedAnnotation(ctx, pdfPage, made);
  EXPECT_EQ(annottest::PageAnnotsLength(page.get()), 0);
  EXPECT_EQ(pdf_first_annot(ctx, pdfPage), nullptr);
}

// Found by fuzzing CreateFromRecord: a stroke whose points span more than
// the largest float across (3e38 to -1.7e38) got an appearance that the
// engine places with a NaN matrix, and drawing the page then took minutes
// (the engine's stroker loops about two billion times). Such strokes are
// refused; a stroke that spans nearly as much is drawn, and quickly.
TEST_F(InkAnnot, StrokesSpanningMoreThanAFloatAreRefused) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  struct Case {
    const char* name;
    std::vector<TovPoint> points;
    uint32_t width;
    bool drawn;
  };
  // Each coordinate is finite by itself; only the difference is too large. 3e38 + 1.7e38 = 4.7e38
  // exceeds the float limit of about 3.4e38, while 1.6e38 + 1.6e38 = 3.2e38 stays below it.
  const Case cases[] = {
      {"across, from a record", {{3e38f, 10}, {-1.7e38f, 20}, {330, 301}}, 2, false},
      {"down, from a record", {{10, -3e38f}, {20, 1.7e38f}, {330, 301}}, 2, false},
      {"nearly as wide", {{1.6e38f, 10}, {-1.6e38f, 20}, {330, 301}}, 2, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> record = InkRecord({c.points}, 0xFFu, 3, c.width);
    ITovAnnot* made = m->CreateFromRecord(record.data(), Bytes(record));
    EXPECT_EQ(made != nullptr, c.drawn) << c.name;
    // The page is drawn after refusals too, so anything left behind by a refused record would
    // still show up as a slow render.
    ITovBitmap* bitmap = page->Render(0.05f, 1);
    ASSERT_NE(bitmap, nullptr) << c.name;
    bitmap->Release();
    if (made != nullptr) m->Remove(made);
  }
  // Pen strokes: two points become the frame points (x0, y0 - 1) and
  // (x1, y1 + 1); the second spans too much only with the pen's width on
  // both sides (a width that is refused by itself as well).
  const TovPoint wide[] = {{3e38f, 10}, {-1.7e38f, 20}};
  EXPECT_EQ(m->AddInk(wide, 2, nullptr, 2), nullptr);
  // The points span 2e38, which fits. With a width of 1e38 added on each side it becomes 4e38,
  // which does not; with a width of 2 the same points are accepted.
  const TovPoint fat[] = {{1e38f, 10}, {-1e38f, 20}};
  EXPECT_EQ(m->AddInk(fat, 2, nullptr, 1e38f), nullptr);
  ITovInkAnnot* thin = m->AddInk(fat, 2, nullptr, 2);
  EXPECT_NE(thin, nullptr);
  if (ITovBitmap* bitmap = page->Render(0.05f, 1)) bitmap->Release();
  m->Remove(thin);
  EXPECT_EQ(m->GetAll(nullptr, 0), 0);
  EXPECT_EQ(annottest::PageAnnotsLength(page.get()), 0);
}

}  // namespace

namespace {

TEST_F(InkAnnot, StrokeLongerThanARecordCanCountHasNoRecord) {
  // 1,048,576 points: one more than a stroke header's 20 bits hold. Such a
  // stroke can come only from a PDF (or a writer) other than the pen path.
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf());
  PageRef page(doc->LoadPage(0));
  InkStrokeList strokes;
  InkStroke* stroke = strokes.AppendNew();
  const int32_t n = CpdfInkAnnot::kMaxRecordStrokePoints + 1;
  // Room for all points is claimed and checked once, because the results of the Append calls are
  // not looked at.
  ASSERT_TRUE(stroke->Reserve(n));
  for (int32_t i = 0; i < n; ++i)
    stroke->Append(fz_make_point(static_cast<float>(i % 500), static_cast<float>(i / 2000)));
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  cmmAutoLock guard(doc->DocumentLock());
  // Write is called on an object made by hand, so the manager's list does not know it. The test
  // owns the only reference it asked for and releases it at the end.
  CpdfInkAnnot* ink = NewObject<CpdfInkAnnot>();
  const float black[4] = {0, 0, 0, 0};
  ASSERT_TRUE(ink->Write(ctx, pdf_page_from_fz_page(ctx, page->EnginePage()), strokes, black, 3, 1));
  ASSERT_EQ(ink->Strokes().At(0)->Count(), n);
  // Even the size query fails with -1, so a caller must check the result before using it to size a
  // buffer.
  EXPECT_EQ(ink->Serialize(nullptr, 0), -1);
  uint32_t buffer[8];
  EXPECT_EQ(ink->Serialize(buffer, sizeof buffer), -1);
  ink->Release();
}

}  // namespace

namespace {

TEST_F(InkAnnot, StrokeDrawnAfterASaveGetsItsAppearanceToo) {
  CpdfDocument* doc = docs_.OpenBytes(annottest::BlankPdf(1, 200, 200));
  PageRef page(doc->LoadPage(0));
  ITovAnnotManager* m = page.manager();
  const std::vector<TovPoint> first = Line(20, 40, 180, 40, 10);
  ASSERT_NE(m->AddInk(first.data(), 10, nullptr, 4), nullptr);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const int32_t red[] = {255, 0, 0};
  const std::vector<TovPoint> second = Line(20, 100, 180, 100, 10);
  ITovInkAnnot* ink = m->AddInk(second.data(), 10, red, 6);
  ASSERT_NE(ink, nullptr);
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  // The picture alone would not prove this, since the engine can draw an annotation from an
  // appearance made for display only.
  EXPECT_NE(pdf_annot_ap(ctx, Ink(ink)->EngineAnnot()), nullptr);  // written into the PDF
  ITovBitmap* bitmap = page->Render(1.0f, 1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(annottest::PixelOf(bitmap, 100, 100), (std::vector<int>{0, 0, 255, 255}));
  bitmap->Release();
}

}  // namespace

namespace {

// Each stroke builds only its own appearance when nothing else waits for
// one; the page's engine lists are narrowed for that and must come back
// whole, and an annotation that the file left without an appearance (the
// engine draws it from one made for display only) must still be drawn.
TEST_F(InkAnnot, AStrokeAmongOthersLeavesTheirListsAndAppearancesAsTheyWere) {
  struct Case {
    const char* name;
    std::string pdf;
    int fileStrokes;  // ink annotations the file holds
  };
  // There is no /AP entry, so the file itself gives this stroke no appearance.
  const std::string noAppearance =
      "<< /Type /Annot /Subtype /Ink /Rect [10 130 190 170] /InkList [[20 150 180 150]] /C [1 0 0] "
      "/BS << /W 6 >> >>";
  const Case cases[] = {
      {"blank page", annottest::BlankPdf(1, 200, 200), 0},
      {"file stroke without appearance", annottest::PdfWithAnnots({noAppearance}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CpdfDocument* doc = docs_.OpenBytes(c.pdf);
    ASSERT_NE(doc, nullptr);
    PageRef page(doc->LoadPage(0));
    ITovAnnotManager* m = page.manager();
    const float ys[] = {100, 120, 140, 160};
    for (float y : ys) {
      const std::vector<TovPoint> line = Line(20, y, 180, y, 10);
      ASSERT_NE(m->AddInk(line.data(), 10, nullptr, 2), nullptr);
    }
    const std::vector<std::string> subtypes = annottest::EngineAnnotSubtypes(page.get());
    // Built with parentheses, this is a list of that many "Ink" entries: 4 for the blank page and
    // 5 with the file's stroke.
    EXPECT_EQ(subtypes, std::vector<std::string>(c.fileStrokes + 4, "Ink"));
    EXPECT_EQ(annottest::PageAnnotsLength(page.get()), c.fileStrokes + 4);
    ITovBitmap* bitmap = page->Render(1.0f, 1);
    ASSERT_NE(bitmap, nullptr);
    // A stroke 2 wide covers y - 1 to y + 1, so the pixel row starting at y is fully black.
    for (float y : ys) EXPECT_EQ(annottest::PixelOf(bitmap, 100, static_cast<int>(y)), (std::vector<int>{0, 0, 0, 255}));
    if (c.fileStrokes > 0) {
      // The file's red stroke at PDF y 150 of a 792-point page.
      EXPECT_EQ(annottest::PixelOf(bitmap, 100, 792 - 150), (std::vector<int>{0, 0, 255, 255}));
    }
    bitmap->Release();
  }
}

}  // namespace
