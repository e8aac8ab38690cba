// SPDX-License-Identifier: AGPL-3.0-or-later
// Saves that fail or are cut short: nothing saved before is ever lost.
//
// A save can fail half-way (a full disk, a quota, a file-size limit) or be
// cut short (the power or the process goes). These tests make both happen
// at every byte of an update and check the file with readers of their own
// (a fresh MuPDF context, qpdf): it opens without repair, holds every save
// that completed, and the next save and reopen work.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "pages/cpdf_page_editor.h"
#include "tests/support/files.h"
#include "tests/support/module_document.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"

using tovtest::OpenDoc;
using tovtest::ReadFile;
using tovtest::RunQuiet;
using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

namespace {

// Thousands of saves are flushed here; on a RAM-backed folder a flush costs
// nothing, and what is tested is what reaches the file, not the disk.
const bool kFilesInMemory = [] {
  if (access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 0);
  return true;
}();

// ---------------------------------------------------------------------------
// Fixtures: one page of text, with a classic cross-reference table, and the
// same rewritten by qpdf with its objects packed into object streams and a
// cross-reference stream (as TeX writes books).
// ---------------------------------------------------------------------------

std::string PlainFixture() {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 14, "Notes must survive every save.");
  return tovtest::MakePdf(spec);
}

std::string PackedFixture(const TempDir& dir) {
  const std::string in = dir.File("unpacked.pdf");
  const std::string out = dir.File("packed.pdf");
  WriteFile(in, PlainFixture());
  if (RunQuiet("qpdf --object-streams=generate " + in + " " + out) != 0) return "";
  return ReadFile(out);
}

// A file whose table is wrong throughout: the engine repairs it, and its
// first save appends the whole document.
std::string RepairedFixture() {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 14, "Notes must survive every save.");
  spec.brokenXref = true;
  return tovtest::MakePdf(spec);
}

enum class Kind { kTable, kPacked, kRepaired };
struct Fixture {
  const char* name;
  Kind kind;
};
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }
const Fixture kFixtures[] = {
    {"Table", Kind::kTable}, {"ObjectStreams", Kind::kPacked}, {"AfterARepair", Kind::kRepaired}};

std::string FixtureBytes(const Fixture& f, const TempDir& dir) {
  switch (f.kind) {
    case Kind::kPacked:
      return PackedFixture(dir);
    case Kind::kRepaired:
      return RepairedFixture();
    case Kind::kTable:
      break;
  }
  return PlainFixture();
}

// ---------------------------------------------------------------------------
// The module's side: open, stroke, save.
// ---------------------------------------------------------------------------

// One pen stroke on page 0 through the annotation manager, a short
// diagonal starting at (x, 200).
bool AddStroke(CpdfDocument* doc, float x) {
  ITovPage* page = doc->LoadPage(0);
  if (page == nullptr) return false;
  std::vector<TovPoint> points;
  for (int i = 0; i < 40; ++i) points.push_back(TovPoint{x + i * 2.0f, 200 + i * 1.5f + (i % 3)});
  const int32_t red[3] = {220, 0, 0};
  const bool ok = page->GetAnnotManager()->AddInk(points.data(), static_cast<int32_t>(points.size()),
                                                  red, 2.0f) != nullptr;
  page->Release();
  return ok;
}

// One session on the file at path: open, add a stroke at x, save.
void SaveStroke(const std::string& path, float x) {
  OpenDoc doc(path);
  ASSERT_TRUE(doc.ok);
  ASSERT_TRUE(AddStroke(doc.doc, x));
  ASSERT_EQ(doc->Save(nullptr), 1);
}

// ---------------------------------------------------------------------------
// The reader's side: a MuPDF context of the test's own.
// ---------------------------------------------------------------------------

struct Reading {
  bool opened = false;
  bool repaired = false;
  int inks = -1;  // ink annotations on page 0
  int pages = -1;
};

Reading ReadBack(const std::string& path) {
  static fz_context* ctx = [] {
    fz_context* c = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    fz_set_warning_callback(c, [](void*, const char*) {}, nullptr);
    fz_set_error_callback(c, [](void*, const char*) {}, nullptr);
    return c;
  }();
  Reading r;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path.c_str());
    page = pdf_load_page(ctx, doc, 0);
    r.inks = 0;
    for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr; a = pdf_next_annot(ctx, a))
      if (pdf_annot_type(ctx, a) == PDF_ANNOT_INK) ++r.inks;
    r.pages = pdf_count_pages(ctx, doc);
    r.opened = true;
    r.repaired = doc->repair_attempted != 0;
  }
  fz_always(ctx) {
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {}
  return r;
}

bool QpdfChecks(const std::string& path) { return RunQuiet("qpdf --check " + path) == 0; }

// The module's engine writes warnings for every repair; thousands of torn
// files are opened here.
void QuietModuleEngine() {
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
}

class SaveDurability : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    QuietModuleEngine();
    path_ = dir_.File("book.pdf");
    const std::string bytes = FixtureBytes(GetParam(), dir_);
    ASSERT_FALSE(bytes.empty()) << "qpdf could not pack the fixture";
    WriteFile(path_, bytes);
  }
  // A first session that saves one stroke: the revision that every test
  // below must keep (on the repaired fixture, the whole document).
  void SaveFirstStroke() {
    ASSERT_NO_FATAL_FAILURE(SaveStroke(path_, 100));
    saved_ = ReadFile(path_);
  }
  TempDir dir_;
  std::string path_;
  std::string saved_;  // the file after the first session
};

INSTANTIATE_TEST_SUITE_P(Fixtures, SaveDurability, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                           return std::string(info.param.name);
                         });

// The size of the update that a second stroke appends, measured on a copy.
size_t SecondUpdateSize(const std::string& saved, const std::string& path) {
  WriteFile(path, saved);
  OpenDoc doc(path);
  if (!doc.ok || !AddStroke(doc.doc, 300) || doc->Save(nullptr) != 1) return 0;
  return ReadFile(path).size() - saved.size();
}

// A write that fails after N bytes, for every N across the update, in one
// session: each failed save leaves the file exactly as it was (also when
// only part of a write reached it), and after all of them a save with room
// writes a correct update chained to the last good one.
TEST_P(SaveDurability, AWriteFailingAfterAnyByteLeavesTheFileAndTheRetryWorks) {
  SaveFirstStroke();
  const size_t update = SecondUpdateSize(saved_, dir_.File("measure.pdf"));
  ASSERT_GT(update, 100u);

  OpenDoc doc(path_);
  ASSERT_TRUE(doc.ok);
  ASSERT_TRUE(AddStroke(doc.doc, 300));
  for (size_t n = 0; n < update; ++n) {
    doc->SetSaveSizeLimitForTesting(static_cast<int64_t>(n));
    ASSERT_EQ(doc->Save(nullptr), 0) << "limit " << n;
    ASSERT_TRUE(doc->IsModified());
    ASSERT_EQ(ReadFile(path_), saved_) << "limit " << n;
  }
  doc->SetSaveSizeLimitForTesting(-1);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const Reading after = ReadBack(path_);
  EXPECT_TRUE(after.opened);
  EXPECT_FALSE(after.repaired);
  EXPECT_EQ(after.inks, 2);
  EXPECT_TRUE(QpdfChecks(path_));

  // The session goes on: the next update chains to the retried one.
  ASSERT_TRUE(AddStroke(doc.doc, 400));
  ASSERT_EQ(doc->Save(nullptr), 1);
  const Reading third = ReadBack(path_);
  EXPECT_FALSE(third.repaired);
  EXPECT_EQ(third.inks, 3);
  EXPECT_TRUE(QpdfChecks(path_));
}

// The same with a real file-size limit (RLIMIT_FSIZE), in a child process:
// the system stores what fits below the limit and refuses the rest.
TEST_P(SaveDurability, ARealFileSizeLimitLosesNothingAndTheRetryWorks) {
  SaveFirstStroke();
  const size_t update = SecondUpdateSize(saved_, dir_.File("measure.pdf"));
  ASSERT_GT(update, 100u);
  WriteFile(path_, saved_);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 done; 2 open; 3 stroke; 4 a save beyond the limit
    // succeeded; 5 the file changed; 6 the retry failed.
    signal(SIGXFSZ, SIG_IGN);
    OpenDoc doc(path_);
    if (!doc.ok) _exit(2);
    if (!AddStroke(doc.doc, 300)) _exit(3);
    for (size_t n = 0; n < update; n += 1) {
      struct rlimit limit = {static_cast<rlim_t>(saved_.size() + n), RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &limit);
      if (doc->Save(nullptr) != 0) _exit(4);
      limit.rlim_cur = RLIM_INFINITY;
      setrlimit(RLIMIT_FSIZE, &limit);
      if (ReadFile(path_) != saved_) _exit(5);
    }
    if (doc->Save(nullptr) != 1) _exit(6);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const Reading after = ReadBack(path_);
  EXPECT_FALSE(after.repaired);
  EXPECT_EQ(after.inks, 2);
  EXPECT_TRUE(QpdfChecks(path_));
}

// A save cut short at any byte (the file cut at every offset of its last
// update): the document opens as the last complete revision, holding every
// completed save, and the next save appends to it an update that readers
// take without repair.
TEST_P(SaveDurability, AnUpdateCutAtAnyOffsetOpensAsTheRevisionBefore) {
  SaveFirstStroke();
  ASSERT_NO_FATAL_FAILURE(SaveStroke(path_, 300));
  const std::string both = ReadFile(path_);
  const size_t update = both.size() - saved_.size();
  const std::string torn = dir_.File("torn.pdf");
  for (size_t cut = 0; cut < update; ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " of " + std::to_string(update));
    WriteFile(torn, both.substr(0, saved_.size() + cut));
    OpenDoc doc(torn);
    ASSERT_TRUE(doc.ok);
    // Every cut keeps the first save; only a cut inside the last few bytes
    // (after the update's cross-reference offset) may keep the second.
    ITovPage* page = doc->LoadPage(0);
    ASSERT_NE(page, nullptr);
    const int32_t inks = page->GetAnnotManager()->GetAll(nullptr, 0);
    page->Release();
    ASSERT_GE(inks, 1);
    ASSERT_LE(inks, 2);
    // Saving the next stroke (every 7th cut: the saving path is the same
    // for neighbouring cuts) gives a file that opens without repair.
    if (cut % 7 != 0 && cut + 1 != update) continue;
    ASSERT_TRUE(AddStroke(doc.doc, 400));
    ASSERT_EQ(doc->Save(nullptr), 1);
    const Reading after = ReadBack(torn);
    ASSERT_TRUE(after.opened);
    EXPECT_FALSE(after.repaired);
    EXPECT_EQ(after.inks, inks + 1);
    if (cut % 97 == 0) {
      EXPECT_TRUE(QpdfChecks(torn));
    }
  }
}

// A page operation is saved like a stroke: a write failing after any byte
// of its update leaves the file as the last save left it, the retry writes
// it whole, and the update cut at any offset opens as the revision before
// (the stroke kept) or, at its last bytes, with the new page.
TEST_P(SaveDurability, APageOperationFailingOrCutAtAnyByteLosesOnlyItself) {
  SaveFirstStroke();
  const TovPageTemplate ruled = {TOV_PAGE_RULED, 24.0f, 0.0f, 0.0f};
  auto insertAndSave = [&](const std::string& path, int64_t limit) {
    OpenDoc doc(path);
    if (!doc.ok) return -1;
    ITovPageEditor* editor = tov::pages::PageEditorOf(doc.doc);
    if (editor == nullptr) return -1;
    int32_t result = editor->InsertPage(0, &ruled);
    doc->SetSaveSizeLimitForTesting(limit);
    if (result == TOV_DONE) result = doc->Save(nullptr);
    editor->Release();
    return result;
  };
  const std::string measure = dir_.File("measure.pdf");
  WriteFile(measure, saved_);
  ASSERT_EQ(insertAndSave(measure, -1), 1);
  const std::string both = ReadFile(measure);
  const size_t update = both.size() - saved_.size();
  ASSERT_GT(update, 100u);

  {
    OpenDoc doc(path_);
    ASSERT_TRUE(doc.ok);
    ITovPageEditor* editor = tov::pages::PageEditorOf(doc.doc);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->InsertPage(0, &ruled), TOV_DONE);
    for (size_t n = 0; n < update; ++n) {
      doc->SetSaveSizeLimitForTesting(static_cast<int64_t>(n));
      ASSERT_EQ(doc->Save(nullptr), 0) << "limit " << n;
      ASSERT_EQ(ReadFile(path_), saved_) << "limit " << n;
    }
    doc->SetSaveSizeLimitForTesting(-1);
    ASSERT_EQ(doc->Save(nullptr), 1);
    editor->Release();
  }
  const Reading after = ReadBack(path_);
  EXPECT_TRUE(after.opened);
  EXPECT_FALSE(after.repaired);
  EXPECT_EQ(after.pages, 2);
  EXPECT_EQ(after.inks, 1);
  EXPECT_TRUE(QpdfChecks(path_));

  const std::string torn = dir_.File("torn.pdf");
  for (size_t cut = 0; cut < update; ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " of " + std::to_string(update));
    WriteFile(torn, both.substr(0, saved_.size() + cut));
    int32_t pages = 0;
    {
      OpenDoc doc(torn);
      ASSERT_TRUE(doc.ok);
      pages = doc->GetPageCount();
      ASSERT_GE(pages, 1);
      ASSERT_LE(pages, 2);
      ITovPage* page = doc->LoadPage(0);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->GetAnnotManager()->GetAll(nullptr, 0), 1);
      page->Release();
    }
    if (cut % 7 != 0 && cut + 1 != update) continue;
    // The next operation on the torn file saves cleanly.
    ASSERT_EQ(insertAndSave(torn, -1), 1);
    const Reading again = ReadBack(torn);
    ASSERT_TRUE(again.opened);
    EXPECT_FALSE(again.repaired);
    EXPECT_EQ(again.pages, pages + 1);
  }
}

// The first save of a repaired file appends the whole document: failing
// after any byte of it leaves the file as it was, and the retry appends a
// complete section that readers take without repair.
TEST(SaveDurabilityWhole, AWholeWriteFailingAfterAnyByteLeavesTheFile) {
  QuietModuleEngine();
  TempDir dir;
  const std::string path = dir.File("repaired.pdf");
  const std::string original = RepairedFixture();
  WriteFile(path, original);
  const std::string measure = dir.File("measure.pdf");
  WriteFile(measure, original);
  ASSERT_NO_FATAL_FAILURE(SaveStroke(measure, 100));
  const size_t whole = ReadFile(measure).size() - original.size();
  ASSERT_GT(whole, original.size() / 2);
  OpenDoc doc(path);
  ASSERT_TRUE(doc.ok);
  ASSERT_TRUE(AddStroke(doc.doc, 100));
  for (size_t n = 0; n < whole; ++n) {
    doc->SetSaveSizeLimitForTesting(static_cast<int64_t>(n));
    ASSERT_EQ(doc->Save(nullptr), 0) << "limit " << n;
    ASSERT_EQ(ReadFile(path), original) << "limit " << n;
  }
  doc->SetSaveSizeLimitForTesting(-1);
  ASSERT_EQ(doc->Save(nullptr), 1);
  const Reading after = ReadBack(path);
  EXPECT_FALSE(after.repaired);
  EXPECT_EQ(after.inks, 1);
  EXPECT_TRUE(QpdfChecks(path));
}

// The whole write cut short: the file is the damaged original followed by a
// torn section. It opens as the original did (repaired), and the next save
// appends a complete section again.
TEST(SaveDurabilityWhole, AWholeWriteCutAtAnyOffsetLosesOnlyThatSave) {
  QuietModuleEngine();
  TempDir dir;
  const std::string path = dir.File("repaired.pdf");
  const std::string original = RepairedFixture();
  WriteFile(path, original);
  ASSERT_NO_FATAL_FAILURE(SaveStroke(path, 100));
  const std::string saved = ReadFile(path);
  const size_t whole = saved.size() - original.size();
  const std::string torn = dir.File("torn.pdf");
  // Every 5th offset: each reopening repairs the whole file.
  for (size_t cut = 0; cut < whole; cut += 5) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " of " + std::to_string(whole));
    WriteFile(torn, saved.substr(0, original.size() + cut));
    OpenDoc doc(torn);
    ASSERT_TRUE(doc.ok);
    ASSERT_TRUE(AddStroke(doc.doc, 300));
    ASSERT_EQ(doc->Save(nullptr), 1);
    const Reading after = ReadBack(torn);
    ASSERT_TRUE(after.opened);
    EXPECT_FALSE(after.repaired);
    // The cut save's stroke may survive in the torn section's objects,
    // which the repair reads; the new one is always there.
    EXPECT_GE(after.inks, 1);
    EXPECT_LE(after.inks, 2);
    if (cut % 125 == 0) {
      EXPECT_TRUE(QpdfChecks(torn));
    }
  }
}

// Adds a stroke to a repaired file with MuPDF's own incremental writer, the
// repair mark cleared (as saves before this module's whole write did): an
// update of the changed objects, /Prev 0. True when it was written.
bool AppendUpdateChainedToTheBrokenTable(const std::string& path) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  pdf_annot* annot = nullptr;
  bool ok = false;
  fz_var(doc);
  fz_var(page);
  fz_var(annot);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path.c_str());
    page = pdf_load_page(ctx, doc, 0);
    annot = pdf_create_annot(ctx, page, PDF_ANNOT_INK);
    fz_point stroke[3] = {{100, 100}, {150, 130}, {200, 120}};
    pdf_add_annot_ink_list(ctx, annot, 3, stroke);
    pdf_update_annot(ctx, annot);
    doc->repair_attempted = 0;
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 1;
    pdf_save_document(ctx, doc, path.c_str(), &options);
    ok = true;
  }
  fz_always(ctx) {
    pdf_drop_annot(ctx, annot);
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {}
  fz_drop_context(ctx);
  return ok;
}

// A damaged file whose last update is complete (as saves before this module
// wrote them: an update of the changed objects chained to the broken
// table): no revision reads cleanly and none is torn, so the document is
// the whole file, repaired, with that update's stroke; the next save
// appends the whole document, which then reads cleanly.
TEST(SaveDurabilityWhole, ADamagedFileKeepsItsCompleteLastUpdate) {
  QuietModuleEngine();
  TempDir dir;
  const std::string path = dir.File("chained.pdf");
  WriteFile(path, RepairedFixture());
  ASSERT_TRUE(AppendUpdateChainedToTheBrokenTable(path));
  ASSERT_TRUE(ReadBack(path).repaired);
  OpenDoc doc(path);
  ASSERT_TRUE(doc.ok);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetAnnotManager()->GetAll(nullptr, 0), 1);
  page->Release();
  ASSERT_TRUE(AddStroke(doc.doc, 300));
  ASSERT_EQ(doc->Save(nullptr), 1);
  const Reading after = ReadBack(path);
  EXPECT_FALSE(after.repaired);
  EXPECT_EQ(after.inks, 2);
  EXPECT_TRUE(QpdfChecks(path));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Every page operation, failed and cut short
// ---------------------------------------------------------------------------

// Three pages, One, Two and Three, with a stroke saved on the first.
std::string ThreePages(const TempDir& dir) {
  tovtest::DocSpec spec;
  for (const char* word : {"One", "Two", "Three"}) {
    tovtest::PageSpec p;
    p.content = tovtest::TextLine(72, 100, 792, 14, word);
    spec.pages.push_back(p);
  }
  const std::string path = dir.File("three.pdf");
  WriteFile(path, tovtest::MakePdf(spec));
  SaveStroke(path, 100);
  return ReadFile(path);
}

// The page count and the first page's text, as the module opens the file.
struct Order {
  int pages = -1;
  std::string first;
  bool operator==(const Order& o) const { return pages == o.pages && first == o.first; }
};

Order OrderOf(const std::string& path) {
  Order order;
  OpenDoc doc(path);
  if (!doc.ok) return order;
  order.pages = doc->GetPageCount();
  ITovPage* page = doc->LoadPage(0);
  if (page == nullptr) return order;
  const StextRect all{0, 612, 0, 792};
  tovchar_t text[64] = {0};
  page->CopySelectionText(&all, text, 64);
  order.first = tovtest::U8(text);
  page->Release();
  return order;
}

struct Operation {
  const char* name;
  std::function<int32_t(ITovPageEditor*)> run;
  Order after;
};

void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

const Operation kOperations[] = {
    {"DeleteFirst", [](ITovPageEditor* e) { return e->DeletePage(0); }, {2, "Two"}},
    {"DeleteLast", [](ITovPageEditor* e) { return e->DeletePage(2); }, {2, "One"}},
    {"MoveForward", [](ITovPageEditor* e) { return e->MovePage(0, 2); }, {3, "Two"}},
    {"MoveBack", [](ITovPageEditor* e) { return e->MovePage(2, 0); }, {3, "Three"}},
    {"DuplicateWithNotes", [](ITovPageEditor* e) { return e->DuplicatePage(0, TOV_DUPLICATE_ANNOTATIONS); },
     {4, "One"}},
};

// The byte counts tried across an update of n bytes: every byte of its
// first and last 24, and every 7th between (the insert above is tried at
// every byte; these take the same code path with other objects).
std::vector<size_t> Sampled(size_t n) {
  std::vector<size_t> out;
  for (size_t i = 0; i < n; ++i)
    if (i < 24 || i + 24 >= n || i % 7 == 0) out.push_back(i);
  return out;
}

class PageOperationDurability : public ::testing::TestWithParam<Operation> {
 protected:
  void SetUp() override { QuietModuleEngine(); }
};

TEST_P(PageOperationDurability, FailingOrCutAnywhereLosesOnlyTheOperation) {
  const Operation& op = GetParam();
  TempDir dir;
  const std::string saved = ThreePages(dir);
  const Order before{3, "One"};
  auto operateAndSave = [&](const std::string& path) {
    OpenDoc doc(path);
    ITovPageEditor* editor = doc.ok ? tov::pages::PageEditorOf(doc.doc) : nullptr;
    if (editor == nullptr) return -1;
    int32_t result = op.run(editor);
    if (result == TOV_DONE) result = doc->Save(nullptr);
    editor->Release();
    return result;
  };
  const std::string measure = dir.File("measure.pdf");
  WriteFile(measure, saved);
  ASSERT_EQ(operateAndSave(measure), 1);
  const std::string both = ReadFile(measure);
  ASSERT_GT(both.size(), saved.size());
  const size_t update = both.size() - saved.size();
  ASSERT_EQ(OrderOf(measure), op.after);

  // Writes that fail after n bytes leave the file as it was; then it saves.
  const std::string path = dir.File("book.pdf");
  WriteFile(path, saved);
  {
    OpenDoc doc(path);
    ASSERT_TRUE(doc.ok);
    ITovPageEditor* editor = tov::pages::PageEditorOf(doc.doc);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(op.run(editor), TOV_DONE);
    for (size_t n : Sampled(update)) {
      doc->SetSaveSizeLimitForTesting(static_cast<int64_t>(n));
      ASSERT_EQ(doc->Save(nullptr), 0) << "limit " << n;
      ASSERT_EQ(ReadFile(path), saved) << "limit " << n;
    }
    doc->SetSaveSizeLimitForTesting(-1);
    ASSERT_EQ(doc->Save(nullptr), 1);
    editor->Release();
  }
  EXPECT_EQ(OrderOf(path), op.after);
  EXPECT_EQ(ReadBack(path).inks, op.after.first == "One" ? 1 : 0);
  EXPECT_TRUE(QpdfChecks(path));

  // An update cut anywhere opens as the book before it (or, at its last
  // bytes, after it), never as anything else; and the next save is clean.
  const std::string torn = dir.File("torn.pdf");
  for (size_t cut : Sampled(update)) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " of " + std::to_string(update));
    WriteFile(torn, both.substr(0, saved.size() + cut));
    const Order order = OrderOf(torn);
    EXPECT_TRUE(order == before || order == op.after) << order.pages << " " << order.first;
    if (cut % 5 != 0) continue;
    SaveStroke(torn, 300);
    const Reading again = ReadBack(torn);
    ASSERT_TRUE(again.opened);
    EXPECT_FALSE(again.repaired);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, PageOperationDurability, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

}  // namespace
