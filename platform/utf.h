// SPDX-License-Identifier: AGPL-3.0-or-later
// UTF-8 <-> UTF-16 conversion with the rules of the Windows converters used
// without flags: invalid input is never an error, it is replaced by U+FFFD.
//  * UTF-16 -> UTF-8: a lone (unpaired) surrogate becomes U+FFFD.
//  * UTF-8 -> UTF-16: each invalid sequence (a stray continuation byte, a
//    truncated sequence, an overlong form, an encoded surrogate, a value
//    above U+10FFFF: a bad lead byte with the continuation bytes after it)
//    becomes one U+FFFD (utfcpp's replacement rule); characters above U+FFFF become
//    surrogate pairs; a byte-order mark is kept as U+FEFF.
#ifndef TOVPDF_PLATFORM_UTF_H
#define TOVPDF_PLATFORM_UTF_H

#include <cstddef>
#include <string>

#include "tovpdf/tovpdf.h"

namespace tov::platform {

using Utf16String = std::basic_string<tovchar_t>;

std::string Utf16ToUtf8(const tovchar_t* text, std::size_t length);
std::string Utf16ToUtf8(const tovchar_t* zeroTerminated);
std::string Utf16ToUtf8(const Utf16String& text);
Utf16String Utf8ToUtf16(const char* text, std::size_t length);
Utf16String Utf8ToUtf16(const char* zeroTerminated);

// Appends one character (a Unicode value) to text: one unit, or a surrogate
// pair above U+FFFF; a value that is no character (negative, a surrogate,
// above U+10FFFF) becomes U+FFFD.
void AppendCodePoint(Utf16String* text, int c);

// Length in units of a zero-terminated UTF-16 string (0 for null).
std::size_t Utf16Length(const tovchar_t* text) noexcept;

}  // namespace tov::platform

#endif
