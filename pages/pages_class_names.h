// SPDX-License-Identifier: AGPL-3.0-or-later
#ifndef TOVPDF_PAGES_PAGES_CLASS_NAMES_H
#define TOVPDF_PAGES_PAGES_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

// Declares one name constant for all sources that include it.
extern const tovchar_t* const glszBNCpdfPageEditor;

#endif
