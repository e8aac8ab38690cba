// SPDX-License-Identifier: AGPL-3.0-or-later
// CreateFromRecord (the annotation manager's slot 0) on arbitrary bytes with
// an arbitrary declared size, on a page of text that stays loaded across
// inputs.
//
// Input: byte 0 chooses the declared size (low 2 bits the rule, the next 5 a
// small amount d), byte 1 holds flags, the rest is the record R:
//   rule 0: the size of R;
//   rule 1: R's own length word x 4 (at most the size of R), minus d: sizes
//           that end inside the record the length word describes;
//   rule 2: the size of R minus d (down to negative sizes);
//   rule 3: the last 4 bytes are a signed size, at most the size of what
//           stands before them, which is then R.
// The record goes to the module in a heap block of exactly the declared size
// (a negative size gets an empty block), so a read past the size is caught.
// Flags: bit 0 hands the record at an odd address (records need no
// alignment), bit 1 renders the page after a creation.
//
// What must hold for an annotation that the record created:
//  * it is on the page, of the record's kind (and, for text markup, type);
//  * GetId finds it again through FindById;
//  * Serialize reports its size, writes nothing and gives -1 into a buffer
//    one byte short, and writes exactly that size into one that fits;
//  * that record passes the envelope check and CreateFromRecord accepts it
//    again, making an annotation of the same kind (for ink: as many strokes
//    of as many points);
// and every annotation made is removed again, so the page ends each input
// with the annotations it had before it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "annot/annot_record.h"
#include "annot/annot_types.h"
#include "annot/cpdf_ink_annot.h"
#include "annot/cpdf_ink_annot.h"
#include "fuzz/fuzz_support.h"
#include "tovpdf/tovpdf.h"

namespace {

// Annotation objects that creations leave on the page until Remove.
constexpr int kRenewEvery = 400;

tovfuzz::AnnotPage& Page() {
  static tovfuzz::AnnotPage page(kRenewEvery);
  return page;
}

uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The number of points of every stroke of an ink annotation, in order.
std::vector<int32_t> StrokeShape(ITovAnnot* annot) {
  std::vector<int32_t> shape;
  // The manager creates only the module's own objects.
  if (CpdfInkAnnot* ink = static_cast<CpdfInkAnnot*>(annot->AsInk())) {
    const InkStrokeList& strokes = ink->Strokes();
    for (int32_t i = 0; i < strokes.Count(); ++i) shape.push_back(strokes.At(i)->Count());
  }
  return shape;
}

bool IsOnPage(ITovAnnotManager* m, ITovAnnot* annot) {
  const int32_t n = m->GetAll(nullptr, 0);
  std::vector<ITovAnnot*> all(static_cast<size_t>(n) + 1, nullptr);
  const int32_t got = m->GetAll(all.data(), n);
  bool found = false;
  for (int32_t i = 0; i < got; ++i) {
    if (all[static_cast<size_t>(i)] == annot) found = true;
    all[static_cast<size_t>(i)]->Release();
  }
  return found;
}

// The checks on an annotation that record (of the given tag) created.
void CheckCreated(ITovAnnotManager* m, ITovAnnot* annot, uint32_t tag, uint32_t typeWord) {
  if (!IsOnPage(m, annot)) __builtin_trap();
  const int32_t type = AnnotTypeCodeBits(annot->GetType());
  if (tag == kInkRecordTag) {
    if (type != TOV_ANNOT_INK || annot->AsInk() == nullptr) __builtin_trap();
  } else {
    if (!IsTextMarkupTypeCode(type) || annot->AsStext() == nullptr) __builtin_trap();
    if (static_cast<uint32_t>(type) != typeWord) __builtin_trap();
  }

  const uint64_t id = m->GetId(annot);
  ITovAnnot* again = m->FindById(id);
  if (id == 0 || again == nullptr || AnnotTypeCodeBits(again->GetType()) != type) __builtin_trap();
  again->Release();

  const int32_t size = annot->Serialize(nullptr, 0);
  if (size < static_cast<int32_t>(4 * RecordMinWords(tag)) || size % 4 != 0) __builtin_trap();
  std::vector<uint32_t> record(static_cast<size_t>(size / 4), 0xA5A5A5A5u);
  if (annot->Serialize(record.data(), static_cast<uint32_t>(size - 1)) != -1) __builtin_trap();
  for (uint32_t w : record)
    if (w != 0xA5A5A5A5u) __builtin_trap();
  if (annot->Serialize(record.data(), static_cast<uint32_t>(size)) != size) __builtin_trap();
  RecordView view;
  if (!ValidateRecord(record.data(), size, tag, &view)) __builtin_trap();
  if (view.LengthWords() * 4 != static_cast<uint32_t>(size)) __builtin_trap();

  ITovAnnot* remade = m->CreateFromRecord(record.data(), size);
  if (remade == nullptr) __builtin_trap();
  if (AnnotTypeCodeBits(remade->GetType()) != type) __builtin_trap();
  if (tag == kInkRecordTag && StrokeShape(remade) != StrokeShape(annot)) __builtin_trap();
  m->Remove(remade);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ITovPage* page = Page().Get();
  if (page == nullptr) return 0;
  ITovAnnotManager* m = page->GetAnnotManager();

  const uint8_t rule = data[0] & 3;
  const int64_t d = (data[0] >> 2) & 0x1F;
  const uint8_t flags = data[1];
  const uint8_t* rec = data + 2;
  int64_t available = static_cast<int64_t>(size) - 2;
  int64_t declared = available;
  switch (rule) {
    case 0:
      break;
    case 1: {
      const int64_t length = available >= 8 ? static_cast<int64_t>(LoadWord(rec + 4)) * 4 : available;
      declared = (length < available ? length : available) - d;
      break;
    }
    case 2:
      declared = available - d;
      break;
    default: {
      if (available < 4) return 0;
      available -= 4;
      const int32_t raw = static_cast<int32_t>(LoadWord(rec + available));
      declared = raw < available ? raw : available;
      break;
    }
  }

  // Exactly the declared size (plus the odd byte in front when asked for).
  const size_t bytes = declared > 0 ? static_cast<size_t>(declared) : 0;
  const size_t shift = (flags & 1) != 0 ? 1 : 0;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(bytes + shift + (bytes + shift == 0 ? 1 : 0)));
  if (block == nullptr) return 0;
  if (bytes > 0) std::memcpy(block + shift, rec, bytes);
  const uint32_t* record = reinterpret_cast<const uint32_t*>(block + shift);

  const int32_t before = m->GetAll(nullptr, 0);
  ITovAnnot* annot = m->CreateFromRecord(record, static_cast<int32_t>(declared));
  if (annot != nullptr) {
    const uint32_t tag = LoadWord(block + shift);
    const uint32_t typeWord = bytes >= 4 * (kStextRecordWordType + 1)
                                  ? LoadWord(block + shift + 4 * kStextRecordWordType)
                                  : 0;
    if ((flags & 2) != 0) {
      if (ITovBitmap* bitmap = page->Render(0.05f, 1)) bitmap->Release();
    }
    CheckCreated(m, annot, tag, typeWord);
    m->Remove(annot);
  }
  std::free(block);
  if (m->GetAll(nullptr, 0) != before) __builtin_trap();
  Page().Tick();
  return 0;
}
