// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/typed_note.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/utf.h"

namespace tov::notebook {

namespace {

// Where a note may be: within 100,000 points of the origin (floats there
// keep a 1/128 point), and no thinner than half a point, so that the
// rectangle stays a rectangle through the page's transform and back.
constexpr float kFarthest = 1e5f;
constexpr float kThinnest = 0.5f;

// The float's bit pattern, copied with memcpy because reading it through a cast pointer would be
// undefined: 1.0f gives 0x3F800000.
uint32_t Bits(float v) noexcept {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

float FromBits(uint32_t bits) noexcept {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Rounded (not truncated, as the core's records do): a component read from
// a record, k / 255, gives back k.
uint32_t ColourWord(const float colour[4]) noexcept {
  // Component k goes into bits 8k to 8k + 7. For {1, 0.5, 0, 0}, 1 gives 255 and 0.5 gives 127.5,
  // rounded to 128, so the word is 0x000080FF.
  uint32_t word = 0;
  for (int k = 0; k < 4; ++k) {
    // A NaN or an infinity counts as 0, since lround has no defined result for it; finite values
    // are clamped to 0..1.
    const float c = std::isfinite(colour[k]) ? std::min(std::max(colour[k], 0.0f), 1.0f) : 0.0f;
    word |= (static_cast<uint32_t>(std::lround(c * 255.0)) & 0xFFu) << (8 * k);
  }
  return word;
}

// The order left, right, top, bottom is part of the record: Reader::Rect reads the words back in
// the same order.
void PutRect(std::vector<uint32_t>& out, const StextRect& r) {
  for (float v : {r.left, r.right, r.top, r.bottom}) out.push_back(Bits(v));
}

// Bytes (icon) or UTF-16 units (contents), packed into words after their count.
void PutBytes(std::vector<uint32_t>& out, const std::string& bytes) {
  // The count is in bytes, not words, so that the reader can tell padding from data. Five bytes
  // give the count 5 and two words, the second with one byte used and the rest zero.
  out.push_back(static_cast<uint32_t>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k)
      word |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
    out.push_back(word);
  }
}

void PutUnits(std::vector<uint32_t>& out, const tov::platform::Utf16String& units) {
  out.push_back(static_cast<uint32_t>(units.size()));
  for (size_t i = 0; i < units.size(); i += 2) {
    // The first unit of a pair takes the low half. The units of "abc" give the count 3, then
    // 0x00620061 and 0x00000063.
    uint32_t word = static_cast<uint16_t>(units[i]);
    if (i + 1 < units.size()) word |= static_cast<uint32_t>(static_cast<uint16_t>(units[i + 1])) << 16;
    out.push_back(word);
  }
}

// Reads the record's words in order, refusing to run past its end.
class Reader {
 public:
  Reader(const uint32_t* words, size_t count) noexcept : words_(words), count_(count) {}
  bool Word(uint32_t* out) noexcept {
    // at_ therefore never passes count_, and the subtractions count_ - at_ below cannot wrap
    // round.
    if (at_ >= count_) return false;
    *out = words_[at_++];
    return true;
  }
  bool Float(float* out) noexcept {
    uint32_t bits;
    if (!Word(&bits)) return false;
    *out = FromBits(bits);
    // A NaN or an infinity in a record is refused here, so every rectangle and size read is
    // finite.
    return std::isfinite(*out);
  }
  bool Rect(StextRect* r) noexcept { return Float(&r->left) && Float(&r->right) && Float(&r->top) && Float(&r->bottom); }
  bool Bytes(std::string* out, size_t most) {
    uint32_t n;
    // The cap on n is tested before n + 3 is worked out, so with a small cap such as kMaxIconName
    // the sum cannot overflow.
    if (!Word(&n) || n > most || (n + 3) / 4 > count_ - at_) return false;
    out->clear();
    for (uint32_t i = 0; i < n; ++i) out->push_back(static_cast<char>((words_[at_ + i / 4] >> (8 * (i % 4))) & 0xFF));
    at_ += (n + 3) / 4;
    return true;
  }
  bool Units(tov::platform::Utf16String* out) {
    uint32_t n;
    // n has no cap here, so the sum is made in 64 bits: in 32 bits, n = 0xFFFFFFFF would wrap to 0
    // words and pass. The test also keeps the reserve below within twice the words left.
    if (!Word(&n) || (static_cast<uint64_t>(n) + 1) / 2 > count_ - at_) return false;
    out->clear();
    out->reserve(n);
    for (uint32_t i = 0; i < n; ++i)
      out->push_back(static_cast<tovchar_t>((words_[at_ + i / 2] >> (16 * (i % 2))) & 0xFFFF));
    at_ += (n + 1) / 2;
    return true;
  }
  size_t Left() const noexcept { return count_ - at_; }

 private:
  const uint32_t* words_;
  size_t count_;
  size_t at_ = 0;
};

// Well-formed UTF-16: every surrogate in a pair, no zero unit.
bool IsUtf16(const tov::platform::Utf16String& units) noexcept {
  for (size_t i = 0; i < units.size(); ++i) {
    const uint16_t u = static_cast<uint16_t>(units[i]);
    // EncodeTypedNote passes the contents on as a C string, which ends at the first zero, so text
    // holding one could not be written again whole.
    if (u == 0) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units.size()) return false;
      const uint16_t next = static_cast<uint16_t>(units[i + 1]);
      if (next < 0xDC00 || next > 0xDFFF) return false;
      // The low surrogate has been checked with its high one; met on its own it would be refused.
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsNoteRect(const StextRect& r) noexcept {
  for (float v : {r.left, r.right, r.top, r.bottom})
    if (!std::isfinite(v) || std::fabs(v) > kFarthest) return false;
  return r.right - r.left >= kThinnest && r.bottom - r.top >= kThinnest;
}

bool IsIconName(const std::string& name) noexcept {
  if (name.empty() || name.size() > kMaxIconName) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

bool IsTextBoxStyle(const TovTextBoxStyle& style) noexcept {
  if (!std::isfinite(style.fontSize) || !(style.fontSize > 0.0f) || style.fontSize > kMaxFontSize) return false;
  if (!std::isfinite(style.borderWidth) || style.borderWidth < 0.0f || style.borderWidth > kMaxBorderWidth)
    return false;
  for (int32_t c : style.color)
    if (c < 0 || c > 255) return false;
  return true;
}

// Layout: tag, length in words, the number 1, colour, colour count, flags, rectangle, the fields
// of the kind, contents, tag again. A text box reading "Hi" takes 6 + 4 + 2 + 2 + 1 = 15 words.
std::vector<uint32_t> EncodeTypedNote(const TypedNote& note) {
  const bool box = note.kind == TOV_NOTE_FREE_TEXT;
  const uint32_t tag = box ? TOV_RECORD_TEXT_BOX : TOV_RECORD_STICKY_NOTE;
  std::vector<uint32_t> out = {tag, 0, 1, ColourWord(note.colour), static_cast<uint32_t>(note.colourCount),
                               note.flags};
  PutRect(out, note.rect);
  if (box) {
    out.push_back(Bits(note.fontSize));
    out.push_back(Bits(note.borderWidth));
  } else {
    // Four zeros stand for no pop-up. They cannot be mistaken for a real one, which IsNoteRect
    // requires to be at least half a point wide and high.
    PutRect(out, note.hasPopup ? note.popup : StextRect{0, 0, 0, 0});
    PutBytes(out, note.icon);
  }
  PutUnits(out, tov::platform::Utf8ToUtf16(note.props.contents.c_str()));
  out.push_back(tag);
  // The length is known only now; it counts the whole record, both tags included.
  out[1] = static_cast<uint32_t>(out.size());
  return out;
}

bool DecodeTypedNote(const uint32_t* record, size_t words, TypedNote* out) {
  if (record == nullptr || words < 3) return false;
  const uint32_t tag = record[0];
  if (tag != TOV_RECORD_STICKY_NOTE && tag != TOV_RECORD_TEXT_BOX) return false;
  // The length is checked against words before it is used as an index to the closing tag. It may
  // be smaller than words: what follows the record is not read.
  if (record[1] < 3 || record[1] > words || record[record[1] - 1] != tag) return false;
  // Everything between the header and the closing tag.
  Reader in(record + 2, record[1] - 3);
  TypedNote note;
  note.kind = tag == TOV_RECORD_TEXT_BOX ? TOV_NOTE_FREE_TEXT : TOV_NOTE_TEXT;
  uint32_t count, colourWord, colourCount;
  if (!in.Word(&count) || count != 1 || !in.Word(&colourWord) || !in.Word(&colourCount) || !in.Word(&note.flags))
    return false;
  if (colourCount != 0 && colourCount != 1 && colourCount != 3 && colourCount != 4) return false;
  note.colourCount = static_cast<int32_t>(colourCount);
  // All four components are set, whatever the colour count, and ColourWord turns each back into
  // the same byte.
  for (int k = 0; k < 4; ++k) note.colour[k] = static_cast<float>(((colourWord >> (8 * k)) & 0xFF) / 255.0);
  if (!in.Rect(&note.rect) || !IsNoteRect(note.rect)) return false;
  if (note.kind == TOV_NOTE_FREE_TEXT) {
    // The style's colour components stay zero, which is in range, so the check depends on the two
    // sizes alone.
    TovTextBoxStyle style{};
    if (!in.Float(&style.fontSize) || !in.Float(&style.borderWidth) || !IsTextBoxStyle(style)) return false;
    note.fontSize = style.fontSize;
    note.borderWidth = style.borderWidth;
  } else {
    StextRect popup{};
    if (!in.Rect(&popup)) return false;
    note.hasPopup = !(popup.left == 0 && popup.right == 0 && popup.top == 0 && popup.bottom == 0);
    if (note.hasPopup && !IsNoteRect(popup)) return false;
    note.popup = popup;
    if (!in.Bytes(&note.icon, kMaxIconName) || !IsIconName(note.icon)) return false;
  }
  tov::platform::Utf16String contents;
  // The contents must end exactly at the closing tag: a word left over means that the length and
  // the fields disagree.
  if (!in.Units(&contents) || !IsUtf16(contents) || in.Left() != 0) return false;
  note.props.contents = tov::platform::Utf16ToUtf8(contents.c_str(), contents.size());
  *out = std::move(note);
  return true;
}

}  // namespace tov::notebook
