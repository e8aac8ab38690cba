// Owning holders: cmmDeletePtr frees an array with array delete;
// cmmReleasePtr releases one reference of a module object.
#ifndef TOVPDF_OBJECT_HOLDERS_H
#define TOVPDF_OBJECT_HOLDERS_H

#include <type_traits>

template <class T>
class cmmDeletePtr {
 public:
  cmmDeletePtr() = default;
  explicit cmmDeletePtr(T* p) noexcept : ptr_(p) {}
  virtual ~cmmDeletePtr() { FreeArray(); }
  cmmDeletePtr(const cmmDeletePtr&) = delete;
  cmmDeletePtr& operator=(const cmmDeletePtr&) = delete;

  // Frees the held array (if any) and leaves the holder empty.
  virtual void Reset() { FreeArray(); }

  // Resets, then holds p.
  void Assign(T* p) {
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

 protected:
  T* ptr_ = nullptr;

 private:
  // Interfaces (the held type of cmmReleasePtr) cannot be array-deleted; their
  // holder has always emptied itself before this runs.
  void FreeArray() {
    if constexpr (std::is_destructible_v<T>) {
      if (ptr_ != nullptr) {
        delete[] ptr_;
        ptr_ = nullptr;
      }
    }
  }
};

template <class T>
class cmmReleasePtr : public cmmDeletePtr<T> {
 public:
  cmmReleasePtr() = default;
  // Takes over one reference that the caller owns.
  explicit cmmReleasePtr(T* p) noexcept : cmmDeletePtr<T>(p) {}
  ~cmmReleasePtr() override {
    ReleaseHeld();
  }

  void Reset() override { ReleaseHeld(); }

  T* operator->() const noexcept { return this->ptr_; }

 private:
  void ReleaseHeld() {
    if (this->ptr_ != nullptr) {
      T* p = this->ptr_;
      this->ptr_ = nullptr;
      p->Release();
    }
  }
};

#endif
