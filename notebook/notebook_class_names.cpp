// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/notebook_class_names.h"

// Defines the class-name strings whose addresses the notebook's classes give to cmmBaseObject.
const tovchar_t* const glszBNCpdfNotebook = TOVPDF_TEXT("CpdfNotebook");
const tovchar_t* const glszBNCpdfNoteList = TOVPDF_TEXT("CpdfNoteList");
const tovchar_t* const glszBNCpdfNoteChange = TOVPDF_TEXT("CpdfNoteChange");
