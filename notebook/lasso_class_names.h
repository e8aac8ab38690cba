// SPDX-License-Identifier: AGPL-3.0-or-later
// The class-name globals of the lasso's selection and change (see object/class_names.h
// for the rule).
#ifndef TOVPDF_NOTEBOOK_LASSO_CLASS_NAMES_H
#define TOVPDF_NOTEBOOK_LASSO_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

extern const tovchar_t* const glszBNCpdfNoteSelection;
extern const tovchar_t* const glszBNCpdfLassoChange;

#endif
