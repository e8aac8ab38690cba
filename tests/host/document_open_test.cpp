// SPDX-License-Identifier: AGPL-3.0-or-later
// Opening documents through the host interface.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"

using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

namespace {

// Writes PDFs into a temporary folder, opens them through the module's OpenDocument and checks the
// status code, the out pointer and what the opened document answers. SetUp prepares a twelve-page
// file for each test, and Open converts a path to UTF-16 before forwarding it. A successful open
// hands over one reference, which the test gives back with Release. The page count callback
// reports through the global gLog, which has to be reset before a call is recorded. The page tree
// test also asks the external qpdf tool, so that the expected count does not rest on the engine
// alone.
class DocumentOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = TovGetModule();
    // A fatal failure in SetUp keeps gtest from running the test body, which would otherwise call
    // through a null module_.
    ASSERT_NE(module_, nullptr);
    tovtest::DocSpec spec;
    // Later tests compare against this 12 and against the title below, so a change here has to be
    // made there too.
    for (int i = 0; i < 12; ++i) spec.pages.push_back(tovtest::PageSpec());
    spec.info = {{"Title", "Twelve pages"}, {"Author", "A. Tester"}};
    valid_ = dir_.File("twelve.pdf");
    WriteFile(valid_, tovtest::MakePdf(spec));
  }

  int32_t Open(const std::string& path, ITovDocument** out) {
    return module_->OpenDocument(U16(path).c_str(), out);
  }

  ITovModule* module_ = nullptr;
  TempDir dir_;
  std::string valid_;
};

TEST_F(DocumentOpen, ArgumentErrors) {
  ITovDocument* doc = nullptr;
  EXPECT_EQ(module_->OpenDocument(nullptr, &doc), TOV_E_INVALIDARG);
  EXPECT_EQ(module_->OpenDocument(u"", &doc), TOV_E_INVALIDARG);
  EXPECT_EQ(module_->OpenDocument(U16(valid_).c_str(), nullptr), TOV_E_INVALIDARG);
  // Also covers the refused calls above that did receive &doc: none of them may store a pointer.
  EXPECT_EQ(doc, nullptr);
}

TEST_F(DocumentOpen, RefusedPathsAndFilesLeaveOutUntouched) {
  const std::string pdf = tovtest::MakeBlankPdf(1);
  // Every one of these names a file holding a valid PDF, but the name is refused.
  const char* names[] = {"upper.PDF", "backup.pdf.bak", "longer.pdfx", "nodot"};
  for (const char* name : names) WriteFile(dir_.File(name), pdf);
  std::vector<std::string> paths;
  for (const char* name : names) paths.push_back(dir_.File(name));
  // A "." only in a folder name.
  const std::string dotted = dir_.File("folder.pdf");
  // The last dot of this path lies in the folder's name, so an extension search over the whole
  // string would wrongly find ".pdf/file" instead of no extension.
  std::filesystem::create_directory(dotted);
  WriteFile(dotted + "/file", pdf);
  paths.push_back(dotted + "/file");
  // The name is acceptable here, but no file is written for it.
  paths.push_back(dir_.File("missing.pdf"));
  // A user password.
  WriteFile(dir_.File("locked.pdf"), tovtest::EncryptPdf(pdf, "secret"));
  paths.push_back(dir_.File("locked.pdf"));
  // An empty page tree.
  tovtest::DocSpec empty;
  empty.emptyPageTree = true;
  WriteFile(dir_.File("empty.pdf"), tovtest::MakePdf(empty));
  paths.push_back(dir_.File("empty.pdf"));
  // Not a PDF at all, though named like one.
  WriteFile(dir_.File("garbage.pdf"), "this is not a pdf");
  paths.push_back(dir_.File("garbage.pdf"));

  for (const std::string& path : paths) {
    // The marker is not null, so a failing open that stored nullptr would be noticed as well. It
    // is only compared, never dereferenced.
    ITovDocument* sentinel = reinterpret_cast<ITovDocument*>(0x5);
    ITovDocument* doc = sentinel;
    EXPECT_EQ(Open(path, &doc), TOV_FAILED) << path;
    EXPECT_EQ(doc, sentinel) << path;
  }
}

TEST_F(DocumentOpen, ValidFileOpensWithOneReference) {
  ITovDocument* doc = nullptr;
  ASSERT_EQ(Open(valid_, &doc), TOV_OK);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPageCount(), 12);
  EXPECT_EQ(std::u16string(doc->GetClassName()), u"CpdfDocument");
  // Both calls return the new count, so 2 proves that the open left exactly one reference. The
  // final Release returns 0, and doc must not be used after it.
  EXPECT_EQ(doc->AddRef(), 2);
  EXPECT_EQ(doc->Release(), 1);
  EXPECT_EQ(doc->Release(), 0);
}

TEST_F(DocumentOpen, RepairedFileOpens) {
  tovtest::DocSpec spec;
  spec.pages.resize(2);
  spec.brokenXref = true;
  WriteFile(dir_.File("broken.pdf"), tovtest::MakePdf(spec));
  ITovDocument* doc = nullptr;
  ASSERT_EQ(Open(dir_.File("broken.pdf"), &doc), TOV_OK);
  // Success alone is not enough: both pages must still be found despite the broken table.
  EXPECT_EQ(doc->GetPageCount(), 2);
  doc->Release();
}

// Keeps the arguments of the latest call while calls adds up, so a second call with the same
// values would still show.
struct CallbackLog {
  int calls = 0;
  int32_t first = 0, count = 0;
  intptr_t a = 0, b = 0;
};
CallbackLog gLog;

void TOVPDF_CALL RecordCount(int32_t first, int32_t count, intptr_t a, intptr_t b) {
  ++gLog.calls;
  gLog.first = first;
  gLog.count = count;
  gLog.a = a;
  gLog.b = b;
}

TEST_F(DocumentOpen, RequestPageCountCallsBackOnceBeforeReturning) {
  ITovDocument* doc = nullptr;
  ASSERT_EQ(Open(valid_, &doc), TOV_OK);
  // Clears what an earlier recording may have left, so calls counts from 0.
  gLog = CallbackLog();
  // A negative value and the largest intptr_t show that both arguments pass through with their
  // sign and full width. The log is read without any wait, so the callback must already have run.
  EXPECT_EQ(doc->RequestPageCount(RecordCount, -7, INTPTR_MAX), 1);
  EXPECT_EQ(gLog.calls, 1);
  EXPECT_EQ(gLog.first, -1);
  EXPECT_EQ(gLog.count, 12);
  EXPECT_EQ(gLog.a, -7);
  EXPECT_EQ(gLog.b, INTPTR_MAX);
  // A null callback is accepted and gives the same result, 1.
  EXPECT_EQ(doc->RequestPageCount(nullptr, 0, 0), 1);
  doc->Release();
}

TEST_F(DocumentOpen, Metadata) {
  ITovDocument* doc = nullptr;
  ASSERT_EQ(Open(valid_, &doc), TOV_OK);
  char buf[64];
  // The fill leaves no terminator in the buffer, so the string comparison below holds only if the
  // call writes its own.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_GT(doc->GetMetadata("format", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "PDF 1.7");
  EXPECT_GT(doc->GetMetadata("info:Title", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Twelve pages");
  // An unknown key leaves the cleared buffer empty.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(doc->GetMetadata("info:NoSuchKey", buf, sizeof buf), -1);
  EXPECT_EQ(buf[0], 0);
  // A null buffer gets nothing written, whatever the size says.
  EXPECT_GT(doc->GetMetadata("format", nullptr, 64), 0);
  // A size of 0 or below writes nothing.
  std::memset(buf, 'x', sizeof buf);
  doc->GetMetadata("format", buf, 0);
  doc->GetMetadata("format", buf, -5);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(doc->GetMetadata(nullptr, buf, sizeof buf), -1);
  doc->Release();
}

TEST_F(DocumentOpen, ReservedSlotsAndRetainPage) {
  ITovDocument* doc = nullptr;
  ASSERT_EQ(Open(valid_, &doc), TOV_OK);
  EXPECT_EQ(doc->Reserved8(), 0);
  doc->Reserved18();
  doc->Reserved19();
  // The document must still answer normally after the reserved calls.
  EXPECT_EQ(doc->GetPageCount(), 12);
  EXPECT_EQ(doc->RetainPage(nullptr), nullptr);
  EXPECT_EQ(doc->LoadRelativePage(nullptr, 0), nullptr);
  EXPECT_EQ(doc->LoadPageAt(nullptr), nullptr);
  doc->Release();
}

// The pages that qpdf finds in the file's page tree (it walks the tree and
// lists every page, whatever the root's /Count says); -1 when qpdf fails.
int QpdfPageCount(const std::string& path) {
  // The quotes keep the path one shell word, as file names such as "one page.pdf" contain spaces.
  FILE* pipe = popen(("qpdf --json --json-key=pages '" + path + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  pclose(pipe);
  // With exceptions turned off, empty or malformed output gives a discarded value, which is not an
  // object, so the function returns -1. The exit status is not consulted; the output alone
  // decides.
  const nlohmann::json json = nlohmann::json::parse(out, nullptr, false);
  if (!json.is_object() || !json.contains("pages")) return -1;
  return static_cast<int>(json["pages"].size());
}

TEST_F(DocumentOpen, APageCountThatTheTreeDoesNotHoldIsNotTaken) {
  // One page or two, under a root (and a node) whose /Count claims far more.
  const std::string page = "<< /Type /Page /MediaBox [0 0 300 200] >>";
  tovtest::PdfBuilder one;
  // The references are written by hand and rely on the order of the Add calls: catalog 1, root 2,
  // page 3.
  const int oneCatalog = one.Add("<< /Type /Catalog /Pages 2 0 R >>");
  // This count does not fit in 32 bits, whereas the 2147483647 below is the largest signed 32-bit
  // value.
  one.Add("<< /Type /Pages /Kids [3 0 R] /Count 9999999999 >>");
  one.Add(page);
  tovtest::PdfBuilder nested;
  const int nestedCatalog = nested.Add("<< /Type /Catalog /Pages 2 0 R >>");
  // Kid 3 is a node that leads to page 5 and kid 4 is itself a page, so the two pages sit at
  // different depths.
  nested.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2147483647 >>");
  nested.Add("<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
  nested.Add(page);
  nested.Add(page);
  const struct {
    const char* name;
    std::string bytes;
    int pages;
  } cases[] = {
      {"one page", one.Build(oneCatalog), 1},
      {"two pages", nested.Build(nestedCatalog), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(std::string(c.name) + ".pdf");
    WriteFile(path, c.bytes);
    // Confirms the fixture first, so a badly built file is not mistaken for an engine error.
    EXPECT_EQ(QpdfPageCount(path), c.pages);
    const auto start = std::chrono::steady_clock::now();
    ITovDocument* doc = nullptr;
    ASSERT_EQ(Open(path, &doc), TOV_OK);
    EXPECT_EQ(doc->GetPageCount(), c.pages);
    // The limit covers opening and counting together, leaving little room for work that grows with
    // the claimed count.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    for (int i = 0; i < c.pages; ++i) {
      ITovPage* loaded = doc->LoadPage(i);
      EXPECT_NE(loaded, nullptr) << i;
      if (loaded != nullptr) loaded->Release();
    }
    // Indexes start at 0, so this one is just past the last page.
    EXPECT_EQ(doc->LoadPage(c.pages), nullptr);
    doc->Release();
  }

  // A root that counts pages but lists none is an empty page tree.
  tovtest::PdfBuilder none;
  const int noneCatalog = none.Add("<< /Type /Catalog /Pages 2 0 R >>");
  none.Add("<< /Type /Pages /Kids [] /Count 9999999999 >>");
  WriteFile(dir_.File("none.pdf"), none.Build(noneCatalog));
  ITovDocument* doc = nullptr;
  EXPECT_EQ(Open(dir_.File("none.pdf"), &doc), TOV_FAILED);
  EXPECT_EQ(doc, nullptr);
}

TEST_F(DocumentOpen, ClosingWithoutExportIsImmediate) {
  ITovDocument* doc = nullptr;
  ASSERT_EQ(Open(valid_, &doc), TOV_OK);
  // The clock starts after the open, so the limit applies to Release alone.
  const auto start = std::chrono::steady_clock::now();
  doc->Release();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(100));
}

}  // namespace
