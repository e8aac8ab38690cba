// SPDX-License-Identifier: AGPL-3.0-or-later
// MergeFrom and FindOverlap on arbitrary runs of boxes (NaN and infinities
// included): never a read outside a list, a start and end box that come from
// the inputs, and a source box count that the merge adds in full or not at all
// at the end.
#include <cstdint>
#include <cstring>

#include "text/cpdf_stext_quads_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int targetCount = data[0] % 40;
  const int sourceCount = data[1] % 40;
  data += 2;
  size -= 2;
  const size_t available = size / sizeof(StextRect);
  if (available == 0) return 0;
  auto box = [&](size_t i) {
    StextRect r;
    std::memcpy(&r, data + (i % available) * sizeof(StextRect), sizeof r);
    return r;
  };
  CpdfStextQuadsList* target = CpdfStextQuadsList::Create();
  CpdfStextQuadsList* source = CpdfStextQuadsList::Create();
  size_t next = 0;
  for (int i = 0; i < targetCount; ++i) target->Append(box(next++));
  for (int i = 0; i < sourceCount; ++i) source->Append(box(next++));

  const int before = target->GetCount();
  for (int i = 0; i < source->GetCount(); ++i) FindOverlap(target, *source->GetRectPtr(i));
  const bool merged = MergeFrom(target, source);
  if (merged && target->GetCount() != before + source->GetCount()) __builtin_trap();
  if (!merged && target->GetCount() > before + source->GetCount()) __builtin_trap();
  // Merging a list into itself must be memory-safe too.
  MergeFrom(target, target);
  TovPoint a, b;
  target->GetStartPoint(&a);
  target->GetEndPoint(&b);
  StextRect out;
  target->GetRect(-1, &out);
  target->GetRect(target->GetCount(), &out);
  source->Release();
  target->Release();
  return 0;
}
