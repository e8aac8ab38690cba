// SPDX-License-Identifier: AGPL-3.0-or-later
// The content stream of a picture page: the image drawn over the whole page.
#ifndef TOVPDF_CREATE_IMAGE_PAGE_CONTENT_H
#define TOVPDF_CREATE_IMAGE_PAGE_CONTENT_H

#include <cstddef>
#include <string>

namespace tov::create {

// name written as the text of a PDF name token (without its "/"): every byte
// that is not a regular character of a name (below 0x21 or above 0x7E, the
// delimiters ( ) < > [ ] { } / %, and "#" itself) becomes "#" and two
// hexadecimal digits; "my photo.jpg" gives "my#20photo.jpg".
std::string PdfNameToken(const std::string& name);

// Formats the drawing text of a w x h picture whose resource name token is
// token into dst (size bytes, terminator included), like snprintf: returns
// the text's length without terminator, which may exceed size (then dst holds
// a cut text and the caller formats again into a larger buffer); negative on
// a formatting error. dst may be null when size is 0. The text has five lines:
//   % Draw an image.
//   q
//   640.000000 0 0 480.000000 0 0 cm
//   /a.png Do
//   Q
// Mirrored, the picture is drawn mirrored left to right over the same area:
// the third line is then "-640.000000 0 0 480.000000 640.000000 0 cm".
int FormatDrawImageText(char* dst, std::size_t size, float w, float h, const char* token,
                        bool mirrored = false) noexcept;

}  // namespace tov::create

#endif
