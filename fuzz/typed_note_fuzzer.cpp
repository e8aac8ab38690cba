// SPDX-License-Identifier: AGPL-3.0-or-later
// The records of typed notes (sticky notes and text boxes) from arbitrary
// bytes, and the notes they write.
//
// Input: byte 0 holds flags, byte 1 picks an edit; the rest are the record
// as 32-bit words.
// Flags: bit 0 writes the record's note on the page (else only the reading
// runs); bit 1 then edits it (byte 1: 0 move, 1 set contents, 2 remove,
// 3 move far off the page); bit 2 undoes and redoes the last change.
//
// What must hold:
//  * a record that reads is written back by EncodeTypedNote to words that
//    read as the same note and encode to the very same words;
//  * CreateFromRecord takes exactly the records that read, and a change it
//    hands out carries one well-formed record of the same kind;
//  * an edit answers TOV_DONE with a change or TOV_E_INVALIDARG without one;
//  * undo gives back the page's annotation count and redo the one after;
// and every note made is removed again, so the page ends each input as it
// began.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "notebook/cpdf_notebook.h"
#include "notebook/cpdf_typed_notes.h"
#include "notebook/typed_note.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_notes.h"

namespace {

constexpr int kRenewEvery = 300;

tovfuzz::AnnotPage& Page() {
  static tovfuzz::AnnotPage page(kRenewEvery);
  return page;
}

int32_t Count(ITovPage* page) {
  ITovNoteList* list = CpdfNotebook::Instance()->ListNotes(page);
  if (list == nullptr) return -1;
  const int32_t n = list->GetCount();
  list->Release();
  return n;
}

void CheckRecordOf(ITovNoteChange* change, uint32_t tag) {
  const int32_t size = change->GetAddedRecord(0, nullptr, 0);
  if (size < 16 || size % 4 != 0) __builtin_trap();
  std::vector<uint32_t> record(static_cast<size_t>(size) / 4);
  if (change->GetAddedRecord(0, record.data(), static_cast<uint32_t>(size)) != size) __builtin_trap();
  if (record.front() != tag || record.back() != tag || record[1] != record.size()) __builtin_trap();
  tov::notebook::TypedNote note;
  if (!tov::notebook::DecodeTypedNote(record.data(), record.size(), &note)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::QuietEngine();
  if (size < 2) return 0;
  const uint8_t flags = data[0], edit = data[1];
  std::vector<uint32_t> record((size - 2) / 4);
  if (!record.empty()) std::memcpy(record.data(), data + 2, record.size() * 4);

  tov::notebook::TypedNote note;
  const bool reads = tov::notebook::DecodeTypedNote(record.data(), record.size(), &note);
  if (reads) {
    const std::vector<uint32_t> again = tov::notebook::EncodeTypedNote(note);
    tov::notebook::TypedNote second;
    if (!tov::notebook::DecodeTypedNote(again.data(), again.size(), &second)) __builtin_trap();
    if (tov::notebook::EncodeTypedNote(second) != again) __builtin_trap();
  }
  if ((flags & 1) == 0) return 0;

  Page().Tick();
  ITovPage* page = Page().Get();
  if (page == nullptr) return 0;
  // The extension's objects themselves: the fuzz targets link the module without its exports.
  ITovTypedNotes* typed = CpdfTypedNotes::Instance();
  const int32_t start = Count(page);
  ITovNoteChange* change = nullptr;
  const int32_t result = typed->CreateFromRecord(page, record.data(), static_cast<int32_t>(record.size() * 4), &change);
  if (!reads) {
    if (result != TOV_E_INVALIDARG || change != nullptr || Count(page) != start) __builtin_trap();
    return 0;
  }
  if (result == TOV_FAILED) {
    if (change != nullptr) __builtin_trap();
    return 0;
  }
  if (result != TOV_DONE || change == nullptr || Count(page) != start + 1) __builtin_trap();
  CheckRecordOf(change, record[0]);
  if (flags & 2) {
    ITovNoteChange* edited = nullptr;
    int32_t r = TOV_FAILED;
    switch (edit & 3) {
      case 0: r = typed->MoveNote(page, start, 7.5f, -3.25f, &edited); break;
      case 1: r = typed->SetContents(page, start, u"Zwei Wörter — два слова", &edited); break;
      case 2: r = typed->RemoveNote(page, start, &edited); break;
      default: r = typed->MoveNote(page, start, 3e38f, 0, &edited); break;
    }
    if (r == TOV_DONE) {
      if (edited == nullptr) __builtin_trap();
      change->Release();
      change = edited;
    } else if (r != TOV_E_INVALIDARG || edited != nullptr) {
      if (edited != nullptr) edited->Release();
      if (r != TOV_FAILED) __builtin_trap();
    }
  }
  if (flags & 4) {
    const int32_t after = Count(page);
    const int32_t before = after - change->GetAddedCount() + change->GetRemovedCount();
    if (change->Undo(page) != TOV_DONE || Count(page) != before) __builtin_trap();
    if (change->Redo(page) != TOV_DONE || Count(page) != after) __builtin_trap();
  }
  change->Release();
  // Back to the page as it began.
  while (Count(page) > start)
    if (CpdfNotebook::Instance()->RemoveNote(page, start) != TOV_DONE) break;
  return 0;
}
