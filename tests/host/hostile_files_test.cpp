// SPDX-License-Identifier: AGPL-3.0-or-later
// Files that are not regular files: a named pipe, a device, a socket, a
// folder, links that point nowhere or round in a circle. Every call that
// meets one returns at once with its failure (an open) or leaves the entry
// out (the pictures-to-PDF call), and the process lives on. Each call runs
// in a child process that the test waits for with a time limit, so a call
// that blocks fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/bounded_child.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pictures.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_reader.h"

namespace fs = std::filesystem;
using tovtest::ChildEnd;
using tovtest::RunBounded;
using tovtest::TempDir;
using tovtest::U16;

namespace {

// A Unix socket bound at path (the socket file stays when the descriptor is
// closed).
bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// One hostile thing at path (whose name carries the extension wanted).
struct Hostile {
  const char* name;  // file name without its extension
  std::function<bool(const std::string& path, const TempDir& dir)> make;
};

const Hostile kHostile[] = {
    {"pipe", [](const std::string& p, const TempDir&) { return mkfifo(p.c_str(), 0600) == 0; }},
    // Reading a device like this one would never end.
    {"device", [](const std::string& p, const TempDir&) { return symlink("/dev/zero", p.c_str()) == 0; }},
    {"socket", [](const std::string& p, const TempDir&) { return MakeSocket(p); }},
    {"folder", [](const std::string& p, const TempDir&) { return mkdir(p.c_str(), 0700) == 0; }},
    {"dangling",
     [](const std::string& p, const TempDir& d) { return symlink(d.File("gone").c_str(), p.c_str()) == 0; }},
    {"loop", [](const std::string& p, const TempDir&) { return symlink(p.c_str(), p.c_str()) == 0; }},
    {"pipe-link",
     [](const std::string& p, const TempDir& d) {
       const std::string target = d.File("a-pipe");
       return (mkfifo(target.c_str(), 0600) == 0 || errno == EEXIST) && symlink(target.c_str(), p.c_str()) == 0;
     }},
};

TEST(HostileFiles, EveryOpenRefusesAFileThatIsNotRegularAtOnce) {
  TempDir dir;
  for (const Hostile& h : kHostile) {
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
  for (const Hostile& h : kHostile) ASSERT_TRUE(h.make(folder + "/" + h.name + ".jpg", dir)) << h.name;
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
  for (const Hostile& h : kHostile)
    EXPECT_NE(messages.find(folder + "/" + h.name + ".jpg"), std::string::npos) << h.name << "\n" << messages;
}

}  // namespace
