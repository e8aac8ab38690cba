// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/hostile_entries.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/pdf_builder.h"
#include "tests/support/pictures.h"

namespace tovtest {

namespace {

// A Unix socket bound at path (the socket file stays when the descriptor is
// closed).
bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The test is >= because strcpy also writes the terminating NUL: a path exactly as long as
  // sun_path would run one byte past it. Too long a path makes the entry fail instead.
  if (path.size() >= sizeof address.sun_path) {
    close(fd);
    return false;
  }
  std::strcpy(address.sun_path, path.c_str());
  // bind itself creates the file at path, and fails if something is already there. Nothing ever
  // listens on the socket.
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// The size test comes first because the unsigned subtraction would wrap for an s shorter than end.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// symlink does not look at the target, so links to a missing name or to themselves can be made.
bool Link(const std::string& target, const std::string& path) { return symlink(target.c_str(), path.c_str()) == 0; }

}  // namespace

const std::vector<HostileEntry>& HostileEntries() {
  static const std::vector<HostileEntry> kEntries = {
      {"pipe", [](const std::string& p, const TempDir&) { return mkfifo(p.c_str(), 0600) == 0; }},
      {"pipe-link",
       [](const std::string& p, const TempDir& d) {
         const std::string target = d.File("a-pipe");
         // The target's name is fixed, so a second pipe-link in the same folder finds it there;
         // EEXIST counts as success and only the link is new.
         return (mkfifo(target.c_str(), 0600) == 0 || errno == EEXIST) && Link(target, p);
       }},
      // Reading the first would never end; the second ends at once, empty.
      {"device-zero", [](const std::string& p, const TempDir&) { return Link("/dev/zero", p); }},
      {"device-null", [](const std::string& p, const TempDir&) { return Link("/dev/null", p); }},
      {"socket", [](const std::string& p, const TempDir&) { return MakeSocket(p); }},
      {"folder", [](const std::string& p, const TempDir&) { return mkdir(p.c_str(), 0700) == 0; }},
      {"folder-link",
       [](const std::string& p, const TempDir& d) {
         const std::string target = d.File("a-folder");
         return (mkdir(target.c_str(), 0700) == 0 || errno == EEXIST) && Link(target, p);
       }},
      {"dangling", [](const std::string& p, const TempDir& d) { return Link(d.File("gone"), p); }},
      {"loop", [](const std::string& p, const TempDir&) { return Link(p, p); }},
      {"loop-pair",
       [](const std::string& p, const TempDir&) { return Link(p + ".other", p) && Link(p, p + ".other"); }},
      {"unreadable",
       [](const std::string& p, const TempDir&) {
         // Contents go in before chmod takes the permissions away, since an ordinary user could
         // not open the file for writing afterwards.
         if (EndsWith(p, ".pdf"))
           WriteFile(p, MakeBlankPdf(1));
         else
           WritePng(p, 4, 4, 0x808080);
         return chmod(p.c_str(), 0) == 0;
       },
       true},
  };
  return kEntries;
}

// Only "unreadable" sets rootReads, so for an effective user id of 0 that entry alone drops out.
bool AppliesHere(const HostileEntry& entry) { return !entry.rootReads || geteuid() != 0; }

}  // namespace tovtest
