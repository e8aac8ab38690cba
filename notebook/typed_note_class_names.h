// SPDX-License-Identifier: AGPL-3.0-or-later
// The class-name globals of the typed-note classes (see object/class_names.h
// for the rule).
#ifndef TOVPDF_NOTEBOOK_TYPED_NOTE_CLASS_NAMES_H
#define TOVPDF_NOTEBOOK_TYPED_NOTE_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

extern const tovchar_t* const glszBNCpdfTypedNotes;
extern const tovchar_t* const glszBNCpdfTypedNoteChange;

#endif
