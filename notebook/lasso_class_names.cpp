// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/lasso_class_names.h"

// Defines two class-name strings; without the included header's extern declarations, these const
// pointers would be local to this file.
const tovchar_t* const glszBNCpdfNoteSelection = TOVPDF_TEXT("CpdfNoteSelection");
const tovchar_t* const glszBNCpdfLassoChange = TOVPDF_TEXT("CpdfLassoChange");
