// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/typed_note_class_names.h"

// Defines the two class-name strings; the header's extern gives these const pointers external
// linkage.
const tovchar_t* const glszBNCpdfTypedNotes = TOVPDF_TEXT("CpdfTypedNotes");
const tovchar_t* const glszBNCpdfTypedNoteChange = TOVPDF_TEXT("CpdfTypedNoteChange");
