// SPDX-License-Identifier: AGPL-3.0-or-later
// Opening through the reader extension: passwords for every standard
// security handler (fixtures encrypted by qpdf), and a result for each way an
// open fails; and the extension's refusal of objects the module did not make.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/foreign_document.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

using tovtest::U16;

std::string PlainPdf() {
  tovtest::DocSpec spec;
  spec.pages.resize(2);
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 12, "Secret chapter one");
  spec.pages[1].content = tovtest::TextLine(72, 100, 792, 12, "Page two");
  return tovtest::MakePdf(spec);
}

// Encrypts in with qpdf; `how` is qpdf's key length and options.
std::string Encrypt(const tovtest::TempDir& dir, const std::string& name, const std::string& user,
                    const std::string& owner, const std::string& how) {
  const std::string in = dir.File("plain.pdf");
  if (!tovtest::FileExists(in)) tovtest::WriteFile(in, PlainPdf());
  const std::string out = dir.File(name);
  std::string command = "qpdf --allow-weak-crypto --encrypt " + tovtest::ShellQuote(user) + " " +
                        tovtest::ShellQuote(owner) + " " + how + " -- " + tovtest::ShellQuote(in) + " " +
                        tovtest::ShellQuote(out);
  int status = 0;
  tovtest::RunCapture(command, &status);
  // The command held the passwords: wiped, so that the memory test below
  // finds only what the module may have left.
  explicit_bzero(&command[0], command.size());
  EXPECT_EQ(status, 0) << name;
  return out;
}

std::u16string FirstPageText(ITovReader* reader, ITovDocument* doc) {
  ITovPage* page = doc->LoadPage(0);
  if (page == nullptr) return u"<no page>";
  ITovPageReader* pr = reader->GetPageReader(page);
  ITovText* text = pr->LoadText();
  std::u16string out = text != nullptr ? std::u16string(text->GetChars()) : u"<no text>";
  if (text != nullptr) text->Release();
  pr->Release();
  page->Release();
  return out;
}

struct Handler {
  const char* name;
  const char* qpdf;     // key length and options
  const char* method;   // what the engine's "encryption" metadata says
};
const Handler kHandlers[] = {
    {"rc4-40", "40", "RC4"},
    {"rc4-128", "128 --use-aes=n", "RC4"},
    {"aes-128", "128 --use-aes=y", "AES"},
    {"aes-256", "256", "AES"},
};

TEST(ReaderOpen, EveryHandlerWithUserOwnerWrongAndMissingPasswords) {
  tovtest::TempDir dir;
  ITovReader* reader = TovGetReader();
  ASSERT_NE(reader, nullptr);
  struct Case {
    const char16_t* password;  // null: none
    int32_t result;
  };
  const Case kCases[] = {
      {u"user-pw", TOV_OK},   {u"owner-pw", TOV_OK}, {u"wrong", TOV_E_WRONG_PASSWORD},
      {nullptr, TOV_E_NEEDS_PASSWORD}, {u"", TOV_E_NEEDS_PASSWORD},
      {u"user-p", TOV_E_WRONG_PASSWORD},  // a prefix is not the password
  };
  for (const Handler& h : kHandlers) {
    const std::string path = Encrypt(dir, std::string(h.name) + ".pdf", "user-pw", "owner-pw", h.qpdf);
    // The core open still refuses every one of them.
    ITovDocument* refused = reinterpret_cast<ITovDocument*>(0x1);
    EXPECT_EQ(TovGetModule()->OpenDocument(U16(path).c_str(), &refused), TOV_FAILED) << h.name;
    EXPECT_EQ(refused, reinterpret_cast<ITovDocument*>(0x1));
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(h.name) + " password " +
                   (c.password == nullptr ? "(none)" : tovtest::U8(reinterpret_cast<const tovchar_t*>(c.password))));
      ITovDocument* doc = nullptr;
      const int32_t rc = reader->OpenDocument(U16(path).c_str(), reinterpret_cast<const tovchar_t*>(c.password), &doc);
      EXPECT_EQ(rc, c.result);
      if (rc != TOV_OK) {
        EXPECT_EQ(doc, nullptr);
        continue;
      }
      ASSERT_NE(doc, nullptr);
      EXPECT_EQ(doc->GetPageCount(), 2);
      char method[64];
      doc->GetMetadata("encryption", method, sizeof method);
      EXPECT_NE(std::string(method).find(h.method), std::string::npos) << method;
      EXPECT_EQ(FirstPageText(reader, doc), u"Secret chapter one\n\n");
      doc->Release();
    }
  }
}

TEST(ReaderOpen, EmptyUserPasswordOpensWithoutOneAndTakesTheOwnerPassword) {
  tovtest::TempDir dir;
  ITovReader* reader = TovGetReader();
  for (const Handler& h : kHandlers) {
    SCOPED_TRACE(h.name);
    const std::string path = Encrypt(dir, std::string(h.name) + "-open.pdf", "", "owner-pw", h.qpdf);
    for (const char16_t* password : {static_cast<const char16_t*>(nullptr), u"", u"owner-pw", u"anything"}) {
      ITovDocument* doc = nullptr;
      ASSERT_EQ(reader->OpenDocument(U16(path).c_str(), reinterpret_cast<const tovchar_t*>(password), &doc), TOV_OK);
      // A wrong password that was tried must not leave the engine without its keys.
      EXPECT_EQ(FirstPageText(reader, doc), u"Secret chapter one\n\n");
      doc->Release();
    }
    // Such a file opens through the core too.
    ITovDocument* core = nullptr;
    ASSERT_EQ(TovGetModule()->OpenDocument(U16(path).c_str(), &core), TOV_OK);
    core->Release();
  }
}

// Without a password the reader's open is the module's open with reasons:
// the same result for every file, but for the names: the reader opens a PDF
// under any name (it once refused X.PDF as the module does).
TEST(ReaderOpen, ResultsAreThoseOfTheModulesOpen) {
  tovtest::TempDir dir;
  ITovReader* reader = TovGetReader();
  tovtest::WriteFile(dir.File("good.pdf"), PlainPdf());
  tovtest::WriteFile(dir.File("damaged.pdf"), "%PDF-1.7\nthis is not a PDF at all\n");
  tovtest::WriteFile(dir.File("text.pdf"), "plain text that is not a PDF");
  tovtest::DocSpec empty;
  empty.emptyPageTree = true;
  tovtest::WriteFile(dir.File("empty.pdf"), tovtest::MakePdf(empty));
  mkdir(dir.File("folder.pdf").c_str(), 0755);
  tovtest::WriteFile(dir.File("upper.PDF"), PlainPdf());
  tovtest::WriteFile(dir.File("scan"), PlainPdf());
  tovtest::WriteFile(dir.File("odd.png"), PlainPdf());
  tovtest::WriteFile(dir.File("junk-first"), std::string(600, 'x') + PlainPdf());
  tovtest::WriteFile(dir.File("junk-far"), std::string(1100, 'x') + PlainPdf());
  tovtest::WriteFile(dir.File("notes.txt"), "plain text that is not a PDF");
  const std::string locked = Encrypt(dir, "locked.pdf", "u", "o", "256");

  struct Case {
    std::string name;
    int32_t result;
    int32_t module = 1;  // the module's result where it differs (1: the same)
  };
  const std::vector<Case> kCases = {
      {"good.pdf", TOV_OK},
      {"missing.pdf", TOV_E_OPEN_FAILED},
      {"folder.pdf", TOV_E_OPEN_FAILED},
      {"damaged.pdf", TOV_E_OPEN_FAILED},
      {"text.pdf", TOV_E_OPEN_FAILED},
      {"empty.pdf", TOV_E_NO_PAGES},
      {"upper.PDF", TOV_OK, TOV_E_OPEN_FAILED},
      {"scan", TOV_OK, TOV_E_OPEN_FAILED},
      {"odd.png", TOV_OK, TOV_E_OPEN_FAILED},
      {"junk-first", TOV_OK, TOV_E_OPEN_FAILED},
      {"junk-far", TOV_E_OPEN_FAILED},
      {"notes.txt", TOV_E_OPEN_FAILED},
      {"no-extension", TOV_E_OPEN_FAILED},
      {"locked.pdf", TOV_E_NEEDS_PASSWORD},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = U16(dir.File(c.name));
    ITovDocument* doc = nullptr;
    EXPECT_EQ(reader->OpenDocument(path.c_str(), nullptr, &doc), c.result);
    if (doc != nullptr) {
      EXPECT_EQ(doc->GetPageCount(), 2);
      doc->Release();
    }
    doc = nullptr;
    EXPECT_EQ(TovOpenDocumentWithReason(path.c_str(), &doc), c.module == 1 ? c.result : c.module);
    if (doc != nullptr) doc->Release();
    // A password changes nothing for a file that cannot be opened at all.
    doc = nullptr;
    if (c.result != TOV_OK && c.result != TOV_E_NEEDS_PASSWORD) {
      EXPECT_EQ(reader->OpenDocument(path.c_str(), reinterpret_cast<const tovchar_t*>(u"pw"), &doc), c.result);
    }
  }
  ITovDocument* doc = reinterpret_cast<ITovDocument*>(0x1);
  EXPECT_EQ(reader->OpenDocument(nullptr, nullptr, &doc), TOV_E_INVALIDARG);
  EXPECT_EQ(reader->OpenDocument(U16("").c_str(), nullptr, &doc), TOV_E_INVALIDARG);
  EXPECT_EQ(reader->OpenDocument(U16(dir.File("good.pdf")).c_str(), nullptr, nullptr), TOV_E_INVALIDARG);
  EXPECT_EQ(doc, reinterpret_cast<ITovDocument*>(0x1));
}

// The bytes of the password anywhere in the process's writable memory (not
// called in sanitized builds, whose shadow memory cannot be scanned).
[[maybe_unused]] int CountInWritableMemory(const std::string& needle) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  int found = 0;
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0;
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %7s", &start, &end, perms) != 3) continue;
    if (perms[0] != 'r' || perms[1] != 'w') continue;
    if (line.find("[vvar]") != std::string::npos) continue;
    const char* p = reinterpret_cast<const char*>(start);
    const size_t n = end - start;
    for (const char* at = static_cast<const char*>(memmem(p, n, needle.data(), needle.size()));
         at != nullptr;
         at = static_cast<const char*>(memmem(at + 1, n - static_cast<size_t>(at + 1 - p), needle.data(), needle.size())))
      ++found;
  }
  return found;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVPDF_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOVPDF_SANITIZED 1
#endif
#endif

TEST(ReaderOpen, KeepsNoCopyOfThePassword) {
#if defined(TOVPDF_SANITIZED)
  GTEST_SKIP() << "the sanitizers' shadow memory cannot be scanned";
#else
  tovtest::TempDir dir;
  ITovReader* reader = TovGetReader();
  // The password is built from parts at run time, so that no whole copy of
  // it sits in the program's data; the host passes it as UTF-16.
  const std::u16string password = std::u16string(u"Zq7-pass") + u"-w0rd-Kx-long-enough-to-outlast-a-free";
  std::string utf8 = "Zq7-pass";
  utf8 += "-w0rd-Kx-long-enough-to-outlast-a-free";
  // What a freed block keeps: the allocator writes its links over the start.
  const std::string tail = utf8.substr(utf8.size() - 24);
  const std::string path = dir.File("aes.pdf");
  const std::string rc4 = dir.File("rc4.pdf");
  // The fixtures are made in a child process, which ends with every copy of
  // the password that making them took.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string owner = tovtest::U8(reinterpret_cast<const tovchar_t*>(password.c_str()));
    Encrypt(dir, "aes.pdf", "xx", owner, "256");
    Encrypt(dir, "rc4.pdf", "yy", owner, "128 --use-aes=n");
    _exit(tovtest::FileExists(path) && tovtest::FileExists(rc4) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const int own = CountInWritableMemory(tail);  // the test's own: utf8 and tail
  ASSERT_EQ(own, 2);
  for (const std::string& file : {path, rc4}) {
    ITovDocument* doc = nullptr;
    const std::u16string wide = U16(file);
    const int32_t rc = reader->OpenDocument(wide.c_str(), reinterpret_cast<const tovchar_t*>(password.c_str()), &doc);
    // At once, before later work reuses what the open freed or left on the
    // stack: only the test's own UTF-8 copy, none that the module made.
    const int copies = CountInWritableMemory(tail);
    ASSERT_EQ(rc, TOV_OK);
    EXPECT_EQ(copies, own) << file;
    EXPECT_EQ(FirstPageText(reader, doc), u"Secret chapter one\n\n");
    doc->Release();
  }
#endif
}

// A host's own object that implements ITovDocument and says it is the
// module's class.
struct HostDocument : tovtest::ForeignDocument {
  int32_t Release() override { return 1; }
  bool IsClass(const tovchar_t*) override { return true; }
  int32_t RequestPageCount(PageCountCallback, intptr_t, intptr_t) override { return 1; }
  int32_t StartPageImageExport(PageImageCallback, void*, const tovchar_t*) override { return 1; }
  int32_t GetPageCount() override { return 1; }
  ITovPage* RetainPage(ITovPage* p) override { return p; }
};

TEST(ReaderOpen, ObjectsTheModuleDidNotMakeAreRefused) {
  tovtest::TempDir dir;
  ITovReader* reader = TovGetReader();
  tovtest::WriteFile(dir.File("good.pdf"), PlainPdf());
  ITovDocument* doc = nullptr;
  ASSERT_EQ(reader->OpenDocument(U16(dir.File("good.pdf")).c_str(), nullptr, &doc), TOV_OK);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);

  HostDocument host;
  EXPECT_EQ(reader->GetDocumentReader(&host), nullptr);
  EXPECT_EQ(reader->GetDocumentReader(nullptr), nullptr);
  EXPECT_EQ(reader->GetPageReader(nullptr), nullptr);
  // One of the module's objects of another kind.
  EXPECT_EQ(reader->GetDocumentReader(reinterpret_cast<ITovDocument*>(page)), nullptr);
  EXPECT_EQ(reader->GetPageReader(reinterpret_cast<ITovPage*>(doc)), nullptr);
  EXPECT_EQ(reader->GetPageReader(reinterpret_cast<ITovPage*>(static_cast<ITovModule*>(TovGetModule()))), nullptr);
  // Addresses that point at nothing readable.
  EXPECT_EQ(reader->GetDocumentReader(reinterpret_cast<ITovDocument*>(0x10)), nullptr);
  EXPECT_EQ(reader->GetPageReader(reinterpret_cast<ITovPage*>(~uintptr_t{0} & ~uintptr_t{7})), nullptr);

  // The module's own: a face sharing the owner's count.
  ITovDocumentReader* dr = reader->GetDocumentReader(doc);
  ASSERT_NE(dr, nullptr);
  EXPECT_EQ(dr->GetDocument(), doc);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dr->GetClassName())), u"CpdfDocumentReader");
  EXPECT_TRUE(dr->IsClass(dr->GetClassName()));
  EXPECT_EQ(doc->AddRef(), 3);  // the host's, the reader's, this one
  EXPECT_EQ(dr->Release(), 2);
  EXPECT_EQ(reader->GetDocumentReader(doc), dr);  // the same face every time
  EXPECT_EQ(dr->Release(), 2);
  ITovPageReader* pr = reader->GetPageReader(page);
  ASSERT_NE(pr, nullptr);
  EXPECT_EQ(pr->GetPage(), page);
  EXPECT_EQ(page->Release(), 1);  // the page lives on through its reader
  EXPECT_EQ(pr->Release(), 0);    // and goes with it
  EXPECT_EQ(reader->GetPageReader(page), nullptr);  // destroyed: no longer the module's
  // The document goes with the last reference, through whichever face.
  EXPECT_EQ(doc->Release(), 1);
  EXPECT_EQ(dr->Release(), 0);
  EXPECT_EQ(reader->GetDocumentReader(doc), nullptr);

  EXPECT_EQ(reader->GetVersion(), 1);
  EXPECT_EQ(TovGetReader(), reader);
  EXPECT_EQ(reader->AddRef(), reader->Release() + 1);
}

}  // namespace
