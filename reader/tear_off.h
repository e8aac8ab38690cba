// SPDX-License-Identifier: AGPL-3.0-or-later
// TearOff: another interface of an existing object, sharing its reference
// count. The object that owns a tear-off (through its extension, see
// module/live_objects.h) destroys it when the owner itself goes, so the
// tear-off lives exactly as long as its owner.
#ifndef TOVPDF_READER_TEAR_OFF_H
#define TOVPDF_READER_TEAR_OFF_H

#include "tovpdf/tovpdf.h"

namespace tov::reader {

template <class I, const tovchar_t* const* Name>
class TearOff : public I {
 public:
  explicit TearOff(IBaseObject* owner) noexcept : owner_(owner) {}
  ~TearOff() override = default;
  TearOff(const TearOff&) = delete;
  TearOff& operator=(const TearOff&) = delete;

  int32_t AddRef() override { return owner_->AddRef(); }
  // The owner's Release may destroy the owner and with it this object: no
  // member is touched after it.
  int32_t Release() override {
    IBaseObject* owner = owner_;
    return owner->Release();
  }
  const tovchar_t* GetClassName() override { return *Name; }
  bool IsClass(const tovchar_t* name) override { return name == *Name; }

 protected:
  IBaseObject* owner_;
};

}  // namespace tov::reader

#endif
