// SPDX-License-Identifier: AGPL-3.0-or-later
// Saving by appending an incremental update.
#include <unistd.h>

#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"
#include "tests/support/module_document.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"

using tovtest::DefinedObjects;
using tovtest::OpenDoc;
using tovtest::ReadFile;
using tovtest::RunQuiet;
using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

namespace {

// Adds a square annotation to a page directly through the engine, standing in
// for the module's own annotation operations.
void AddSquare(CpdfDocument* doc, int pageIndex, float x) {
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  pdf_document* pdf = doc->Pdf();
  pdf_page* page = nullptr;
  pdf_annot* annot = nullptr;
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf, pageIndex);
    annot = pdf_create_annot(ctx, page, PDF_ANNOT_SQUARE);
    pdf_set_annot_rect(ctx, annot, fz_make_rect(x, 100, x + 50, 150));
    const float red[3] = {1, 0, 0};
    pdf_set_annot_color(ctx, annot, 3, red);
    pdf_update_annot(ctx, annot);
  }
  fz_always(ctx) {
    pdf_drop_annot(ctx, annot);
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
  }
  fz_catch(ctx) { FAIL() << fz_caught_message(ctx); }
  doc->Access().MarkModified(-1);
}

// Squares on a page, counted by a fresh MuPDF open of the file; -1 when the
// file does not open.
int CountSquares(const std::string& path, int pageIndex = 0) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  fz_register_document_handlers(ctx);
  int n = -1;
  fz_document* doc = nullptr;
  fz_page* page = nullptr;
  fz_try(ctx) {
    doc = fz_open_document(ctx, path.c_str());
    page = fz_load_page(ctx, doc, pageIndex);
    n = 0;
    for (pdf_annot* a = pdf_first_annot(ctx, pdf_page_from_fz_page(ctx, page)); a;
         a = pdf_next_annot(ctx, a))
      if (pdf_annot_type(ctx, a) == PDF_ANNOT_SQUARE) ++n;
  }
  fz_always(ctx) {
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, doc);
  }
  fz_catch(ctx) { n = -1; }
  fz_drop_context(ctx);
  return n;
}

class Save : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("doc.pdf");
    WriteFile(path_, tovtest::MakeBlankPdf(2));
    original_ = ReadFile(path_);
  }
  TempDir dir_;
  std::string path_;
  std::string original_;
};

TEST_F(Save, UnchangedDocumentWritesNothing) {
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  const std::string other = dir_.File("other.pdf");
  WriteFile(other, "not even a pdf");
  EXPECT_EQ(doc->Save(nullptr), 1);
  EXPECT_EQ(doc->Save(U16(other).c_str()), 1);
  EXPECT_EQ(ReadFile(path_), original_);
  EXPECT_EQ(ReadFile(other), "not even a pdf");
}

TEST_F(Save, AppendsOnceKeepsEveryEarlierByteAndClearsTheMark) {
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  AddSquare(doc.doc, 0, 100);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(doc->Save(nullptr), 1);
  EXPECT_FALSE(doc->IsModified());
  const std::string saved = ReadFile(path_);
  ASSERT_GT(saved.size(), original_.size());
  EXPECT_EQ(saved.compare(0, original_.size(), original_), 0);
  // A second save has nothing to write and does not even open the file.
  std::filesystem::remove(path_);
  EXPECT_EQ(doc->Save(nullptr), 1);
  EXPECT_FALSE(tovtest::FileExists(path_));
  WriteFile(path_, saved);
  EXPECT_EQ(CountSquares(path_), 1);
  EXPECT_EQ(RunQuiet("qpdf --check " + path_), 0);
}

TEST_F(Save, SecondUpdateHoldsOnlyWhatChangedSinceTheFirst) {
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  AddSquare(doc.doc, 0, 100);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const std::string first = ReadFile(path_);
  const std::set<int> firstUpdate = DefinedObjects(first.substr(original_.size()));

  AddSquare(doc.doc, 0, 200);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const std::string second = ReadFile(path_);
  // A plain append: the first update is still there, byte for byte.
  ASSERT_GT(second.size(), first.size());
  EXPECT_EQ(second.compare(0, first.size(), first), 0);
  const std::set<int> secondUpdate = DefinedObjects(second.substr(first.size()));

  // The first page object existed at opening and changed again (its /Annots):
  // it is written again. The first square's objects are not.
  const std::set<int> originalObjects = DefinedObjects(original_);
  int rewrittenOld = 0;
  for (int num : secondUpdate) {
    if (originalObjects.count(num) != 0) {
      ++rewrittenOld;
    } else {
      EXPECT_EQ(firstUpdate.count(num), 0u) << "object " << num << " written twice";
    }
  }
  EXPECT_GE(rewrittenOld, 1);
  EXPECT_EQ(CountSquares(path_), 2);
  EXPECT_EQ(RunQuiet("qpdf --check " + path_), 0);
  // Poppler draws both saved squares (red borders at x 100 and x 200).
  const tovtest::RgbImage page = tovtest::RenderWithPoppler(path_, 0);
  ASSERT_TRUE(page.ok());
  EXPECT_GT(page.Count(95, 95, 155, 155, 255, 0, 0), 20);
  EXPECT_GT(page.Count(195, 95, 255, 155, 255, 0, 0), 20);
}

TEST_F(Save, MissingTargetFailsKeepsTheMarkAndCreatesNothing) {
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  AddSquare(doc.doc, 0, 100);
  const std::string missing = dir_.File("missing.pdf");
  EXPECT_EQ(doc->Save(U16(missing).c_str()), 0);
  EXPECT_FALSE(tovtest::FileExists(missing));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->Save(nullptr), 1);
  EXPECT_EQ(CountSquares(path_), 1);
}

TEST_F(Save, CopyTargetGetsTheUpdateAndTheOriginalStays) {
  const std::string copy = dir_.File("copy.pdf");
  WriteFile(copy, original_);
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  AddSquare(doc.doc, 1, 100);
  ASSERT_EQ(doc->Save(U16(copy).c_str()), 1);
  EXPECT_EQ(ReadFile(path_), original_);
  EXPECT_EQ(CountSquares(copy, 1), 1);
  // The original no longer holds what the copy's update builds on: a later
  // update appended to it would refer to objects it lacks, so it is refused.
  AddSquare(doc.doc, 1, 200);
  EXPECT_EQ(doc->Save(nullptr), 0);
  EXPECT_EQ(ReadFile(path_), original_);
  EXPECT_EQ(doc->Save(U16(copy).c_str()), 1);
  EXPECT_EQ(CountSquares(copy, 1), 2);
}

TEST_F(Save, ForeignFileIsNeverOverwritten) {
  // A document larger than the file streams' buffers, so that the check of
  // the target's start runs across many of them.
  WriteFile(path_, tovtest::MakeBlankPdf(2000));
  const std::string original = ReadFile(path_);
  ASSERT_GT(original.size(), 200000u);
  // Same size as the document, one other byte: near the start, in the
  // middle, in the last bytes.
  for (const size_t at : {size_t{20}, original.size() / 2, original.size() - 3}) {
    SCOPED_TRACE(at);
    WriteFile(path_, original);
    const std::string foreign = dir_.File("foreign.pdf");
    std::string bytes = original;
    bytes[at] = bytes[at] == 'X' ? 'Y' : 'X';
    WriteFile(foreign, bytes);
    OpenDoc doc(path_);
    ASSERT_TRUE(doc.ok);
    AddSquare(doc.doc, 0, 100);
    EXPECT_EQ(doc->Save(U16(foreign).c_str()), 0);
    EXPECT_EQ(ReadFile(foreign), bytes);
    EXPECT_TRUE(doc->IsModified());
    // The document's own file takes the same update.
    EXPECT_EQ(doc->Save(nullptr), 1);
    EXPECT_EQ(CountSquares(path_), 1);
  }
}

// A save to the file the document reads skips the engine's comparison of
// that file with itself; a file that only looks like it (a foreign file put
// in its place, a foreign file of the saved size) is still compared and
// refused, before and after such a save.
TEST_F(Save, OnlyTheDocumentsOwnFileSkipsTheStartCheck) {
  WriteFile(path_, tovtest::MakeBlankPdf(200));
  const std::string original = ReadFile(path_);
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  AddSquare(doc.doc, 0, 100);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const std::string saved = ReadFile(path_);
  ASSERT_EQ(saved.compare(0, original.size(), original), 0);

  // The same file by another name (a hard link) takes the next update.
  const std::string link = dir_.File("link.pdf");
  ASSERT_EQ(::link(path_.c_str(), link.c_str()), 0);
  AddSquare(doc.doc, 0, 200);
  ASSERT_EQ(doc->Save(U16(link).c_str()), 1);
  EXPECT_EQ(CountSquares(path_), 2);
  const std::string twice = ReadFile(path_);

  // A foreign file of the saved size, one byte of the original part changed:
  // refused by name and when renamed over the document's path.
  std::string bytes = twice;
  bytes[original.size() / 2] = bytes[original.size() / 2] == 'X' ? 'Y' : 'X';
  const std::string foreign = dir_.File("foreign.pdf");
  WriteFile(foreign, bytes);
  AddSquare(doc.doc, 0, 300);
  EXPECT_EQ(doc->Save(U16(foreign).c_str()), 0);
  EXPECT_EQ(ReadFile(foreign), bytes);
  ASSERT_EQ(std::rename(foreign.c_str(), path_.c_str()), 0);
  EXPECT_EQ(doc->Save(nullptr), 0);
  EXPECT_EQ(ReadFile(path_), bytes);
  EXPECT_EQ(ReadFile(link), twice);
  EXPECT_TRUE(doc->IsModified());
}

// Writes bytes over the start of the file at path, in place: the same file
// (the same inode, so the document's own), as a sync tool or an editor that
// rewrites without renaming leaves it.
void OverwriteInPlace(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
}

// A PDF other than `like` (other pages, other objects) of exactly its size:
// shorter, then padded with a comment after its end (readers skip it).
std::string OtherPdfOfSize(const std::string& like) {
  std::string other = tovtest::MakeBlankPdf(1, 300, 400);
  EXPECT_LT(other.size() + 2, like.size());
  other += "%" + std::string(like.size() - other.size() - 2, 'x') + "\n";
  return other;
}

TEST_F(Save, AnotherPdfWrittenOverTheBookInPlaceIsRefused) {
  // Before any save (the bytes at opening) and after one (the bytes it
  // appended): either way the file of the same size that took the book's
  // place is left as it is, and the changes stay unsaved.
  for (const bool savedBefore : {false, true}) {
    SCOPED_TRACE(savedBefore ? "after a save" : "before any save");
    WriteFile(path_, tovtest::MakeBlankPdf(30));
    OpenDoc doc(path_);
    ASSERT_TRUE(doc.ok);
    if (savedBefore) {
      AddSquare(doc.doc, 0, 100);
      ASSERT_EQ(doc->Save(nullptr), 1);
    }
    const std::string other = OtherPdfOfSize(ReadFile(path_));
    OverwriteInPlace(path_, other);
    ASSERT_EQ(ReadFile(path_), other);
    ASSERT_EQ(CountSquares(path_), 0);  // a PDF that opens

    AddSquare(doc.doc, 0, 200);
    EXPECT_EQ(doc->Save(nullptr), 0);
    EXPECT_EQ(ReadFile(path_), other);
    EXPECT_TRUE(doc->IsModified());
  }
}

TEST_F(Save, TheSameBytesWrittenBackInPlaceStillTakeTheUpdate) {
  // A program that rewrites the very bytes (a restore from a copy) leaves
  // the book as the document read it.
  WriteFile(path_, tovtest::MakeBlankPdf(30));
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  AddSquare(doc.doc, 0, 100);
  ASSERT_EQ(doc->Save(nullptr), 1);
  OverwriteInPlace(path_, ReadFile(path_));
  AddSquare(doc.doc, 0, 200);
  ASSERT_EQ(doc->Save(nullptr), 1);
  EXPECT_EQ(CountSquares(path_), 2);
  EXPECT_EQ(RunQuiet("qpdf --check " + path_), 0);
}

TEST_F(Save, RepairedFileIsSavedIncrementally) {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.brokenXref = true;
  WriteFile(path_, tovtest::MakePdf(spec));
  const std::string before = ReadFile(path_);
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  AddSquare(doc.doc, 0, 100);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const std::string after = ReadFile(path_);
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  EXPECT_EQ(CountSquares(path_), 1);
  // The update is complete, so readers need not reconstruct the file.
  EXPECT_EQ(RunQuiet("qpdf --check " + path_), 0);
  EXPECT_EQ(RunQuiet("pdfinfo " + path_), 0);
}

TEST_F(Save, TornLastUpdateStillOpensWithTheRevisionBefore) {
  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  AddSquare(doc.doc, 0, 100);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const std::string first = ReadFile(path_);
  AddSquare(doc.doc, 0, 200);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const std::string second = ReadFile(path_);
  const size_t update = second.size() - first.size();
  const std::string torn = dir_.File("torn.pdf");
  for (size_t cut : {size_t(1), update / 4, update / 2, update - 30, update - 1}) {
    WriteFile(torn, second.substr(0, first.size() + cut));
    EXPECT_GE(CountSquares(torn), 1) << "cut at " << cut;
    EXPECT_EQ(RunQuiet("pdfinfo " + torn), 0) << "cut at " << cut;
  }
}

}  // namespace
