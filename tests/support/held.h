// SPDX-License-Identifier: AGPL-3.0-or-later
// Held<T>: one reference on a module object (ITovDocument, ITovPage, ...),
// given back by Release when the holder goes.
#ifndef TOVPDF_TESTS_SUPPORT_HELD_H
#define TOVPDF_TESTS_SUPPORT_HELD_H

namespace tovtest {

template <class T>
struct Held {
  T* p = nullptr;
  Held() = default;
  explicit Held(T* q) : p(q) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { Reset(); }
  // Releases the reference held and holds q instead.
  void Reset(T* q = nullptr) {
    if (p != nullptr) p->Release();
    p = q;
  }
  T* operator->() const { return p; }
  T* get() const { return p; }
  // Where an out parameter puts the reference (nothing must be held).
  T** out() { return &p; }
};

}  // namespace tovtest

#endif
