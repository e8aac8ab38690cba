// SPDX-License-Identifier: AGPL-3.0-or-later
// cmmBaseObject: reference counting and class identity for every class of
// the module, and NewObject, the one way objects are created.
#ifndef TOVPDF_OBJECT_BASE_OBJECT_H
#define TOVPDF_OBJECT_BASE_OBJECT_H

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "tovpdf/tovpdf.h"

// T is the concrete class, I its interface, Name the address of the class's
// name global. The destructor is declared here, so it takes the table slot
// after the interface's last operation.
template <class T, class I, const tovchar_t* const* Name>
class cmmBaseObject : public I {
 public:
  static constexpr uint32_t kHeapOwned = 1u;

  int32_t AddRef() override { return count_.fetch_add(1) + 1; }

  int32_t Release() override {
    const int32_t now = count_.fetch_sub(1) - 1;
    if (now == 0 && (flags_.load() & kHeapOwned) != 0) delete this;
    return now;
  }

  const tovchar_t* GetClassName() override { return *Name; }

  // Compares pointers, never texts.
  bool IsClass(const tovchar_t* name) override { return name == *Name; }

  void SetHeapOwned() noexcept { flags_.fetch_or(kHeapOwned); }
  void ClearHeapOwned() noexcept { flags_.fetch_and(~kHeapOwned); }
  int32_t RefCount() const noexcept { return count_.load(); }

  virtual ~cmmBaseObject() = default;

 protected:
  cmmBaseObject() = default;

 private:
  std::atomic<int32_t> count_{1};
  std::atomic<uint32_t> flags_{0};
};

// Allocates a T with count 1 and sets its heap-owned flag. Allocation failure
// throws std::bad_alloc, as array and object allocation do everywhere in the
// module.
template <class T, class... Args>
T* NewObject(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  object->SetHeapOwned();
  return object;
}

#endif
