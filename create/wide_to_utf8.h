// SPDX-License-Identifier: AGPL-3.0-or-later
// UTF-16 text (a host's path) to the UTF-8 bytes the engine takes.
#ifndef TOVPDF_CREATE_WIDE_TO_UTF8_H
#define TOVPDF_CREATE_WIDE_TO_UTF8_H

#include <cstddef>
#include <string>

#include "tovpdf/tovpdf.h"

namespace tov::create {

// The length units of text as UTF-8; unpaired surrogates become U+FFFD. An
// empty or null text gives an empty string.
std::string WideToUtf8(const tovchar_t* text, std::size_t length);

// The same for a zero-terminated text.
std::string WideToUtf8(const tovchar_t* zeroTerminated);

}  // namespace tov::create

#endif
