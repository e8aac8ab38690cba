// SPDX-License-Identifier: AGPL-3.0-or-later
// String copies and conversions shared by the module.
#ifndef TOVPDF_OBJECT_STRINGS_H
#define TOVPDF_OBJECT_STRINGS_H

#include "tovpdf/tovpdf.h"

// A new array (array new) holding a copy of source and its terminator; for a
// null source an array holding only the terminator. The caller owns it.
tovchar_t* DupWide(const tovchar_t* source);

// source converted to UTF-8 (the only form the engine takes paths in) as a
// new array with its terminator; null for a null source. The caller owns it.
char* WideToMultiByte(const tovchar_t* source);

// Bounded copy: copies source into dst (dstSize units, terminator included).
// When source does not fit, dst receives an empty string and false comes back.
bool CopyWideBounded(tovchar_t* dst, int dstSize, const tovchar_t* source) noexcept;

#endif
