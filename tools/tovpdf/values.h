// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading the values of options: numbers with their allowed range, points,
// colours, and long values from a file or standard input ("@FILE", "@-").
// Every refusal ends the command with exit status 2 and a message that
// names the option and says in plain numbers what it takes.
#ifndef TOVPDF_TOOLS_VALUES_H
#define TOVPDF_TOOLS_VALUES_H

#include <tovpdf/tovpdf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// The allowed values of a number: from min to max, each end included unless
// said otherwise ("more than 0" for a zoom).
struct NumberRange {
  double min;
  double max;
  bool minIncluded = true;
};

// A decimal number ("2", "0.5", "1e3") inside range; what names the option
// in messages ("--zoom").
double ParseNumber(const std::string& text, const std::string& what, const NumberRange& range);

// A whole number inside range.
int64_t ParseWholeNumber(const std::string& text, const std::string& what, const NumberRange& range);

// "@FILE": the contents of FILE; "@-": all of standard input; anything else
// as it is. A file that cannot be read ends the command with status 1.
std::string ValueOrFileContents(const std::string& value, const std::string& what);

// "x,y x,y ...": points in page space (commas or spaces inside a point,
// spaces, semicolons or line ends between points), finite 32-bit floats.
std::vector<TovPoint> ParsePoints(const std::string& text, const std::string& what);
// One point "x,y".
TovPoint ParsePoint(const std::string& text, const std::string& what);
// Colour components from 0 to 255 separated by commas; counts lists the
// allowed numbers of components (3 for R,G,B; 1, 3, 4 for grey, R,G,B,
// C,M,Y,K).
std::vector<int32_t> ParseColour(const std::string& text, const std::string& what,
                                 const std::vector<size_t>& counts);

// The number as the user would write it back: 64, 0.5, 1e+40.
std::string PlainNumber(double value);

}  // namespace cli

#endif
