// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/preparer_class_names.h"

// Defines one shared class-name string; without the header's extern declaration this const pointer
// would have internal linkage.
const tovchar_t* const glszBNCpdfPagePreparer = TOVPDF_TEXT("CpdfPagePreparer");
