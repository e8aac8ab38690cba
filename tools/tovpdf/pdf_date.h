// SPDX-License-Identifier: AGPL-3.0-or-later
// PDF dates ("D:20231201103000+01'00'") as ISO 8601 text.
#ifndef TOVPDF_TOOLS_PDF_DATE_H
#define TOVPDF_TOOLS_PDF_DATE_H

#include <string>

namespace cli {

// "D:YYYYMMDDHHmmSSOHH'mm'" with every part after the year optional (the
// "D:" too) becomes "YYYY-MM-DDTHH:mm:SS" plus "Z" or "+HH:mm" when the date
// names its zone. Empty stays empty; text that is no such date comes back
// as it is.
std::string PdfDateToIso(const std::string& date);

}  // namespace cli

#endif
