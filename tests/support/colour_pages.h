// SPDX-License-Identifier: AGPL-3.0-or-later
// Pages for the question whether a drawing holds colour: one page a
// content stream over a shared set of resources (grey and RGB pictures, an
// image mask, grey and RGB shadings, blend modes, a soft mask that paints
// colour inside its own definition).
#ifndef TOVPDF_TESTS_SUPPORT_COLOUR_PAGES_H
#define TOVPDF_TESTS_SUPPORT_COLOUR_PAGES_H

#include <string>

namespace tovtest {

// A one-page PDF, 300 x 300 points, whose content is `content`, with these
// resources: /F1 Helvetica; /ImG a grey picture and /ImC an RGB picture
// (8 x 8 samples each, the RGB one with equal components); /Mask an 8 x 8
// image mask; /ShG a grey and /ShC an RGB axial shading; ExtGStates /Mul
// (multiply, 0.6), /Lum (luminosity blend) and /SMc (a luminosity soft mask
// whose group paints red and white).
std::string ColourProbePage(const std::string& content);

// A content stream of grey marks of every kind: fills, strokes and text in
// DeviceGray, equal RGB and CMYK black, the grey picture scaled up, the
// image mask, the grey shading, a multiplied group and the soft mask.
std::string GreyOfEveryKind();

}  // namespace tovtest

#endif
