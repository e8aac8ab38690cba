// SPDX-License-Identifier: AGPL-3.0-or-later
// The class-name globals of the grey drawing's classes (see
// object/class_names.h for the rule: GetClassName returns the global's
// value, IsClass compares against that very pointer).
#ifndef TOVPDF_PAGE_GREY_CLASS_NAMES_H
#define TOVPDF_PAGE_GREY_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

extern const tovchar_t* const glszBNCpdfGreyBitmap;
extern const tovchar_t* const glszBNCpdfEpaper;

#endif
