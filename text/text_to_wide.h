// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's text as the module's UTF-16 strings.
//
// Every text that the engine hands out (the copied selection among them) is
// UTF-8, built character by character from Unicode values. So it is always
// decoded as UTF-8, whatever its length or first bytes: guessing another
// encoding from a short text (a legacy code page) or from a leading "+/v"
// (UTF-7) would only ever turn a correct text into a wrong one.
#ifndef TOVPDF_TEXT_TEXT_TO_WIDE_H
#define TOVPDF_TEXT_TEXT_TO_WIDE_H

#include <cstdint>

#include "object/holders.h"
#include "tovpdf/tovpdf.h"

// s (zero-terminated UTF-8) as a new zero-terminated UTF-16 array held by out,
// which frees what it held before. Invalid bytes become U+FFFD, characters
// beyond U+FFFF surrogate pairs, and a leading byte-order mark stays U+FEFF.
// *units (when not null) receives the length without the terminator.
//
// False, with out empty and *units 0, for a null s or a text whose UTF-16
// length does not fit a signed 32-bit count. An empty s gives an empty string
// (true). Throws std::bad_alloc when memory runs out, so it is never called
// from inside engine work.
bool TextToWide(const char* s, cmmDeletePtr<tovchar_t>& out, int32_t* units);

#endif
