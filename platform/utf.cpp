// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/utf.h"

#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <utf8.h>
#endif

namespace tov::platform {

// Converts text between UTF-8 and UTF-16 and never reports bad input as an error: null or empty
// input gives an empty string, and malformed parts are replaced. On Windows the system converters
// do the work; elsewhere utfcpp does, after the input has been made well-formed. The
// zero-terminated and Utf16String overloads only find the length and pass on to the overloads that
// take one, so the replacement rules live there. AppendCodePoint encodes a single character by
// itself. Nothing is shared between calls.
std::size_t Utf16Length(const tovchar_t* text) noexcept {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

#if defined(_WIN32)

// The system's converters, without flags: invalid input becomes U+FFFD.

std::string Utf16ToUtf8(const tovchar_t* text, std::size_t length) {
  std::string out;
  // The system call takes its lengths as int, so a length above 0x7FFFFFFF gives an empty string
  // instead of a negative number after the cast.
  if (text == nullptr || length == 0 || length > 0x7FFFFFFF) return out;
  const int units = static_cast<int>(length);
  // The first call has no output buffer and only returns the size needed; the second fills a
  // string of exactly that size. Because the length is passed, no terminator is counted.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return out;
  out.resize(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, text, units, &out[0], bytes, nullptr, nullptr);
  return out;
}

Utf16String Utf8ToUtf16(const char* text, std::size_t length) {
  Utf16String out;
  if (text == nullptr || length == 0 || length > 0x7FFFFFFF) return out;
  const int bytes = static_cast<int>(length);
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, bytes, nullptr, 0);
  if (units <= 0) return out;
  out.resize(static_cast<std::size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, text, bytes, &out[0], units);
  return out;
}

#else

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string Utf16ToUtf8(const tovchar_t* text, std::size_t length) {
  std::string out;
  if (text == nullptr || length == 0) return out;
  // utfcpp refuses unpaired surrogates (it throws); the Windows converter
  // replaces them. Pair them up here so that the library only ever sees
  // well-formed UTF-16.
  std::u16string clean;
  // Each input unit adds at most one unit to clean, so this reservation is enough.
  clean.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t u = static_cast<char16_t>(text[i]);
    if (IsHighSurrogate(u)) {
      // The index test comes first, so a high surrogate in the last position never causes a read
      // beyond length.
      if (i + 1 < length && IsLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
        clean.push_back(u);
        // The increment also consumes the low half; otherwise the next round would take it for a
        // lone surrogate.
        clean.push_back(static_cast<char16_t>(text[++i]));
      } else {
        clean.push_back(kReplacement);
      }
    } else if (IsLowSurrogate(u)) {
      clean.push_back(kReplacement);
    } else {
      clean.push_back(u);
    }
  }
  // Three bytes per unit is the upper bound: a single unit needs at most three, and a surrogate
  // pair needs four for its two units.
  out.reserve(clean.size() * 3);
  utf8::utf16to8(clean.begin(), clean.end(), std::back_inserter(out));
  return out;
}

std::string Utf16ToUtf8(const tovchar_t* zeroTerminated) {
  return Utf16ToUtf8(zeroTerminated, Utf16Length(zeroTerminated));
}

Utf16String Utf8ToUtf16(const char* text, std::size_t length) {
  Utf16String out;
  if (text == nullptr || length == 0) return out;
  const char* end = text + length;
  // Fast path: valid input (the common case) needs no copy.
  std::string replaced;
  const char* first = text;
  const char* last = end;
  if (utf8::find_invalid(text, end) != end) {
    replaced.reserve(length + 8);
    utf8::replace_invalid(text, end, std::back_inserter(replaced), 0xFFFDu);
    // The pointers are taken only after the replacing is done, since a growing string may move its
    // buffer.
    first = replaced.data();
    last = replaced.data() + replaced.size();
  }
  // No UTF-8 byte yields more than one unit: ASCII is one for one, and a four-byte sequence gives
  // two.
  out.reserve(static_cast<std::size_t>(last - first));
  std::u16string tmp;
  tmp.reserve(static_cast<std::size_t>(last - first));
  // The unchecked converter does no validation, so it depends on the check and replacement above.
  utf8::unchecked::utf8to16(first, last, std::back_inserter(tmp));
  out.assign(tmp.begin(), tmp.end());
  return out;
}

#endif  // _WIN32

std::string Utf16ToUtf8(const Utf16String& text) { return Utf16ToUtf8(text.c_str(), text.size()); }

void AppendCodePoint(Utf16String* text, int c) {
  if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x10000) {
    text->push_back(static_cast<tovchar_t>(c));
  } else {
    // U+1F600 leaves 0xF600 here; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
    // give 0xDE00.
    c -= 0x10000;
    text->push_back(static_cast<tovchar_t>(0xD800 + (c >> 10)));
    text->push_back(static_cast<tovchar_t>(0xDC00 + (c & 0x3FF)));
  }
}

Utf16String Utf8ToUtf16(const char* zeroTerminated) {
  // Tested here because measuring the length would read through the null pointer.
  if (zeroTerminated == nullptr) return Utf16String();
  return Utf8ToUtf16(zeroTerminated, std::char_traits<char>::length(zeroTerminated));
}

}  // namespace tov::platform
