// SPDX-License-Identifier: AGPL-3.0-or-later
// The class-name globals of the reader extension's classes (see
// module/class_names.h for the rule: GetClassName returns the global's
// value, IsClass compares against that very pointer).
#ifndef TOVPDF_READER_READER_CLASS_NAMES_H
#define TOVPDF_READER_READER_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

extern const tovchar_t* const glszBNCpdfReader;
extern const tovchar_t* const glszBNCpdfDocumentReader;
extern const tovchar_t* const glszBNCpdfPageReader;
extern const tovchar_t* const glszBNCpdfOutline;
extern const tovchar_t* const glszBNCpdfLinkList;
extern const tovchar_t* const glszBNCpdfSearchHits;

#endif
