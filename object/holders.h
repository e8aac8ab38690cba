// SPDX-License-Identifier: AGPL-3.0-or-later
// Owning holders: cmmDeletePtr owns an array and frees it with array delete;
// cmmReleasePtr holds one reference of a module object (or of one of its
// interfaces) and releases it. Two separate classes: neither stands in for
// the other. What they share, holding one pointer and letting it go once, is
// written once (cmmHolder), with what each does to let go.
#ifndef TOVPDF_OBJECT_HOLDERS_H
#define TOVPDF_OBJECT_HOLDERS_H

#include <type_traits>
#include <utility>

// Holds one pointer and lets it go once, with Free::Drop, when the holder is
// reset, reassigned or destroyed. The holder is empty before Drop runs, so a
// destructor that reaches this holder again finds nothing to let go.
template <class T, class Free>
class cmmHolder {
 public:
  cmmHolder() = default;
  // Takes over p, which the caller owns.
  explicit cmmHolder(T* p) noexcept : ptr_(p) {}
  ~cmmHolder() { Reset(); }
  cmmHolder(const cmmHolder&) = delete;
  cmmHolder& operator=(const cmmHolder&) = delete;

  // Lets the held pointer (if any) go and leaves the holder empty.
  void Reset() noexcept(noexcept(Free::Drop(std::declval<T*>()))) {
    if (ptr_ != nullptr) {
      T* p = ptr_;
      ptr_ = nullptr;
      Free::Drop(p);
    }
  }
  // Lets the held pointer go, then takes over p.
  void Assign(T* p) noexcept(noexcept(Free::Drop(std::declval<T*>()))) {
    Reset();
    ptr_ = p;
  }

  T* Get() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  // Hands the held pointer to the caller and leaves the holder empty.
  T* Detach() noexcept {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  T* ptr_ = nullptr;
};

template <class T>
struct cmmArrayDelete {
  static void Drop(T* p) noexcept { delete[] p; }
};

template <class T>
struct cmmReleaseOnce {
  static void Drop(T* p) { p->Release(); }
};

// An array made with new[], freed with delete[] when the holder is reset,
// reassigned or destroyed.
template <class T>
class cmmDeletePtr : public cmmHolder<T, cmmArrayDelete<T>> {
  static_assert(std::is_destructible_v<T>, "cmmDeletePtr holds arrays of complete types");

 public:
  using cmmHolder<T, cmmArrayDelete<T>>::cmmHolder;
};

// One reference to an object with Release (a module object or an
// interface), released once when the holder is reset, reassigned or
// destroyed.
template <class T>
class cmmReleasePtr : public cmmHolder<T, cmmReleaseOnce<T>> {
 public:
  using cmmHolder<T, cmmReleaseOnce<T>>::cmmHolder;

  T* operator->() const noexcept { return this->Get(); }
};

#endif
