// SPDX-License-Identifier: AGPL-3.0-or-later
// The class-name global of the lasso's selection (see object/class_names.h
// for the rule).
#ifndef TOVPDF_NOTEBOOK_LASSO_CLASS_NAMES_H
#define TOVPDF_NOTEBOOK_LASSO_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

extern const tovchar_t* const glszBNCpdfNoteSelection;

#endif
