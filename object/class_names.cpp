// SPDX-License-Identifier: AGPL-3.0-or-later
#include "object/class_names.h"

// Defines each class-name pointer once for the whole program, so that comparisons by address agree
// everywhere; an equal text from another literal may not match.
const tovchar_t* const glszBNCTovpdfModule = TOVPDF_TEXT("CTovpdfModule");
// The header's extern declarations give these const globals external linkage; without that include
// each would be private to this file.
const tovchar_t* const glszBNCpdfDocument = TOVPDF_TEXT("CpdfDocument");
const tovchar_t* const glszBNCpdfPage = TOVPDF_TEXT("CpdfPage");
const tovchar_t* const glszBNCpdfBitmap = TOVPDF_TEXT("CpdfBitmap");
const tovchar_t* const glszBNCpdfInkAnnot = TOVPDF_TEXT("CpdfInkAnnot");
const tovchar_t* const glszBNCpdfdAnnotList = TOVPDF_TEXT("CpdfdAnnotList");
const tovchar_t* const glszBNCpdfStextAnnot = TOVPDF_TEXT("CpdfStextAnnot");
const tovchar_t* const glszBNCpdfStextPage = TOVPDF_TEXT("CpdfStextPage");
const tovchar_t* const glszBNCpdfStextQuadsList = TOVPDF_TEXT("CpdfStextQuadsList");
const tovchar_t* const glszBNCpdfText = TOVPDF_TEXT("CpdfText");
