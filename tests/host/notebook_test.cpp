// SPDX-License-Identifier: AGPL-3.0-or-later
// The notebook extension as a host uses it, through the public headers and
// the library's exports: every annotation of a page whatever program made
// it, the name, dates and author of the notes the module writes, removing
// any annotation, and erasing part of a stroke with undo and redo that give
// back exactly what was there, also after a save and a reopen. The files
// are read back by MuPDF's own tools, Poppler and qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/mutool.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

using tovtest::U16;
using tovtest::U8;

constexpr double kWidth = 300;
constexpr double kHeight = 200;

// "Grüße ✓" as the UTF-16BE text string of a PDF.
const char kUtf16Contents[] = "<FEFF0047007200FC00DF006500202713>";

// A page with text and the annotations other programs write: a sticky
// note, a text box, a squiggly line, a square and a green pen stroke (PDF
// y 100 is page y 100 on this 200-point page).
std::string ForeignPage() {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = kWidth;
  page.height = kHeight;
  page.content = tovtest::TextLine(20, 40, 200, 12, "Words under the notes");
  page.annots = {
      std::string("<< /Type /Annot /Subtype /Text /Rect [20 150 40 170] /Name /Comment /Contents ") +
          kUtf16Contents + " /T (Eve) /NM (eve-note-1) /M (D:20240102030405Z) >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [160 10 260 30] /Contents (Typed) "
      "/DA (/Helv 12 Tf 0 g) /T (Eve) >>",
      "<< /Type /Annot /Subtype /Squiggly /Rect [20 155 120 172] /C [1 0 0] "
      "/QuadPoints [20 172 120 172 20 155 120 155] >>",
      "<< /Type /Annot /Subtype /Square /Rect [200 140 260 180] /C [0 0 1] /CA 0.5 >>",
      "<< /Type /Annot /Subtype /Ink /Rect [10 90 290 110] /InkList [[20 100 280 100]] /C [0 0.5 0] "
      "/BS << /W 3 >> /CA 0.8 /T (Eve) /Contents (pen) /NM (eve-ink-1) /CreationDate (D:20240102030405Z) >>",
  };
  spec.pages = {page};
  return tovtest::MakePdf(spec);
}

// Saves doc into a copy of the file it was read from (a save to another
// file appends to that file's same bytes).
int32_t SaveCopy(ITovDocument* doc, const std::string& from, const std::string& to) {
  tovtest::WriteFile(to, tovtest::ReadFile(from));
  return doc->Save(U16(to).c_str());
}

struct Opened {
  ITovDocument* doc = nullptr;
  ITovPage* page = nullptr;
  explicit Opened(const std::string& path) {
    doc = tovtest::OpenPdfFile(TovGetModule(), path);
    if (doc != nullptr) page = doc->LoadPage(0);
  }
  ~Opened() { Close(); }
  void Close() {
    if (page != nullptr) page->Release();
    if (doc != nullptr) doc->Release();
    page = nullptr;
    doc = nullptr;
  }
};

struct Note {
  TovNoteInfo info{};
  std::string subtype, contents, author, name, created, modified;
};

std::vector<Note> Notes(ITovPage* page) {
  std::vector<Note> notes;
  ITovNoteList* list = TovGetNotebook()->ListNotes(page);
  EXPECT_NE(list, nullptr);
  if (list == nullptr) return notes;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    Note n;
    EXPECT_EQ(list->GetNote(i, &n.info), 1);
    n.subtype = U8(list->GetNoteText(i, TOV_NOTE_FIELD_SUBTYPE));
    n.contents = U8(list->GetNoteText(i, TOV_NOTE_FIELD_CONTENTS));
    n.author = U8(list->GetNoteText(i, TOV_NOTE_FIELD_AUTHOR));
    n.name = U8(list->GetNoteText(i, TOV_NOTE_FIELD_NAME));
    n.created = U8(list->GetNoteText(i, TOV_NOTE_FIELD_CREATED));
    n.modified = U8(list->GetNoteText(i, TOV_NOTE_FIELD_MODIFIED));
    notes.push_back(n);
  }
  EXPECT_EQ(list->GetNote(list->GetCount(), nullptr), 0);
  EXPECT_EQ(list->GetNoteText(list->GetCount(), TOV_NOTE_FIELD_NAME), nullptr);
  EXPECT_EQ(list->GetNoteText(0, 6), nullptr);
  list->Release();
  return notes;
}

int IndexOfKind(const std::vector<Note>& notes, int32_t kind) {
  for (size_t i = 0; i < notes.size(); ++i)
    if (notes[i].info.kind == kind) return static_cast<int>(i);
  return -1;
}

std::string Hex(const std::vector<uint32_t>& words) {
  std::string s;
  char b[12];
  for (uint32_t w : words) std::snprintf(b, sizeof b, "%08x", w), s += b;
  return s;
}

// What the core manager lists, as id, record and name, in a fixed order:
// undo and redo must give back exactly this.
std::vector<std::string> CoreState(ITovPage* page) {
  ITovAnnotManager* m = page->GetAnnotManager();
  std::vector<ITovAnnot*> annots(static_cast<size_t>(m->GetAll(nullptr, 0)));
  m->GetAll(annots.data(), static_cast<int32_t>(annots.size()));
  std::vector<std::string> state;
  for (ITovAnnot* a : annots) {
    std::vector<uint32_t> record(static_cast<size_t>(a->Serialize(nullptr, 0)) / 4);
    a->Serialize(record.data(), static_cast<uint32_t>(record.size() * 4));
    char id[24];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(m->GetId(a)));
    state.push_back(std::string(id) + " " + Hex(record));
    a->Release();
  }
  // The names and the properties readers show, from the whole list.
  for (const Note& n : Notes(page)) {
    char props[160];
    std::snprintf(props, sizeof props, " %d %.3f %d %.3f %.3f %.3f", n.info.kind, n.info.opacity,
                  n.info.colourCount, n.info.colour[0], n.info.colour[1], n.info.colour[2]);
    state.push_back(n.subtype + props + " " + n.name + " " + n.author + " " + n.contents + " " + n.created);
  }
  std::sort(state.begin(), state.end());
  return state;
}

const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// ---------------------------------------------------------------------------
// Listing and removing every annotation
// ---------------------------------------------------------------------------

TEST(Notebook, ListsEveryAnnotationWithWhatReadersTrack) {
  ASSERT_NE(TovGetNotebook(), nullptr);
  EXPECT_EQ(TovGetNotebook()->GetVersion(), 1);
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("foreign.pdf"), ForeignPage());
  Opened o(dir.File("foreign.pdf"));
  ASSERT_NE(o.page, nullptr);
  const std::vector<Note> notes = Notes(o.page);
  ASSERT_EQ(notes.size(), 5u);
  struct Expected {
    int32_t kind;
    const char* subtype;
    const char* contents;
    const char* author;
    const char* name;
  };
  const Expected expected[] = {
      {TOV_NOTE_TEXT, "Text", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93", "Eve", "eve-note-1"},
      {TOV_NOTE_FREE_TEXT, "FreeText", "Typed", "Eve", ""},
      {TOV_NOTE_SQUIGGLY, "Squiggly", "", "", ""},
      {TOV_NOTE_SQUARE, "Square", "", "", ""},
      {TOV_NOTE_INK, "Ink", "pen", "Eve", "eve-ink-1"},
  };
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(expected[i].subtype);
    EXPECT_EQ(notes[i].info.kind, expected[i].kind);
    EXPECT_EQ(notes[i].subtype, expected[i].subtype);
    EXPECT_EQ(notes[i].contents, expected[i].contents);
    EXPECT_EQ(notes[i].author, expected[i].author);
    EXPECT_EQ(notes[i].name, expected[i].name);
  }
  // The sticky note's modification date, as the file writes it and in seconds.
  EXPECT_EQ(notes[0].modified, "D:20240102030405Z");
  EXPECT_EQ(notes[0].info.modified, 1704164645);
  EXPECT_EQ(notes[0].info.created, 0);
  // The square: page space (y down), its colour and opacity.
  const TovNoteInfo& square = notes[3].info;
  EXPECT_NEAR(square.rect.left, 200, 1);
  EXPECT_NEAR(square.rect.right, 260, 1);
  EXPECT_NEAR(square.rect.top, 20, 1);
  EXPECT_NEAR(square.rect.bottom, 60, 1);
  EXPECT_EQ(square.colourCount, 3);
  EXPECT_FLOAT_EQ(square.colour[2], 1);
  EXPECT_FLOAT_EQ(square.opacity, 0.5f);
  EXPECT_FLOAT_EQ(notes[0].info.opacity, 1);
  // Only what the core manager lists has a core id: the ink, not the squiggly line.
  ITovAnnotManager* m = o.page->GetAnnotManager();
  ASSERT_EQ(m->GetAll(nullptr, 0), 1);
  ITovAnnot* ink = nullptr;
  m->GetAll(&ink, 1);
  EXPECT_EQ(notes[4].info.coreId, m->GetId(ink));
  ink->Release();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(notes[static_cast<size_t>(i)].info.coreId, 0u);
  // Not a page of this module: nothing.
  EXPECT_EQ(TovGetNotebook()->ListNotes(nullptr), nullptr);
  EXPECT_EQ(TovGetNotebook()->ListNotes(reinterpret_cast<ITovPage*>(o.doc)), nullptr);
}

TEST(Notebook, RemovesAnyAnnotationAndTheCoreListFollows) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("foreign.pdf"), ForeignPage());
  {
    Opened o(dir.File("foreign.pdf"));
    ASSERT_NE(o.page, nullptr);
    ITovNotebook* nb = TovGetNotebook();
    EXPECT_EQ(nb->RemoveNote(o.page, -1), TOV_E_INVALIDARG);
    EXPECT_EQ(nb->RemoveNote(o.page, 5), TOV_E_INVALIDARG);
    EXPECT_EQ(nb->RemoveNote(nullptr, 0), TOV_E_INVALIDARG);
    // The square, then the ink that the core manager lists too.
    EXPECT_EQ(nb->RemoveNote(o.page, IndexOfKind(Notes(o.page), TOV_NOTE_SQUARE)), TOV_DONE);
    EXPECT_EQ(o.page->GetAnnotManager()->GetAll(nullptr, 0), 1);
    EXPECT_EQ(nb->RemoveNote(o.page, IndexOfKind(Notes(o.page), TOV_NOTE_INK)), TOV_DONE);
    EXPECT_EQ(o.page->GetAnnotManager()->GetAll(nullptr, 0), 0);
    const std::vector<Note> left = Notes(o.page);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(IndexOfKind(left, TOV_NOTE_SQUARE), -1);
    EXPECT_EQ(IndexOfKind(left, TOV_NOTE_INK), -1);
    ASSERT_EQ(SaveCopy(o.doc, dir.File("foreign.pdf"), dir.File("removed.pdf")), 1);
  }
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(dir.File("removed.pdf"))), 0);
  // MuPDF reads the saved file with the three that are left.
  const std::string subtypes = tovtest::MutoolRun(R"(
var doc = new Document(scriptArgs[0]);
var annots = doc.loadPage(0).getAnnotations();
var out = [];
for (var i = 0; i < annots.length; ++i) out.push(annots[i].getType());
print(out.join(" "));
)", {dir.File("removed.pdf")});
  EXPECT_EQ(subtypes, "Text FreeText Squiggly\n");
}

TEST(Notebook, NotesTheModuleWritesCarryNameDatesAndAuthor) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("foreign.pdf"), ForeignPage());
  ITovNotebook* nb = TovGetNotebook();
  const int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  {
    Opened o(dir.File("foreign.pdf"));
    ASSERT_NE(o.page, nullptr);
    ITovAnnotManager* m = o.page->GetAnnotManager();
    ASSERT_EQ(nb->SetAuthor(TOVPDF_TEXT("Ada L\u00F6we")), TOV_DONE);
    const TovPoint stroke[] = {{30, 80}, {120, 85}, {200, 80}};
    ASSERT_NE(m->AddInk(stroke, 3, nullptr, 2), nullptr);
    ITovStructuredTextPage* text = o.page->CreateStructuredTextPage();
    ASSERT_NE(text, nullptr);
    ITovStextQuadList* quads = nullptr;
    const TovPoint a{22, 35}, b{150, 35};
    ASSERT_EQ(text->SelectText(&a, &b, &quads, nullptr, 0), 1);
    ASSERT_NE(m->AddUnderline(quads, nullptr, 0), nullptr);
    quads->Release();
    text->Release();
    // No author: none is written.
    ASSERT_EQ(nb->SetAuthor(nullptr), TOV_DONE);
    const TovPoint dash[] = {{30, 20}, {60, 20}};
    ASSERT_NE(m->AddInk(dash, 2, nullptr, 2), nullptr);
    ASSERT_EQ(SaveCopy(o.doc, dir.File("foreign.pdf"), dir.File("stamped.pdf")), 1);
  }
  const int64_t after = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
  Opened o(dir.File("stamped.pdf"));
  ASSERT_NE(o.page, nullptr);
  const std::vector<Note> notes = Notes(o.page);
  ASSERT_EQ(notes.size(), 8u);
  std::vector<std::string> names;
  const char* authors[] = {"Ada L\xC3\xB6we", "Ada L\xC3\xB6we", ""};
  for (size_t i = 5; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(std::regex_match(notes[i].name, kUuid)) << notes[i].name;
    names.push_back(notes[i].name);
    EXPECT_EQ(notes[i].author, authors[i - 5]);
    EXPECT_GE(notes[i].info.created, before);
    EXPECT_LE(notes[i].info.created, after);
    EXPECT_EQ(notes[i].info.modified, notes[i].info.created);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  // MuPDF reads the same keys from the file.
  const std::string seen = tovtest::MutoolRun(R"(
var doc = new Document(scriptArgs[0]);
var annots = doc.loadPage(0).getAnnotations();
for (var i = 5; i < annots.length; ++i) {
  var o = annots[i].getObject();
  print([annots[i].getType(), o.get("NM").asString(), annots[i].getAuthor(),
         o.get("CreationDate").asString().substring(0, 2), o.get("M").asString().substring(0, 2)].join("|"));
}
)", {dir.File("stamped.pdf")});
  std::istringstream lines(seen);
  std::string line;
  for (size_t i = 5; i < 8; ++i) {
    ASSERT_TRUE(std::getline(lines, line)) << seen;
    EXPECT_EQ(line, notes[i].subtype + "|" + notes[i].name + "|" + notes[i].author + "|D:|D:");
  }
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(dir.File("stamped.pdf"))), 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Erasing part of a stroke, undo and redo
// ---------------------------------------------------------------------------

// The foreign page and, drawn by the module, a black stroke across it at
// page y 60 with the author "Ada".
void AddOwnStroke(ITovPage* page) {
  ASSERT_EQ(TovGetNotebook()->SetAuthor(TOVPDF_TEXT("Ada")), TOV_DONE);
  const TovPoint stroke[] = {{20, 60}, {150, 60}, {280, 60}};
  ASSERT_NE(page->GetAnnotManager()->AddInk(stroke, 3, nullptr, 2), nullptr);
  TovGetNotebook()->SetAuthor(nullptr);
}

struct EraseCase {
  const char* what;
  std::vector<TovPoint> eraser;
  float radius;
  int32_t changed;  // annotations the erase changes
  int32_t added;    // annotations it adds (what survives)
};

const EraseCase kEraseCases[] = {
    {"a vertical eraser through both strokes cuts each in two", {{150, 20}, {150, 120}}, 10, 2, 2},
    {"an eraser along the green stroke takes it whole", {{10, 100}, {290, 100}}, 5, 1, 0},
    {"one point on the black stroke's end shortens it", {{280, 60}}, 20, 1, 1},
    {"an eraser that misses changes nothing", {{10, 180}, {290, 180}}, 5, 0, 0},
};

TEST(NotebookErase, UndoAndRedoGiveBackExactlyWhatWasThere) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("foreign.pdf"), ForeignPage());
  for (const EraseCase& c : kEraseCases) {
    SCOPED_TRACE(c.what);
    Opened o(dir.File("foreign.pdf"));
    ASSERT_NE(o.page, nullptr);
    AddOwnStroke(o.page);
    const std::vector<std::string> before = CoreState(o.page);
    ITovNoteChange* change = nullptr;
    ASSERT_EQ(TovGetNotebook()->EraseStrokes(o.page, c.eraser.data(), static_cast<int32_t>(c.eraser.size()),
                                             c.radius, &change),
              c.changed);
    if (c.changed == 0) {
      EXPECT_EQ(change, nullptr);
      EXPECT_EQ(CoreState(o.page), before);
      continue;
    }
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetPageIndex(), 0);
    EXPECT_EQ(change->GetRemovedCount(), c.changed);
    EXPECT_EQ(change->GetAddedCount(), c.added);
    const std::vector<std::string> after = CoreState(o.page);
    EXPECT_NE(after, before);
    // The change's records and ids are those the page had and has.
    ITovAnnotManager* m = o.page->GetAnnotManager();
    for (int32_t i = 0; i < change->GetAddedCount(); ++i) {
      ITovAnnot* found = m->FindById(change->GetAddedId(i));
      ASSERT_NE(found, nullptr);
      std::vector<uint32_t> mine(static_cast<size_t>(found->Serialize(nullptr, 0)) / 4);
      found->Serialize(mine.data(), static_cast<uint32_t>(mine.size() * 4));
      std::vector<uint32_t> theirs(static_cast<size_t>(change->GetAddedRecord(i, nullptr, 0)) / 4);
      EXPECT_EQ(change->GetAddedRecord(i, theirs.data(), 4), -1);
      change->GetAddedRecord(i, theirs.data(), static_cast<uint32_t>(theirs.size() * 4));
      EXPECT_EQ(mine, theirs);
      EXPECT_TRUE(std::regex_match(U8(change->GetAddedName(i)), kUuid));
      found->Release();
    }
    EXPECT_EQ(change->GetRemovedId(c.changed), 0u);
    EXPECT_EQ(change->GetRemovedName(c.changed), nullptr);
    EXPECT_EQ(change->GetAddedRecord(-1, nullptr, 0), -1);

    EXPECT_EQ(change->Redo(o.page), TOV_FAILED);  // not undone
    ASSERT_EQ(change->Undo(o.page), TOV_DONE);
    EXPECT_EQ(change->IsUndone(), 1);
    EXPECT_EQ(CoreState(o.page), before);
    EXPECT_EQ(change->Undo(o.page), TOV_FAILED);  // undone already
    ASSERT_EQ(change->Redo(o.page), TOV_DONE);
    EXPECT_EQ(CoreState(o.page), after);
    for (int32_t i = 0; i < change->GetAddedCount(); ++i) {
      ITovAnnot* found = m->FindById(change->GetAddedId(i));
      EXPECT_NE(found, nullptr);
      if (found != nullptr) found->Release();
    }

    // Across a save and a reopen: undo on the page read back from the file.
    ASSERT_EQ(SaveCopy(o.doc, dir.File("foreign.pdf"), dir.File("erased.pdf")), 1);
    o.Close();
    {
      Opened again(dir.File("erased.pdf"));
      ASSERT_NE(again.page, nullptr);
      EXPECT_EQ(CoreState(again.page), after);
      ASSERT_EQ(change->Undo(again.page), TOV_DONE);
      EXPECT_EQ(CoreState(again.page), before);
      ASSERT_EQ(change->Redo(again.page), TOV_DONE);
      EXPECT_EQ(CoreState(again.page), after);
      // Another page index is refused.
      EXPECT_EQ(change->Undo(nullptr), TOV_E_INVALIDARG);
    }
    change->Release();
  }
}

TEST(NotebookErase, SurvivorsKeepWhatTheStrokeCarriedAndOtherReadersDrawTheGap) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("foreign.pdf"), ForeignPage());
  {
    Opened o(dir.File("foreign.pdf"));
    ASSERT_NE(o.page, nullptr);
    AddOwnStroke(o.page);
    const TovPoint eraser[] = {{150, 20}, {150, 120}};
    ASSERT_EQ(TovGetNotebook()->EraseStrokes(o.page, eraser, 2, 10, nullptr), 2);
    const std::vector<Note> notes = Notes(o.page);
    std::vector<Note> inks;
    for (const Note& n : notes)
      if (n.info.kind == TOV_NOTE_INK) inks.push_back(n);
    ASSERT_EQ(inks.size(), 2u);
    // The green stroke of another program: colour, opacity, author,
    // contents and creation date as it had them; a new name, and a
    // modification date of now.
    const Note* green = inks[0].author == "Eve" ? &inks[0] : &inks[1];
    const Note* black = inks[0].author == "Eve" ? &inks[1] : &inks[0];
    EXPECT_FLOAT_EQ(green->info.opacity, 0.8f);
    EXPECT_NEAR(green->info.colour[1], 0.5, 0.01);
    EXPECT_EQ(green->contents, "pen");
    EXPECT_EQ(green->created, "D:20240102030405Z");
    EXPECT_NE(green->name, "eve-ink-1");
    EXPECT_NE(green->modified, "");
    EXPECT_EQ(black->author, "Ada");
    // Widths as they were (the records carry them).
    ITovAnnotManager* m = o.page->GetAnnotManager();
    ITovAnnot* a[2] = {nullptr, nullptr};
    ASSERT_EQ(m->GetAll(a, 2), 2);
    std::vector<uint32_t> widths;
    for (ITovAnnot* annot : a) {
      std::vector<uint32_t> record(static_cast<size_t>(annot->Serialize(nullptr, 0)) / 4);
      annot->Serialize(record.data(), static_cast<uint32_t>(record.size() * 4));
      widths.push_back(record[5]);
      EXPECT_EQ(record[2], 2u);  // two paths: the runs on either side of the gap
      annot->Release();
    }
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<uint32_t>{2, 3}));
    ASSERT_EQ(SaveCopy(o.doc, dir.File("foreign.pdf"), dir.File("erased.pdf")), 1);
  }
  EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(dir.File("erased.pdf"))), 0);
  // MuPDF and Poppler draw both runs of both strokes and nothing in the gap
  // (140..160, less the round caps of the 3-point pen).
  const tovtest::RgbImage images[] = {tovtest::RenderWithMutool(dir.File("erased.pdf"), 0, 1),
                                      tovtest::RenderWithPoppler(dir.File("erased.pdf"), 0, 72)};
  const char* readers[] = {"mutool", "pdftoppm"};
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(readers[r]);
    const tovtest::RgbImage& img = images[r];
    ASSERT_TRUE(img.ok());
    // The green stroke at page y 100, 80 % opaque on white.
    EXPECT_GT(img.Count(30, 97, 130, 104, 51, 153, 51, 50), 100);
    EXPECT_GT(img.Count(170, 97, 270, 104, 51, 153, 51, 50), 100);
    EXPECT_EQ(img.Count(143, 90, 158, 110, 51, 153, 51, 50), 0);
    // The black stroke at page y 60.
    EXPECT_GT(img.Count(30, 57, 130, 64, 0, 0, 0, 80), 100);
    EXPECT_GT(img.Count(170, 57, 270, 64, 0, 0, 0, 80), 100);
    EXPECT_EQ(img.Count(143, 50, 158, 70, 0, 0, 0, 80), 0);
  }
}

TEST(NotebookErase, RefusesWhatCannotErase) {
  tovtest::TempDir dir;
  tovtest::WriteFile(dir.File("foreign.pdf"), ForeignPage());
  Opened o(dir.File("foreign.pdf"));
  ASSERT_NE(o.page, nullptr);
  const std::vector<std::string> before = CoreState(o.page);
  const float nan = std::nanf("");
  const TovPoint good[] = {{150, 20}, {150, 120}};
  const TovPoint bad[] = {{150, nan}, {150, 120}};
  struct Refused {
    const char* what;
    ITovPage* page;
    const TovPoint* points;
    int32_t count;
    float radius;
  };
  const Refused refused[] = {
      {"no page", nullptr, good, 2, 5},       {"a document for a page", reinterpret_cast<ITovPage*>(o.doc), good, 2, 5},
      {"no points", o.page, nullptr, 2, 5},   {"a count of 0", o.page, good, 0, 5},
      {"a NaN point", o.page, bad, 2, 5},     {"a NaN radius", o.page, good, 2, nan},
      {"a radius of 0", o.page, good, 2, 0},  {"an infinite radius", o.page, good, 2, INFINITY},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    ITovNoteChange* change = reinterpret_cast<ITovNoteChange*>(0x1234);
    EXPECT_EQ(TovGetNotebook()->EraseStrokes(r.page, r.points, r.count, r.radius, &change), TOV_E_INVALIDARG);
    EXPECT_EQ(change, nullptr);
  }
  EXPECT_EQ(CoreState(o.page), before);
}

}  // namespace
