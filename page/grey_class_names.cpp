// SPDX-License-Identifier: AGPL-3.0-or-later
#include "page/grey_class_names.h"

// Defined in one place, so that every user sees the same pointer value.
const tovchar_t* const glszBNCpdfGreyBitmap = TOVPDF_TEXT("CpdfGreyBitmap");
const tovchar_t* const glszBNCpdfEpaper = TOVPDF_TEXT("CpdfEpaper");
