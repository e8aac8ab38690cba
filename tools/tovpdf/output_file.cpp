// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovpdf/exit_status.h"

namespace cli {

namespace {

bool gStandardOutputTaken = false;

// The temporary files that exist now, so that an interrupt (Ctrl-C, a kill)
// removes them too: blocks of fixed slots, chained, which are never freed
// or moved, so that the handler, which may only call unlink, can walk them.
// A render of many pages holds one file per page until the last is drawn.
constexpr int kBlockSlots = 64;
constexpr size_t kMaxPath = 4096;
struct LiveBlock {
  char path[kBlockSlots][kMaxPath];
  std::atomic<bool> used[kBlockSlots];
  std::atomic<LiveBlock*> next{nullptr};
};
LiveBlock gFirstBlock;

void RemoveLiveAndReraise(int signal) {
  for (LiveBlock* b = &gFirstBlock; b != nullptr; b = b->next.load())
    for (int i = 0; i < kBlockSlots; ++i)
      if (b->used[i].load()) unlink(b->path[i]);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallHandlersOnce() {
  static const bool installed = [] {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, RemoveLiveAndReraise);
    return true;
  }();
  (void)installed;
}

void Remember(const std::string& path) {
  if (path.size() >= kMaxPath) return;
  for (LiveBlock* b = &gFirstBlock;; b = b->next.load()) {
    for (int i = 0; i < kBlockSlots; ++i) {
      if (b->used[i].load()) continue;
      std::memcpy(b->path[i], path.c_str(), path.size() + 1);
      b->used[i].store(true);
      return;
    }
    if (b->next.load() == nullptr) b->next.store(new LiveBlock());
  }
}

void Forget(const std::string& path) {
  for (LiveBlock* b = &gFirstBlock; b != nullptr; b = b->next.load())
    for (int i = 0; i < kBlockSlots; ++i)
      if (b->used[i].load() && path == b->path[i]) b->used[i].store(false);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to path reaches: path itself, or, when path is a
// symbolic link (to a link ...), the file it points to, which need not
// exist yet. A rename over the link would replace the link by a file. Empty
// for a loop of links.
std::string FollowLinks(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = readlink(at.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0) return at;
    const std::string to(buffer.data(), static_cast<size_t>(n));
    at = (to[0] == '/' || at.find('/') == std::string::npos) ? to : FolderOf(at) + "/" + to;
  }
  return std::string();
}

unsigned UsualMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// Writes every byte of [data, data + size) to fd.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string WriteErrorText(int error) {
  if (error == ENOSPC) return "the disk is full";
  if (error == EDQUOT) return "the disk quota is used up";
  return std::strerror(error);
}

bool StandardOutputTaken() { return gStandardOutputTaken; }

std::FILE* MessageStream() { return gStandardOutputTaken ? stderr : stdout; }

OutputFile::OutputFile(const std::string& target, const std::string& suffix, bool flush)
    : target_(target), flush_(flush) {
  InstallHandlersOnce();
  std::string folder;
  std::string name;
  if (ToStandardOutput()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    name = "tovpdf-stdout";
    mode_ = UsualMode();
    gStandardOutputTaken = true;
  } else {
    if (target.empty()) UsageError("an output file name is empty");
    file_ = FollowLinks(target);
    if (file_.empty()) Fail("cannot write " + target + ": its symbolic links go round in a loop");
    folder = FolderOf(file_);
    name = NameOf(file_);
    struct stat st {};
    if (stat(file_.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) Fail("cannot write " + target + ": it is a folder");
      mode_ = st.st_mode & 07777;
    } else {
      mode_ = UsualMode();
    }
    struct stat dir {};
    if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
      Fail("cannot write " + target + ": the folder " + folder + " does not exist");
  }
  std::string pattern = folder + "/." + name + ".XXXXXX" + suffix;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    const int error = errno;
    Fail("cannot write " + Name() + ": " +
         (error == EACCES || error == EROFS ? "the folder " + folder + " may not be written"
                                            : WriteErrorText(error)));
  }
  close(fd);
  temp_ = buffer.data();
  Remember(temp_);
}

OutputFile::~OutputFile() {
  if (committed_ || temp_.empty()) return;
  unlink(temp_.c_str());
  Forget(temp_);
}

std::string OutputFile::Name() const { return ToStandardOutput() ? "standard output" : target_; }

void OutputFile::Commit() {
  const int fd = open(temp_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Fail("cannot write " + Name() + ": the written file went away");
  if (ToStandardOutput()) {
    std::fflush(stdout);
    std::vector<char> chunk(1 << 16);
    bool ok = true;
    for (;;) {
      const ssize_t n = read(fd, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      if (!WriteAll(STDOUT_FILENO, chunk.data(), static_cast<size_t>(n))) {
        ok = false;
        break;
      }
    }
    close(fd);
    if (!ok) Fail("cannot write to standard output: " + WriteErrorText(errno));
    return;  // the destructor removes the temporary file
  }
  fchmod(fd, static_cast<mode_t>(mode_));
  const bool synced = !flush_ || fsync(fd) == 0;
  close(fd);
  if (!synced) Fail("cannot write " + target_ + ": " + WriteErrorText(errno));
  if (std::rename(temp_.c_str(), file_.c_str()) != 0)
    Fail("cannot write " + target_ + ": " + WriteErrorText(errno));
  committed_ = true;
  Forget(temp_);
  if (!flush_) return;
  // The rename itself reaches the disk with the folder.
  const int dir = open(FolderOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace cli
