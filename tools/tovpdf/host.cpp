// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include <utf8.h>

#include "tovpdf/engine_messages.h"
#include "tovpdf/password.h"

namespace cli {

// Converts text between UTF-8 and the module's UTF-16, and opens documents and pages so that a
// command gets either a usable object or an exception that ends it. OpenOrExit asks the file
// system first, then the reader, and turns the reader's result code into a message. The page
// helpers check the user's page numbers, counted from 1, against the document and give the 0-based
// indices that LoadPageOrExit takes.
std::u16string ToU16(const std::string& utf8) {
  std::string clean;
  // utf8to16 throws on malformed bytes, so they are replaced by U+FFFD beforehand.
  utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(clean));
  std::u16string out;
  utf8::utf8to16(clean.begin(), clean.end(), std::back_inserter(out));
  return out;
}

std::string ToU8(const std::u16string& utf16) {
  std::string out;
  try {
    utf8::utf16to8(utf16.begin(), utf16.end(), std::back_inserter(out));
  } catch (const utf8::exception&) {
    // An unpaired surrogate stops the conversion: the text before it is kept, U+FFFD marks the
    // place, and the rest is dropped.
    out += "\xEF\xBF\xBD";
  }
  return out;
}

std::string ToU8(const tovchar_t* utf16) {
  return utf16 != nullptr ? ToU8(std::u16string(reinterpret_cast<const char16_t*>(utf16))) : "";
}

// Callers count on the throw: OpenOrExit ends in a Fail with no return after it.
void Fail(const std::string& message) { throw CommandFailure(kExitFailed, message); }
void UsageError(const std::string& message) { throw CommandFailure(kExitUsage, message); }

namespace {

// What the module's OpenDocument cannot say (it answers -1 for every
// failure): the reasons a host can find out on its own, before the open.
void CheckReadablePdfPath(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) Fail(path + ": no such file");
    Fail(path + ": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) Fail(path + " is a folder, not a PDF file");
  // Tested before the open below, which would wait on a named pipe until something writes to it.
  if (!S_ISREG(st.st_mode)) Fail(path + " is not a regular file");
  // Any name: the reader's open takes X.PDF, or a scan without an
  // extension, when the file's bytes are a PDF.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path + " cannot be read: " + std::strerror(errno));
  // The open was only a test of the right to read; the module is given the path, not this
  // descriptor.
  close(fd);
}

}  // namespace

Ref<ITovDocument> OpenOrExit(const std::string& path) {
  CheckReadablePdfPath(path);
  ITovReader* reader = TovGetReader();
  if (reader == nullptr) Fail("the module could not start its engine");
  // Set ahead of the open, so that warnings raised while opening already name this file.
  SetMessageSource(path);
  ITovDocument* doc = nullptr;
  const std::u16string wide = ToU16(path);
  const std::u16string& password = GivenPassword();
  // The reader's open is the module's open with reasons, and a password.
  const int32_t rc = reader->OpenDocument(reinterpret_cast<const tovchar_t*>(wide.c_str()),
                                          password.empty() ? nullptr : reinterpret_cast<const tovchar_t*>(password.c_str()),
                                          &doc);
  // Must follow OpenDocument, which reads the password through a reference, and comes before the
  // switch, whose failures throw.
  ForgetPassword();
  switch (rc) {
    case TOV_OK:
      if (doc != nullptr) return Ref<ITovDocument>(doc);
      break;
    // Fail throws, so these cases need no break.
    case TOV_E_NEEDS_PASSWORD:
      Fail(path + " is password-protected: give its password with --password or --password-file");
    case TOV_E_WRONG_PASSWORD:
      Fail("the password given does not open " + path + " (it is neither its user nor its owner password)");
    case TOV_E_NO_PAGES:
      Fail(path + " has no pages (its page tree is empty)");
    default:
      break;
  }
  Fail(path + " cannot be opened as a PDF (it is damaged beyond repair or not a PDF)");
}

int32_t PageIndexOrExit(ITovDocument* doc, const std::string& page, const std::string& option) {
  if (page.empty()) return 0;
  int32_t index = 0;
  std::string error;
  if (!ParsePageNumber(page, doc->GetPageCount(), &index, &error)) UsageError(option + ": " + error);
  return index;
}

std::vector<int32_t> PageListOrExit(ITovDocument* doc, const std::string& pages, const std::string& option) {
  const int32_t count = doc->GetPageCount();
  // The span includes its last page: a document of 8 pages gives {0, 7}.
  if (pages.empty()) return ExpandPages({PageSpan{0, count - 1}});
  std::vector<PageSpan> spans;
  std::string error;
  if (!ParsePageList(pages, count, &spans, &error)) UsageError(option + ": " + error);
  return ExpandPages(spans);
}

Ref<ITovPage> LoadPageOrExit(ITovDocument* doc, int32_t index) {
  ITovPage* page = doc->LoadPage(index);
  if (page == nullptr) Fail("page " + std::to_string(index + 1) + " cannot be loaded");
  return Ref<ITovPage>(page);
}

}  // namespace cli
