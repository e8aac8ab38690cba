// SPDX-License-Identifier: AGPL-3.0-or-later
// Typed notes as a host uses them, through the public headers and the
// library's exports: sticky notes and text boxes written, listed, read, set,
// moved, removed and hit, on the module's notes and other programs'; every
// edit undone and redone exactly, also after a save and a reopen; records
// that write the note again and are refused when they do not hold
// together. The files are read back by MuPDF's tools and qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

using tovtest::U16;
using tovtest::U8;

// Drives the typed-notes calls on small generated PDFs and compares three views of each result:
// the page's note list, the change object's records, and the saved file as outside tools read it.
// An edit returns a change object, which the helpers unpack into words and strings before it is
// released. Notes shift position when they are moved or restored, so the tests look them up again
// by kind or by name after an edit. The fixture gives each test fresh files and sets the
// notebook's author, which it takes back afterwards.
constexpr double kHeight = 200;
// Stands for any coordinate that is not finite. It is passed as a point, a rectangle edge and a
// move distance, and its bits are put into a record.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Text beyond the Basic Multilingual Plane too (a G clef, two UTF-16 units).
const char16_t kUnicode[] = u"Notiz: Grüße ✓ \U0001D11E";

// PDF rectangles count from the bottom of the page and the library's from the top. With a height
// of 200, Eve's /Rect [20 150 40 170] is listed with top 200 - 170 = 30 and bottom 200 - 150 = 50.
// The hit-test points depend on this.
std::string Fixture(bool foreign) {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = 300;
  page.height = kHeight;
  page.content = tovtest::TextLine(20, 40, kHeight, 12, "Words under the notes");
  if (foreign)
    page.annots = {
        "<< /Type /Annot /Subtype /Text /Rect [20 150 40 170] /Name /Comment /Contents (Eve's) /T (Eve) "
        "/NM (eve-note) /C [0 0 1] >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [160 10 260 30] /Contents (Typed) /DA (/Helv 10 Tf 1 0 0 rg) "
        "/T (Eve) >>",
        "<< /Type /Annot /Subtype /Ink /Rect [10 90 290 110] /InkList [[20 100 280 100]] /C [0 0.5 0] >>",
    };
  // Two equal pages: the second one serves as the wrong page for an undo and as the target for a
  // note rewritten from its record.
  spec.pages = {page, page};
  return tovtest::MakePdf(spec);
}

// Holds a document and one page of it for a scope. Either pointer stays null when opening or
// loading fails, so a test that could meet that asserts on page before using it.
struct Opened {
  ITovDocument* doc = nullptr;
  ITovPage* page = nullptr;
  explicit Opened(const std::string& path, int32_t index = 0) {
    doc = tovtest::OpenPdfFile(TovGetModule(), path);
    if (doc != nullptr) page = doc->LoadPage(index);
  }
  ~Opened() {
    // The page goes before the document it was loaded from.
    if (page != nullptr) page->Release();
    if (doc != nullptr) doc->Release();
  }
};

// What ListNotes says of one annotation, comparable as a whole.
struct Seen {
  int32_t kind;
  uint32_t flags;
  // Left, right, top, bottom, in the order Listed fills them: rect[2] is the top edge, not the
  // right one.
  float rect[4];
  float colour[4];
  int32_t colourCount;
  std::string contents, author, name, created, modified;
  // Ties references, so the key is valid only while its Seen lives. Floats are compared exactly
  // here: an undo that brings a rectangle back slightly off counts as a difference.
  auto Key() const {
    return std::tie(kind, flags, rect[0], rect[1], rect[2], rect[3], colour[0], colour[1], colour[2], colour[3],
                    colourCount, contents, author, name, created, modified);
  }
  bool operator==(const Seen& o) const { return Key() == o.Key(); }
  bool operator<(const Seen& o) const { return Key() < o.Key(); }
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a Seen when a
// comparison fails, in place of raw bytes.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{kind " << s.kind << " flags " << s.flags << " rect " << s.rect[0] << "," << s.rect[1] << "," << s.rect[2]
      << "," << s.rect[3] << " colour " << s.colourCount << ":" << s.colour[0] << "," << s.colour[1] << ","
      << s.colour[2] << " '" << s.contents << "' " << s.author << " " << s.name << " " << s.created << " "
      << s.modified << "}";
}

// Position i in the result is the index that SetContents, MoveNote and RemoveNote take, until the
// next edit changes the list. Texts are converted to owned strings before the list is released. A
// null list fails the test and gives an empty result.
std::vector<Seen> Listed(ITovPage* page) {
  std::vector<Seen> seen;
  ITovNoteList* list = TovGetNotebook()->ListNotes(page);
  EXPECT_NE(list, nullptr);
  for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
    TovNoteInfo info{};
    list->GetNote(i, &info);
    Seen s{info.kind, info.flags, {info.rect.left, info.rect.right, info.rect.top, info.rect.bottom},
           {info.colour[0], info.colour[1], info.colour[2], info.colour[3]}, info.colourCount,
           U8(list->GetNoteText(i, TOV_NOTE_FIELD_CONTENTS)), U8(list->GetNoteText(i, TOV_NOTE_FIELD_AUTHOR)),
           U8(list->GetNoteText(i, TOV_NOTE_FIELD_NAME)), U8(list->GetNoteText(i, TOV_NOTE_FIELD_CREATED)),
           U8(list->GetNoteText(i, TOV_NOTE_FIELD_MODIFIED))};
    seen.push_back(s);
  }
  if (list != nullptr) list->Release();
  return seen;
}

// The page's annotations whatever their order (restored notes come back at
// the end of the page's list).
std::vector<Seen> State(ITovPage* page) {
  std::vector<Seen> seen = Listed(page);
  // Sorting makes two states comparable after an undo, but the positions no longer match
  // ListNotes' indexes. Use Listed or IndexOf where an index is needed.
  std::sort(seen.begin(), seen.end());
  return seen;
}

// Finds the nth note of a kind, counting from 0. The count drops only on a matching kind, because
// && stops before nth-- otherwise: with nth 1 the first match leaves 0 and the second is returned.
// Gives -1 when there are too few.
int32_t IndexOf(ITovPage* page, int32_t kind, int nth = 0) {
  const std::vector<Seen> seen = Listed(page);
  for (size_t i = 0; i < seen.size(); ++i)
    if (seen[i].kind == kind && nth-- == 0) return static_cast<int32_t>(i);
  return -1;
}

// Asks twice: a null buffer gives the record's size in bytes, then the words are fetched into a
// buffer of that size. A negative answer, as for an index out of range, is clamped to 0 and yields
// an empty vector.
std::vector<uint32_t> Added(ITovNoteChange* c, int32_t i = 0) {
  std::vector<uint32_t> r(static_cast<size_t>(std::max(0, c->GetAddedRecord(i, nullptr, 0))) / 4);
  c->GetAddedRecord(i, r.data(), static_cast<uint32_t>(r.size() * 4));
  return r;
}

// The same two calls for a note as it was before the edit, which is the state that Undo has to
// bring back.
std::vector<uint32_t> Removed(ITovNoteChange* c, int32_t i = 0) {
  std::vector<uint32_t> r(static_cast<size_t>(std::max(0, c->GetRemovedRecord(i, nullptr, 0))) / 4);
  c->GetRemovedRecord(i, r.data(), static_cast<uint32_t>(r.size() * 4));
  return r;
}

// The record of typed note `index` as the page has it now (read through an
// edit that changes nothing of it, taken back at once).
std::vector<uint32_t> RecordNow(ITovPage* page, int32_t index) {
  // A move by 0, 0 still yields a change, and its removed record describes the note as it stood.
  // The undo can put the note at another place in the list, so callers must look its index up
  // again afterwards.
  ITovNoteChange* probe = nullptr;
  EXPECT_EQ(TovGetTypedNotes()->MoveNote(page, index, 0, 0, &probe), TOV_DONE);
  if (probe == nullptr) return {};
  const std::vector<uint32_t> record = Removed(probe);
  EXPECT_EQ(probe->Undo(page), TOV_DONE);
  probe->Release();
  return record;
}

// Record words carry floats as raw bits, so they are copied, not converted. The at() call throws
// if the record is shorter than the test expects.
float FloatAt(const std::vector<uint32_t>& r, size_t i) {
  float v;
  std::memcpy(&v, &r.at(i), 4);
  return v;
}

// The word at `at` holds the number of UTF-16 units, and the units follow two to a word, low half
// first. Three units take two words: units 0 and 1 in the first, unit 2 in the low half of the
// second.
std::u16string UnitsAt(const std::vector<uint32_t>& r, size_t at) {
  std::u16string s;
  for (uint32_t i = 0; i < r.at(at); ++i) s.push_back(static_cast<char16_t>((r.at(at + 1 + i / 2) >> (16 * (i % 2))) & 0xFFFF));
  return s;
}

// Base of the tests here. Each test gets its own temporary directory with a page that has no notes
// and a page with notes of other programs.
class TypedNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(TovGetTypedNotes(), nullptr);
    ASSERT_EQ(TovGetTypedNotes()->GetVersion(), 1);
    // The author is kept by the notebook, not by a document, and new typed notes are expected to
    // carry it. TearDown clears it so that the name does not reach later tests.
    ASSERT_EQ(TovGetNotebook()->SetAuthor(u"Ada"), TOV_DONE);
    plain_ = dir_.File("plain.pdf");
    foreign_ = dir_.File("foreign.pdf");
    tovtest::WriteFile(plain_, Fixture(false));
    tovtest::WriteFile(foreign_, Fixture(true));
  }
  void TearDown() override { TovGetNotebook()->SetAuthor(nullptr); }
  // Saves doc (opened from `from`) into a fresh copy of that file.
  std::string SaveCopy(ITovDocument* doc, const std::string& from, const std::string& name) {
    const std::string to = dir_.File(name);
    tovtest::WriteFile(to, tovtest::ReadFile(from));
    // Save answers 1 on success, where the note edits answer TOV_DONE.
    EXPECT_EQ(doc->Save(U16(to).c_str()), 1);
    return to;
  }
  tovtest::TempDir dir_;
  std::string plain_, foreign_;
};

TEST_F(TypedNotes, StickyNoteIsATextAnnotationWithItsPopupAndItsRecord) {
  Opened o(plain_);
  ITovNoteChange* change = nullptr;
  const int32_t blue[3] = {0, 0, 255};
  // The point is the icon's top left corner. The icon is 20 points square, so the list must show
  // 50..70 across and 60..80 down.
  ASSERT_EQ(TovGetTypedNotes()->AddStickyNote(o.page, TovPoint{50, 60}, reinterpret_cast<const tovchar_t*>(kUnicode),
                                              "Comment", blue, &change),
            TOV_DONE);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->GetRemovedCount(), 0);
  ASSERT_EQ(change->GetAddedCount(), 1);
  // The change reports id 0 for a typed note, so the note's name is what identifies it from here
  // on.
  EXPECT_EQ(change->GetAddedId(0), 0u);
  // Listed as the engine lists a page's annotations: without the pop-up.
  const std::vector<Seen> seen = Listed(o.page);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, TOV_NOTE_TEXT);
  EXPECT_EQ(seen[0].contents, U8(reinterpret_cast<const tovchar_t*>(kUnicode)));
  EXPECT_EQ(seen[0].author, "Ada");
  EXPECT_EQ(seen[0].name, U8(change->GetAddedName(0)));
  EXPECT_FALSE(seen[0].created.empty());
  EXPECT_NEAR(seen[0].rect[0], 50, 0.01);
  EXPECT_NEAR(seen[0].rect[1], 70, 0.01);
  EXPECT_NEAR(seen[0].rect[2], 60, 0.01);
  EXPECT_NEAR(seen[0].rect[3], 80, 0.01);
  EXPECT_EQ(seen[0].colourCount, 3);
  // Colours go in as 0 to 255 and are listed as 0 to 1, so blue 255 reads back as 1.
  EXPECT_FLOAT_EQ(seen[0].colour[2], 1.0f);
  // The record: header, icon rectangle, pop-up, icon name, contents.
  const std::vector<uint32_t> r = Added(change);
  ASSERT_GE(r.size(), 20u);
  EXPECT_EQ(r.front(), TOV_RECORD_STICKY_NOTE);
  EXPECT_EQ(r.back(), TOV_RECORD_STICKY_NOTE);
  // Word 1 is the record's length in words, counting the tags at both ends.
  EXPECT_EQ(r[1], r.size());
  EXPECT_EQ(r[2], 1u);
  EXPECT_EQ(r[3] & 0xFFFFFFu, 0xFF0000u);  // blue in byte 2
  EXPECT_EQ(r[4], 3u);
  // Words 6 to 9 hold the icon's rectangle and words 10 to 13 the pop-up's, each as left, right,
  // top, bottom. Word 7 is therefore the icon's right edge and word 10 the pop-up's left.
  EXPECT_NEAR(FloatAt(r, 6), 50, 0.01);
  EXPECT_GT(FloatAt(r, 10), FloatAt(r, 7));  // the pop-up opens to the right of the icon
  EXPECT_EQ(r[14], 7u);
  // The name's 7 letters fill words 15 and 16, so the contents start at word 17. A shorter icon
  // name moves them forward: 4 letters take one word and put the contents at word 16.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[15]), 7), "Comment");
  EXPECT_EQ(UnitsAt(r, 17), std::u16string(kUnicode));
  // kUnicode has 17 units, the clef counting as two. They need (17 + 1) / 2 = 9 words, so the
  // record is 17 words before the contents, 1 for the count, 9 of text and 1 closing tag: 28.
  EXPECT_EQ(r.size(), 17 + 1 + (std::u16string(kUnicode).size() + 1) / 2 + 1);
  change->Release();
  const std::string saved = SaveCopy(o.doc, plain_, "sticky.pdf");
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(saved)), 0);
  // MuPDF reads the icon, the pop-up's link both ways (the pop-up in the
  // page's /Annots after the note) and the UTF-16 text.
  const std::string read = tovtest::MutoolRun(R"(
var doc = new Document(scriptArgs[0]);
var annots = doc.loadPage(0).getAnnotations(), list = doc.findPage(0).get("Annots");
var note = annots[0].getObject(), popup = note.get("Popup");
print(annots[0].getType() + " " + annots[0].getIcon() + " " + popup.get("Subtype").asName() + " " +
      (popup.get("Parent").get("NM").asString() == note.get("NM").asString()) + " " + list.length + " " +
      (list.get(1).get("Subtype").asName()) + " " + annots[0].getContents());
)", {saved});
  // The list length of 2 is the note and its pop-up in /Annots, while ListNotes showed one entry
  // for the same page.
  EXPECT_EQ(read, "Text Comment Popup true 2 Popup " + U8(reinterpret_cast<const tovchar_t*>(kUnicode)) + "\n");
}

TEST_F(TypedNotes, TextBoxHasItsOwnAppearanceAndWrapsItsText) {
  Opened o(plain_);
  ITovNoteChange* change = nullptr;
  // Left, right, top, bottom: a box 100 points wide and 60 high.
  const StextRect rect{40, 140, 60, 120};
  const TovTextBoxStyle style{10, {200, 0, 0}, 2};
  ASSERT_EQ(TovGetTypedNotes()->AddTextBox(o.page, &rect, u"Typed by hand across lines", &style, &change), TOV_DONE);
  const std::vector<Seen> seen = Listed(o.page);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, TOV_NOTE_FREE_TEXT);
  EXPECT_EQ(seen[0].contents, "Typed by hand across lines");
  EXPECT_NEAR(seen[0].rect[0], 40, 0.01);
  EXPECT_NEAR(seen[0].rect[3], 120, 0.01);
  const std::vector<uint32_t> r = Added(change);
  ASSERT_GE(r.size(), 14u);
  EXPECT_EQ(r.front(), TOV_RECORD_TEXT_BOX);
  EXPECT_EQ(r.back(), TOV_RECORD_TEXT_BOX);
  // Red sits in the lowest byte: 200 is 0xC8. The mask leaves the top byte out of the comparison.
  EXPECT_EQ(r[3] & 0xFFFFFFu, 0x0000C8u);
  EXPECT_FLOAT_EQ(FloatAt(r, 10), 10.0f);
  EXPECT_FLOAT_EQ(FloatAt(r, 11), 2.0f);
  // A text box has no icon name, so its contents always start at word 12, after the font size in
  // word 10 and the border in word 11.
  EXPECT_EQ(UnitsAt(r, 12), u"Typed by hand across lines");
  change->Release();
  const std::string saved = SaveCopy(o.doc, plain_, "box.pdf");
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(saved)), 0);
  // /DA for readers that draw their own; the appearance is text that MuPDF
  // extracts, wrapped at the box's width (100 points less the border).
  const std::string da = tovtest::MutoolRun(R"(
var a = new Document(scriptArgs[0]).loadPage(0).getAnnotations()[0];
print(a.getObject().get("DA").asString() + "|" + a.getObject().get("BS").get("W") + "|" +
      a.getObject().get("AP").get("N").isStream());
)", {saved});
  // Red 200 becomes 200 / 255 = .78431376 in /DA.
  EXPECT_EQ(da, "/Helv 10 Tf .78431376 0 0 rg|2|true\n");
  int status = -1;
  const std::string text = tovtest::RunCapture("mutool draw -q -F txt -o - " + tovtest::ShellQuote(saved) + " 1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(text.find("Typed by hand"), std::string::npos) << text;
  EXPECT_NE(text.find("across lines"), std::string::npos) << text;
  // Both halves were found above, so this proves the line break between "hand" and "across".
  // Without wrapping, the full text would stand on one line and match here.
  EXPECT_EQ(text.find("Typed by hand across"), std::string::npos) << text;
}

TEST_F(TypedNotes, TextBeyondLatin1IsDrawnWithoutEmbeddingAFont) {
  Opened o(plain_);
  const StextRect rect{40, 240, 60, 120};
  // A null style takes the library's defaults, and a null change pointer is accepted when the
  // caller does not want an undo.
  ASSERT_EQ(TovGetTypedNotes()->AddTextBox(o.page, &rect, u"Latin, Кириллица, 漢字", nullptr, nullptr), TOV_DONE);
  const std::string saved = SaveCopy(o.doc, plain_, "beyond.pdf");
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(saved)), 0);
  // The appearance's only font is the standard Helvetica (not embedded), for
  // the Latin text; the rest is filled outlines. No font of the file's is
  // embedded at all.
  const std::string fonts = tovtest::MutoolRun(R"(
var n = new Document(scriptArgs[0]).loadPage(0).getAnnotations()[0].getObject().get("AP").get("N");
var out = [];
n.get("Resources").get("Font").forEach(function (k, f) {
  out.push(k + "=" + f.get("BaseFont").asName() + (f.get("FontDescriptor") ? "+descriptor" : ""));
});
print(out.join(" "));
)", {saved});
  EXPECT_EQ(fonts, "Helv=Helvetica\n");
  // qpdf reads every object of the file: none is a font program.
  const nlohmann::json objects = tovtest::QpdfJson(saved, "qpdf");
  ASSERT_TRUE(objects.is_object());
  // Searches the whole dump as text, so /FontFile, /FontFile2 and /FontFile3 would all match.
  EXPECT_EQ(objects.dump().find("FontFile"), std::string::npos);
  int status = -1;
  const std::string text = tovtest::RunCapture("mutool draw -q -F txt -o - " + tovtest::ShellQuote(saved) + " 1", &status);
  EXPECT_NE(text.find("Latin,"), std::string::npos) << text;
}

TEST_F(TypedNotes, TextBoxIsUprightOnARotatedPage) {
  for (int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.width = 300;
    page.height = 200;
    page.rotate = rotate;
    spec.pages = {page};
    const std::string file = dir_.File("rotated" + std::to_string(rotate) + ".pdf");
    tovtest::WriteFile(file, tovtest::MakePdf(spec));
    Opened o(file);
    ASSERT_NE(o.page, nullptr);
    // The rectangle is given as the page is shown. It must fit both ways round: the 300 by 200
    // page is shown 200 wide and 300 high at 90 and 270 degrees.
    const StextRect rect{20, 180, 20, 60};
    ASSERT_EQ(TovGetTypedNotes()->AddTextBox(o.page, &rect, u"Upright words", nullptr, nullptr), TOV_DONE);
    const std::vector<Seen> seen = Listed(o.page);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].rect[0], 20, 0.01);
    EXPECT_NEAR(seen[0].rect[3], 60, 0.01);
    const std::string saved = SaveCopy(o.doc, file, "saved.pdf");
    // MuPDF reads the line left to right as the page is shown, inside the box.
    int status = -1;
    const std::string stext =
        tovtest::RunCapture("mutool draw -q -F stext -o - " + tovtest::ShellQuote(saved) + " 1", &status);
    ASSERT_EQ(status, 0);
    const size_t at = stext.find("<line ");
    ASSERT_NE(at, std::string::npos) << stext;
    // Keeps just the attributes of the first line element, so that the direction and box read
    // below belong to that line and not to a later one.
    const std::string line = stext.substr(at, stext.find('>', at) - at);
    // A direction of 1, 0 is a baseline running to the right on the shown page. Text that turned
    // with the page would give another direction.
    EXPECT_NE(line.find("dir=\"1 0\""), std::string::npos) << line;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + line.find("bbox=\"") + 6, "%f %f %f %f", &x0, &y0, &x1, &y1), 4) << line;
    EXPECT_GE(x0, 20);
    EXPECT_LE(x1, 180);
    EXPECT_GE(y0, 20);
    EXPECT_LE(y1, 60);
  }
}

// Makes a note with the default icon and colour. The caller releases the change, and the note
// stays on the page.
ITovNoteChange* Sticky(ITovPage* page) {
  ITovNoteChange* c = nullptr;
  EXPECT_EQ(TovGetTypedNotes()->AddStickyNote(page, TovPoint{30, 120}, u"Remember", nullptr, nullptr, &c), TOV_DONE);
  return c;
}

// The box lies to the right of the note that Sticky makes, so the two do not overlap on one page.
// The caller releases the change.
ITovNoteChange* Box(ITovPage* page) {
  ITovNoteChange* c = nullptr;
  const StextRect rect{150, 280, 120, 160};
  EXPECT_EQ(TovGetTypedNotes()->AddTextBox(page, &rect, u"Typed", nullptr, &c), TOV_DONE);
  return c;
}

using Edit = std::function<int32_t(ITovPage*, int32_t, ITovNoteChange**)>;

// Every edit, followed by undo (the page as before) and redo (as after).
struct EditRow {
  const char* name;
  bool foreign;                          // on the page of other programs' notes
  ITovNoteChange* (*make)(ITovPage*);    // a note made first (null: none)
  // A row that creates a note has -1 here, and the test then passes -1 as the index, which the
  // creating edits ignore.
  int32_t kind;                          // the kind of the note edited (its first)
  Edit edit;                             // on that note's index
};

const Edit kAddSticky = [](ITovPage* p, int32_t, ITovNoteChange** c) {
  return TovGetTypedNotes()->AddStickyNote(p, TovPoint{60, 150}, reinterpret_cast<const tovchar_t*>(kUnicode), "Key",
                                           nullptr, c);
};
// The text mixes Latin, Cyrillic and Chinese, so undo and redo also cover text that needs more
// than the standard font.
const Edit kAddBox = [](ITovPage* p, int32_t, ITovNoteChange** c) {
  const StextRect rect{20, 120, 60, 110};
  return TovGetTypedNotes()->AddTextBox(p, &rect, u"Typed — Текст 文字", nullptr, c);
};
const Edit kSetUnicode = [](ITovPage* p, int32_t i, ITovNoteChange** c) {
  return TovGetTypedNotes()->SetContents(p, i, reinterpret_cast<const tovchar_t*>(kUnicode), c);
};
// Eve's sticky note has its top at 30, so this move takes it to 30 - 40.25 = -10.25, above the
// page's edge. The move must still succeed, and undo must bring back the exact position.
const Edit kMove = [](ITovPage* p, int32_t i, ITovNoteChange** c) {
  return TovGetTypedNotes()->MoveNote(p, i, 25.5f, -40.25f, c);
};
const Edit kRemove = [](ITovPage* p, int32_t i, ITovNoteChange** c) { return TovGetTypedNotes()->RemoveNote(p, i, c); };

// Each name becomes part of a GoogleTest test name, so it must be unique in the table and made of
// letters, digits or underscores.
const EditRow kEdits[] = {
    {"CreateSticky", false, nullptr, -1, kAddSticky},
    {"CreateTextBox", false, nullptr, -1, kAddBox},
    {"CreateBesideOthers", true, nullptr, -1, kAddBox},
    {"SetStickyContents", false, Sticky, TOV_NOTE_TEXT, kSetUnicode},
    {"SetTextBoxContents", false, Box, TOV_NOTE_FREE_TEXT, kSetUnicode},
    {"MoveSticky", false, Sticky, TOV_NOTE_TEXT, kMove},
    {"MoveTextBox", false, Box, TOV_NOTE_FREE_TEXT, kMove},
    {"RemoveSticky", false, Sticky, TOV_NOTE_TEXT, kRemove},
    {"RemoveTextBox", false, Box, TOV_NOTE_FREE_TEXT, kRemove},
    {"MoveOtherProgramsSticky", true, nullptr, TOV_NOTE_TEXT, kMove},
    {"SetOtherProgramsTextBox", true, nullptr, TOV_NOTE_FREE_TEXT, kSetUnicode},
    {"RemoveOtherProgramsSticky", true, nullptr, TOV_NOTE_TEXT, kRemove},
};

// Runs once for each row of kEdits, with the files and the author that TypedNotes sets up.
class TypedNoteEdits : public TypedNotes, public ::testing::WithParamInterface<EditRow> {};

// The index of the annotation named name in ListNotes' order; -1 for none.
int32_t Named(ITovPage* page, const std::string& name) {
  // Names survive undo, redo and a reopen, while indexes do not, so this is how a note named by a
  // change is found again.
  const std::vector<Seen> listed = Listed(page);
  for (size_t k = 0; k < listed.size(); ++k)
    if (listed[k].name == name) return static_cast<int32_t>(k);
  return -1;
}

TEST_P(TypedNoteEdits, UndoAndRedoGiveBackExactlyWhatWasThere) {
  const EditRow& row = GetParam();
  const std::string& file = row.foreign ? foreign_ : plain_;
  Opened o(file);
  ASSERT_NE(o.page, nullptr);
  if (row.make != nullptr) {
    ITovNoteChange* made = row.make(o.page);
    ASSERT_NE(made, nullptr);
    made->Release();
  }
  // Taken after the preparing note was made, so undo is expected to return to a page that still
  // has that note.
  std::vector<Seen> before = State(o.page);
  ITovNoteChange* change = nullptr;
  ASSERT_EQ(row.edit(o.page, row.kind >= 0 ? IndexOf(o.page, row.kind) : -1, &change), TOV_DONE);
  ASSERT_NE(change, nullptr);
  // A note that had no name got one with the edit (it is found again by
  // it), and keeps it.
  for (int32_t i = 0; i < change->GetRemovedCount(); ++i) {
    // Eve's text box has no /NM, so the edit names it and the change reports a name that `before`
    // lacks. The loop below writes that name into the first nameless note of the edited kind, and
    // `known` stops it from naming a second one.
    const std::string name = U8(change->GetRemovedName(i));
    bool known = false;
    for (const Seen& s : before) known = known || s.name == name;
    for (Seen& s : before)
      if (!known && s.name.empty() && s.kind == row.kind) s.name = name, known = true;
  }
  // The name is part of the sort key, so the list is sorted again after a name was filled in.
  std::sort(before.begin(), before.end());
  EXPECT_EQ(change->GetPageIndex(), 0);
  const std::vector<Seen> after = State(o.page);
  // Guards the checks below: if the edit had changed nothing, undo and redo would pass without
  // doing any work.
  EXPECT_NE(before, after);
  ASSERT_EQ(change->Undo(o.page), TOV_DONE);
  EXPECT_EQ(change->IsUndone(), 1);
  EXPECT_EQ(State(o.page), before);
  // What the change removed is on the page again, record for record.
  for (int32_t i = 0; i < change->GetRemovedCount(); ++i) {
    const int32_t at = Named(o.page, U8(change->GetRemovedName(i)));
    ASSERT_GE(at, 0);
    // RecordNow itself edits and undoes. The index is therefore looked up anew on each pass, and
    // the state is compared once more after the loop.
    EXPECT_EQ(RecordNow(o.page, at), Removed(change, i));
    EXPECT_EQ(change->GetRemovedId(i), 0u);
  }
  EXPECT_EQ(State(o.page), before);
  // A change toggles between done and undone. A second undo in a row fails, as does a second redo
  // further down.
  EXPECT_EQ(change->Undo(o.page), TOV_FAILED);
  ASSERT_EQ(change->Redo(o.page), TOV_DONE);
  EXPECT_EQ(change->IsUndone(), 0);
  EXPECT_EQ(State(o.page), after);
  for (int32_t i = 0; i < change->GetAddedCount(); ++i) {
    const int32_t at = Named(o.page, U8(change->GetAddedName(i)));
    ASSERT_GE(at, 0);
    EXPECT_EQ(RecordNow(o.page, at), Added(change, i));
  }
  EXPECT_EQ(change->Redo(o.page), TOV_FAILED);
  // Another page of the document is not the change's.
  ITovPage* other = o.doc->LoadPage(1);
  // The page decides first: a wrong page is an invalid argument, whereas an undo at the wrong time
  // gives TOV_FAILED.
  EXPECT_EQ(change->Undo(other), TOV_E_INVALIDARG);
  other->Release();

  // After a save and a reopen: undo and redo on the page read again.
  const std::string saved = SaveCopy(o.doc, file, "edited.pdf");
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(saved)), 0);
  {
    Opened again(saved);
    ASSERT_NE(again.page, nullptr);
    EXPECT_EQ(State(again.page), after);
    // The change was made on a page of another open document. It can work here only by finding the
    // note through its name, not through a pointer to the old page.
    ASSERT_EQ(change->Undo(again.page), TOV_DONE);
    EXPECT_EQ(State(again.page), before);
    ASSERT_EQ(change->Redo(again.page), TOV_DONE);
    EXPECT_EQ(State(again.page), after);
  }
  change->Release();
}

INSTANTIATE_TEST_SUITE_P(Edits, TypedNoteEdits, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditRow>& info) { return std::string(info.param.name); });

TEST_F(TypedNotes, EditsOfOtherProgramsNotesKeepWhatTheyCarried) {
  Opened o(foreign_);
  const int32_t sticky = IndexOf(o.page, TOV_NOTE_TEXT);
  ASSERT_GE(sticky, 0);
  ITovNoteChange* change = nullptr;
  ASSERT_EQ(TovGetTypedNotes()->MoveNote(o.page, sticky, 10, 5, &change), TOV_DONE);
  // Moved, it is the last note now, with Eve's name, author, icon and colour.
  const std::vector<Seen> seen = Listed(o.page);
  const Seen& moved = seen[static_cast<size_t>(IndexOf(o.page, TOV_NOTE_TEXT))];
  EXPECT_EQ(moved.name, "eve-note");
  EXPECT_EQ(moved.author, "Eve");
  EXPECT_EQ(moved.contents, "Eve's");
  // Eve's note was at left 20 and top 30, so a move by 10, 5 gives 30 and 35. A positive second
  // distance moves the note down the page.
  EXPECT_NEAR(moved.rect[0], 30, 0.01);
  EXPECT_NEAR(moved.rect[2], 35, 0.01);
  EXPECT_FLOAT_EQ(moved.colour[2], 1.0f);
  // The fixture gives the note no modification date, so a date here comes from the edit.
  EXPECT_FALSE(moved.modified.empty());
  const std::vector<uint32_t> r = Added(change);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.at(15)), 7), "Comment");
  // It had no pop-up and gets none.
  EXPECT_FLOAT_EQ(FloatAt(r, 10), 0);
  EXPECT_FLOAT_EQ(FloatAt(r, 13), 0);
  change->Release();
  // A text box without a name gets one; its size and colour come from /DA.
  const int32_t box = IndexOf(o.page, TOV_NOTE_FREE_TEXT);
  ASSERT_EQ(TovGetTypedNotes()->SetContents(o.page, box, u"Eve's box, set", &change), TOV_DONE);
  EXPECT_FALSE(U8(change->GetRemovedName(0)).empty());
  // The record before the edit and the one after it carry the same new name, so undo and redo can
  // each find the note that the other left.
  EXPECT_EQ(U8(change->GetRemovedName(0)), U8(change->GetAddedName(0)));
  const std::vector<uint32_t> b = Added(change);
  EXPECT_FLOAT_EQ(FloatAt(b, 10), 10.0f);
  // The /DA string holds "1 0 0 rg", and full red is 0xFF in the lowest byte.
  EXPECT_EQ(b.at(3) & 0xFFFFFFu, 0x0000FFu);
  change->Release();
}

TEST_F(TypedNotes, PopupGoesWithItsNote) {
  Opened o(plain_);
  for (int i = 0; i < 3; ++i) {
    ITovNoteChange* made = Sticky(o.page);
    ASSERT_NE(made, nullptr);
    made->Release();
  }
  ITovNoteChange* removed = nullptr;
  ASSERT_EQ(TovGetTypedNotes()->RemoveNote(o.page, 0, &removed), TOV_DONE);
  // Index 0 is the second note now that the first is gone. This removal goes through the notebook,
  // which must take the pop-up away just as the typed-notes call does.
  ASSERT_EQ(TovGetNotebook()->RemoveNote(o.page, 0), TOV_DONE);
  // Undone, the removed note comes back with a pop-up of its own.
  ASSERT_EQ(removed->Undo(o.page), TOV_DONE);
  removed->Release();
  const std::string saved = SaveCopy(o.doc, plain_, "removed.pdf");
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(saved)), 0);
  const std::string read = tovtest::MutoolRun(R"(
var list = new Document(scriptArgs[0]).findPage(0).get("Annots"), out = [];
for (var i = 0; i < list.length; ++i) {
  var a = list.get(i);
  out.push(a.get("Subtype").asName() + (a.get("Subtype").asName() == "Popup" ? "->" + a.get("Parent").get("Subtype").asName() : ""));
}
print(out.join(" "));
)", {saved});
  // Three notes less two, plus one restored, leaves two notes with a pop-up each. A pop-up left
  // behind by either removal would show up as an extra entry.
  EXPECT_EQ(read, "Text Popup->Text Text Popup->Text\n");
}

TEST_F(TypedNotes, HitTestFindsTheTopmostTypedNote) {
  Opened o(foreign_);
  // Other programs' notes are hit too: Eve's sticky note at 20..40 x 30..50.
  EXPECT_EQ(TovGetTypedNotes()->HitTest(o.page, TovPoint{30, 40}), IndexOf(o.page, TOV_NOTE_TEXT));
  // Eve's text box has /Rect [160 10 260 30], so it covers 170 to 190 from the top and the point
  // lies inside it.
  EXPECT_EQ(TovGetTypedNotes()->HitTest(o.page, TovPoint{200, 180}), IndexOf(o.page, TOV_NOTE_FREE_TEXT));
  // The ink stroke across the page is no typed note.
  EXPECT_EQ(TovGetTypedNotes()->HitTest(o.page, TovPoint{150, 100}), -1);
  // A text box over Eve's note is on top of it.
  const StextRect over{10, 60, 20, 60};
  ASSERT_EQ(TovGetTypedNotes()->AddTextBox(o.page, &over, u"Over", nullptr, nullptr), TOV_DONE);
  // The page already had one text box, Eve's, so the new one is the second of its kind, number 1.
  EXPECT_EQ(TovGetTypedNotes()->HitTest(o.page, TovPoint{30, 40}), IndexOf(o.page, TOV_NOTE_FREE_TEXT, 1));
  EXPECT_EQ(TovGetTypedNotes()->HitTest(o.page, TovPoint{kNaN, 40}), TOV_E_INVALIDARG);
  EXPECT_EQ(TovGetTypedNotes()->HitTest(nullptr, TovPoint{30, 40}), TOV_E_INVALIDARG);
}

TEST_F(TypedNotes, RecordsWriteTheNoteAgainOnAnotherPage) {
  Opened o(plain_);
  ITovPage* second = o.doc->LoadPage(1);
  ASSERT_NE(second, nullptr);
  for (auto* make : {Sticky, Box}) {
    ITovNoteChange* made = make(o.page);
    ASSERT_NE(made, nullptr);
    const std::vector<uint32_t> record = Added(made);
    ITovNoteChange* copy = nullptr;
    // The size is given in bytes, not words.
    ASSERT_EQ(TovGetTypedNotes()->CreateFromRecord(second, record.data(), static_cast<int32_t>(record.size() * 4),
                                                   &copy),
              TOV_DONE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPageIndex(), 1);
    // The same note under a new name.
    EXPECT_EQ(Added(copy), record);
    EXPECT_NE(U8(copy->GetAddedName(0)), U8(made->GetAddedName(0)));
    made->Release();
    copy->Release();
  }
  second->Release();
}

TEST_F(TypedNotes, RefusesRecordsThatDoNotHoldTogether) {
  Opened o(plain_);
  ITovNoteChange* made = Sticky(o.page);
  ASSERT_NE(made, nullptr);
  // Both records are valid as they stand. The cases below change them in small ways, so that a
  // refusal comes from the fault a row names.
  const std::vector<uint32_t> sticky = Added(made);
  made->Release();
  made = Box(o.page);
  const std::vector<uint32_t> box = Added(made);
  made->Release();
  const size_t before = Listed(o.page).size();
  // Takes the record by value, so the original stays intact and calls can be nested to change two
  // words.
  auto with = [](std::vector<uint32_t> r, size_t word, uint32_t value) {
    r.at(word) = value;
    return r;
  };
  uint32_t nan;
  std::memcpy(&nan, &kNaN, 4);
  std::vector<uint32_t> shortened = sticky;
  shortened.pop_back();
  struct Bad {
    const char* what;
    std::vector<uint32_t> record;
    int32_t size;  // bytes; -1: the record's
  };
  // Word positions follow the default icon, whose name takes one word: the contents count is word
  // 16 and "Remember" fills words 17 to 20. Word 20 holds its last two units, and replacing the
  // lower one with 0xD800 leaves a high surrogate followed by an ordinary letter.
  const Bad bad[] = {
      {"empty", {}, 0},
      {"cut short", shortened, -1},
      {"a byte short of its words", sticky, static_cast<int32_t>(sticky.size() * 4 - 4)},
      {"not whole words", sticky, static_cast<int32_t>(sticky.size() * 4 - 1)},
      {"another tag", with(sticky, 0, TOV_RECORD_INK), -1},
      {"closing tag of the other kind", with(sticky, sticky.size() - 1, TOV_RECORD_TEXT_BOX), -1},
      {"length beyond the record", with(sticky, 1, static_cast<uint32_t>(sticky.size() + 1)), -1},
      {"length of 0", with(sticky, 1, 0), -1},
      {"two notes", with(sticky, 2, 2), -1},
      {"colour count 2", with(sticky, 4, 2), -1},
      {"rectangle not finite", with(sticky, 6, nan), -1},
      {"rectangle turned over", with(with(sticky, 6, 0x43480000u), 7, 0x41200000u), -1},  // left 200, right 10
      {"icon longer than its words", with(sticky, 14, 400), -1},
      {"icon not letters", with(sticky, 15, 0x65742D4Eu), -1},  // "N-te"
      {"contents longer than the record", with(sticky, 16, 0x7FFFFFFFu), -1},
      {"a lone surrogate", with(sticky, 20, 0x0000D800u | (sticky.at(20) & 0xFFFF0000u)), -1},
      // What the fuzzer found: a text box 1e-9 points high, which the
      // page's transform made empty.
      {"rectangle 1e-9 high", with(with(box, 8, 0x00160000u), 9, 0x3042F9F0u), -1},
      {"font size 0", with(box, 10, 0), -1},
      {"font size 1000", with(box, 10, 0x447A0000u), -1},
      {"border 13", with(box, 11, 0x41500000u), -1},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    // A value that is not null, never dereferenced: it shows that a refused call sets the caller's
    // pointer to null and does not merely leave it alone.
    ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(1);
    const int32_t size = b.size >= 0 ? b.size : static_cast<int32_t>(b.record.size() * 4);
    EXPECT_EQ(TovGetTypedNotes()->CreateFromRecord(o.page, b.record.empty() ? nullptr : b.record.data(), size, &change),
              TOV_E_INVALIDARG);
    EXPECT_EQ(change, nullptr);
  }
  // A negative size is refused even with a valid record behind the pointer, and a null change
  // pointer does not alter the answer.
  EXPECT_EQ(TovGetTypedNotes()->CreateFromRecord(o.page, sticky.data(), -4, nullptr), TOV_E_INVALIDARG);
  EXPECT_EQ(Listed(o.page).size(), before);
}

TEST_F(TypedNotes, RefusesWhatItCannotWriteAndChangesNothing) {
  Opened o(foreign_);
  ITovTypedNotes* t = TovGetTypedNotes();
  const size_t before = Listed(o.page).size();
  // A rectangle the library accepts, so the rows that combine it with a style fail because of the
  // style alone.
  const StextRect good{10, 100, 10, 50};
  const StextRect empty{10, 10, 10, 50};
  const StextRect notFinite{kNaN, 100, 10, 50};
  const StextRect far{10, 2e5f, 10, 50};
  // Finite and not empty, yet refused: a width of 0.25 points is below what the library takes for
  // a box.
  const StextRect thin{10, 10.25f, 10, 50};
  const TovTextBoxStyle small{0, {0, 0, 0}, 1}, large{145, {0, 0, 0}, 1}, thick{12, {0, 0, 0}, 13},
      negative{12, {0, 0, 0}, -1}, red{12, {256, 0, 0}, 1};
  const int32_t ink = IndexOf(o.page, TOV_NOTE_INK);
  // Zeroed memory in place of a page. A virtual call on it would go through a null table pointer,
  // so the library must refuse the pointer before it calls anything on it.
  int notAnObject[8] = {0};
  ITovPage* notAPage = reinterpret_cast<ITovPage*>(notAnObject);
  // The lambdas capture by reference, so the rectangles, styles and `ink` above must outlive this
  // table. Each one passes on the change pointer, which lets the loop check every call in the same
  // way.
  const std::vector<std::pair<const char*, std::function<int32_t(ITovNoteChange**)>>> calls = {
      {"sticky on no page", [&](ITovNoteChange** c) { return t->AddStickyNote(nullptr, {1, 1}, u"x", nullptr, nullptr, c); }},
      {"sticky on a foreign pointer", [&](ITovNoteChange** c) { return t->AddStickyNote(notAPage, {1, 1}, u"x", nullptr, nullptr, c); }},
      {"sticky at NaN", [&](ITovNoteChange** c) { return t->AddStickyNote(o.page, {kNaN, 1}, u"x", nullptr, nullptr, c); }},
      {"sticky far away", [&](ITovNoteChange** c) { return t->AddStickyNote(o.page, {1, 3e5f}, u"x", nullptr, nullptr, c); }},
      {"empty icon", [&](ITovNoteChange** c) { return t->AddStickyNote(o.page, {1, 1}, u"x", "", nullptr, c); }},
      {"icon with a slash", [&](ITovNoteChange** c) { return t->AddStickyNote(o.page, {1, 1}, u"x", "No/te", nullptr, c); }},
      {"icon of 33 letters",
       [&](ITovNoteChange** c) { return t->AddStickyNote(o.page, {1, 1}, u"x", std::string(33, 'N').c_str(), nullptr, c); }},
      {"box without a rectangle", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, nullptr, u"x", nullptr, c); }},
      {"empty box", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &empty, u"x", nullptr, c); }},
      {"box at NaN", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &notFinite, u"x", nullptr, c); }},
      {"box far away", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &far, u"x", nullptr, c); }},
      {"box a quarter point wide", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &thin, u"x", nullptr, c); }},
      {"font size 0", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &good, u"x", &small, c); }},
      {"font size 145", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &good, u"x", &large, c); }},
      {"border 13", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &good, u"x", &thick, c); }},
      {"border -1", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &good, u"x", &negative, c); }},
      {"red 256", [&](ITovNoteChange** c) { return t->AddTextBox(o.page, &good, u"x", &red, c); }},
      {"contents of an index out of range", [&](ITovNoteChange** c) { return t->SetContents(o.page, 99, u"x", c); }},
      {"contents of a negative index", [&](ITovNoteChange** c) { return t->SetContents(o.page, -1, u"x", c); }},
      {"contents of ink", [&](ITovNoteChange** c) { return t->SetContents(o.page, ink, u"x", c); }},
      {"move ink", [&](ITovNoteChange** c) { return t->MoveNote(o.page, ink, 1, 1, c); }},
      {"move by NaN", [&](ITovNoteChange** c) { return t->MoveNote(o.page, 0, kNaN, 1, c); }},
      {"move far away", [&](ITovNoteChange** c) { return t->MoveNote(o.page, 0, 2e5f, 1, c); }},
      {"remove ink", [&](ITovNoteChange** c) { return t->RemoveNote(o.page, ink, c); }},
      {"remove out of range", [&](ITovNoteChange** c) { return t->RemoveNote(o.page, 99, c); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.first);
    ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(1);
    EXPECT_EQ(call.second(&change), TOV_E_INVALIDARG);
    EXPECT_EQ(change, nullptr);
  }
  EXPECT_EQ(Listed(o.page).size(), before);
  // A change whose note another edit took away cannot be undone, and
  // changes nothing.
  ITovNoteChange* change = nullptr;
  ASSERT_EQ(t->MoveNote(o.page, IndexOf(o.page, TOV_NOTE_TEXT), 5, 5, &change), TOV_DONE);
  // Eve's sticky note is the only one of its kind, so this removes the very note that was just
  // moved, through the notebook and without the change knowing.
  ASSERT_EQ(TovGetNotebook()->RemoveNote(o.page, IndexOf(o.page, TOV_NOTE_TEXT)), TOV_DONE);
  const std::vector<Seen> state = State(o.page);
  // The page is the right one but the note is missing, hence TOV_FAILED and not an invalid
  // argument.
  EXPECT_EQ(change->Undo(o.page), TOV_FAILED);
  EXPECT_EQ(State(o.page), state);
  // A failed undo leaves the change in its done state.
  EXPECT_EQ(change->IsUndone(), 0);
  // The change added one note, so index 1 is out of range: -1 for a record and a null pointer for
  // a name.
  EXPECT_EQ(change->GetAddedRecord(1, nullptr, 0), -1);
  EXPECT_EQ(change->GetAddedName(1), nullptr);
  uint32_t one = 0;
  // Four bytes cannot hold the record. The call answers -1 instead of giving the needed size or a
  // part of the record.
  EXPECT_EQ(change->GetAddedRecord(0, &one, 4), -1);
  change->Release();
}

}  // namespace
