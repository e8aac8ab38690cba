// String copies and conversions shared by the module.
#ifndef TOVPDF_OBJECT_STRINGS_H
#define TOVPDF_OBJECT_STRINGS_H

#include "tovpdf/tovpdf.h"

// A new array (array new) holding a copy of source and its terminator; for a
// null source an array holding only the terminator. The caller owns it.
tovchar_t* DupWide(const tovchar_t* source);

// The code pages that WideToMultiByte understands.
enum TovCodePage { TOV_CP_UTF8 = 65001 };

// source converted to the code page as a new array with its terminator; null
// when the conversion fails (or source is null). The caller owns it.
char* WideToMultiByte(const tovchar_t* source, int codePage = TOV_CP_UTF8);

// Bounded copy: copies source into dst (dstSize units, terminator included).
// When source does not fit, dst receives an empty string and false comes back.
bool CopyWideBounded(tovchar_t* dst, int dstSize, const tovchar_t* source) noexcept;

#endif
