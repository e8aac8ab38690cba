// Shared pieces of the command-line host: strings, object references and the
// document every command opens.
#ifndef TOVPDF_TOOLS_HOST_H
#define TOVPDF_TOOLS_HOST_H

#include <tovpdf/tovpdf.h>

#include <stdexcept>
#include <string>
#include <utility>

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

// Opens path or prints why not and exits with 1.
Ref<ITovDocument> OpenOrExit(const std::string& path);
// Loads a page or prints why not and exits with 1.
Ref<ITovPage> LoadPageOrExit(ITovDocument* doc, int index);

// Ends the command with a message and exit status 1. It throws a
// CommandFailure that main catches, so every Ref on the way out releases its
// object (pages before their documents) before the process ends.
struct CommandFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& message);

}  // namespace cli

#endif
