// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/note_stamp.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <random>

#if defined(__linux__)
#include <sys/random.h>
#endif

#include "engine/dictionary_put.h"

namespace tov::annot {

namespace {

std::mutex& AuthorLock() {
  static std::mutex lock;
  return lock;
}

// Hands out a bare reference, so the caller must hold AuthorLock for as long as it uses the
// string.
std::string& AuthorValue() {
  static std::string author;
  return author;
}

// 128 random bits. The system's random source first: on Linux one getrandom
// call (a std::random_device made per name cost a third of a short stroke's
// AddInk there, waiting on the processor's random instruction four times),
// elsewhere the random device. Where neither gives anything, a generator
// seeded once from the clock and a counter (the names then stay unique
// within the process, which is what matters to readers).
void RandomBits(uint64_t out[2]) noexcept {
#if defined(__linux__)
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bytes)) {
    std::memcpy(out, bytes, sizeof bytes);
    return;
  }
#else
  try {
    std::random_device device;
    for (int i = 0; i < 2; ++i)
      out[i] = (static_cast<uint64_t>(device()) << 32) ^ static_cast<uint64_t>(device());
    return;
  } catch (...) {
  }
#endif
  static std::atomic<uint64_t> counter{0};
  const uint64_t tick = static_cast<uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 generator(tick ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull));
  out[0] = generator();
  out[1] = generator();
}

}  // namespace

void SetNoteAuthor(const std::string& author) {
  // Copied before locking: a failed allocation leaves the old author in place, and the swap under
  // the lock allocates nothing. The old text is freed after the lock is released.
  std::string copy = author;
  std::lock_guard<std::mutex> hold(AuthorLock());
  AuthorValue().swap(copy);
}

std::string NoteAuthor() {
  std::lock_guard<std::mutex> hold(AuthorLock());
  return AuthorValue();
}

void NewNoteName(char out[40]) noexcept {
  uint64_t bits[2];
  RandomBits(bits);
  // Version 4, variant 10xx.
  bits[0] = (bits[0] & ~0xF000ull) | 0x4000ull;
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
  bits[1] = (bits[1] & ~(0xC000000000000000ull)) | 0x8000000000000000ull;
  // 32 hex digits and 4 hyphens make 36 characters, 37 with the terminator. A first word of
  // 0x1122334455664788 prints as 11223344-5566-4788.
  std::snprintf(out, 40, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(bits[0] >> 32),
                static_cast<unsigned>((bits[0] >> 16) & 0xFFFF), static_cast<unsigned>(bits[0] & 0xFFFF),
                static_cast<unsigned>(bits[1] >> 48),
                static_cast<unsigned long long>(bits[1] & 0xFFFFFFFFFFFFull));
}

NoteStamp NewNoteStamp() {
  NoteStamp stamp;
  NewNoteName(stamp.name);
  stamp.now = static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  stamp.author = NoteAuthor();
  return stamp;
}

void ApplyNoteStamp(fz_context* ctx, pdf_annot* annot, const NoteStamp& stamp) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  tov::engine::PutsDrop(ctx, obj, "NM", pdf_new_text_string(ctx, stamp.name));
  pdf_set_annot_creation_date(ctx, annot, stamp.now);
  pdf_set_annot_modification_date(ctx, annot, stamp.now);
  if (!stamp.author.empty()) pdf_set_annot_author(ctx, annot, stamp.author.c_str());
}

}  // namespace tov::annot
