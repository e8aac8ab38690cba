// SPDX-License-Identifier: AGPL-3.0-or-later
// CpdfText: a UTF-16 text handed to the host (ITovText).
#ifndef TOVPDF_TEXT_CPDF_TEXT_H
#define TOVPDF_TEXT_CPDF_TEXT_H

#include "object/base_object.h"
#include "object/class_names.h"
#include "platform/utf.h"
#include "tovpdf/tovpdf_reader.h"

// Hands the host a string that the object owns and does not change, so the pointer from GetChars
// holds as long as the object; GetLength counts UTF-16 units, two for a surrogate pair.
class CpdfText : public cmmBaseObject<CpdfText, ITovText, &glszBNCpdfText> {
 public:
  explicit CpdfText(tov::platform::Utf16String text) noexcept : text_(std::move(text)) {}

  int32_t GetLength() override { return static_cast<int32_t>(text_.size()); }
  const tovchar_t* GetChars() override { return text_.c_str(); }

 private:
  tov::platform::Utf16String text_;
};

#endif
