// SPDX-License-Identifier: AGPL-3.0-or-later
// The file names of page images.
#ifndef TOVPDF_DOCUMENT_PAGE_IMAGE_NAME_H
#define TOVPDF_DOCUMENT_PAGE_IMAGE_NAME_H

#include <cstdint>
#include <string>

#include "tovpdf/tovpdf.h"

namespace tov::document {

// The name of page `index`'s image: the prefix as it is (folder and
// separator included), the index with at least six digits, "A" for the
// annotated variant, ".png". Page 12 annotated: prefix + "000012A.png".
std::u16string PageImageName(const tovchar_t* prefix, int32_t index, bool annotated);

// The same name in UTF-8, as the file system takes it.
std::string PageImageNameUtf8(const tovchar_t* prefix, int32_t index, bool annotated);

}  // namespace tov::document

#endif
