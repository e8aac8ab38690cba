// SPDX-License-Identifier: AGPL-3.0-or-later
// Files that are not regular files that can be read (the table of
// tests/support/hostile_entries.h: named pipes, devices, a socket, folders,
// links that point nowhere or round in a circle, a file no one may read).
// Every call that meets one returns at once with its failure (an open) or
// leaves the entry out (the pictures-to-PDF calls), and the process lives
// on. Each call runs
// in a child process that the test waits for with a time limit, so a call
// that blocks fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bounded_child.h"
#include "tests/support/files.h"
#include "tests/support/hostile_entries.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pictures.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_reader.h"

namespace fs = std::filesystem;
using tovtest::ChildEnd;
using tovtest::HostileEntry;
using tovtest::RunBounded;
using tovtest::TempDir;
using tovtest::U16;

namespace {

TEST(HostileFiles, EveryOpenRefusesAFileThatIsNotRegularAtOnce) {
  TempDir dir;
  for (const HostileEntry& h : tovtest::HostileEntries()) {
    if (!tovtest::AppliesHere(h)) continue;
    SCOPED_TRACE(h.name);
    const std::string path = dir.File(std::string(h.name) + ".pdf");
    ASSERT_TRUE(h.make(path, dir));
    const std::u16string wide = U16(path);
    struct Open {
      const char* how;
      std::function<int32_t(ITovDocument**)> call;
      int32_t refusal;
    } opens[] = {
        {"ITovModule::OpenDocument",
         [&](ITovDocument** out) { return TovGetModule()->OpenDocument(wide.c_str(), out); }, TOV_FAILED},
        {"TovOpenDocumentWithReason", [&](ITovDocument** out) { return TovOpenDocumentWithReason(wide.c_str(), out); },
         TOV_E_OPEN_FAILED},
        {"ITovReader::OpenDocument",
         [&](ITovDocument** out) { return TovGetReader()->OpenDocument(wide.c_str(), nullptr, out); },
         TOV_E_OPEN_FAILED},
    };
    for (const Open& open : opens) {
      SCOPED_TRACE(open.how);
      const ChildEnd end = RunBounded([&] {
        ITovDocument* doc = nullptr;
        const int32_t code = open.call(&doc);
        return code == open.refusal && doc == nullptr ? 0 : 1;
      });
      EXPECT_TRUE(end.inTime) << "the open blocked";
      EXPECT_EQ(end.status, 0) << "not the open's refusal";
    }
  }
}

TEST(HostileFiles, ThePicturesCallLeavesThemOutWithAMessage) {
  TempDir dir;
  const std::string folder = dir.File("pictures");
  fs::create_directory(folder);
  tovtest::WritePng(folder + "/good.png", 6, 4, 0x3070B0);
  std::vector<std::string> hostile;
  for (const HostileEntry& h : tovtest::HostileEntries()) {
    if (!tovtest::AppliesHere(h)) continue;
    hostile.push_back(folder + "/" + h.name + ".jpg");
    ASSERT_TRUE(h.make(hostile.back(), dir)) << h.name;
  }
  // Entries without a picture's name are not even looked at.
  ASSERT_EQ(mkfifo((folder + "/pipe.pdf").c_str(), 0600), 0);
  fs::create_directory(folder + "/x.pdf");
  const std::string out = dir.File("out.pdf");
  const std::string log = dir.File("messages.txt");
  const ChildEnd end = RunBounded([&] {
    static std::FILE* messages = std::fopen(log.c_str(), "w");
    TovSetMessageCallback(
        [](int32_t, const char* message, void*) { std::fprintf(messages, "%s\n", message); }, nullptr);
    TovCreatePdf(U16(folder).c_str(), U16(out).c_str());
    std::fclose(messages);
    return 0;
  });
  ASSERT_TRUE(end.inTime) << "the call blocked";
  EXPECT_EQ(end.status, 0);
  // The good picture makes the one page.
  ITovDocument* doc = nullptr;
  ASSERT_EQ(TovOpenDocumentWithReason(U16(out).c_str(), &doc), TOV_OK);
  EXPECT_EQ(doc->GetPageCount(), 1);
  doc->Release();
  const std::string messages = tovtest::ReadFile(log);
  for (const std::string& path : hostile) EXPECT_NE(messages.find(path), std::string::npos) << path << "\n" << messages;
}

TEST(HostileFiles, TheFilesCallGivesThemNoPage) {
  // Each after a good picture: the good one is the one page and the
  // hostile one gets page 0. Each alone: no page, nothing written.
  TempDir dir;
  const std::string good = dir.File("good.png");
  tovtest::WritePng(good, 6, 4, 0x3070B0);
  for (const HostileEntry& h : tovtest::HostileEntries()) {
    if (!tovtest::AppliesHere(h)) continue;
    SCOPED_TRACE(h.name);
    const std::string path = dir.File(std::string(h.name) + ".jpg");
    ASSERT_TRUE(h.make(path, dir));
    const std::u16string goodWide = U16(good), wide = U16(path);
    const std::string out = dir.File(std::string(h.name) + "-out.pdf");
    const std::u16string outWide = U16(out);
    const std::string log = dir.File(std::string(h.name) + "-messages.txt");
    const ChildEnd end = RunBounded([&] {
      static std::FILE* messages = std::fopen(log.c_str(), "w");
      TovSetMessageCallback(
          [](int32_t, const char* message, void*) { std::fprintf(messages, "%s\n", message); }, nullptr);
      const tovchar_t* both[] = {goodWide.c_str(), wide.c_str()};
      int32_t pageOf[2] = {-1, -1};
      if (TovCreatePdfFromFiles(both, 2, outWide.c_str(), 0, pageOf) != 1 || pageOf[0] != 1 || pageOf[1] != 0)
        return 1;
      const tovchar_t* alone[] = {wide.c_str()};
      const std::u16string aloneOut = outWide + u".alone.pdf";
      if (TovCreatePdfFromFiles(alone, 1, aloneOut.c_str(), 0, nullptr) != 0) return 2;
      std::fclose(messages);
      return tovtest::FileExists(out + ".alone.pdf") ? 3 : 0;
    });
    EXPECT_TRUE(end.inTime) << "the call blocked";
    EXPECT_EQ(end.status, 0) << "1: not one page, 2: alone not 0 pages, 3: written alone";
    EXPECT_NE(tovtest::ReadFile(log).find(path), std::string::npos) << tovtest::ReadFile(log);
  }
}

}  // namespace
