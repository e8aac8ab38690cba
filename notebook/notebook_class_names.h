// SPDX-License-Identifier: AGPL-3.0-or-later
// The class-name globals of the notebook extension's classes (see
// object/class_names.h for the rule).
#ifndef TOVPDF_NOTEBOOK_NOTEBOOK_CLASS_NAMES_H
#define TOVPDF_NOTEBOOK_NOTEBOOK_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

extern const tovchar_t* const glszBNCpdfNotebook;
extern const tovchar_t* const glszBNCpdfNoteList;
extern const tovchar_t* const glszBNCpdfNoteChange;

#endif
