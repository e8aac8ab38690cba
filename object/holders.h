// SPDX-License-Identifier: AGPL-3.0-or-later
// Owning holders: cmmDeletePtr owns an array and frees it with array delete;
// cmmReleasePtr holds one reference of a module object (or of one of its
// interfaces) and releases it. Two separate classes: neither stands in for
// the other.
#ifndef TOVPDF_OBJECT_HOLDERS_H
#define TOVPDF_OBJECT_HOLDERS_H

#include <type_traits>

// An array made with new[], freed with delete[] when the holder is reset,
// reassigned or destroyed.
template <class T>
class cmmDeletePtr {
  static_assert(std::is_destructible_v<T>, "cmmDeletePtr holds arrays of complete types");

 public:
  cmmDeletePtr() = default;
  explicit cmmDeletePtr(T* p) noexcept : ptr_(p) {}
  ~cmmDeletePtr() { delete[] ptr_; }
  cmmDeletePtr(const cmmDeletePtr&) = delete;
  cmmDeletePtr& operator=(const cmmDeletePtr&) = delete;

  // Frees the held array (if any) and leaves the holder empty.
  void Reset() noexcept {
    delete[] ptr_;
    ptr_ = nullptr;
  }
  // Frees the held array, then holds p.
  void Assign(T* p) noexcept {
    Reset();
    ptr_ = p;
  }

  T* Get() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  // Hands the held array to the caller and leaves the holder empty.
  T* Detach() noexcept {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  T* ptr_ = nullptr;
};

// One reference to an object with Release (a module object or an
// interface), released once when the holder is reset, reassigned or
// destroyed.
template <class T>
class cmmReleasePtr {
 public:
  cmmReleasePtr() = default;
  // Takes over one reference that the caller owns.
  explicit cmmReleasePtr(T* p) noexcept : ptr_(p) {}
  ~cmmReleasePtr() { Reset(); }
  cmmReleasePtr(const cmmReleasePtr&) = delete;
  cmmReleasePtr& operator=(const cmmReleasePtr&) = delete;

  // Releases the held reference (if any) and leaves the holder empty. The
  // holder is empty before Release runs, so a destructor that reaches this
  // holder again finds nothing to release.
  void Reset() {
    if (ptr_ != nullptr) {
      T* p = ptr_;
      ptr_ = nullptr;
      p->Release();
    }
  }
  // Releases the held reference, then takes over p's.
  void Assign(T* p) {
    Reset();
    ptr_ = p;
  }

  T* Get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  // Hands the held reference to the caller and leaves the holder empty.
  T* Detach() noexcept {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  T* ptr_ = nullptr;
};

#endif
