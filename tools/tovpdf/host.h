// SPDX-License-Identifier: AGPL-3.0-or-later
// Shared pieces of the command-line host: strings, object references and the
// document every command opens.
#ifndef TOVPDF_TOOLS_HOST_H
#define TOVPDF_TOOLS_HOST_H

#include <tovpdf/tovpdf.h>
#include <tovpdf/tovpdf_reader.h>

#include <string>
#include <utility>
#include <vector>

#include "tovpdf/exit_status.h"
#include "tovpdf/page_range.h"

namespace cli {

std::u16string ToU16(const std::string& utf8);
std::string ToU8(const std::u16string& utf16);
std::string ToU8(const tovchar_t* utf16);

// One reference to a module object, released when the holder goes.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}
  ~Ref() { reset(); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  void reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Opens path through the module, or ends the command (status 1) with the
// reason: no such file, a folder, a file that may not
// be read, a password-protected file (without its password, or with a
// wrong one), a file without pages, or one the engine cannot read as a PDF.
// Opens with the password of --password or --password-file when given
// (password.h), and forgets it then.
Ref<ITovDocument> OpenOrExit(const std::string& path);

// The 0-based index of the page the user named ("3", "N"; empty: the first
// page), or status 2 with the range in plain numbers.
int32_t PageIndexOrExit(ITovDocument* doc, const std::string& page, const std::string& option);
// The 0-based pages of a list ("1-5,8"; empty: every page), or status 2.
std::vector<int32_t> PageListOrExit(ITovDocument* doc, const std::string& pages, const std::string& option);

// Loads a page (0-based, inside the document) or ends the command with status 1.
Ref<ITovPage> LoadPageOrExit(ITovDocument* doc, int32_t index);

}  // namespace cli

#endif
