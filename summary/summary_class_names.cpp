// SPDX-License-Identifier: AGPL-3.0-or-later
#include "summary/summary_class_names.h"

// Defines the shared class name; the header's extern gives it external linkage.
const tovchar_t* const glszBNCpdfNoteSummary = TOVPDF_TEXT("CpdfNoteSummary");
