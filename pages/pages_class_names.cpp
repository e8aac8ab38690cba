// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pages/pages_class_names.h"

// Defines the constant; the header's extern declaration gives it external linkage.
const tovchar_t* const glszBNCpdfPageEditor = TOVPDF_TEXT("CpdfPageEditor");
