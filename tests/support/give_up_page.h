// SPDX-License-Identifier: AGPL-3.0-or-later
// A page whose contents make the engine give up rather than skip an
// operator: a Type3 font whose glyph (a coloured one, d0) draws the font's
// own glyph again, which the engine follows until "exception stack
// overflow". The page (200 x 200) paints a red square (10 110 80 80, upper
// left), the text, then a blue square (110 110 80 80, upper right).
#ifndef TOVPDF_TESTS_SUPPORT_GIVE_UP_PAGE_H
#define TOVPDF_TESTS_SUPPORT_GIVE_UP_PAGE_H

#include <string>

namespace tovtest {

// A PDF of pageCount pages of 200 x 200 points; page giveUpAt is the page
// above, every other one paints the same two squares without the text, so
// that both show. clipped: the text sits in a clip of the lower left
// quadrant (0 0 100 100) that the contents would end after it, so that
// contents that give up leave the clip open.
std::string SelfUsingType3Pdf(int pageCount = 1, int giveUpAt = 0, bool clipped = false);

}  // namespace tovtest

#endif
