// SPDX-License-Identifier: AGPL-3.0-or-later
#ifndef TOVPDF_SUMMARY_SUMMARY_CLASS_NAMES_H
#define TOVPDF_SUMMARY_SUMMARY_CLASS_NAMES_H

#include "tovpdf/tovpdf.h"

// Declares the class name constant, so that including sources share one definition.
extern const tovchar_t* const glszBNCpdfNoteSummary;

#endif
