// SPDX-License-Identifier: AGPL-3.0-or-later
// A note's /Popup that names no pop-up: another program's file may point a
// sticky note's /Popup at another note of the page, or at the note itself.
// Removing, moving or setting the contents of such a note takes off its
// pop-up only when that is a pop-up: the note it names stays on the page,
// also in the saved file (read back by MuPDF's own script and qpdf).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

using tovtest::U16;
using tovtest::U8;

// Two sticky notes, "first" and "second", and a real pop-up of "second".
// /Popup of "first" names the object that `target` says: "second" (another
// note), "first" (the note itself) or "popup" (another note's pop-up).
// The reference is written over a placeholder of the same width, so that
// the cross-reference table stays right.
std::string Fixture(const std::string& target) {
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = 300;
  page.height = 200;
  page.content = tovtest::TextLine(20, 40, 200, 12, "Words under the notes");
  page.annots = {
      "<< /Type /Annot /Subtype /Text /Rect [20 150 40 170] /Contents (First) /NM (first) /Popup 000 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [60 150 80 170] /Contents (Second) /NM (second) >>",
      "<< /Type /Annot /Subtype /Popup /Rect [90 100 290 170] /NM (popup) >>",
  };
  spec.pages = {page};
  std::string pdf = tovtest::MakePdf(spec);
  // The object that holds "/NM (name)".
  auto numberOf = [&](const std::string& name) {
    const size_t at = pdf.find("/NM (" + name + ")");
    const size_t obj = pdf.rfind(" 0 obj", at);
    size_t start = pdf.rfind('\n', obj) + 1;
    return std::stoi(pdf.substr(start, obj - start));
  };
  char number[8];
  std::snprintf(number, sizeof number, "%03d", numberOf(target));
  const size_t placeholder = pdf.find("/Popup 000 0 R");
  EXPECT_NE(placeholder, std::string::npos);
  pdf.replace(placeholder + 7, 3, number);
  return pdf;
}

// The /NM of every annotation in the file's /Annots of page 1 ("-" for
// none), as MuPDF reads it.
std::string AnnotsInFile(const std::string& path) {
  return tovtest::MutoolRun(R"(
var list = new Document(scriptArgs[0]).findPage(0).get("Annots"), out = [];
for (var i = 0; i < list.length; ++i) {
  var name = list.get(i).get("NM");
  out.push(name ? name.asString() : "-");
}
print(out.join(" "));
)", {path});
}

struct Edit {
  const char* name;
  std::function<int32_t(ITovPage*)> run;  // on the note "first", ListNotes' index 0
};

TEST(TypedNotePopups, APopupEntryThatNamesAnotherNoteLeavesThatNote) {
  const Edit edits[] = {
      {"notebook RemoveNote", [](ITovPage* p) { return TovGetNotebook()->RemoveNote(p, 0); }},
      {"RemoveNote", [](ITovPage* p) { return TovGetTypedNotes()->RemoveNote(p, 0, nullptr); }},
      {"MoveNote", [](ITovPage* p) { return TovGetTypedNotes()->MoveNote(p, 0, 5, 5, nullptr); }},
      {"SetContents", [](ITovPage* p) { return TovGetTypedNotes()->SetContents(p, 0, u"Changed", nullptr); }},
  };
  // What "first" names: another note, itself, a pop-up (of no note).
  const char* const targets[] = {"second", "first", "popup"};
  for (const std::string target : targets) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(std::string(edit.name) + " with /Popup naming " + target);
      tovtest::TempDir dir;
      const std::string path = dir.File("notes.pdf");
      tovtest::WriteFile(path, Fixture(target));
      ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
      ASSERT_NE(doc, nullptr);
      ITovPage* page = doc->LoadPage(0);
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(edit.run(page), TOV_DONE);
      // Every note but the one removed is still listed.
      ITovNoteList* list = TovGetNotebook()->ListNotes(page);
      ASSERT_NE(list, nullptr);
      std::string listed;
      for (int32_t i = 0; i < list->GetCount(); ++i)
        listed += (listed.empty() ? "" : " ") + U8(list->GetNoteText(i, TOV_NOTE_FIELD_CONTENTS));
      list->Release();
      const bool removed = std::string(edit.name).find("RemoveNote") != std::string::npos;
      EXPECT_EQ(listed, removed ? "Second" : std::string(edit.name) == "SetContents" ? "Second Changed" : "Second First");
      page->Release();
      EXPECT_EQ(doc->Save(nullptr), 1);
      doc->Release();
      EXPECT_EQ(tovtest::RunQuiet("qpdf --check " + tovtest::ShellQuote(path)), 0);
      // "second" stays; the pop-up goes only when it was the one "first"
      // named; "first" stays unless it was removed.
      const std::string names = " " + AnnotsInFile(path);
      auto has = [&](const std::string& name) { return names.find(" " + name + " ") != std::string::npos ||
                                                       names.find(" " + name + "\n") != std::string::npos; };
      EXPECT_TRUE(has("second")) << names;
      EXPECT_EQ(has("popup"), target != "popup") << names;
      EXPECT_EQ(has("first"), !removed) << names;
    }
  }
}

}  // namespace
