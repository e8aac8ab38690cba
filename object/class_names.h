// SPDX-License-Identifier: AGPL-3.0-or-later
// The class-name globals: one per class, each pointing at a wide text equal
// to the class name. GetClassName returns the global's value, and IsClass
// compares against that very pointer.
#ifndef TOVPDF_OBJECT_CLASS_NAMES_H
#define TOVPDF_OBJECT_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

extern const tovchar_t* const glszBNCTovpdfModule;
extern const tovchar_t* const glszBNCpdfDocument;
extern const tovchar_t* const glszBNCpdfPage;
extern const tovchar_t* const glszBNCpdfBitmap;
extern const tovchar_t* const glszBNCpdfInkAnnot;
extern const tovchar_t* const glszBNCpdfdAnnotList;  // the doubled d is the class's name
extern const tovchar_t* const glszBNCpdfStextAnnot;
extern const tovchar_t* const glszBNCpdfStextPage;
extern const tovchar_t* const glszBNCpdfStextQuadsList;
extern const tovchar_t* const glszBNCpdfText;

#endif
