// SPDX-License-Identifier: AGPL-3.0-or-later
// The class-name global of the page preparation's entry point (see
// object/class_names.h for the rule).
#ifndef TOVPDF_DOCUMENT_PREPARER_CLASS_NAMES_H
#define TOVPDF_DOCUMENT_PREPARER_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

extern const tovchar_t* const glszBNCpdfPagePreparer;

#endif
