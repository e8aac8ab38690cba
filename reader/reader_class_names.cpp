// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/reader_class_names.h"

// Holds the one definition of each reader class-name pointer; the header's extern declarations
// give these const globals external linkage, so its include must stay.
const tovchar_t* const glszBNCpdfReader = TOVPDF_TEXT("CpdfReader");
const tovchar_t* const glszBNCpdfDocumentReader = TOVPDF_TEXT("CpdfDocumentReader");
const tovchar_t* const glszBNCpdfPageReader = TOVPDF_TEXT("CpdfPageReader");
const tovchar_t* const glszBNCpdfOutline = TOVPDF_TEXT("CpdfOutline");
const tovchar_t* const glszBNCpdfLinkList = TOVPDF_TEXT("CpdfLinkList");
const tovchar_t* const glszBNCpdfSearchHits = TOVPDF_TEXT("CpdfSearchHits");
